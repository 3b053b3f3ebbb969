// Render targets: sizing, device loss, drawing into a target and copying out of it, showing a
// target through the fixed-function path, and the state cache after a target was drawn.

#include "RenderTestSupport.h"

#include "engine/render/RenderTarget.h"

namespace rendertest {
namespace {

// The device is started in SetUp because render targets create their textures and depth surfaces
// on it. Tests that need special adapters belong to the other fixture.
class RenderTargetTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        ASSERT_TRUE(Start());
    }
    // 0xAARRGGBB of a pixel of level 0 of a texture.
    uint32_t TexturePixel(gpu::Texture* t, int x, int y) {
        // Reads a rectangle of one pixel, its right and bottom edges being exclusive. The bytes
        // arrive as blue, green, red, alpha and are put together as 0xAARRGGBB; if there is no
        // surface the result is 0 and the test has already failed.
        gpu::Ref<gpu::Surface> s;
        EXPECT_EQ(t->GetSurfaceLevel(0, s.out()), gpu::kOk);
        uint8_t bgra[4] = {};
        if (s) {
            EXPECT_EQ(s->ReadPixels(gpu::Rect{x, y, x + 1, y + 1}, bgra, 4), gpu::kOk);
        }
        return uint32_t(bgra[3]) << 24 | uint32_t(bgra[2]) << 16 | uint32_t(bgra[1]) << 8 | bgra[0];
    }
    gpu::Texture* ResourceTex(int32_t id) {
        // The cast is unchecked, so the id must be one that MakeTexture returned.
        return static_cast<ResourceTexture*>(resources->GetResource(id, true))->GetTexture();
    }
};

TEST_F(RenderTargetTest, SizesRoundUpToPowersOfTwoAndAreKeptWhileTheyFit) {
    RenderTarget target;
    EXPECT_EQ(target.GetTexture(), nullptr);
    // Each side is rounded up by itself: 300 becomes 512 and 200 becomes 256. The requested size
    // is kept beside the texture size because copies use it.
    ASSERT_TRUE(target.Resize(300, 200));
    EXPECT_EQ(target.TextureWidth(), 512u);
    EXPECT_EQ(target.TextureHeight(), 256u);
    EXPECT_EQ(target.RequestedWidth(), 300u);
    gpu::Texture* first = target.GetTexture();
    // 400 x 250 rounds to the same 512 x 256, so the texture stays and only the requested size
    // changes.
    ASSERT_TRUE(target.Resize(400, 250));
    EXPECT_EQ(target.GetTexture(), first);
    EXPECT_EQ(target.RequestedHeight(), 250u);
    // 256 x 256 would fit into the old texture, but its rounded width differs from 512, so a new
    // texture is made.
    ASSERT_TRUE(target.Resize(256, 256));
    EXPECT_EQ(target.TextureWidth(), 256u);
    EXPECT_EQ(RenderTarget::NextPowerOfTwo(0), 0u);
    EXPECT_EQ(RenderTarget::NextPowerOfTwo(1), 1u);
    EXPECT_EQ(RenderTarget::NextPowerOfTwo(1025), 2048u);

    // 40 x 40 rounds to 64 x 64 and so needs a new texture, which cannot be made. The old texture
    // and depth surface are gone as well: a failed Resize leaves the target empty.
    Device()->InjectCreateFailure(gpu::kErrOutOfVideoMemory, 1);
    EXPECT_FALSE(target.Resize(40, 40));
    EXPECT_EQ(target.GetTexture(), nullptr);
    EXPECT_EQ(target.GetDepthSurface(), nullptr);
    EXPECT_EQ(Device()->LiveResourceCount(gpu::kPoolDefault), render->GetSpriteBatch() ? 1u : 0u)
        << "only the batch's pooled vertex buffer";
}

TEST_F(RenderTargetTest, TargetsComeBackAfterALostDeviceAtTheirSize) {
    // One target has a size and the other was never given one; the repair must bring back the
    // first at 128 x 64 and make nothing for the second.
    RenderTarget sized, never;
    ASSERT_TRUE(sized.Resize(100, 60));
    Device()->InjectDeviceLost();
    render->Update();  // the present fails
    render->Update();  // released, reset, restored
    ASSERT_EQ(render->State(), uint32_t(kRenderDeviceRunning));
    ASSERT_NE(sized.GetTexture(), nullptr);
    EXPECT_EQ(sized.TextureWidth(), 128u);
    EXPECT_EQ(sized.TextureHeight(), 64u);
    EXPECT_EQ(never.GetTexture(), nullptr);
}

TEST_F(RenderTargetTest, DrawingIntoATargetClearsToTransparentGreyAndCopiesOut) {
    RenderTarget target;
    ASSERT_TRUE(target.Resize(300, 200));
    const int32_t red = MakeTexture(2, 2, {0xFFFF0000});
    ASSERT_TRUE(render->RenderToTarget(
        &target, [&](const Matrix3&) { Image(red, 0, 0, 4, 4, Alpha); }, nullptr));
    EXPECT_EQ(TexturePixel(target.GetTexture(), 1, 1), 0xFFFF0000u);
    // Row 10 lies below the 4 x 4 quad, so it shows the clear colour with alpha 0.
    EXPECT_EQ(TexturePixel(target.GetTexture(), 1, 10), 0x00888888u) << "row 0 at the top; cleared grey";

    // Into a smaller image texture: only its own size is copied.
    const int32_t small = MakeTexture(8, 8, {0xFF0000FF});
    target.CopyToTexture(small);
    EXPECT_EQ(TexturePixel(ResourceTex(small), 1, 1), 0xFFFF0000u);
    // The texture was blue before, so grey here proves that the target's cleared area was copied
    // too, up to the texture's own 8 x 8.
    EXPECT_EQ(TexturePixel(ResourceTex(small), 6, 6), 0x00888888u);

    // Into a larger one: only the requested part of the target.
    RenderTarget tiny;
    ASSERT_TRUE(tiny.Resize(4, 4));
    ASSERT_TRUE(render->RenderToTarget(
        &tiny, [&](const Matrix3&) { Image(red, 0, 0, 4, 4, Alpha); }, nullptr));
    const int32_t large = MakeTexture(8, 8, {0xFF0000FF});
    tiny.CopyToTexture(large);
    EXPECT_EQ(TexturePixel(ResourceTex(large), 3, 3), 0xFFFF0000u);
    // Still the texture's own blue: the copy ended at the 4 x 4 that was requested.
    EXPECT_EQ(TexturePixel(ResourceTex(large), 6, 6), 0xFF0000FFu);
}

TEST_F(RenderTargetTest, MissingTargetsAndTexturesAreRefusedWithoutTouchingTheDevice) {
    RenderTarget unsized;
    auto draw = [](const Matrix3&) {};
    Device()->EnableCallLog(true);
    Device()->ClearCallLog();
    EXPECT_FALSE(render->RenderToTarget(nullptr, draw, nullptr));
    EXPECT_FALSE(render->RenderToTarget(&unsized, draw, nullptr));
    RenderTarget sized;
    ASSERT_TRUE(sized.Resize(4, 4));
    // Dropped again so that anything Resize logged does not count against the refusals below.
    Device()->ClearCallLog();
    EXPECT_FALSE(render->RenderToTarget(&sized, nullptr, nullptr));
    sized.CopyToTexture(12345);  // no such texture
    unsized.CopyToTexture(12345);
    EXPECT_TRUE(Device()->GetCallLog().empty());
}

TEST_F(RenderTargetTest, TheScreenDrawsTheRightTextureAfterATargetWasDrawn) {
    RenderTarget target;
    ASSERT_TRUE(target.Resize(16, 16));
    const int32_t red = MakeTexture(2, 2, {0xFFFF0000});
    const int32_t green = MakeTexture(2, 2, {0xFF00FF00});
    Frame([&] {
        Image(red, 0, 0, 8, 8, Alpha);
        // Green is the last texture drawn into the target, and the next screen quad uses it too.
        // The device meanwhile has its earlier texture back, so a cache that still took green for
        // the current one would skip setting it and draw the quad in red.
        render->RenderToTarget(
            &target, [&](const Matrix3&) { Image(green, 0, 0, 4, 4, Alpha); }, nullptr);
        Image(green, 16, 0, 8, 8, Alpha);
    });
    EXPECT_TRUE(NearRgb(Pixel(4, 4), 0xFF0000));
    EXPECT_TRUE(NearRgb(Pixel(20, 4), 0x00FF00)) << "the texture restored on the device is not the one drawn";
    EXPECT_EQ(TexturePixel(target.GetTexture(), 1, 1), 0xFF00FF00u);
}

// Green over its top half, red over its bottom half.
class TwoTone : public R2Texture {
public:
    TwoTone(int32_t green, int32_t red) : m_green(green), m_red(red) {}
    bool RenderContent() override {
        SpriteBatch& batch = *RenderManager::Instance()->GetSpriteBatch();
        Matrix3 top, bottom;
        // SetRect takes width, height, x and y: two 64 x 32 bands, at rows 0 and 32, fill the 64 x
        // 64 that the test asks for.
        top.SetRect(64, 32, 0, 0);
        bottom.SetRect(64, 32, 0, 32);
        batch.AddImageQuad(top, UVRect{}, m_green, 0xFFFFFFFF, Alpha, false, true);
        batch.AddImageQuad(bottom, UVRect{}, m_red, 0xFFFFFFFF, Alpha, false, true);
        ++calls;
        return true;
    }
    // Lets the test see that the content is not drawn again when the target cannot be made.
    int calls = 0;

private:
    int32_t m_green, m_red;
};

TEST_F(RenderTargetTest, ATextureDrawsItsContentAndShowsItInAScreenRectangle) {
    const int32_t green = MakeTexture(2, 2, {0xFF00FF00});
    const int32_t red = MakeTexture(2, 2, {0xFFFF0000});
    TwoTone image(green, red);
    // The left half of a 1024 x 768 screen, which is the left half of the small back buffer.
    const float rect[4] = {0.0f, 512.0f, 768.0f, 0.0f};
    bool ok = false;
    // The rectangle's x range of 0 to 512 out of 1024 becomes columns 0 to 31 of the 64 wide back
    // buffer, and its full height becomes 48 rows with the colours meeting at row 24. So (10, 6)
    // is green, (10, 40) is red, and column 50 lies outside.
    Frame([&] { ok = image.RenderToImage(rect, 64, 64); });
    EXPECT_TRUE(ok);
    EXPECT_EQ(image.calls, 1);
    EXPECT_TRUE(NearRgb(Pixel(10, 6), 0x00FF00, 8)) << "top of the content at the top";
    EXPECT_TRUE(NearRgb(Pixel(10, 40), 0xFF0000, 8));
    EXPECT_TRUE(NearRgb(Pixel(50, 20), kBackground, 0)) << "outside the rectangle";

    Device()->InjectCreateFailure(gpu::kErrOutOfVideoMemory, 1);
    RenderTarget* asTarget = &image;
    // Called by hand to drop the texture, so that the next RenderToImage has to create one and
    // meets the injected failure.
    asTarget->OnDeviceLost();
    Frame([&] { ok = image.RenderToImage(rect, 64, 64); });
    EXPECT_FALSE(ok) << "the target could not be made";
    EXPECT_EQ(image.calls, 1);
}

}  // namespace
}  // namespace rendertest
