#pragma once
// The scene's effect hooks over the live effect services, as the program's service factory
// installs them, for the life of a test that plays effects or movie emitters without it.

#include "engine/effects/SceneEffects.h"

class ScopedSceneEffects {
public:
    ScopedSceneEffects() : previous_(ZelvEngine::GetSceneEffects()) {
        ZelvEngine::SetSceneEffects(&ZelvEngine::LiveSceneEffects());
    }
    ~ScopedSceneEffects() { ZelvEngine::SetSceneEffects(previous_); }
    ScopedSceneEffects(const ScopedSceneEffects&) = delete;
    ScopedSceneEffects& operator=(const ScopedSceneEffects&) = delete;

private:
    ZelvEngine::ISceneEffects* previous_;
};
