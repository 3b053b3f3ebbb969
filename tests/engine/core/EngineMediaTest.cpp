// The engine manager with its real media services: the render manager draws a frame after the
// steps of each tick and counts it for the resource manager, start-up without a usable display
// adapter ends cleanly, the sound manager follows the "AudioEnabled" preference and answers its
// console commands through the interface's console.

#include "StartupHelpers.h"

#include "engine/audio/Audio.h"
#include "engine/core/Console.h"
#include "engine/core/CrashFilter.h"
#include "engine/core/SystemPlatform.h"
#include "engine/render/RenderManager.h"
#include "engine/render/ResourceManager.h"
#include "engine/text/TextRenderer.h"
#include "engine/ui/InterfaceServiceFactory.h"
#include "engine/ui/UserInterface.h"
#include "platform/gpu/Device.h"
#include "platform/jpeg2000/Jpeg2000.h"
#include "platform/os/MessageBox.h"
#include "platform/os/NativeWindow.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using namespace ZelvEngine;
using namespace startup;

namespace {

struct Box {
    std::string text, caption;
};

// Captures the message boxes and puts the graphics layer's test hooks back afterwards.
class MediaBoxes {
public:
    MediaBoxes() {
        platform::os::SetMessageBoxSink(
            [this](const std::string& text, const std::string& caption) { boxes.push_back({text, caption}); });
    }
    ~MediaBoxes() {
        platform::os::SetMessageBoxSink(nullptr);
        platform::gpu::SetTestAdapters({});
        platform::gpu::SetSystemUnavailable(false);
    }
    std::vector<Box> boxes;
};

// The real services except the renderer, so no window system is needed.
struct SoundOnlyFactory : InterfaceServiceFactory {
    explicit SoundOnlyFactory(CallLog& log) : log(log) {}
    std::unique_ptr<IEngineRenderManager> CreateRenderManager(EngineManager&) override {
        return std::make_unique<FakeRender>(log);
    }
    CallLog& log;
};

bool LockIsFree(std::recursive_mutex& m) {
    bool free = false;
    std::thread t([&] {
        free = m.try_lock();
        if (free) m.unlock();
    });
    t.join();
    return free;
}

// Ticks with real time until pred holds (at most about two seconds).
template <class Pred>
bool TickUntil(EngineManager& engine, Pred pred) {
    for (int i = 0; i < 200 && !pred(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        engine.Tick(true);
    }
    return pred();
}

TEST(EngineMedia, RealServicesDrawFramesAndGoInOrder) {
    if (!platform::os::StartWindowSystem()) GTEST_SKIP() << "no window system";
    TempUserHome home;
    MediaBoxes boxes;
    CallLog log;
    SystemPlatform platform;
    InterfaceServiceFactory factory;
    FakeGame game(log);
    {
        EngineManager engine(platform, &factory);
        ASSERT_TRUE(engine.Initialize(Params(), &game));
        auto* render = dynamic_cast<RenderManager*>(engine.RenderMgr());
        ASSERT_NE(render, nullptr);
        EXPECT_EQ(RenderManager::Instance(), render);
        EXPECT_EQ(render->State(), uint32_t(kRenderDeviceRunning));
        EXPECT_EQ(render->backgroundColor & 0xFF000000u, 0xFF000000u);
        ASSERT_NE(render->GetTextRenderer(), nullptr);
        EXPECT_EQ(TextRenderer::Get(), render->GetTextRenderer());
        ASSERT_NE(engine.GetResourceManager(), nullptr);
        EXPECT_EQ(ResourceManager::Get(), engine.GetResourceManager());
        EXPECT_TRUE(platform::jpeg2000::IsStarted());
        auto* audio = dynamic_cast<Audio*>(engine.Audio());
        ASSERT_NE(audio, nullptr);
        EXPECT_EQ(Audio::Get(), audio);
        ASSERT_NE(audio->GetSystem(), nullptr);
        EXPECT_EQ(audio->GetChannelCount(), int32_t(engine.AudioChannelCount()));
        EXPECT_TRUE(boxes.boxes.empty());

        // A frame goes with every tick that ran steps, and only with those.
        const uint32_t firstFrame = render->GetFrameCounter();
        const uint32_t firstResourceFrame = engine.GetResourceManager()->FrameCounter();
        uint32_t steppedTicks = 0;
        ASSERT_TRUE(TickUntil(engine, [&] {
            if (engine.StepsThisTick() > 0) ++steppedTicks;
            return steppedTicks >= 3;
        }));
        const uint32_t frames = render->GetFrameCounter() - firstFrame;
        EXPECT_GE(frames, 3u);
        EXPECT_EQ(engine.GetResourceManager()->FrameCounter() - firstResourceFrame, frames);
        EXPECT_EQ(render->State(), uint32_t(kRenderDeviceRunning));
        EXPECT_FALSE(render->IsInScene());

        engine.SaveSettingsAndQuit();
        EXPECT_EQ(RenderManager::Instance(), nullptr);
        EXPECT_EQ(TextRenderer::Get(), nullptr);
        EXPECT_EQ(ResourceManager::Get(), nullptr);
        EXPECT_EQ(Audio::Get(), nullptr);
        EXPECT_EQ(engine.Window(), nullptr);
    }
    std::unique_ptr<XmlNode> prefs;
    ASSERT_TRUE(ReadEnciphered(home.LocalData() + "System.prefs", u"Solvenna", prefs));
    EXPECT_EQ(Text(*prefs, u"AudioEnabled"), "1");
    EXPECT_EQ(Text(*prefs, u"Fullscreen"), "0");
}

TEST(EngineMedia, NoUsableDisplayAdapterEndsStartUpCleanly) {
    if (!platform::os::StartWindowSystem()) GTEST_SKIP() << "no window system";
    platform::gpu::TestAdapter tooSmall;
    tooSmall.identifier.vendorId = 0x1111;
    tooSmall.maxTextureHeight = 512;
    struct Case {
        const char* name;
        bool layerMissing;
    };
    for (const Case c : {Case{"no adapter qualifies", false}, Case{"no graphics layer", true}}) {
        SCOPED_TRACE(c.name);
        TempUserHome home;
        MediaBoxes boxes;
        if (c.layerMissing)
            platform::gpu::SetSystemUnavailable(true);
        else
            platform::gpu::SetTestAdapters({tooSmall});
        CallLog log;
        SystemPlatform platform;
        InterfaceServiceFactory factory;
        FakeGame game(log);
        EngineManager engine(platform, &factory);
        EXPECT_FALSE(engine.Initialize(Params(), &game));
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, WideToNarrow(LoadResourceText(902)));
        EXPECT_EQ(boxes.boxes[0].caption, WideToNarrow(LoadResourceText(901)));
        EXPECT_EQ(log.Count("game.init"), 0u);
        EXPECT_FALSE(engine.IsInitialised());
        EXPECT_EQ(engine.RenderMgr(), nullptr);
        EXPECT_EQ(RenderManager::Instance(), nullptr);
        EXPECT_EQ(TextRenderer::Get(), nullptr);
        EXPECT_EQ(engine.GetResourceManager(), nullptr);
        EXPECT_EQ(engine.Audio(), nullptr) << "sound comes after the renderer";
        EXPECT_EQ(engine.Interface(), nullptr);
        EXPECT_EQ(engine.Window(), nullptr);
        EXPECT_FALSE(engine.HoldsInstanceLock());
        EXPECT_TRUE(LockIsFree(engine.EngineLock()));
    }
}

TEST(EngineMedia, AudioFollowsThePreferenceAndTheConsole) {
    ContentFolder content;
    CallLog log;
    FakePlatform platform(log);  // with a user home of its own
    WriteBytes(platform.home.LocalData() + "System.prefs",
               "<Settings><Version>2</Version><Fullscreen>0</Fullscreen><AudioEnabled>0</AudioEnabled>"
               "<SoftwareDevice>0</SoftwareDevice></Settings>");
    SoundOnlyFactory factory(log);
    FakeGame game(log);
    {
        EngineManager engine(platform, &factory);
        ASSERT_TRUE(engine.Initialize(Params(), &game));
        auto* audio = dynamic_cast<Audio*>(engine.Audio());
        ASSERT_NE(audio, nullptr);
        EXPECT_FALSE(audio->IsEnabled());
        ASSERT_NE(audio->GetSystem(), nullptr);
        EXPECT_EQ(audio->GetSystem()->Output(), platform::sound::OutputType::kNoSound) << "no sound output";

        auto* ui = dynamic_cast<UserInterface*>(engine.Interface());
        ASSERT_NE(ui, nullptr);
        Console* console = ui->GetConsole();
        ASSERT_NE(console, nullptr);
        for (const Audio::Command& c : Audio::Commands())
            EXPECT_NE(console->FindFunction(c.name), nullptr) << WideToNarrow(c.name);

        // Lines queued for the console run at the next tick, replies land in its print buffer.
        engine.QueueConsoleLine(u"audio.setenabled 1");
        engine.QueueConsoleLine(u"audio.setclassvolume default 0.5");
        engine.QueueConsoleLine(u"audio.getclassvolume default");
        engine.QueueConsoleLine(u"audio.getclassvolume music");
        engine.QueueConsoleLine(u"audio.playsound nothing");
        platform.AdvanceMs(20);
        engine.Tick(true);
        EXPECT_TRUE(audio->IsEnabled());
        ASSERT_NE(audio->GetSystem(), nullptr);
        EXPECT_NE(audio->GetSystem()->Output(), platform::sound::OutputType::kNoSound);
        const std::vector<WString>& printed = console->GetPrintBuffer();
        ASSERT_GE(printed.size(), 3u);
        EXPECT_EQ(WideToNarrow(printed[printed.size() - 3]), "Class default at 0.500000");
        EXPECT_EQ(WideToNarrow(printed[printed.size() - 2]), "Class name doesn't exist");
        EXPECT_EQ(WideToNarrow(printed.back()), "Sound name doesn't exist");

        engine.SaveSettingsAndQuit();
        EXPECT_EQ(Audio::Get(), nullptr);
    }
    std::unique_ptr<XmlNode> prefs;
    ASSERT_TRUE(ReadEnciphered(platform.home.LocalData() + "System.prefs", u"Solvenna", prefs));
    EXPECT_EQ(Text(*prefs, u"AudioEnabled"), "1") << "the console's choice is kept";
}

}  // namespace
