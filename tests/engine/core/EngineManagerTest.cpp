/*
 * Drives EngineManager through start, close and shutdown, mostly against a fake platform, fake
 * services and a fake game that write to a shared call log. A typical test constructs the engine,
 * initialises it, checks its state or the log, then quits and checks that everything was given
 * back. Several services are also reachable through static instances, so whatever one test leaves
 * behind would be seen by the next. The last test swaps the fakes for the real platform layer and
 * keeps only the fake game.
 */
#include "support/EngineStartRig.h"

#include "engine/core/CommandLine.h"
#include "engine/core/FrameClock.h"
#include "engine/core/RenderWindow.h"
#include "engine/core/StringTable.h"
#include "engine/core/TimeManager.h"
#include "engine/core/Timer2.h"
#include "engine/core/TimerTable.h"
#include "engine/files/FileManager.h"
#include "engine/files/UserData.h"
#include "engine/files/XmlCache.h"
#include "engine/script/LuaMgr2.h"

#include <gtest/gtest.h>

#include <thread>

using namespace ZelvTest;

namespace {

// Every service faked, Window.prefs too; failAt names the one whose start fails.
constexpr unsigned kFakes = kFakeServices | EngineRig::kPrefs;

// These parameters do not allow full screen; tests that need it set fullscreenAllowed themselves.
SZelvGameInitParams IconParams() {
    SZelvGameInitParams p = GameParams();
    p.iconId = 101;
    return p;
}

// Asks both the engine's accessors and the static instances, since a service could be dropped by
// the engine and still be registered globally. The engine object must still exist, so
// EngineManager::Instance() is not among the checks. The text in what names the case in a failure
// message.
void ExpectNothingHeld(EngineManager& e, const char* what) {
    EXPECT_FALSE(e.IsInitialised()) << what;
    EXPECT_EQ(e.Interface(), nullptr) << what;
    EXPECT_EQ(e.ScreenManager(), nullptr) << what;
    EXPECT_EQ(e.RenderMgr(), nullptr) << what;
    EXPECT_EQ(e.Audio(), nullptr) << what;
    EXPECT_EQ(e.Window(), nullptr) << what;
    EXPECT_EQ(e.GetFrameClock(), nullptr) << what;
    EXPECT_EQ(e.GetTimerTable(), nullptr) << what;
    EXPECT_EQ(e.GetTimeManager(), nullptr) << what;
    EXPECT_EQ(e.GetTimerScheduler(), nullptr) << what;
    EXPECT_EQ(e.Game(), nullptr) << what;
    EXPECT_EQ(FrameClock::Instance(), nullptr) << what;
    EXPECT_EQ(TimeManager::Instance(), nullptr) << what;
    EXPECT_EQ(Timer2Scheduler::Instance(), nullptr) << what;
    EXPECT_EQ(e.GetFileManager(), nullptr) << what;
    EXPECT_EQ(e.GetXmlCache(), nullptr) << what;
    EXPECT_EQ(e.GetUserData(), nullptr) << what;
    EXPECT_EQ(e.GetStringTable(), nullptr) << what;
    EXPECT_EQ(e.WindowPrefs(), nullptr) << what;
    EXPECT_EQ(FileManager::Get(), nullptr) << what;
    EXPECT_EQ(XmlCache::Get(), nullptr) << what;
    EXPECT_EQ(UserData::Get(), nullptr) << what;
    EXPECT_EQ(StringTable::Get(), nullptr) << what;
    EXPECT_EQ(e.GetScriptManager(), nullptr) << what;
    EXPECT_EQ(LuaMgr2::Get(), nullptr) << what;
    EXPECT_FALSE(e.HoldsInstanceLock()) << what;
    // Separate from the instance lock above: a start that returned early with the engine lock
    // still taken would show up here.
    EXPECT_TRUE(LockIsFree(e.EngineLock())) << what;
}

TEST(EngineManager, InitializeBuildsEverythingAndReleasesTheLock) {
    StartedEngine rig(kFakes);
    EngineManager& engine = rig.Make();
    FakePlatform& platform = rig.platform;
    CallLog& log = rig.log;
    // Construction alone sets the instance; the engine has not been started yet.
    EXPECT_EQ(EngineManager::Instance(), &engine);
    ASSERT_TRUE(rig.Start(IconParams()));
    EXPECT_TRUE(LockIsFree(engine.EngineLock()));
    EXPECT_TRUE(engine.IsInitialised());
    EXPECT_TRUE(engine.IsActive());
    EXPECT_FALSE(engine.IsFullscreen());
    EXPECT_EQ(platform.currentFolder, "/opt/game");
    EXPECT_EQ(platform.lastDesc.title, "Solvenna");
    EXPECT_EQ(platform.lastDesc.className, "Solvenna_Render");
    ASSERT_NE(platform.window, nullptr);
    EXPECT_TRUE(platform.window->shown);
    // The cast is valid only because kFakes replaces the interface with a FakeUI. With a real
    // service in its place it would be undefined behaviour.
    EXPECT_EQ(static_cast<FakeUI*>(engine.Interface())->width, 1024);
    EXPECT_EQ(
        static_cast<FakeUI*>(engine.Interface())->registered,
        (std::vector<std::string>{"lua.dofile 1", "lua.dostring 1", "log.enable 1", "log.enableall 0",
                                  "log.disable 1", "log.disableall 0", "log.filteron 1", "log.filteroff 0"}));
    EXPECT_EQ(platform.endingHandlerInstalls, 1);
    EXPECT_NE(engine.GetTimerScheduler(), nullptr);
    ASSERT_NE(engine.GetScriptManager(), nullptr);
    EXPECT_NE(engine.GetScriptManager()->GetState(), nullptr);
    EXPECT_EQ(log.Count("game.load"), 1u);
    EXPECT_EQ(log.Count("game.init"), 1u);

    engine.SaveSettingsAndQuit();
    EXPECT_EQ(log.Count("game.onclose"), 1u);
    // The engine object outlives the quit, so its accessors can still be asked.
    ExpectNothingHeld(engine, "after quit");
}

TEST(EngineManager, FailedStartUpLeavesNothingHeld) {
    struct Case {
        const char* name;
        std::string failAt;
        bool refuseWindow;
        bool gameInitFails;
    };
    // The services fail by the name in failAt. The window belongs to the platform and the init to
    // the game, so those two fail through a flag on their own fake.
    const Case cases[] = {
        {"interface", "ui", false, false},
        {"window", "", true, false},
        {"render manager", "render", false, false},
        {"audio", "audio", false, false},
        {"game init", "", false, true},
    };
    for (const Case& c : cases) {
        // A fresh rig for each case, so no log entry or flag carries over from the one before.
        StartedEngine rig(kFakes, c.failAt);
        rig.platform.refuseWindow = c.refuseWindow;
        rig.game.initOk = !c.gameInitFails;
        EngineManager& engine = rig.Make();
        EXPECT_FALSE(rig.Start(IconParams())) << c.name;
        EXPECT_TRUE(engine.StartFailed()) << c.name;
        ExpectNothingHeld(engine, c.name);
        // Shutdown again (as the destructor will) is harmless.
        engine.Shutdown();
        ExpectNothingHeld(engine, c.name);
    }
}

TEST(EngineManager, OutsideTheConsoleSessionNothingStarts) {
    StartedEngine rig(kFakes);
    rig.platform.inSession = false;
    EXPECT_FALSE(rig.Start(IconParams()));
    EXPECT_TRUE(rig.engine->StartFailed());
    EXPECT_EQ(rig.platform.window, nullptr);
    EXPECT_TRUE(LockIsFree(rig.engine->EngineLock()));
    // The whole log is compared, not just searched: the box is the only call recorded, so no
    // logged service or game call came before or after it.
    EXPECT_EQ(rig.log.calls, std::vector<std::string>{"box 903"});
}

// The program ends with a failure status only for a start that failed: a quit during the
// splash screens is the user's choice.
TEST(EngineManager, AQuitDuringTheSplashScreensIsNoFailedStart) {
    CallLog log;
    FakePlatform platform(log);
    FakingServiceFactory factory(log, kFakes);
    // Set on the factory directly, because the same engine is started twice here with a different
    // value each time.
    factory.quitInSplash = true;
    FakeGame game(log);
    EngineManager engine(platform, &factory);
    EXPECT_FALSE(engine.Initialize(IconParams(), &game));
    // Initialize returns false for a quit as well as for a failure; StartFailed is what tells the
    // two apart.
    EXPECT_FALSE(engine.StartFailed());
    EXPECT_EQ(log.Count("game.init"), 0u);
    ExpectNothingHeld(engine, "quit in the splash screens");

    factory.quitInSplash = false;
    // The abandoned start must leave the object usable, so the same engine now starts normally.
    ASSERT_TRUE(engine.Initialize(IconParams(), &game));
    EXPECT_FALSE(engine.StartFailed());
    engine.SaveSettingsAndQuit();
}

TEST(EngineManager, ShutdownOrderAndNullSafety) {
    CallLog log;
    FakePlatform platform(log);
    FakingServiceFactory factory(log, kFakes);
    FakeGame game(log);
    {
        // The inner scope ends the engine's life before the final check. Log, platform, factory
        // and game are declared outside it because the engine uses them until it is destroyed.
        EngineManager engine(platform, &factory);
        engine.Shutdown();  // before any start-up
        ASSERT_TRUE(engine.Initialize(IconParams(), &game));
        // Drops the start-up entries, so that only calls made by Shutdown are compared.
        log.Clear();
        engine.Shutdown();
        std::vector<std::string> deleted;
        for (const auto& c : log.calls)
            if (c.find("deleted") != std::string::npos || c == "window.destroyed") deleted.push_back(c);
        // The order matters as well as the set: the interface goes first, and the window goes
        // last, after the render manager.
        EXPECT_EQ(deleted, (std::vector<std::string>{"ui.deleted", "screens.deleted", "audio.deleted",
                                                     "render.deleted", "window.destroyed"}));
    }
    // Shutdown does not have to clear the instance; after the destructor it must be null.
    EXPECT_EQ(EngineManager::Instance(), nullptr);
}

TEST(EngineManager, FullscreenNotAllowedOverridesASmallMonitor) {
    for (bool allowed : {false, true}) {
        StartedEngine rig(kFakes);
        // A single 1024 by 768 monitor whose second rectangle is 28 rows shorter. Where full
        // screen is allowed, this size alone forces it, though nothing in the test asks for it.
        rig.platform.monitors = {MonitorInfo{Rect{0, 0, 1024, 768}, Rect{0, 0, 1024, 740}, true}};
        SZelvGameInitParams p = IconParams();
        p.fullscreenAllowed = allowed;
        ASSERT_TRUE(rig.Start(p));
        EngineManager& engine = *rig.engine;
        EXPECT_EQ(engine.IsFullscreen(), allowed);
        EXPECT_EQ(engine.IsForcedFullscreen(), allowed);
        EXPECT_EQ(static_cast<FakeRender*>(engine.RenderMgr())->fullscreen, allowed);
        EXPECT_EQ(rig.platform.window->style, allowed ? WS_POPUP : WS_WINDOWED_GAME);
        engine.SaveSettingsAndQuit();
        // The mode in use ends up in the preferences, which can still be read after the quit.
        EXPECT_EQ(engine.Prefs().fullscreen, allowed);
    }
}

TEST(EngineManager, StartModeFromCommandLineAndKeys) {
    struct Case {
        const char16_t* commandLine;
        bool shift, ctrl;
        bool fullscreen;
    };
    // What the rows pin down: option names ignore case, and -window wins over -fullscreen in the
    // order given here. Shift alone means windowed, even against -fullscreen, while shift with
    // ctrl means full screen unless -window is given. An option behind // does not count.
    const Case cases[] = {
        {u"solvenna", false, false, false},  // the saved preference (none: windowed)
        {u"solvenna -fullscreen", false, false, true},
        {u"solvenna -FullScreen -Window", false, false, false},
        {u"solvenna -window", true, true, false},
        {u"solvenna", true, false, false},
        {u"solvenna", true, true, true},
        {u"solvenna -fullscreen", true, false, false},
        {u"solvenna //-fullscreen", false, false, false},
    };
    for (const Case& c : cases) {
        // The command line is global, so it has to be in place before Initialize reads it.
        CommandLine::SetRaw(c.commandLine);
        CallLog log;
        FakePlatform platform(log);
        platform.shift = c.shift;
        platform.ctrl = c.ctrl;
        FakingServiceFactory factory(log, kFakes);
        FakeGame game(log);
        EngineManager engine(platform, &factory);
        SZelvGameInitParams p = IconParams();
        p.fullscreenAllowed = true;
        ASSERT_TRUE(engine.Initialize(p, &game));
        const std::string name =
            WideToNarrow(c.commandLine) + (c.shift ? " shift" : "") + (c.ctrl ? " ctrl" : "");
        EXPECT_EQ(engine.IsFullscreen(), c.fullscreen) << name;
        EXPECT_EQ(static_cast<FakeRender*>(engine.RenderMgr())->fullscreen, c.fullscreen) << name;
        engine.SaveSettingsAndQuit();

        // A record that does not allow full screen starts windowed whatever was asked.
        EngineManager windowed(platform, &factory);
        ASSERT_TRUE(windowed.Initialize(IconParams(), &game));
        EXPECT_FALSE(windowed.IsFullscreen()) << name;
        windowed.SaveSettingsAndQuit();
    }
    // Restores an empty command line, so later tests do not inherit the last row.
    CommandLine::SetRaw(u"");
}

TEST(EngineManager, CloseRequestFromInsideATickCompletes) {
    // The game answers a close request by running one more tick from inside the handler, as the
    // real game does; the re-entrant lock lets it through.
    CallLog log;
    FakePlatform platform(log);
    FakingServiceFactory factory(log, kFakes);
    // The engine pointer is filled in after construction, because the engine is created later than
    // the game.
    struct TickingGame : FakeGame {
        using FakeGame::FakeGame;
        EngineManager* engine = nullptr;
        bool OnCloseRequest() override {
            // Runs while the engine is already handling the close request, so the lock is taken a
            // second time on the same thread.
            engine->Tick(false);
            return FakeGame::OnCloseRequest();
        }
    } game(log);
    EngineManager engine(platform, &factory);
    game.engine = &engine;
    ASSERT_TRUE(engine.Initialize(IconParams(), &game));
    // Lets the fake clock move on, so the nested tick does not happen at the very moment of the
    // start.
    platform.AdvanceMs(17);
    // The request is made before Run, so the loop finds it waiting and can return; nothing else
    // here would end it.
    engine.RequestClose();
    engine.Run();
    // Exactly one: the nested tick must not put the close question to the game again.
    EXPECT_EQ(log.Count("game.close?"), 1u);
    EXPECT_EQ(log.Count("game"), 0u);  // the extra tick ran without the game
    engine.SaveSettingsAndQuit();
    EXPECT_TRUE(LockIsFree(engine.EngineLock()));
}

TEST(EngineManager, SystemReport) {
    CallLog log;
    FakePlatform platform(log);
    struct ReportingGame : FakeGame {
        using FakeGame::FakeGame;
        // Names and values are parallel lists, so an override must append the same number of
        // entries to both.
        void AddReportPairs(std::vector<WString>& n, std::vector<WString>& v) override {
            n.push_back(u"Extra");
            v.push_back(u"x");
        }
    } game(log);
    // Never initialised: the two test setters below supply all the state that the report needs
    // here.
    EngineManager engine(platform);
    engine.SetGameForTest(&game);
    engine.SetFullscreenStateForTest(true, false);
    std::vector<WString> names, values;
    engine.BuildSystemReport(names, values);
    // The engine's own four names come first and the game's pair follows. Each value belongs to
    // the name at the same index.
    EXPECT_EQ(names,
              (std::vector<WString>{u"FullScreen", u"SoftwareMode", u"ForcedSoftware", u"16Bit", u"Extra"}));
    EXPECT_EQ(values, (std::vector<WString>{u"1", u"0", u"0", u"0", u"x"}));
}

}  // namespace

#include "engine/core/SystemPlatform.h"
#include "game/core/SimpleGame.h"

namespace {

// The real window layer, headless: start, one close request, orderly end.
TEST(EngineManager, RealWindowStartsAndClosesHeadless) {
    if (!platform::os::StartWindowSystem()) GTEST_SKIP() << "no window system";
    // Preferences are not faked here, so the run gets a temporary home. Declared before the
    // engine, it is removed only after the engine is gone.
    TempUserHome home;
    ZelvEngine::SystemPlatform platform;
    // No factory is passed, so none of the fakes chosen by kFakes take part.
    EngineManager engine(platform);
    CallLog log;
    FakeGame game(log);
    ASSERT_TRUE(engine.Initialize(GameInitParams(), &game));
    ASSERT_NE(engine.Window(), nullptr);
    EXPECT_EQ(engine.Window()->Native()->ClassName(), "Solvenna_Render");
    // Requested ahead of Run, so the real loop ends by itself without a user at the window.
    engine.RequestClose();
    engine.Run();
    // The game is declared after the engine and is therefore destroyed first. Quitting here makes
    // the engine let go of it in time.
    engine.SaveSettingsAndQuit();
    EXPECT_EQ(engine.Window(), nullptr);
    EXPECT_TRUE(LockIsFree(engine.EngineLock()));
}

}  // namespace
