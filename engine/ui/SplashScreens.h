#pragma once
// The splash screens shown before the game starts: the settings of one "Splash" element of
// "..\SplashScreens.xml" and the SplashHandler that fades one screen in, holds it and fades it
// out. RunSplashScreens builds each screen's scene and runs the message loop.

#include "engine/audio/SoundHandle.h"
#include "engine/core/EngineString.h"
#include "engine/scene/InstanceMovie.h"
#include "engine/ui/InputEvents.h"

#include <cstdint>

namespace ZelvEngine {

class EngineManager;
class XmlNode;

// Scene names of a splash screen.
inline constexpr const char16_t* kSplashContainerName = u"SplashScreenContainer";
inline constexpr const char16_t* kSplashImageName = u"SplashScreen";
inline constexpr const char16_t* kSplashCoverName = u"SplashScreenFading";
inline constexpr const char16_t* kSplashListFile = u"..\\SplashScreens.xml";
inline constexpr const char16_t* kSplashCoverFile = u"..\\for_fading.png";
inline constexpr const char16_t* kSplashVideoImageFile = u"..\\for_video.png";

struct SplashSettings {
    WString src;
    float fadeTime = 0.5f;
    float waitTime = 2.0f;
    uint32_t color = 0xFFFFFF;
    WString sound;  // empty: none
    bool isVideo = false;
    bool skippable = true;
};

// The settings of one "Splash" element; empty attributes take their defaults. False when it
// names no "src".
bool ReadSplashSettings(const XmlNode& element, SplashSettings& out);

// One screen's timing: the container's per-step update drives the cover's opacity and the
// sound's fade-out; input (when skippable) cuts the screen short. Sets *done at the end.
class SplashHandler : public IInstanceEventHandler, public IEventListener {
public:
    enum Phase : int32_t { kFadeIn = 0, kHold = 1, kFadeOut = 2 };

    SplashHandler(float fadeTime, float waitTime, bool* done, bool isVideo, bool skippable,
                  SoundHandle sound);

    // One fixed step, with the container's handle.
    void OnUpdate(const Handle_IMovie& container) override;
    // Mouse-button presses, key presses and key releases skip the screen.
    void OnEvent(const Event_Base* event) override;

    int32_t GetPhase() const { return m_phase; }
    float GetTime() const { return m_t; }
    const SoundHandle& GetSound() const { return m_sound; }

private:
    void StartFadeOut();

    float m_fadeTime;
    float m_waitTime;
    float m_t = 0.0f;
    bool* m_done;  // the runner's end flag, not owned
    bool m_isVideo;
    bool m_skippable;
    SoundHandle m_sound;
    int32_t m_phase = kFadeIn;
};

// Shows the screens of kSplashListFile in order through the engine's interface, running the
// engine's message loop without the game. True when a quit message arrived meanwhile (or the
// quit flag was raised); false otherwise, also when the list is missing or the interface is not
// the engine's own.
bool RunSplashScreens(EngineManager& engine);

}  // namespace ZelvEngine
