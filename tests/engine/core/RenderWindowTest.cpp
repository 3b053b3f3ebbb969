/*
 * Sends window messages to an engine built on fakes and checks what comes out: the ordered call
 * log, the fields of the fake window and platform, and the engine's own flags. Message checks
 * usually read the return value as well, where true means handled and false leaves the message to
 * the system. Monitors, preferences and start-up parameters must be set before the window is
 * created, so tests that change them build the rig without a window first. Tables of independent
 * cases build a new rig for each row, which keeps held buttons, pauses and full-screen state from
 * leaking into the next.
 */
#include "support/EngineRig.h"

#include "engine/core/RenderWindow.h"
#include "platform/os/ProgramIcon.h"

#include <gtest/gtest.h>

using namespace ZelvTest;

namespace {

// Every service but the screen manager faked, Window.prefs too; started and active in its window.
struct WindowRig : EngineRig {
    explicit WindowRig(bool createWindow = true) {
        AttachFakes(kUi | kRender | kAudio | kPrefs);
        StartClocks(false);
        if (createWindow) CreateWindow();
    }
    // Stands apart from the constructor because a gtest ASSERT needs a function returning void.
    // The initialised flag must be set or WM_CLOSE would go to the default handling, and the
    // activation lets mouse moves through. The log is cleared last, so a test's expectations start
    // after all this set-up.
    void CreateWindow() {
        ASSERT_TRUE(engine.CreateWindowForTest(GameParams()));
        engine.SetInitialisedForTest(true);
        Send(WM_ACTIVATEAPP, 1);
        log.Clear();
    }
    RenderWindow& Win() { return *engine.Window(); }
    FakeNativeWindow& Native() { return *platform.window; }
};

// The start-up record's icon id names the program icon that the build draws: the window gets
// it (opaque in the middle, clear in the corners); without an id it gets none.
TEST(RenderWindow, TheWindowShowsTheProgramIcon) {
    // 0x10065 has 0x0065, which is 101, in its low 16 bits, so both non-zero ids must give the
    // same icon.
    for (const int32_t id : {0, 101, 0x10065}) {
        WindowRig rig(false);
        SZelvGameInitParams params = GameParams();
        params.iconId = id;
        ASSERT_TRUE(rig.engine.CreateWindowForTest(params));
        const FakeNativeWindow& w = *rig.platform.window;
        if (id == 0) {
            EXPECT_TRUE(w.icon.empty());
            continue;
        }
        ASSERT_EQ(w.iconWidth, 32) << id;  // only the low 16 bits of the id count
        ASSERT_EQ(w.icon.size(), 32u * 32u);
        // Index 16 * 32 + 16 is row 16, column 16; the shift by 24 leaves only the alpha byte of
        // the pixel.
        EXPECT_EQ(w.icon[16 * 32 + 16] >> 24, 0xFFu);
        EXPECT_EQ(w.icon[0] >> 24, 0u);
        EXPECT_EQ(w.icon[32 * 32 - 1] >> 24, 0u);
    }
    // An id with no icon yields null pixels, and the second argument is the wanted size: 16 here,
    // against the 32 the window uses.
    EXPECT_EQ(platform::os::LoadIconResource(7, 32).pixels, nullptr);
    EXPECT_EQ(platform::os::LoadIconResource(platform::os::IDI_PROGRAM, 16).width, 16);
}

TEST(RenderWindow, MouseButtonSequences) {
    struct Step {
        uint32_t message;
        uint64_t flags;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::string> calls;
        // Presses still held at the end; the native capture must be on exactly while this is above
        // zero.
        int captureAfter;
    };
    // Calls read "down button flags", with button 0 left, 1 right and 2 middle. The flags are the
    // MK_ bits: left 1, right 2, Ctrl 8, middle 16, so 17 is left plus middle. Ctrl+left arrives
    // as 9 and is passed on as button 1 with flags 1, its Ctrl bit removed. Its release must also
    // name button 1, even when Ctrl is already up, so the flags of the release alone cannot decide
    // it.
    const Case cases[] = {
        {"Ctrl+left is a right click, also when Ctrl is let go before the release",
         {{WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL}, {WM_LBUTTONUP, 0}},
         {"capture", "down 1 1", "release", "up 1 0"},
         0},
        {"Ctrl+left released with Ctrl still held",
         {{WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL}, {WM_LBUTTONUP, MK_CONTROL}},
         {"capture", "down 1 1", "release", "up 1 0"},
         0},
        {"a real Ctrl+right keeps its Ctrl flag",
         {{WM_RBUTTONDOWN, MK_RBUTTON | MK_CONTROL}, {WM_RBUTTONUP, MK_CONTROL}},
         {"capture", "down 1 10", "release", "up 1 8"},
         0},
        {"two buttons keep the capture until both are up",
         {{WM_LBUTTONDOWN, MK_LBUTTON},
          {WM_MBUTTONDOWN, MK_LBUTTON | MK_MBUTTON},
          {WM_LBUTTONUP, MK_MBUTTON}},
         {"capture", "down 0 1", "down 2 17", "up 0 16"},
         1},
        {"a release without a press does not underflow the count",
         {{WM_RBUTTONUP, 0}, {WM_LBUTTONDOWN, MK_LBUTTON}},
         {"up 1 0", "capture", "down 0 1"},
         1},
    };
    for (const Case& c : cases) {
        WindowRig rig;
        for (const Step& s : c.steps) EXPECT_TRUE(rig.Send(s.message, s.flags)) << c.name;
        EXPECT_EQ(rig.log.calls, c.calls) << c.name;
        EXPECT_EQ(rig.Win().CaptureCount(), c.captureAfter) << c.name;
        EXPECT_EQ(rig.Native().captured, c.captureAfter > 0) << c.name;
    }
}

TEST(RenderWindow, KeysAndCharactersReachTheInterface) {
    WindowRig rig;
    EXPECT_TRUE(rig.Send(WM_KEYDOWN, 'A'));
    EXPECT_TRUE(rig.Send(WM_KEYUP, VK_ESCAPE));
    EXPECT_TRUE(rig.Send(WM_CHAR, 0xE9));
    EXPECT_TRUE(rig.Send(WM_CHAR, 8));  // backspace as a character
    EXPECT_EQ(rig.log.calls, (std::vector<std::string>{"keydown 65", "keyup 27", "char 233", "char 8"}));
    // Alt+Enter is a display switch, never a key; other system commands go to the system.
    EXPECT_FALSE(rig.Send(WM_SYSCOMMAND, SC_MINIMIZE, 0));
    EXPECT_FALSE(rig.Send(WM_SYSCOMMAND, SC_KEYMENU, 'x'));
    EXPECT_FALSE(rig.engine.IsFullscreen());
    // Windows uses the low four bits of a system command itself, so the command must be recognised
    // with some of them set. 13 is the Enter character.
    EXPECT_TRUE(rig.Send(WM_SYSCOMMAND, SC_KEYMENU | 0x3, 13));
    EXPECT_TRUE(rig.engine.IsFullscreen());
    EXPECT_EQ(rig.Native().style, WS_POPUP);
    EXPECT_EQ(rig.log.Count("keydown 13"), 0u);
}

TEST(RenderWindow, MouseMoveAndLeave) {
    WindowRig rig;
    // The coordinates are signed 16-bit halves of lParam; read as unsigned, -5 would arrive as
    // 65531.
    EXPECT_TRUE(rig.Send(WM_MOUSEMOVE, 0, MakeMouseLParam(-5, 300)));
    EXPECT_TRUE(rig.Send(WM_MOUSEMOVE, 0, MakeMouseLParam(6, 7)));
    EXPECT_EQ(rig.log.calls, (std::vector<std::string>{"move -5,300", "move 6,7"}));
    EXPECT_EQ(rig.Native().trackCalls, 1);  // requested once until the pointer leaves

    // An inactive framed window passes no moves on.
    rig.Send(WM_ACTIVATEAPP, 0);
    // Deactivating logs calls of its own, such as the pause, which are not of interest here.
    rig.log.Clear();
    rig.Send(WM_MOUSEMOVE, 0, MakeMouseLParam(1, 1));
    EXPECT_EQ(rig.log.Count("move 1,1"), 0u);

    // Leaving: hover cleared, pointer outside, the hidden system cursor shown again.
    rig.ui->cursorCount = -2;
    // Windows shows the cursor only while its display count is zero or more, so from -2 a single
    // increment would not be enough.
    rig.Native().cursorCount = -2;
    EXPECT_TRUE(rig.Send(WM_MOUSELEAVE));
    EXPECT_EQ(rig.log.calls.back(), "hover clear");
    EXPECT_FALSE(rig.ui->inside);
    EXPECT_EQ(rig.ui->cursorCount, 0);
    EXPECT_FALSE(rig.Win().TrackingLeave());
    // Windows drops a leave request once it has sent WM_MOUSELEAVE, so the next move has to ask
    // again and the count goes from 1 to 2.
    rig.Send(WM_MOUSEMOVE, 0, MakeMouseLParam(2, 2));
    EXPECT_EQ(rig.Native().trackCalls, 2);
}

TEST(RenderWindow, PauseAndResumeAlternateAndHeldButtonsAreReleased) {
    WindowRig rig;
    rig.Send(WM_LBUTTONDOWN, MK_LBUTTON);
    rig.Send(WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON);
    rig.log.Clear();
    rig.Send(WM_SIZE, SIZE_MINIMIZED);
    // Two buttons are held, yet the capture is released once. Each button then gets an up with no
    // flags, since its real release may never reach the window and the interface would keep it
    // pressed.
    EXPECT_EQ(rig.log.calls, (std::vector<std::string>{"release", "pause", "up 0 0", "up 1 0"}));
    EXPECT_EQ(rig.Win().CaptureCount(), 0);

    rig.log.Clear();
    const struct {
        uint32_t message;
        uint64_t wParam;
    } sequence[] = {
        {WM_ACTIVATEAPP, 0},       // already inactive: nothing
        {WM_SIZE, SIZE_RESTORED},  // resume
        {WM_SIZE, SIZE_RESTORED},  // ordinary sizing: nothing
        {WM_ENTERMENULOOP, 0},     // pause
        {WM_EXITMENULOOP, 0},      // resume
        {WM_ENTERSIZEMOVE, 0},     // pause
        {WM_EXITSIZEMOVE, 0},      // monitor check, resume
        {WM_ACTIVATEAPP, 0},       // pause
        {WM_ACTIVATEAPP, 1},       // resume
    };
    // The minimise above left the engine paused, so a message shows up only when it flips that
    // state: nine messages give seven entries.
    for (const auto& s : sequence) rig.Send(s.message, s.wParam);
    std::vector<std::string> pr;
    for (const auto& c : rig.log.calls)
        if (c == "pause" || c == "resume") pr.push_back(c);
    EXPECT_EQ(pr,
              (std::vector<std::string>{"resume", "pause", "resume", "pause", "resume", "pause", "resume"}));
    EXPECT_EQ(rig.log.Count("monitor check"), 1u);
    EXPECT_TRUE(rig.engine.IsActive());
}

TEST(RenderWindow, CloseRequestAsksTheGame) {
    // Refused: handled, nothing changes.
    {
        WindowRig rig;
        rig.game.allowClose = false;
        // The default handling of WM_CLOSE destroys the window, so a refused request must still
        // count as handled.
        EXPECT_TRUE(rig.Send(WM_CLOSE));
        EXPECT_EQ(rig.log.calls, std::vector<std::string>{"game.close?"});
        EXPECT_EQ(rig.platform.quitPosts, 0);
        EXPECT_EQ(rig.prefs->saves, 0);
        EXPECT_NE(rig.engine.Window(), nullptr);
    }
    // Accepted while windowed: the position is saved, quit is posted, the window stays.
    {
        WindowRig rig;
        rig.Native().Move(33, 44);
        EXPECT_TRUE(rig.Send(WM_CLOSE));
        EXPECT_EQ(rig.platform.quitPosts, 1);
        EXPECT_EQ(rig.prefs->saves, 1);
        EXPECT_EQ(rig.prefs->savedX, 33);
        EXPECT_EQ(rig.prefs->savedY, 44);
        EXPECT_EQ(rig.log.Count("window.destroyed"), 0u);
    }
    // Accepted while full screen: Window.prefs is left alone.
    {
        WindowRig rig;
        // A full-screen window's place is not a windowed position, and saving it would overwrite
        // the one to return to.
        rig.engine.SetFullscreen(true);
        EXPECT_TRUE(rig.Send(WM_CLOSE));
        EXPECT_EQ(rig.platform.quitPosts, 1);
        EXPECT_EQ(rig.prefs->saves, 0);
    }
    // Before start-up has finished and outside the splash screens: left to the default handling.
    {
        WindowRig rig;
        rig.engine.SetInitialisedForTest(false);
        EXPECT_FALSE(rig.Send(WM_CLOSE));
        EXPECT_EQ(rig.log.Count("game.close?"), 0u);
        // Start-up is still marked unfinished here, so the splash flag alone is enough for the
        // game to be asked.
        rig.engine.SetSplashRunningForTest(true);
        EXPECT_TRUE(rig.Send(WM_CLOSE));
        EXPECT_EQ(rig.log.Count("game.close?"), 1u);
    }
}

TEST(RenderWindow, FullscreenSwitchRestoresThePositionAndRespectsForcing) {
    WindowRig rig;
    rig.Native().Move(120, 80);
    rig.engine.SetFullscreen(true);
    EXPECT_EQ(rig.log.Count("render.fullscreen"), 1u);
    // Overwrites the native position, so 120,80 below can only come from what was remembered at
    // the switch.
    rig.Native().Move(0, 0);
    rig.engine.SetFullscreen(false);
    EXPECT_EQ(rig.log.Count("render.windowed"), 1u);
    EXPECT_EQ(rig.Native().style, WS_WINDOWED_GAME);
    EXPECT_EQ(rig.Native().rect.left, 120);
    EXPECT_EQ(rig.Native().rect.top, 80);

    rig.engine.SetFullscreenStateForTest(true, true);  // forced by a small monitor
    rig.log.Clear();
    // The forced state ignores the toggle altogether: the empty log shows that the renderer was
    // not called either.
    rig.Send(WM_SYSCOMMAND, SC_KEYMENU, 13);
    EXPECT_TRUE(rig.engine.IsFullscreen());
    EXPECT_TRUE(rig.log.calls.empty());
}

TEST(RenderWindow, InitialPlacement) {
    // The second rectangle is the work area and the flag marks the primary monitor.
    const MonitorInfo big{Rect{0, 0, 1920, 1080}, Rect{0, 0, 1920, 1040}, true};
    const MonitorInfo side{Rect{-1280, 0, 0, 1024}, Rect{-1280, 0, 0, 1024}, false};
    const MonitorInfo small{Rect{0, 0, 640, 480}, Rect{0, 0, 640, 450}, true};
    struct Case {
        const char* name;
        bool saved;
        bool shift;
        std::vector<MonitorInfo> monitors;
        std::string place;
    };
    // Centring puts 1024 by 768 in the work area: (1920 - 1024) / 2 = 448 and (1040 - 768) / 2 =
    // 136, where the full height of 1080 would give 156. On the small monitor the differences are
    // negative and the result is 0,0. A saved -20 is used as it is.
    const Case cases[] = {
        {"saved position", true, false, {big}, "window.place 100,-20"},
        {"Shift centres", true, true, {big}, "window.place 448,136"},
        {"no file centres", false, false, {big}, "window.place 448,136"},
        {"primary moved to the front", false, false, {side, big}, "window.place 448,136"},
        {"only a small monitor", false, false, {small}, "window.place 0,0"},
        {"small monitor keeps the saved values with Shift", true, true, {small}, "window.place 100,-20"},
    };
    for (const Case& c : cases) {
        WindowRig rig(false);
        rig.prefs->present = c.saved;
        rig.prefs->savedX = 100;
        rig.prefs->savedY = -20;
        rig.platform.shift = c.shift;
        rig.platform.monitors = c.monitors;
        rig.CreateWindow();
        rig.log.Clear();
        // The placement ran during WM_CREATE; run it again the same way to read the result.
        rig.Send(WM_CREATE);
        ASSERT_FALSE(rig.log.calls.empty()) << c.name;
        EXPECT_EQ(rig.log.calls.front(), c.place) << c.name;
    }
}

TEST(RenderWindow, SmallMonitorForcesFullscreen) {
    WindowRig rig(false);
    // A monitor of exactly 1024 by 768 already counts as small.
    rig.platform.monitors = {MonitorInfo{Rect{0, 0, 1024, 768}, Rect{0, 0, 1024, 740}, true}};
    rig.CreateWindow();
    EXPECT_TRUE(rig.engine.IsFullscreen());
    EXPECT_TRUE(rig.engine.IsForcedFullscreen());
    // Leaving full screen is refused for as long as it is forced.
    rig.engine.SetFullscreen(false);
    EXPECT_TRUE(rig.engine.IsFullscreen());
}

TEST(RenderWindow, SystemMessages) {
    WindowRig rig;
    int64_t result = 0;
    EXPECT_TRUE(rig.Send(WM_MOUSEACTIVATE, 0, HTCLIENT, &result));
    EXPECT_EQ(result, MA_ACTIVATEANDEAT);
    // Only the native style changes, not the engine's full-screen state, so the answer follows the
    // style. A framed window swallows the click that activates it, while a popup lets it through.
    rig.Native().style = WS_POPUP;
    EXPECT_TRUE(rig.Send(WM_MOUSEACTIVATE, 0, HTCLIENT, &result));
    EXPECT_EQ(result, MA_ACTIVATE);

    // The lock state is recorded, but the message still goes on to the system. Over the lock and
    // unlock pair the window is invalidated once.
    EXPECT_FALSE(rig.Send(WM_WTSSESSION_CHANGE, WTS_SESSION_LOCK));
    EXPECT_TRUE(rig.engine.IsSessionLocked());
    EXPECT_FALSE(rig.Send(WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK));
    EXPECT_FALSE(rig.engine.IsSessionLocked());
    EXPECT_EQ(rig.Native().invalidated, 1);

    EXPECT_TRUE(rig.Send(WM_PAINT));
    EXPECT_EQ(rig.log.Count("repaint"), 1u);
    // While minimised, a paint message is still handled but draws nothing, so the count stays at
    // 1.
    rig.Native().minimised = true;
    EXPECT_TRUE(rig.Send(WM_PAINT));
    EXPECT_EQ(rig.log.Count("repaint"), 1u);

    EXPECT_TRUE(rig.Send(WM_DISPLAYCHANGE, 16));  // desktop now 16 bit, back buffer is not
    EXPECT_EQ(rig.log.Count("recreate"), 1u);
    EXPECT_EQ(rig.log.Count("monitor check"), 1u);

    // Another message map never handles anything.
    Message key;
    key.message = WM_KEYDOWN;
    int64_t r = 0;
    // The last argument selects the message map; the same key message is handled when it goes
    // through the rig's Send.
    EXPECT_FALSE(rig.Win().ProcessWindowMessage(key, r, 1));
    EXPECT_FALSE(rig.Send(0x7777));
}

}  // namespace
