#include "engine/render/SceneRenderer.h"

#include "engine/render/RenderManager.h"
#include "engine/render/SpriteBatch.h"
#include "engine/scene/Instance.h"

namespace ZelvEngine {

namespace {
SpriteBatch* Batch() {
    RenderManager* render = RenderManager::Instance();
    return render ? render->GetSpriteBatch() : nullptr;
}
}  // namespace

SceneRenderer::SceneRenderer() : m_previous(GetInstanceRenderer()) { SetInstanceRenderer(this); }

SceneRenderer::~SceneRenderer() {
    if (GetInstanceRenderer() == this) SetInstanceRenderer(m_previous);
}

void SceneRenderer::FlushSprites() {
    if (SpriteBatch* batch = Batch()) batch->Flush();
}

void SceneRenderer::DrawCanvas(IInstanceCanvas& canvas, const Matrix3& world, uint32_t pass) {
    (void)canvas, (void)world, (void)pass;
}

bool SceneRenderer::DrawEmitter(const Handle_IMovie& emitter, const Matrix3& world, float opacity) {
    (void)world, (void)opacity;
    return emitter.IsValid();
}

void SceneRenderer::DrawImage(const Matrix3& matrix, const float uvRect[4], int32_t textureId, uint32_t color,
                              uint32_t flags, bool smooth, bool pixelSnap) {
    SpriteBatch* batch = Batch();
    if (!batch) return;
    const UVRect uv{uvRect[0], uvRect[1], uvRect[2], uvRect[3]};
    batch->AddImageQuad(matrix, uv, textureId, color, flags, smooth, pixelSnap);
}

void SceneRenderer::RenderRoot(Instance_Base& root) { root.Render(Matrix3::Identity(), 1.0f); }

}  // namespace ZelvEngine
