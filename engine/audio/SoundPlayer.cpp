#include "engine/audio/SoundPlayer.h"

#include "engine/audio/Audio.h"

#include <algorithm>

namespace ZelvEngine {

namespace {

SoundPlayer* g_player = nullptr;

constexpr float kDefault = -1.0f;
constexpr float kStepsPerSecond = 60.0f;

using Fades = std::vector<SoundPlayer::Fade>;

Fades::iterator FindFade(Fades& fades, const SoundHandle& handle) {
    return std::find_if(fades.begin(), fades.end(),
                        [&](const SoundPlayer::Fade& f) { return f.handle == handle; });
}

// Removes the first record of each finished handle.
void RemoveFinished(Fades& fades, const std::vector<SoundHandle>& finished) {
    for (const SoundHandle& h : finished) {
        auto it = FindFade(fades, h);
        if (it != fades.end()) fades.erase(it);
    }
}

}  // namespace

SoundPlayer::SoundPlayer(Audio& audio) : m_audio(audio) { g_player = this; }

SoundPlayer::~SoundPlayer() {
    if (g_player == this) g_player = nullptr;
}

SoundPlayer* SoundPlayer::Get() { return g_player; }

void SoundPlayer::FadeIn(const WString& name, float duration, float start, float target, bool loop) {
    const bool wasPlaying = m_audio.IsSoundPlaying(name);
    const SoundHandle handle = wasPlaying ? m_audio.FindSoundChannel(name) : m_audio.StartSound(name, loop);
    if (!handle.IsValid()) return;
    if (FindFade(m_fadeIn, handle) != m_fadeIn.end()) return;
    auto out = FindFade(m_fadeOut, handle);
    if (out != m_fadeOut.end()) {
        if (out->current < target) {
            Fade fade = *out;
            fade.target = target;
            fade.step = -fade.step;
            m_fadeOut.erase(out);
            m_fadeIn.push_back(fade);
        }
        return;
    }
    if (duration == kDefault) duration = 1.5f;
    if (start == kDefault) start = handle.GetVolume();
    if (target == kDefault) target = 1.0f;
    if (wasPlaying) {
        start = handle.GetVolume();
        if (start >= target) return;
    } else {
        SoundHandle(handle).SetVolume(start);
    }
    if (duration < 0.0f || start < 0.0f || !(start < target)) return;
    m_fadeIn.push_back(
        Fade{handle, name, (target - start) / (duration * kStepsPerSecond), start, start, target, false});
}

void SoundPlayer::FadeOut(const WString& name, float duration, float start, float target, bool stopAtEnd,
                          bool startIfIdle) {
    const SoundHandle handle = (startIfIdle && !m_audio.IsSoundPlaying(name))
                                   ? m_audio.StartSound(name, false)
                                   : m_audio.FindSoundChannel(name);
    FadeOutChannel(handle, name, duration, start, target, stopAtEnd);
}

void SoundPlayer::FadeOut(const SoundHandle& channel, float duration, float start, float target,
                          bool stopAtEnd) {
    FadeOutChannel(channel, WString(), duration, start, target, stopAtEnd);
}

void SoundPlayer::FadeOutChannel(const SoundHandle& handle, const WString& name, float duration, float start,
                                 float target, bool stopAtEnd) {
    if (!handle.IsValid()) return;
    if (FindFade(m_fadeOut, handle) != m_fadeOut.end()) return;
    auto in = FindFade(m_fadeIn, handle);
    if (in != m_fadeIn.end()) {
        if (in->current > target) {
            Fade fade = *in;
            fade.target = target;
            fade.step = -fade.step;
            fade.stopAtEnd = stopAtEnd;
            m_fadeIn.erase(in);
            m_fadeOut.push_back(fade);
        }
        return;
    }
    if (duration == kDefault) duration = 0.5f;
    if (start == kDefault) start = handle.GetVolume();
    if (target == kDefault) target = 0.0f;
    if (!(duration >= 0.0f && start >= 0.0f && target >= 0.0f && start > target)) return;
    m_fadeOut.push_back(
        Fade{handle, name, (target - start) / (duration * kStepsPerSecond), start, start, target, stopAtEnd});
}

void SoundPlayer::Update() {
    std::vector<SoundHandle> finished;
    for (Fade& fade : m_fadeIn) {
        if (fade.handle.IsValid() && fade.handle.IsPlaying()) {
            fade.current += fade.step;
            if (fade.current >= fade.target) {
                fade.current = fade.target;
                finished.push_back(fade.handle);
            }
            fade.handle.SetVolume(fade.current);
        } else {
            finished.push_back(fade.handle);
        }
    }
    RemoveFinished(m_fadeIn, finished);

    finished.clear();
    for (Fade& fade : m_fadeOut) {
        if (fade.handle.IsValid() && fade.handle.IsPlaying()) {
            fade.current += fade.step;
            if (fade.current <= fade.target) {
                fade.current = fade.target;
                if (fade.stopAtEnd) fade.handle.Stop();
                finished.push_back(fade.handle);
            }
            fade.handle.SetVolume(fade.current);
        } else {
            finished.push_back(fade.handle);
        }
    }
    RemoveFinished(m_fadeOut, finished);
}

}  // namespace ZelvEngine
