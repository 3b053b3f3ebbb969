/*
 * Shows the configured start screens one after another, holding the caller while it runs engine
 * steps itself. The runner reads the list, builds a container with an image and a cover for each
 * screen, and loops until the handler raises a shared flag. Updates inside those steps take the
 * handler through fade-in, hold and fade-out by changing the cover's opacity, and input can
 * shorten this. The container and the interface get plain pointers to the handler, so both are
 * detached before it is freed.
 */
#include "engine/ui/SplashScreens.h"

#include "engine/audio/Audio.h"
#include "engine/core/EngineManager.h"
#include "engine/core/EnginePlatform.h"
#include "engine/core/StringUtil.h"
#include "engine/files/FileManager.h"
#include "engine/files/XmlCache.h"
#include "engine/files/XmlNode.h"
#include "engine/scene/Definition.h"
#include "engine/scene/InstanceImage.h"
#include "engine/ui/UserInterface.h"
#include "engine/video/IImageSource.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace ZelvEngine {

namespace {

// Seconds added per update, whatever time really passed, so the durations hold at 60 updates a
// second.
constexpr float kStep = 1.0f / 60.0f;
// Input during the first moment of the fade-in is not taken as a wish to skip.
constexpr float kSkipGrace = 0.1f;

// Empty counts as missing.
WString Attribute(const XmlNode& element, const char16_t* name) {
    WString value;
    element.GetAttribute(name, value);
    return value;
}

}  // namespace

// Works on a local copy, so a failed read leaves the output untouched. The flags differ in their
// defaults: only the exact text "true" makes a video, while anything but the exact text "false"
// can be skipped.
bool ReadSplashSettings(const XmlNode& element, SplashSettings& out) {
    SplashSettings s;
    s.src = Attribute(element, u"src");
    if (s.src.empty()) return false;
    const WString fade = Attribute(element, u"fadetime");
    if (!fade.empty()) s.fadeTime = StringUtil::ToFloat(fade);
    const WString wait = Attribute(element, u"waittime");
    if (!wait.empty()) s.waitTime = StringUtil::ToFloat(wait);
    const WString color = Attribute(element, u"color");
    if (!color.empty()) s.color = StringUtil::ToUInt(color);
    s.sound = Attribute(element, u"sound");
    s.isVideo = Attribute(element, u"isVideo") == u"true";
    s.skippable = Attribute(element, u"isSkipable") != u"false";
    out = std::move(s);
    return true;
}

// ---- SplashHandler ----

SplashHandler::SplashHandler(float fadeTime, float waitTime, bool* done, bool isVideo, bool skippable,
                             SoundHandle sound)
    : m_fadeTime(fadeTime), m_waitTime(waitTime), m_done(done), m_isVideo(isVideo), m_skippable(skippable),
      m_sound(sound) {}

void SplashHandler::StartFadeOut() {
    // The clock runs backwards in this phase, from the full fade time to below zero, so both fades
    // share one opacity formula.
    m_phase = kFadeOut;
    m_t = m_fadeTime;
}

void SplashHandler::OnUpdate(const Handle_IMovie& container) {
    Instance_Movie* movie = container.GetMovie();
    // Looked up again at each update; when the cover is gone the phases still advance, so the
    // screen still ends.
    Instance_Base* cover = movie ? movie->FindChild(kSplashCoverName) : nullptr;
    auto setCover = [cover](float opacity) {
        if (cover) cover->SetOpacity(opacity);
    };
    switch (m_phase) {
    case kFadeIn:
        m_t += kStep;
        // With a fade time of 0.5 the cover is at 0.5 opacity when the clock reads 0.25. A fade
        // time of 0 goes straight to the hold phase and never reaches the division.
        if (m_t < m_fadeTime) {
            setCover(1.0f - m_t / m_fadeTime);
        } else {
            m_t = 0.0f;
            m_phase = kHold;
            setCover(0.0f);
        }
        break;
    case kHold:
        if (m_isVideo) {
            Instance_Image* image = movie ? AsImage(movie->FindChild(kSplashImageName)) : nullptr;
            IImageSource* video = image ? image->GetVideo() : nullptr;
            // The wait time plays no part for a video. A missing image or source counts as
            // finished, so a video that could not be set up does not hold the screen forever.
            if (!video || !video->IsOpen()) StartFadeOut();
        } else {
            m_t += kStep;
            if (m_t >= m_waitTime) StartFadeOut();
        }
        break;
    case kFadeOut:
        m_t -= kStep;
        // With 0.1 left of 0.5 the cover is at 0.8 and the sound at 0.2. A fade time of 0 is
        // already negative here and ends at once, again without dividing.
        if (m_t >= 0.0f) {
            setCover(1.0f - m_t / m_fadeTime);
            if (m_sound.IsValid()) m_sound.SetVolume(std::clamp(m_t / m_fadeTime, 0.0f, 1.0f));
        } else {
            if (m_done) *m_done = true;
            if (m_sound.IsValid()) m_sound.Stop();
        }
        break;
    default: break;
    }
}

void SplashHandler::OnEvent(const Event_Base* event) {
    if (!event || !m_skippable) return;
    if (event->type != kEventMouseDown && event->type != kEventKeyDown && event->type != kEventKeyUp) return;
    // The clock is kept, not reset: at 0.2 of 0.5 the cover is at 0.6 and closes from there in 0.2
    // seconds, whereas StartFadeOut would first make it jump to fully clear. A fade shorter than
    // the grace time reaches the hold phase first, where input counts at once. Input during the
    // fade-out changes nothing.
    if (m_phase == kFadeIn && m_t > kSkipGrace) {
        m_phase = kFadeOut;  // from the cover's current opacity
    } else if (m_phase == kHold) {
        StartFadeOut();
    }
}

// ---- the runner ----

bool RunSplashScreens(EngineManager& engine) {
    XmlCache* xml = engine.GetXmlCache();
    FileManager* files = engine.GetFileManager();
    XmlNode* list = xml ? xml->GetDocument(kSplashListFile) : nullptr;
    // False lets the caller carry on, also when there was nothing to show; true is returned only
    // when the engine is to quit.
    if (!list) return false;
    auto* ui = dynamic_cast<UserInterface*>(engine.Interface());
    if (!ui || !ui->GetRoot() || !ui->GetDefinitionLibrary() || !files) return false;

    // Read first: the cached document need not outlive the ticks that follow.
    std::vector<SplashSettings> screens;
    for (const XmlNode* element : list->GetChildren()) {
        if (element->GetName() != u"Splash") continue;
        SplashSettings s;
        // Without "src" there is nothing to show; the other screens still run.
        if (ReadSplashSettings(*element, s)) screens.push_back(std::move(s));
    }

    const float clientWidth = static_cast<float>(engine.Params().clientWidth);
    const float clientHeight = static_cast<float>(engine.Params().clientHeight);
    auto centre = [&](Instance_Base* instance) {
        if (!instance) return;
        // A 400 wide image in an 800 wide window goes to x 200; one of 1000 goes to -100 and loses
        // the same amount on both sides.
        instance->SetPosition((clientWidth - instance->GetWidth()) * 0.5f,
                              (clientHeight - instance->GetHeight()) * 0.5f);
    };

    for (const SplashSettings& s : screens) {
        if (!files->Exists(s.src)) continue;
        if (IEngineRenderManager* render = engine.RenderMgr()) render->SetClearColor(0, true);

        DefinitionLibrary* definitions = ui->GetDefinitionLibrary();
        Instance_Movie* root = ui->GetRoot();
        // These names are the same for each screen, so the definitions are removed at the end of
        // the pass before the next screen adds its own.
        definitions->AddImageDefinition(kSplashImageName, s.isVideo ? WString(kSplashVideoImageFile) : s.src);
        definitions->AddImageDefinition(kSplashCoverName, kSplashCoverFile);
        const Handle_IMovie container = root->CreateEmptyInstance(kSplashContainerName);
        Instance_Movie* movie = container.GetMovie();

        SoundHandle sound;
        std::unique_ptr<SplashHandler> handler;
        // The handler writes this through a pointer, so it must not be updated after this pass.
        bool done = false;
        bool quitNow = false;
        if (movie) {
            Instance_Base* logo = movie->CreateInstance(kSplashImageName, kSplashImageName).Get();
            // Created after the image, which it has to hide during the fades.
            Instance_Base* cover = movie->CreateInstance(kSplashCoverName, kSplashCoverName).Get();
            if (cover) cover->SetColor(s.color);
            centre(cover);
            if (!s.isVideo) {
                centre(logo);
            } else if (Instance_Image* image = AsImage(logo)) {
                if (IImageSource* video = image->SetVideo(s.src, WString())) {
                    video->Open(false);
                    const uint32_t w = video->GetWidth();
                    const uint32_t h = video->GetHeight();
                    // A frame too small to have its bottom rows cut off leaves the image as it is.
                    if (w > 0 && h > 8)
                        image->SetScale(clientWidth / static_cast<float>(w),
                                        clientHeight / static_cast<float>(h - 8));
                }
            }

            if (!s.sound.empty())
                if (auto* audio = dynamic_cast<ZelvEngine::Audio*>(engine.Audio()))
                    sound = audio->StartSoundFile(s.sound, false);

            handler =
                std::make_unique<SplashHandler>(s.fadeTime, s.waitTime, &done, s.isVideo, s.skippable, sound);
            // One object serves both roles: the container's updates advance the phases, and the
            // interface's input events ask for the skip.
            movie->SetEventHandler(handler.get());
            ui->AddInputListener(handler.get());

            while (!done) {
                // A screen whose container was taken away, or a raised quit flag, would
                // otherwise never end: the steps that end it no longer run.
                if (!container.GetMovie() || engine.quit) {
                    quitNow = engine.quit;
                    break;
                }
                // The handler's update runs inside this step and is what sets the flag in a normal
                // ending. A false result means quit.
                if (!engine.LoopStep(false)) {
                    quitNow = true;
                    break;
                }
            }
        }

        // Resolved again, since the steps may have removed the container. The handlers are cleared
        // before detaching so that the movie no longer refers to the handler freed below.
        if (Instance_Movie* live = container.GetMovie()) {
            live->ClearEventHandlers();
            if (Instance_Movie* parent = live->GetParent()) parent->DetachChild(live);
        }
        if (handler) {
            ui->RemoveInputListener(handler.get());
            // Cut short: nothing else would ever stop it.
            SoundHandle left = handler->GetSound();
            if (left.IsValid()) left.Stop();
        }
        definitions->RemoveDefinitions(kSplashImageName);
        definitions->RemoveDefinitions(kSplashCoverName);
        handler.reset();
        // Tested only after the cleanup, so quitting early leaves no listener or definition behind
        // either.
        if (quitNow) return true;
    }
    return false;
}

}  // namespace ZelvEngine
