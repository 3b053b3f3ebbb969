#pragma once
// The scene's drawing seam over the sprite batch: image quads go to the live render manager's
// batch (looked up at each call, since a re-created device brings a new batch). No debug
// canvases or particle emitters are drawn through it yet.
//
// Installs itself as the scene's renderer while it lives and puts back the one it replaced.

#include "engine/scene/SceneHost.h"

namespace ZelvEngine {

class Instance_Base;

class SceneRenderer final : public IInstanceRenderer {
public:
    SceneRenderer();
    ~SceneRenderer() override;
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    std::unique_ptr<IInstanceCanvas> CreateCanvas() override { return nullptr; }
    void FlushSprites() override;
    void DrawCanvas(IInstanceCanvas& canvas, const Matrix3& world, uint32_t pass) override;
    bool DrawEmitter(const Handle_IMovie& emitter, const Matrix3& world, float opacity) override;
    void DrawImage(const Matrix3& matrix, const float uvRect[4], int32_t textureId, uint32_t color, uint32_t flags,
                   bool smooth, bool pixelSnap) override;

    // Draws a scene from its root at full opacity in screen pixels (call it inside a frame).
    static void RenderRoot(Instance_Base& root);

private:
    IInstanceRenderer* m_previous;
};

}  // namespace ZelvEngine
