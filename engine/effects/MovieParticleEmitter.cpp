#include "engine/effects/MovieParticleEmitter.h"

#include "engine/core/Random.h"
#include "engine/effects/EmitterManager.h"

#include <algorithm>
#include <cmath>

namespace ZelvEngine {

namespace {

// A fresh 15-bit draw scaled to 0..1.
float Unit15() { return static_cast<float>(Rand15::EffectsInstance().Next()) / 32767.0f; }

// p: the last key at or before x; q: the first key after it (null where there is none).
template <class Key>
void BracketKeys(const std::vector<Key>& keys, float x, const Key*& p, const Key*& q) {
    for (const Key& k : keys) {
        if (k.time <= x) p = &k;
    }
    for (const Key& k : keys) {
        if (k.time > x) {
            q = &k;
            break;
        }
    }
}

float Clamp01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

}  // namespace

// ---- curves ----

float KeyCurve::Evaluate(float x) const {
    if (m_keys.empty()) return 0.0f;
    const Key* p = nullptr;
    const Key* q = nullptr;
    BracketKeys(m_keys, x, p, q);
    if (!p) return m_keys.front().value;
    if (!q) return p->value;
    const float b = (x - p->time) / (q->time - p->time);
    return (1.0f - b) * p->value + b * q->value;
}

uint32_t ColorKeyCurve::Evaluate(float x) const {
    if (m_keys.empty()) return 0xFFFFFFu;
    const Key* p = nullptr;
    const Key* q = nullptr;
    BracketKeys(m_keys, x, p, q);
    if (!p) return m_keys.front().rgb & 0xFFFFFFu;
    if (!q) return p->rgb & 0xFFFFFFu;
    const float b = (x - p->time) / (q->time - p->time);
    uint32_t out = 0;
    for (int shift = 16; shift >= 0; shift -= 8) {
        const float pc = static_cast<float>((p->rgb >> shift) & 0xFFu);
        const float qc = static_cast<float>((q->rgb >> shift) & 0xFFu);
        int32_t c = static_cast<int32_t>(b * qc) + static_cast<int32_t>((1.0f - b) * pc);
        c = std::clamp(c, 0, 255);
        out |= static_cast<uint32_t>(c) << shift;
    }
    return out;
}

float CurveSet::Evaluate(const char16_t* name, float x) const {
    auto it = m_curves.find(WStringView(name));
    return it == m_curves.end() ? 0.0f : it->second.Evaluate(x);
}

// ---- emitter ----

MovieParticleEmitter::MovieParticleEmitter(EmitterManager* manager, const EmitterDefinition& definition)
    : EmitterDefinition(definition), m_manager(manager) {
    for (MovieParticleType& type : types) type.lastSpawnTime = 0.0f;
}

float MovieParticleEmitter::DirectionAngle(float x, float y) {
    const float length = std::sqrt(x * x + y * y);
    if (!(length > 0.0f) || !std::isfinite(length)) return 0.0f;
    x /= length;
    y /= length;
    // A vertical vector: atan of an infinite ratio gives the same result without dividing by 0.
    const float ratio = x != 0.0f ? y / x : (y > 0.0f ? INFINITY : -INFINITY);
    return x >= 0.0f ? std::atan(ratio) + 1.570795f : std::atan(ratio) - 1.570795f;
}

size_t MovieParticleEmitter::CountActive() const {
    return static_cast<size_t>(std::count_if(m_particles.begin(), m_particles.end(),
                                             [](const MovieEmitterParticle& p) { return p.active; }));
}

bool MovieParticleEmitter::UpdateParticle(MovieEmitterParticle& p, float dt) const {
    p.age += dt;
    const bool dies = p.age >= p.lifetime;
    if (dies) p.active = false;
    const float u = p.lifetime > 0.0f ? p.age / p.lifetime : 1.0f;
    const MovieParticleType& type = types[static_cast<size_t>(p.type)];
    p.gravityVelocity += dt * type.gravity.Evaluate(u);
    const float a = type.attraction.Evaluate(u);
    float ax = 0.0f, ay = 0.0f;
    if (std::fabs(a) > 0.0f) {
        if (m_x - p.x != 0.0f) ax = -a * (m_x - p.x);
        if (m_y - p.y != 0.0f) ay = -a * (m_y - p.y);
    }
    p.vx += ax;
    p.vy += ay + p.gravityVelocity;
    p.x += dt * p.vx;
    p.y += dt * p.vy;
    if (type.alignToVelocity) {
        p.rotation = DirectionAngle(p.vx, p.vy);
    } else {
        p.rotation += dt * type.spin.Evaluate(u);
    }
    p.scale = type.scale.Evaluate(u);
    p.colour = type.colour.Evaluate(u);
    p.alpha = type.alpha.Evaluate(u);
    return !dies;
}

bool MovieParticleEmitter::Update(float dt) {
    if (m_manager->IsPaused()) return true;
    m_elapsed += dt;
    m_time = duration > 0.0f ? m_elapsed / duration : 1.0f;

    for (MovieEmitterParticle& p : m_particles) {
        if (p.active && !UpdateParticle(p, dt)) ++m_freeSlots;
    }

    if (m_elapsed >= duration || m_stop) {
        if (static_cast<size_t>(m_freeSlots) == m_particles.size()) {
            Destroy();
            return false;
        }
        return true;
    }

    if (!m_started) {
        m_started = true;
        for (size_t t = 0; t < types.size(); ++t) {
            for (int32_t i = 0; i < types[t].burstCount; ++i) SpawnParticle(static_cast<int32_t>(t));
        }
    }
    for (size_t t = 0; t < types.size(); ++t) {
        MovieParticleType& type = types[t];
        const float rate = type.curves.Evaluate(u"Rate", m_time);
        // A rate that is not positive spawns nothing (its interval would never be used up).
        if (!(rate > 0.0f) || !std::isfinite(rate)) continue;
        const float interval = 1.0f / rate;
        while (interval <= m_elapsed - type.lastSpawnTime) {
            if (m_freeSlots == 0 && m_particles.size() >= kMaxParticles) {
                // Full: the backlog is dropped rather than spawned later all at once.
                type.lastSpawnTime = m_elapsed;
                break;
            }
            const float before = type.lastSpawnTime;
            SpawnParticle(static_cast<int32_t>(t));
            type.lastSpawnTime += interval;
            if (type.lastSpawnTime == before) break;  // an interval lost in the float's precision
        }
    }

    m_x += dt * curves.Evaluate(u"VelocityX", m_time);
    m_gravityVelocity += curves.Evaluate(u"Gravity", m_time);
    m_y += dt * (dt * m_gravityVelocity + curves.Evaluate(u"VelocityY", m_time));
    return true;
}

bool MovieParticleEmitter::SpawnParticle(int32_t typeIndex) {
    if (typeIndex < 0 || static_cast<size_t>(typeIndex) >= types.size()) return false;
    const float t = m_time;
    float x = m_x + curves.Evaluate(u"OffsetX", t);
    float y = m_y + curves.Evaluate(u"OffsetY", t);
    const float width = curves.Evaluate(u"Width", t);
    const float height = curves.Evaluate(u"Height", t);
    if (grid) {
        if (gridColumns > 1) {
            const uint32_t k = Random::EffectsInstance().Next() % static_cast<uint32_t>(gridColumns);
            x += -width / 2.0f + width * static_cast<float>(k) / static_cast<float>(gridColumns - 1);
        }
        if (gridRows > 1) {
            const uint32_t k = Random::EffectsInstance().Next() % static_cast<uint32_t>(gridRows);
            y += -height / 2.0f + height * static_cast<float>(k) / static_cast<float>(gridRows - 1);
        }
    } else {
        x += Unit15() * width * 0.5f;
        y += Unit15() * height * 0.5f;
    }

    MovieEmitterParticle* record = nullptr;
    bool appended = false;
    if (m_freeSlots > 0) {
        for (MovieEmitterParticle& p : m_particles) {
            if (!p.active) {
                record = &p;
                break;
            }
        }
        if (record) --m_freeSlots;
    }
    if (!record) {
        if (m_particles.size() >= kMaxParticles) return false;
        m_particles.emplace_back();
        record = &m_particles.back();
        appended = true;
    }

    const MovieParticleType& type = types[static_cast<size_t>(typeIndex)];
    MovieEmitterParticle& p = *record;
    p = MovieEmitterParticle{};
    p.type = typeIndex;
    p.lifetime = type.lifetime.Evaluate(t);
    p.x = x;
    p.y = y;
    p.vx = type.velocityX.Evaluate(t);
    p.vy = type.velocityY.Evaluate(t);
    const float spread = type.velocitySpread.Evaluate(t);
    if (spread > 0.0f) {
        p.vx += spread * (Unit15() - 0.5f);
        p.vy += spread * (Unit15() - 0.5f);
    }
    p.rotation = type.startRotation.Evaluate(t) + Unit15() * type.rotationSpread.Evaluate(t);
    if (type.alignToVelocity) p.rotation = DirectionAngle(p.vx, p.vy);
    p.active = true;
    return appended;
}

void MovieParticleEmitter::Draw(const Matrix3& parentWorld, float parentOpacity, IPfxSpriteSink& sink) const {
    if (!m_visible) return;
    for (const MovieEmitterParticle& p : m_particles) {
        if (!p.active) continue;
        const MovieParticleType& type = types[static_cast<size_t>(p.type)];
        Matrix3 m = Matrix3::Multiply(Matrix3::Translation(-type.regX, -type.regY), type.image.textureMatrix);
        Matrix3 rotation;
        rotation.SetRotation(p.rotation);
        m = Matrix3::Multiply(rotation, m);
        Matrix3 scale;
        scale.SetIdentity();
        scale.m[0][0] = scale.m[1][1] = p.scale;
        m = Matrix3::Multiply(scale, m);
        m = Matrix3::Multiply(Matrix3::Translation(p.x, p.y), m);
        m = Matrix3::Multiply(parentWorld, m);
        // Curves may run past 1: the alpha byte must not spill into the colour.
        const uint32_t a = static_cast<uint32_t>(Clamp01(p.alpha) * 255.0f * Clamp01(parentOpacity));
        const uint32_t colour = (a << 24) | (p.colour & 0xFFFFFFu);
        sink.AddImageQuad(m, type.image.rect, type.image.texture, colour,
                          type.additive ? PfxBlendMode::Additive : PfxBlendMode::Alpha);
    }
}

void MovieParticleEmitter::Destroy() { m_manager->Remove(this); }

}  // namespace ZelvEngine
