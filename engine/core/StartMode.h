#pragma once
// The windowed or full-screen decision at engine start, as a pure function of its inputs so
// that the engine manager and tests share it.

#include "engine/core/CommandLine.h"

namespace ZelvEngine {

struct StartModeInputs {
    bool shiftHeld = false;  // sampled once at start
    bool ctrlHeld = false;
    bool savedFullscreen = false;   // the preference loaded from System.prefs or its defaults
    bool monitorTooSmall = false;   // nearest monitor not wider and not taller than the client
    bool fullscreenAllowed = true;  // from the start-up record
};

struct StartMode {
    bool fullscreen = false;
    // Full screen because the monitor is too small; display-mode changes are refused later.
    bool forcedFullscreen = false;
};

// Priorities, first match wins: "-windowed"/"-window" -> windowed; Shift without Ctrl ->
// windowed; "-fullscreen" -> full screen; Shift+Ctrl -> full screen; else the saved preference.
// A too-small monitor then forces full screen, and a record that does not allow full screen
// makes the start windowed over everything else.
StartMode DecideStartMode(const CommandLine::Words& words, const StartModeInputs& in);

// The splash screens run unless "-nosplash" is given without "-splash".
bool ShouldRunSplashScreens(const CommandLine::Words& words);

}  // namespace ZelvEngine
