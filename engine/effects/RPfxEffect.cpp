#include "engine/effects/RPfxEffect.h"

#include "engine/effects/RPfxActionBase.h"
#include "engine/scene/TextCompare.h"

#include <bit>
#include <cmath>

namespace ZelvEngine {

using Effects::RPfxActionBase;

const float RPfxEffect::kEndOfTime = std::bit_cast<float>(uint32_t{0x7EFFFFFF});

namespace {

void Unlink(PfxLink* node) {
    if (!node->prev) return;  // not in a list (a particle still being created)
    node->prev->next = node->next;
    node->next->prev = node->prev;
    node->prev = node->next = nullptr;
}

// Inserts node right in front of (towards the list's front) before.
void InsertInFront(PfxLink* node, PfxLink* before) {
    node->prev = before->prev;
    node->next = before;
    before->prev->next = node;
    before->prev = node;
}

// One channel of a packed colour from a value already scaled to 0..255. Curves may overshoot
// (a value range beyond 0..1, a small opacity Range): clamp so a channel never spills into its
// neighbour.
uint8_t ColourByte(float scaled) {
    if (!(scaled > 0.0f)) return 0;
    if (scaled >= 255.0f) return 255;
    return static_cast<uint8_t>(scaled);
}

// The clock an action follows at creation and destruction: the parent's age for Emitter
// actions of a particle whose parent lives, else 0.
float EventTime(const RPfxActionBase* action, const RPfxParticle* p) {
    if (action->GetTimeSource() == RPfxActionBase::kEmitter) {
        if (const RPfxParticle* parent = p->GetLiveParent()) return parent->age;
    }
    return 0.0f;
}

}  // namespace

// ---- RPfxLayer ----

RPfxLayer::RPfxLayer(RPfxFamily* owner, int32_t layerIndex, float start, float end)
    : family(owner), index(layerIndex), startTime(start), endTime(end) {
    particles.prev = particles.next = &particles;
}

void RPfxLayer::PushFront(RPfxParticle* p) {
    p->prev = &particles;
    p->next = particles.next;
    particles.next->prev = p;
    particles.next = p;
}

size_t RPfxLayer::CountParticles() const {
    size_t n = 0;
    for (const PfxLink* l = particles.next; l != &particles; l = l->next) ++n;
    return n;
}

// ---- RPfxFamily ----

RPfxFamily::RPfxFamily(RPfxEffect* effect)
    : m_effect(effect), m_creation(this, 0, 0.0f, 0.0f), m_destruction(this, 0, 0.0f, 0.0f) {}

RPfxFamily::~RPfxFamily() {
    for (RPfxActionBase* action : m_actions) RObject::Destroy(action);
}

void RPfxFamily::AddAction(RPfxActionBase* action) {
    action->SetIndex(static_cast<int32_t>(m_actions.size()));
    action->SetFamily(this);
    m_actions.push_back(action);
}

RPfxLayer& RPfxFamily::AddLayer(float startTime, float endTime) {
    m_layers.push_back(
        std::make_unique<RPfxLayer>(this, static_cast<int32_t>(m_layers.size()), startTime, endTime));
    return *m_layers.back();
}

bool RPfxFamily::AddImageFrame(const WString& imageName) {
    IPfxImageSource* images = m_effect ? m_effect->GetImageSource() : nullptr;
    if (!images || imageName.empty()) return false;
    RPfxImageFrame frame;
    if (!images->MakeImageFrame(imageName, frame)) return false;
    frame.imageName = imageName;
    m_frames.push_back(std::move(frame));
    return true;
}

size_t RPfxFamily::CountParticles() const {
    size_t n = 0;
    for (const auto& layer : m_layers) n += layer->CountParticles();
    return n;
}

void RPfxFamily::RunEventBlock(RPfxLayer& block, RPfxParticle* p, int32_t generation) {
    for (RPfxActionBase* action : block.actions) {
        action->Update(*p, EventTime(action, p), RPfxEffect::kStep);
        if (p->generation != generation) return;
    }
}

RPfxParticle* RPfxFamily::CreateParticle(RPfxParticle* parent) {
    if (m_layers.empty() || !m_effect->CanCreateParticle()) return nullptr;
    RPfxParticle* p = m_effect->AcquireParticle();
    if (!p) return nullptr;
    ++m_effect->CreationsThisStep();

    const int32_t generation = p->generation;
    p->parent = parent;
    p->parentGeneration = parent ? parent->generation : 0;
    p->family = this;
    p->lifetime = m_lifetime;
    if (parent) {
        p->x = parent->x;
        p->y = parent->y;
    }
    p->targetX = m_effect->GetTargetX();
    p->targetY = m_effect->GetTargetY();

    // Emitters in these blocks create particles in turn; the depth count bounds the nesting.
    int32_t& depth = m_effect->CreationDepth();
    ++depth;
    RunEventBlock(m_creation, p, generation);
    // An action may destroy the particle before it joins a layer; it is then gone already.
    if (p->generation == generation) {
        RPfxLayer& first = *m_layers.front();
        first.PushFront(p);
        for (RPfxActionBase* action : first.actions) {
            action->Update(*p, EventTime(action, p), RPfxEffect::kStep);
            if (p->generation != generation) break;
        }
    }
    --depth;
    return p->generation == generation ? p : nullptr;
}

void RPfxFamily::DestroyParticle(RPfxParticle* p) {
    if (!p || !p->alive || p->dying || p->family != this) return;
    // The flag keeps an action of the destruction block from destroying the particle again.
    p->dying = true;
    for (RPfxActionBase* action : m_destruction.actions) {
        action->Update(*p, EventTime(action, p), RPfxEffect::kStep);
    }
    Unlink(p);
    m_effect->ReleaseParticle(p);
}

void RPfxFamily::Update(float dt) {
    const size_t layerCount = m_layers.size();
    for (size_t li = 0; li < layerCount; ++li) {
        RPfxLayer& layer = *m_layers[li];
        const bool last = li + 1 == layerCount;
        // Oldest first: from the back towards the front. A marker stands in front of the
        // particle being updated, so the walk goes on correctly whatever the actions do:
        // the particle may die or leave, and particles created meanwhile join the front,
        // which the walk reaches last.
        PfxLink marker;
        for (PfxLink* cur = layer.particles.prev; cur != &layer.particles;) {
            RPfxParticle* p = static_cast<RPfxParticle*>(cur);
            InsertInFront(&marker, p);

            p->age += dt;
            if (p->age >= p->lifetime) {
                DestroyParticle(p);
            } else if (p->age >= layer.endTime && !last) {
                Unlink(p);
                m_layers[li + 1]->PushFront(p);
                p->age -= dt;  // the next layer adds dt again in this same pass
            } else {
                p->ax = 0.0f;
                p->ay = 0.0f;
                const int32_t generation = p->generation;
                for (RPfxActionBase* action : layer.actions) {
                    float time = 0.0f;
                    if (action->GetTimeSource() == RPfxActionBase::kEmitter) {
                        if (const RPfxParticle* parent = p->GetLiveParent()) time = parent->age;
                    } else {
                        time = p->age - action->GetStartTime();
                    }
                    action->Update(*p, time, dt);
                    if (p->generation != generation) break;
                }
                if (p->generation == generation) {
                    p->vx += dt * p->ax;
                    p->vy += dt * p->ay;
                    p->x += dt * p->vx;
                    p->y += dt * p->vy;
                }
            }

            cur = marker.prev;
            Unlink(&marker);
        }
    }
}

// ---- RPfxEffect ----

RPfxFamily& RPfxEffect::AddFamily() {
    m_families.push_back(std::make_unique<RPfxFamily>(this));
    return *m_families.back();
}

Vector2 RPfxEffect::GetOwnerPosition() const {
    if (!m_ownerView) return Vector2{};
    if (m_owner.table && !m_owner.IsValid()) return Vector2{};
    return m_ownerView->GetEffectOwnerPosition();
}

bool RPfxEffect::CanCreateParticle() const {
    return m_liveCount < kMaxLiveParticles && m_creationsThisStep < kMaxCreationsPerStep &&
           m_creationDepth < kMaxCreationDepth;
}

RPfxParticle* RPfxEffect::AcquireParticle() {
    RPfxParticle* p;
    if (!m_freeParticles.empty()) {
        p = m_freeParticles.back();
        m_freeParticles.pop_back();
    } else {
        m_particleRecords.push_back(std::make_unique<RPfxParticle>());
        p = m_particleRecords.back().get();
    }
    ReleaseValues(p);
    const int32_t generation = p->generation + 1;
    *p = RPfxParticle{};
    p->generation = generation;
    p->alive = true;
    ++m_liveCount;
    return p;
}

void RPfxEffect::ReleaseParticle(RPfxParticle* p) {
    p->alive = false;
    p->dying = false;
    ++p->generation;
    --m_liveCount;
    m_freeParticles.push_back(p);
}

RPfxParticleValue* RPfxEffect::AcquireValue() {
    if (RPfxParticleValue* v = m_freeValues) {
        m_freeValues = v->next;
        *v = RPfxParticleValue{};
        return v;
    }
    m_valueRecords.push_back(std::make_unique<RPfxParticleValue>());
    return m_valueRecords.back().get();
}

void RPfxEffect::ReleaseValues(RPfxParticle* p) {
    while (RPfxParticleValue* v = p->values) {
        p->values = v->next;
        v->next = m_freeValues;
        m_freeValues = v;
    }
}

bool RPfxEffect::Update(float dt) {
    m_creationsThisStep = 0;
    for (auto& family : m_families) family->Update(dt);
    return m_liveCount > 0;
}

RPfxFamily* RPfxEffect::FindFamily(WStringView name) const {
    for (const auto& family : m_families) {
        if (EqualsIgnoringAsciiCase(family->GetName(), name)) return family.get();
    }
    return nullptr;
}

void RPfxEffect::Destroy() {
    m_families.clear();
    m_freeParticles.clear();
    m_particleRecords.clear();
    m_freeValues = nullptr;
    m_valueRecords.clear();
    m_liveCount = 0;
    m_name.clear();
}

std::unique_ptr<RPfxEffect> RPfxEffect::Clone() const {
    auto copy = std::make_unique<RPfxEffect>();
    copy->m_name = m_name;
    for (const auto& source : m_families) {
        RPfxFamily& family = copy->AddFamily();
        family.SetName(source->GetName());
        family.SetLifetime(source->GetLifetime());
        family.SetRegistration(source->GetRegX(), source->GetRegY());
        family.SetAutoEmit(source->IsAutoEmit());
        family.SetAdditive(source->IsAdditive());
        family.ImageFrames() = source->ImageFrames();
        for (const RPfxActionBase* action : source->GetActions()) {
            auto* made = instance_cast<RPfxActionBase>(action->GetClass()->Create());
            if (!made) return nullptr;
            action->CopyTo(*made);
            family.AddAction(made);
        }
        const auto& actions = family.GetActions();
        auto rebuild = [&actions](const RPfxLayer& from, RPfxLayer& to) {
            for (const RPfxActionBase* action : from.actions) {
                to.actions.push_back(actions[static_cast<size_t>(action->GetIndex())]);
            }
        };
        rebuild(source->CreationBlock(), family.CreationBlock());
        rebuild(source->DestructionBlock(), family.DestructionBlock());
        for (const auto& layer : source->GetLayers()) {
            rebuild(*layer, family.AddLayer(layer->startTime, layer->endTime));
        }
    }
    for (auto& family : copy->m_families) {
        if (family->IsAutoEmit()) family->SetSelectedParticle(family->CreateParticle(nullptr));
    }
    return copy;
}

void RPfxEffect::Draw(const Matrix3& world, float opacity, IPfxSpriteSink& sink) const {
    for (const auto& family : m_families) {
        const auto& frames = family->ImageFrames();
        if (frames.empty()) continue;
        const PfxBlendMode blend = family->IsAdditive() ? PfxBlendMode::Additive : PfxBlendMode::Alpha;
        const Matrix3 reg = Matrix3::Translation(-static_cast<float>(family->GetRegX()),
                                                 -static_cast<float>(family->GetRegY()));
        for (const auto& layer : family->GetLayers()) {
            for (const PfxLink* l = layer->particles.prev; l != &layer->particles; l = l->prev) {
                const auto* p = static_cast<const RPfxParticle*>(l);
                const RPfxImageFrame& frame = frames[static_cast<uint32_t>(p->frame) % frames.size()];
                Matrix3 scale;
                scale.SetIdentity();
                scale.m[0][0] = p->scaleX;
                scale.m[1][1] = p->scaleY;
                Matrix3 rotation;
                rotation.SetRotation(p->rotation);
                rotation.m[2][0] = p->x;
                rotation.m[2][1] = p->y;
                // Applied in order: texture matrix, registration, scale, rotation, position,
                // world.
                Matrix3 m = Matrix3::Multiply(reg, frame.textureMatrix);
                m = Matrix3::Multiply(scale, m);
                m = Matrix3::Multiply(rotation, m);
                m = Matrix3::Multiply(world, m);
                const uint32_t colour = (uint32_t{ColourByte(p->alpha * 255.0f * opacity)} << 24) |
                                        (uint32_t{ColourByte(p->red * 255.0f)} << 16) |
                                        (uint32_t{ColourByte(p->green * 255.0f)} << 8) |
                                        uint32_t{ColourByte(p->blue * 255.0f)};
                sink.AddImageQuad(m, frame.rect, frame.texture, colour, blend);
            }
        }
    }
}

}  // namespace ZelvEngine
