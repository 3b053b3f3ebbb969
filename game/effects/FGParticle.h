#pragma once
// The game's own particle system: one emitter with a pool of 1000 particles simulated in 2-D
// and drawn in one call as textured point sprites, configured from a ".fgp" file
// (CFGParticleImpl), and the scene movie that embeds one, advances it every step and draws it
// in its place in the scene (CFGParticle, instance class "CFGParticle").

#include "engine/scene/InstanceMovie.h"
#include "game/core/GameClass.h"
#include "game/effects/FgpFile.h"

#include <cstddef>
#include <cstdint>

namespace platform::gpu {
class Texture;
}

namespace QZ::HGENS {

// a + r |a - b| with r drawn from the game's 15-bit generator over 0..1. With a > b the
// result lies in [a, 2a - b]: content writes a <= b.
float RandomRange(float a, float b);

class CFGParticleImpl {
public:
    using Params = FgpParams;
    using Segment = FgpSegment;
    using VelocityKey = FgpVelocityKey;

    static constexpr int32_t kMaxParticles = 1000;
    static constexpr int32_t kMaxRecords = kFgpMaxRecords;
    static constexpr uint32_t kPointVertexFormat = 0x64;  // pre-transformed, point size, diffuse
    static constexpr float kTurbulencePeriod = 0.1f;

    struct Particle {
        float x = 0, y = 0, size = 0, sizeRate = 0, vx = 0, vy = 0;
        float red = 0, green = 0, blue = 0, alpha = 0;  // 0..255
        float redRate = 0, greenRate = 0, blueRate = 0, alphaRate = 0;
        float lifetime = 0, age = 0;
        bool alive = false;
    };
    struct PointVertex {
        float x, y, z, rhw, size;
        uint32_t color;  // ARGB
    };
    static_assert(sizeof(PointVertex) == 24);

    CFGParticleImpl();

    // Copies a ".fgp" file's block and lists (see ReadFgp for what a damaged file keeps). False,
    // with everything unchanged, for bytes shorter than the parameter block.
    bool LoadFromMemory(const uint8_t* data, size_t size);
    // The default parameters.
    void ResetParams();
    // Moves the emitter; with deflectors following, the deflectors move by the whole-unit part
    // of the change.
    void SetPosition(float x, float y);
    // One simulation step of dt seconds (0 rebuilds the vertices without moving anything).
    void Update(float dt);
    // Draws the live particles as point sprites on the render manager's device (nothing while
    // inactive, empty, without a texture or while the device is lost).
    void Draw();
    // Maps every vertex position by the matrix (sizes stay).
    void TransformVertices(const ZelvEngine::Matrix3& matrix);

    const Params& GetParams() const { return params; }
    int32_t GetLiveCount() const { return liveCount; }
    const PointVertex* GetVertices() const { return vertices; }
    const Particle& GetParticle(int32_t slot) const { return pool[slot]; }
    float LongestLifetime() const {
        return params.lifeBase > params.lifeOther ? params.lifeBase : params.lifeOther;
    }

    bool deflectorsFollow = false;
    bool active = true;
    bool emitting = true;
    Params params;
    float emitterX = 0.0f, emitterY = 0.0f;
    VelocityKey keys[kMaxRecords];
    int32_t keyCount = 1;
    Segment deflectors[kMaxRecords];
    int32_t deflectorCount = 0;
    Segment emitters[kMaxRecords];
    int32_t emitterCount = 0;
    PointVertex vertices[kMaxParticles];
    int32_t liveCount = 0;
    Particle pool[kMaxParticles];
    platform::gpu::Texture* texture = nullptr;  // not owned; set just before each draw
    float turbulenceTimer = 0.0f;
    float emissionAccumulator = 0.0f;
    bool blendFiltering = true;

private:
    void SpawnParticle(Particle& p);
    void SpreadVelocity(Particle& p);
    void EmitPosition(float& x, float& y);
    void Turbulence(Particle& p);
    void MoveParticle(Particle& p, float dt);
    static PointVertex MakeVertex(const Particle& p);
};

}  // namespace QZ::HGENS

class CFGParticle : public ZelvEngine::Instance_Movie, public ZelvEngine::IInstanceEventHandler {
    GAME_DECLARE_CLASS(CFGParticle)

    static constexpr float kStep = 1.0f / 60.0f;

    CFGParticle() = default;
    ~CFGParticle() override;

    void Init(const ZelvEngine::WString& name) override;
    // Its particles reach beyond its bounds (a childless movie's are a point): never culled.
    bool IsCullable() const override { return false; }
    void Render(const ZelvEngine::Matrix3& parentWorld, float parentOpacity) override;
    void OnUpdate(const ZelvEngine::Handle_IMovie& movie) override;

    // Reads the whole file through the file manager; a missing or empty file changes nothing.
    bool Load(const ZelvEngine::WString& fileName);
    // The texture of an image name, kept by its resource id.
    void SetTexture(const ZelvEngine::WString& imageName);
    // Emits for t more seconds, lets the particles die out and removes itself.
    void SetEmitTime(float seconds);
    virtual void SetActive(bool on);

    QZ::HGENS::CFGParticleImpl& GetSystem() { return m_system; }
    float GetTimeLeft() const { return m_timeLeft; }
    int32_t GetTextureId() const { return m_textureId; }

    // Set directly by the owners.
    bool drawChildren = false;
    bool localSpace = true;

private:
    QZ::HGENS::CFGParticleImpl m_system;
    bool m_updatedSinceDrawn = false;
    float m_timeLeft = 0.0f;
    bool m_drawnOnce = false;
    int32_t m_textureId = 0;  // one reference on the resource, 0 for none
};
