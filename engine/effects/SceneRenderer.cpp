/*
 * Routes scene drawing to the render services. Image and particle quads both reach the sprite
 * batch through DrawImage, while the emitter manager receives this object as the sink for its
 * quads.
 */
#include "engine/effects/SceneRenderer.h"

#include "engine/effects/EmitterManager.h"
#include "engine/render/RenderCanvas.h"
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

// If another renderer has been installed since, it stays in place. The replaced renderer is held
// by a bare pointer, so it must outlive this object.
SceneRenderer::~SceneRenderer() {
    if (GetInstanceRenderer() == this) SetInstanceRenderer(m_previous);
}

std::unique_ptr<IInstanceCanvas> SceneRenderer::CreateCanvas() {
    CRenderCanvasManager* manager = CRenderCanvasManager::Get();
    RenderManager* render = RenderManager::Instance();
    if (!manager || !render || !render->GetDevice()) return nullptr;
    return manager->CreateCanvas();
}

void SceneRenderer::FlushSprites() {
    if (SpriteBatch* batch = Batch()) batch->Flush();
}

void SceneRenderer::DrawCanvas(IInstanceCanvas& canvas, const Matrix3& world, uint32_t pass) {
    // A canvas of another class is skipped, without even a flush.
    if (auto* own = dynamic_cast<CRenderCanvas*>(&canvas)) {
        // Quads queued so far must be drawn first, or they would land on top of a canvas that
        // comes after them.
        FlushSprites();
        own->Flush(world, pass);
    }
}

bool SceneRenderer::DrawEmitter(const Handle_IMovie& emitter, const Matrix3& world, float opacity) {
    if (EmitterManager* manager = EmitterManager::Get())
        return manager->DrawEmitter(emitter, world, opacity, *this);
    return emitter.IsValid();
}

void SceneRenderer::DrawImage(const Matrix3& matrix, const float uvRect[4], int32_t textureId, uint32_t color,
                              uint32_t flags, bool smooth, bool pixelSnap) {
    SpriteBatch* batch = Batch();
    if (!batch) return;
    const UVRect uv{uvRect[0], uvRect[1], uvRect[2], uvRect[3]};
    batch->AddImageQuad(matrix, uv, textureId, color, flags, smooth, pixelSnap);
}

void SceneRenderer::AddImageQuad(const Matrix3& matrix, const float uvRect[4], uint32_t textureId,
                                 uint32_t colour, PfxBlendMode blend) {
    // The blend mode's numeric value is passed on as the draw flags, so the two must keep the same
    // numbering.
    DrawImage(matrix, uvRect, int32_t(textureId), colour, uint32_t(blend), true, false);
}

void SceneRenderer::RenderRoot(Instance_Base& root) { root.Render(Matrix3::Identity(), 1.0f); }

}  // namespace ZelvEngine
