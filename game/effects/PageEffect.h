#pragma once
// The page curl of the journal: the page being left is drawn into a texture once and shown as a
// 16 x 16 grid that curls over like paper, its back side textured with the paper picture, while
// the new page lies open beneath. The journal makes one per turn in its page place, hands it the
// page (SetPage), bends it once per step with the turn position t from 0 (flat) to 1 (turned
// over) and removes it when the turn is over.
//
// Geometry: the grid lies in the effect's space, centred on its origin like the page. A fold
// line sweeps from the page's far corner across it while turning from 0.5 rad to a right angle;
// beyond it the paper rolls up over a curl of at most 100 pi units and lies folded flat past it.
// Faces: the grid's cells run clockwise on screen where the page lies flat and counter-clockwise
// where it is folded over, so culling picks the front (the capture) or the back (the paper).

#include "engine/render/DistortionMesh.h"
#include "engine/scene/InstanceMovie.h"
#include "game/core/GameClass.h"

#include <cstdint>

class CPageEffect : public ZelvEngine::Instance_Movie,
                    public ZelvEngine::IInstanceEventHandler,
                    public ZelvEngine::Distortion_Mesh {
    GAME_DECLARE_CLASS(CPageEffect)

    static constexpr int32_t kColumns = 16;
    static constexpr int32_t kRows = 16;
    static constexpr uint32_t kCaptureSize = 1024;
    // The curl is never longer than this.
    static constexpr float kCurlLimit = 100.0f * 3.14159265358979f;

    CPageEffect() = default;

    // The curl covers whatever the grid reaches: never culled by its children's bounds.
    bool IsCullable() const override { return false; }
    // Nothing without a captured page; else the front pass and the back pass of the grid.
    void Render(const ZelvEngine::Matrix3& parentWorld, float parentOpacity) override;

    // Captures the page into "renderTexture1" (from "texture1024.png") and builds the grid; the
    // page's registration point is back as it was afterwards. Without a capture nothing curls.
    void SetPage(const ZelvEngine::Handle_IMovie& page);
    // Bends the grid for t in [0, 1]; false, doing nothing, without textures or grid.
    bool UpdateCurl(float t);

    // A flat grid over a page of width x height showing the two texture resources; SetPage's
    // last step, open to tests of the curl.
    void BuildGrid(float width, float height, int32_t frontTexture, int32_t backTexture);

    // Draws the page (at its own place under the identity) into the program's shared page
    // target and copies it into the image; false when the target cannot be had at 1024 x 1024
    // or nothing could be drawn.
    static bool RenderPageToImage(const ZelvEngine::Handle_IMovie& image,
                                  const ZelvEngine::Handle_IMovie& page);

    const ZelvEngine::Handle_IMovie& GetPage() const { return m_page; }
    int32_t GetFrontTexture() const { return m_frontTexture; }
    int32_t GetBackTexture() const { return m_backTexture; }
    float GetPageWidth() const { return m_right - m_left; }
    float GetPageHeight() const { return m_bottom - m_top; }

private:
    ZelvEngine::Handle_IMovie m_page;
    float m_left = 0.0f, m_top = 0.0f, m_right = 0.0f, m_bottom = 0.0f;
    int32_t m_frontTexture = 0;  // the capture's resource, held by its image child
    int32_t m_backTexture = 0;   // the paper's resource, held by its image child
    float m_frontScaleX = 0.0f, m_frontScaleY = 0.0f;
    float m_backScaleX = 0.0f, m_backScaleY = 0.0f;
};
