/*
 * Each action reads its curves from XML in Load, then evaluates them in Update at the given time
 * and writes the result into the particle. The move actions change the position or target point
 * directly, the velocity actions overwrite vx and vy, and the gravity actions add to ax and ay, so
 * gravities combine while the last velocity action to run wins. Points given in an origin frame go
 * through PlacePoint, except emitter and self moves, which also need the reference's scale and
 * rotation. Random spreads are drawn again on each update, so constant curves can still give
 * varying results.
 */
#include "engine/effects/RPfxMotionActions.h"

#include "engine/effects/RPfxEffect.h"
#include "engine/files/XmlNode.h"
#include "engine/scene/TextCompare.h"

#include <cmath>

namespace ZelvEngine {
namespace Effects {

ZELV_DEFINE_RCLASS(RPfxMovePositionAction, RPfxActionBase, ZELV_FACTORY(RPfxMovePositionAction))
ZELV_DEFINE_RCLASS(RPfxRandomMoveAction, RPfxActionBase, ZELV_FACTORY(RPfxRandomMoveAction))
ZELV_DEFINE_RCLASS(RPfxRandomMoveTargetAction, RPfxActionBase, ZELV_FACTORY(RPfxRandomMoveTargetAction))
ZELV_DEFINE_RCLASS(RPfxSetVelocityAction, RPfxActionBase, ZELV_FACTORY(RPfxSetVelocityAction))
ZELV_DEFINE_RCLASS(RPfxSetVelocityTowardAction, RPfxActionBase, ZELV_FACTORY(RPfxSetVelocityTowardAction))
ZELV_DEFINE_RCLASS(RPfxGravityAction, RPfxActionBase, ZELV_FACTORY(RPfxGravityAction))
ZELV_DEFINE_RCLASS(RPfxPointGravityAction, RPfxActionBase, ZELV_FACTORY(RPfxPointGravityAction))

namespace {

// With y pointing down, a positive angle turns clockwise on screen, in step with the direction
// convention: up (0, -1) turned by 90 degrees becomes (1, 0), which is also direction(90).
Vector2 Turn(Vector2 v, float radians) {
    const float c = std::cos(radians), s = std::sin(radians);
    return Vector2{v.x * c - v.y * s, v.x * s + v.y * c};
}

// A size of 100 with a count of 5 picks from -50, -25, 0, 25 and 50. A count of 1 must skip the
// division by count - 1 and stays at -50.
float GridOffset(float size, int32_t count) {
    if (count <= 0) return PfxRandom::Scale(size) - size / 2.0f;
    float offset = -size / 2.0f;
    if (count > 1) offset += size * static_cast<float>(PfxRandom::Int(count)) / static_cast<float>(count - 1);
    return offset;
}

// The point P in the frame, in the effect's coordinates; false when the frame's reference
// is gone.
bool PlacePoint(PfxOriginFrame frame, Vector2 point, const RPfxActionBase& action, const RPfxParticle& p,
                Vector2& out) {
    switch (frame) {
    case PfxOriginFrame::Effect: out = point; return true;
    case PfxOriginFrame::Emitter: {
        const RPfxParticle* parent = p.GetLiveParent();
        if (!parent) return false;
        out = Vector2{parent->x + point.x, parent->y + point.y};
        return true;
    }
    // Subtracting the owner's position turns a screen point into effect coordinates before the
    // target is added: point (10, 0), owner (100, 50) and target (30, 40) give (-60, -10).
    case PfxOriginFrame::Target: {
        const Vector2 owner = action.GetEffect()->GetOwnerPosition();
        out = Vector2{point.x - owner.x + p.targetX, point.y - owner.y + p.targetY};
        return true;
    }
    // Self has no meaning of its own here. The move action handles it before calling, and the pull
    // actions parse their frame with self disallowed.
    case PfxOriginFrame::Screen:
    case PfxOriginFrame::Self:
    default: {
        const Vector2 owner = action.GetEffect()->GetOwnerPosition();
        out = Vector2{point.x - owner.x, point.y - owner.y};
        return true;
    }
    }
}

}  // namespace

// ---- RPfxMovePositionAction ----

bool RPfxMovePositionAction::Load(const XmlNode& element) {
    RPfxActionBase::Load(element);
    ReadCurve(element, u"PosX", m_params.posX);
    ReadCurve(element, u"PosY", m_params.posY);
    m_params.frame = ParseOriginFrame(element.GetText(u"OriginFrame"), m_params.frame, /*allowSelf=*/true);
    // Text that matches none of the four names leaves the factors as they were, which is
    // PositionOnly on a fresh action.
    const WString& factors = element.GetText(u"OriginFrameFactors");
    if (EqualsIgnoringAsciiCase(factors, u"positiononly"))
        m_params.factors = Factors::PositionOnly;
    else if (EqualsIgnoringAsciiCase(factors, u"positionrotation"))
        m_params.factors = Factors::PositionRotation;
    else if (EqualsIgnoringAsciiCase(factors, u"positionscale"))
        m_params.factors = Factors::PositionScale;
    else if (EqualsIgnoringAsciiCase(factors, u"positionrotationscale"))
        m_params.factors = Factors::PositionRotationScale;
    return true;
}

void RPfxMovePositionAction::Update(RPfxParticle& p, float time, float /*dt*/) {
    const Vector2 point{m_params.posX.Evaluate(time), m_params.posY.Evaluate(time)};
    // These frames give an absolute place, so the factors play no part in them.
    if (m_params.frame != PfxOriginFrame::Emitter && m_params.frame != PfxOriginFrame::Self) {
        Vector2 placed;
        if (PlacePoint(m_params.frame, point, *this, p, placed)) {
            p.x = placed.x;
            p.y = placed.y;
        }
        return;
    }
    // In the self frame the particle is its own reference, so the point acts as a step: (5, 0)
    // moves it 5 to the right on every update, whatever dt is. In the emitter frame the particle
    // is pinned to its parent instead, and stays where it is once the parent is gone.
    const RPfxParticle* ref = m_params.frame == PfxOriginFrame::Self ? &p : p.GetLiveParent();
    if (!ref) return;
    Vector2 offset = point;
    // Scaling comes before turning so that it acts along the reference's own axes. Offset (10, 0)
    // with scale (2, 1) and a quarter turn ends at (0, 20); turning first would give (0, 10).
    if (m_params.factors == Factors::PositionScale || m_params.factors == Factors::PositionRotationScale) {
        offset.x *= ref->scaleX;
        offset.y *= ref->scaleY;
    }
    if (m_params.factors == Factors::PositionRotation || m_params.factors == Factors::PositionRotationScale)
        offset = Turn(offset, ref->rotation);
    const float x = ref->x + offset.x, y = ref->y + offset.y;
    p.x = x;
    p.y = y;
}

// ---- random moves ----

bool PfxRandomMoveBase::Load(const XmlNode& element) {
    RPfxActionBase::Load(element);
    ReadCurve(element, u"Width", m_params.width);
    ReadCurve(element, u"Height", m_params.height);
    ReadInt(element, u"GridPoints/X", m_params.gridX);
    ReadInt(element, u"GridPoints/Y", m_params.gridY);
    return true;
}

void PfxRandomMoveBase::CopyTo(RPfxActionBase& target) const {
    // The base part is copied for whatever target is passed. The parameters need the class test
    // because static_cast checks nothing at run time.
    RPfxActionBase::CopyTo(target);
    // Both actions share this base; copy only between actions of one class.
    if (target.GetClass() == GetClass()) static_cast<PfxRandomMoveBase&>(target).m_params = m_params;
}

// The axes are drawn independently, x first. Width 20 with 3 points and height 10 with 1 point
// give x as -10, 0 or 10 and y as -5.
Vector2 PfxRandomMoveBase::RandomOffset(float time) {
    const float w = m_params.width.Evaluate(time);
    const float h = m_params.height.Evaluate(time);
    const float dx = GridOffset(w, m_params.gridX);
    const float dy = GridOffset(h, m_params.gridY);
    return Vector2{dx, dy};
}

// The offset is not scaled by dt, so the spread over a second grows with the update rate. A grid
// count of 1 gives a steady drift of minus half the size per update.
void RPfxRandomMoveAction::Update(RPfxParticle& p, float time, float /*dt*/) {
    const Vector2 d = RandomOffset(time);
    p.x += d.x;
    p.y += d.y;
}

// The particle itself stays put; the change shows through actions that use the target frame, since
// PlacePoint reads targetX and targetY.
void RPfxRandomMoveTargetAction::Update(RPfxParticle& p, float time, float /*dt*/) {
    const Vector2 d = RandomOffset(time);
    p.targetX += d.x;
    p.targetY += d.y;
}

// ---- velocity and gravity ----

void PfxVectorParams::Load(const XmlNode& element) {
    RPfxActionBase::ParseParameter(element.GetText(u"Angle"), angle);
    RPfxActionBase::ParseParameter(element.GetText(u"AngleRand"), angleRand);
    RPfxActionBase::ParseParameter(element.GetText(u"Magnitude"), magnitude);
    RPfxActionBase::ParseParameter(element.GetText(u"MagnitudeRand"), magnitudeRand);
}

// Angle 90 and magnitude 10 without spreads give (10, 0). A spread wider than the magnitude can
// make m negative, which reverses the direction.
Vector2 PfxVectorParams::Evaluate(float time) {
    const float a = PfxRadians(PfxRandom::Jitter(angle.Evaluate(time), angleRand.Evaluate(time)));
    const float m = PfxRandom::Jitter(magnitude.Evaluate(time), magnitudeRand.Evaluate(time));
    const Vector2 d = PfxDirection(a);
    return Vector2{m * d.x, m * d.y};
}

bool RPfxSetVelocityAction::Load(const XmlNode& element) {
    RPfxActionBase::Load(element);
    m_params.Load(element);
    return true;
}

// Replaces the whole velocity, including anything built up before this call.
void RPfxSetVelocityAction::Update(RPfxParticle& p, float time, float /*dt*/) {
    const Vector2 v = m_params.Evaluate(time);
    p.vx = v.x;
    p.vy = v.y;
}

bool RPfxGravityAction::Load(const XmlNode& element) {
    RPfxActionBase::Load(element);
    m_params.Load(element);
    return true;
}

void RPfxGravityAction::Update(RPfxParticle& p, float time, float /*dt*/) {
    const Vector2 a = m_params.Evaluate(time);
    p.ax += a.x;
    p.ay += a.y;
}

// ---- pulls towards a point ----

void PfxPointParams::Load(const XmlNode& element) {
    RPfxActionBase::ParseParameter(element.GetText(u"PosX"), posX);
    RPfxActionBase::ParseParameter(element.GetText(u"PosY"), posY);
    RPfxActionBase::ParseParameter(element.GetText(u"Magnitude"), magnitude);
    RPfxActionBase::ParseParameter(element.GetText(u"MagnitudeRand"), magnitudeRand);
    RPfxActionBase::ParseParameter(element.GetText(u"RadialMagnitude"), radialMagnitude);
    frame = ParseOriginFrame(element.GetText(u"OriginFrame"), frame, /*allowSelf=*/false);
}

// On success both outputs are set; on false neither is written, so callers must stop there. A
// particle at (0, 0) with the point at (30, 40) has distance 50, and m = 10 gives a pull of (6,
// 8). A distance that is infinite or not a number gives a zero pull too.
bool PfxPointParams::Evaluate(const RPfxActionBase& action, const RPfxParticle& p, float time, Vector2& pull,
                              float& distance) {
    Vector2 point;
    if (!PlacePoint(frame, Vector2{posX.Evaluate(time), posY.Evaluate(time)}, action, p, point)) return false;
    const float dx = point.x - p.x, dy = point.y - p.y;
    distance = std::sqrt(dx * dx + dy * dy);
    // The radial curve is read at the distance, not at the time, so it shapes the pull by how far
    // away the particle is.
    const float m = PfxRandom::Jitter(magnitude.Evaluate(time), magnitudeRand.Evaluate(time)) *
                    radialMagnitude.Evaluate(distance);
    // A particle on the point has no direction to go.
    if (distance > 0.0f && std::isfinite(distance))
        pull = Vector2{m * dx / distance, m * dy / distance};
    else
        pull = Vector2{};
    return true;
}

bool RPfxSetVelocityTowardAction::Load(const XmlNode& element) {
    RPfxActionBase::Load(element);
    m_params.point.Load(element);
    ReadFloat(element, u"AutoDestroyDistance", m_params.autoDestroyDistance);
    return true;
}

void RPfxSetVelocityTowardAction::Update(RPfxParticle& p, float time, float /*dt*/) {
    Vector2 pull;
    float distance = 0.0f;
    if (!m_params.point.Evaluate(*this, p, time, pull, distance)) return;
    p.vx = pull.x;
    p.vy = pull.y;
    // Destruction comes last so that p is not touched after it has been handed to the family.
    if (m_params.autoDestroyDistance > 0.0f && distance <= m_params.autoDestroyDistance)
        p.family->DestroyParticle(&p);
}

bool RPfxPointGravityAction::Load(const XmlNode& element) {
    RPfxActionBase::Load(element);
    m_params.Load(element);
    return true;
}

// Without a live parent in the emitter frame, the acceleration gathered so far is left alone.
void RPfxPointGravityAction::Update(RPfxParticle& p, float time, float /*dt*/) {
    Vector2 pull;
    float distance = 0.0f;
    if (!m_params.Evaluate(*this, p, time, pull, distance)) return;
    p.ax += pull.x;
    p.ay += pull.y;
}

}  // namespace Effects
}  // namespace ZelvEngine
