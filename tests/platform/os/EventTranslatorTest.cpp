#include "platform/os/SdlEventTranslator.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

namespace platform::os {
namespace {

constexpr uint32_t kWindow = 7;

SDL_Event Motion(int x, int y, uint32_t state) {
    SDL_Event ev{};
    ev.type = SDL_MOUSEMOTION;
    ev.motion.windowID = kWindow;
    ev.motion.x = x;
    ev.motion.y = y;
    ev.motion.state = state;
    return ev;
}

SDL_Event Button(bool down, uint8_t button, int x, int y) {
    SDL_Event ev{};
    ev.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    ev.button.windowID = kWindow;
    ev.button.button = button;
    ev.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    ev.button.x = x;
    ev.button.y = y;
    return ev;
}

SDL_Event Key(bool down, SDL_Scancode sc, uint16_t mod, bool repeat = false, SDL_Keycode sym = SDLK_UNKNOWN) {
    SDL_Event ev{};
    ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    ev.key.windowID = kWindow;
    ev.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    ev.key.repeat = repeat ? 1 : 0;
    ev.key.keysym.scancode = sc;
    ev.key.keysym.sym = sym != SDLK_UNKNOWN ? sym : SDL_SCANCODE_TO_KEYCODE(sc);
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z && sym == SDLK_UNKNOWN) {
        ev.key.keysym.sym = SDLK_a + (sc - SDL_SCANCODE_A);
    }
    ev.key.keysym.mod = mod;
    return ev;
}

SDL_Event Text(const char* utf8) {
    SDL_Event ev{};
    ev.type = SDL_TEXTINPUT;
    ev.text.windowID = kWindow;
    SDL_strlcpy(ev.text.text, utf8, sizeof(ev.text.text));
    return ev;
}

SDL_Event WindowEvent(SDL_WindowEventID id, int data1 = 0, int data2 = 0, uint32_t window = kWindow) {
    SDL_Event ev{};
    ev.type = SDL_WINDOWEVENT;
    ev.window.windowID = window;
    ev.window.event = id;
    ev.window.data1 = data1;
    ev.window.data2 = data2;
    return ev;
}

class EventTranslatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        tr.SetWindowId(kWindow);
        tr.SetFrameMapping(1024, 768, 1024, 768);
        tr.SetFocus(true);
    }
    std::vector<Message> Run(const SDL_Event& ev, uint16_t mod = KMOD_NONE) {
        std::vector<Message> out;
        tr.Translate(ev, mod, out);
        return out;
    }
    // Message ids only, for sequence checks.
    std::vector<uint32_t> Ids(const SDL_Event& ev, uint16_t mod = KMOD_NONE) {
        std::vector<uint32_t> ids;
        for (const Message& m : Run(ev, mod)) ids.push_back(m.message);
        return ids;
    }
    SdlEventTranslator tr;
};

TEST_F(EventTranslatorTest, MouseMessagesCarryButtonAndModifierFlags) {
    auto out = Run(Motion(10, 20, SDL_BUTTON_LMASK), KMOD_LCTRL | KMOD_RSHIFT);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].message, WM_MOUSEMOVE);
    EXPECT_EQ(out[0].wParam, uint64_t{MK_LBUTTON | MK_SHIFT | MK_CONTROL});
    EXPECT_EQ(MouseX(out[0].lParam), 10);
    EXPECT_EQ(MouseY(out[0].lParam), 20);

    // Ctrl held through a left click and a right press: the press carries MK_CONTROL (the
    // message map turns it into a right click), a release no longer carries its own button.
    out = Run(Button(true, SDL_BUTTON_LEFT, 10, 20), KMOD_LCTRL);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].message, WM_LBUTTONDOWN);
    EXPECT_EQ(out[0].wParam, uint64_t{MK_LBUTTON | MK_CONTROL});
    out = Run(Button(true, SDL_BUTTON_RIGHT, 10, 20));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].message, WM_RBUTTONDOWN);
    EXPECT_EQ(out[0].wParam, uint64_t{MK_LBUTTON | MK_RBUTTON});
    out = Run(Button(false, SDL_BUTTON_LEFT, 10, 20));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].message, WM_LBUTTONUP);
    EXPECT_EQ(out[0].wParam, uint64_t{MK_RBUTTON});
    out = Run(Button(false, SDL_BUTTON_MIDDLE, 10, 20));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].message, WM_MBUTTONUP);
    EXPECT_EQ(Ids(Button(true, SDL_BUTTON_X1, 10, 20)), std::vector<uint32_t>{});
}

TEST_F(EventTranslatorTest, PressAwayFromLastMoveIsPrecededByAMove) {
    // The interface clicks at the last move's position.
    auto out = Run(Button(true, SDL_BUTTON_LEFT, 300, 200));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].message, WM_MOUSEMOVE);
    EXPECT_EQ(out[0].wParam, 0u);  // the button is not yet down during the move
    EXPECT_EQ(out[0].lParam, MakeMouseLParam(300, 200));
    EXPECT_EQ(out[1].message, WM_LBUTTONDOWN);
    EXPECT_EQ(out[1].lParam, MakeMouseLParam(300, 200));
}

TEST_F(EventTranslatorTest, PressWithoutFocusAsksForMouseActivation) {
    tr.SetFocus(false);
    Run(Motion(5, 5, 0));
    auto out = Run(Button(true, SDL_BUTTON_RIGHT, 5, 5));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].message, WM_MOUSEACTIVATE);
    EXPECT_EQ(out[0].lParam & 0xFFFF, HTCLIENT);
    EXPECT_EQ(out[0].lParam >> 16, WM_RBUTTONDOWN);
    EXPECT_EQ(out[1].message, WM_RBUTTONDOWN);
    // Releases are never eaten and never ask.
    EXPECT_EQ(Ids(Button(false, SDL_BUTTON_RIGHT, 5, 5)), std::vector<uint32_t>{WM_RBUTTONUP});
}

TEST_F(EventTranslatorTest, ScaledFullScreenMapsThePointerIntoTheFrame) {
    // 1920 x 1080 desktop: the 1024 x 768 frame shows as 1440 x 1080 from x = 240.
    tr.SetFrameMapping(1920, 1080, 1024, 768);
    // clang-format off
    struct Case { int x, y, fx, fy; } cases[] = {
        {240, 0, 0, 0},
        {1679, 1079, 1023, 767},
        {960, 540, 512, 384},
        {239, 0, -1, 0},  // in the left bar: outside the frame, not folded onto column 0
        {1680, 540, 1024, 384},
    };
    // clang-format on
    for (const Case& c : cases) {
        auto out = Run(Motion(c.x, c.y, 0));
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(MouseX(out[0].lParam), c.fx) << c.x << "," << c.y;
        EXPECT_EQ(MouseY(out[0].lParam), c.fy) << c.x << "," << c.y;
    }
    // A resize of the window (its size event) moves the mapping along.
    Run(WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 1024, 768));
    auto out = Run(Motion(100, 50, 0));
    EXPECT_EQ(out[0].lParam, MakeMouseLParam(100, 50));
}

TEST_F(EventTranslatorTest, KeysBecomeVirtualKeyCodes) {
    // clang-format off
    struct Case { SDL_Scancode sc; uint16_t mod; uint16_t vk; } cases[] = {
        {SDL_SCANCODE_A, 0, 'A'}, {SDL_SCANCODE_Z, 0, 'Z'}, {SDL_SCANCODE_1, 0, '1'},
        {SDL_SCANCODE_9, 0, '9'}, {SDL_SCANCODE_0, 0, '0'}, {SDL_SCANCODE_F1, 0, VK_F1},
        {SDL_SCANCODE_F12, 0, VK_F12}, {SDL_SCANCODE_LEFT, 0, VK_LEFT}, {SDL_SCANCODE_UP, 0, VK_UP},
        {SDL_SCANCODE_RIGHT, 0, VK_RIGHT}, {SDL_SCANCODE_DOWN, 0, VK_DOWN},
        {SDL_SCANCODE_RETURN, 0, VK_RETURN}, {SDL_SCANCODE_KP_ENTER, 0, VK_RETURN},
        {SDL_SCANCODE_ESCAPE, 0, VK_ESCAPE}, {SDL_SCANCODE_SPACE, 0, VK_SPACE},
        {SDL_SCANCODE_BACKSPACE, 0, VK_BACK}, {SDL_SCANCODE_TAB, 0, VK_TAB},
        {SDL_SCANCODE_DELETE, 0, VK_DELETE}, {SDL_SCANCODE_PAGEUP, 0, VK_PRIOR},
        {SDL_SCANCODE_PAGEDOWN, 0, VK_NEXT}, {SDL_SCANCODE_HOME, 0, VK_HOME},
        {SDL_SCANCODE_KP_1, KMOD_NUM, VK_NUMPAD1}, {SDL_SCANCODE_KP_0, KMOD_NUM, VK_NUMPAD0},
        {SDL_SCANCODE_KP_1, 0, VK_END}, {SDL_SCANCODE_KP_5, 0, VK_CLEAR},
        {SDL_SCANCODE_KP_PERIOD, KMOD_NUM, VK_DECIMAL}, {SDL_SCANCODE_KP_PLUS, 0, VK_ADD},
        {SDL_SCANCODE_KP_MULTIPLY, 0, VK_MULTIPLY}, {SDL_SCANCODE_KP_DIVIDE, 0, VK_DIVIDE},
        {SDL_SCANCODE_SEMICOLON, 0, VK_OEM_1}, {SDL_SCANCODE_EQUALS, 0, VK_OEM_PLUS},
        {SDL_SCANCODE_COMMA, 0, VK_OEM_COMMA}, {SDL_SCANCODE_MINUS, 0, VK_OEM_MINUS},
        {SDL_SCANCODE_PERIOD, 0, VK_OEM_PERIOD}, {SDL_SCANCODE_SLASH, 0, VK_OEM_2},
        {SDL_SCANCODE_GRAVE, 0, VK_OEM_3}, {SDL_SCANCODE_LEFTBRACKET, 0, VK_OEM_4},
        {SDL_SCANCODE_BACKSLASH, 0, VK_OEM_5}, {SDL_SCANCODE_RIGHTBRACKET, 0, VK_OEM_6},
        {SDL_SCANCODE_APOSTROPHE, 0, VK_OEM_7}, {SDL_SCANCODE_NONUSBACKSLASH, 0, VK_OEM_102},
        {SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, VK_SHIFT}, {SDL_SCANCODE_RSHIFT, KMOD_RSHIFT, VK_SHIFT},
        {SDL_SCANCODE_LCTRL, KMOD_LCTRL, VK_CONTROL}, {SDL_SCANCODE_RCTRL, KMOD_RCTRL, VK_CONTROL},
        {SDL_SCANCODE_CAPSLOCK, 0, VK_CAPITAL}, {SDL_SCANCODE_PAUSE, 0, VK_PAUSE},
        {SDL_SCANCODE_LGUI, KMOD_LGUI, VK_LWIN},
    };
    // clang-format on
    for (const Case& c : cases) {
        auto down = Run(Key(true, c.sc, c.mod));
        ASSERT_GE(down.size(), 1u) << SDL_GetScancodeName(c.sc);
        EXPECT_EQ(down[0].message, WM_KEYDOWN) << SDL_GetScancodeName(c.sc);
        EXPECT_EQ(down[0].wParam, c.vk) << SDL_GetScancodeName(c.sc);
        auto up = Run(Key(false, c.sc, c.mod & KMOD_NUM));
        ASSERT_EQ(up.size(), 1u) << SDL_GetScancodeName(c.sc);
        EXPECT_EQ(up[0].message, WM_KEYUP);
        EXPECT_EQ(up[0].wParam, c.vk);
        EXPECT_NE(up[0].lParam & (int64_t{1} << 31), 0);
    }
    // Letters follow the layout: the key at the Q position types "a" on a French keyboard.
    auto azerty = Run(Key(true, SDL_SCANCODE_Q, 0, false, SDLK_a));
    EXPECT_EQ(azerty[0].wParam, uint64_t{'A'});
    // Keys without a code give nothing.
    EXPECT_TRUE(Run(Key(true, SDL_SCANCODE_AUDIONEXT, 0)).empty());
}

TEST_F(EventTranslatorTest, TextBecomesOneCharPerUtf16Unit) {
    auto out = Run(Text("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"));  // a, e acute, euro, emoji
    std::vector<uint64_t> units;
    for (const Message& m : out) {
        EXPECT_EQ(m.message, WM_CHAR);
        units.push_back(m.wParam);
    }
    EXPECT_EQ(units, (std::vector<uint64_t>{'a', 0xE9, 0x20AC, 0xD83D, 0xDE00}));
    // A broken sequence does not swallow the next character.
    out = Run(Text("\xC3z"));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].wParam, 0xFFFDu);
    EXPECT_EQ(out[1].wParam, uint64_t{'z'});
}

TEST_F(EventTranslatorTest, KeyPressesAddTheControlCharacters) {
    // clang-format off
    struct Case { SDL_Scancode sc; uint16_t mod; uint64_t ch; } cases[] = {
        {SDL_SCANCODE_BACKSPACE, 0, 8}, {SDL_SCANCODE_TAB, 0, 9}, {SDL_SCANCODE_TAB, KMOD_LSHIFT, 9},
        {SDL_SCANCODE_RETURN, 0, 13}, {SDL_SCANCODE_KP_ENTER, 0, 13}, {SDL_SCANCODE_ESCAPE, 0, 27},
        {SDL_SCANCODE_A, KMOD_LCTRL, 1}, {SDL_SCANCODE_C, KMOD_RCTRL, 3},
        {SDL_SCANCODE_Z, KMOD_LCTRL | KMOD_LSHIFT, 26},
    };
    // clang-format on
    for (const Case& c : cases) {
        auto out = Run(Key(true, c.sc, c.mod));
        ASSERT_EQ(out.size(), 2u) << SDL_GetScancodeName(c.sc);
        EXPECT_EQ(out[0].message, WM_KEYDOWN);
        EXPECT_EQ(out[1].message, WM_CHAR);
        EXPECT_EQ(out[1].wParam, c.ch) << SDL_GetScancodeName(c.sc);
    }
    // Auto-repeat repeats the character and marks the key as already down.
    auto out = Run(Key(true, SDL_SCANCODE_BACKSPACE, 0, true));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_NE(out[0].lParam & (int64_t{1} << 30), 0);
    EXPECT_EQ(out[1].wParam, 8u);
    // Plain letters type through text input only, and Ctrl+letter's text is not typed twice.
    EXPECT_EQ(Ids(Key(true, SDL_SCANCODE_A, 0)), std::vector<uint32_t>{WM_KEYDOWN});
    Run(Key(true, SDL_SCANCODE_C, KMOD_LCTRL));
    EXPECT_TRUE(Run(Text("c")).empty());
    EXPECT_TRUE(Run(Key(false, SDL_SCANCODE_RETURN, 0)).size() == 1u);
}

TEST_F(EventTranslatorTest, AltCombinationsAndF10AreSystemKeys) {
    // Alt+Enter: a system key and the key-menu command with the Enter character, nothing else.
    auto out = Run(Key(true, SDL_SCANCODE_RETURN, KMOD_LALT));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].message, WM_SYSKEYDOWN);
    EXPECT_EQ(out[0].wParam, VK_RETURN);
    EXPECT_EQ(out[1].message, WM_SYSCOMMAND);
    EXPECT_EQ(out[1].wParam, SC_KEYMENU);
    EXPECT_EQ(out[1].lParam, 13);
    // Held down, it does not toggle again and again.
    EXPECT_EQ(Ids(Key(true, SDL_SCANCODE_RETURN, KMOD_RALT, true)), std::vector<uint32_t>{WM_SYSKEYDOWN});

    struct Case {
        SDL_Event ev;
        uint32_t expected;
    } cases[] = {
        {Key(true, SDL_SCANCODE_LALT, KMOD_LALT), WM_SYSKEYDOWN},
        {Key(false, SDL_SCANCODE_LALT, 0), WM_SYSKEYUP},  // the release no longer has Alt in its state
        {Key(true, SDL_SCANCODE_F4, KMOD_LALT), WM_SYSKEYDOWN},
        {Key(true, SDL_SCANCODE_X, KMOD_LALT | KMOD_LSHIFT), WM_SYSKEYDOWN},
        {Key(false, SDL_SCANCODE_X, KMOD_LALT), WM_SYSKEYUP},
        {Key(true, SDL_SCANCODE_F10, 0), WM_SYSKEYDOWN},
        {Key(false, SDL_SCANCODE_F10, 0), WM_SYSKEYUP},
        {Key(true, SDL_SCANCODE_ESCAPE, KMOD_LALT), WM_SYSKEYDOWN},
        // Ctrl+Alt is AltGr on many layouts: ordinary keys.
        {Key(true, SDL_SCANCODE_Q, KMOD_LCTRL | KMOD_LALT), WM_KEYDOWN},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Ids(c.ev), std::vector<uint32_t>{c.expected})
            << SDL_GetScancodeName(c.ev.key.keysym.scancode);
    }
    // Left Alt types nothing; AltGr (right Alt) does.
    Run(Key(true, SDL_SCANCODE_X, KMOD_LALT));
    EXPECT_TRUE(Run(Text("x")).empty());
    Run(Key(true, SDL_SCANCODE_Q, KMOD_RALT));
    EXPECT_EQ(Ids(Text("@")), std::vector<uint32_t>{WM_CHAR});
    // Text goes by the key press it came with, not by the state when the events are read.
    Run(Key(true, SDL_SCANCODE_X, KMOD_NONE));
    EXPECT_EQ(Ids(Text("x"), KMOD_LALT), std::vector<uint32_t>{WM_CHAR});
}

TEST_F(EventTranslatorTest, WindowEventsBecomeWindowMessages) {
    struct Case {
        SDL_Event ev;
        Message expected;
    } cases[] = {
        {WindowEvent(SDL_WINDOWEVENT_CLOSE), {WM_CLOSE, 0, 0}},
        {WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST), {WM_ACTIVATEAPP, 0, 0}},
        {WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), {WM_ACTIVATEAPP, 1, 0}},
        {WindowEvent(SDL_WINDOWEVENT_EXPOSED), {WM_PAINT, 0, 0}},
        {WindowEvent(SDL_WINDOWEVENT_MINIMIZED), {WM_SIZE, SIZE_MINIMIZED, 0}},
        {WindowEvent(SDL_WINDOWEVENT_RESTORED), {WM_SIZE, SIZE_RESTORED, MakeMouseLParam(1024, 768)}},
        {WindowEvent(SDL_WINDOWEVENT_MAXIMIZED), {WM_SIZE, SIZE_MAXIMIZED, MakeMouseLParam(1024, 768)}},
        {WindowEvent(SDL_WINDOWEVENT_DISPLAY_CHANGED, 1), {WM_DISPLAYCHANGE, 32, 0}},
    };
    for (const Case& c : cases) {
        auto out = Run(c.ev);
        ASSERT_EQ(out.size(), 1u) << int(c.ev.window.event);
        EXPECT_EQ(out[0].message, c.expected.message) << int(c.ev.window.event);
        EXPECT_EQ(out[0].wParam, c.expected.wParam) << int(c.ev.window.event);
        EXPECT_EQ(out[0].lParam, c.expected.lParam) << int(c.ev.window.event);
    }
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_EQ(Ids(quit), std::vector<uint32_t>{WM_CLOSE});
    // The first showing of the hidden window tells its size, later ones do not.
    EXPECT_EQ(Ids(WindowEvent(SDL_WINDOWEVENT_SHOWN)), std::vector<uint32_t>{WM_SIZE});
    EXPECT_TRUE(Run(WindowEvent(SDL_WINDOWEVENT_SHOWN)).empty());
    SDL_Event display{};
    display.type = SDL_DISPLAYEVENT;
    display.display.event = SDL_DISPLAYEVENT_CONNECTED;
    EXPECT_EQ(Ids(display), std::vector<uint32_t>{WM_DISPLAYCHANGE});
    // Another window's events are not ours.
    EXPECT_TRUE(Run(WindowEvent(SDL_WINDOWEVENT_CLOSE, 0, 0, kWindow + 1)).empty());
}

TEST_F(EventTranslatorTest, FocusAndMinimiseStateFollowTheEvents) {
    Run(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    EXPECT_FALSE(tr.HasFocus());
    Run(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    EXPECT_TRUE(tr.HasFocus());
    Run(WindowEvent(SDL_WINDOWEVENT_MINIMIZED));
    EXPECT_TRUE(tr.Minimised());
    // The size change that comes with minimising is no restore.
    EXPECT_TRUE(Run(WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 1024, 768)).empty());
    Run(WindowEvent(SDL_WINDOWEVENT_RESTORED));
    EXPECT_FALSE(tr.Minimised());
    EXPECT_EQ(Ids(WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 1024, 768)), std::vector<uint32_t>{WM_SIZE});
}

TEST_F(EventTranslatorTest, MouseLeaveOnlyAfterTrackingAndOnlyOnce) {
    EXPECT_TRUE(Run(WindowEvent(SDL_WINDOWEVENT_LEAVE)).empty());
    tr.TrackMouseLeave();
    EXPECT_EQ(Ids(WindowEvent(SDL_WINDOWEVENT_LEAVE)), std::vector<uint32_t>{WM_MOUSELEAVE});
    EXPECT_FALSE(tr.TrackingLeave());
    EXPECT_TRUE(Run(WindowEvent(SDL_WINDOWEVENT_LEAVE)).empty());
}

}  // namespace
}  // namespace platform::os
