#pragma once
// Shared by the game's tests: the game's sound helpers taken as text.

#include "engine/core/EngineString.h"
#include "game/core/GameServices.h"

#include <string>
#include <vector>

namespace gametest {

using ZelvEngine::WideToNarrow;
using ZelvEngine::WString;

// Sounds as the game asks for them: each start is recorded by name, nothing plays.
class RecordingGameSound : public IGameSound {
public:
    int32_t PlayingChannelCount() override { return busy; }
    bool HasSound(const WString& /*name*/) override { return true; }
    bool IsSoundPlaying(const WString& name) override {
        for (const std::string& s : playing) {
            if (s == WideToNarrow(name)) return true;
        }
        return false;
    }
    void StartSound(const WString& name, bool loop) override {
        started.push_back(WideToNarrow(name));
        if (loop) playing.push_back(WideToNarrow(name));
    }
    void FadeIn(const WString& name, float /*seconds*/, float /*from*/, float /*to*/, bool loop) override {
        started.push_back("fadein " + WideToNarrow(name));
        if (loop) playing.push_back(WideToNarrow(name));
    }
    void FadeOut(const WString& name, float /*seconds*/, float /*from*/, float /*to*/) override {
        started.push_back("fadeout " + WideToNarrow(name));
        std::erase(playing, WideToNarrow(name));
    }
    bool StopSound(const WString& name) override {
        started.push_back("stop " + WideToNarrow(name));
        return std::erase(playing, WideToNarrow(name)) != 0;
    }
    bool HasChannel(const WString& name) override { return IsSoundPlaying(name); }
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(started);
        return out;
    }

    std::vector<std::string> started;
    std::vector<std::string> playing;  // looping sounds still on
    int32_t busy = 0;
};

}  // namespace gametest
