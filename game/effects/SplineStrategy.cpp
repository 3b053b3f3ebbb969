/*
 * Evaluates a smooth curve through control points and lays it between a start and an end point,
 * giving a mover both its place and its rotation. Locate picks the segment for a parameter and
 * keeps its cubic until another segment is needed; the two Compute overloads take the point or the
 * tangent from it, and DoLineSplineStrategy converts either from the control points' frame to the
 * one it was built for. The kept cubic is not refreshed within a segment, so the points must stay
 * as constructed.
 */
#include "game/effects/SplineStrategy.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using QZ::THolder;
using QZ::TPoint;

namespace {

TPoint<float> operator+(TPoint<float> a, TPoint<float> b) { return {a.x + b.x, a.y + b.y}; }
TPoint<float> operator-(TPoint<float> a, TPoint<float> b) { return {a.x - b.x, a.y - b.y}; }
TPoint<float> operator*(float s, TPoint<float> a) { return {s * a.x, s * a.y}; }

}  // namespace

// ---- DoSplineCalcStrategy ----

DoSplineCalcStrategy::DoSplineCalcStrategy(std::vector<TPoint<float>> points) : m_points(std::move(points)) {
    const size_t n = m_points.size();
    // With one point n - 1 is zero and with none it wraps around, so the length is then the whole
    // span.
    m_segmentLength = n > 1 ? m_span / static_cast<float>(n - 1) : m_span;
}

int32_t DoSplineCalcStrategy::SegmentOf(float t) const {
    if (!(t > 0.0f) || m_points.size() < 2) return 0;  // NaN too
    // In double from the length as stored: at the end of the path this gives n - 2 where the
    // stored length rounded up (4 or 6 points), as the curve has always been evaluated.
    const double q = static_cast<double>(std::min(t, m_span)) / static_cast<double>(m_segmentLength);
    const double last = static_cast<double>(m_points.size() - 1);
    return static_cast<int32_t>(std::min(std::trunc(q), last));
}

bool DoSplineCalcStrategy::Locate(float t, float& u) {
    const int32_t n = static_cast<int32_t>(m_points.size());
    if (n == 0) return false;
    const int32_t i = SegmentOf(t);
    if (i != m_segment) {
        // A neighbour missing at either end is replaced by the end point. The coefficients are
        // twice the curve's and Compute halves the sum: u = 0 gives 0.5 * 2 * p1 = p1, and u = 1
        // gives p2.
        const TPoint<float>& p0 = m_points[static_cast<size_t>(std::max(i - 1, 0))];
        const TPoint<float>& p1 = m_points[static_cast<size_t>(i)];
        const TPoint<float>& p2 = m_points[static_cast<size_t>(std::min(i + 1, n - 1))];
        const TPoint<float>& p3 = m_points[static_cast<size_t>(std::min(i + 2, n - 1))];
        m_k3 = (-1.0f * p0 + 3.0f * p1) - 3.0f * p2 + p3;
        m_k2 = (2.0f * p0 - 5.0f * p1) + 4.0f * p2 - p3;
        m_k1 = p2 - p0;
        m_k0 = 2.0f * p1;
        m_segment = i;
    }
    // A single point has no segment to measure by (its length would be 1/0): the curve is that
    // point, which u = 0 gives exactly.
    u = n == 1 ? 0.0f : (t - static_cast<float>(i) * m_segmentLength) / m_segmentLength;
    return true;
}

bool DoSplineCalcStrategy::Compute(TPoint<float>& value, float& t) {
    float u = 0.0f;
    if (Locate(t, u)) m_position = 0.5f * (((u * u * u) * m_k3 + (u * u) * m_k2) + u * m_k1 + m_k0);
    value = m_position;
    return true;
}

bool DoSplineCalcStrategy::Compute(float& value, float& t) {
    float u = 0.0f;
    if (Locate(t, u)) {
        if (m_points.size() == 1) {
            m_angle = 0.0f;
        } else {
            // Twice the curve's derivative, which makes no difference to the angle. With x as the
            // first argument the angle counts from the +y axis: a tangent (1, 0) gives pi / 2.
            const TPoint<float> tangent = ((3.0f * u * u) * m_k3 + (2.0f * u) * m_k2) + m_k1;
            m_angle = std::atan2(tangent.x, tangent.y);
        }
    }
    value = m_angle;
    return true;
}

// ---- DoLineSplineStrategy ----

DoLineSplineStrategy::DoLineSplineStrategy(TPoint<float> start, TPoint<float> end,
                                           std::vector<TPoint<float>> points)
    : DoSplineCalcStrategy(std::move(points)), m_start(start) {
    m_direction = end - start;
    m_segmentAngle = std::atan2(m_direction.x, m_direction.y);
    m_normal = {-m_direction.y, m_direction.x};
}

THolder<DoLineSplineStrategy> DoLineSplineStrategy::Create(TPoint<float> start, TPoint<float> end,
                                                           std::vector<TPoint<float>> points) {
    return THolder<DoLineSplineStrategy>(new DoLineSplineStrategy(start, end, std::move(points)));
}

bool DoLineSplineStrategy::Compute(TPoint<float>& value, float& t) {
    TPoint<float> p;
    DoSplineCalcStrategy::Compute(p, t);
    // With start (0, 0), end (100, 0) and p = (0.5, 0.25) the normal is (0, 100) and the result
    // (50, 25). If start and end are equal, the whole path collapses onto the start.
    value = m_start + p.x * m_direction + p.y * m_normal;
    return true;
}

bool DoLineSplineStrategy::Compute(float& value, float& t) {
    float angle = 0.0f;
    DoSplineCalcStrategy::Compute(angle, t);
    // A straight path from left to right has both angles at pi / 2 and gives 2 pi, a full turn
    // that shows as none.
    value = 2.0f * std::numbers::pi_v<float> - angle + m_segmentAngle;
    return true;
}

// ---- CAnimalFlyAction ----

THolder<CAnimalFlyAction> CAnimalFlyAction::Create(ZelvEngine::Handle_IMovie movie, float duration,
                                                   const PathDef& path, TPoint<float> start,
                                                   TPoint<float> end) {
    THolder<CAnimalFlyAction> action(new CAnimalFlyAction(movie, duration));
    // Each strategy gets its own copy of the points and its own kept segment, so the path need not
    // outlive this call.
    action->SetPositionStrategy(DoLineSplineStrategy::Create(start, end, path.points));
    action->SetRotationStrategy(DoLineSplineStrategy::Create(start, end, path.points));
    action->SetScaleStrategy(DoNothingStrategy<TPoint<float>>::Create());
    action->SetOpacityStrategy(DoNothingStrategy<float>::Create());
    return action;
}
