// The game object and its state machine on a started engine (fake platform and drawing, the
// real interface and screen manager) over four small content libraries written by the test.

#include "support/EngineStartRig.h"
#include "support/GameRun.h"

#include "engine/core/Console.h"
#include "engine/ui/Screen.h"
#include "engine/ui/UserInterface.h"
#include "framework/DataStream.h"
#include "game/core/FadeChanger.h"
#include "game/core/Game.h"
#include "game/core/GameData.h"
#include "game/core/LevelData.h"
#include "game/core/Settings.h"
#include "game/core/SimpleGame.h"
#include "platform/os/DiskFile.h"

#include <gtest/gtest.h>

using namespace ZelvEngine;

namespace shelltest {

// The screens of the fixture libraries: they log their show, pause messages and close.
class ShellTestScreen : public Screen {
    ZELV_DECLARE_RINSTANCECLASS(ShellTestScreen)
    void OnShow() override { Log("show"); }
    void OnMessage(const WString& name, const WString& value) override {
        Log(WideToNarrow(name) + " " + WideToNarrow(value));
    }
    void Close(bool ok) override {
        Log("close");
        Screen::Close(ok);
    }
    void Log(const std::string& what) {
        if (log) log->push_back(WideToNarrow(GetName()) + " " + what);
    }
    static std::vector<std::string>* log;
};
std::vector<std::string>* ShellTestScreen::log = nullptr;
ZELV_DEFINE_RINSTANCECLASS(ShellTestScreen, Screen, ZELV_FACTORY(ShellTestScreen), u"ShellTestScreen",
                           nullptr)

}  // namespace shelltest

namespace {

using shelltest::ShellTestScreen;
using namespace ZelvTest;

std::string Animated(const std::string& name) {
    return "<Definition type=\"movie\" name=\"" + name +
           "\" length=\"5\" fps=\"60\">"
           "<Label name=\"show\" frame=\"1\"/><Event frame=\"0\" type=\"stop\"/><Event frame=\"2\" type=\"stop\"/>"
           "<Label name=\"hide\" frame=\"3\"/><Event frame=\"4\" type=\"stop\"/></Definition>";
}
std::string Plain(const std::string& name) {
    return "<Definition type=\"movie\" name=\"" + name + "\" length=\"1\" fps=\"60\"/>";
}
std::string ScreenMeta(const std::string& name) {
    return "<Definition name=\"" + name +
           "\"><Nuggets><MovieClass><MovieClassName>ShellTestScreen</MovieClassName></MovieClass></Nuggets></Definition>";
}

class GameShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        ShellTestScreen::log = &log;
        LevelOverrideText().clear();
        GetSettings() = CSettings();
        GetLevelData().Clear();
    }
    void TearDown() override {
        platform::os::SetWriteFaultHook(nullptr);
        if (engine) {
            engine->SaveSettingsAndQuit();
            engine.reset();
        }
        game.reset();
        ShellTestScreen::log = nullptr;
        LevelOverrideText().clear();
        GetSettings() = CSettings();
        GetLevelData().Clear();
        FadeChanger::ActiveFadeHandle() = Handle_IMovie();
    }
    void WriteLibrary(const std::string& name, const std::string& defs, const std::string& meta) {
        content.Write(name + "/libraries.xml",
                      "<libraries><library file=\"" + name + "_defs.xml\"/></libraries>");
        content.Write(name + "/" + name + "_defs.xml", "<Definitions>" + defs + "</Definitions>");
        content.Write(name + "/libraries_meta.xml", "<Meta>" + meta + "</Meta>");
    }
    // The four libraries; withLevelScreen false leaves "GameScreen" out.
    void WriteContent(bool withLevelScreen = true) {
        WriteLibrary("particles", Animated("DarkFade") + Animated("PauseScreen") + Plain("custom_cursor"),
                     "");
        WriteLibrary("main_menu", Plain("MainMenuScreen") + Plain("Dialog"),
                     ScreenMeta("MainMenuScreen") + ScreenMeta("Dialog"));
        WriteLibrary("main", withLevelScreen ? Plain("GameScreen") : "",
                     withLevelScreen ? ScreenMeta("GameScreen") : "");
        WriteLibrary("other", Plain("IslandScreen"), ScreenMeta("IslandScreen"));
        WriteTables(CSettings());
        content.Write("input/fonts/fonts.xml", "<Fonts/>");
    }
    // Empty tables; gamedata.bin ends with the given default settings block.
    void WriteTables(const CSettings& defaults) {
        QZ::CMemoryOutputStream levels, data;
        WriteLevelData(levels, LevelDataTables());
        WriteGameData(data, GameDataTables());
        defaults.Write(data);
        content.Write("leveldata.bin", std::string(levels.Bytes().begin(), levels.Bytes().end()));
        content.Write("gamedata.bin", std::string(data.Bytes().begin(), data.Bytes().end()));
    }
    // The engine and the game over the test's content; false when start-up fails.
    bool Initialize() {
        game = std::make_unique<SimpleGame>(rig.Make());
        SZelvGameInitParams params = GameParams();
        params.startFolder = NarrowToWide(content.path);
        return rig.Start(params, game.get());
    }
    void Start() {
        ASSERT_TRUE(Initialize());
        ASSERT_TRUE(game->IsInitialised());
    }
    UserInterface& Ui() { return *UserInterface::Instance(); }
    _ScreenMgr& Screens() { return *_ScreenMgr::Instance(); }
    // One fixed step as the main loop runs it.
    void Step(int n = 1) {
        for (int i = 0; i < n; ++i) {
            Ui().UpdateRoot();
            game->Update();
            Screens().Update();
        }
    }
    bool StepUntil(const std::function<bool()>& done, int limit = 120) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            Step();
        }
        return done();
    }
    std::string SettingFile() const { return rig.platform.home.path + "/data/Zelvar Games/Solvenna/Setting"; }
    bool IsOpen(const char16_t* name) { return Screens().FindScreen(name) != nullptr; }
    bool Logged(const std::string& entry) const {
        return std::find(log.begin(), log.end(), entry) != log.end();
    }

    ContentFolder content;
    StartedEngine rig{kFakeMedia};  // the platform with a user home of its own
    std::unique_ptr<EngineManager>& engine = rig.engine;
    std::unique_ptr<SimpleGame> game;
    std::vector<std::string> log;
};

TEST_F(GameShellTest, TheFirstStepChoosesTheFirstScreen) {
    WriteContent();
    const struct {
        const char* commandLine;
        const char* fileOverride;
        const char16_t* current;  // the current profile before the start
        bool testerExists;
        const char16_t* screen;
        const char16_t* currentAfter;
    } cases[] = {
        {"", "", u"", false, Game::kMainMenu, u""},
        {"-w", "", u"", false, Game::kMainMenu, u""},                // two characters start normally
        {"Stage1_1", "", u"", false, Game::kLevelScreen, u""},       // Tester made, not selected
        {"Stage1_1", "", u"", true, Game::kLevelScreen, u"Tester"},  // and selected the next time
        {"Stage1_1", "", u"Ann", true, Game::kLevelScreen, u"Ann"},
        {"", "Stage1_2", u"", false, Game::kLevelScreen, u""},   // the level data's own text
        {"-nosplash", "", u"", false, Game::kLevelScreen, u""},  // any longer text is a level
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.commandLine) + "|" + c.fileOverride);
        Start();
        LevelOverrideText() = c.commandLine;
        GetLevelData().levelOverrideText = c.fileOverride;
        GetSettings().profiles.clear();
        GetSettings().currentProfileName = c.current;
        if (c.testerExists) CreateProfile(u"Tester", false);
        if (*c.current) CreateProfile(c.current, false);
        log.clear();

        Step();
        ASSERT_NE(game->GetGame(), nullptr);
        EXPECT_EQ(game->GetGame()->GetState(), Game::kRunning);
        EXPECT_EQ(Ui().CustomCursor(), game->GetGame()->GetCursor());
        EXPECT_TRUE(game->GetGame()->GetCursor().IsValid());
        ASSERT_TRUE(StepUntil([&] { return IsOpen(c.screen); })) << WideToNarrow(c.screen);
        EXPECT_EQ(GetSettings().currentProfileName, c.currentAfter);
        const bool developer = WString(c.screen) == Game::kLevelScreen;
        EXPECT_EQ(ProfileExists(u"Tester"), developer || c.testerExists);
        EXPECT_EQ(FadeChanger::IsFading(), !developer);  // the developer start has no fade
        if (!developer) {
            EXPECT_TRUE(GetLevelData().levelOverrideText.empty());
            EXPECT_FALSE(Logged("IslandScreen show"));  // built once, never shown
            EXPECT_EQ(Ui().GetRoot()->FindChild(u"IslandScreen"), nullptr);
        }
        engine->SaveSettingsAndQuit();
        engine.reset();
        game.reset();
        FadeChanger::ActiveFadeHandle() = Handle_IMovie();
    }
}

TEST_F(GameShellTest, ADeveloperStartWithoutALevelScreenFadesToTheMenu) {
    WriteContent(false);
    Start();
    LevelOverrideText() = "Stage1_1";
    ASSERT_TRUE(StepUntil([&] { return IsOpen(Game::kMainMenu); }));
}

TEST_F(GameShellTest, TheCursorStaysAboveEveryScreen) {
    WriteContent();
    Start();
    Step();
    Instance_Movie* root = Ui().GetRoot();
    const auto order = [&] {
        const auto& list = root->GetDrawList();
        const auto cursor = std::find(list.begin(), list.end(), game->GetGame()->GetCursor().Get());
        const auto layer = std::find(list.begin(), list.end(), Screens().GetLayer().Get());
        return cursor - layer;
    };
    Screens().CreateScreen(u"Dialog", u"", true, true);  // brings the layer to the front
    EXPECT_LT(order(), 0);
    Step();
    EXPECT_GT(order(), 0);
    game->GetGame()->cursorFrontSuspended = true;
    Screens().CreateScreen(u"Dialog", u"second", true, true);
    Step();
    EXPECT_LT(order(), 0);
}

TEST_F(GameShellTest, PauseShowsTheOverlayAndResumeHidesIt) {
    WriteContent();
    Start();
    ASSERT_TRUE(StepUntil([&] { return IsOpen(Game::kMainMenu) && !FadeChanger::IsFading(); }));
    log.clear();
    // The engine's own switch is the game's from its start, so the first pause steps too.
    EXPECT_FALSE(engine->PauseOnLostFocus());

    game->Pause();
    EXPECT_TRUE(game->IsPaused());
    EXPECT_EQ(log, std::vector<std::string>{"MainMenuScreen GamePause On"});
    Step();
    Instance_Movie* overlay = static_cast<Instance_Movie*>(game->GetPauseOverlay().Get());
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->GetParent(), Ui().GetRoot());
    EXPECT_FALSE(engine->PauseOnLostFocus());
    ASSERT_TRUE(StepUntil([&] { return engine->PauseOnLostFocus(); }, 10));  // "show" has played

    // A click on the interface ends the pause, as an activation would.
    Ui().GetRoot()->GetEventHandler()->OnMouseDown(Ui().GetRootHandle(), 0);
    EXPECT_FALSE(game->IsPaused());
    EXPECT_FALSE(engine->PauseOnLostFocus());
    EXPECT_TRUE(Logged("MainMenuScreen GamePause Off"));
    EXPECT_EQ(overlay->GetCurrentLabel(), u"hide");
    const Handle_IMovie handle = game->GetPauseOverlay();
    ASSERT_TRUE(StepUntil([&] { return !handle.IsValid(); }, 10));

    // Out and in again within one step: the overlay goes and a new one comes.
    game->Pause();
    Step();
    const Handle_IMovie first = game->GetPauseOverlay();
    game->Resume();
    game->Pause();
    EXPECT_FALSE(first.IsValid());
    Step();
    EXPECT_TRUE(game->GetPauseOverlay().IsValid());
}

TEST_F(GameShellTest, RestartClosesEverythingSavesReadsBackAndFadesToTheMenu) {
    WriteContent();
    Start();
    LevelOverrideText() = "Stage1_1";
    ASSERT_TRUE(StepUntil([&] { return IsOpen(Game::kLevelScreen); }));
    GetSettings().currentProfileName = u"Tester";
    GetCurrentProfile().levelNumber = 7;
    Ui().GetConsole()->Execute(u"cursor print");
    EXPECT_TRUE(game->GetCursorPrint());
    Ui().GetConsole()->Execute(u"cursor off");
    EXPECT_FALSE(game->GetCursorPrint());

    Ui().GetConsole()->Execute(u"restart");
    Step();  // the console runs its line in the tick
    EXPECT_TRUE(Logged("GameScreen close"));
    EXPECT_TRUE(game->IsRestarting());
    EXPECT_TRUE(std::filesystem::exists(SettingFile()));
    GetCurrentProfile().levelNumber = 99;  // only the file's value comes back
    ASSERT_TRUE(StepUntil([&] { return IsOpen(Game::kMainMenu); }));
    EXPECT_FALSE(IsOpen(Game::kLevelScreen));
    EXPECT_EQ(GetSettings().currentProfileName, u"Tester");
    EXPECT_EQ(GetCurrentProfile().levelNumber, 7u);
}

// A restart whose save fails keeps the session's players: the tables' default block, read
// again with the tables, does not replace them.
TEST_F(GameShellTest, RestartAfterAFailedSaveKeepsThePlayers) {
    WriteContent();
    Start();
    ASSERT_TRUE(StepUntil([&] { return IsOpen(Game::kMainMenu); }));
    CreateProfile(u"Ann", false);
    SelectProfile(u"Ann", false);
    GetCurrentProfile().levelNumber = 7;
    ASSERT_TRUE(SaveSettingsFile());
    GetCurrentProfile().levelNumber = 8;  // played on; the disk is full from here
    platform::os::SetWriteFaultHook([](const std::string&, size_t) { return size_t(0); });
    Ui().GetConsole()->Execute(u"restart");
    Step();
    ASSERT_TRUE(game->IsRestarting());
    ASSERT_TRUE(StepUntil([&] { return !game->IsRestarting(); }));
    platform::os::SetWriteFaultHook(nullptr);
    EXPECT_EQ(GetSettings().currentProfileName, u"Ann");
    EXPECT_EQ(GetCurrentProfile().levelNumber, 8u);
}

TEST_F(GameShellTest, InitFailsWhenALibraryIsMissing) {
    WriteContent();
    std::filesystem::remove_all(content.path + "/other");
    EXPECT_FALSE(Initialize());
    EXPECT_FALSE(game->IsInitialised());
    game->Pause();  // before Init has finished: nothing
    EXPECT_FALSE(game->IsPaused());
    engine.reset();
}

TEST_F(GameShellTest, CloseRequestSavesTheSettingFile) {
    WriteContent();
    Start();
    EXPECT_TRUE(game->OnCloseRequest());
    EXPECT_TRUE(std::filesystem::exists(SettingFile()));
}

// The content pack beside the program (the test programs' folder is its sibling), on the real
// window, drawing and sound layers.
TEST(GameShellProgram, OnTheShippedPackTheMenuFadesInAndALevelOpens) {
    const std::filesystem::path pack =
        std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin";
    if (!std::filesystem::exists(pack / "particles.dat")) GTEST_SKIP() << "no content pack built";
    if (!platform::os::StartWindowSystem()) GTEST_SKIP() << "no window system";
    TempUserHome home;
    for (const char* commandLine : {"", "Stage1_1"}) {
        SCOPED_TRACE(commandLine);
        GameRun run(pack, commandLine);
        ASSERT_TRUE(run.started);
        const char16_t* screen = *commandLine ? Game::kLevelScreen : Game::kMainMenu;
        bool open = false;
        for (int step = 0; step < 300 && !(open && !FadeChanger::IsFading()); ++step) {
            run.GameStep();
            // A child of the dialog layer: on a pack whose screen class is not built yet the
            // screen is a plain movie.
            auto* layer = static_cast<Instance_Movie*>(_ScreenMgr::Instance()->GetLayer().AsMovie().Get());
            open = layer && layer->FindChild(screen) != nullptr;
        }
        EXPECT_TRUE(open);
        EXPECT_FALSE(FadeChanger::IsFading());
        run.engine->RequestClose();
        run.engine->Run();
    }
}

TEST(LoadGameDataFile, TheWorkingFolderBeforeBinary) {
    ContentFolder folder;
    const auto reads = [](std::string& seen) {
        return [&seen](QZ::CInputStream& in) {
            seen = std::string(1, static_cast<char>(QZ::ReadByte(in)));
            return true;
        };
    };
    std::string seen;
    EXPECT_FALSE(LoadGameDataFile("table.bin", reads(seen)));
    EXPECT_TRUE(seen.empty());
    folder.Write("Binary/table.bin", "b");
    EXPECT_TRUE(LoadGameDataFile("table.bin", reads(seen)));
    EXPECT_EQ(seen, "b");
    folder.Write("table.bin", "w");
    EXPECT_TRUE(LoadGameDataFile("table.bin", reads(seen)));
    EXPECT_EQ(seen, "w");
}

}  // namespace
