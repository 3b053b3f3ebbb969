#pragma once
// Actions that place and move particles: position, random offsets, velocity and
// acceleration. Angles in effect files are degrees; direction(a) = (sin a, -cos a), 0 up.
// Points ("PosX", "PosY") lie in an origin frame: "screen" (the point minus the owner's
// position), "effect" (as it is), "emitter" (relative to the live parent; nothing while the
// parent is gone), "target" (screen plus the particle's target point) and, for
// RPfxMovePositionAction only, "self".

#include "engine/effects/RPfxActionBase.h"

namespace ZelvEngine {
namespace Effects {

// How the reference's transform applies to the point in the emitter and self frames.
enum class PfxMoveFactors : int32_t { PositionOnly, PositionRotation, PositionScale, PositionRotationScale };

struct PfxMovePositionParams {
    PfxParam posX, posY;
    PfxOriginFrame frame = PfxOriginFrame::Screen;
    PfxMoveFactors factors = PfxMoveFactors::PositionOnly;
};

class RPfxMovePositionAction : public RPfxParamsAction<RPfxMovePositionAction, PfxMovePositionParams> {
    ZELV_DECLARE_RCLASS(RPfxMovePositionAction)

public:
    using Factors = PfxMoveFactors;

    bool Load(const XmlNode& element) override;
    void Update(RPfxParticle& p, float time, float dt) override;
};

// Random offsets, shared by the two random-move actions: with a grid count of 0 or less
// uniform in [-W/2, W/2), else one of the count grid points from -W/2 to W/2 (-W/2 for a
// count of 1). Not registered itself; both actions register with RPfxActionBase as parent.
class PfxRandomMoveBase : public RPfxActionBase {
public:
    struct Params {
        PfxParam width, height;
        int32_t gridX = 0, gridY = 0;
    };

    bool Load(const XmlNode& element) override;
    void CopyTo(RPfxActionBase& target) const override;
    Params& GetParams() { return m_params; }

protected:
    Vector2 RandomOffset(float time);

    Params m_params;
};

// Adds the offset to the particle's position on every call.
class RPfxRandomMoveAction : public PfxRandomMoveBase {
    ZELV_DECLARE_RCLASS(RPfxRandomMoveAction)

public:
    void Update(RPfxParticle& p, float time, float dt) override;
};

// Adds the offset to the particle's target point on every call.
class RPfxRandomMoveTargetAction : public PfxRandomMoveBase {
    ZELV_DECLARE_RCLASS(RPfxRandomMoveTargetAction)

public:
    void Update(RPfxParticle& p, float time, float dt) override;
};

// Angle, magnitude and their random spreads, shared by set-velocity and gravity.
struct PfxVectorParams {
    PfxParam angle, angleRand, magnitude, magnitudeRand;
    void Load(const XmlNode& element);
    // (magnitude +- spread) x direction(angle +- spread) at time.
    Vector2 Evaluate(float time);
};

class RPfxSetVelocityAction : public RPfxParamsAction<RPfxSetVelocityAction, PfxVectorParams> {
    ZELV_DECLARE_RCLASS(RPfxSetVelocityAction)

public:
    bool Load(const XmlNode& element) override;
    void Update(RPfxParticle& p, float time, float dt) override;
};

class RPfxGravityAction : public RPfxParamsAction<RPfxGravityAction, PfxVectorParams> {
    ZELV_DECLARE_RCLASS(RPfxGravityAction)

public:
    bool Load(const XmlNode& element) override;
    void Update(RPfxParticle& p, float time, float dt) override;
};

// A point and a pull towards it, shared by set-velocity-toward and point gravity:
// m = (Magnitude +- MagnitudeRand) x RadialMagnitude(distance), along the unit vector to the
// point (a particle on the point gets no direction, and so no pull).
struct PfxPointParams {
    PfxParam posX, posY, magnitude, magnitudeRand, radialMagnitude;
    PfxOriginFrame frame = PfxOriginFrame::Screen;
    void Load(const XmlNode& element);
    // False while the frame's reference is missing (an emitter frame without a live parent).
    bool Evaluate(const RPfxActionBase& action, const RPfxParticle& p, float time, Vector2& pull,
                  float& distance);
};

struct PfxSetVelocityTowardParams {
    PfxPointParams point;
    float autoDestroyDistance = 0.0f;
};

class RPfxSetVelocityTowardAction
    : public RPfxParamsAction<RPfxSetVelocityTowardAction, PfxSetVelocityTowardParams> {
    ZELV_DECLARE_RCLASS(RPfxSetVelocityTowardAction)

public:
    bool Load(const XmlNode& element) override;
    // Sets the velocity to the pull; then, with AutoDestroyDistance above 0, destroys a
    // particle at most that far from the point.
    void Update(RPfxParticle& p, float time, float dt) override;
};

class RPfxPointGravityAction : public RPfxParamsAction<RPfxPointGravityAction, PfxPointParams> {
    ZELV_DECLARE_RCLASS(RPfxPointGravityAction)

public:
    bool Load(const XmlNode& element) override;
    // Adds the pull to the acceleration.
    void Update(RPfxParticle& p, float time, float dt) override;
};

}  // namespace Effects
}  // namespace ZelvEngine
