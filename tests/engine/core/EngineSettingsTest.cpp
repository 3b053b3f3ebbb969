// System.prefs, DefaultSystemPreferences.xml, engine.xml and Window.prefs as start-up and quit
// read and write them (fake platform and services, real files in a private user folder).

#include "StartupHelpers.h"

#include "engine/files/WindowPrefsStore.h"

#include <gtest/gtest.h>

using namespace startup;

namespace {

// The tests put preference files into a temporary user home or content folder before start-up,
// then compare the engine's values with them, mostly through tables of cases whose name is printed
// on failure. Files written by hand are plain XML and files saved by the engine are read back with
// ReadEnciphered, so loading is tried with both forms. What one run leaves for the next is checked
// only after SaveSettingsAndQuit.
const std::string kPrefsXmlGood =
    "<Settings><Version>2</Version><Fullscreen>1</Fullscreen><AudioEnabled>0</AudioEnabled>"
    "<SoftwareDevice>0x1</SoftwareDevice><AutoDetectSoftware>1</AutoDetectSoftware></Settings>";

TEST(EngineSettings, SystemPrefsCases) {
    struct Case {
        const char* name;
        std::string file;
        // Whether the file is still on disk after start-up. A file that is refused is removed and
        // the defaults apply.
        bool kept;
        EnginePrefs expected;
    };
    const EnginePrefs defaults;
    const EnginePrefs saved{true, false, true, true};
    // A file counts as a whole or not at all: with AudioEnabled missing, its valid Fullscreen and
    // SoftwareDevice are not used either. Only AutoDetectSoftware may be left out, which reads as
    // false. The valid file also shows that 0x1 is read as a hexadecimal number.
    const Case cases[] = {
        {"valid", kPrefsXmlGood, true, saved},
        {"version 3",
         "<Settings><Version>3</Version><Fullscreen>1</Fullscreen><AudioEnabled>0</AudioEnabled>"
         "<SoftwareDevice>1</SoftwareDevice></Settings>",
         false, defaults},
        {"empty Fullscreen",
         "<Settings><Version>2</Version><Fullscreen></Fullscreen><AudioEnabled>0</AudioEnabled>"
         "<SoftwareDevice>1</SoftwareDevice></Settings>",
         false, defaults},
        {"missing AudioEnabled",
         "<Settings><Version>2</Version><Fullscreen>1</Fullscreen><SoftwareDevice>1</SoftwareDevice></Settings>",
         false, defaults},
        {"no AutoDetectSoftware",
         "<Settings><Version>2</Version><Fullscreen>1</Fullscreen><AudioEnabled>0</AudioEnabled>"
         "<SoftwareDevice>1</SoftwareDevice></Settings>",
         true, EnginePrefs{true, false, true, false}},
    };
    SZelvGameInitParams params = GameParams();
    // Full screen has to be allowed for IsFullscreen to follow the preference below.
    params.fullscreenAllowed = true;
    for (const Case& c : cases) {
        StartedEngine s;
        const std::string file = s.platform.home.LocalData() + "System.prefs";
        WriteFileBytes(file, c.file);  // a plain file, as written by hand
        ASSERT_TRUE(s.Start(params)) << c.name;
        const EnginePrefs& p = s.engine->Prefs();
        EXPECT_EQ(p.fullscreen, c.expected.fullscreen) << c.name;
        EXPECT_EQ(p.audioEnabled, c.expected.audioEnabled) << c.name;
        EXPECT_EQ(p.softwareDevice, c.expected.softwareDevice) << c.name;
        EXPECT_EQ(p.autoDetectSoftware, c.expected.autoDetectSoftware) << c.name;
        // This line and the next check that the values reached the window mode and the sound
        // service, not just the preference record.
        EXPECT_EQ(s.engine->IsFullscreen(), c.expected.fullscreen) << c.name;
        EXPECT_EQ(static_cast<FakeAudio*>(s.engine->Audio())->enabled, c.expected.audioEnabled) << c.name;
        EXPECT_EQ(std::filesystem::exists(file), c.kept) << c.name;
    }
}

TEST(EngineSettings, ShippedDefaultsApplyOnlyWithoutSystemPrefs) {
    struct Case {
        const char* name;
        std::string shipped;  // input/DefaultSystemPreferences.xml; empty: none
        bool withSystemPrefs;
        bool audio;
    };
    // The audio flag tells which source was used. The good System.prefs says 0, so it gives false
    // even beside a shipped file that says 1. A shipped file with the wrong version is passed
    // over, which gives the built-in default, true, just as with no file at all.
    const Case cases[] = {
        {"shipped file",
         "<Settings><Version>2</Version><Fullscreen>0</Fullscreen><AudioEnabled>0</AudioEnabled>"
         "<SoftwareDevice>0</SoftwareDevice></Settings>",
         false, false},
        {"shipped file broken", "<Settings><Version>1</Version></Settings>", false, true},
        {"System.prefs wins",
         "<Settings><Version>2</Version><Fullscreen>0</Fullscreen><AudioEnabled>1</AudioEnabled>"
         "<SoftwareDevice>0</SoftwareDevice></Settings>",
         true, false},
        {"neither", "", false, true},
    };
    for (const Case& c : cases) {
        ContentFolder content;
        if (!c.shipped.empty()) content.Write("input/DefaultSystemPreferences.xml", c.shipped);
        StartedEngine s;
        if (c.withSystemPrefs) WriteFileBytes(s.platform.home.LocalData() + "System.prefs", kPrefsXmlGood);
        ASSERT_TRUE(s.Start()) << c.name;
        EXPECT_EQ(s.engine->Prefs().audioEnabled, c.audio) << c.name;
        s.engine->SaveSettingsAndQuit();
    }
}

TEST(EngineSettings, QuitSavesSystemPrefsThatTheNextStartReads) {
    CallLog log;
    FakePlatform platform(log);
    FakingServiceFactory factory(log, kFakeServices);
    FakeGame game(log);
    {
        EngineManager engine(platform, &factory);
        ASSERT_TRUE(engine.Initialize(GameParams(), &game));
        // Changed on the service and not in the engine's preferences, so the saved 0 must have
        // been fetched from the service at quit.
        static_cast<FakeAudio*>(engine.Audio())->enabled = false;  // the player switched sound off
        engine.SaveSettingsAndQuit();
    }
    std::unique_ptr<XmlNode> doc;
    ASSERT_TRUE(ReadEnciphered(platform.home.LocalData() + "System.prefs", u"Solvenna", doc));
    EXPECT_EQ(WideToNarrow(doc->GetName()), "Settings");
    EXPECT_EQ(Text(*doc, u"Version"), "2");
    EXPECT_EQ(Text(*doc, u"Fullscreen"), "0");
    EXPECT_EQ(Text(*doc, u"AudioEnabled"), "0");
    EXPECT_EQ(Text(*doc, u"SoftwareDevice"), "0");
    EXPECT_EQ(doc->FindElement(u"AutoDetectSoftware"), nullptr);

    // The same platform means the same user home, so this engine finds the file saved above.
    // Without that file sound would be on.
    EngineManager again(platform, &factory);
    ASSERT_TRUE(again.Initialize(GameParams(), &game));
    EXPECT_FALSE(again.Prefs().audioEnabled);
    EXPECT_FALSE(static_cast<FakeAudio*>(again.Audio())->enabled);
    again.SaveSettingsAndQuit();
}

TEST(EngineSettings, EngineXmlSwitches) {
    struct Case {
        const char* name;
        std::string xml;  // empty: no engine.xml
        bool pause, cursorRefused;
        uint32_t channels;
    };
    // A missing file is not the same as an empty one: without engine.xml the engine pauses and the
    // cursor is accepted, while an empty root turns both round, since each switch is on only if
    // its element is there. The count is 16 unless given and follows the C prefixes: 0x20 is 32
    // and 010 is 8, not 10.
    const Case cases[] = {
        {"missing", "", true, false, 16},
        {"empty", "<engine/>", false, true, 16},
        {"both present, hex count",
         "<engine><PauseOnLostFocus/><HasCustomCursor/><AudioChannelCount>0x20</AudioChannelCount></engine>",
         true, false, 32},
        {"octal count", "<engine><HasCustomCursor/><AudioChannelCount>010</AudioChannelCount></engine>",
         false, false, 8},
    };
    for (const Case& c : cases) {
        ContentFolder content;
        if (!c.xml.empty()) content.Write("input/engine.xml", c.xml);
        StartedEngine s;
        ASSERT_TRUE(s.Start()) << c.name;
        EXPECT_EQ(s.engine->PauseOnLostFocus(), c.pause) << c.name;
        EXPECT_EQ(s.engine->CustomCursorRefused(), c.cursorRefused) << c.name;
        EXPECT_EQ(s.engine->AudioChannelCount(), c.channels) << c.name;
        s.engine->SaveSettingsAndQuit();
    }
}

TEST(EngineSettings, WindowPrefsStoreRoundTripAndPlacement) {
    TempUserHome home;
    {
        UserData store(u"Solvenna", u"Solvenna");
        UserDataWindowPrefs prefs(store);
        int32_t x = 7, y = 7;
        EXPECT_FALSE(prefs.Load(x, y));  // no file yet
        // One value is negative because a window can stand left of or above the main screen's
        // origin.
        prefs.Save(12, -34);
        ASSERT_TRUE(prefs.Load(x, y));
        EXPECT_EQ(x, 12);
        EXPECT_EQ(y, -34);
        std::unique_ptr<XmlNode> doc;
        ASSERT_TRUE(ReadEnciphered(home.LocalData() + "Window.prefs", u"Solvenna", doc));
        EXPECT_EQ(WideToNarrow(doc->GetName()), "Root");
        EXPECT_EQ(Text(*doc, u"WindowX"), "12");
        EXPECT_EQ(Text(*doc, u"WindowY"), "-34");

        // Hand-written, with a hexadecimal coordinate.
        WriteFileBytes(home.LocalData() + "Window.prefs",
                       "<Root><WindowX>0x10</WindowX><WindowY>5</WindowY></Root>");
        // The same object reads the file again and does not answer with the 12 and -34 it saved:
        // 0x10 gives 16.
        ASSERT_TRUE(prefs.Load(x, y));
        EXPECT_EQ(x, 16);
        EXPECT_EQ(y, 5);
    }

    // The engine places its window from the file and saves the position when the window closes.
    StartedEngine s;
    FakePlatform& platform = s.platform;
    // The fake platform has a user home of its own, so the file from the first half plays no part
    // here.
    WriteFileBytes(platform.home.LocalData() + "Window.prefs",
                   "<Root><WindowX>100</WindowX><WindowY>50</WindowY></Root>");
    ASSERT_TRUE(s.Start());
    EngineManager& engine = *s.engine;
    EXPECT_EQ(s.log.Count("window.place 100,50"), 1u);
    // Moved away from the loaded 100,50, so the saved position can only be the one at closing.
    platform.window->Move(300, 200);
    // Asked for before Run, so that the loop finds the request waiting and returns.
    engine.RequestClose();
    engine.Run();
    engine.SaveSettingsAndQuit();
    std::unique_ptr<XmlNode> doc;
    ASSERT_TRUE(ReadEnciphered(platform.home.LocalData() + "Window.prefs", u"Solvenna", doc));
    EXPECT_EQ(Text(*doc, u"WindowX"), "300");
    EXPECT_EQ(Text(*doc, u"WindowY"), "200");
}

}  // namespace
