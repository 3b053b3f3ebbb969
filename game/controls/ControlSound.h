#pragma once
// How the game's controls play their sounds: once, by sound name, dropped while 16 or more
// channels are busy so that a burst of hovers cannot starve the music. Tests can take the
// requests instead of the sound system.

#include "engine/core/EngineString.h"

#include <functional>

// Starts the declared sound once; nothing when there is no sound system or it is busy.
void PlayControlSound(const ZelvEngine::WString& name);

// Test hook: while set, every request goes to the sink and nothing is played.
void SetControlSoundSinkForTest(std::function<void(const ZelvEngine::WString&)> sink);
