#pragma once
// The scene host's particle hooks over the live services: effects from the live effect library
// played by Instance_Effect, movie emitters through the live emitter manager. The program
// installs them with SetSceneEffects while it starts.

#include "engine/scene/SceneHost.h"

namespace ZelvEngine {

ISceneEffects& LiveSceneEffects();

}  // namespace ZelvEngine
