#include "engine/render/InstanceRenderer.h"

namespace ZelvEngine {

namespace {
IInstanceRenderer* g_renderer = nullptr;
}

IInstanceRenderer* GetInstanceRenderer() { return g_renderer; }
void SetInstanceRenderer(IInstanceRenderer* renderer) { g_renderer = renderer; }

}  // namespace ZelvEngine
