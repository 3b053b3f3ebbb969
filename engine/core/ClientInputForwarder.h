#pragma once
// Forwards the interface's mouse-button and key events to the publisher's client library.
// The interface registers the one instance as an input listener only when the library accepted
// the start-up block; its event listener adapter calls Forward with the fields of each event.

#include <cstdint>

namespace ZelvEngine {

class ClientInputForwarder {
public:
    // Event kinds as the interface numbers them; any other kind is ignored.
    enum Kind : int32_t { MouseDown = 0, MouseUp = 1, KeyDown = 2, KeyUp = 3 };

    // The one instance, created on first use and torn down at process exit.
    static ClientInputForwarder& Instance();

    // Mouse kinds become one button report (button 0 left, 1 right, 2 middle, as the interface
    // converted it, so Ctrl+left arrives as right) at x, y in the event's coordinates; key kinds
    // one key report with the 16-bit virtual-key code. gameTime is the frame clock's stepped
    // time in seconds.
    void Forward(int32_t kind, int32_t button, int32_t x, int32_t y, uint16_t keyCode, double gameTime) const;
};

}  // namespace ZelvEngine
