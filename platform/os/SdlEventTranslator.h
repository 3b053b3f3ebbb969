#pragma once
// Turns SDL events into the window messages of Messages.h: what the desktop system's window
// procedure and key translation would have sent for the same input. Pure apart from its own
// state (focus, held buttons, leave tracking, frame mapping), so tests feed it synthetic events
// without a display.

#include "platform/os/Messages.h"
#include "platform/os/NativeWindow.h"

#include <cstdint>
#include <vector>

union SDL_Event;
struct SDL_Keysym;

namespace platform::os {

// Virtual-key code of a physical key (an SDL_Scancode); 0 when it has none. The numeric keypad
// gives digit codes with Num Lock on and the navigation codes with it off, as the desktop does.
uint16_t VirtualKeyFromScancode(int scancode, bool numLock);
// Virtual-key code of a key event: letters follow the keyboard layout, everything else the
// physical key.
uint16_t VirtualKeyFromKeysym(const SDL_Keysym& keysym);

class SdlEventTranslator {
public:
    // Only events of this window are translated; 0 takes every window's.
    void SetWindowId(uint32_t id) { windowId_ = id; }
    // The window's client size in points and the interface frame's size in pixels: pointer
    // positions are mapped through FitFrame of the two, the identity when they are equal.
    void SetFrameMapping(int windowWidth, int windowHeight, int frameWidth, int frameHeight);
    // Client points to frame coordinates.
    void MapToFrame(int x, int y, int& fx, int& fy) const;
    // One WM_MOUSELEAVE when the pointer next leaves the window.
    void TrackMouseLeave() { trackingLeave_ = true; }
    bool TrackingLeave() const { return trackingLeave_; }
    bool HasFocus() const { return focused_; }
    void SetFocus(bool focused) { focused_ = focused; }
    bool Minimised() const { return minimised_; }
    // Last pointer position seen in events, in frame coordinates; false before the first.
    bool LastPointer(int& fx, int& fy) const;

    // Appends the messages that ev stands for, in the order the window should see them.
    // mod is the modifier state (SDL_Keymod) when the event came; key events carry their own.
    // A button press in a window without the focus is preceded by WM_MOUSEACTIVATE (lParam:
    // HTCLIENT in the low half, the button message in the high half) so that the window can
    // eat the activating click.
    void Translate(const SDL_Event& ev, uint16_t mod, std::vector<Message>& out);

private:
    bool ForUs(uint32_t windowId) const { return windowId_ == 0 || windowId == 0 || windowId == windowId_; }
    uint64_t MouseFlags(uint32_t buttons, uint16_t mod) const;
    void TranslateKey(const SDL_Event& ev, std::vector<Message>& out);
    void TranslateText(const char* text, uint16_t mod, std::vector<Message>& out);
    void TranslateWindowEvent(const SDL_Event& ev, std::vector<Message>& out);

    uint32_t windowId_ = 0;
    int windowWidth_ = 0, windowHeight_ = 0;
    int frameWidth_ = 0, frameHeight_ = 0;
    Rect fit_;
    bool trackingLeave_ = false;
    bool focused_ = false;
    bool minimised_ = false;
    uint32_t heldButtons_ = 0;  // SDL button mask
    bool shown_ = false;
    bool keyModKnown_ = false;
    uint16_t keyMod_ = 0;  // modifier state of the last key event: what text input was typed with
    bool pointerKnown_ = false;
    int pointerX_ = 0, pointerY_ = 0;  // client points
};

}  // namespace platform::os
