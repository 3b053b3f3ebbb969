#pragma once
// Helpers of the start-up and settings tests: a content folder made current for the test's
// life, a factory without a Window.prefs store of its own, and reading back user files.

#include "EngineFakes.h"

#include "engine/files/UserData.h"
#include "engine/files/XmlNode.h"
#include "engine/ui/InterfaceServiceFactory.h"

#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace startup {

using namespace fakes;

// A temporary folder made the working folder (where "data.dat" and "input\" are looked for).
class ContentFolder {
public:
    ContentFolder() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "zelv-content-XXXXXX").string();
        if (mkdtemp(tmpl.data())) path = tmpl;
        old = std::filesystem::current_path();
        std::filesystem::current_path(path);
    }
    ~ContentFolder() {
        std::error_code ec;
        std::filesystem::current_path(old, ec);
        std::filesystem::remove_all(path, ec);
    }
    ContentFolder(const ContentFolder&) = delete;
    ContentFolder& operator=(const ContentFolder&) = delete;

    // Writes name (relative, "/" separated) with text, making its folders.
    void Write(const std::string& name, const std::string& text) const {
        const std::filesystem::path p = std::filesystem::path(path) / name;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }

    std::string path;

private:
    std::filesystem::path old;
};

// The engine's own services with fakes for the interface, screens, renderer and sound.
struct Factory : InterfaceServiceFactory {
    CallLog& log;
    explicit Factory(CallLog& log) : log(log) {}
    std::unique_ptr<IEngineUserInterface> CreateUserInterface(EngineManager&, RInstanceClass*) override {
        return std::make_unique<FakeUI>(log);
    }
    std::unique_ptr<IEngineScreenManager> CreateScreenManager(EngineManager&) override {
        return std::make_unique<FakeScreens>(log);
    }
    std::unique_ptr<IEngineRenderManager> CreateRenderManager(EngineManager&) override {
        return std::make_unique<FakeRender>(log);
    }
    std::unique_ptr<IEngineAudio> CreateAudio(EngineManager&) override { return std::make_unique<FakeAudio>(log); }
};

inline SZelvGameInitParams Params(bool fullscreenAllowed = false) {
    SZelvGameInitParams p;
    p.title = u"Solvenna";
    p.clientWidth = 1024;
    p.clientHeight = 768;
    p.fullscreenAllowed = fullscreenAllowed;
    return p;
}

inline std::vector<uint8_t> ReadBytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& file, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// A user file as the engine stores it: true when its first four bytes are the CRC-32 of the
// rest; then doc is the deciphered tree (key from the record's title), else null.
inline bool ReadEnciphered(const std::string& file, const WString& keyTitle, std::unique_ptr<XmlNode>& doc) {
    const std::vector<uint8_t> bytes = ReadBytes(file);
    doc.reset();
    if (bytes.size() <= 4) return false;
    const uint32_t stored = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | uint32_t(bytes[3]) << 24;
    const uint32_t crc = static_cast<uint32_t>(crc32(0L, bytes.data() + 4, static_cast<uInt>(bytes.size() - 4)));
    if (stored != crc) return false;
    // Not readable as it lies: it really is enciphered.
    if (ParseUserFile(bytes.data(), bytes.size())) return false;
    uint8_t key[16];
    if (!BuildFileKey(keyTitle, key)) return false;
    doc = ParseStoredUserFile(bytes.data(), bytes.size(), key);
    return doc != nullptr;
}

inline std::string Text(const XmlNode& doc, const char16_t* path) { return WideToNarrow(doc.GetText(path)); }

}  // namespace startup
