#pragma once
// Two-component points and axis-aligned rectangles over int or float coordinates.

#include <algorithm>
#include <cmath>

namespace QZ {

template <class T>
struct TPoint {
    T x{};
    T y{};

    TPoint() = default;
    TPoint(T px, T py) : x(px), y(py) {}

    bool operator==(const TPoint& other) const { return x == other.x && y == other.y; }
    bool IsZero() const { return x == T(0) && y == T(0); }

    // sqrt(x^2 + y^2).
    float Length() const {
        const float fx = static_cast<float>(x), fy = static_cast<float>(y);
        return std::sqrt(fx * fx + fy * fy);
    }
    // Scales the point to length 1 and answers true; a zero point stays as it is (false).
    bool Normalize() {
        const float length = Length();
        if (length == 0.0f) return false;
        x = static_cast<T>(x / length);
        y = static_cast<T>(y / length);
        return true;
    }
};

template <class T>
struct TRect {
    T left{};
    T top{};
    T right{};
    T bottom{};

    TRect() = default;
    TRect(T l, T t, T r, T b) : left(l), top(t), right(r), bottom(b) {}

    bool operator==(const TRect& other) const = default;

    bool IsEmpty() const { return right - left <= T(0) || bottom - top <= T(0); }

    // out = the overlap of the two rectangles; true when it is not empty. When either input is
    // empty, or they only touch, out is all zero and the answer false.
    bool Intersect(const TRect& other, TRect& out) const {
        if (!IsEmpty() && !other.IsEmpty()) {
            const TRect r(std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
                          std::min(bottom, other.bottom));
            if (!r.IsEmpty()) {
                out = r;
                return true;
            }
        }
        out = TRect();
        return false;
    }

    // Every edge is inclusive: a point on the right or bottom edge lies inside.
    template <class U>
    bool Contains(const TPoint<U>& p) const {
        return static_cast<U>(left) <= p.x && p.x <= static_cast<U>(right) && static_cast<U>(top) <= p.y &&
               p.y <= static_cast<U>(bottom);
    }

    // The point moved into the rectangle (x into left..right, y into top..bottom).
    template <class U>
    TPoint<U> ClampPoint(const TPoint<U>& p) const {
        return TPoint<U>(
            std::clamp(p.x, static_cast<U>(left), std::max(static_cast<U>(left), static_cast<U>(right))),
            std::clamp(p.y, static_cast<U>(top), std::max(static_cast<U>(top), static_cast<U>(bottom))));
    }
};

}  // namespace QZ
