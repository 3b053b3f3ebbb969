#include "engine/files/ZipSource.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "engine/files/ContentPath.h"

namespace ZelvEngine {

namespace {

constexpr uint32_t kEndRecordSignature = 0x06054B50u;
constexpr uint32_t kLocalHeaderSignature = 0x04034B50u;
constexpr size_t kEndRecordSize = 22;
constexpr size_t kDirectoryRecordSize = 46;
constexpr size_t kLocalHeaderSize = 30;
constexpr uint16_t kMaxNameLength = 260;
// Deflate cannot expand by more than 1032:1 (a 258-byte match per two bits), so a declared size
// beyond that is a damaged directory, not a reason to allocate.
constexpr uint64_t kMaxInflateRatio = 1032;

uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

}  // namespace

FSCompressedSource::FSCompressedSource(const WString& archivePath, const WString& libraryName)
    : path_(archivePath), library_(libraryName) {}

FSCompressedSource::FSCompressedSource(std::vector<uint8_t> archiveBytes, const WString& libraryName)
    : library_(libraryName), inMemory_(true), bytes_(std::move(archiveBytes)) {}

FSCompressedSource::~FSCompressedSource() { Close(); }

bool FSCompressedSource::IsOpen() const { return inMemory_ ? memoryOpen_ : file_.IsOpen(); }

bool FSCompressedSource::Close() {
    directory_.clear();
    if (inMemory_) {
        bool was = memoryOpen_;
        memoryOpen_ = false;
        return was;
    }
    return file_.Close();
}

bool FSCompressedSource::ReadAt(uint64_t offset, void* dest, size_t count) const {
    if (offset > archiveSize_ || count > archiveSize_ - offset) return false;
    if (inMemory_) {
        if (count) std::memcpy(dest, bytes_.data() + offset, count);
        return true;
    }
    return file_.ReadAt(offset, dest, count);
}

bool FSCompressedSource::Open() {
    Close();
    if (inMemory_) {
        archiveSize_ = bytes_.size();
        memoryOpen_ = true;
    } else {
        std::string resolved;
        if (!ResolveLocationNoCase(path_, resolved) || !file_.Open(resolved) || !file_.Size(archiveSize_)) {
            Close();
            return false;
        }
    }
    if (!ReadDirectory()) {
        Close();
        return false;
    }
    return true;
}

bool FSCompressedSource::ReadDirectory() {
    // The end record is looked for only in the last 22 bytes: an archive comment is refused.
    if (archiveSize_ < kEndRecordSize) return false;
    uint8_t end[kEndRecordSize];
    if (!ReadAt(archiveSize_ - kEndRecordSize, end, sizeof end)) return false;
    if (Get32(end) != kEndRecordSignature) return false;
    if (Get16(end + 6) != 0) return false;
    const uint16_t entries = Get16(end + 10);
    if (Get16(end + 8) != entries) return false;
    const uint64_t offset = Get32(end + 16);
    if (offset > archiveSize_) return false;
    // Every record takes at least 46 bytes: a count the rest of the file cannot hold is damage.
    const uint64_t available = archiveSize_ - offset;
    if (uint64_t(entries) * kDirectoryRecordSize > available) return false;

    // The directory region is read in one go; its size is bounded by the file's.
    std::vector<uint8_t> region(static_cast<size_t>(available));
    if (!region.empty() && !ReadAt(offset, region.data(), region.size())) return false;

    uint64_t pos = 0;
    for (uint32_t i = 0; i < entries; ++i) {
        if (pos > region.size() || region.size() - pos < kDirectoryRecordSize) return false;
        const uint8_t* rec = region.data() + pos;
        const uint16_t nameLength = Get16(rec + 28);
        if (nameLength >= kMaxNameLength) return false;
        if (region.size() - pos - kDirectoryRecordSize < nameLength) return false;
        Member member;
        std::memcpy(member.record.data(), rec, kDirectoryRecordSize);
        member.method = Get16(rec + 10);
        member.compressedSize = Get32(rec + 20);
        member.uncompressedSize = Get32(rec + 24);
        member.localHeaderOffset = Get32(rec + 42);
        WString stored;
        stored.reserve(nameLength);
        for (uint16_t k = 0; k < nameLength; ++k) stored.push_back(WChar(rec[kDirectoryRecordSize + k]));
        // Some packers store "\" separators: the key is made the way a requested name is, so
        // every member can be found.
        directory_[NormaliseArchiveName(stored)] = member;  // a later duplicate replaces the earlier one
        pos += kDirectoryRecordSize + uint64_t(nameLength) + Get16(rec + 30) + Get16(rec + 32);
    }
    return true;
}

bool FSCompressedSource::Exists(const WString& name) {
    return directory_.count(NormaliseArchiveName(name)) != 0;
}

bool FSCompressedSource::Load(const WString& name, FileBuffer& data, uint32_t& size) {
    if (!IsOpen()) return false;
    auto it = directory_.find(NormaliseArchiveName(name));
    if (it == directory_.end()) return false;
    const Member& m = it->second;
    if (m.method != 0 && m.method != 8) return false;

    uint8_t local[kLocalHeaderSize];
    if (!ReadAt(m.localHeaderOffset, local, sizeof local)) return false;
    if (Get32(local) != kLocalHeaderSignature) return false;
    const uint64_t dataStart =
        uint64_t(m.localHeaderOffset) + kLocalHeaderSize + Get16(local + 26) + Get16(local + 28);
    if (dataStart > archiveSize_) return false;
    const uint64_t remaining = archiveSize_ - dataStart;

    if (m.method == 0) {
        // Sizes beyond the bytes that remain are refused before anything is allocated.
        if (m.uncompressedSize > remaining) return false;
        FileBuffer out = AllocateFileBuffer(m.uncompressedSize);
        if (!out) return false;
        if (m.uncompressedSize && !ReadAt(dataStart, out.get(), m.uncompressedSize)) return false;
        data = std::move(out);
        size = m.uncompressedSize;
        return true;
    }

    if (m.compressedSize > remaining) return false;
    if (m.uncompressedSize > uint64_t(m.compressedSize) * kMaxInflateRatio + kMaxInflateRatio) return false;
    FileBuffer packed = AllocateFileBuffer(m.compressedSize);
    if (!packed) return false;
    if (m.compressedSize && !ReadAt(dataStart, packed.get(), m.compressedSize)) return false;
    FileBuffer out = AllocateFileBuffer(m.uncompressedSize);
    if (!out) return false;

    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) return false;
    zs.next_in = packed.get();
    zs.avail_in = m.compressedSize;
    zs.next_out = out.get();
    zs.avail_out = m.uncompressedSize;
    const int result = inflate(&zs, Z_FINISH);
    const uLong produced = zs.total_out;
    inflateEnd(&zs);
    // Only a stream that ends exactly at the declared size is the member: one that stops short
    // (truncated) or needs more room (damaged size) is a failed load.
    if (result != Z_STREAM_END || produced != m.uncompressedSize) return false;
    data = std::move(out);
    size = m.uncompressedSize;
    return true;
}

uint32_t FSCompressedSource::Enumerate(const WString& pattern, std::vector<WString>* files,
                                       std::vector<WString>* folders) {
    const WString normalised = NormaliseArchiveName(pattern);
    const size_t lastSlash = normalised.rfind(u'/');
    uint32_t count = 0;
    for (const auto& [key, member] : directory_) {
        const bool isFolder = !key.empty() && key.back() == u'/';
        std::vector<WString>* list = isFolder ? folders : files;
        if (!list) continue;
        WStringView taken(key);
        if (isFolder) taken.remove_suffix(1);
        if (!WildcardMatch(normalised, taken)) continue;
        if (lastSlash != WString::npos) {
            // Keep what follows the pattern's folder part (measured from the end, since a
            // wildcard in the folder part may have matched any length).
            if (taken.size() <= lastSlash + 1) continue;
            taken = taken.substr(lastSlash + 1);
        }
        if (taken.empty()) continue;
        if (taken.find(u'/', 1) != WStringView::npos) continue;  // a deeper folder's entry
        WString kept(taken);
        if (std::find(list->begin(), list->end(), kept) != list->end()) continue;
        list->push_back(std::move(kept));
        ++count;
    }
    return count;
}

std::vector<WString> FSCompressedSource::MemberKeys() const {
    std::vector<WString> keys;
    keys.reserve(directory_.size());
    for (const auto& entry : directory_) keys.push_back(entry.first);
    return keys;
}

}  // namespace ZelvEngine
