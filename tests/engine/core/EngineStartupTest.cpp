// Start-up as a whole: the real program writes its preferences and hands over to a running
// first instance; with the fake platform, the single-instance hand-over, the string table and
// the title, the publisher client, the crash handling and content libraries.

#include "StartupHelpers.h"
#include "support/ProgramRunner.h"

#include "engine/core/CrashFilter.h"
#include "engine/core/KRTVClient.h"
#include "engine/files/FileManager.h"
#include "engine/scene/Definition.h"
#include "framework/DataStream.h"
#include "game/core/Settings.h"
#include "platform/os/SingleInstanceLock.h"
#include "platform/publisher/ClientLibrary.h"

#include <dlfcn.h>

#include <sstream>

#include <gtest/gtest.h>

using namespace startup;

namespace {

const std::string kLockName = "Zelvar_Solvenna_Singleton";

// Started with the real program: past the single-instance step (its raise socket is bound) and
// handling SIGTERM.
bool ProgramIsUp(pid_t pid) {
    return program::Catches(pid, SIGTERM) &&
           std::filesystem::exists(platform::os::SingleInstanceLock::SocketPath(kLockName));
}

// A player whose profile plays in a window (a new player's plays full screen).
void WriteWindowedPlayer(const TempUserHome& home) {
    CSettings settings;
    settings.currentProfileName = u"P";
    settings.profiles[u"P"].name = u"P";
    QZ::CMemoryOutputStream out;
    QZ::WriteUInt32(out, kSettingFileVersion);
    settings.Write(out);
    const std::vector<uint8_t> bytes = out.TakeBytes();
    const std::string folder = home.path + "/data/Zelvar Games/Solvenna/";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "Setting", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(EngineStartupProgram, HeadlessRunWritesEncipheredPreferences) {
    if (!program::Built()) GTEST_SKIP() << "program not built";
    TempUserHome home;
    WriteWindowedPlayer(home);
    program::Process game = program::Spawn();
    ASSERT_TRUE(game);
    ASSERT_TRUE(program::WaitFor([&] { return program::GameStarted(game.Pid()); }, program::kGameStartLimit))
        << "the game did not start";
    ASSERT_EQ(kill(game.Pid(), SIGTERM), 0);
    ASSERT_EQ(game.WaitExit("SIGTERM", program::kEndLimit), 0);

    std::unique_ptr<XmlNode> prefs;
    ASSERT_TRUE(ReadEnciphered(home.LocalData() + "System.prefs", u"Solvenna", prefs));
    EXPECT_EQ(WideToNarrow(prefs->GetName()), "Settings");
    EXPECT_EQ(Text(*prefs, u"Version"), "2");
    EXPECT_EQ(Text(*prefs, u"Fullscreen"), "0");
    EXPECT_EQ(Text(*prefs, u"AudioEnabled"), "1");
    EXPECT_EQ(Text(*prefs, u"SoftwareDevice"), "0");
    EXPECT_EQ(prefs->GetChildren().size(), 4u);

    std::unique_ptr<XmlNode> window;
    ASSERT_TRUE(ReadEnciphered(home.LocalData() + "Window.prefs", u"Solvenna", window));
    EXPECT_EQ(WideToNarrow(window->GetName()), "Root");
    for (const char16_t* coordinate : {u"WindowX", u"WindowY"}) {
        const std::string text = Text(*window, coordinate);
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text, std::to_string(std::stol(text)));  // plain "%d"
    }
    // Nothing is left behind by the safe save.
    EXPECT_FALSE(std::filesystem::exists(home.LocalData() + "System.prefs.sxs"));
}

TEST(EngineStartupProgram, SecondStartHandsOverToTheFirstAndEnds) {
    if (!program::Built()) GTEST_SKIP() << "program not built";
    TempUserHome home;
    {
        // This process stands in for the first instance: the program asks it to raise its
        // window and ends at once, without writing anything.
        platform::os::SingleInstanceLock first;
        ASSERT_TRUE(first.Acquire(kLockName));
        program::Process second = program::Spawn();
        ASSERT_TRUE(second);
        EXPECT_EQ(second.WaitExit("a second start", std::chrono::seconds(10)), 0);
        EXPECT_TRUE(first.PollRaiseRequest());
        EXPECT_FALSE(std::filesystem::exists(home.LocalData() + "System.prefs"));
    }
    // The real program as first instance keeps running while a second start comes and goes.
    program::Process first = program::Spawn();
    ASSERT_TRUE(first);
    // Past its splash screens: a close request then saves the preferences.
    ASSERT_TRUE(
        program::WaitFor([&] { return ProgramIsUp(first.Pid()) && program::GameStarted(first.Pid()); },
                         program::kGameStartLimit))
        << "the first start did not get to its game";
    program::Process second = program::Spawn();
    EXPECT_EQ(second.WaitExit("a second start beside a running first", std::chrono::seconds(10)), 0);
    EXPECT_FALSE(first.Ended());  // still there
    ASSERT_EQ(kill(first.Pid(), SIGTERM), 0);
    EXPECT_EQ(first.WaitExit("SIGTERM", program::kEndLimit), 0);
    EXPECT_TRUE(std::filesystem::exists(home.LocalData() + "System.prefs"));
}

TEST(EngineStartup, SecondInstanceRaisesTheFirstOnItsNextTick) {
    CallLog log;
    FakePlatform firstPlatform(log), secondPlatform(log);
    FakingServiceFactory factory(log, kFakeServices);
    FakeGame game(log);
    EngineManager first(firstPlatform, &factory);
    ASSERT_TRUE(first.Initialize(GameParams(), &game));
    EXPECT_EQ(firstPlatform.lockName, kLockName);
    EXPECT_TRUE(first.HoldsInstanceLock());
    {
        EngineManager second(secondPlatform, &factory);
        EXPECT_FALSE(second.Initialize(GameParams(), &game));
        EXPECT_FALSE(second.StartFailed());         // an orderly end: status 0
        EXPECT_EQ(secondPlatform.window, nullptr);  // no window was opened
        EXPECT_FALSE(second.HoldsInstanceLock());
        EXPECT_EQ(second.GetFileManager(), nullptr);
    }
    EXPECT_TRUE(first.IsInitialised());
    EXPECT_TRUE(firstPlatform.HoldsLock());
    // The request is answered by the next tick, even while minimised.
    firstPlatform.window->minimised = true;
    firstPlatform.window->shown = false;
    EXPECT_EQ(firstPlatform.window->raised, 0);
    first.Tick(true);
    EXPECT_EQ(firstPlatform.window->raised, 1);
    EXPECT_TRUE(firstPlatform.window->shown);
    first.Tick(true);
    EXPECT_EQ(firstPlatform.window->raised, 1);
    first.SaveSettingsAndQuit();
    EXPECT_FALSE(firstPlatform.HoldsLock());
}

TEST(EngineStartup, LockOrStringTableFailureEndsStartUp) {
    for (const bool badTable : {false, true}) {
        ContentFolder content;
        if (badTable)
            content.Write("input/StringTable.xml", "<Strings><Entry><Text>no id</Text></Entry></Strings>");
        StartedEngine rig;
        FakePlatform& platform = rig.platform;
        platform.refuseLock = !badTable;
        EngineManager& engine = rig.Make();
        EXPECT_FALSE(rig.Start()) << badTable;
        EXPECT_EQ(platform.window, nullptr);
        EXPECT_EQ(engine.GetStringTable(), nullptr);
        EXPECT_EQ(engine.GetFileManager(), nullptr);
        EXPECT_EQ(engine.GetXmlCache(), nullptr);
        EXPECT_EQ(engine.GetUserData(), nullptr);
        EXPECT_FALSE(platform.HoldsLock());
    }
}

TEST(EngineStartup, StringTableLocalisesTheTitle) {
    ContentFolder content;
    content.Write("input/StringTable.xml",
                  "<Strings><Entry id=\"7\"><Text>\n    Solvenna Gold\n  </Text></Entry></Strings>");
    CallLog log;
    FakePlatform platform(log);
    FakingServiceFactory factory(log, kFakeServices);
    FakeGame game(log);
    SZelvGameInitParams p = GameParams();
    p.title = u"|7";
    {
        EngineManager engine(platform, &factory);
        ASSERT_TRUE(engine.Initialize(p, &game));
        EXPECT_EQ(WideToNarrow(engine.Title()), "Solvenna Gold");
        EXPECT_EQ(platform.lastDesc.title, "Solvenna Gold");
        EXPECT_EQ(platform.lastDesc.className, "Solvenna Gold_Render");
        EXPECT_EQ(platform.lockName, "Zelvar_Solvenna Gold_Singleton");
        engine.SaveSettingsAndQuit();
    }
    // Folders follow the resolved title, the file key the record's.
    std::unique_ptr<XmlNode> doc;
    EXPECT_TRUE(ReadEnciphered(platform.home.LocalData("Solvenna Gold") + "System.prefs", u"|7", doc));

    // A reference the table lacks stays as written.
    p.title = u"|8";
    EngineManager engine(platform, &factory);
    ASSERT_TRUE(engine.Initialize(p, &game));
    EXPECT_EQ(WideToNarrow(engine.Title()), "|8");
}

TEST(EngineStartup, SessionCheckAndProcessHandlers) {
    StartedEngine rig;
    ASSERT_TRUE(rig.Start());
    EngineManager& engine = *rig.engine;
    FakePlatform& platform = rig.platform;
    EXPECT_EQ(platform.endingHandlerInstalls, 1);
    // Losing the console session while running ends the process on the next activation.
    Message deactivate;
    deactivate.message = WM_ACTIVATEAPP;
    deactivate.wParam = 0;
    platform.window->Deliver(deactivate);
    platform.inSession = false;
    Message activate = deactivate;
    activate.wParam = 1;
    platform.window->Deliver(activate);
    EXPECT_EQ(rig.log.Count("end for session"), 1u);
    engine.SaveSettingsAndQuit();
}

// The publisher's recording stand-in, found as the program's client library.
class Recorder {
public:
    Recorder() {
        handle_ = dlopen((Folder() + "/KRTVClientD.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle_) return;
        log_ = reinterpret_cast<const char* (*)()>(dlsym(handle_, "RecordingClient_Log"));
        reset_ = reinterpret_cast<void (*)()>(dlsym(handle_, "RecordingClient_Reset"));
        answer_ = reinterpret_cast<void (*)(int32_t)>(dlsym(handle_, "RecordingClient_SetAnswer"));
    }
    static std::string Folder() { return std::string(ZELV_RECORDING_CLIENT_DIR) + "/both"; }
    bool Ok() const { return log_ && reset_ && answer_; }
    std::string Log() const { return log_(); }
    void Reset() const { reset_(); }
    void SetAnswer(int32_t a) const { answer_(a); }
    // The log lines of one entry point ("D 19 ...").
    std::vector<std::string> Lines(int ordinal) const {
        std::vector<std::string> out;
        std::istringstream in(Log());
        const std::string prefix = "D " + std::to_string(ordinal) + " ";
        for (std::string line; std::getline(in, line);)
            if (line.rfind(prefix, 0) == 0) out.push_back(line.substr(prefix.size()));
        return out;
    }

private:
    void* handle_ = nullptr;
    const char* (*log_)() = nullptr;
    void (*reset_)() = nullptr;
    void (*answer_)(int32_t) = nullptr;
};

class EngineStartupClient : public ::testing::Test {
protected:
    void TearDown() override {
        platform::publisher::SetClientLibraryFolderForTesting("");
        KRTVClient_Load(KRTVClient_BuildStartupBlock(0));  // back to the defaults
        SetPreCrashHook(nullptr);
    }
};

TEST_F(EngineStartupClient, ReportIsSentAtStartAndAtQuit) {
    Recorder recorder;
    ASSERT_TRUE(recorder.Ok()) << "recording client not built";
    recorder.Reset();
    platform::publisher::SetClientLibraryFolderForTesting(Recorder::Folder());
    StartedEngine rig;
    ASSERT_TRUE(rig.Start());
    EngineManager& engine = *rig.engine;
    FakePlatform& platform = rig.platform;
    EXPECT_TRUE(engine.ClientAccepted());
    EXPECT_EQ(platform.crashFilterInstalls, 0);  // the client reports crashes
    const auto starts = recorder.Lines(1);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].substr(16, 8), "0A000100");  // the block's fixed word at byte 8
    const std::string pairs = "4 FullScreen=0,SoftwareMode=0,ForcedSoftware=0,16Bit=0 -1";
    ASSERT_EQ(recorder.Lines(19), std::vector<std::string>{"Options 0 " + pairs});

    platform.AdvanceMs(100);  // six steps of game time
    engine.Tick(true);
    engine.SaveSettingsAndQuit();
    const auto reports = recorder.Lines(19);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1], "Options 0.099996 " + pairs);
    EXPECT_EQ(recorder.Lines(4), std::vector<std::string>{"ui"});
    engine.Shutdown();  // a second teardown sends no second notice
    EXPECT_EQ(recorder.Lines(4).size(), 1u);
}

TEST_F(EngineStartupClient, WithoutAnAcceptingClientTheEngineFiltersCrashes) {
    Recorder recorder;
    ASSERT_TRUE(recorder.Ok()) << "recording client not built";
    for (const bool present : {true, false}) {
        recorder.Reset();
        recorder.SetAnswer(0);  // the library declines
        platform::publisher::SetClientLibraryFolderForTesting(
            present ? Recorder::Folder() : std::string(ZELV_RECORDING_CLIENT_DIR) + "/none");
        StartedEngine rig;
        SZelvGameInitParams p = GameParams();
        p.title = u"Crashy";
        ASSERT_TRUE(rig.Start(p));
        EngineManager& engine = *rig.engine;
        FakePlatform& platform = rig.platform;
        EXPECT_FALSE(engine.ClientAccepted());
        EXPECT_EQ(platform.crashFilterInstalls, 1);
        EXPECT_NE(platform.crashHook, nullptr);
        EXPECT_EQ(GetPreCrashHook(), platform.crashHook);
        EXPECT_NE(WideToNarrow(FormatCrashText(u"Crashy")).find("but Crashy has"), std::string::npos);
        EXPECT_EQ(recorder.Lines(1).size(), present ? 1u : 0u);
        platform.crashHook();  // the hook only releases the cursor
        engine.SaveSettingsAndQuit();
        platform.crashHook();  // and is harmless once the engine is gone
    }
}

// An interface with a real definition library.
struct DefinitionsUI : FakeUI {
    using FakeUI::FakeUI;
    DefinitionLibrary* GetDefinitionLibrary() override { return &definitions; }
    DefinitionLibrary definitions;
};

struct DefinitionsFactory : FakingServiceFactory {
    explicit DefinitionsFactory(CallLog& calls) : FakingServiceFactory(calls, kFakeServices) {}
    std::unique_ptr<IEngineUserInterface> CreateUserInterface(EngineManager&, RInstanceClass*) override {
        return std::make_unique<DefinitionsUI>(log);
    }
};

std::string ImageDefinitions(const std::string& name) {
    return "<Definitions><Definition type=\"image\" name=\"" + name + "\" src=\"" + name +
           ".png\"/></Definitions>";
}

TEST(EngineStartup, MountLibraryReadsItsOwnSourcesOnly) {
    ContentFolder content;
    content.Write("input/system-defs.xml", ImageDefinitions("FromSystem"));
    content.Write("main/libraries.xml", "<libraries><library file=\"a.xml\"/></libraries>");
    content.Write("main/libraries_meta.xml", "<Meta/>");
    content.Write("main/a.xml", ImageDefinitions("Logo"));
    content.Write("main/b.xml", ImageDefinitions("Banner"));
    content.Write("other/libraries.xml", "<libraries><library file=\"system-defs.xml\"/></libraries>");
    CallLog log;
    FakePlatform platform(log);
    DefinitionsFactory factory(log);
    FakeGame game(log);
    EngineManager engine(platform, &factory);
    ASSERT_TRUE(engine.Initialize(GameParams(), &game));
    FileManager* files = engine.GetFileManager();
    ASSERT_NE(files, nullptr);
    DefinitionLibrary& definitions = static_cast<DefinitionsUI*>(engine.Interface())->definitions;

    EXPECT_TRUE(engine.MountLibrary(u"main", u"main", true, false));
    EXPECT_TRUE(files->HasSourceNamed(u"main"));
    EXPECT_NE(definitions.FindDefinition(u"Logo"), nullptr);
    EXPECT_TRUE(files->Exists(u"system-defs.xml"));  // the override is gone again

    // A second mount adds no sources but reads libraries.xml again.
    content.Write("main/libraries.xml", "<libraries><library file=\"b.xml\"/></libraries>");
    std::filesystem::remove(content.path + "/main/libraries_meta.xml");
    EXPECT_TRUE(engine.MountLibrary(u"main", u"main", true, false));
    EXPECT_NE(definitions.FindDefinition(u"Banner"), nullptr);

    // While a library loads, only its own sources are searched: a file of "System" is not found.
    EXPECT_FALSE(engine.MountLibrary(u"other", u"other", true, false));
    EXPECT_EQ(definitions.FindDefinition(u"FromSystem"), nullptr);
    EXPECT_TRUE(files->Exists(u"system-defs.xml"));

    // Without libraries.xml the mount fails and the override is gone.
    EXPECT_FALSE(engine.MountLibrary(u"empty", u"empty", true, false));
    EXPECT_TRUE(files->HasSourceNamed(u"empty"));
    EXPECT_TRUE(files->Exists(u"system-defs.xml"));
    // skipLoad only adds the sources.
    EXPECT_TRUE(engine.MountLibrary(u"more.pak", u"more", true, true));
    EXPECT_TRUE(files->HasSourceNamed(u"more.pak"));
    engine.SaveSettingsAndQuit();
}

}  // namespace
