#pragma once
// The scene's drawing seam: image quads and particles go to the live render manager's sprite
// batch (looked up at each call, since a re-created device brings a new batch), canvases come
// from the live canvas manager and are drawn after the batch is flushed, and movie emitters are
// drawn by the live emitter manager.
//
// Installs itself as the scene's renderer while it lives and puts back the one it replaced.

#include "engine/effects/RPfxEffect.h"
#include "engine/scene/SceneHost.h"

namespace ZelvEngine {

class Instance_Base;

class SceneRenderer final : public IInstanceRenderer, private IPfxSpriteSink {
public:
    SceneRenderer();
    ~SceneRenderer() override;
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // Null while there is no device or canvas manager.
    std::unique_ptr<IInstanceCanvas> CreateCanvas() override;
    void FlushSprites() override;
    void DrawCanvas(IInstanceCanvas& canvas, const Matrix3& world, uint32_t pass) override;
    // Without an emitter manager an emitter is kept while its handle is valid.
    bool DrawEmitter(const Handle_IMovie& emitter, const Matrix3& world, float opacity) override;
    IPfxSpriteSink* GetSpriteSink() override { return this; }
    void DrawImage(const Matrix3& matrix, const float uvRect[4], int32_t textureId, uint32_t color,
                   uint32_t flags, bool smooth, bool pixelSnap) override;

    // Draws a scene from its root at full opacity in screen pixels (call it inside a frame).
    static void RenderRoot(Instance_Base& root);

private:
    // Particles: filtered, never snapped to pixels (they turn and scale freely).
    void AddImageQuad(const Matrix3& matrix, const float uvRect[4], uint32_t textureId, uint32_t colour,
                      PfxBlendMode blend) override;

    IInstanceRenderer* m_previous;
};

}  // namespace ZelvEngine
