#pragma once
// Movie particle emitters: a small keyed particle system a movie carries by handle. An emitter
// runs for a fixed duration, spawns particles of its types along named curves and draws them
// as image quads. Curves are (time, value) keys with linear interpolation; normalised times
// run 0..1 over the emitter's duration or over a particle's lifetime.
//
// Emitters live in the EmitterManager, which owns them and their handle table; movies keep
// weak handles. Main thread only.

#include "engine/core/EngineString.h"
#include "engine/core/HandleTable.h"
#include "engine/core/Math.h"
#include "engine/effects/RPfxEffect.h"

#include <cstdint>
#include <map>
#include <vector>

namespace ZelvEngine {

class EmitterManager;

class KeyCurve {
public:
    struct Key {
        float time;
        float value;
    };
    void AddKey(float time, float value) { m_keys.push_back(Key{time, value}); }
    const std::vector<Key>& GetKeys() const { return m_keys; }
    // Linear between the last key at or before x and the first key after it; the last key's
    // value past the end. No keys: 0; before the first key: the first key's value.
    float Evaluate(float x) const;

private:
    std::vector<Key> m_keys;
};

// The same with a packed colour (0xRRGGBB) per key; each channel is interpolated on its own.
class ColorKeyCurve {
public:
    struct Key {
        float time;
        uint32_t rgb;
    };
    void AddKey(float time, uint32_t rgb) { m_keys.push_back(Key{time, rgb}); }
    // No keys: white; before the first key: the first key's colour.
    uint32_t Evaluate(float x) const;

private:
    std::vector<Key> m_keys;
};

// Curves by name; a missing curve evaluates to 0.
class CurveSet {
public:
    KeyCurve& operator[](const WString& name) { return m_curves[name]; }
    float Evaluate(const char16_t* name, float x) const;
    bool Has(const char16_t* name) const { return m_curves.count(name) != 0; }

private:
    std::map<WString, KeyCurve, std::less<>> m_curves;
};

struct MovieParticleType {
    float regX = 0.0f, regY = 0.0f;  // the image point that sits on the particle position
    bool additive = false;
    bool alignToVelocity = false;
    CurveSet curves;  // "Rate": particles per second over the emitter's normalised time
    int32_t burstCount = 0;
    RPfxImageFrame image;
    float lastSpawnTime = 0.0f;
    // Over the emitter's normalised time.
    KeyCurve lifetime, velocityX, velocityY, velocitySpread, startRotation, rotationSpread;
    // Over the particle's normalised age.
    KeyCurve gravity, spin, scale, alpha, attraction;
    ColorKeyCurve colour;
};

struct EmitterDefinition {
    float duration = 1.0f;  // seconds
    bool grid = false;
    int32_t gridColumns = 0;
    int32_t gridRows = 0;
    // "OffsetX", "OffsetY", "Width", "Height", "VelocityX", "VelocityY", "Gravity".
    CurveSet curves;
    std::vector<MovieParticleType> types;
};

struct MovieEmitterParticle {
    float x = 0.0f, y = 0.0f;
    float gravityVelocity = 0.0f;
    float vx = 0.0f, vy = 0.0f;
    float lifetime = 0.0f;
    float rotation = 0.0f;  // radians
    float age = 0.0f;
    float scale = 0.0f;
    uint32_t colour = 0;  // 0xRRGGBB
    float alpha = 0.0f;
    bool active = false;
    int32_t type = 0;
};

class MovieParticleEmitter : public EmitterDefinition {
public:
    // At most this many particle records: a runaway rate spawns no further.
    static constexpr size_t kMaxParticles = 10000;

    // Made by EmitterManager::CreateEmitter.
    MovieParticleEmitter(EmitterManager* manager, const EmitterDefinition& definition);

    // One step: false when the emitter has finished and destroyed itself (this object is
    // gone then). Nothing while the manager is paused.
    bool Update(float dt);
    // One quad per active particle, when visible.
    void Draw(const Matrix3& parentWorld, float parentOpacity, IPfxSpriteSink& sink) const;
    // Removes the emitter from its manager, which frees it.
    void Destroy();
    // True when a record was appended, false when a free one was reused (or none was made).
    bool SpawnParticle(int32_t type);

    const Handle_IMovie& GetHandle() const { return m_handle; }
    void SetHandle(const Handle_IMovie& handle) { m_handle = handle; }
    float GetX() const { return m_x; }
    float GetY() const { return m_y; }
    void SetPosition(float x, float y) {
        m_x = x;
        m_y = y;
    }
    float GetElapsed() const { return m_elapsed; }
    void SetStop(bool on) { m_stop = on; }
    bool GetStop() const { return m_stop; }
    void SetVisible(bool on) { m_visible = on; }
    bool GetVisible() const { return m_visible; }
    bool IsStarted() const { return m_started; }
    const std::vector<MovieEmitterParticle>& GetParticles() const { return m_particles; }
    int32_t GetFreeSlots() const { return m_freeSlots; }
    size_t CountActive() const;

    // The angle of a direction, 0 pointing up the screen; 0 for the zero vector.
    static float DirectionAngle(float x, float y);

private:
    // False when the particle died in this step.
    bool UpdateParticle(MovieEmitterParticle& p, float dt) const;

    EmitterManager* m_manager;  // owner
    std::vector<MovieEmitterParticle> m_particles;
    Handle_IMovie m_handle;
    float m_x = 0.0f, m_y = 0.0f;
    float m_gravityVelocity = 0.0f;
    float m_elapsed = 0.0f;
    float m_time = 0.0f;  // elapsed / duration
    int32_t m_freeSlots = 0;
    bool m_stop = false;
    bool m_visible = true;
    bool m_started = false;
};

}  // namespace ZelvEngine
