#include "engine/core/StartMode.h"

namespace ZelvEngine {

StartMode DecideStartMode(const CommandLine::Words& words, const StartModeInputs& in) {
    bool fullscreen = in.savedFullscreen;
    if (CommandLine::Contains(words, u"-windowed") || CommandLine::Contains(words, u"-window")) {
        fullscreen = false;
    } else if (in.shiftHeld && !in.ctrlHeld) {
        fullscreen = false;
    } else if (CommandLine::Contains(words, u"-fullscreen")) {
        fullscreen = true;
    } else if (in.shiftHeld && in.ctrlHeld) {
        fullscreen = true;
    }

    StartMode mode;
    mode.fullscreen = fullscreen;
    if (in.monitorTooSmall) {
        mode.fullscreen = true;
        mode.forcedFullscreen = true;
    }
    if (!in.fullscreenAllowed) {
        mode.fullscreen = false;
        mode.forcedFullscreen = false;
    }
    return mode;
}

bool ShouldRunSplashScreens(const CommandLine::Words& words) {
    return !CommandLine::Contains(words, u"-nosplash") || CommandLine::Contains(words, u"-splash");
}

}  // namespace ZelvEngine
