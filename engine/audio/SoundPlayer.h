#pragma once
// SoundPlayer: ramps the volume of playing sounds, one step per fixed step of 1/60 s. A fade-in
// raises a channel to a target; a fade-out lowers it and may stop it at the end. A channel has
// at most one record in each list, and a fade call in the opposite direction takes the
// channel's record over. Owned by Audio, which advances it from Audio::Update. Main thread only.

#include "engine/audio/SoundHandle.h"
#include "engine/core/EngineString.h"

#include <vector>

namespace ZelvEngine {

class Audio;

class SoundPlayer {
public:
    struct Fade {
        SoundHandle handle;
        WString name;
        float step = 0.0f;  // per update; rising in fade-ins, falling in fade-outs
        float current = 0.0f;
        float start = 0.0f;
        float target = 0.0f;
        bool stopAtEnd = false;
    };

    // Sets the global pointer. audio owns the player and outlives it.
    explicit SoundPlayer(Audio& audio);
    // Clears the global pointer; the records go with the player.
    ~SoundPlayer();
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

    static SoundPlayer* Get();

    // Plays the named sound unless it plays already, and ramps it up. -1.0 (exactly) selects
    // the default: duration 1.5 s, start the channel's current volume, target 1.0.
    void FadeIn(const WString& name, float duration, float start, float target, bool loop);
    // Ramps the named sound's playing channel down (starting it once first when startIfIdle is
    // set and it is idle). -1.0 selects the default: duration 0.5 s, start the current volume,
    // target 0.0.
    void FadeOut(const WString& name, float duration, float start, float target, bool stopAtEnd,
                 bool startIfIdle);
    // The same ramp on a channel the caller holds (its sound's name is not needed).
    void FadeOut(const SoundHandle& channel, float duration, float start, float target, bool stopAtEnd);
    // Advances every fade by one step.
    void Update();

    const std::vector<Fade>& FadeIns() const { return m_fadeIn; }
    const std::vector<Fade>& FadeOuts() const { return m_fadeOut; }

private:
    void FadeOutChannel(const SoundHandle& handle, const WString& name, float duration, float start,
                        float target, bool stopAtEnd);

    Audio& m_audio;
    std::vector<Fade> m_fadeIn;
    std::vector<Fade> m_fadeOut;
};

}  // namespace ZelvEngine
