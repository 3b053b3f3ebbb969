// The scene host's default particle hooks: effects from the live effect library played by
// Instance_Effect, movie emitters through the live emitter manager. Installed for the scene
// while the program starts.

#include "engine/effects/EffectLibrary.h"
#include "engine/effects/EmitterManager.h"
#include "engine/effects/InstanceEffect.h"
#include "engine/scene/SceneHost.h"

namespace ZelvEngine {

namespace {

class SceneEffects final : public ISceneEffects {
public:
    bool HasEffect(const WString& effectName) override {
        EffectLibrary* library = EffectLibrary::Get();
        return library && (library->IsLoaded(effectName) || library->LoadEffect(effectName));
    }

    void* CreateEffectObject(const WString& effectName) override {
        EffectLibrary* library = EffectLibrary::Get();
        return library ? library->CreateEffect(effectName).release() : nullptr;
    }

    void DestroyEffectObject(void* effect) override { delete static_cast<RPfxEffect*>(effect); }

    RClass* GetEffectInstanceClass() override { return Instance_Effect::StaticClass(); }

    void AttachEffectObject(Instance_Base* instance, void* effect, bool play) override {
        auto* owner = dynamic_cast<Instance_Effect*>(instance);
        if (!owner) {
            DestroyEffectObject(effect);
            return;
        }
        owner->SetEffect(std::unique_ptr<RPfxEffect>(static_cast<RPfxEffect*>(effect)));
        owner->BindEffectOwner();
        owner->SetHeld(!play);
    }

    void UpdateEmitter(const Handle_IMovie& emitter, float seconds) override {
        if (EmitterManager* manager = EmitterManager::Get()) manager->UpdateEmitter(emitter, seconds);
    }

    void DestroyEmitter(const Handle_IMovie& emitter) override {
        if (EmitterManager* manager = EmitterManager::Get()) manager->DestroyEmitter(emitter);
    }
};

// The scene's pointer to it is plain, so the order of static initialisation does not matter.
SceneEffects g_sceneEffects;
[[maybe_unused]] const bool kInstalled = (SetSceneEffects(&g_sceneEffects), true);

}  // namespace

}  // namespace ZelvEngine
