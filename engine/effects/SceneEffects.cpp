/*
 * Forwards the scene host's effect hooks to the effect library, the emitter manager and
 * Instance_Effect. The library and the manager are looked up at each call; while one is absent,
 * its hooks return false or null, or do nothing. Effects travel as void pointers to RPfxEffect,
 * owned by the caller until attached or destroyed.
 */
#include "engine/effects/SceneEffects.h"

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
        // Asking about an effect that is not loaded yet loads it.
        return library && (library->IsLoaded(effectName) || library->LoadEffect(effectName));
    }

    void* CreateEffectObject(const WString& effectName) override {
        EffectLibrary* library = EffectLibrary::Get();
        return library ? library->CreateEffect(effectName).release() : nullptr;
    }

    void DestroyEffectObject(void* effect) override { delete static_cast<RPfxEffect*>(effect); }

    RClass* GetEffectInstanceClass() override { return Instance_Effect::StaticClass(); }

    // Takes ownership in either case: an instance of another class, or a null one, gets nothing
    // and the effect is deleted.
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

}  // namespace

ISceneEffects& LiveSceneEffects() {
    static SceneEffects effects;
    return effects;
}

}  // namespace ZelvEngine
