// The scene host's default particle hooks: effects from the live effect library played by
// Instance_Effect, movie emitters through the live emitter manager.

#include "engine/effects/EffectLibrary.h"
#include "engine/effects/EmitterManager.h"
#include "engine/scene/InstanceEffect.h"
#include "engine/scene/SceneHost.h"

namespace ZelvEngine {

bool ISceneHost::HasEffect(const WString& effectName) {
    EffectLibrary* library = EffectLibrary::Get();
    return library && (library->IsLoaded(effectName) || library->LoadEffect(effectName));
}

void* ISceneHost::CreateEffectObject(const WString& effectName) {
    EffectLibrary* library = EffectLibrary::Get();
    return library ? library->CreateEffect(effectName).release() : nullptr;
}

void ISceneHost::DestroyEffectObject(void* effect) {
    delete static_cast<RPfxEffect*>(effect);
}

RClass* ISceneHost::GetEffectInstanceClass() { return Instance_Effect::StaticClass(); }

void ISceneHost::AttachEffectObject(Instance_Base* instance, void* effect, bool play) {
    auto* owner = dynamic_cast<Instance_Effect*>(instance);
    if (!owner) {
        DestroyEffectObject(effect);
        return;
    }
    owner->SetEffect(std::unique_ptr<RPfxEffect>(static_cast<RPfxEffect*>(effect)));
    owner->BindEffectOwner();
    owner->SetHeld(!play);
}

void ISceneHost::UpdateEmitter(const Handle_IMovie& emitter, float seconds) {
    if (EmitterManager* manager = EmitterManager::Get()) manager->UpdateEmitter(emitter, seconds);
}

void ISceneHost::DestroyEmitter(const Handle_IMovie& emitter) {
    if (EmitterManager* manager = EmitterManager::Get()) manager->DestroyEmitter(emitter);
}

}  // namespace ZelvEngine
