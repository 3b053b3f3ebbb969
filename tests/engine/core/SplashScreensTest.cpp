// The splash screens on the engine manager with the real interface and sound manager (renderer
// and platform faked): timing in game steps, the skip rules, skipped list entries, the video
// hold, a quit during a screen, and the clean scene afterwards.

#include "StartupHelpers.h"

#include "engine/audio/Audio.h"
#include "engine/core/FrameClock.h"
#include "engine/files/FileManager.h"
#include "engine/scene/Definition.h"
#include "engine/scene/InstanceImage.h"
#include "engine/ui/InterfaceServiceFactory.h"
#include "engine/ui/SplashScreens.h"
#include "engine/ui/UserInterface.h"
#include "engine/video/VideoFactory.h"
#include "support/MemorySource.h"
#include "support/WavFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace ZelvEngine;
using namespace startup;

namespace {

// Every pass of a message loop lets a little more than one fixed step of time go by and then
// calls the test's hook, which may look at the scene and post messages.
class SplashPlatform : public FakePlatform {
public:
    using FakePlatform::FakePlatform;
    bool PeekMessage(Message& out, bool remove) override {
        counter += frequency / 60 + 1;
        if (onLoop) onLoop();
        return FakePlatform::PeekMessage(out, remove);
    }
    std::function<void()> onLoop;
};

struct ClearRender : FakeRender {
    using FakeRender::FakeRender;
    void SetClearColor(uint32_t argb, bool clear) override {
        color = argb;
        clearOn = clear;
        ++sets;
    }
    uint32_t color = 0xFF123456;
    bool clearOn = false;
    int sets = 0;
};

struct SplashFactory : InterfaceServiceFactory {
    explicit SplashFactory(CallLog& calls) : log(calls) {}
    std::unique_ptr<IEngineRenderManager> CreateRenderManager(EngineManager&) override {
        auto r = std::make_unique<ClearRender>(log);
        render = r.get();
        return r;
    }
    CallLog& log;
    ClearRender* render = nullptr;
};

// Adds the test's content just before the splash screens would run in start-up.
struct ContentGame : FakeGame {
    using FakeGame::FakeGame;
    bool LoadData() override {
        if (files && FileManager::Get()) FileManager::Get()->AddSource(new ZelvTest::MemorySource(files));
        return FakeGame::LoadData();
    }
    std::map<WString, std::string>* files = nullptr;
};

// What one loop pass saw of the current screen.
struct Sample {
    int64_t step = 0;  // fixed steps since the run began
    int32_t phase = -1;
    float cover = -1.0f;
    uint32_t color = 0;
    float volume = -1.0f;
    SoundHandle sound;
    bool soundValid = false;  // at the time of the sample
    float coverX = -1, coverY = -1, logoX = -1, logoY = -1;
};

Message Msg(uint32_t id, uint64_t wParam = 0) {
    Message m;
    m.message = id;
    m.wParam = wParam;
    return m;
}

class Splash : public ::testing::Test {
protected:
    void SetUp() override {
        Audio::SetOutputForTest(platform::sound::OutputType::kMemory);  // sounds never end by themselves
        files[u"splash\\logo.png"] = "logo";
        files[u"..\\for_fading.png"] = "cover";
        files[u"..\\for_video.png"] = "placeholder";
        files[u"splash\\tune.wav"] = ZelvTest::MakeConstantWav(8000, 8000 * 20, 8000);
        platform.onLoop = [this] { Observe(); };
    }
    void TearDown() override {
        engine.reset();
        VideoFactory::SetMakerForTest(nullptr);
        Audio::SetOutputForTest(std::nullopt);
    }

    void List(const std::string& body) {
        files[u"..\\SplashScreens.xml"] = "<SplashScreens>" + body + "</SplashScreens>";
    }

    // Starts the engine without content for the splash screens, then adds it.
    void Start() {
        engine = std::make_unique<EngineManager>(platform, &factory);
        ASSERT_TRUE(engine->Initialize(GameParams(), &game));
        ui = dynamic_cast<UserInterface*>(engine->Interface());
        ASSERT_NE(ui, nullptr);
        ASSERT_TRUE(engine->GetFileManager()->AddSource(new ZelvTest::MemorySource(&files)));
    }
    bool Run() {
        samples.clear();
        startStepped = engine->GetFrameClock()->SteppedTime();
        engine->SetSplashRunningForTest(true);
        const bool quit = engine->RunSplashScreens();
        engine->SetSplashRunningForTest(false);
        return quit;
    }

    Instance_Movie* Container() const {
        return ui ? static_cast<Instance_Movie*>(ui->GetRoot()->FindChild(kSplashContainerName)) : nullptr;
    }
    void Observe() {
        if (!engine || !ui || !engine->GetFrameClock()) return;
        Instance_Movie* container = Container();
        auto* handler = container ? dynamic_cast<SplashHandler*>(container->GetEventHandler()) : nullptr;
        if (!handler) return;
        Sample s;
        s.step =
            (engine->GetFrameClock()->SteppedTime() - startStepped) / engine->GetFrameClock()->StepLength();
        s.phase = handler->GetPhase();
        if (Instance_Base* cover = container->FindChild(kSplashCoverName)) {
            s.cover = cover->GetOpacity();
            if (Instance_Image* image = AsImage(cover)) s.color = image->GetColor();
            s.coverX = cover->GetX();
            s.coverY = cover->GetY();
        }
        if (Instance_Base* logo = container->FindChild(kSplashImageName)) {
            s.logoX = logo->GetX();
            s.logoY = logo->GetY();
        }
        s.sound = handler->GetSound();
        s.volume = s.sound.GetVolume();
        s.soundValid = s.sound.IsValid();
        samples.push_back(s);
        if (onSample) onSample(samples.back());
    }
    // The last sample taken at step n (after that step ran), or null.
    const Sample* At(int64_t n) const {
        const Sample* found = nullptr;
        for (const Sample& s : samples)
            if (s.step == n) found = &s;
        return found;
    }
    // The first step at which the screen was in phase p, or -1.
    int64_t FirstStepIn(int32_t p) const {
        for (const Sample& s : samples)
            if (s.phase == p) return s.step;
        return -1;
    }
    int64_t LastStep() const { return samples.empty() ? -1 : samples.back().step; }
    // Screens seen: each begins in the fade-in, after the previous one's fade-out.
    int ScreensSeen() const {
        int n = 0;
        for (size_t i = 0; i < samples.size(); ++i)
            if (i == 0 || samples[i].phase < samples[i - 1].phase) ++n;
        return n;
    }
    void Post(uint32_t id, uint64_t wParam = 0) { platform.queue.push_back(Msg(id, wParam)); }
    void Click() {
        Post(WM_LBUTTONDOWN);
        Post(WM_LBUTTONUP);
    }

    void ExpectCleanScene() {
        EXPECT_EQ(Container(), nullptr);
        for (IEventListener* l : ui->GetInputListeners()) EXPECT_EQ(dynamic_cast<SplashHandler*>(l), nullptr);
        EXPECT_EQ(ui->GetDefinitionLibrary()->FindDefinition(kSplashImageName), nullptr);
        EXPECT_EQ(ui->GetDefinitionLibrary()->FindDefinition(kSplashCoverName), nullptr);
    }

    ContentFolder content;
    CallLog log;
    SplashPlatform platform{log};
    SplashFactory factory{log};
    ContentGame game{log};
    std::map<WString, std::string> files;
    std::unique_ptr<EngineManager> engine;
    UserInterface* ui = nullptr;
    int64_t startStepped = 0;
    std::vector<Sample> samples;
    std::function<void(const Sample&)> onSample;
};

TEST_F(Splash, DefaultImageScreenFadesHoldsAndFadesInGameTime) {
    List("<Splash src=\"splash\\logo.png\" sound=\"splash\\tune.wav\" fadetime=\"\" color=\"\"/>");
    Start();
    ASSERT_FALSE(Run());

    // 0.5 s in (30 steps), 2 s held (120), 0.5 s out (30 and the step that ends it).
    EXPECT_NEAR(double(FirstStepIn(SplashHandler::kHold)), 30, 1);
    EXPECT_NEAR(double(FirstStepIn(SplashHandler::kFadeOut)), 150, 2);
    EXPECT_NEAR(double(LastStep()), 180, 2);
    const int64_t out = FirstStepIn(SplashHandler::kFadeOut);

    ASSERT_NE(At(0), nullptr);
    EXPECT_FLOAT_EQ(At(0)->cover, 1.0f) << "the cover hides the logo before the first step";
    // Both centred in the client area (without a device the pictures have no size).
    EXPECT_FLOAT_EQ(At(0)->coverX, 512.0f);
    EXPECT_FLOAT_EQ(At(0)->coverY, 384.0f);
    EXPECT_FLOAT_EQ(At(0)->logoX, 512.0f);
    EXPECT_FLOAT_EQ(At(0)->logoY, 384.0f);
    EXPECT_EQ(At(0)->color, 0xFFFFFFu);
    ASSERT_NE(At(15), nullptr);
    EXPECT_NEAR(At(15)->cover, 0.5f, 0.02f);
    ASSERT_NE(At(90), nullptr);
    EXPECT_FLOAT_EQ(At(90)->cover, 0.0f);
    ASSERT_NE(At(out + 15), nullptr);
    EXPECT_NEAR(At(out + 15)->cover, 0.5f, 0.04f);

    // The sound plays at full volume (not faded in) and fades out with the cover.
    EXPECT_TRUE(At(0)->soundValid);
    EXPECT_TRUE(samples.back().soundValid);
    EXPECT_FLOAT_EQ(At(15)->volume, 1.0f);
    EXPECT_FLOAT_EQ(At(90)->volume, 1.0f);
    EXPECT_NEAR(At(out + 15)->volume, 0.5f, 0.04f);
    EXPECT_NEAR(samples.back().volume, 0.0f, 0.04f);
    EXPECT_FALSE(samples.back().sound.IsValid()) << "stopped at the end";

    EXPECT_EQ(factory.render->color, 0u);
    EXPECT_TRUE(factory.render->clearOn);
    ExpectCleanScene();
    EXPECT_EQ(log.Count("game"), 0u) << "no game update during the splash screens";
}

TEST_F(Splash, InputSkipsOnlyWhereTheRulesAllow) {
    List("<Splash src=\"splash\\logo.png\"/>");
    Start();
    struct Case {
        const char* name;
        std::vector<std::pair<int64_t, uint32_t>> input;  // step, message (a button press is a click)
        int64_t expectedEnd;
        int64_t fadeOutFrom;  // step the fade-out starts at, -1 when not before the hold's end
    };
    const Case cases[] = {
        // Up to 0.1 s nothing; from then the fade-in turns round where it stands.
        {"click in the first 0.1 s", {{3, WM_LBUTTONDOWN}}, 180, -1},
        {"click later in the fade-in", {{3, WM_LBUTTONDOWN}, {15, WM_LBUTTONDOWN}}, 30, 15},
        {"click during the hold", {{60, WM_LBUTTONDOWN}}, 91, 60},
        {"key press during the hold", {{60, WM_KEYDOWN}}, 91, 60},
        {"key release during the hold", {{60, WM_KEYUP}}, 91, 60},
        {"button release only", {{60, WM_LBUTTONUP}}, 180, -1},
        {"click during the fade-out", {{160, WM_LBUTTONDOWN}}, 180, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        size_t next = 0;
        onSample = [&](const Sample& s) {
            while (next < c.input.size() && s.step >= c.input[next].first) {
                const uint32_t m = c.input[next++].second;
                if (m == WM_LBUTTONDOWN)
                    Click();
                else
                    Post(m, 0x41);
            }
        };
        ASSERT_FALSE(Run());
        EXPECT_NEAR(double(LastStep()), double(c.expectedEnd), 2);
        if (c.fadeOutFrom >= 0) {
            EXPECT_NEAR(double(FirstStepIn(SplashHandler::kFadeOut)), double(c.fadeOutFrom), 1);
        }
        if (c.fadeOutFrom == 15) {
            // Reversed at about half opacity: the cover comes back from there.
            const Sample* turn = At(FirstStepIn(SplashHandler::kFadeOut));
            ASSERT_NE(turn, nullptr);
            EXPECT_NEAR(turn->cover, 0.5f, 0.04f);
            ASSERT_NE(At(22), nullptr);
            EXPECT_NEAR(At(22)->cover, 0.75f, 0.05f);
        }
        ExpectCleanScene();
        platform.queue.clear();
    }
}

TEST_F(Splash, UnskippableScreenIgnoresClicksAndKeys) {
    List("<Splash src=\"splash\\logo.png\" isSkipable=\"false\" fadetime=\"0.25\" waittime=\"0.5\"/>");
    Start();
    int64_t last = -1;
    onSample = [&](const Sample& s) {
        if (s.step % 5 == 0 && s.step != last) {
            last = s.step;
            Click();
            Post(WM_KEYDOWN, 0x20);
            Post(WM_KEYUP, 0x20);
        }
    };
    ASSERT_FALSE(Run());
    EXPECT_NEAR(double(FirstStepIn(SplashHandler::kHold)), 15, 1);
    EXPECT_NEAR(double(FirstStepIn(SplashHandler::kFadeOut)), 45, 2);
    EXPECT_NEAR(double(LastStep()), 60, 2);
}

TEST_F(Splash, ListEntriesWithoutAShowableSourceAreSkipped) {
    Start();
    // No list at all: nothing to show, no quit.
    EXPECT_FALSE(Run());
    EXPECT_TRUE(samples.empty());
    EXPECT_EQ(factory.render->sets, 0);

    // A missing file and a missing (or empty) "src" are skipped; the other screens run, each
    // with its colour read in its base.
    List(
        "<Splash src=\"splash\\missing.png\" color=\"0x0000ff\"/>"
        "<Splash color=\"0x00ff00\"/>"
        "<Splash src=\"\" color=\"0x00ff00\"/>"
        "<Splash src=\"splash\\logo.png\" color=\"0x00ff00\" fadetime=\"0.1\" waittime=\"0.1\"/>"
        "<Other src=\"splash\\logo.png\"/>"
        "<Splash src=\"splash\\logo.png\" color=\"010\" fadetime=\"0.1\" waittime=\"0.1\"/>"
        "<Splash src=\"splash\\logo.png\" color=\"255\" fadetime=\"0.1\" waittime=\"0.1\"/>");
    EXPECT_FALSE(Run());
    EXPECT_EQ(ScreensSeen(), 3);
    std::vector<uint32_t> colours;
    for (size_t i = 0; i < samples.size(); ++i)
        if (i == 0 || samples[i].phase < samples[i - 1].phase) colours.push_back(samples[i].color);
    EXPECT_EQ(colours, (std::vector<uint32_t>{0x00FF00u, 8u, 255u}));
    ExpectCleanScene();
}

TEST_F(Splash, TheListBesideTheProgramIsReadWithOrWithoutTheLooseFolder) {
    content.Write("SplashScreens.xml",
                  "<SplashScreens><Splash src=\"splash\\logo.png\" fadetime=\"0.1\" waittime=\"0.1\"/>"
                  "</SplashScreens>");
    for (const bool withInput : {false, true}) {
        if (withInput) content.Write("input/readme.txt", "");
        Start();
        EXPECT_FALSE(Run()) << withInput;
        EXPECT_EQ(ScreensSeen(), 1) << withInput;
        ui = nullptr;
        engine.reset();
        platform.queue.clear();  // the shutdown's quit message
    }
}

TEST_F(Splash, QuitDuringAScreenCleansUpAndReturnsTrue) {
    List("<Splash src=\"splash\\logo.png\" sound=\"splash\\tune.wav\"/><Splash src=\"splash\\logo.png\"/>");
    Start();
    const size_t listeners = ui->GetInputListeners().size();
    SoundHandle sound;
    onSample = [&](const Sample& s) {
        sound = s.sound;
        if (s.step == 40 && platform.queue.empty()) Post(WM_CLOSE);  // the game agrees to close
    };
    EXPECT_TRUE(Run());
    EXPECT_EQ(log.Count("game.close?"), 1u);
    EXPECT_EQ(ScreensSeen(), 1);
    EXPECT_NEAR(double(LastStep()), 40, 1);
    EXPECT_FALSE(sound.IsValid()) << "the screen's sound goes with it";
    EXPECT_EQ(ui->GetInputListeners().size(), listeners);
    ExpectCleanScene();

    // A close request from outside (a signal, the desktop) reaches the game the same way.
    onSample = [&](const Sample& s) {
        if (s.step == 10 && log.Count("game.close?") == 1) engine->RequestClose();
    };
    EXPECT_TRUE(Run());
    EXPECT_EQ(log.Count("game.close?"), 2u);
    ExpectCleanScene();

    // A raised quit flag ends the screens the same way (no step would run to end them).
    onSample = [&](const Sample& s) {
        if (s.step == 10) engine->quit = true;
    };
    EXPECT_TRUE(Run());
    EXPECT_EQ(ScreensSeen(), 1);
    ExpectCleanScene();
}

TEST_F(Splash, QuitDuringStartUpSkipsTheGameAndShutsDown) {
    List("<Splash src=\"splash\\logo.png\"/>");
    game.files = &files;  // in place before the splash screens run
    int loops = 0;
    platform.onLoop = [&] {
        if (!engine || !engine->Interface() || !engine->IsSplashRunning()) return;
        if (++loops == 20) Post(WM_CLOSE);
    };
    engine = std::make_unique<EngineManager>(platform, &factory);
    EXPECT_FALSE(engine->Initialize(GameParams(), &game));
    EXPECT_EQ(loops, 21);  // the pass that posts the close request, then the quit message
    EXPECT_EQ(log.Count("game.load"), 1u);
    EXPECT_EQ(log.Count("game.init"), 0u);
    EXPECT_EQ(engine->Interface(), nullptr) << "shut down";
    EXPECT_FALSE(engine->IsSplashRunning());
}

// A frame source the test opens and ends by hand.
struct FakeVideo : IImageSource {
    bool Open(bool loop) override {
        if (opens) opens->push_back(loop);
        open = openable;
        return open;
    }
    void Close() override { open = false; }
    bool IsOpen() const override { return open; }
    bool Update() override { return false; }
    uint32_t GetWidth() const override { return open ? width : 0; }
    uint32_t GetHeight() const override { return open ? height : 0; }
    std::vector<bool>* opens = nullptr;  // the test's record, outliving the source
    bool open = false;
    bool openable = true;
    uint32_t width = 512, height = 392;
};

TEST_F(Splash, VideoScreenHoldsUntilTheVideoEnds) {
    List("<Splash src=\"splash\\intro.ogv\" isVideo=\"true\"/>");
    files[u"splash\\intro.ogv"] = "video";
    Start();
    struct Case {
        const char* name;
        uint32_t height;
        bool openable;
        int64_t endAt;  // step at which the test ends the video
        float scaleX, scaleY;
        int64_t fadeOutAt;
    };
    const Case cases[] = {
        {"long video", 392, true, 400, 2.0f, 2.0f, 400},
        // A frame of 8 rows or fewer would divide by zero or wrap: the image keeps its scale.
        {"frame of 8 rows", 8, true, 100, 1.0f, 1.0f, 100},
        {"video that does not open", 392, false, -1, 1.0f, 1.0f, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeVideo* video = nullptr;
        WString colourFile, alphaFile = u"unset";
        std::vector<bool> opens;
        VideoFactory::SetMakerForTest([&](const WString& colour, const WString& alpha, IVideoImage*) {
            auto v = std::make_unique<FakeVideo>();
            v->height = c.height;
            v->openable = c.openable;
            v->opens = &opens;
            video = v.get();
            colourFile = colour;
            alphaFile = alpha;
            return std::unique_ptr<IImageSource>(std::move(v));
        });
        float scaleX = 0, scaleY = 0;
        WString placeholder;
        onSample = [&](const Sample& s) {
            Instance_Base* image = Container()->FindChild(kSplashImageName);
            ASSERT_NE(image, nullptr);
            scaleX = image->GetScaleX();
            scaleY = image->GetScaleY();
            if (auto* d = static_cast<Definition_Image*>(
                    ui->GetDefinitionLibrary()->FindDefinition(kSplashImageName)))
                placeholder = d->GetSrc();
            if (s.step == c.endAt && video) video->Close();
        };
        ASSERT_FALSE(Run());
        EXPECT_EQ(colourFile, u"splash\\intro.ogv");
        EXPECT_EQ(alphaFile, u"");
        EXPECT_EQ(opens, std::vector<bool>{false}) << "opened once, without looping";
        EXPECT_EQ(placeholder, u"..\\for_video.png");
        ASSERT_FALSE(samples.empty());
        EXPECT_FLOAT_EQ(samples[0].logoX, 0.0f) << "a video is placed by its scale only";
        EXPECT_FLOAT_EQ(samples[0].coverX, 512.0f);
        EXPECT_FLOAT_EQ(scaleX, c.scaleX);
        EXPECT_FLOAT_EQ(scaleY, c.scaleY);
        EXPECT_NEAR(double(FirstStepIn(SplashHandler::kFadeOut)), double(c.fadeOutAt), 2);
        EXPECT_NEAR(double(LastStep()), double(c.fadeOutAt + 30), 3);
        ExpectCleanScene();
    }
}

}  // namespace
