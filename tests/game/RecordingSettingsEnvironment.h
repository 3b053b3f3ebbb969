#pragma once
// Shared by the game's tests: the settings' environment recorded, nothing applied.

#include "engine/core/EngineString.h"
#include "game/core/Settings.h"

#include <filesystem>
#include <map>
#include <string>

namespace gametest {

// Volumes by sound class, the full-screen switches and the cursor as the settings set them;
// saved games under folder.
class RecordingEnvironment : public ISettingsEnvironment {
public:
    void SetClassVolume(const ZelvEngine::WString& soundClass, float volume) override {
        volumes[ZelvEngine::WideToNarrow(soundClass)] = volume;
    }
    bool IsFullscreen() override { return fullscreen; }
    void SetFullscreen(bool on) override {
        fullscreen = on;
        ++fullscreenSwitches;
    }
    void SetCustomCursorEnabled(bool on) override { cursor = on; }
    ZelvEngine::WString GetSavedGamesFolder() override { return folder; }
    ZelvEngine::WString GetPlannedSavedGamesFolder() override { return planned.empty() ? folder : planned; }
    void DeleteSavedFile(const ZelvEngine::WString& name) override {
        std::filesystem::remove(std::filesystem::path(ZelvEngine::WideToNarrow(folder + name)));
    }

    std::map<std::string, float> volumes;
    bool fullscreen = false;
    int fullscreenSwitches = 0;
    bool cursor = false;
    ZelvEngine::WString folder;
    ZelvEngine::WString planned;  // where the folder would be; the folder itself when empty
};

}  // namespace gametest
