#include "engine/effects/RPfxEmitterActions.h"

#include "engine/effects/EffectLibrary.h"
#include "engine/effects/RPfxEffect.h"
#include "engine/files/XmlNode.h"

#include <cmath>
#include <limits>

namespace ZelvEngine {
namespace Effects {

ZELV_DEFINE_RCLASS(RPfxStreamEmitterAction, RPfxActionBase, ZELV_FACTORY(RPfxStreamEmitterAction))
ZELV_DEFINE_RCLASS(RPfxExplosionEmitterAction, RPfxActionBase, ZELV_FACTORY(RPfxExplosionEmitterAction))

namespace {

constexpr float kNever = std::numeric_limits<float>::infinity();

RPfxFamily* ResolveFamily(RPfxFamily*& cache, const RPfxActionBase& action, const WString& name) {
    if (!cache) {
        if (RPfxEffect* effect = action.GetEffect()) cache = effect->FindFamily(name);
    }
    return cache;
}

// Moves the next emission time on by interval. An interval that would never pass the age
// (0, negative, infinite, not a number) ends the emissions, as a rate of 0 does.
void Advance(float& next, float interval) {
    if (interval > 0.0f && std::isfinite(interval))
        next += interval;
    else
        next = kNever;
}

// Runs emit while the next emission time has come and the effect may still create particles
// for p (its record not reused meanwhile), moving the time on by interval after each. emit
// gets that test too, for a burst that must stop part-way.
template <class Emit>
void EmitWhileDue(RPfxEffect& effect, RPfxParticle& p, float& next, float interval, Emit emit) {
    const int32_t generation = p.generation;
    const auto canEmit = [&] { return effect.CanCreateParticle() && p.generation == generation; };
    while (next <= p.age && canEmit()) {
        emit(canEmit);
        Advance(next, interval);
    }
}

}  // namespace

// ---- RPfxStreamEmitterAction ----

bool RPfxStreamEmitterAction::Load(const XmlNode& element) {
    RPfxActionBase::Load(element);
    ReadText(element, u"ParticleType", m_params.particleType);
    ReadCurve(element, u"Rate", m_params.rate);
    ReadFloat(element, u"SoftwareRateMultiplier", m_params.softwareRateMultiplier);
    return true;
}

void RPfxStreamEmitterAction::Update(RPfxParticle& p, float time, float /*dt*/) {
    RPfxFamily* family = ResolveFamily(m_target, *this, m_params.particleType);
    if (!family) return;
    RPfxEffect& effect = *GetEffect();
    float rate = m_params.rate.Evaluate(time);
    const EffectLibrary* library = EffectLibrary::Get();
    if (library && library->IsSoftwareRendering()) rate *= m_params.softwareRateMultiplier;
    const float interval = rate > 0.0f ? 1.0f / rate : kNever;
    float& next = RPfxAction::FindParameter(p, effect, this, 0, p.age);
    // The effect's creation limits end the loop even when the interval is too small to
    // move the next time on.
    EmitWhileDue(effect, p, next, interval, [&](const auto&) { family->CreateParticle(&p); });
}

// ---- RPfxExplosionEmitterAction ----

bool RPfxExplosionEmitterAction::Load(const XmlNode& element) {
    RPfxActionBase::Load(element);
    ReadText(element, u"ParticleType", m_params.particleType);
    ReadCurve(element, u"Interval", m_params.interval);
    ReadInt(element, u"MinParticles", m_params.minParticles);
    ReadInt(element, u"MaxParticles", m_params.maxParticles);
    return true;
}

void RPfxExplosionEmitterAction::Update(RPfxParticle& p, float time, float /*dt*/) {
    RPfxFamily* family = ResolveFamily(m_target, *this, m_params.particleType);
    if (!family) return;
    RPfxEffect& effect = *GetEffect();
    const float interval = m_params.interval.Evaluate(time);
    float& next = RPfxAction::FindParameter(p, effect, this, 0, p.age);
    EmitWhileDue(effect, p, next, interval, [&](const auto& canEmit) {
        const double a = m_params.minParticles;
        const double b = m_params.maxParticles;
        const auto count = static_cast<int32_t>(a + (b - a) * PfxRandom::Unit());
        for (int32_t i = 0; i < count && canEmit(); ++i) family->CreateParticle(&p);
    });
}

}  // namespace Effects
}  // namespace ZelvEngine
