#pragma once
// Particle effects: an RPfxEffect is a set of particle families, one per "Template" of an
// effect file. Each family owns its actions and groups them into behaviour blocks: actions run
// once when a particle is created, once when it dies, and timed layers whose actions run on
// every step while the particle's age lies in the layer's window [start, end). Emitter actions
// create particles of other families.
//
// Units: ages, lifetimes and layer times are seconds; positions are pixels in the effect's own
// coordinates, velocities pixels per second, rotations radians (positive turns clockwise on
// screen); colours and opacity run 0 to 1. Updates come in fixed steps of 1/60 s.
//
// Particle and value records are pooled per effect and go back to the heap only with the
// effect. Bad content cannot make an effect grow without limit: at most kMaxLiveParticles
// particles are alive at once, at most kMaxCreationsPerStep are created between two updates,
// and particle creation nests (emitters at creation time) at most kMaxCreationDepth deep;
// a creation beyond these limits makes nothing.
//
// Drawing and images go through small interfaces (IPfxSpriteSink, IPfxImageSource) so the
// effects need neither the sprite batch nor the image instances at compile time.
// Main thread only.

#include "engine/core/EngineString.h"
#include "engine/core/HandleTable.h"
#include "engine/core/Math.h"
#include "engine/render/RenderFlags.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace ZelvEngine {

class XmlNode;
class RPfxEffect;
class RPfxFamily;
struct RPfxParticle;

namespace Effects {
class RPfxActionBase;
}

// Blend modes a particle family draws with; the values are the sprite batch's BlendMode.
enum class PfxBlendMode : uint32_t { Alpha = RenderFlags::kAlpha, Additive = RenderFlags::kAdditive };

// One image a particle can show: what an image instance made from the named image definition
// reports of its texture.
struct RPfxImageFrame {
    WString imageName;
    uint32_t texture = 0;   // resource id of the texture; the frame keeps no reference
    float rect[4] = {};     // texture rectangle u0, v0, u1, v1
    Matrix3 textureMatrix;  // maps the unit quad centred on the origin onto the picture
};

// Resolves image definition names into frames (the scene supplies the implementation: the
// last image definition of that name, its texture through a temporary image instance).
class IPfxImageSource {
public:
    virtual ~IPfxImageSource() = default;
    // Fills frame (imageName included) and answers true; false when no frame can be made.
    virtual bool MakeImageFrame(const WString& imageName, RPfxImageFrame& frame) = 0;
};

// Where particles are drawn: one image quad each, as the sprite batch takes them.
class IPfxSpriteSink {
public:
    virtual ~IPfxSpriteSink() = default;
    // matrix maps the unit quad centred on the origin onto the screen; uvRect is u0, v0, u1,
    // v1; colour is ARGB with the opacity in the alpha byte.
    virtual void AddImageQuad(const Matrix3& matrix, const float uvRect[4], uint32_t textureId,
                              uint32_t colour, PfxBlendMode blend) = 0;
};

// The scene instance that plays an effect, as far as the actions need it.
class IPfxOwner {
public:
    virtual ~IPfxOwner() = default;
    // The owner's x and y in its parent's coordinates.
    virtual Vector2 GetEffectOwnerPosition() const = 0;
};

// Intrusive links of the particle lists.
struct PfxLink {
    PfxLink* prev = nullptr;  // towards the front
    PfxLink* next = nullptr;  // towards the back
};

// Per-particle state of one action (an emitter's next emission time, a frame counter).
struct RPfxParticleValue {
    const Effects::RPfxActionBase* action = nullptr;
    int32_t key = 0;
    float value = 0.0f;
    RPfxParticleValue* next = nullptr;
};

struct RPfxParticle : PfxLink {
    // Incremented whenever the record is taken from or returned to the free list: a stored
    // pointer plus generation names the particle only while both match.
    int32_t generation = 0;
    RPfxParticle* parent = nullptr;  // a record of the same effect; never freed before it
    int32_t parentGeneration = 0;
    RPfxFamily* family = nullptr;
    float lifetime = 1.0f;
    float age = 0.0f;
    float x = 0.0f, y = 0.0f;
    float vx = 0.0f, vy = 0.0f;
    float ax = 0.0f, ay = 0.0f;
    float targetX = 0.0f, targetY = 0.0f;
    float rotation = 0.0f;
    float scaleX = 1.0f, scaleY = 1.0f;
    float red = 1.0f, green = 1.0f, blue = 1.0f, alpha = 1.0f;
    int32_t frame = 0;  // index into the family's image frames, taken modulo their count
    RPfxParticleValue* values = nullptr;
    bool alive = false;
    bool dying = false;  // its destruction actions are running

    // The parent while it is still the particle that emitted this one, else null.
    RPfxParticle* GetLiveParent() const {
        return parent && parent->alive && parent->generation == parentGeneration ? parent : nullptr;
    }
};

// A particle pointer plus the generation it had when taken.
struct RPfxParticleRef {
    RPfxParticle* particle = nullptr;
    int32_t generation = 0;

    static RPfxParticleRef Of(RPfxParticle* p) {
        return p ? RPfxParticleRef{p, p->generation} : RPfxParticleRef{};
    }
    // The particle while it is still alive, else null.
    RPfxParticle* Get() const {
        return particle && particle->alive && particle->generation == generation ? particle : nullptr;
    }
};

// A behaviour block: the creation or destruction block, or one timed layer.
class RPfxLayer {
public:
    RPfxLayer(RPfxFamily* family, int32_t index, float startTime, float endTime);
    RPfxLayer(const RPfxLayer&) = delete;
    RPfxLayer& operator=(const RPfxLayer&) = delete;

    RPfxFamily* family;  // owner
    int32_t index;       // in the family's layer array; 0 for the two event blocks
    float startTime;
    float endTime;
    std::vector<Effects::RPfxActionBase*> actions;  // in the family's action array

    // The particles in this layer's window, newest at the front (timed layers only).
    PfxLink particles;  // sentinel: particles.next is the front, particles.prev the back
    bool IsEmpty() const { return particles.next == &particles; }
    void PushFront(RPfxParticle* p);
    size_t CountParticles() const;
};

class RPfxFamily {
public:
    explicit RPfxFamily(RPfxEffect* effect);
    // Destroys the actions.
    ~RPfxFamily();
    RPfxFamily(const RPfxFamily&) = delete;
    RPfxFamily& operator=(const RPfxFamily&) = delete;

    // A new particle emitted by parent (null for none): creation values, the parent's
    // position, the effect's target point; the creation block runs, the particle joins the
    // front of the first layer and that layer's actions run. Null when the effect's limits
    // refuse it or when it died during those actions.
    RPfxParticle* CreateParticle(RPfxParticle* parent);
    // Runs the destruction block and returns the record to the effect's free list. Nothing
    // for a particle that is not alive or whose destruction is already running.
    void DestroyParticle(RPfxParticle* p);
    // The root particle made by autoemit while it is alive, else null.
    RPfxParticle* GetSelectedParticle() const { return m_selected.Get(); }
    void SetSelectedParticle(RPfxParticle* p) { m_selected = RPfxParticleRef::Of(p); }

    // Advances every particle of the family by dt seconds.
    void Update(float dt);

    // Appends the frame of the named image through the effect's image source; false (and
    // nothing added) when there is none.
    bool AddImageFrame(const WString& imageName);

    RPfxEffect* GetEffect() const { return m_effect; }
    const WString& GetName() const { return m_name; }
    void SetName(WString name) { m_name = std::move(name); }
    float GetLifetime() const { return m_lifetime; }
    void SetLifetime(float seconds) { m_lifetime = seconds; }
    int32_t GetRegX() const { return m_regX; }
    int32_t GetRegY() const { return m_regY; }
    void SetRegistration(int32_t x, int32_t y) {
        m_regX = x;
        m_regY = y;
    }
    bool IsAutoEmit() const { return m_autoEmit; }
    void SetAutoEmit(bool on) { m_autoEmit = on; }
    bool IsAdditive() const { return m_additive; }
    void SetAdditive(bool on) { m_additive = on; }

    std::vector<RPfxImageFrame>& ImageFrames() { return m_frames; }
    const std::vector<RPfxImageFrame>& ImageFrames() const { return m_frames; }
    // Every action of the family, owned; an action's index is its position here.
    const std::vector<Effects::RPfxActionBase*>& GetActions() const { return m_actions; }
    // Takes ownership and gives the action the next index.
    void AddAction(Effects::RPfxActionBase* action);

    RPfxLayer& CreationBlock() { return m_creation; }
    RPfxLayer& DestructionBlock() { return m_destruction; }
    const RPfxLayer& CreationBlock() const { return m_creation; }
    const RPfxLayer& DestructionBlock() const { return m_destruction; }
    // Timed layers in time order; never empty once the family is built.
    const std::vector<std::unique_ptr<RPfxLayer>>& GetLayers() const { return m_layers; }
    RPfxLayer& AddLayer(float startTime, float endTime);

    // Particles currently alive in the family's layers.
    size_t CountParticles() const;

private:
    void RunEventBlock(RPfxLayer& block, RPfxParticle* p, int32_t generation);

    RPfxEffect* m_effect;  // owner
    WString m_name;
    float m_lifetime = 1.0f;
    int32_t m_regX = 0;
    int32_t m_regY = 0;
    bool m_autoEmit = false;
    bool m_additive = true;
    std::vector<RPfxImageFrame> m_frames;
    std::vector<Effects::RPfxActionBase*> m_actions;  // owned
    RPfxLayer m_creation;
    RPfxLayer m_destruction;
    std::vector<std::unique_ptr<RPfxLayer>> m_layers;
    RPfxParticleRef m_selected;
};

class RPfxEffect {
public:
    static constexpr int32_t kMaxLiveParticles = 10000;
    static constexpr int32_t kMaxCreationsPerStep = 10000;
    static constexpr int32_t kMaxCreationDepth = 16;
    // The end of the last layer: "for ever" (the float with the bits 0x7EFFFFFF).
    static const float kEndOfTime;
    // The step of event blocks and of the first layer at creation.
    static constexpr float kStep = 1.0f / 60.0f;

    RPfxEffect() = default;
    ~RPfxEffect() { Destroy(); }
    RPfxEffect(const RPfxEffect&) = delete;
    RPfxEffect& operator=(const RPfxEffect&) = delete;

    // Builds a prototype from a "ParticleEffect" element; images (may be null) resolves the
    // families' image names during the build and is not kept. Never fails: unknown attributes
    // and elements, disabled items and unknown actions are skipped.
    static std::unique_ptr<RPfxEffect> Load(const XmlNode& particleEffect, WString name,
                                            IPfxImageSource* images);

    // A new copy with its own actions and, for every autoemit family, a new root particle;
    // null when an action cannot be created. The copy has no owner.
    std::unique_ptr<RPfxEffect> Clone() const;

    // Advances every family by dt seconds; true while particles are alive.
    bool Update(float dt);
    // Draws every particle of each family that has image frames: world maps the effect's
    // coordinates to the screen, opacity (0..1) scales every particle's alpha.
    void Draw(const Matrix3& world, float opacity, IPfxSpriteSink& sink) const;

    // The first family of that name, compared without regard to case; null when none.
    RPfxFamily* FindFamily(WStringView name) const;
    // Destroys the families with their actions and frees every record.
    void Destroy();

    const WString& GetName() const { return m_name; }
    const std::vector<std::unique_ptr<RPfxFamily>>& GetFamilies() const { return m_families; }
    RPfxFamily& AddFamily();
    int32_t GetLiveCount() const { return m_liveCount; }

    float GetTargetX() const { return m_targetX; }
    float GetTargetY() const { return m_targetY; }
    void SetTarget(float x, float y) {
        m_targetX = x;
        m_targetY = y;
    }

    // The instance that plays the effect: its handle, and its position reader (not owned;
    // the owner owns this effect and outlives it). Either may be empty.
    void SetOwner(const Handle_IMovie& handle, const IPfxOwner* owner) {
        m_owner = handle;
        m_ownerView = owner;
    }
    const Handle_IMovie& GetOwner() const { return m_owner; }
    // The owner's position, or 0, 0 without one (or once its handle no longer resolves).
    Vector2 GetOwnerPosition() const;

    // The image source while the effect is being built, else null.
    IPfxImageSource* GetImageSource() const { return m_images; }

    // Pools, for the families and the actions.
    bool CanCreateParticle() const;
    RPfxParticle* AcquireParticle();
    void ReleaseParticle(RPfxParticle* p);
    RPfxParticleValue* AcquireValue();
    void ReleaseValues(RPfxParticle* p);
    // Creation nesting, kept by RPfxFamily::CreateParticle.
    int32_t& CreationDepth() { return m_creationDepth; }
    int32_t& CreationsThisStep() { return m_creationsThisStep; }

private:
    Handle_IMovie m_owner;
    const IPfxOwner* m_ownerView = nullptr;
    std::vector<std::unique_ptr<RPfxFamily>> m_families;
    std::vector<std::unique_ptr<RPfxParticle>> m_particleRecords;  // every record, owned
    std::vector<RPfxParticle*> m_freeParticles;
    std::vector<std::unique_ptr<RPfxParticleValue>> m_valueRecords;  // every record, owned
    RPfxParticleValue* m_freeValues = nullptr;
    int32_t m_liveCount = 0;
    int32_t m_creationDepth = 0;
    int32_t m_creationsThisStep = 0;
    float m_targetX = 0.0f;
    float m_targetY = 0.0f;
    WString m_name;
    IPfxImageSource* m_images = nullptr;  // not owned; set only while Load runs
};

}  // namespace ZelvEngine
