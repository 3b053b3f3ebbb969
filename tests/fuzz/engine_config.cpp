// The engine's start-up files on arbitrary bytes, each through the reader the engine uses: the
// string table, the splash list, engine.xml, Audio\Audio.xml (then every sound it declares is
// played), and the user files System.prefs and Window.prefs as they lie in the user's folder.
// The first byte chooses the file.
#include "engine/audio/Audio.h"
#include "engine/core/ResourceManager.h"
#include "engine/core/StringTable.h"
#include "engine/files/FileManager.h"
#include "engine/files/StringTableFile.h"
#include "engine/files/SystemPrefs.h"
#include "engine/files/UserData.h"
#include "engine/files/WindowPrefsStore.h"
#include "engine/files/XmlCache.h"
#include "engine/files/XmlNode.h"
#include "engine/ui/SplashScreens.h"
#include "tests/support/MemorySource.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include <unistd.h>

using namespace ZelvEngine;
namespace fs = std::filesystem;

namespace {

struct Services {
    Services() {
        std::string tmpl = (fs::temp_directory_path() / "zelv-fuzz-config-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        // The user-data store's folders under the fuzzer's own home.
        setenv("HOME", tmpl.c_str(), 1);
        setenv("XDG_DATA_HOME", (tmpl + "/data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (tmpl + "/config").c_str(), 1);
        Audio::SetOutputForTest(platform::sound::OutputType::kMemory);
        fileManager.AddSource(new ZelvTest::MemorySource(&files));
    }
    std::map<WString, std::string> files;
    FileManager fileManager;
    ResourceManager resources;
    UserData store{u"Fuzz Title", u"Fuzz Title"};
};

Services& TheServices() {
    static Services* services = new Services();
    return *services;
}

void WriteUserFile(Services& s, const char16_t* name, const uint8_t* data, size_t size) {
    const std::string path = WideToNarrow(s.store.GetLocalDataFolder(true) + name);
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    Services& s = TheServices();
    const uint8_t kind = data[0] % 6;
    const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
    s.files.clear();
    XmlCache cache;  // fresh: nothing read by an earlier input is kept

    switch (kind) {
    case 0: {
        s.files[u"StringTable.xml"] = body;
        StringTable table;
        LoadStringTable(table);
        for (uint32_t id = 0; id < 8; ++id) table.Lookup(id);
        break;
    }
    case 1: {
        s.files[u"..\\SplashScreens.xml"] = body;
        if (const XmlNode* list = cache.GetDocument(u"..\\SplashScreens.xml")) {
            for (const XmlNode* child : list->GetChildren()) {
                SplashSettings settings;
                ReadSplashSettings(*child, settings);
            }
        }
        break;
    }
    case 2: {
        s.files[u"engine.xml"] = body;
        EngineSettings settings;
        ReadEngineSettings(cache, settings);
        // What start-up does with the channel count: a refused count leaves no sound system.
        Audio audio(s.resources);
        audio.Init(settings.audioChannelCount);
        break;
    }
    case 3: {
        s.files[u"Audio\\Audio.xml"] = body;
        s.files[u"Sounds\\a.wav"] = std::string("RIFF\x24\0\0\0WAVEfmt ", 16);
        Audio audio(s.resources);
        audio.SetEnabled(true);
        if (!audio.Init(16)) break;
        audio.LoadConfig();
        std::vector<WString> names;
        for (const auto& [name, entry] : audio.GetSoundTable()) names.push_back(name);
        for (const WString& name : names) audio.StartSound(name, false);
        audio.Update();
        break;
    }
    case 4: {
        WriteUserFile(s, u"System.prefs", data + 1, size - 1);
        if (std::unique_ptr<XmlNode> prefs = UserData::LoadXml(u"System.prefs", &s.store)) {
            EnginePrefs out;
            ReadSystemSettings(*prefs, out);
        }
        break;
    }
    case 5: {
        WriteUserFile(s, u"Window.prefs", data + 1, size - 1);
        UserDataWindowPrefs prefs(s.store);
        int32_t x = 0, y = 0;
        prefs.Load(x, y);
        break;
    }
    }
    return 0;
}
