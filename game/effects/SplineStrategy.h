#pragma once
// Curved flight paths: a Catmull-Rom spline through control points given in the frame of a
// segment from a start to an end point, so one list of points (the shape of a flight) serves
// any start and end. One object is both a position strategy (the point at a parameter) and an
// angle strategy (the turn of the tangent there), so one path moves and turns a flying movie.

#include "game/core/FlyAction.h"
#include "game/core/GameData.h"

#include <cstdint>
#include <vector>

// The curve itself, in the control points' own coordinates. Both views share one reference
// count: holding the object through either base, or both, keeps it alive, and the last release
// of any of them deletes it once.
class DoSplineCalcStrategy : public DoBaseStrategy<QZ::TPoint<float>>, public DoBaseStrategy<float> {
public:
    int32_t AddRef() override { return ++m_references; }
    int32_t Release() override {
        const int32_t count = --m_references;
        if (count == 0) delete this;
        return count;
    }
    int32_t GetReferenceCount() const { return m_references; }

    // The point for parameter t (0 = the first control point, 1 = the last); beyond 0..1 the
    // cubic of the end segment goes on. Without control points the previous point.
    bool Compute(QZ::TPoint<float>& value, float& t) override;
    // The tangent's angle atan2(x, y) at t; without control points the previous angle.
    bool Compute(float& value, float& t) override;

    // The segment whose cubic serves parameter t (n - 1 lies past the last point).
    int32_t SegmentOf(float t) const;
    const std::vector<QZ::TPoint<float>>& GetControlPoints() const { return m_points; }

protected:
    explicit DoSplineCalcStrategy(std::vector<QZ::TPoint<float>> points);
    ~DoSplineCalcStrategy() override = default;

    // Selects the segment of t (computing its cubic when it is not the one held) and gives the
    // curve parameter u within it; false without control points.
    bool Locate(float t, float& u);

    QZ::TPoint<float> m_k3, m_k2, m_k1, m_k0;
    std::vector<QZ::TPoint<float>> m_points;
    float m_span = 1.0f;
    float m_segmentLength = 1.0f;
    int32_t m_segment = -1;
    QZ::TPoint<float> m_position;
    float m_angle = 0.0f;

private:
    int32_t m_references = 0;
};

// The curve mapped onto the segment from start to end: a control point (x, y) lies at
// start + x d + y (-d.y, d.x) with d = end - start, so (0, 0) is the start, (1, 0) the end and
// y lifts the path sideways by that fraction of the segment's length.
class DoLineSplineStrategy : public DoSplineCalcStrategy {
public:
    static QZ::THolder<DoLineSplineStrategy> Create(QZ::TPoint<float> start, QZ::TPoint<float> end,
                                                    std::vector<QZ::TPoint<float>> points);

    bool Compute(QZ::TPoint<float>& value, float& t) override;
    // 2 pi - the curve's tangent angle + the segment's angle atan2(d.x, d.y): the rotation of a
    // mover along a path that runs from left to right.
    bool Compute(float& value, float& t) override;

private:
    DoLineSplineStrategy(QZ::TPoint<float> start, QZ::TPoint<float> end,
                         std::vector<QZ::TPoint<float>> points);

    float m_segmentAngle;
    QZ::TPoint<float> m_direction;
    QZ::TPoint<float> m_normal;
    QZ::TPoint<float> m_start;
};

// Moves a movie along a path of the game data between two points and turns it with the path's
// tangent; scale and opacity stay. Otherwise a plain fly action.
class CAnimalFlyAction : public CFlyAction {
public:
    static QZ::THolder<CAnimalFlyAction> Create(ZelvEngine::Handle_IMovie movie, float duration,
                                                const PathDef& path, QZ::TPoint<float> start,
                                                QZ::TPoint<float> end);

private:
    CAnimalFlyAction(ZelvEngine::Handle_IMovie movie, float duration) : CFlyAction(movie, duration) {}
};
