// The engine manager with its real media services: the render manager draws a frame after the
// steps of each tick and counts it for the resource manager, start-up without a usable display
// adapter ends cleanly, the sound manager follows the "AudioEnabled" preference and answers its
// console commands through the interface's console.

#include "StartupHelpers.h"
#include "support/WavFile.h"

#include "engine/audio/Audio.h"
#include "engine/core/Console.h"
#include "engine/core/CrashFilter.h"
#include "engine/core/ResourceManager.h"
#include "engine/core/SystemPlatform.h"
#include "engine/render/RenderManager.h"
#include "engine/scene/InstanceMovie.h"
#include "engine/scene/TextInstance.h"
#include "engine/text/TextRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/InterfaceServiceFactory.h"
#include "engine/ui/UserInterface.h"
#include "platform/gpu/Device.h"
#include "platform/jpeg2000/Jpeg2000.h"
#include "platform/os/MessageBox.h"
#include "platform/os/NativeWindow.h"
#include "support/FileBytes.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using namespace ZelvEngine;
using namespace startup;

namespace {

// Each test starts an engine manager, gets the concrete services behind its interfaces with
// dynamic_cast, drives them with ticks or mouse calls and checks what comes out: frame counters,
// back buffer pixels, mixed samples or the saved preference file. The tests that need the window
// system run on SystemEngine and are skipped where it cannot start; the two sound tests put a
// FakePlatform under the engine and fake only the renderer. Order matters: test hooks and content
// files must be in place before start-up, and System.prefs is read back only after
// SaveSettingsAndQuit.
struct Box {
    std::string text, caption;
};

// Captures the message boxes and puts the graphics layer's test hooks back afterwards.
class MediaBoxes {
public:
    // The sink keeps a pointer to this object, so it has to outlive the engine that may still
    // report through it. The tests declare it before their SystemEngine, which makes it go after
    // the engine.
    MediaBoxes() {
        platform::os::SetMessageBoxSink([this](const std::string& text, const std::string& caption) {
            boxes.push_back({text, caption});
        });
    }
    // A failed ASSERT leaves the test by a plain return, so the hooks are put back here and not at
    // the end of each test. Otherwise the sink would point at a dead object and the next test
    // would inherit the adapter list.
    ~MediaBoxes() {
        platform::os::SetMessageBoxSink(nullptr);
        platform::gpu::SetTestAdapters({});
        platform::gpu::SetSystemUnavailable(false);
    }
    std::vector<Box> boxes;
};

// The real services except the renderer, so no window system is needed.
constexpr unsigned kFakeRender = EngineRig::kRender;

// Ticks with real time until pred holds (at most about two seconds).
template <class Pred>
bool TickUntil(EngineManager& engine, Pred pred) {
    // At most 200 rounds of 10 ms. The predicate runs before every tick and once more for the
    // return value, so after success it is called twice for the same tick; a predicate that counts
    // has to allow for that.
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
    SystemEngine rig(kNoFakes);
    {
        ASSERT_TRUE(rig.Start());
        EngineManager& engine = *rig.engine;
        auto* render = dynamic_cast<RenderManager*>(engine.RenderMgr());
        ASSERT_NE(render, nullptr);
        EXPECT_EQ(RenderManager::Instance(), render);
        EXPECT_EQ(render->State(), uint32_t(kRenderDeviceRunning));
        // The mask looks at alpha only: the background must be opaque, whatever its colour.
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
        // steppedTicks is a threshold and not an exact count: when it reaches 3 the loop ends, and
        // the repeated call in TickUntil raises it to 4. The checks below therefore use the
        // renderer's own counter.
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
        // The engine object still exists here, so these checks show that the quit itself takes the
        // services down and clears their global pointers, without waiting for the destructor.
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
    // Its texture height of 512 is too small for the engine. The second case takes the whole
    // graphics layer away instead, and both must end in the same message and the same clean state.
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
        // Made anew for each case: its destructor clears the adapter list of the first case before
        // the second one marks the layer as missing.
        MediaBoxes boxes;
        if (c.layerMissing)
            platform::gpu::SetSystemUnavailable(true);
        else
            platform::gpu::SetTestAdapters({tooSmall});
        SystemEngine rig(kNoFakes);
        EXPECT_FALSE(rig.Start());
        // The rig keeps its engine after a failed start, so what is left of it can be examined.
        EngineManager& engine = *rig.engine;
        // An ASSERT, since the next lines read element 0. A start that fails must tell the player
        // once, not once for each step that gives up.
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, WideToNarrow(LoadResourceText(902)));
        EXPECT_EQ(boxes.boxes[0].caption, WideToNarrow(LoadResourceText(901)));
        EXPECT_EQ(rig.log.Count("game.init"), 0u);
        EXPECT_FALSE(engine.IsInitialised());
        EXPECT_EQ(engine.RenderMgr(), nullptr);
        EXPECT_EQ(RenderManager::Instance(), nullptr);
        EXPECT_EQ(TextRenderer::Get(), nullptr);
        EXPECT_EQ(engine.GetResourceManager(), nullptr);
        EXPECT_EQ(engine.Audio(), nullptr) << "sound comes after the renderer";
        EXPECT_EQ(engine.Interface(), nullptr);
        EXPECT_EQ(engine.Window(), nullptr);
        // The engine's own account and a separate look at the lock must agree. A lock still held
        // after a failed start would make the next start take itself for a second instance.
        EXPECT_FALSE(engine.HoldsInstanceLock());
        EXPECT_TRUE(LockIsFree(engine.EngineLock()));
    }
}

TEST(EngineMedia, AudioFollowsThePreferenceAndTheConsole) {
    ContentFolder content;
    CallLog log;
    FakePlatform platform(log);  // with a user home of its own
    // A plain file is accepted here although the engine writes an enciphered one. AudioEnabled is
    // 0, so the sound that is on later can only come from the console.
    WriteFileBytes(platform.home.LocalData() + "System.prefs",
                   "<Settings><Version>2</Version><Fullscreen>0</Fullscreen><AudioEnabled>0</AudioEnabled>"
                   "<SoftwareDevice>0</SoftwareDevice></Settings>");
    FakingServiceFactory factory(log, kFakeRender);
    FakeGame game(log);
    {
        EngineManager engine(platform, &factory);
        ASSERT_TRUE(engine.Initialize(GameParams(), &game));
        auto* audio = dynamic_cast<Audio*>(engine.Audio());
        ASSERT_NE(audio, nullptr);
        EXPECT_FALSE(audio->IsEnabled());
        // The preference does not leave the sound system out. It exists with the kNoSound output,
        // so the manager can still register its commands and be switched on later.
        ASSERT_NE(audio->GetSystem(), nullptr);
        EXPECT_EQ(audio->GetSystem()->Output(), platform::sound::OutputType::kNoSound) << "no sound output";

        auto* ui = dynamic_cast<UserInterface*>(engine.Interface());
        ASSERT_NE(ui, nullptr);
        Console* console = ui->GetConsole();
        ASSERT_NE(console, nullptr);
        // The list comes from the sound manager itself, so a command added there is checked here
        // without changing the test.
        for (const Audio::Command& c : Audio::Commands())
            EXPECT_NE(console->FindFunction(c.name), nullptr) << WideToNarrow(c.name);

        // Lines queued for the console run at the next tick, replies land in its print buffer.
        engine.QueueConsoleLine(u"audio.setenabled 1");
        engine.QueueConsoleLine(u"audio.setclassvolume default 0.5");
        engine.QueueConsoleLine(u"audio.getclassvolume default");
        engine.QueueConsoleLine(u"audio.getclassvolume music");
        engine.QueueConsoleLine(u"audio.playsound nothing");
        // Time on the fake platform is moved by hand, so this test needs no sleep. One tick has to
        // work through all five lines in the order they were queued: the volume is set before it
        // is asked for.
        platform.AdvanceMs(20);
        engine.Tick(true);
        EXPECT_TRUE(audio->IsEnabled());
        // Asked for again and not kept from before the tick, so the test holds whether or not
        // switching the output replaces the system.
        ASSERT_NE(audio->GetSystem(), nullptr);
        EXPECT_NE(audio->GetSystem()->Output(), platform::sound::OutputType::kNoSound);
        const std::vector<WString>& printed = console->GetPrintBuffer();
        // The replies are counted from the end, so earlier output does not matter: with 5 entries
        // they are at 2, 3 and 4. The size check comes first because size() - 3 is unsigned and
        // would wrap with fewer entries.
        ASSERT_GE(printed.size(), 3u);
        EXPECT_EQ(WideToNarrow(printed[printed.size() - 3]), "Class default at 0.500000");
        EXPECT_EQ(WideToNarrow(printed[printed.size() - 2]), "Class name doesn't exist");
        EXPECT_EQ(WideToNarrow(printed.back()), "Sound name doesn't exist");

        engine.SaveSettingsAndQuit();
        EXPECT_EQ(Audio::Get(), nullptr);
    }
    std::unique_ptr<XmlNode> prefs;
    ASSERT_TRUE(ReadEnciphered(platform.home.LocalData() + "System.prefs", u"Solvenna", prefs));
    // The file began with 0, so a 1 shows that the quit saves the present state of the sound
    // manager and not the value loaded at start-up.
    EXPECT_EQ(Text(*prefs, u"AudioEnabled"), "1") << "the console's choice is kept";
}

}  // namespace

namespace {

// 0xAARRGGBB of the back buffer's pixels inside rect (left, top, right, bottom), row by row.
std::vector<uint32_t> BackBufferRect(RenderManager& render, int left, int top, int right, int bottom) {
    // Stays empty if the back buffer cannot be had or read. Callers notice this because they
    // demand a minimum number of pixels.
    std::vector<uint32_t> out;
    platform::gpu::Ref<platform::gpu::Surface> bb;
    if (platform::gpu::Failed(render.GetDevice()->GetBackBuffer(bb.out())) || !bb) return out;
    // Rows are packed without padding, and right and bottom are exclusive: 100,100 to 220,140 is
    // 120 by 40 pixels, so 19200 bytes and 4800 values.
    std::vector<uint8_t> bgra(size_t(right - left) * size_t(bottom - top) * 4);
    if (platform::gpu::Failed(
            bb->ReadPixels(platform::gpu::Rect{left, top, right, bottom}, bgra.data(), (right - left) * 4)))
        return out;
    // The bytes lie as blue, green, red, alpha: 00 00 FF FF becomes 0xFFFF0000. Each is widened
    // before its shift, since an alpha of 0xFF moved up by 24 does not fit a signed int.
    for (size_t i = 0; i < bgra.size(); i += 4)
        out.push_back(uint32_t(bgra[i + 3]) << 24 | uint32_t(bgra[i + 2]) << 16 | uint32_t(bgra[i + 1]) << 8 |
                      bgra[i]);
    return out;
}

// Ticks until the renderer has presented one more frame in the running state.
bool DrawOneFrame(EngineManager& engine, RenderManager& render) {
    // Taken before the first tick, so a picture that is already there does not count. The state is
    // asked for too, because after RecreateDevice the device has to be running again before its
    // pixels mean anything.
    const uint32_t start = render.GetFrameCounter();
    return TickUntil(engine, [&] {
        return render.GetFrameCounter() > start && render.State() == uint32_t(kRenderDeviceRunning);
    });
}

}  // namespace

// The program's factory: text survives a re-created device (its cache is let go and the text
// drawn again, not a quad without texture), and scene instances get their canvas.
TEST(EngineMedia, ProgramServicesKeepTextOverADeviceRecreationAndGiveCanvases) {
    if (!platform::os::StartWindowSystem()) GTEST_SKIP() << "no window system";
    TempUserHome home;
    ContentFolder content;
    // The font must be in the content folder before the engine starts with that folder. SetFont
    // below asks for it by its family name, not by the file name.
    content.Write("input/fonts/DejaVuSans.ttf",
                  ZelvTest::ReadFileBytes("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    MediaBoxes boxes;
    SystemEngine rig(kNoFakes);
    SZelvGameInitParams params = GameParams();
    params.startFolder = NarrowToWide(content.path);
    ASSERT_TRUE(rig.Start(params));
    EngineManager& engine = *rig.engine;
    auto* render = dynamic_cast<RenderManager*>(engine.RenderMgr());
    auto* ui = dynamic_cast<UserInterface*>(engine.Interface());
    ASSERT_TRUE(render && ui && ui->GetRoot());
    // Opaque black, so probe can take every pixel that is not black as something drawn.
    render->SetClearColor(0xFF000000, true);

    Instance_Movie* root = ui->GetRoot();
    auto* text = dynamic_cast<TextureText*>(root->CreateEmptyInstanceOfClass(u"t", "TextureText").Get());
    ASSERT_NE(text, nullptr);
    // The box of 120 by 40 at 100,100 is exactly the rectangle that probe reads.
    text->SetBoxWidth(120);
    text->SetBoxHeight(40);
    ASSERT_TRUE(text->SetFont(u"DejaVu Sans", 24, false, false));
    text->SetText(u"H H");
    text->SetColor(0xFF0000);
    text->SetPosition(100, 100);

    // Red ink and untouched black inside the box; the same picture after the new device.
    auto probe = [&](size_t& ink, size_t& other) {
        ink = other = 0;
        for (uint32_t p : BackBufferRect(*render, 100, 100, 220, 140)) {
            if ((p & 0xFFFFFF) == 0) continue;
            // Pure red 0xFF0000 counts as ink, while a faint glyph edge such as 0x400000 goes to
            // other. So would the white pixels of a quad drawn without its texture.
            if ((p >> 16 & 0xFF) > 0x80 && (p >> 8 & 0xFF) < 0x40 && (p & 0xFF) < 0x40)
                ++ink;
            else
                ++other;
        }
    };
    ASSERT_TRUE(DrawOneFrame(engine, *render));
    size_t ink = 0, other = 0;
    probe(ink, other);
    // Without this minimum, text that was never drawn would pass the comparison below as 0 equal
    // to 0.
    ASSERT_GT(ink, 50u);
    const size_t inkBefore = ink;

    render->RecreateDevice();
    ASSERT_TRUE(DrawOneFrame(engine, *render));
    probe(ink, other);
    EXPECT_EQ(ink, inkBefore);
    EXPECT_LT(other, inkBefore) << "only the glyphs' soft edges, no box";
    size_t black = 0;
    // Over 2400 of the 4800 pixels must be black. A filled box would leave next to none, and a
    // failed read gives 0.
    for (uint32_t p : BackBufferRect(*render, 100, 100, 220, 140)) black += (p & 0xFFFFFF) == 0;
    EXPECT_GT(black, 120u * 40u / 2) << "the space between the letters stays clear";

    // Every kind of instance can have its canvas while the device lives.
    EXPECT_NE(root->GetCanvas(true), nullptr);
    EXPECT_NE(text->GetCanvas(true), nullptr);
    Instance_Base* image = root->CreateEmptyInstanceOfClass(u"i", "Instance_Image").Get();
    ASSERT_NE(image, nullptr);
    EXPECT_NE(image->GetCanvas(true), nullptr);
    EXPECT_TRUE(DrawOneFrame(engine, *render));
    engine.SaveSettingsAndQuit();
    EXPECT_TRUE(boxes.boxes.empty());
}

// A widget's click in the engine reaches the sound manager: the sound declared in the mounted
// library's Audio\Audio.xml is mixed.
TEST(EngineMedia, AWidgetClickIsHeard) {
    ContentFolder content;
    content.Write("ui/libraries.xml", "<libraries><library file=\"defs.xml\"/></libraries>");
    content.Write(
        "ui/defs.xml",
        "<Definitions><Definition type=\"movie\" name=\"btn\" length=\"3\" fps=\"30\"/></Definitions>");
    // The click passes along a chain of names that must match: btn is given the class Button, its
    // event bttn_click names the sound click, and Audio.xml leads from click to click.wav in the
    // class Effects.
    content.Write(
        "ui/libraries_meta.xml",
        "<Meta><Definition name=\"btn\"><Nuggets><MovieClass><MovieClassName>Button</MovieClassName>"
        "</MovieClass><SoundEffect><EventName>bttn_click</EventName><SoundName>click</SoundName>"
        "</SoundEffect></Nuggets></Definition></Meta>");
    content.Write(
        "ui/Audio/Audio.xml",
        "<Audio><ClassDef name=\"Effects\"/><Sound name=\"click\" source=\"click.wav\" class=\"Effects\"/>"
        "</Audio>");
    content.Write("ui/click.wav", ZelvTest::MakeConstantWav(12000, 4410));
    // Set before Initialize, so that the sound system starts with an output whose samples the test
    // can fetch itself.
    Audio::SetOutputForTest(platform::sound::OutputType::kMemory);
    CallLog log;
    FakePlatform platform(log);
    FakingServiceFactory factory(log, kFakeRender);
    FakeGame game(log);
    {
        EngineManager engine(platform, &factory);
        ASSERT_TRUE(engine.Initialize(GameParams(), &game));
        auto* audio = dynamic_cast<Audio*>(engine.Audio());
        auto* ui = dynamic_cast<UserInterface*>(engine.Interface());
        ASSERT_TRUE(audio && ui);
        // The library is mounted and loaded first, because LoadConfig has to find the Audio.xml
        // that lies in it.
        ASSERT_TRUE(engine.MountLibrary(u"ui", u"ui", true, false));
        ASSERT_TRUE(audio->LoadConfig());

        auto* button = instance_cast<Button>(ui->GetRoot()->CreateInstance(u"btn", u"b").Get());
        ASSERT_NE(button, nullptr);
        // At position 100,100 this rectangle covers 100 to 164 across and 100 to 148 down, so the
        // pointer at 110,110 is inside.
        button->SetClipRect(0, 0, 64, 48);
        button->SetPosition(100, 100);
        ui->UpdateRoot();
        // Mixes the next 512 stereo frames, hence 1024 samples, and gives the largest absolute
        // value. Each call fetches a new stretch of sound.
        auto loudest = [&] {
            audio->Update();
            std::vector<int16_t> mixed(2 * 512);
            EXPECT_EQ(audio->GetSystem()->MixToMemory(mixed.data(), 512), platform::sound::kOk);
            int peak = 0;
            for (int16_t s : mixed) peak = std::max(peak, std::abs(int(s)));
            return peak;
        };
        // Silence before the click ties the later peak to the click alone.
        EXPECT_EQ(loudest(), 0);
        ui->OnMouseMove(110, 110);
        ui->OnMouseDown(0, 0);
        ui->OnMouseUp(0, 0);
        EXPECT_TRUE(audio->IsSoundPlaying(u"click"));
        // Half of the 12000 given to MakeConstantWav, which leaves room for a mix that lowers the
        // level.
        EXPECT_GT(loudest(), 6000);
        engine.SaveSettingsAndQuit();
    }
    Audio::SetOutputForTest(std::nullopt);
}
