// The Setting profile file as a whole file, read from a saved-games folder as the game reads it
// at start: whatever it holds, the read either replaces the settings or keeps them and the file
// aside; the settings then written as the save writes them must read back and write again to
// the same bytes.
#include "framework/DataStream.h"
#include "game/core/Settings.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

using namespace ZelvEngine;
namespace fs = std::filesystem;

namespace {

class FolderEnvironment : public ISettingsEnvironment {
public:
    explicit FolderEnvironment(std::string folder) : m_folder(std::move(folder)) {}
    void SetClassVolume(const WString&, float) override {}
    bool IsFullscreen() override { return false; }
    void SetFullscreen(bool) override {}
    void SetCustomCursorEnabled(bool) override {}
    WString GetSavedGamesFolder() override { return NarrowToWide(m_folder); }
    void DeleteSavedFile(const WString& name) override { fs::remove(m_folder + WideToNarrow(name)); }

    const std::string m_folder;
};

FolderEnvironment& Environment() {
    static FolderEnvironment* env = [] {
        std::string tmpl = (fs::temp_directory_path() / "zelv-fuzz-setting-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        auto* e = new FolderEnvironment(tmpl + "/");
        SetSettingsEnvironment(e);
        return e;
    }();
    return *env;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string folder = Environment().m_folder;
    fs::remove(folder + "Setting.bak");
    {
        std::ofstream out(folder + "Setting", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    GetSettings() = CSettings();
    LoadSettingsFile();
    GetCurrentProfile();  // the profile lookup the game makes next
    // Written as the save writes it, the block reads back to the same settings: compared as
    // bytes written again, since a NaN volume round-trips exactly yet never equals itself.
    const CSettings read = GetSettings();
    QZ::CMemoryOutputStream out;
    read.Write(out);
    QZ::CMemoryInputStream back(out.Bytes().data(), out.Bytes().size());
    CSettings again;
    if (!again.Read(back) || back.Remaining() != 0) std::abort();
    QZ::CMemoryOutputStream rewritten;
    again.Write(rewritten);
    if (rewritten.Bytes() != out.Bytes()) std::abort();
    return 0;
}
