#pragma once
// The one way the game moves, scales, turns and fades a movie over time: a fly action reads each
// property from the movie, hands it with the progress t (0..1) to that property's value strategy
// and writes back what the strategy gives. Strategies are small shared objects so that screens
// can plug in their own curves (lines, splines, sines).

#include "engine/core/HandleTable.h"
#include "framework/Point.h"
#include "framework/RefCount.h"
#include "game/core/Action.h"

// A curve for one property. Compute writes the value at progress t and answers true, or leaves
// the value alone and answers false. The base writes nothing.
template <class T>
class DoBaseStrategy : public QZ::CRefCount {
public:
    virtual bool Compute(T& /*value*/, float& /*t*/) { return false; }
};

// Keeps whatever value the property has.
template <class T>
class DoNothingStrategy : public DoBaseStrategy<T> {
public:
    static QZ::THolder<DoNothingStrategy> Create() {
        return QZ::THolder<DoNothingStrategy>(new DoNothingStrategy());
    }
};

// A straight line: (1 - t) x from + t x to, per component for points.
template <class T>
class DoLineStrategy : public DoBaseStrategy<T> {
public:
    static QZ::THolder<DoLineStrategy> Create(T from, T to) {
        return QZ::THolder<DoLineStrategy>(new DoLineStrategy(from, to));
    }
    bool Compute(T& value, float& t) override;
    const T& GetFrom() const { return m_from; }
    const T& GetTo() const { return m_to; }

private:
    DoLineStrategy(T from, T to) : m_from(from), m_to(to) {}
    T m_from;
    T m_to;
};

template <>
inline bool DoLineStrategy<float>::Compute(float& value, float& t) {
    value = (1.0f - t) * m_from + t * m_to;
    return true;
}

template <>
inline bool DoLineStrategy<QZ::TPoint<float>>::Compute(QZ::TPoint<float>& value, float& t) {
    value.x = (1.0f - t) * m_from.x + t * m_to.x;
    value.y = (1.0f - t) * m_from.y + t * m_to.y;
    return true;
}

using PointStrategy = DoBaseStrategy<QZ::TPoint<float>>;
using FloatStrategy = DoBaseStrategy<float>;

// Animates a movie for a given duration: t = elapsed / duration, clamped to 1; reaching 1 ends
// the action. Each step passes position, scale, rotation and opacity, in this order, through
// their strategies; an empty strategy slot leaves its property alone. A movie that is gone ends
// the action at its next update without touching anything.
class CFlyAction : public CActionBase {
public:
    static QZ::THolder<CFlyAction> Create(ZelvEngine::Handle_IMovie movie, float duration,
                                          QZ::THolder<PointStrategy> position,
                                          QZ::THolder<PointStrategy> scale,
                                          QZ::THolder<FloatStrategy> rotation,
                                          QZ::THolder<FloatStrategy> opacity);

    void Update(float elapsed) override;

    void SetPositionStrategy(QZ::THolder<PointStrategy> strategy) { m_position = std::move(strategy); }
    void SetScaleStrategy(QZ::THolder<PointStrategy> strategy) { m_scale = std::move(strategy); }
    void SetRotationStrategy(QZ::THolder<FloatStrategy> strategy) { m_rotation = std::move(strategy); }
    void SetOpacityStrategy(QZ::THolder<FloatStrategy> strategy) { m_opacity = std::move(strategy); }

    float GetDuration() const { return m_duration; }
    float GetElapsed() const { return m_elapsed; }
    const ZelvEngine::Handle_IMovie& GetMovie() const { return m_movie; }

protected:
    CFlyAction(ZelvEngine::Handle_IMovie movie, float duration) : m_duration(duration), m_movie(movie) {}

private:
    float m_duration;
    float m_elapsed = 0.0f;
    QZ::THolder<PointStrategy> m_position;
    QZ::THolder<PointStrategy> m_scale;
    QZ::THolder<FloatStrategy> m_rotation;
    QZ::THolder<FloatStrategy> m_opacity;
    ZelvEngine::Handle_IMovie m_movie;
};
