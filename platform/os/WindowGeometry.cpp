#include "platform/os/WindowGeometry.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace platform::os {

namespace {

// Division rounding toward negative infinity: pointer positions left of or above the frame
// must not fold onto its first row or column.
int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) {
        --q;
    }
    return q;
}

int ClampToInt(int64_t v) {
    return static_cast<int>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

int64_t AxisDistance(int64_t lo, int64_t hi, int64_t otherLo, int64_t otherHi) {
    if (hi <= otherLo) return otherLo - hi;
    if (otherHi <= lo) return lo - otherHi;
    return 0;
}

}  // namespace

Rect FitFrame(int outerWidth, int outerHeight, int frameWidth, int frameHeight) {
    if (outerWidth <= 0 || outerHeight <= 0 || frameWidth <= 0 || frameHeight <= 0) {
        return {};
    }
    const int64_t ow = outerWidth, oh = outerHeight, fw = frameWidth, fh = frameHeight;
    int64_t w = ow, h = oh;
    if (ow * fh < oh * fw) {
        // Width limits: bars above and below.
        h = std::max<int64_t>(1, (ow * fh + fw / 2) / fw);
    } else if (ow * fh > oh * fw) {
        // Height limits: bars left and right.
        w = std::max<int64_t>(1, (oh * fw + fh / 2) / fh);
    }
    Rect r;
    r.left = static_cast<int32_t>((ow - w) / 2);
    r.top = static_cast<int32_t>((oh - h) / 2);
    r.right = static_cast<int32_t>(r.left + w);
    r.bottom = static_cast<int32_t>(r.top + h);
    return r;
}

void OuterToFrame(const Rect& fit, int frameWidth, int frameHeight, int x, int y, int& fx, int& fy) {
    if (fit.Width() <= 0 || fit.Height() <= 0 || frameWidth <= 0 || frameHeight <= 0) {
        fx = x;
        fy = y;
        return;
    }
    fx = ClampToInt(FloorDiv((static_cast<int64_t>(x) - fit.left) * frameWidth, fit.Width()));
    fy = ClampToInt(FloorDiv((static_cast<int64_t>(y) - fit.top) * frameHeight, fit.Height()));
}

void FrameToOuter(const Rect& fit, int frameWidth, int frameHeight, int fx, int fy, int& x, int& y) {
    if (fit.Width() <= 0 || fit.Height() <= 0 || frameWidth <= 0 || frameHeight <= 0) {
        x = fx;
        y = fy;
        return;
    }
    // Round up so that mapping back with OuterToFrame lands on the same frame pixel.
    x = ClampToInt(fit.left - FloorDiv(-static_cast<int64_t>(fx) * fit.Width(), frameWidth));
    y = ClampToInt(fit.top - FloorDiv(-static_cast<int64_t>(fy) * fit.Height(), frameHeight));
}

int PickMonitor(const Rect& rect, const std::vector<MonitorInfo>& monitors) {
    int best = -1;
    int64_t bestArea = 0;
    for (size_t i = 0; i < monitors.size(); ++i) {
        const Rect& m = monitors[i].monitor;
        const int64_t w = std::min<int64_t>(rect.right, m.right) - std::max<int64_t>(rect.left, m.left);
        const int64_t h = std::min<int64_t>(rect.bottom, m.bottom) - std::max<int64_t>(rect.top, m.top);
        if (w > 0 && h > 0 && w * h > bestArea) {
            bestArea = w * h;
            best = static_cast<int>(i);
        }
    }
    if (best >= 0) {
        return best;
    }
    // No overlap: the nearest monitor, by the gap between the rectangles.
    int64_t bestDistance = std::numeric_limits<int64_t>::max();
    for (size_t i = 0; i < monitors.size(); ++i) {
        const Rect& m = monitors[i].monitor;
        const int64_t dx = AxisDistance(rect.left, rect.right, m.left, m.right);
        const int64_t dy = AxisDistance(rect.top, rect.bottom, m.top, m.bottom);
        const int64_t d = dx * dx + dy * dy;
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

}  // namespace platform::os
