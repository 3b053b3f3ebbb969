#include "game/core/SceneRoots.h"

#include "engine/scene/InstanceMovie.h"
#include "engine/ui/UserInterface.h"

using namespace ZelvEngine;

Instance_Movie* InterfaceRoot() {
    UserInterface* ui = UserInterface::Instance();
    return ui ? ui->GetRoot() : nullptr;
}

Instance_Movie* RootOf(Instance_Base& instance) {
    Instance_Base* top = &instance;
    while (Instance_Movie* parent = top->GetParent()) top = parent;
    return instance_cast<Instance_Movie>(top);
}

Vector2 CursorInRoot(Instance_Base& instance) {
    Instance_Base* top = &instance;
    while (Instance_Movie* parent = top->GetParent()) top = parent;
    if (top->GetKind() != InstanceKind::Movie) return Vector2{};
    return static_cast<Instance_Movie*>(top)->GetLocalMousePosition();
}
