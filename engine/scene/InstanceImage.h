#pragma once
// Instance_Image: the scene instance of kind 1, a textured rectangle drawn as one quad of the
// sprite batch with its colour, its opacity and its render flags. Its definition gives it the
// texture, the size, the quad matrix (unit quad onto the picture's rectangle inside the image)
// and the texture rectangle; it answers a per-pixel hit test, reads its pixels back and takes
// pixels written into its texture, and can make a texture of its own at run time.
//
// A video (a frame source) may play into the image: it writes each new frame when the image is
// drawn. In place of its quad the image may draw a distortion mesh it owns (the grid carries
// the image's texture), or a 3-D mesh instance rendered into the image's own render target at
// twice its on-screen size and shown over its screen rectangle.
//
// Quads go through the installed IInstanceRenderer; textures are resources of the resource
// manager, fetched at each use by id.

#include "engine/render/DistortionMesh.h"
#include "engine/render/RenderTarget.h"
#include "engine/scene/Instance.h"
#include "engine/video/IImageSource.h"

#include <cstdint>
#include <memory>

namespace ZelvEngine {

class Definition_Image;

class MeshInstance;

class Instance_Image : public Instance_Base, public R2Texture, public IVideoImage {
    ZELV_DECLARE_RINSTANCECLASS(Instance_Image)

    enum HitTestMode : int32_t { kHitAll = 0, kHitAboveThreshold = 1, kHitNothing = 2 };

    Instance_Image();
    ~Instance_Image() override;

    // ---- script ----
    ZELV_DECLARE_SCRIPT_CLASS(Instance_Image)

    // ---- Instance_Base overrides ----
    // Kind image, no texture, texture rectangle all 0, colour 0xFFFFFF, identity quad, every
    // pixel hits.
    void Init(const WString& name) override;
    bool IsCullable() const override { return true; }
    // Keeps red, green and blue; the drawn alpha comes from the opacity only.
    void SetColor(uint32_t argb) override;
    // (0, 0), (0, H), (W, 0), (W, H).
    bool UpdateBounds(float corners[8]) override;
    void Render(const Matrix3& parentWorld, float parentOpacity) override;
    // The base's copy, then render flags, colour, size, texture, quad and texture rectangle of
    // a source image (not its hit-test settings).
    void CopyFrom(const Instance_Base& source) override;
    // Whole local pixel coordinates (the fraction is dropped).
    bool HitTestPixel(float x, float y) const override;

    // ---- own operations ----
    // The pixel test at whole local coordinates; negative ones are outside.
    bool HitTestPixelAt(int32_t x, int32_t y) const;
    // Fills whichever outputs are given; returns the texture id (0: none).
    int32_t GetTextureInfo(float* uvRect, uint32_t* size, Matrix3* quad) const;
    // A new width x height buffer of A8R8G8B8 pixels as the texture stores them, row 0 at the
    // top, or null (no texture, no lock). Without a definition the image's rectangle is read
    // from the texture's top-left corner.
    std::unique_ptr<uint32_t[]> ReadPixels(uint32_t& width, uint32_t& height) const;
    // Writes count rows of rowLength pixels into the texture at the place the image shows.
    void WritePixels(const uint32_t* pixels, uint32_t rowLength, uint32_t rowCount) override;
    // The same pixels as ReadPixels, for a frame source.
    bool ReadPixels(std::vector<uint32_t>& pixels, uint32_t& width, uint32_t& height) override;
    // Replaces the image's video with a new one of the two files (not opened yet); the image
    // owns it.
    IImageSource* SetVideo(const WString& colourFile, const WString& alphaFile);
    IImageSource* GetVideo() const { return m_video.get(); }
    // A texture of the image's own (square on a square-only device); nothing changes on failure.
    // The image holds one reference on it, given back when a new one replaces it and when the
    // image goes.
    void CreateDynamicTexture(uint32_t width, uint32_t height);

    // The grid drawn in place of the quad, with the image's texture; the image owns it (null
    // takes it away). Its updater, when set, is called before each draw.
    void SetDistortionMesh(std::unique_ptr<Distortion_Mesh> mesh) { m_distortion = std::move(mesh); }
    Distortion_Mesh* GetDistortionMesh() const { return m_distortion.get(); }
    // A 3-D model shown in place of the picture (not owned: its maker deletes it, before the
    // image or after taking it away with null).
    void SetMeshInstance(MeshInstance* mesh) { m_mesh = mesh; }
    MeshInstance* GetMeshInstance() const { return m_mesh; }
    // Draws the mesh instance into the target with the image's aspect; true.
    bool RenderContent() override;

    void SetTexture(int32_t textureId) { m_texture = textureId; }
    void SetSize(uint32_t width, uint32_t height);
    void SetQuadMatrix(const Matrix3& quad) { m_quad = quad; }
    void SetTextureRect(float u0, float v0, float u1, float v1);
    void SetHitTest(int32_t mode, int32_t threshold) {
        m_hitTestMode = mode;
        m_hitTestThreshold = threshold;
    }

    uint32_t GetColor() const { return m_color; }
    uint32_t GetImageWidth() const { return m_width; }
    uint32_t GetImageHeight() const { return m_height; }
    int32_t GetTexture() const { return m_texture; }
    const Matrix3& GetQuadMatrix() const { return m_quad; }
    int32_t GetHitTestMode() const { return m_hitTestMode; }
    int32_t GetHitTestThreshold() const { return m_hitTestThreshold; }

private:
    Definition_Image* FindDefinition() const;
    void Draw(const Matrix3& draw, uint32_t color, bool smooth) const;
    // Takes over one reference on id (0: none) as the image's own, giving back the one it had.
    void HoldOwnTexture(int32_t id);

    uint32_t m_color = 0xFFFFFF;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    int32_t m_texture = 0;
    int32_t m_ownTexture = 0;  // a dynamic texture the image holds a reference on, 0 for none
    Matrix3 m_quad = Matrix3::Identity();
    float m_uv[4] = {};  // left, top, right, bottom
    int32_t m_hitTestMode = kHitAll;
    int32_t m_hitTestThreshold = 0;
    std::unique_ptr<Distortion_Mesh> m_distortion;
    MeshInstance* m_mesh = nullptr;
    std::unique_ptr<IImageSource> m_video;  // last: it goes first, while the image still stands
};

// The instance when it is an image (or of a class derived from one), else null.
Instance_Image* AsImage(Instance_Base* instance);

}  // namespace ZelvEngine
