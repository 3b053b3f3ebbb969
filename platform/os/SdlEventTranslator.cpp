#include "platform/os/SdlEventTranslator.h"

#include "platform/os/WindowGeometry.h"

#include <SDL.h>

namespace platform::os {

namespace {

// Key message lParam: repeat count 1, bit 29 Alt held, bit 30 key was down before, bit 31 up.
int64_t KeyLParam(bool up, bool repeat, bool alt) {
    int64_t l = 1;
    if (alt) l |= int64_t{1} << 29;
    if (up || repeat) l |= int64_t{1} << 30;
    if (up) l |= int64_t{1} << 31;
    return l;
}

// Appends the UTF-16 code units of a UTF-8 text; broken sequences become U+FFFD.
void AppendUtf16(const char* text, std::vector<uint16_t>& out) {
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    while (*s) {
        uint32_t cp = 0xFFFD;
        int extra = 0;
        const unsigned char c = *s;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            extra = 1;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            extra = 2;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            extra = 3;
        } else {
            ++s;
            out.push_back(0xFFFD);
            continue;
        }
        ++s;
        bool ok = true;
        for (int i = 0; i < extra; ++i) {
            if ((*s & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (*s & 0x3F);
            ++s;
        }
        static constexpr uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        if (!ok || cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            cp = 0xFFFD;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<uint16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<uint16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<uint16_t>(cp));
        }
    }
}

}  // namespace

uint16_t VirtualKeyFromScancode(int scancode, bool numLock) {
    const auto sc = static_cast<SDL_Scancode>(scancode);
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) {
        return static_cast<uint16_t>('A' + (sc - SDL_SCANCODE_A));
    }
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) {
        return static_cast<uint16_t>('1' + (sc - SDL_SCANCODE_1));
    }
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) {
        return static_cast<uint16_t>(VK_F1 + (sc - SDL_SCANCODE_F1));
    }
    if (sc >= SDL_SCANCODE_F13 && sc <= SDL_SCANCODE_F24) {
        return static_cast<uint16_t>(VK_F12 + 1 + (sc - SDL_SCANCODE_F13));
    }
    switch (sc) {
    case SDL_SCANCODE_0: return '0';
    case SDL_SCANCODE_RETURN: return VK_RETURN;
    case SDL_SCANCODE_RETURN2: return VK_RETURN;
    case SDL_SCANCODE_ESCAPE: return VK_ESCAPE;
    case SDL_SCANCODE_BACKSPACE: return VK_BACK;
    case SDL_SCANCODE_TAB: return VK_TAB;
    case SDL_SCANCODE_SPACE: return VK_SPACE;
    case SDL_SCANCODE_MINUS: return VK_OEM_MINUS;
    case SDL_SCANCODE_EQUALS: return VK_OEM_PLUS;
    case SDL_SCANCODE_LEFTBRACKET: return VK_OEM_4;
    case SDL_SCANCODE_RIGHTBRACKET: return VK_OEM_6;
    case SDL_SCANCODE_BACKSLASH: return VK_OEM_5;
    case SDL_SCANCODE_NONUSHASH: return VK_OEM_5;
    case SDL_SCANCODE_SEMICOLON: return VK_OEM_1;
    case SDL_SCANCODE_APOSTROPHE: return VK_OEM_7;
    case SDL_SCANCODE_GRAVE: return VK_OEM_3;
    case SDL_SCANCODE_COMMA: return VK_OEM_COMMA;
    case SDL_SCANCODE_PERIOD: return VK_OEM_PERIOD;
    case SDL_SCANCODE_SLASH: return VK_OEM_2;
    case SDL_SCANCODE_NONUSBACKSLASH: return VK_OEM_102;
    case SDL_SCANCODE_CAPSLOCK: return VK_CAPITAL;
    case SDL_SCANCODE_PRINTSCREEN: return VK_SNAPSHOT;
    case SDL_SCANCODE_SCROLLLOCK: return VK_SCROLL;
    case SDL_SCANCODE_PAUSE: return VK_PAUSE;
    case SDL_SCANCODE_INSERT: return VK_INSERT;
    case SDL_SCANCODE_HOME: return VK_HOME;
    case SDL_SCANCODE_PAGEUP: return VK_PRIOR;
    case SDL_SCANCODE_DELETE: return VK_DELETE;
    case SDL_SCANCODE_END: return VK_END;
    case SDL_SCANCODE_PAGEDOWN: return VK_NEXT;
    case SDL_SCANCODE_RIGHT: return VK_RIGHT;
    case SDL_SCANCODE_LEFT: return VK_LEFT;
    case SDL_SCANCODE_DOWN: return VK_DOWN;
    case SDL_SCANCODE_UP: return VK_UP;
    case SDL_SCANCODE_NUMLOCKCLEAR: return VK_NUMLOCK;
    case SDL_SCANCODE_KP_DIVIDE: return VK_DIVIDE;
    case SDL_SCANCODE_KP_MULTIPLY: return VK_MULTIPLY;
    case SDL_SCANCODE_KP_MINUS: return VK_SUBTRACT;
    case SDL_SCANCODE_KP_PLUS: return VK_ADD;
    case SDL_SCANCODE_KP_ENTER: return VK_RETURN;
    case SDL_SCANCODE_KP_1: return numLock ? VK_NUMPAD1 : VK_END;
    case SDL_SCANCODE_KP_2: return numLock ? VK_NUMPAD2 : VK_DOWN;
    case SDL_SCANCODE_KP_3: return numLock ? VK_NUMPAD3 : VK_NEXT;
    case SDL_SCANCODE_KP_4: return numLock ? VK_NUMPAD4 : VK_LEFT;
    case SDL_SCANCODE_KP_5: return numLock ? VK_NUMPAD5 : VK_CLEAR;
    case SDL_SCANCODE_KP_6: return numLock ? VK_NUMPAD6 : VK_RIGHT;
    case SDL_SCANCODE_KP_7: return numLock ? VK_NUMPAD7 : VK_HOME;
    case SDL_SCANCODE_KP_8: return numLock ? VK_NUMPAD8 : VK_UP;
    case SDL_SCANCODE_KP_9: return numLock ? VK_NUMPAD9 : VK_PRIOR;
    case SDL_SCANCODE_KP_0: return numLock ? VK_NUMPAD0 : VK_INSERT;
    case SDL_SCANCODE_KP_PERIOD: return numLock ? VK_DECIMAL : VK_DELETE;
    case SDL_SCANCODE_KP_COMMA: return VK_SEPARATOR;
    case SDL_SCANCODE_APPLICATION: return VK_APPS;
    case SDL_SCANCODE_MENU: return VK_APPS;
    case SDL_SCANCODE_HELP: return VK_HELP;
    case SDL_SCANCODE_SELECT: return VK_SELECT;
    case SDL_SCANCODE_CLEAR: return VK_CLEAR;
    // Key messages name the modifier, not its side.
    case SDL_SCANCODE_LCTRL: return VK_CONTROL;
    case SDL_SCANCODE_RCTRL: return VK_CONTROL;
    case SDL_SCANCODE_LSHIFT: return VK_SHIFT;
    case SDL_SCANCODE_RSHIFT: return VK_SHIFT;
    case SDL_SCANCODE_LALT: return VK_MENU;
    case SDL_SCANCODE_RALT: return VK_MENU;
    case SDL_SCANCODE_LGUI: return VK_LWIN;
    case SDL_SCANCODE_RGUI: return VK_RWIN;
    default: return 0;
    }
}

uint16_t VirtualKeyFromKeysym(const SDL_Keysym& keysym) {
    if (keysym.sym >= SDLK_a && keysym.sym <= SDLK_z) {
        return static_cast<uint16_t>('A' + (keysym.sym - SDLK_a));
    }
    return VirtualKeyFromScancode(keysym.scancode, (keysym.mod & KMOD_NUM) != 0);
}

void SdlEventTranslator::SetFrameMapping(int windowWidth, int windowHeight, int frameWidth, int frameHeight) {
    windowWidth_ = windowWidth;
    windowHeight_ = windowHeight;
    frameWidth_ = frameWidth;
    frameHeight_ = frameHeight;
    fit_ = FitFrame(windowWidth, windowHeight, frameWidth, frameHeight);
}

void SdlEventTranslator::MapToFrame(int x, int y, int& fx, int& fy) const {
    OuterToFrame(fit_, frameWidth_, frameHeight_, x, y, fx, fy);
}

bool SdlEventTranslator::LastPointer(int& fx, int& fy) const {
    if (!pointerKnown_) {
        return false;
    }
    MapToFrame(pointerX_, pointerY_, fx, fy);
    return true;
}

uint64_t SdlEventTranslator::MouseFlags(uint32_t buttons, uint16_t mod) const {
    uint64_t flags = 0;
    if (buttons & SDL_BUTTON_LMASK) flags |= MK_LBUTTON;
    if (buttons & SDL_BUTTON_RMASK) flags |= MK_RBUTTON;
    if (buttons & SDL_BUTTON_MMASK) flags |= MK_MBUTTON;
    if (mod & KMOD_SHIFT) flags |= MK_SHIFT;
    if (mod & KMOD_CTRL) flags |= MK_CONTROL;
    return flags;
}

void SdlEventTranslator::Translate(const SDL_Event& ev, uint16_t mod, std::vector<Message>& out) {
    switch (ev.type) {
    case SDL_MOUSEMOTION: {
        if (!ForUs(ev.motion.windowID)) return;
        pointerKnown_ = true;
        pointerX_ = ev.motion.x;
        pointerY_ = ev.motion.y;
        int fx = 0, fy = 0;
        MapToFrame(ev.motion.x, ev.motion.y, fx, fy);
        out.push_back(Message{WM_MOUSEMOVE, MouseFlags(ev.motion.state, mod), MakeMouseLParam(fx, fy)});
        return;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (!ForUs(ev.button.windowID)) return;
        const bool down = ev.type == SDL_MOUSEBUTTONDOWN;
        uint32_t message = 0;
        switch (ev.button.button) {
        case SDL_BUTTON_LEFT: message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
        case SDL_BUTTON_RIGHT: message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
        case SDL_BUTTON_MIDDLE: message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
        default: return;
        }
        const uint32_t mask = SDL_BUTTON(ev.button.button);
        heldButtons_ = down ? (heldButtons_ | mask) : (heldButtons_ & ~mask);
        int fx = 0, fy = 0;
        MapToFrame(ev.button.x, ev.button.y, fx, fy);
        // The interface clicks where the last move left the pointer: make sure one was seen here.
        if (!pointerKnown_ || pointerX_ != ev.button.x || pointerY_ != ev.button.y) {
            pointerKnown_ = true;
            pointerX_ = ev.button.x;
            pointerY_ = ev.button.y;
            out.push_back(Message{WM_MOUSEMOVE, MouseFlags(heldButtons_ & ~(down ? mask : 0u), mod),
                                  MakeMouseLParam(fx, fy)});
        }
        if (down && !focused_) {
            out.push_back(Message{WM_MOUSEACTIVATE, 0,
                                  static_cast<int64_t>(HTCLIENT | (static_cast<uint32_t>(message) << 16))});
        }
        out.push_back(Message{message, MouseFlags(heldButtons_, mod), MakeMouseLParam(fx, fy)});
        return;
    }
    case SDL_MOUSEWHEEL: {
        if (!ForUs(ev.wheel.windowID) || ev.wheel.y == 0) return;
        int y = ev.wheel.y;
        if (ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) y = -y;
        const auto delta = static_cast<uint16_t>(static_cast<int16_t>(y * 120));
        int fx = 0, fy = 0;
        LastPointer(fx, fy);
        // The pointer position is in frame coordinates like the other mouse messages.
        out.push_back(Message{WM_MOUSEWHEEL,
                              (MouseFlags(heldButtons_, mod) & 0xFFFF) | (uint64_t{delta} << 16),
                              MakeMouseLParam(fx, fy)});
        return;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (!ForUs(ev.key.windowID)) return;
        keyModKnown_ = true;
        keyMod_ = ev.key.keysym.mod;
        TranslateKey(ev, out);
        return;
    case SDL_TEXTINPUT:
        if (!ForUs(ev.text.windowID)) return;
        // Text follows its key press; the live state may already be past a quick Alt release.
        TranslateText(ev.text.text, keyModKnown_ ? keyMod_ : mod, out);
        return;
    case SDL_WINDOWEVENT:
        if (!ForUs(ev.window.windowID)) return;
        TranslateWindowEvent(ev, out);
        return;
    case SDL_DISPLAYEVENT: out.push_back(Message{WM_DISPLAYCHANGE, 32, 0}); return;
    case SDL_QUIT:
        // SIGINT, SIGTERM and the desktop's quit request: as a click on the close box.
        out.push_back(Message{WM_CLOSE, 0, 0});
        return;
    default: return;
    }
}

void SdlEventTranslator::TranslateKey(const SDL_Event& ev, std::vector<Message>& out) {
    const bool down = ev.type == SDL_KEYDOWN;
    const uint16_t vk = VirtualKeyFromKeysym(ev.key.keysym);
    if (vk == 0) {
        return;
    }
    const uint16_t mod = ev.key.keysym.mod;
    const bool ctrl = (mod & KMOD_CTRL) != 0;
    const bool alt = (mod & KMOD_ALT) != 0;
    const bool repeat = ev.key.repeat != 0;
    // Alt combinations and F10 belong to the system (its menu keys); with Ctrl held they are
    // ordinary keys, as Ctrl+Alt is the AltGr of many layouts.
    const bool system = !ctrl && (alt || vk == VK_MENU || vk == VK_F10);
    if (system) {
        out.push_back(Message{down ? WM_SYSKEYDOWN : WM_SYSKEYUP, vk, KeyLParam(!down, repeat, alt)});
        if (down && !repeat && alt && vk == VK_RETURN) {
            out.push_back(Message{WM_SYSCOMMAND, SC_KEYMENU, 13});
        }
        return;
    }
    out.push_back(Message{down ? WM_KEYDOWN : WM_KEYUP, vk, KeyLParam(!down, repeat, false)});
    if (!down) {
        return;
    }
    // Control characters that key translation adds; text input never carries them.
    uint16_t ch = 0;
    if (ctrl && !alt) {
        if (vk >= 'A' && vk <= 'Z') ch = static_cast<uint16_t>(vk - 'A' + 1);
    } else if (!ctrl) {
        switch (vk) {
        case VK_BACK: ch = 8; break;
        case VK_TAB: ch = 9; break;
        case VK_RETURN: ch = 13; break;
        case VK_ESCAPE: ch = 27; break;
        default: break;
        }
    }
    if (ch != 0) {
        out.push_back(Message{WM_CHAR, ch, KeyLParam(false, repeat, false)});
    }
}

void SdlEventTranslator::TranslateText(const char* text, uint16_t mod, std::vector<Message>& out) {
    const bool ctrl = (mod & KMOD_CTRL) != 0;
    // Left Alt with a key is a system key and types nothing; right Alt is AltGr on many layouts.
    if ((mod & KMOD_LALT) && !ctrl) {
        return;
    }
    // Ctrl+letter already gave its control character.
    if (ctrl && !(mod & KMOD_ALT) && text[0] != 0 && text[1] == 0 &&
        ((text[0] >= 'a' && text[0] <= 'z') || (text[0] >= 'A' && text[0] <= 'Z'))) {
        return;
    }
    std::vector<uint16_t> units;
    AppendUtf16(text, units);
    for (uint16_t u : units) {
        out.push_back(Message{WM_CHAR, u, 1});
    }
}

void SdlEventTranslator::TranslateWindowEvent(const SDL_Event& ev, std::vector<Message>& out) {
    const int64_t frameSize = static_cast<int64_t>((static_cast<uint32_t>(frameHeight_ & 0xFFFF) << 16) |
                                                   static_cast<uint32_t>(frameWidth_ & 0xFFFF));
    switch (ev.window.event) {
    case SDL_WINDOWEVENT_SHOWN:
        // A window created hidden learns its size when first shown.
        if (!shown_) {
            shown_ = true;
            out.push_back(Message{WM_SIZE, SIZE_RESTORED, frameSize});
        }
        return;
    case SDL_WINDOWEVENT_MINIMIZED:
        minimised_ = true;
        out.push_back(Message{WM_SIZE, SIZE_MINIMIZED, 0});
        return;
    case SDL_WINDOWEVENT_MAXIMIZED:
        minimised_ = false;
        out.push_back(Message{WM_SIZE, SIZE_MAXIMIZED, frameSize});
        return;
    case SDL_WINDOWEVENT_RESTORED:
        minimised_ = false;
        out.push_back(Message{WM_SIZE, SIZE_RESTORED, frameSize});
        return;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        SetFrameMapping(ev.window.data1, ev.window.data2, frameWidth_, frameHeight_);
        if (!minimised_) {
            out.push_back(Message{WM_SIZE, SIZE_RESTORED, frameSize});
        }
        return;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        focused_ = true;
        out.push_back(Message{WM_ACTIVATEAPP, 1, 0});
        return;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        focused_ = false;
        out.push_back(Message{WM_ACTIVATEAPP, 0, 0});
        return;
    case SDL_WINDOWEVENT_EXPOSED: out.push_back(Message{WM_PAINT, 0, 0}); return;
    case SDL_WINDOWEVENT_LEAVE:
        if (trackingLeave_) {
            trackingLeave_ = false;
            out.push_back(Message{WM_MOUSELEAVE, 0, 0});
        }
        return;
    case SDL_WINDOWEVENT_CLOSE: out.push_back(Message{WM_CLOSE, 0, 0}); return;
    case SDL_WINDOWEVENT_DISPLAY_CHANGED: out.push_back(Message{WM_DISPLAYCHANGE, 32, 0}); return;
    default: return;
    }
}

}  // namespace platform::os
