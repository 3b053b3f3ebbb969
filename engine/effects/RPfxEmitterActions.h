#pragma once
// Emitter actions: they create particles of another family (named by "ParticleType", looked
// up once found) with the running particle as parent. The next emission time is a value of
// the running particle, first set to its age, so the first emission happens on its first
// update.

#include "engine/effects/RPfxActionBase.h"

namespace ZelvEngine {
namespace Effects {

struct PfxStreamEmitterParams {
    WString particleType;
    PfxParam rate;
    float softwareRateMultiplier = 1.0f;
};

// "Rate" particles per second (times "SoftwareRateMultiplier" on a software device). A rate
// that gives no positive, finite interval (0, negative, infinite) emits once and then never.
class RPfxStreamEmitterAction : public RPfxParamsAction<RPfxStreamEmitterAction, PfxStreamEmitterParams> {
    ZELV_DECLARE_RCLASS(RPfxStreamEmitterAction)

public:
    bool Load(const XmlNode& element) override;
    void Update(RPfxParticle& p, float time, float dt) override;

private:
    RPfxFamily* m_target = nullptr;  // cache; a family of the same effect
};

struct PfxExplosionEmitterParams {
    WString particleType;
    PfxParam interval;
    int32_t minParticles = 0;
    int32_t maxParticles = 0;
};

// Bursts of truncate(rand-range("MinParticles", "MaxParticles")) particles every "Interval"
// seconds. An interval that is not positive and finite bursts once and then never.
class RPfxExplosionEmitterAction
    : public RPfxParamsAction<RPfxExplosionEmitterAction, PfxExplosionEmitterParams> {
    ZELV_DECLARE_RCLASS(RPfxExplosionEmitterAction)

public:
    bool Load(const XmlNode& element) override;
    void Update(RPfxParticle& p, float time, float dt) override;

private:
    RPfxFamily* m_target = nullptr;  // cache; a family of the same effect
};

}  // namespace Effects
}  // namespace ZelvEngine
