#include "engine/files/UserData.h"

#include "engine/files/Stream_Base.h"
#include "engine/files/XmlNode.h"
#include "platform/os/DiskFile.h"
#include "platform/os/KnownFolders.h"
#include "platform/os/Process.h"

#include <zlib.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace ZelvEngine {

namespace {

UserData* g_userData = nullptr;

// Where the key walk over the title's bytes starts. Saving and loading must agree on it.
constexpr size_t kKeyStartOffset = 5;

std::string ToNativePath(const WString& path) {
    std::string out = WideToNarrow(path);
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

WString WithTrailingSlash(WString p) {
    if (p.empty() || p.back() != u'/') p.push_back(u'/');
    return p;
}

// Names must stay inside their folder.
bool IsRefusedName(const WString& name) {
    if (name.empty()) return true;
    if (name.find(u':') != WString::npos) return true;
    if (name[0] == u'.' || name[0] == u'/' || name[0] == u'\\') return true;
    size_t start = 0;
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || name[i] == u'/' || name[i] == u'\\') {
            if (i - start == 2 && name[start] == u'.' && name[start + 1] == u'.') return true;
            start = i + 1;
        }
    }
    return false;
}

bool TestFolder(const WString& folder, bool create) {
    if (create) return CreateFolderPath(folder);
    return platform::os::QueryPath(ToNativePath(folder)) == platform::os::PathKind::Folder;
}

uint32_t Crc32(const uint8_t* data, size_t size) {
    uLong crc = crc32(0L, Z_NULL, 0);
    if (size) crc = crc32(crc, data, static_cast<uInt>(size));
    return static_cast<uint32_t>(crc);
}

}  // namespace

bool CreateFolderPath(const WString& path) {
    const std::string p = ToNativePath(path);
    for (size_t i = 0; i < p.size(); ++i) {
        if (p[i] != '/') continue;
        const std::string part = p.substr(0, i);
        if (part.empty() || part == "." || part == "..") continue;  // the root or the cwd
        switch (platform::os::QueryPath(part)) {
        case platform::os::PathKind::Folder: break;
        case platform::os::PathKind::Missing:
            if (!platform::os::MakeFolder(part)) return false;
            break;
        default: return false;
        }
    }
    return true;
}

WString GetFontsFolder() { return u"/usr/share/fonts/"; }

WString GetModulePath() { return NarrowToWide(platform::os::GetModulePath()); }

bool BuildFileKey(const WString& title, uint8_t key[16]) {
    std::vector<uint8_t> bytes;
    bytes.reserve(title.size() * 2);
    bool anyNonZero = false;
    for (WChar c : title) {
        bytes.push_back(static_cast<uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<uint8_t>(c >> 8));
        anyNonZero = anyNonZero || c != 0;
    }
    // Without a non-zero byte the walk would never end.
    if (!anyNonZero) return false;
    size_t pos = kKeyStartOffset % bytes.size();
    for (int taken = 0; taken < 16; pos = (pos + 1) % bytes.size()) {
        if (bytes[pos] != 0) key[taken++] = bytes[pos];
    }
    return true;
}

std::unique_ptr<XmlNode> ParseUserFile(const uint8_t* data, size_t size) {
    std::string text;
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE)
        text = Utf16LeToUtf8(data + 2, (size - 2) / 2);
    else if (size)
        text.assign(reinterpret_cast<const char*>(data), size);
    return ParseXmlText(text);
}

std::unique_ptr<XmlNode> ParseStoredUserFile(const uint8_t* data, size_t size, const uint8_t* key) {
    if (!data || size <= 4) return nullptr;
    const uint32_t stored =
        uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24;
    if (key && Crc32(data + 4, size - 4) == stored) {
        Stream_Base payload;
        if (payload.Write(static_cast<uint32_t>(size - 4), data + 4)) {
            payload.Decrypt(key);
            if (auto tree = ParseUserFile(payload.Data(), payload.Size())) return tree;
        }
    }
    // Not enciphered, or damaged, or made under another title: try it as plain text.
    return ParseUserFile(data, size);
}

UserData::UserData(WString folderTitle, WString keyTitle)
    : m_folderTitle(std::move(folderTitle)), m_keyTitle(std::move(keyTitle)) {
    g_userData = this;
}

UserData::~UserData() {
    if (g_userData == this) g_userData = nullptr;
}

UserData* UserData::Get() { return g_userData; }

WString UserData::FindFolder(FolderKind kind, bool create) const {
    const WString folder = PlannedFolder(kind);
    return TestFolder(folder, create) ? folder : WString();
}

WString UserData::PlannedFolder(FolderKind kind) const {
    const bool saved = kind == FolderKind::SavedGames;
    const std::string base = platform::os::GetKnownFolder(saved ? platform::os::KnownFolder::SavedGames
                                                                : platform::os::KnownFolder::LocalData);
    // Without a known system folder the stand-in lies under the working folder.
    return base.empty() ? WString(saved ? u"./Saved Games/" : u"./Local Data/")
                        : WithTrailingSlash(NarrowToWide(base)) + u"Zelvar Games/" + m_folderTitle + u"/";
}

WString UserData::GetFolder(FolderKind kind, bool create) {
    WString& cached = kind == FolderKind::SavedGames ? m_savedGames : m_localData;
    if (cached.empty()) cached = FindFolder(kind, create);
    return cached;
}

WString UserData::GetSavedGamesFolder(bool create) { return GetFolder(FolderKind::SavedGames, create); }

WString UserData::GetLocalDataFolder(bool create) { return GetFolder(FolderKind::LocalData, create); }

std::unique_ptr<platform::os::DiskFile> UserData::OpenFile(const WString& name, FolderKind kind,
                                                           bool readOnly) {
    if (IsRefusedName(name)) return nullptr;
    const WString folder = GetFolder(kind, !readOnly);
    if (folder.empty()) return nullptr;
    const WString full = folder + name;
    const std::string path = ToNativePath(full);
    if (readOnly) return platform::os::DiskFile::OpenRead(path);
    platform::os::DiskFile::Error error;
    auto file = platform::os::DiskFile::Create(path, &error);
    if (!file && error == platform::os::DiskFile::Error::PathNotFound && CreateFolderPath(full))
        file = platform::os::DiskFile::Create(path);
    return file;
}

bool UserData::ReadFile(const WString& name, Stream_Base& stream) {
    auto file = OpenFile(name, FolderKind::LocalData, true);
    if (!file) return false;
    const int64_t size = file->Size();
    if (size < 0 || size > 0x7FFFFFFF) return false;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (!file->ReadAll(bytes.data(), bytes.size())) return false;
    return stream.Write(static_cast<uint32_t>(bytes.size()), bytes.data());
}

void UserData::DeleteFile(const WString& name, FolderKind kind) {
    if (IsRefusedName(name)) return;
    const WString folder = GetFolder(kind, false);
    if (!folder.empty()) platform::os::RemoveFile(ToNativePath(folder + name));
}

bool UserData::SafeSave(const WString& name, FolderKind kind, Stream_Base& stream) {
    if (IsRefusedName(name)) return false;  // "a/.." only turns harmless with ".sxs" added
    const WString temp = name + u".sxs";
    auto file = OpenFile(temp, kind, false);
    if (!file) return false;
    const WString folder = GetFolder(kind, true);
    const std::string tempPath = ToNativePath(folder + temp);
    const uint32_t count = stream.Size() - stream.Position();
    // The temporary file must be complete on disk before it may replace the old one.
    if (!file->WriteAll(stream.Data() ? stream.Data() + stream.Position() : nullptr, count) ||
        !file->Sync()) {
        file.reset();
        platform::os::RemoveFile(tempPath);
        return false;
    }
    stream.Seek(count, 1);
    file.reset();
    return platform::os::ReplaceFile(tempPath, ToNativePath(folder + name));
}

bool UserData::BuildFileKey(uint8_t key[16]) const { return ZelvEngine::BuildFileKey(m_keyTitle, key); }

bool UserData::SaveXml(const XmlNode& node, UserData* store, const WString& name, FolderKind kind,
                       bool encipher) {
    if (!store) return false;
    const WString text = node.ToString();
    std::vector<uint8_t> bytes;
    bytes.reserve(2 + text.size() * 2);
    bytes.push_back(0xFF);
    bytes.push_back(0xFE);
    for (WChar c : text) {
        bytes.push_back(static_cast<uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    Stream_Base stream;
    if (!stream.Write(static_cast<uint32_t>(bytes.size()), bytes.data())) return false;
    stream.Seek(0, 0);
    if (!encipher) return store->SafeSave(name, kind, stream);

    uint8_t key[16];
    if (!store->BuildFileKey(key)) return false;
    stream.Encrypt(key);
    const uint32_t crc = Crc32(stream.Data(), stream.Size());
    const uint8_t crcBytes[4] = {uint8_t(crc), uint8_t(crc >> 8), uint8_t(crc >> 16), uint8_t(crc >> 24)};
    Stream_Base file;
    stream.Seek(0, 0);
    if (!file.Write(4, crcBytes) || !file.Append(stream)) return false;
    file.Seek(0, 0);
    return store->SafeSave(name, kind, file);
}

std::unique_ptr<XmlNode> UserData::LoadXml(const WString& name, UserData* store) {
    if (!store) return nullptr;
    Stream_Base stream;
    if (!store->ReadFile(name, stream) || stream.Size() <= 4) return nullptr;
    uint8_t key[16];
    const bool haveKey = store->BuildFileKey(key);
    return ParseStoredUserFile(stream.Data(), stream.Size(), haveKey ? key : nullptr);
}

}  // namespace ZelvEngine
