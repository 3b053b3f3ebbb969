#pragma once
// Pure geometry of the window layer: where the interface frame shows inside a larger window
// (scaled to fit, centred, bars on the two other sides), the mapping of pointer positions
// between the two, and which monitor holds a window. No window system needed, so the GPU layer
// and the tests use the same arithmetic as the window.

#include "platform/os/NativeWindow.h"

#include <vector>

namespace platform::os {

// The rectangle, inside an outer area of outerWidth x outerHeight, where a frame of
// frameWidth x frameHeight shows scaled to fit with its aspect kept and centred. The outer
// area's own size when the two have the same aspect; empty when any size is not positive.
Rect FitFrame(int outerWidth, int outerHeight, int frameWidth, int frameHeight);

// Outer-area coordinates (e.g. the window's client points) to frame coordinates, rounding down.
// Points in the bars map outside 0..frame size, as client coordinates do outside the client
// area. With an empty fit the point is returned unchanged.
void OuterToFrame(const Rect& fit, int frameWidth, int frameHeight, int x, int y, int& fx, int& fy);
// Frame coordinates to the outer area: the top-left corner of the frame pixel's image.
void FrameToOuter(const Rect& fit, int frameWidth, int frameHeight, int fx, int fy, int& x, int& y);

// Index of the monitor that holds the largest part of rect; when rect meets none, the nearest
// one. -1 for an empty list.
int PickMonitor(const Rect& rect, const std::vector<MonitorInfo>& monitors);

// The system cursor's display counter: visible while the count is >= 0, starting at 0.
class CursorCounter {
public:
    // Show increments, hide decrements; returns the new count.
    int Change(bool show) { return show ? ++count_ : --count_; }
    int Count() const { return count_; }
    bool Visible() const { return count_ >= 0; }

private:
    int count_ = 0;
};

}  // namespace platform::os
