#pragma once
// Instance_Effect: the scene leaf (kind 3) that plays one particle effect. Its parent movie
// advances it once per step; when the effect has no particles left the instance tells its
// death handler and the parent removes it (deleted at the end of the parent's next update, as
// every removed instance). A held instance is not advanced and never ends on its own.
//
// The effect's actions read the instance's position through IPfxOwner. Drawing goes through
// the installed IInstanceRenderer's sprite sink. Main thread only.

#include "engine/effects/RPfxEffect.h"
#include "engine/scene/Instance.h"

#include <memory>

namespace ZelvEngine {

class Instance_Effect;

// Told once, from the parent movie's update, right before the parent removes an effect
// instance whose particles are all gone; the instance is intact during the call. The handler
// may create or remove instances (the effect instance included) and open screens.
class EffectDeathEventHandler {
public:
    virtual ~EffectDeathEventHandler() = default;
    virtual void OnEffectDeath(Instance_Effect* effect) = 0;
};

class Instance_Effect : public Instance_Base, public IPfxOwner {
    ZELV_DECLARE_RINSTANCECLASS(Instance_Effect)

    Instance_Effect();
    // Destroys the effect.
    ~Instance_Effect() override;

    ZELV_DECLARE_SCRIPT_CLASS(Instance_Effect)

    void Init(const WString& name) override;
    // The square from -1,000,000 to 1,000,000: effects are never culled.
    bool UpdateBounds(float corners[8]) override;
    void Render(const Matrix3& parentWorld, float parentOpacity) override;
    // The base copy and, from an effect instance with an effect, a new copy of it (its own
    // root particles) bound to this instance.
    void CopyFrom(const Instance_Base& source) override;
    // One step of the parent's update: true when the instance has ended (and its handler has
    // been told).
    bool AdvanceEffect(float seconds) override;

    // Held: true without advancing. No effect: false. Else the effect's update (true while
    // particles are alive).
    bool Update(float dt);

    // Takes the effect (may be null), replacing and destroying any earlier one; the selection
    // is cleared. The owner is not bound: see BindEffectOwner.
    void SetEffect(std::unique_ptr<RPfxEffect> effect);
    RPfxEffect* GetEffect() const { return m_effect.get(); }
    // Binds the effect's owner to this instance: its handle (as an effect handle) and its
    // position. Nothing without an effect.
    void BindEffectOwner();
    // Destroys the selected (root) particle of the named family (any case) when it is alive,
    // running its destruction actions: stops an effect's emission. False otherwise.
    bool DestroyRootParticle(WStringView familyName);
    // The game's name for it.
    bool SelectFamily(WStringView familyName) { return DestroyRootParticle(familyName); }

    // The selected particle for the script methods: the root of the first autoemit family.
    bool SelectRootParticle();
    RPfxParticle* GetSelectedParticle() const { return m_selected.Get(); }
    // relative: x and y are in the parent's space and the instance's translation is taken off
    // (rotation and scale are not undone). Nothing unless the selected particle is alive.
    void SetSelectedParticlePosition(float x, float y, bool relative);
    void SetSelectedParticleVelocity(float vx, float vy);
    int32_t GetLiveParticleCount() const { return m_effect ? m_effect->GetLiveCount() : 0; }

    void SetDeathHandler(EffectDeathEventHandler* handler) { m_deathHandler = handler; }
    EffectDeathEventHandler* GetDeathHandler() const { return m_deathHandler; }
    void SetHeld(bool on) { m_held = on; }
    bool IsHeld() const { return m_held; }

    // IPfxOwner
    Vector2 GetEffectOwnerPosition() const override { return Vector2{m_x, m_y}; }

private:
    std::unique_ptr<RPfxEffect> m_effect;
    RPfxParticleRef m_selected;
    EffectDeathEventHandler* m_deathHandler = nullptr;  // not owned
    bool m_held = false;
    bool m_deathTold = false;
};

}  // namespace ZelvEngine
