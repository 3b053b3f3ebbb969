// Pixels drawn by the GPU layer on the headless device, read back at chosen points.

#include "GpuTestSupport.h"

#include <epoxy/gl.h>

#include <bit>
#include <cstring>

namespace gputest {
namespace {

using namespace platform::gpu;

TEST_P(GpuDrawTest, ClearFillsViewportOrRects) {
    ASSERT_EQ(device_->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF102030, 1.0f, 0), kOk);
    EXPECT_TRUE(Near(Pixel(0, 0), 0xFF102030));
    EXPECT_TRUE(Near(Pixel(kWidth - 1, kHeight - 1), 0xFF102030));

    const Rect r{4, 2, 8, 6};
    ASSERT_EQ(device_->Clear(1, &r, kClearTarget, 0xFFFF0000, 1.0f, 0), kOk);
    EXPECT_TRUE(Near(Pixel(4, 2), 0xFFFF0000));
    EXPECT_TRUE(Near(Pixel(7, 5), 0xFFFF0000));
    EXPECT_TRUE(Near(Pixel(8, 5), 0xFF102030));
    EXPECT_TRUE(Near(Pixel(7, 6), 0xFF102030));

    // Only the viewport, and regardless of the write masks.
    ASSERT_EQ(device_->SetRenderState(kRsColorWriteEnable, 0), kOk);
    ASSERT_EQ(device_->SetViewport(Viewport{10, 10, 5, 5, 0, 1}), kOk);
    ASSERT_EQ(device_->Clear(0, nullptr, kClearTarget, 0xFF00FF00, 1.0f, 0), kOk);
    EXPECT_TRUE(Near(Pixel(10, 10), 0xFF00FF00));
    EXPECT_TRUE(Near(Pixel(14, 14), 0xFF00FF00));
    EXPECT_TRUE(Near(Pixel(15, 14), 0xFF102030));
    EXPECT_TRUE(Near(Pixel(9, 10), 0xFF102030));
}

TEST_P(GpuDrawTest, UntexturedQuadCoversExactlyItsPixels) {
    device_->Clear(0, nullptr, kClearTarget, 0xFF000000, 1.0f, 0);
    Quad(10, 5, 20, 15, 0xFF40C080);  // no texture bound: the stage passes the vertex colour
    EXPECT_TRUE(Near(Pixel(10, 5), 0xFF40C080));
    EXPECT_TRUE(Near(Pixel(19, 14), 0xFF40C080));
    EXPECT_TRUE(Near(Pixel(9, 5), 0xFF000000));
    EXPECT_TRUE(Near(Pixel(20, 5), 0xFF000000));
    EXPECT_TRUE(Near(Pixel(10, 4), 0xFF000000));
    EXPECT_TRUE(Near(Pixel(10, 15), 0xFF000000));
}

TEST_P(GpuDrawTest, LinesRunThroughPixelCentres) {
    const TlVertex line[4] = {{2, 5, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                              {12, 5, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                              {20, 2, 0.5f, 1, 0xFF00FF00, 0, 0},
                              {20, 12, 0.5f, 1, 0xFF00FF00, 0, 0}};
    device_->Clear(0, nullptr, kClearTarget, 0xFF000000, 1.0f, 0);
    device_->SetVertexShader(kTlFvf);
    ASSERT_EQ(device_->DrawPrimitiveUP(kPtLineList, 2, line, sizeof(TlVertex)), kOk);
    for (int x = 3; x < 11; ++x) {
        EXPECT_TRUE(Near(Pixel(x, 5), 0xFFFFFFFF)) << x;
        EXPECT_TRUE(Near(Pixel(x, 4), 0xFF000000)) << x;
        EXPECT_TRUE(Near(Pixel(x, 6), 0xFF000000)) << x;
    }
    EXPECT_TRUE(Near(Pixel(20, 7), 0xFF00FF00));
    EXPECT_TRUE(Near(Pixel(19, 7), 0xFF000000));
    EXPECT_TRUE(Near(Pixel(21, 7), 0xFF000000));
}

TEST_P(GpuDrawTest, TexturedQuadAtOneToOneSamplesTexelCentres) {
    // A 1-pixel checkerboard stays crisp only when texel centres fall on pixel centres, which
    // bilinear filtering shows at once.
    std::vector<uint32_t> checker(8 * 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) checker[y * 8 + x] = ((x + y) & 1) ? 0xFFFFFFFF : 0xFF000000;
    auto tex = MakeTexture(8, 8, checker);
    ASSERT_TRUE(tex);
    for (uint32_t filter : {kTexfPoint, kTexfLinear}) {
        SCOPED_TRACE(filter == kTexfPoint ? "point" : "linear");
        device_->Clear(0, nullptr, kClearTarget, 0xFF808080, 1.0f, 0);
        device_->SetTexture(0, tex.get());
        device_->SetTextureStageState(0, kTssMagFilter, filter);
        device_->SetTextureStageState(0, kTssMinFilter, filter);
        Quad(20, 10, 28, 18, 0xFFFFFFFF);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                ASSERT_TRUE(Near(Pixel(20 + x, 10 + y), checker[y * 8 + x], 2)) << x << "," << y;
    }
    // Half a texel off the centres, filtering still mixes neighbours: grey, not the checker.
    device_->Clear(0, nullptr, kClearTarget, 0xFF808080, 1.0f, 0);
    Quad(20, 10, 28, 18, 0xFFFFFFFF, 0.5f, 0.5f / 8, 0, 1 + 0.5f / 8, 1);
    EXPECT_TRUE(Near(Pixel(23, 13), 0xFF7F7F7F, 2));
    device_->SetTexture(0, nullptr);
}

// A scaled quad over the whole viewport, drawn frame after frame: from the second frame on it is
// copied from a picture drawn once, and shows what drawing it shows, new texels included.
TEST_P(GpuDrawTest, ARepeatedScaledBackdropShowsWhatDrawingItShows) {
    std::vector<uint32_t> texels(32 * 24);
    for (uint32_t i = 0; i < texels.size(); ++i) texels[i] = 0xFF000000 | (i * 2654435761u >> 8);
    auto tex = MakeTexture(32, 24, texels);
    device_->SetTexture(0, tex.get());
    for (uint32_t t : {kTssMagFilter, kTssMinFilter}) device_->SetTextureStageState(0, t, kTexfLinear);
    for (uint32_t t : {kTssAddressU, kTssAddressV}) device_->SetTextureStageState(0, t, kTaddressClamp);
    device_->SetRenderState(kRsCullMode, kCullNone);
    device_->SetRenderState(kRsZEnable, 0);
    auto frame = [&] {
        EXPECT_EQ(device_->BeginScene(), kOk);
        Quad(-3, -2, float(kWidth) + 5, float(kHeight) + 3, 0xFFFFFFFF);  // magnified about 2.2 times
        EXPECT_EQ(device_->EndScene(), kOk);
        std::vector<uint32_t> px;
        for (int y = 0; y < int(kHeight); y += 3)
            for (int x = 0; x < int(kWidth); x += 3) px.push_back(Pixel(x, y));
        EXPECT_EQ(device_->Present(), kOk);
        return px;
    };
    auto near = [&](const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
        for (size_t i = 0; i < a.size(); ++i)
            if (!Near(a[i], b[i], 1)) return false;
        return true;
    };
    const std::vector<uint32_t> drawn = frame();
    EXPECT_TRUE(near(frame(), drawn));
    EXPECT_TRUE(near(frame(), drawn));
    EXPECT_TRUE(near(frame(), drawn));
    for (uint32_t& t : texels) t = ~t | 0xFF000000;
    auto again = MakeTexture(32, 24, texels);  // new texels, drawn and then copied
    device_->SetTexture(0, again.get());
    const std::vector<uint32_t> changed = frame();
    EXPECT_FALSE(near(changed, drawn));
    EXPECT_TRUE(near(frame(), changed));
    EXPECT_TRUE(near(frame(), changed));
    device_->SetTexture(0, nullptr);
    device_->SetRenderState(kRsCullMode, kCullCcw);
    device_->SetRenderState(kRsZEnable, 1);
}

TEST_P(GpuDrawTest, RowZeroIsTopForTexturesTargetsAndReads) {
    auto tex = MakeTexture(2, 2, {0xFFFF0000, 0xFFFF0000, 0xFF0000FF, 0xFF0000FF});
    ASSERT_TRUE(tex);
    device_->Clear(0, nullptr, kClearTarget, 0xFF000000, 1.0f, 0);
    device_->SetTexture(0, tex.get());
    Quad(0, 0, 2, 2, 0xFFFFFFFF);
    EXPECT_TRUE(Near(Pixel(0, 0), 0xFFFF0000));  // texture row 0 on screen row 0
    EXPECT_TRUE(Near(Pixel(1, 1), 0xFF0000FF));

    const Rect top{0, 0, int32_t(kWidth), 1};
    device_->Clear(1, &top, kClearTarget, 0xFF00FF00, 1.0f, 0);
    std::vector<uint8_t> rows(kWidth * 4 * 3);
    Ref<Surface> bb;
    ASSERT_EQ(device_->GetBackBuffer(bb.out()), kOk);
    ASSERT_EQ(bb->ReadPixels(Rect{0, 0, int32_t(kWidth), 3}, rows.data(), int32_t(kWidth * 4)), kOk);
    EXPECT_EQ(rows[1], 0xFF);               // row 0: green
    EXPECT_EQ(rows[kWidth * 4 + 0], 0xFF);  // row 1, pixel 0: blue (texture row 1)
    EXPECT_EQ(rows[kWidth * 4 + 1], 0x00);
}

TEST_P(GpuDrawTest, BlendFactorPairsOverKnownBackground) {
    struct Case {
        const char* name;
        uint32_t src, dst, color, expected;
    } cases[] = {
        {"alpha", kBlendSrcAlpha, kBlendInvSrcAlpha, 0x80FF0000, 0xFFA0203F},
        {"additive", kBlendOne, kBlendOne, 0xFF204060, 0xFF6080DF},
        {"src alpha, one", kBlendSrcAlpha, kBlendOne, 0x80FF0000, 0xFFC0407F},
        {"zero, one", kBlendZero, kBlendOne, 0xFFFFFFFF, 0xFF40407F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device_->Clear(0, nullptr, kClearTarget, 0xFF40407F, 1.0f, 0);
        BlendWithDiffuseAlpha(c.src, c.dst);
        Quad(2, 2, 6, 6, c.color);
        EXPECT_TRUE(Near(Pixel(3, 3) | 0xFF000000, c.expected));
    }
}

TEST_P(GpuDrawTest, AlphaUsesTheSameFactorsAsColour) {
    // An A8R8G8B8 target keeps alpha: SRCALPHA/INVSRCALPHA applied to alpha too gives
    // 0.5 * 0.5 + 0 * 0.5 = 0.25 over a transparent clear.
    Ref<Texture> rt;
    ASSERT_EQ(device_->CreateTexture(16, 16, 1, kUsageRenderTarget, kFmtA8R8G8B8, kPoolDefault, rt.out()),
              kOk);
    Ref<Surface> level;
    ASSERT_EQ(rt->GetSurfaceLevel(0, level.out()), kOk);
    ASSERT_EQ(device_->SetRenderTarget(level.get(), nullptr), kOk);
    device_->Clear(0, nullptr, kClearTarget, 0x00000000, 1.0f, 0);
    BlendWithDiffuseAlpha(kBlendSrcAlpha, kBlendInvSrcAlpha);
    Quad(0, 0, 4, 4, 0x80FFFFFF);
    EXPECT_TRUE(Near(Pixel(1, 1, level.get()), 0x40808080));
}

// Also where the swap discards the window's pixels (the test mode spoils them after each swap):
// what each swap shows, and what the back buffer reads, is the last frame.
TEST_P(GpuDrawTest, DepthOnlyClearAndRepeatedPresentKeepPixels) {
    const int scale = GetParam() == Placement::Window ? 1 : 2;
    auto shown = [&](int x, int y) {
        uint8_t bgra[4] = {};
        const int wx = x * scale + scale / 2, wy = y * scale + scale / 2;
        EXPECT_EQ(device_->ReadShownPixels(Rect{wx, wy, wx + 1, wy + 1}, bgra, 4), kOk);
        return uint32_t(bgra[3]) << 24 | uint32_t(bgra[2]) << 16 | uint32_t(bgra[1]) << 8 | bgra[0];
    };
    device_->CaptureShownFrames(true);
    for (const bool spoiled : {false, true}) {
        SCOPED_TRACE(spoiled ? "swap spoils the window" : "swap keeps what the driver keeps");
        device_->SpoilWindowAfterSwap(spoiled);
        device_->ResetCounters();
        ASSERT_EQ(device_->BeginScene(), kOk);
        device_->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF123456, 1.0f, 0);
        Quad(0, 0, 4, 4, 0xFFFF8000);
        ASSERT_EQ(device_->EndScene(), kOk);
        ASSERT_EQ(device_->Present(), kOk);
        EXPECT_TRUE(Near(shown(1, 1) | 0xFF000000, 0xFFFF8000));
        ASSERT_EQ(device_->Present(), kOk);  // a repaint shows the same frame again
        EXPECT_TRUE(Near(shown(1, 1) | 0xFF000000, 0xFFFF8000));
        EXPECT_TRUE(Near(shown(10, 10) | 0xFF000000, 0xFF123456));
        ASSERT_EQ(device_->BeginScene(), kOk);
        ASSERT_EQ(device_->Clear(0, nullptr, kClearZBuffer, 0, 1.0f, 0), kOk);
        Quad(20, 20, 22, 22, 0xFF00FF00);  // drawn over the kept frame
        ASSERT_EQ(device_->EndScene(), kOk);
        ASSERT_EQ(device_->Present(), kOk);
        EXPECT_TRUE(Near(shown(1, 1) | 0xFF000000, 0xFFFF8000));
        EXPECT_TRUE(Near(shown(20, 20) | 0xFF000000, 0xFF00FF00));
        EXPECT_TRUE(Near(Pixel(1, 1), 0xFFFF8000));
        EXPECT_TRUE(Near(Pixel(10, 10), 0xFF123456));
        EXPECT_TRUE(Near(Pixel(20, 20), 0xFF00FF00));
        ASSERT_EQ(device_->Present(), kOk);  // a repaint after a read
        EXPECT_TRUE(Near(shown(10, 10) | 0xFF000000, 0xFF123456));
        EXPECT_TRUE(Near(Pixel(10, 10), 0xFF123456));
        EXPECT_EQ(device_->GetCounters().presents, 4u);
    }
    device_->SpoilWindowAfterSwap(false);
    device_->CaptureShownFrames(false);
}

TEST_P(GpuDrawTest, RenderTargetCopiedIntoManagedTextureReadsUpright) {
    Ref<Texture> rt;
    Ref<Surface> depth;
    ASSERT_EQ(device_->CreateTexture(16, 8, 1, kUsageRenderTarget, kFmtA8R8G8B8, kPoolDefault, rt.out()),
              kOk);
    ASSERT_EQ(device_->CreateDepthStencilSurface(16, 8, kFmtD16, kMultiSampleNone, depth.out()), kOk);
    Ref<Surface> level, oldTarget, oldDepth;
    ASSERT_EQ(rt->GetSurfaceLevel(0, level.out()), kOk);
    ASSERT_EQ(device_->GetRenderTarget(oldTarget.out()), kOk);
    ASSERT_EQ(device_->GetDepthStencilSurface(oldDepth.out()), kOk);
    ASSERT_EQ(device_->SetRenderTarget(level.get(), depth.get()), kOk);
    Viewport vp;
    device_->GetViewport(&vp);
    EXPECT_EQ(vp.width, 16u);  // the viewport follows the new target
    EXPECT_EQ(vp.height, 8u);
    device_->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0x00888888, 1.0f, 0);
    Quad(0, 0, 16, 2, 0xFFFF0000);  // red band on top
    ASSERT_EQ(device_->SetRenderTarget(oldTarget.get(), oldDepth.get()), kOk);

    auto image = MakeTexture(8, 8, std::vector<uint32_t>(64, 0xFF0000FF));
    ASSERT_TRUE(image);
    Ref<Surface> imageLevel;
    ASSERT_EQ(image->GetSurfaceLevel(0, imageLevel.out()), kOk);
    const Rect r{0, 0, 8, 4};
    const Point at{0, 0};
    ASSERT_EQ(device_->CopyRects(level.get(), &r, 1, imageLevel.get(), &at), kOk);

    // The CPU copy (locks, pixel reads) and the GPU copy (drawing) both changed.
    LockedRect lr;
    ASSERT_EQ(image->LockRect(0, &lr, nullptr, kLockReadOnly), kOk);
    uint32_t c;
    std::memcpy(&c, lr.bits, 4);
    EXPECT_TRUE(Near(c, 0xFFFF0000));
    std::memcpy(&c, static_cast<uint8_t*>(lr.bits) + 3 * lr.pitch, 4);
    EXPECT_TRUE(Near(c, 0x00888888));
    std::memcpy(&c, static_cast<uint8_t*>(lr.bits) + 5 * lr.pitch, 4);
    EXPECT_TRUE(Near(c, 0xFF0000FF));  // outside the copied rectangle
    image->UnlockRect(0);
    EXPECT_TRUE(Near(Pixel(0, 0, imageLevel.get()), 0xFFFF0000));

    device_->Clear(0, nullptr, kClearTarget, 0xFF000000, 1.0f, 0);
    device_->SetTexture(0, image.get());
    Quad(0, 0, 8, 8, 0xFFFFFFFF);
    EXPECT_TRUE(Near(Pixel(3, 0), 0xFFFF0000));
    EXPECT_TRUE(Near(Pixel(3, 6), 0xFF0000FF));

    // A rectangle past either surface is refused and copies nothing.
    const Rect tooBig{0, 0, 16, 8};
    EXPECT_EQ(device_->CopyRects(level.get(), &tooBig, 1, imageLevel.get(), &at), kErrInvalidCall);
    device_->SetTexture(0, nullptr);
}

TEST_P(GpuDrawTest, TransformedVerticesUseDirectDepthAndPixelCentres) {
    // An orthographic projection of the back buffer's pixels (y down), the way the renderer
    // draws a render target into a screen rectangle: XYZ|TEX1 without colour is white.
    Matrix view = Matrix::Identity();
    view.m[3][0] = -float(kWidth) / 2;
    view.m[3][1] = -float(kHeight) / 2;
    Matrix proj{};
    proj.m[0][0] = 2.0f / kWidth;
    proj.m[1][1] = -2.0f / kHeight;
    proj.m[2][2] = 1.0f;
    proj.m[3][3] = 1.0f;
    device_->SetTransform(kTsView, &view);
    device_->SetTransform(kTsProjection, &proj);
    struct V {
        float x, y, z, u, v;
    };
    auto tri = [&](float x0, float y0, float x1, float y1, float z) {
        const V v[6] = {{x0, y0, z, 0, 0}, {x1, y0, z, 1, 0}, {x1, y1, z, 1, 1},
                        {x0, y0, z, 0, 0}, {x1, y1, z, 1, 1}, {x0, y1, z, 0, 1}};
        device_->SetVertexShader(kFvfXyz | kFvfTex1);
        return device_->DrawPrimitiveUP(kPtTriangleList, 2, v, sizeof(V));
    };
    device_->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(tri(9.5f, 4.5f, 19.5f, 14.5f, 0.5f), kOk);
    EXPECT_TRUE(Near(Pixel(10, 5), 0xFFFFFFFF));
    EXPECT_TRUE(Near(Pixel(19, 14), 0xFFFFFFFF));
    EXPECT_TRUE(Near(Pixel(9, 5), 0xFF000000));
    EXPECT_TRUE(Near(Pixel(10, 4), 0xFF000000));
    EXPECT_TRUE(Near(Pixel(20, 14), 0xFF000000));
    EXPECT_TRUE(Near(Pixel(19, 15), 0xFF000000));
    // Depth outside 0..1 is clipped away.
    ASSERT_EQ(tri(29.5f, 4.5f, 39.5f, 14.5f, -0.25f), kOk);
    EXPECT_TRUE(Near(Pixel(30, 5), 0xFF000000));
    // With the depth test on, a transformed z of 0.3 stands in front of 0.6 drawn after it.
    device_->SetRenderState(kRsZEnable, 1);
    device_->SetRenderState(kRsZFunc, kCmpLess);
    ASSERT_EQ(tri(39.5f, 4.5f, 49.5f, 14.5f, 0.3f), kOk);
    device_->SetVertexShader(kTlFvf);
    Quad(40, 5, 50, 15, 0xFFFF0000, 0.6f);
    EXPECT_TRUE(Near(Pixel(45, 10), 0xFFFFFFFF));
}

TEST_P(GpuDrawTest, DepthMasksWithPreTransformedZ) {
    // A mask layer writes 0.4 where its pixels pass the alpha test; a quad at 0.51 tested with
    // GREATER shows only inside it, one tested with LESS only outside.
    device_->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
    device_->SetRenderState(kRsAlphaTestEnable, 1);
    device_->SetRenderState(kRsAlphaRef, 1);
    device_->SetRenderState(kRsAlphaFunc, kCmpGreaterEqual);
    device_->SetRenderState(kRsAlphaBlendEnable, 1);
    device_->SetRenderState(kRsSrcBlend, kBlendZero);
    device_->SetRenderState(kRsDestBlend, kBlendOne);
    device_->SetRenderState(kRsZEnable, 1);
    device_->SetRenderState(kRsZWriteEnable, 1);
    device_->SetRenderState(kRsZFunc, kCmpAlways);
    device_->SetTextureStageState(0, kTssAlphaOp, kTopSelectArg2);
    device_->SetTextureStageState(0, kTssAlphaArg2, kTaDiffuse);
    Quad(0, 0, 10, 10, 0xFFFFFFFF, 0.4f);
    Quad(10, 0, 20, 10, 0x00FFFFFF, 0.4f);       // alpha 0: fails the test, writes no depth
    EXPECT_TRUE(Near(Pixel(5, 5), 0xFF000000));  // colour unchanged

    device_->SetRenderState(kRsSrcBlend, kBlendSrcAlpha);
    device_->SetRenderState(kRsDestBlend, kBlendInvSrcAlpha);
    device_->SetRenderState(kRsZWriteEnable, 0);
    device_->SetRenderState(kRsZFunc, kCmpGreater);
    Quad(0, 0, 20, 5, 0xFF00FF00, 0.51f);
    device_->SetRenderState(kRsZFunc, kCmpLess);
    Quad(0, 5, 20, 10, 0xFFFF0000, 0.51f);
    EXPECT_TRUE(Near(Pixel(5, 2), 0xFF00FF00));   // masked in, inside the mask
    EXPECT_TRUE(Near(Pixel(15, 2), 0xFF000000));  // masked in, outside
    EXPECT_TRUE(Near(Pixel(5, 7), 0xFF000000));   // masked out, inside
    EXPECT_TRUE(Near(Pixel(15, 7), 0xFFFF0000));  // masked out, outside

    // Clearing depth works with depth writes off.
    device_->Clear(0, nullptr, kClearZBuffer, 0, 1.0f, 0);
    device_->SetRenderState(kRsZFunc, kCmpGreater);
    Quad(0, 5, 5, 10, 0xFF0000FF, 0.51f);  // inside the old mask
    EXPECT_TRUE(Near(Pixel(2, 7), 0xFF000000));
}

TEST_P(GpuDrawTest, AnAlphaTestThatDropsOnlyClearFragmentsChangesNoBlendedPixel) {
    // Texels from clear through faint to opaque, stretched and filtered so that fragments take
    // every alpha near 0, blended by source alpha over two colours: the test that drops alpha 0
    // leaves every pixel as it is without it.
    auto tex = MakeTexture(
        8, 1,
        {0x00FFFFFF, 0x00FF8000, 0x01FFFFFF, 0x0280FF00, 0x04FFFFFF, 0x800000FF, 0xFFFFFFFF, 0x00FFFFFF});
    ASSERT_TRUE(tex);
    auto frame = [&](bool alphaTest) {
        device_->SetRenderState(kRsZEnable, 0);
        device_->SetRenderState(kRsAlphaTestEnable, 0);
        device_->SetRenderState(kRsAlphaBlendEnable, 0);
        device_->SetTexture(0, nullptr);
        Quad(0, 0, 32, 48, 0xFF204080);
        Quad(32, 0, 64, 48, 0xFFC08040);
        device_->SetTexture(0, tex.get());
        device_->SetTextureStageState(0, kTssMagFilter, kTexfLinear);
        device_->SetTextureStageState(0, kTssMinFilter, kTexfLinear);
        device_->SetTextureStageState(0, kTssColorOp, kTopModulate);
        device_->SetTextureStageState(0, kTssAlphaOp, kTopModulate);
        device_->SetRenderState(kRsAlphaBlendEnable, 1);
        device_->SetRenderState(kRsSrcBlend, kBlendSrcAlpha);
        device_->SetRenderState(kRsDestBlend, kBlendInvSrcAlpha);
        device_->SetRenderState(kRsAlphaTestEnable, alphaTest ? 1 : 0);
        device_->SetRenderState(kRsAlphaRef, 1);
        device_->SetRenderState(kRsAlphaFunc, kCmpGreaterEqual);
        Quad(2, 2, 62, 46, 0xFFFFFFFF);
        Ref<Surface> rt;
        EXPECT_EQ(device_->GetRenderTarget(rt.out()), kOk);
        std::vector<uint8_t> px(size_t(kWidth) * kHeight * 4);
        EXPECT_EQ(rt->ReadPixels(Rect{0, 0, int(kWidth), int(kHeight)}, px.data(), kWidth * 4), kOk);
        return px;
    };
    const std::vector<uint8_t> tested = frame(true);
    EXPECT_EQ(tested, frame(false));

    // Where depth is written the test still keeps clear fragments out of the depth surface.
    device_->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
    device_->SetRenderState(kRsZEnable, 1);
    device_->SetRenderState(kRsZWriteEnable, 1);
    device_->SetRenderState(kRsZFunc, kCmpAlways);
    device_->SetRenderState(kRsAlphaTestEnable, 1);
    device_->SetTextureStageState(0, kTssMagFilter, kTexfPoint);
    device_->SetTextureStageState(0, kTssMinFilter, kTexfPoint);
    Quad(0, 0, 64, 10, 0xFFFFFFFF, 0.4f);  // texel 0 (clear) on columns 0-7, texel 6 on 48-55
    device_->SetRenderState(kRsAlphaBlendEnable, 0);
    device_->SetTexture(0, nullptr);
    device_->SetRenderState(kRsZFunc, kCmpLess);
    Quad(0, 0, 64, 10, 0xFF00FF00, 0.51f);
    EXPECT_TRUE(Near(Pixel(4, 5), 0xFF00FF00));   // no depth written: drawn over
    EXPECT_TRUE(Near(Pixel(52, 5), 0xFFFFFFFF));  // depth 0.4 written: kept
}

// A frame drawn again paints only what its last cover leaves visible, but the depth of what
// lies under the cover still counts; a frame that tests no depth keeps its depth clear for the
// first frame that does.
TEST_P(GpuDrawTest, DepthUnderACoverAndAcrossFramesThatTestNoDepthIsKept) {
    constexpr uint32_t kRed = 0xFFC02020, kGreen = 0xFF00FF00, kBlue = 0xFF123456, kOrange = 0xFFFF8000,
                       kWhite = 0xFFFFFFFF;
    auto depth = [&](bool on, uint32_t func = kCmpAlways, bool write = true) {
        device_->SetRenderState(kRsZEnable, on ? 1 : 0);
        device_->SetRenderState(kRsZFunc, func);
        device_->SetRenderState(kRsZWriteEnable, write ? 1 : 0);
    };
    // `clear`: the frame starts with a colour and depth clear; `near`: a quad writes depth 0.25
    // at columns 0-7 under the cover; `tested`: a quad at 0.5 tested with LESS over columns 0-15.
    auto frame = [&](bool clear, bool near, bool tested, float x) {
        ASSERT_EQ(device_->BeginScene(), kOk);
        if (clear) {
            ASSERT_EQ(device_->Clear(0, nullptr, kClearTarget | kClearZBuffer, kRed, 1.0f, 0), kOk);
        }
        depth(near);
        Quad(0, 0, 8, 8, kGreen, 0.25f);
        depth(false);
        device_->SetRenderState(kRsCullMode, kCullNone);
        Quad(0, 0, float(kWidth), float(kHeight), kBlue);  // the cover
        device_->SetRenderState(kRsCullMode, kCullCcw);
        Quad(x, 20, x + 4, 24, kOrange);
        if (tested) {
            depth(true, kCmpLess, false);
            Quad(0, 0, 16, 8, kWhite, 0.5f);
        }
        ASSERT_EQ(device_->EndScene(), kOk);
        ASSERT_EQ(device_->Present(), kOk);
    };
    device_->ResetCounters();
    frame(true, true, true, 30);
    EXPECT_TRUE(Near(Pixel(2, 2), kBlue));  // behind the depth written under the cover
    EXPECT_TRUE(Near(Pixel(10, 2), kWhite));
    frame(true, true, true, 40);  // drawn again around the moving quad only
    EXPECT_TRUE(Near(Pixel(2, 2), kBlue));
    EXPECT_TRUE(Near(Pixel(41, 21), kOrange));
    EXPECT_TRUE(Near(Pixel(31, 21), kBlue));
    frame(true, false, true, 40);  // the quad under the cover no longer writes depth
    EXPECT_TRUE(Near(Pixel(2, 2), kWhite));
    frame(true, true, true, 40);
    EXPECT_TRUE(Near(Pixel(2, 2), kBlue));
    frame(true, false, false, 40);  // no depth tested: the depth clear waits
    EXPECT_TRUE(Near(Pixel(2, 2), kBlue));
    frame(true, false, false, 44);
    frame(false, false, true, 44);  // no clear: the depth is the one cleared two frames ago
    EXPECT_TRUE(Near(Pixel(2, 2), kWhite));
    EXPECT_TRUE(Near(Pixel(10, 2), kWhite));
    EXPECT_TRUE(Near(Pixel(45, 21), kOrange));
    EXPECT_GE(device_->GetCounters().partialFrames, 2u);
    depth(true, kCmpLessEqual, true);
}

// A depth clear may wait for the first draw that tests depth; it still lands on the surface it
// was made for, before a later partial clear, across a change of target.
TEST_P(GpuDrawTest, DepthClearsReachTheirSurfaceInOrder) {
    device_->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
    device_->SetRenderState(kRsZEnable, 1);
    device_->SetRenderState(kRsZWriteEnable, 1);
    device_->SetRenderState(kRsZFunc, kCmpAlways);
    Quad(0, 0, 10, 10, 0xFF000000, 0.2f);  // depth 0.2 where the test quads go
    device_->SetRenderState(kRsZWriteEnable, 0);
    device_->SetRenderState(kRsZFunc, kCmpLess);
    ASSERT_EQ(device_->Clear(0, nullptr, kClearZBuffer, 0, 1.0f, 0), kOk);

    Ref<Texture> rt;
    Ref<Surface> depth, level, bb, autoDepth;
    ASSERT_EQ(device_->CreateTexture(16, 16, 1, kUsageRenderTarget, kFmtX8R8G8B8, kPoolDefault, rt.out()),
              kOk);
    ASSERT_EQ(device_->CreateDepthStencilSurface(16, 16, kFmtD16, kMultiSampleNone, depth.out()), kOk);
    ASSERT_EQ(rt->GetSurfaceLevel(0, level.out()), kOk);
    ASSERT_EQ(device_->GetRenderTarget(bb.out()), kOk);
    ASSERT_EQ(device_->GetDepthStencilSurface(autoDepth.out()), kOk);
    ASSERT_EQ(device_->SetRenderTarget(level.get(), depth.get()), kOk);
    device_->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF0000FF, 0.0f, 0);
    Quad(0, 0, 8, 8, 0xFFFF0000, 0.5f);  // behind depth 0
    EXPECT_TRUE(Near(Pixel(2, 2, level.get()), 0xFF0000FF));

    ASSERT_EQ(device_->SetRenderTarget(bb.get(), autoDepth.get()), kOk);
    device_->SetRenderState(kRsZEnable, 1);
    device_->SetRenderState(kRsZFunc, kCmpLess);
    const Rect corner{0, 0, 4, 4};
    ASSERT_EQ(device_->Clear(1, &corner, kClearZBuffer, 0, 0.0f, 0), kOk);
    Quad(0, 0, 10, 10, 0xFF00FF00, 0.5f);
    EXPECT_TRUE(Near(Pixel(2, 2), 0xFF000000));  // the later partial clear holds
    EXPECT_TRUE(Near(Pixel(7, 7), 0xFF00FF00));  // the full clear replaced depth 0.2
    device_->SetRenderState(kRsZEnable, 0);
}

TEST_P(GpuDrawTest, CullModesFollowScreenWinding) {
    const TlVertex cw[3] = {{10, 10, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                            {20, 10, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                            {10, 20, 0.5f, 1, 0xFFFFFFFF, 0, 0}};  // clockwise on screen
    const TlVertex ccw[3] = {cw[0], cw[2], cw[1]};
    struct Case {
        const char* name;
        uint32_t cull;
        bool cwShown, ccwShown;
    } cases[] = {
        {"none", kCullNone, true, true}, {"cw", kCullCw, false, true}, {"ccw", kCullCcw, true, false}};
    device_->SetVertexShader(kTlFvf);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device_->SetRenderState(kRsCullMode, c.cull);
        device_->Clear(0, nullptr, kClearTarget, 0xFF000000, 1.0f, 0);
        device_->DrawPrimitiveUP(kPtTriangleList, 1, cw, sizeof(TlVertex));
        EXPECT_EQ(Pixel(12, 12) == 0xFFFFFFFF, c.cwShown);
        device_->Clear(0, nullptr, kClearTarget, 0xFF000000, 1.0f, 0);
        device_->DrawPrimitiveUP(kPtTriangleList, 1, ccw, sizeof(TlVertex));
        EXPECT_EQ(Pixel(12, 12) == 0xFFFFFFFF, c.ccwShown);
    }
}

TEST_P(GpuDrawTest, StageOperationsAndArguments) {
    auto tex = MakeTexture(1, 1, {0x80402010});
    ASSERT_TRUE(tex);
    struct Case {
        const char* name;
        uint32_t colorOp, colorArg1, colorArg2;
        bool textured;
        uint32_t expectedRgb;
    } cases[] = {
        {"modulate", kTopModulate, kTaTexture, kTaDiffuse, true, 0x402010 / 2 & 0x7F7F7F},
        {"select texture", kTopSelectArg1, kTaTexture, kTaDiffuse, true, 0x402010},
        {"select diffuse", kTopSelectArg2, kTaTexture, kTaDiffuse, true, 0x808080},
        {"add", kTopAdd, kTaTexture, kTaDiffuse, true, 0xC0A090},
        {"tfactor", kTopSelectArg1, kTaTFactor, kTaDiffuse, true, 0x102030},
        {"no texture passes diffuse", kTopSelectArg1, kTaTexture, kTaDiffuse, false, 0x808080},
        {"no texture, tfactor", kTopSelectArg1, kTaTFactor, kTaDiffuse, false, 0x102030},
    };
    device_->SetRenderState(kRsTextureFactor, 0xFF102030);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device_->Clear(0, nullptr, kClearTarget, 0xFF000000, 1.0f, 0);
        device_->SetTexture(0, c.textured ? tex.get() : nullptr);
        device_->SetTextureStageState(0, kTssColorOp, c.colorOp);
        device_->SetTextureStageState(0, kTssColorArg1, c.colorArg1);
        device_->SetTextureStageState(0, kTssColorArg2, c.colorArg2);
        Quad(0, 0, 4, 4, 0xFF808080);
        EXPECT_TRUE(Near(Pixel(1, 1), 0xFF000000 | c.expectedRgb));
    }
}

TEST_P(GpuDrawTest, AddressModesWrapAndClamp) {
    auto tex = MakeTexture(2, 1, {0xFFFF0000, 0xFF0000FF});
    ASSERT_TRUE(tex);
    device_->SetTexture(0, tex.get());
    device_->SetTextureStageState(0, kTssAddressU, kTaddressWrap);
    device_->Clear(0, nullptr, kClearTarget, 0xFF000000, 1.0f, 0);
    Quad(0, 0, 4, 1, 0xFFFFFFFF, 0.5f, 0, 0, 2, 1);  // two repeats
    EXPECT_TRUE(Near(Pixel(2, 0), 0xFFFF0000));
    EXPECT_TRUE(Near(Pixel(3, 0), 0xFF0000FF));
    device_->SetTextureStageState(0, kTssAddressU, kTaddressClamp);
    Quad(0, 1, 4, 2, 0xFFFFFFFF, 0.5f, 0, 0, 2, 1);
    EXPECT_TRUE(Near(Pixel(2, 1), 0xFF0000FF));  // the edge texel repeats
    EXPECT_TRUE(Near(Pixel(3, 1), 0xFF0000FF));
}

TEST_P(GpuDrawTest, PointSpritesFromUserMemory) {
    auto tex = MakeTexture(2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF});
    ASSERT_TRUE(tex);
    Ref<VertexBuffer> vb;
    ASSERT_EQ(device_->CreateVertexBuffer(64, 0, kTlFvf, kPoolManaged, vb.out()), kOk);
    device_->SetStreamSource(0, vb.get(), sizeof(TlVertex));
    device_->Clear(0, nullptr, kClearTarget, 0xFF000000, 1.0f, 0);
    device_->SetTexture(0, tex.get());
    device_->SetRenderState(kRsPointSpriteEnable, 1);
    device_->SetVertexShader(kPointFvf);
    const PointVertex points[2] = {{20, 20, 0.5f, 1, 3, 0xFFFFFFFF}, {40, 20, 0.5f, 1, 1, 0xFFFFFFFF}};
    ASSERT_EQ(device_->DrawPrimitiveUP(kPtPointList, 2, points, sizeof(PointVertex)), kOk);
    // A 3-pixel sprite centred on pixel 20 covers columns and rows 19..21, with texture
    // coordinates 0..1 from its top-left corner.
    EXPECT_TRUE(Near(Pixel(19, 19), 0xFFFF0000));
    EXPECT_TRUE(Near(Pixel(21, 19), 0xFF00FF00));
    EXPECT_TRUE(Near(Pixel(19, 21), 0xFF0000FF));
    EXPECT_TRUE(Near(Pixel(21, 21), 0xFFFFFFFF));
    EXPECT_TRUE(Near(Pixel(18, 19), 0xFF000000));
    EXPECT_TRUE(Near(Pixel(22, 21), 0xFF000000));
    EXPECT_TRUE(Near(Pixel(20, 22), 0xFF000000));
    EXPECT_NE(Pixel(40, 20), 0xFF000000u);
    EXPECT_TRUE(Near(Pixel(41, 20), 0xFF000000));
    // A user-memory draw leaves stream 0 unset.
    Ref<VertexBuffer> bound;
    uint32_t stride = 99;
    ASSERT_EQ(device_->GetStreamSource(0, bound.out(), &stride), kOk);
    EXPECT_FALSE(bound);
    EXPECT_EQ(stride, 0u);
}

// A point is drawn no larger than the device's largest point size, whatever the states ask.
TEST_P(GpuDrawTest, PointsStayWithinTheLargestSize) {
    const float most = device_->GetDeviceCaps().maxPointSize;
    ASSERT_LT(most / 2 + 4, float(kWidth));
    device_->Clear(0, nullptr, kClearTarget, 0xFF000000, 1.0f, 0);
    device_->SetRenderState(kRsPointSizeMax, std::bit_cast<uint32_t>(most + 40));
    device_->SetVertexShader(kPointFvf);
    const PointVertex point{4, 20, 0.5f, 1, most + 40, 0xFFFFFFFF};
    ASSERT_EQ(device_->DrawPrimitiveUP(kPtPointList, 1, &point, sizeof(PointVertex)), kOk);
    EXPECT_TRUE(Near(Pixel(int(most / 2) + 3, 20), 0xFFFFFFFF));
    EXPECT_TRUE(Near(Pixel(int(most / 2) + 5, 20), 0xFF000000));
}

TEST_P(GpuDrawTest, IndexedDrawHonoursBaseVertexAndRefusesOutOfRange) {
    Ref<VertexBuffer> vb;
    Ref<IndexBuffer> ib;
    ASSERT_EQ(device_->CreateVertexBuffer(8 * sizeof(TlVertex), kUsageDynamic | kUsageWriteOnly, kTlFvf,
                                          kPoolDefault, vb.out()),
              kOk);
    ASSERT_EQ(device_->CreateIndexBuffer(6 * 2, kUsageWriteOnly, kFmtIndex16, kPoolManaged, ib.out()), kOk);
    void* p = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &p, kLockDiscard), kOk);
    auto* v = static_cast<TlVertex*>(p);
    const float q[2][4] = {{0, 0, 4, 4}, {10, 0, 14, 4}};  // quads 0 (red) and 1 (green)
    for (int i = 0; i < 2; ++i) {
        const uint32_t c = i == 0 ? 0xFFFF0000 : 0xFF00FF00;
        v[i * 4 + 0] = {q[i][0] - 0.5f, q[i][1] - 0.5f, 0.5f, 1, c, 0, 0};
        v[i * 4 + 1] = {q[i][2] - 0.5f, q[i][1] - 0.5f, 0.5f, 1, c, 0, 0};
        v[i * 4 + 2] = {q[i][2] - 0.5f, q[i][3] - 0.5f, 0.5f, 1, c, 0, 0};
        v[i * 4 + 3] = {q[i][0] - 0.5f, q[i][3] - 0.5f, 0.5f, 1, c, 0, 0};
    }
    ASSERT_EQ(vb->Unlock(), kOk);
    ASSERT_EQ(ib->Lock(0, 0, &p, 0), kOk);
    const uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
    std::memcpy(p, idx, sizeof idx);
    ASSERT_EQ(ib->Unlock(), kOk);

    device_->Clear(0, nullptr, kClearTarget, 0xFF000000, 1.0f, 0);
    device_->SetVertexShader(kTlFvf);
    device_->SetStreamSource(0, vb.get(), sizeof(TlVertex));
    device_->SetIndices(ib.get(), 4);
    ASSERT_EQ(device_->DrawIndexedPrimitive(kPtTriangleList, 0, 4, 0, 2), kOk);
    EXPECT_TRUE(Near(Pixel(1, 1), 0xFF000000));
    EXPECT_TRUE(Near(Pixel(11, 1), 0xFF00FF00));
    device_->SetIndices(ib.get(), 5);  // index 3 + 5 is past the 8 vertices
    EXPECT_EQ(device_->DrawIndexedPrimitive(kPtTriangleList, 0, 4, 0, 2), kErrInvalidCall);
    device_->SetIndices(ib.get(), 0);
    EXPECT_EQ(device_->DrawIndexedPrimitive(kPtTriangleList, 0, 4, 3, 2), kErrInvalidCall);
    EXPECT_EQ(device_->DrawPrimitive(kPtTriangleList, 6, 1), kErrInvalidCall);
    EXPECT_EQ(device_->DrawPrimitive(kPtTriangleFan, 4, 2), kOk);
    EXPECT_TRUE(Near(Pixel(1, 1), 0xFF000000));
    EXPECT_TRUE(Near(Pixel(13, 3), 0xFF00FF00));

    // From caller memory: the vertices of quad 0 with the same indices; the stream and index
    // bindings are unset afterwards.
    ASSERT_EQ(vb->Lock(0, 0, &p, kLockReadOnly), kOk);
    std::vector<TlVertex> copy(static_cast<TlVertex*>(p), static_cast<TlVertex*>(p) + 4);
    ASSERT_EQ(vb->Unlock(), kOk);
    ASSERT_EQ(device_->DrawIndexedPrimitiveUP(kPtTriangleList, 0, 4, 2, idx, kFmtIndex16, copy.data(),
                                              sizeof(TlVertex)),
              kOk);
    EXPECT_TRUE(Near(Pixel(1, 1), 0xFFFF0000));
    Ref<IndexBuffer> boundIb;
    uint32_t base = 7;
    ASSERT_EQ(device_->GetIndices(boundIb.out(), &base), kOk);
    EXPECT_FALSE(boundIb);
    EXPECT_EQ(base, 0u);
    EXPECT_EQ(device_->DrawIndexedPrimitive(kPtTriangleList, 0, 4, 0, 2), kErrInvalidCall);
}

// Long lists draw every primitive, in order: a quad for each pixel
// from buffers (an offset start and base vertex, drawn as recorded and as it comes), and a pile
// of quads on one spot from caller memory, where the last one drawn shows.
TEST_P(GpuDrawTest, LongListsDrawEveryPrimitiveInOrder) {
    constexpr uint32_t kQuads = kWidth * kHeight;
    auto colorOf = [](uint32_t x, uint32_t y) { return 0xFF000000 | (x * 4) << 16 | (y * 5) << 8 | (x ^ y); };
    Ref<VertexBuffer> vb;
    Ref<IndexBuffer> ib;
    ASSERT_EQ(device_->CreateVertexBuffer((kQuads + 1) * 4 * sizeof(TlVertex), kUsageWriteOnly, kTlFvf,
                                          kPoolManaged, vb.out()),
              kOk);
    ASSERT_EQ(device_->CreateIndexBuffer((kQuads + 1) * 6 * 2, kUsageWriteOnly, kFmtIndex16, kPoolManaged,
                                         ib.out()),
              kOk);
    void* p = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &p, 0), kOk);
    auto* v = static_cast<TlVertex*>(p);
    auto quad = [](TlVertex* q, float x, float y, uint32_t c) {
        q[0] = {x - 0.5f, y - 0.5f, 0.5f, 1, c, 0, 0}, q[1] = {x + 0.5f, y - 0.5f, 0.5f, 1, c, 0, 0};
        q[2] = {x + 0.5f, y + 0.5f, 0.5f, 1, c, 0, 0}, q[3] = {x - 0.5f, y + 0.5f, 0.5f, 1, c, 0, 0};
    };
    quad(v, 0, 0, 0xFFFF00FF);  // skipped by the base vertex
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x)
            quad(v + 4 * (1 + y * kWidth + x), float(x), float(y), colorOf(x, y));
    ASSERT_EQ(vb->Unlock(), kOk);
    ASSERT_EQ(ib->Lock(0, 0, &p, 0), kOk);
    auto* idx = static_cast<uint16_t*>(p);
    for (uint32_t q = 0; q <= kQuads; ++q) {
        // Entry 0 is skipped by the start index; entry q + 1 draws pixel quad q.
        const uint16_t b = uint16_t(4 * (q == 0 ? 0 : q - 1));
        const uint16_t six[6] = {b, uint16_t(b + 1), uint16_t(b + 2), b, uint16_t(b + 2), uint16_t(b + 3)};
        std::memcpy(idx + 6 * q, six, sizeof six);
    }
    ASSERT_EQ(ib->Unlock(), kOk);
    device_->SetVertexShader(kTlFvf);
    for (const char* path : {"recorded", "as it comes"}) {
        SCOPED_TRACE(path);
        ASSERT_EQ(device_->Clear(0, nullptr, kClearTarget, 0xFF000000, 1.0f, 0), kOk);
        device_->SetStreamSource(0, vb.get(), sizeof(TlVertex));
        device_->SetIndices(ib.get(), 4);
        ASSERT_EQ(device_->DrawIndexedPrimitive(kPtTriangleList, 0, kQuads * 4, 6, kQuads * 2), kOk);
        Ref<Surface> rt;
        ASSERT_EQ(device_->GetRenderTarget(rt.out()), kOk);
        std::vector<uint32_t> px(kQuads);
        ASSERT_EQ(
            rt->ReadPixels(Rect{0, 0, int32_t(kWidth), int32_t(kHeight)}, px.data(), int32_t(kWidth) * 4),
            kOk);
        int wrong = 0;
        for (uint32_t y = 0; y < kHeight; ++y)
            for (uint32_t x = 0; x < kWidth; ++x)
                if (!Near(px[y * kWidth + x], colorOf(x, y)) && ++wrong <= 3)
                    ADD_FAILURE() << "pixel " << x << "," << y << std::hex << ": 0x" << px[y * kWidth + x];
        EXPECT_EQ(wrong, 0);
    }
    device_->SetStreamSource(0, nullptr, 0);
    device_->SetIndices(nullptr, 0);

    std::vector<TlVertex> pile(1100 * 6);
    for (uint32_t i = 0; i < 1100; ++i) {
        TlVertex q[4];
        quad(q, 2, 2, 0xFF000000 | i * 0x3C1F);
        const int order[6] = {0, 1, 2, 0, 2, 3};
        for (int k = 0; k < 6; ++k) pile[i * 6 + uint32_t(k)] = q[order[k]];
    }
    ASSERT_EQ(device_->DrawPrimitiveUP(kPtTriangleList, 1100 * 2, pile.data(), sizeof(TlVertex)), kOk);
    EXPECT_TRUE(Near(Pixel(2, 2), 0xFF000000 | 1099 * 0x3C1F));
}

TEST_F(GpuTest, PresentLetterboxesIntoALargerWindow) {
    TearDown();
    CreateDevice(128, 48, 32, 24);  // scaled by 2 into the window's height, bars left and right
    device_->Clear(0, nullptr, kClearTarget, 0xFFFFFFFF, 1.0f, 0);
    const Rect top{0, 0, 32, 12};
    device_->Clear(1, &top, kClearTarget, 0xFFFF0000, 1.0f, 0);
    device_->CaptureShownFrames(true);
    ASSERT_EQ(device_->Present(), kOk);
    device_->CaptureShownFrames(false);
    // What the window shows.
    auto window = [&](int x, int y) {
        uint8_t px[4] = {};
        EXPECT_EQ(device_->ReadShownPixels(Rect{x, y, x + 1, y + 1}, px, 4), kOk);
        return uint32_t(px[3]) << 24 | uint32_t(px[2]) << 16 | uint32_t(px[1]) << 8 | px[0];
    };
    EXPECT_TRUE(Near(window(5, 24) | 0xFF000000, 0xFF000000));    // left bar
    EXPECT_TRUE(Near(window(122, 24) | 0xFF000000, 0xFF000000));  // right bar
    EXPECT_TRUE(Near(window(64, 5) | 0xFF000000, 0xFFFF0000));    // top half red
    EXPECT_TRUE(Near(window(64, 40) | 0xFF000000, 0xFFFFFFFF));   // bottom half white
}

TEST_P(GpuDrawTest, EdgesOnPixelCentresKeepTheTopLeftRule) {
    // A pixel centre exactly on an edge belongs to the shape on its top and left edges only,
    // whichever way the target's rows run; a line between two rows takes the upper one.
    device_->Clear(0, nullptr, kClearTarget, 0xFF000000, 1.0f, 0);
    const TlVertex quad[6] = {{10, 10, 0.5f, 1, 0xFFFFFFFF, 0, 0}, {20, 10, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                              {20, 20, 0.5f, 1, 0xFFFFFFFF, 0, 0}, {10, 10, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                              {20, 20, 0.5f, 1, 0xFFFFFFFF, 0, 0}, {10, 20, 0.5f, 1, 0xFFFFFFFF, 0, 0}};
    const TlVertex line[2] = {{30, 10.5f, 0.5f, 1, 0xFF00FF00, 0, 0}, {50, 10.5f, 0.5f, 1, 0xFF00FF00, 0, 0}};
    device_->SetVertexShader(kTlFvf);
    ASSERT_EQ(device_->DrawPrimitiveUP(kPtTriangleList, 2, quad, sizeof(TlVertex)), kOk);
    ASSERT_EQ(device_->DrawPrimitiveUP(kPtLineList, 1, line, sizeof(TlVertex)), kOk);
    const struct {
        int x, y;
        uint32_t color;
    } probes[] = {{10, 10, 0xFFFFFFFF}, {19, 19, 0xFFFFFFFF}, {20, 15, 0xFF000000}, {15, 20, 0xFF000000},
                  {15, 9, 0xFF000000},  {40, 10, 0xFF00FF00}, {40, 11, 0xFF000000}};
    for (const auto& p : probes) EXPECT_TRUE(Near(Pixel(p.x, p.y), p.color)) << p.x << "," << p.y;
}

TEST_P(GpuDrawTest, BackBufferCopiesReadUpright) {
    // Green top rows over red: copied into a render target and into a managed texture, row 0
    // stays on top in both.
    device_->Clear(0, nullptr, kClearTarget, 0xFFFF0000, 1.0f, 0);
    const Rect top{0, 0, int32_t(kWidth), 2};
    device_->Clear(1, &top, kClearTarget, 0xFF00FF00, 1.0f, 0);
    Ref<Surface> bb;
    ASSERT_EQ(device_->GetBackBuffer(bb.out()), kOk);
    Ref<Texture> rt;
    ASSERT_EQ(device_->CreateTexture(8, 8, 1, kUsageRenderTarget, kFmtX8R8G8B8, kPoolDefault, rt.out()), kOk);
    auto managed = MakeTexture(8, 8, std::vector<uint32_t>(64, 0xFF0000FF));
    ASSERT_TRUE(managed);
    Ref<Surface> rtLevel, managedLevel;
    ASSERT_EQ(rt->GetSurfaceLevel(0, rtLevel.out()), kOk);
    ASSERT_EQ(managed->GetSurfaceLevel(0, managedLevel.out()), kOk);
    const Rect from{4, 0, 8, 4};
    const Point at{2, 1};
    for (Surface* dest : {rtLevel.get(), managedLevel.get()}) {
        SCOPED_TRACE(dest == rtLevel.get() ? "render target" : "managed");
        ASSERT_EQ(device_->CopyRects(bb.get(), &from, 1, dest, &at), kOk);
        EXPECT_TRUE(Near(Pixel(2, 1, dest), 0xFF00FF00));
        EXPECT_TRUE(Near(Pixel(5, 2, dest), 0xFF00FF00));
        EXPECT_TRUE(Near(Pixel(2, 3, dest), 0xFFFF0000));
        EXPECT_TRUE(Near(Pixel(5, 4, dest), 0xFFFF0000));
    }
    EXPECT_TRUE(Near(Pixel(0, 0, managedLevel.get()), 0xFF0000FF));  // outside the copy
    // The managed texture's GPU copy changed as well.
    device_->SetTexture(0, managed.get());
    Quad(0, 10, 8, 18, 0xFFFFFFFF);
    EXPECT_TRUE(Near(Pixel(3, 11), 0xFF00FF00));
    EXPECT_TRUE(Near(Pixel(3, 13), 0xFFFF0000));
    device_->SetTexture(0, nullptr);
}

TEST_P(GpuDrawTest, XrgbBackBufferBlendsWithDestinationAlphaOne) {
    // An X8R8G8B8 back buffer has no alpha to keep: whatever the clear gave, destination alpha
    // reads as 1, and so does a pixel read.
    device_->Clear(0, nullptr, kClearTarget, 0x00202020, 1.0f, 0);
    device_->SetRenderState(kRsAlphaBlendEnable, 1);
    device_->SetRenderState(kRsSrcBlend, kBlendDestAlpha);
    device_->SetRenderState(kRsDestBlend, kBlendZero);
    Quad(0, 0, 4, 4, 0x00C0C0C0);
    EXPECT_TRUE(Near(Pixel(1, 1), 0xFFC0C0C0));
    EXPECT_TRUE(Near(Pixel(8, 8), 0xFF202020));
}

// A source-alpha blend of a source that is opaque wherever the draw samples it writes the source:
// such a draw is made without blending and shows the same pixels. Whatever might bring in alpha
// below 1 (the vertex colour, a transparent texel within the filter's reach or wrapped around, a
// later upload) keeps the blend.
TEST_P(GpuDrawTest, OpaqueSourcesAreDrawnWithoutBlending) {
    // 16 x 8: opaque red on the left half, transparent green on the right half.
    std::vector<uint32_t> half(128);
    for (uint32_t i = 0; i < 128; ++i) half[i] = i % 16 < 8 ? 0xFFFF0000 : 0x0000FF00;
    auto halfTex = MakeTexture(16, 8, half);
    Ref<Texture> xrgb;
    ASSERT_EQ(device_->CreateTexture(8, 8, 1, 0, kFmtX8R8G8B8, kPoolManaged, xrgb.out()), kOk);
    LockedRect lr;
    ASSERT_EQ(xrgb->LockRect(0, &lr, nullptr, 0), kOk);
    for (uint32_t y = 0; y < 8; ++y)
        std::memset(static_cast<uint8_t*>(lr.bits) + y * uint32_t(lr.pitch), 0x40, 32);
    ASSERT_EQ(xrgb->UnlockRect(0), kOk);  // alpha bytes 0x40: not read from an X8R8G8B8 texture
    struct Case {
        const char* name;
        Texture* texture;
        float u1;  // the quad maps u 0..u1 onto 8 pixels
        uint32_t filter, address, color, dest;
        bool unblended;
        uint32_t expected;  // at (2, 2)
    } cases[] = {
        {"opaque half, unfiltered", halfTex.get(), 0.5f, kTexfPoint, kTaddressClamp, 0xFFFFFFFF,
         kBlendInvSrcAlpha, true, 0xFFFF0000},
        {"vertex alpha below 1", halfTex.get(), 0.5f, kTexfPoint, kTaddressClamp, 0x80FFFFFF,
         kBlendInvSrcAlpha, false, 0xFF80007F},
        {"filtering reaches the transparent half", halfTex.get(), 0.5f, kTexfLinear, kTaddressClamp,
         0xFFFFFFFF, kBlendInvSrcAlpha, false, 0xFFFF0000},
        {"wrapped coordinates", halfTex.get(), 1.5f, kTexfPoint, kTaddressWrap, 0xFFFFFFFF, kBlendInvSrcAlpha,
         false, 0xFFFF0000},
        {"additive", halfTex.get(), 0.5f, kTexfPoint, kTaddressClamp, 0xFFFFFFFF, kBlendOne, false,
         0xFFFF00FF},
        {"X8R8G8B8", xrgb.get(), 1.0f, kTexfLinear, kTaddressWrap, 0xFFFFFFFF, kBlendInvSrcAlpha, true,
         0xFF404040},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device_->Clear(0, nullptr, kClearTarget, 0xFF0000FF, 1.0f, 0);
        BlendWithDiffuseAlpha(kBlendSrcAlpha, c.dest);
        device_->SetTextureStageState(0, kTssAlphaOp, kTopModulate);
        device_->SetTextureStageState(0, kTssAlphaArg1, kTaTexture);
        for (uint32_t t : {kTssMagFilter, kTssMinFilter}) device_->SetTextureStageState(0, t, c.filter);
        for (uint32_t t : {kTssAddressU, kTssAddressV}) device_->SetTextureStageState(0, t, c.address);
        device_->SetTexture(0, c.texture);
        device_->ResetCounters();
        Quad(0, 0, 8, 8, c.color, 0.5f, 0, 0, c.u1, 1);
        EXPECT_EQ(device_->GetCounters().unblendedDraws, c.unblended ? 1u : 0u);
        EXPECT_TRUE(Near(Pixel(2, 2), c.expected));
    }
    // Only what the viewport shows is sampled: a quad reaching far past the window (16 texels
    // over 256 pixels) is drawn without blending while its transparent half lies outside.
    for (const bool transparentShown : {false, true}) {
        SCOPED_TRACE(transparentShown ? "transparent half in view" : "transparent half out of view");
        device_->Clear(0, nullptr, kClearTarget, 0xFF0000FF, 1.0f, 0);
        for (uint32_t t : {kTssMagFilter, kTssMinFilter}) device_->SetTextureStageState(0, t, kTexfLinear);
        for (uint32_t t : {kTssAddressU, kTssAddressV}) device_->SetTextureStageState(0, t, kTaddressClamp);
        device_->SetTexture(0, halfTex.get());
        device_->ResetCounters();
        const float x0 = transparentShown ? -192.0f : 0.0f;
        Quad(x0, 0, x0 + 256, 8, 0xFFFFFFFF);
        EXPECT_EQ(device_->GetCounters().unblendedDraws, transparentShown ? 0u : 1u);
        EXPECT_TRUE(Near(Pixel(40, 2), transparentShown ? 0xFF0000FF : 0xFFFF0000));
    }
    // A partial upload of a transparent texel into the opaque half: blended again.
    const Rect texel{1, 3, 2, 4};
    ASSERT_EQ(halfTex->LockRect(0, &lr, &texel, 0), kOk);
    static_cast<uint8_t*>(lr.bits)[3] = 0;
    ASSERT_EQ(halfTex->UnlockRect(0), kOk);
    device_->Clear(0, nullptr, kClearTarget, 0xFF0000FF, 1.0f, 0);
    for (uint32_t t : {kTssMagFilter, kTssMinFilter}) device_->SetTextureStageState(0, t, kTexfPoint);
    device_->SetTexture(0, halfTex.get());
    device_->ResetCounters();
    Quad(0, 0, 8, 8, 0xFFFFFFFF, 0.5f, 0, 0, 0.5f, 1);
    EXPECT_EQ(device_->GetCounters().unblendedDraws, 0u);
    EXPECT_TRUE(Near(Pixel(1, 3), 0xFF0000FF));  // the transparent texel shows the background
    EXPECT_TRUE(Near(Pixel(2, 2), 0xFFFF0000));
    device_->SetTexture(0, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Placements, GpuDrawTest, ::testing::Values(Placement::Window, Placement::OffScreen),
                         PlacementName);

TEST_F(GpuTest, WindowAlphaServesTheBackBufferFormat) {
    // With alpha bits in the window, an A8R8G8B8 back buffer is drawn there and keeps its alpha,
    // and an X8R8G8B8 one still blends with destination alpha 1.
    for (Format format : {kFmtA8R8G8B8, kFmtX8R8G8B8}) {
        SCOPED_TRACE(format == kFmtA8R8G8B8 ? "ARGB" : "XRGB");
        TearDown();
        CreateDevice(int(kWidth), int(kHeight), kWidth, kHeight, format, 8);
        ASSERT_TRUE(device_);
        if (WindowPlacementUnavailable()) GTEST_SKIP() << kNoWindowPlacement;
        EXPECT_TRUE(device_->BackBufferInWindow());
        device_->Clear(0, nullptr, kClearTarget, 0x00000000, 1.0f, 0);
        BlendWithDiffuseAlpha(kBlendSrcAlpha, kBlendInvSrcAlpha);
        Quad(0, 0, 4, 4, 0x80FFFFFF);
        device_->SetRenderState(kRsSrcBlend, kBlendDestAlpha);
        device_->SetRenderState(kRsDestBlend, kBlendZero);
        Quad(8, 0, 12, 4, 0xFFFFFFFF);
        if (format == kFmtA8R8G8B8) {
            EXPECT_TRUE(Near(Pixel(1, 1), 0x40808080));
            EXPECT_TRUE(Near(Pixel(9, 1), 0x00000000));  // transparent clear: nothing comes through
        } else {
            EXPECT_TRUE(Near(Pixel(1, 1), 0xFF808080));
            EXPECT_TRUE(Near(Pixel(9, 1), 0xFFFFFFFF));
        }
    }
    // Without alpha bits in the window an A8R8G8B8 back buffer stays off-screen.
    TearDown();
    CreateDevice(int(kWidth), int(kHeight), kWidth, kHeight, kFmtA8R8G8B8, 0);
    ASSERT_TRUE(device_);
    Ref<Surface> bb;
    ASSERT_EQ(device_->GetBackBuffer(bb.out()), kOk);
    if (bb->GetDesc().format == kFmtA8R8G8B8 && device_->BackBufferInWindow()) {
        GTEST_SKIP() << "the window got alpha bits it did not ask for";
    }
    EXPECT_FALSE(device_->BackBufferInWindow());
}

// In the window's placement no frame is copied, whatever it clears; where swaps may lose the
// window's pixels the back buffer moves off-screen (one copy) and each Present copies it once.
TEST_F(GpuTest, FramesAreCopiedOnlyWhereTheSwapMayLoseTheWindow) {
    if (WindowPlacementUnavailable()) GTEST_SKIP() << kNoWindowPlacement;
    ASSERT_TRUE(device_->BackBufferInWindow());
    auto frame = [&](uint32_t clearFlags) {
        ASSERT_EQ(device_->BeginScene(), kOk);
        ASSERT_EQ(device_->Clear(0, nullptr, clearFlags, 0xFF204080, 1.0f, 0), kOk);
        Quad(0, 0, 4, 4, 0xFFFF8000);
        ASSERT_EQ(device_->EndScene(), kOk);
        ASSERT_EQ(device_->Present(), kOk);
    };
    struct Step {
        const char* name;
        bool spoiled;
        uint32_t clearFlags;  // 0: a repaint
        uint64_t copies;      // after the step
    } steps[] = {
        {"ordinary frame", false, kClearTarget | kClearZBuffer, 0},
        {"ordinary frame", false, kClearTarget | kClearZBuffer, 0},
        {"repaint", false, 0, 0},
        {"depth-only frame", false, kClearZBuffer, 0},
        {"ordinary frame, swaps spoil", true, kClearTarget | kClearZBuffer, 2},
        {"repaint, swaps spoil", true, 0, 3},
        {"depth-only frame, swaps spoil", true, kClearZBuffer, 4},
        {"ordinary frame, swaps keep again", false, kClearTarget | kClearZBuffer, 5},
    };
    device_->ResetCounters();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        device_->SpoilWindowAfterSwap(step.spoiled);
        EXPECT_EQ(device_->BackBufferInWindow(), !step.spoiled);
        if (step.clearFlags)
            frame(step.clearFlags);
        else
            ASSERT_EQ(device_->Present(), kOk);
        EXPECT_EQ(device_->GetCounters().frameCopies, step.copies);
        EXPECT_TRUE(Near(Pixel(1, 1), 0xFFFF8000));
        EXPECT_TRUE(Near(Pixel(10, 10), 0xFF204080));
    }
    device_->SpoilWindowAfterSwap(false);
}

TEST_F(GpuTest, BackBufferMovesWithTheWindowSizeAndKeepsItsPixels) {
    if (WindowPlacementUnavailable()) GTEST_SKIP() << kNoWindowPlacement;
    ASSERT_TRUE(device_->BackBufferInWindow());
    device_->Clear(0, nullptr, kClearTarget, 0xFF204080, 1.0f, 0);
    Quad(0, 0, 4, 4, 0xFFFF8000);
    ASSERT_EQ(device_->Present(), kOk);
    auto frame = [&](bool inWindow) {
        SCOPED_TRACE(inWindow ? "in the window" : "off-screen");
        ASSERT_EQ(device_->BeginScene(), kOk);
        EXPECT_EQ(device_->BackBufferInWindow(), inWindow);
        ASSERT_EQ(device_->Clear(0, nullptr, kClearZBuffer, 0, 1.0f, 0), kOk);
        ASSERT_EQ(device_->EndScene(), kOk);
        ASSERT_EQ(device_->Present(), kOk);
        EXPECT_TRUE(Near(Pixel(1, 1), 0xFFFF8000));
        EXPECT_TRUE(Near(Pixel(10, 10), 0xFF204080));
    };
    // A larger window scales the frame: the next frame goes off-screen, and comes back.
    SDL_SetWindowSize(window_, int(kWidth) * 2, int(kHeight) * 2);
    frame(false);
    SDL_SetWindowSize(window_, int(kWidth), int(kHeight));
    frame(true);

    // The window's framebuffer has no room for another depth surface: paired with one, the
    // back buffer goes off-screen with its pixels, until a reset.
    Ref<Surface> bb, depth;
    ASSERT_EQ(device_->GetBackBuffer(bb.out()), kOk);
    ASSERT_EQ(device_->CreateDepthStencilSurface(kWidth, kHeight, kFmtD16, kMultiSampleNone, depth.out()),
              kOk);
    ASSERT_EQ(device_->SetRenderTarget(bb.get(), depth.get()), kOk);
    EXPECT_FALSE(device_->BackBufferInWindow());
    frame(false);
    depth.reset();
    bb.reset();
    ASSERT_EQ(device_->Reset(device_->GetPresentParameters()), kOk);
    EXPECT_TRUE(device_->BackBufferInWindow());
}

// What each Present shows in a window that the frame fills 1:1, on both window systems the game
// meets: SDL's offscreen driver (EGL) and X11 (GLX; skipped where no X server answers). An
// ordinary frame, a repaint and a frame that clears only depth, both where showing a frame keeps
// the window's pixels and where each swap spoils them. Where the back buffer lives in the window
// (as on both drivers of the software renderer) frames are drawn there and none is copied.
enum class Driver { Offscreen, X11 };

class GpuShownFrameTest : public GpuTest, public ::testing::WithParamInterface<Driver> {
protected:
    void SetUp() override {
        videoDriver_ = GetParam() == Driver::X11 ? "x11" : "offscreen";
        CreateDevice(int(kWidth), int(kHeight), kWidth, kHeight);
    }
    uint32_t Shown(int x, int y) {
        uint8_t bgra[4] = {};
        EXPECT_EQ(device_->ReadShownPixels(Rect{x, y, x + 1, y + 1}, bgra, 4), kOk);
        return 0xFF000000 | uint32_t(bgra[2]) << 16 | uint32_t(bgra[1]) << 8 | bgra[0];
    }
    // Every pixel a window of width x height shows: BGRA rows, the top row first.
    std::vector<uint8_t> ShownFrame(int32_t width = int32_t(kWidth), int32_t height = int32_t(kHeight)) {
        std::vector<uint8_t> px(size_t(width) * size_t(height) * 4);
        EXPECT_EQ(device_->ReadShownPixels(Rect{0, 0, width, height}, px.data(), width * 4), kOk);
        return px;
    }
    // Shows `from`, then `to`, which must be drawn again only in part, in at most `most` pixels,
    // and show what drawing it whole shows; gives what it shows. `frame(scene, issueEarly)`
    // draws and presents a scene, drawn whole when `issueEarly`.
    template <class Scene, class DrawFrame>
    std::vector<uint8_t> ExpectDrawnAgainInPart(DrawFrame&& frame, const Scene& from, const Scene& to,
                                                uint64_t most) {
        frame(from, false);
        device_->ResetCounters();
        frame(to, false);
        const Counters& c = device_->GetCounters();
        EXPECT_EQ(c.partialFrames, 1u);
        EXPECT_GT(c.redrawnPixels, 0u);
        EXPECT_LE(c.redrawnPixels, most);
        std::vector<uint8_t> partial = ShownFrame();
        frame(to, true);
        EXPECT_TRUE(ShownFrame() == partial);
        return partial;
    }
    // A frame of `draw` over colour and depth cleared to `background`, presented; drawn whole
    // when `whole` (a read before Present issues it as it comes).
    template <class Draw>
    void DrawFrame(uint32_t background, bool whole, Draw&& draw) {
        ASSERT_EQ(device_->BeginScene(), kOk);
        ASSERT_EQ(device_->Clear(0, nullptr, kClearTarget | kClearZBuffer, background, 1.0f, 0), kOk);
        draw();
        if (whole) Pixel(0, 0);
        ASSERT_EQ(device_->EndScene(), kOk);
        ASSERT_EQ(device_->Present(), kOk);
    }
    void Frame(uint32_t clearFlags, uint32_t background, float x0, float x1, uint32_t color) {
        ASSERT_EQ(device_->BeginScene(), kOk);
        ASSERT_EQ(device_->Clear(0, nullptr, clearFlags, background, 1.0f, 0), kOk);
        Quad(x0, x0, x1, x1, color);
        ASSERT_EQ(device_->EndScene(), kOk);
        ASSERT_EQ(device_->Present(), kOk);
    }
};

TEST_P(GpuShownFrameTest, OrdinaryRepaintAndDepthOnlyFramesShowTheirPixels) {
    const bool inWindow = device_->BackBufferInWindow();
    if (GetParam() == Driver::Offscreen) {
        EXPECT_TRUE(inWindow);
    }
    constexpr uint32_t kBlue = 0xFF123456, kOrange = 0xFFFF8000, kGreen = 0xFF00FF00, kRed = 0xFFC02020;
    device_->CaptureShownFrames(true);
    for (const bool spoiled : {false, true}) {
        SCOPED_TRACE(spoiled ? "each swap spoils the window" : "showing keeps what the driver keeps");
        device_->SpoilWindowAfterSwap(spoiled);
        device_->ResetCounters();
        Frame(kClearTarget | kClearZBuffer, kBlue, 0, 4, kOrange);  // ordinary
        EXPECT_TRUE(Near(Shown(1, 1), kOrange));
        EXPECT_TRUE(Near(Shown(10, 10), kBlue));
        ASSERT_EQ(device_->Present(), kOk);  // repaint
        EXPECT_TRUE(Near(Shown(1, 1), kOrange));
        EXPECT_TRUE(Near(Shown(10, 10), kBlue));
        Frame(kClearZBuffer, 0, 20, 22, kGreen);  // depth only: drawn over the last frame
        EXPECT_TRUE(Near(Shown(1, 1), kOrange));
        EXPECT_TRUE(Near(Shown(10, 10), kBlue));
        EXPECT_TRUE(Near(Shown(21, 21), kGreen));
        ASSERT_EQ(device_->Present(), kOk);  // repaint of a depth-only frame
        EXPECT_TRUE(Near(Shown(21, 21), kGreen));
        EXPECT_TRUE(Near(Shown(10, 10), kBlue));
        Frame(kClearTarget | kClearZBuffer, kRed, 30, 32, kOrange);  // ordinary: nothing of before
        for (const auto& [x, y] : {std::pair{1, 1}, {10, 10}, {21, 21}}) EXPECT_TRUE(Near(Shown(x, y), kRed));
        EXPECT_TRUE(Near(Shown(31, 31), kOrange));
        EXPECT_EQ(device_->GetCounters().presents, 5u);
        EXPECT_EQ(device_->BackBufferInWindow(), inWindow && !spoiled);
        // Spoiled swaps keep the last frame off-screen and copy each frame into the window.
        if (inWindow && !spoiled) {
            EXPECT_EQ(device_->GetCounters().frameCopies, 0u);
        }
        if (spoiled) {
            EXPECT_GE(device_->GetCounters().frameCopies, 5u);
        }
    }
    device_->SpoilWindowAfterSwap(false);
    device_->CaptureShownFrames(false);
}

// One draw of several quads where some of them change is drawn again only around those, not
// over the whole draw (two crossing bars in parts that do not overlap), and shows what drawing
// the frame whole shows.
TEST_P(GpuShownFrameTest, QuadsChangingInsideOneDrawAreDrawnAgainOnlyAroundThem) {
    if (!device_->BackBufferInWindow()) GTEST_SKIP() << kNoWindowPlacement;
    constexpr uint32_t kBlue = 0xFF123456, kOrange = 0xFFFF8000, kGreen = 0xFF00FF00, kRed = 0xFFC02020;
    struct Scene {
        float x;  // the moving quad
        uint32_t corners, bars;
    };
    device_->CaptureShownFrames(true);
    auto frame = [&](const Scene& scene, bool issueEarly) {
        std::vector<TlVertex> v;
        auto quad = [&](float x0, float y0, float x1, float y1, uint32_t color) {
            const TlVertex q[6] = {
                {x0 - 0.5f, y0 - 0.5f, 0.5f, 1, color, 0, 0}, {x1 - 0.5f, y0 - 0.5f, 0.5f, 1, color, 0, 0},
                {x1 - 0.5f, y1 - 0.5f, 0.5f, 1, color, 0, 0}, {x0 - 0.5f, y0 - 0.5f, 0.5f, 1, color, 0, 0},
                {x1 - 0.5f, y1 - 0.5f, 0.5f, 1, color, 0, 0}, {x0 - 0.5f, y1 - 0.5f, 0.5f, 1, color, 0, 0}};
            v.insert(v.end(), q, q + 6);
        };
        quad(0, 10, 64, 12, scene.bars);
        quad(30, 0, 32, 48, scene.bars);
        quad(2, 2, 6, 6, scene.corners);
        quad(scene.x, 20, scene.x + 4, 24, kOrange);
        quad(56, 40, 60, 44, scene.corners);
        ASSERT_EQ(device_->BeginScene(), kOk);
        ASSERT_EQ(device_->Clear(0, nullptr, kClearTarget | kClearZBuffer, kBlue, 1.0f, 0), kOk);
        ASSERT_EQ(device_->SetVertexShader(kTlFvf), kOk);
        ASSERT_EQ(device_->DrawPrimitiveUP(kPtTriangleList, 10, v.data(), sizeof(TlVertex)), kOk);
        if (issueEarly) Pixel(0, 0);  // a read issues the frame as it comes: drawn whole
        ASSERT_EQ(device_->EndScene(), kOk);
        ASSERT_EQ(device_->Present(), kOk);
    };
    const struct {
        const char* what;
        Scene scene;
        uint64_t most;  // pixels drawn again: the changed places with a pixel's reach
    } steps[] = {
        {"a quad moves", {24, kGreen, kGreen}, 12 * 8},
        {"two far corners change", {24, kRed, kGreen}, 2 * 8 * 8},
        {"two crossing bars change", {24, kRed, kRed}, 64 * 6 + 6 * 48 - 6 * 6},
    };
    Scene last{20, kGreen, kGreen};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        ExpectDrawnAgainInPart(frame, last, step.scene, step.most);
        last = step.scene;
    }
    EXPECT_TRUE(Near(Shown(21, 21), kBlue));
    EXPECT_TRUE(Near(Shown(27, 21), kOrange));
    EXPECT_TRUE(Near(Shown(3, 3), kRed));
    EXPECT_TRUE(Near(Shown(10, 10), kRed));
    device_->CaptureShownFrames(false);
}

// Where most of one draw moves (a swarm of particles), the frame is drawn again whole rather
// than around each; a few of them moving are still drawn again only around those.
TEST_P(GpuShownFrameTest, ADrawThatMostlyMovesIsDrawnAgainWhole) {
    if (!device_->BackBufferInWindow()) GTEST_SKIP() << kNoWindowPlacement;
    constexpr uint32_t kBlue = 0xFF123456, kOrange = 0xFFFF8000;
    device_->CaptureShownFrames(true);
    // 100 quads of 2 x 2 pixels on a grid; the first `moved` of them one pixel down.
    auto frame = [&](int moved, bool issueEarly) {
        std::vector<TlVertex> v;
        for (int i = 0; i < 100; ++i) {
            const float x0 = float(2 + (i % 20) * 3), y0 = float(4 + (i / 20) * 8 + (i < moved ? 1 : 0));
            const float x1 = x0 + 2, y1 = y0 + 2;
            const TlVertex q[6] = {{x0 - 0.5f, y0 - 0.5f, 0.5f, 1, kOrange, 0, 0},
                                   {x1 - 0.5f, y0 - 0.5f, 0.5f, 1, kOrange, 0, 0},
                                   {x1 - 0.5f, y1 - 0.5f, 0.5f, 1, kOrange, 0, 0},
                                   {x0 - 0.5f, y0 - 0.5f, 0.5f, 1, kOrange, 0, 0},
                                   {x1 - 0.5f, y1 - 0.5f, 0.5f, 1, kOrange, 0, 0},
                                   {x0 - 0.5f, y1 - 0.5f, 0.5f, 1, kOrange, 0, 0}};
            v.insert(v.end(), q, q + 6);
        }
        ASSERT_EQ(device_->BeginScene(), kOk);
        ASSERT_EQ(device_->Clear(0, nullptr, kClearTarget | kClearZBuffer, kBlue, 1.0f, 0), kOk);
        ASSERT_EQ(device_->SetVertexShader(kTlFvf), kOk);
        ASSERT_EQ(device_->DrawPrimitiveUP(kPtTriangleList, 200, v.data(), sizeof(TlVertex)), kOk);
        if (issueEarly) Pixel(0, 0);
        ASSERT_EQ(device_->EndScene(), kOk);
        ASSERT_EQ(device_->Present(), kOk);
    };
    ExpectDrawnAgainInPart(frame, 0, 3, 3 * 6 * 8);  // around the three, with a reach
    const Counters& c = device_->GetCounters();
    frame(0, false);
    device_->ResetCounters();
    frame(100, false);
    EXPECT_EQ(c.partialFrames, 0u);
    const std::vector<uint8_t> whole = ShownFrame();
    frame(100, true);
    EXPECT_TRUE(ShownFrame() == whole);
    EXPECT_TRUE(Near(Shown(2, 5), kOrange));
    EXPECT_TRUE(Near(Shown(2, 4), kBlue));
    device_->CaptureShownFrames(false);
}

// In the window's placement a frame alike the last is not drawn again, and one that differs is
// drawn again only where it differs once it starts over by covering the window: the window shows
// what drawing the whole frame shows. Changed texels count as a change (an upload, a render
// target drawn into), and a frame that does not start over keeps drawing over the last.
TEST_P(GpuShownFrameTest, FramesAreDrawnAgainOnlyWhereTheyDiffer) {
    if (!device_->BackBufferInWindow()) GTEST_SKIP() << kNoWindowPlacement;
    constexpr uint32_t kBlue = 0xFF123456, kOrange = 0xFFFF8000, kGreen = 0xFF00FF00, kRed = 0xFFC02020;
    device_->CaptureShownFrames(true);
    auto picture = MakeTexture(2, 2, std::vector<uint32_t>(4, kGreen));
    Ref<Texture> rt;
    ASSERT_EQ(device_->CreateTexture(4, 4, 1, kUsageRenderTarget, kFmtX8R8G8B8, kPoolDefault, rt.out()), kOk);
    Ref<Surface> back, depth, rtLevel;
    ASSERT_EQ(device_->GetBackBuffer(back.out()), kOk);
    ASSERT_EQ(device_->GetDepthStencilSurface(depth.out()), kOk);
    ASSERT_EQ(rt->GetSurfaceLevel(0, rtLevel.out()), kOk);
    // A backdrop, a picture, the render target's texels and a moving quad; the render target is
    // cleared first when `rtColor` is not 0; `issueEarly` reads a pixel before Present.
    auto frame = [&](float x, uint32_t rtColor, bool issueEarly = false) {
        ASSERT_EQ(device_->BeginScene(), kOk);
        if (rtColor) {
            ASSERT_EQ(device_->SetRenderTarget(rtLevel.get(), nullptr), kOk);
            ASSERT_EQ(device_->Clear(0, nullptr, kClearTarget, rtColor, 1.0f, 0), kOk);
            ASSERT_EQ(device_->SetRenderTarget(back.get(), depth.get()), kOk);
        }
        ASSERT_EQ(device_->Clear(0, nullptr, kClearTarget | kClearZBuffer, kBlue, 1.0f, 0), kOk);
        device_->SetTexture(0, picture.get());
        Quad(40, 4, 44, 8, 0xFFFFFFFF);
        device_->SetTexture(0, rt.get());
        Quad(50, 4, 54, 8, 0xFFFFFFFF);
        device_->SetTexture(0, nullptr);
        Quad(x, 20, x + 4, 24, kOrange);
        if (issueEarly) Pixel(0, 0);
        ASSERT_EQ(device_->EndScene(), kOk);
        ASSERT_EQ(device_->Present(), kOk);
    };
    device_->ResetCounters();
    frame(10, kRed);
    const Counters& c = device_->GetCounters();
    EXPECT_EQ(c.unchangedFrames + c.partialFrames, 0u);
    EXPECT_TRUE(Near(Shown(11, 21), kOrange));
    EXPECT_TRUE(Near(Shown(41, 5), kGreen));
    EXPECT_TRUE(Near(Shown(51, 5), kRed));

    frame(10, 0);  // alike
    EXPECT_EQ(c.unchangedFrames, 1u);
    EXPECT_TRUE(Near(Shown(11, 21), kOrange));
    EXPECT_TRUE(Near(Shown(2, 2), kBlue));

    frame(30, 0);  // the quad moves
    EXPECT_EQ(c.partialFrames, 1u);
    EXPECT_TRUE(Near(Shown(11, 21), kBlue));
    EXPECT_TRUE(Near(Shown(31, 21), kOrange));

    LockedRect lr;  // new texels in the picture
    ASSERT_EQ(picture->LockRect(0, &lr, nullptr, 0), kOk);
    for (int i = 0; i < 4; ++i) static_cast<uint32_t*>(lr.bits)[i] = kRed;
    ASSERT_EQ(picture->UnlockRect(0), kOk);
    frame(30, 0);
    EXPECT_TRUE(Near(Shown(41, 5), kRed));
    frame(26, kGreen);  // the render target drawn into, the quad moved back a little
    EXPECT_TRUE(Near(Shown(51, 5), kGreen));
    EXPECT_TRUE(Near(Shown(27, 21), kOrange));
    EXPECT_TRUE(Near(Shown(31, 21), kBlue));
    EXPECT_EQ(c.partialFrames, 3u);
    EXPECT_EQ(c.unchangedFrames, 1u);
    // Pixel for pixel what the same frame drawn whole shows (a read issues it as it comes).
    const std::vector<uint8_t> partial = ShownFrame();
    frame(26, kGreen, true);
    EXPECT_EQ(c.partialFrames, 3u);
    EXPECT_TRUE(ShownFrame() == partial);

    // Half-transparent white over what the last frame left, frame after frame.
    double expected = 0x56;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(device_->BeginScene(), kOk);
        ASSERT_EQ(device_->Clear(0, nullptr, kClearZBuffer, 0, 1.0f, 0), kOk);
        BlendWithDiffuseAlpha(kBlendSrcAlpha, kBlendInvSrcAlpha);
        Quad(0, 40, 4, 44, 0x80FFFFFF);
        device_->SetRenderState(kRsAlphaBlendEnable, 0);
        ASSERT_EQ(device_->EndScene(), kOk);
        ASSERT_EQ(device_->Present(), kOk);
        expected = expected * (1 - 128.0 / 255) + 255 * 128.0 / 255;
        EXPECT_NEAR(double(Shown(1, 41) & 0xFF), expected, 3.0) << "frame " << i;
    }

    // A draw from a vertex buffer shows the vertices it was made with, whatever the buffer
    // holds by Present.
    Ref<VertexBuffer> vb;
    ASSERT_EQ(
        device_->CreateVertexBuffer(6 * sizeof(TlVertex), kUsageDynamic, kTlFvf, kPoolDefault, vb.out()),
        kOk);
    auto fill = [&](uint32_t color) {
        void* p = nullptr;
        ASSERT_EQ(vb->Lock(0, 0, &p, 0), kOk);
        const TlVertex v[6] = {{9.5f, 39.5f, 0.5f, 1, color, 0, 0},  {13.5f, 39.5f, 0.5f, 1, color, 0, 0},
                               {13.5f, 43.5f, 0.5f, 1, color, 0, 0}, {9.5f, 39.5f, 0.5f, 1, color, 0, 0},
                               {13.5f, 43.5f, 0.5f, 1, color, 0, 0}, {9.5f, 43.5f, 0.5f, 1, color, 0, 0}};
        std::memcpy(p, v, sizeof v);
        ASSERT_EQ(vb->Unlock(), kOk);
    };
    for (const uint32_t color : {kRed, kGreen}) {
        fill(color);
        ASSERT_EQ(device_->BeginScene(), kOk);
        ASSERT_EQ(device_->Clear(0, nullptr, kClearTarget | kClearZBuffer, kBlue, 1.0f, 0), kOk);
        device_->SetStreamSource(0, vb.get(), sizeof(TlVertex));
        ASSERT_EQ(device_->DrawPrimitive(kPtTriangleList, 0, 2), kOk);
        fill(kOrange);
        ASSERT_EQ(device_->EndScene(), kOk);
        ASSERT_EQ(device_->Present(), kOk);
        EXPECT_TRUE(Near(Shown(11, 41), color));
    }
    device_->SetStreamSource(0, nullptr, 0);
    device_->SetTexture(0, nullptr);
    device_->CaptureShownFrames(false);
}

// A draw that comes or goes between frames (a caret that blinks, a sprite that appears) is drawn
// again only around itself and what changed with it, not with the whole frame, and the window
// shows what drawing the frame whole shows. Some scenes repeat one picture, so that a draw
// meets an alike one in the other frame.
TEST_P(GpuShownFrameTest, DrawsThatComeOrGoAreDrawnAgainOnlyAroundThem) {
    if (!device_->BackBufferInWindow()) GTEST_SKIP() << kNoWindowPlacement;
    constexpr uint32_t kBlue = 0xFF123456;
    std::vector<Ref<Texture>> pictures;
    for (const uint32_t c : {0xFFFF8000u, 0xFF00FF00u, 0xFFC02020u, 0xFFFFFFFFu})
        pictures.push_back(MakeTexture(2, 2, std::vector<uint32_t>(4, c)));
    struct Placed {
        size_t picture;
        float x, y;  // a 4 x 4 quad's top left pixel
    };
    using Scene = std::vector<Placed>;
    device_->CaptureShownFrames(true);
    auto frame = [&](const Scene& scene, bool issueEarly) {
        ASSERT_EQ(device_->BeginScene(), kOk);
        ASSERT_EQ(device_->Clear(0, nullptr, kClearTarget | kClearZBuffer, kBlue, 1.0f, 0), kOk);
        for (const Placed& p : scene) {
            device_->SetTexture(0, pictures[p.picture].get());
            Quad(p.x, p.y, p.x + 4, p.y + 4, 0xFFFFFFFF);
        }
        device_->SetTexture(0, nullptr);
        if (issueEarly) Pixel(0, 0);  // a read issues the frame as it comes: drawn whole
        ASSERT_EQ(device_->EndScene(), kOk);
        ASSERT_EQ(device_->Present(), kOk);
    };
    // A quad's box (its pixels and the reach of its edges) is 8 x 8; the most counts the boxes
    // of what came, went or moved, merged where they lie close.
    const struct {
        const char* what;
        Scene from, to;
        uint64_t most;
    } steps[] = {
        {"one comes between two", {{0, 4, 4}, {2, 50, 4}}, {{0, 4, 4}, {1, 28, 30}, {2, 50, 4}}, 8 * 8},
        {"the last goes", {{0, 4, 4}, {1, 28, 30}, {2, 50, 4}}, {{0, 4, 4}, {1, 28, 30}}, 8 * 8},
        {"one comes first while another moves",
         {{1, 28, 30}, {2, 50, 4}},
         {{0, 4, 4}, {1, 32, 30}, {2, 50, 4}},
         8 * 8 + 12 * 8},
        {"two go between alike ones",
         {{3, 4, 4}, {3, 4, 38}, {3, 54, 20}, {0, 50, 4}},
         {{3, 4, 4}, {0, 50, 4}},
         2 * 8 * 8},
        {"one comes among alike ones",
         {{3, 4, 4}, {3, 50, 30}},
         {{3, 4, 4}, {3, 28, 20}, {3, 50, 30}},
         8 * 8 + 30 * 20},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        const std::vector<uint8_t> partial = ExpectDrawnAgainInPart(frame, step.from, step.to, step.most);
        frame(step.from, true);  // and back again
        frame(step.to, false);
        EXPECT_TRUE(ShownFrame() == partial);
    }
    device_->CaptureShownFrames(false);
}

// Points are drawn again only around each, by the size each is drawn at (sparkles over water,
// say, each a few pixels across and far apart), and the window shows what drawing the frame
// whole shows.
TEST_P(GpuShownFrameTest, PointsAreDrawnAgainOnlyAroundEach) {
    if (!device_->BackBufferInWindow()) GTEST_SKIP() << kNoWindowPlacement;
    using Scene = std::vector<PointVertex>;
    device_->CaptureShownFrames(true);
    auto frame = [&](const Scene& scene, bool issueEarly) {
        ASSERT_EQ(device_->BeginScene(), kOk);
        ASSERT_EQ(device_->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF123456, 1.0f, 0), kOk);
        Quad(0, 0, float(kWidth), float(kHeight), 0xFF204060);  // the backdrop, which covers all
        ASSERT_EQ(device_->SetVertexShader(kPointFvf), kOk);
        ASSERT_EQ(
            device_->DrawPrimitiveUP(kPtPointList, uint32_t(scene.size()), scene.data(), sizeof(PointVertex)),
            kOk);
        if (issueEarly) Pixel(0, 0);  // a read issues the frame as it comes: drawn whole
        ASSERT_EQ(device_->EndScene(), kOk);
        ASSERT_EQ(device_->Present(), kOk);
    };
    auto at = [](float x, float y, float size) { return PointVertex{x, y, 0.5f, 1, size, 0xFFFFC040}; };
    const Scene first{at(6, 6, 2), at(32, 6, 3), at(57, 6, 2), at(6, 41, 4), at(32, 38, 10), at(57, 41, 3)};
    Scene moved = first;
    for (PointVertex& p : moved) p.x += 1, p.y += 1;
    moved[4].size = 12;  // the large one grows as it moves
    // Six small boxes, those that lie close joined: under half the frame, where a reach of the
    // largest size a point may have would take in all of it.
    const uint64_t most = kWidth * kHeight / 2;
    ExpectDrawnAgainInPart(frame, first, moved, most);
    ExpectDrawnAgainInPart(frame, moved, first, most);
    EXPECT_TRUE(Near(Shown(32, 38), 0xFFFFC040));
    EXPECT_TRUE(Near(Shown(32, 32), 0xFF204060));
    device_->CaptureShownFrames(false);
}

// What changes under a later draw that paints over it in both frames alike (a dialog over an
// animated scene) is not drawn again, and the window shows what drawing the frame whole shows.
// Where the panel lets any of it through (see-through texels, a see-through vertex colour), or
// the change reaches past it, it is drawn again.
TEST_P(GpuShownFrameTest, ChangesUnderAnOpaquePanelAreNotDrawnAgain) {
    if (!device_->BackBufferInWindow()) GTEST_SKIP() << kNoWindowPlacement;
    constexpr uint32_t kSolid = 0xFFC0A060, kClear = 0x00000000;
    // A 32 x 32 panel texture whose right eight columns are see-through.
    std::vector<uint32_t> texels(32 * 32, kSolid);
    for (size_t y = 0; y < 32; ++y) std::fill_n(texels.begin() + ptrdiff_t(y * 32 + 24), 8, kClear);
    auto panel = MakeTexture(32, 32, texels);
    struct Scene {
        float x;              // the moving quad's left
        uint32_t panelColor;  // the panel's vertex colour
    };
    device_->CaptureShownFrames(true);
    // As the 2-D renderer draws: no depth, which could carry a change through, and no culling.
    device_->SetRenderState(kRsZEnable, 0);
    device_->SetRenderState(kRsCullMode, kCullNone);
    auto frame = [&](const Scene& scene, bool issueEarly) {
        ASSERT_EQ(device_->BeginScene(), kOk);
        ASSERT_EQ(device_->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF123456, 1.0f, 0), kOk);
        Quad(scene.x, 20, scene.x + 4, 24, 0xFFFF8000);
        // The panel: a texel a pixel from (16, 8), its alpha the texel's times the vertex's.
        device_->SetTexture(0, panel.get());
        device_->SetRenderState(kRsAlphaBlendEnable, 1);
        device_->SetRenderState(kRsSrcBlend, kBlendSrcAlpha);
        device_->SetRenderState(kRsDestBlend, kBlendInvSrcAlpha);
        device_->SetTextureStageState(0, kTssAlphaOp, kTopModulate);
        device_->SetTextureStageState(0, kTssAlphaArg1, kTaTexture);
        device_->SetTextureStageState(0, kTssAlphaArg2, kTaDiffuse);
        Quad(16, 8, 48, 40, scene.panelColor);
        device_->SetTextureStageState(0, kTssAlphaOp, kTopSelectArg1);
        device_->SetRenderState(kRsAlphaBlendEnable, 0);
        device_->SetTexture(0, nullptr);
        if (issueEarly) Pixel(0, 0);  // a read issues the frame as it comes: drawn whole
        ASSERT_EQ(device_->EndScene(), kOk);
        ASSERT_EQ(device_->Present(), kOk);
    };
    const Counters& c = device_->GetCounters();
    for (const uint32_t color : {0xFFFFFFFFu, 0xFEFFFFFFu}) {
        SCOPED_TRACE(color == 0xFFFFFFFF ? "opaque panel" : "a see-through vertex colour");
        frame({20, color}, false);
        device_->ResetCounters();
        frame({24, color}, false);  // moves under the panel's solid texels
        EXPECT_EQ(c.unchangedFrames + c.partialFrames, 1u);
        EXPECT_EQ(c.unchangedFrames, color == 0xFFFFFFFF ? 1u : 0u);
        const std::vector<uint8_t> shown = ShownFrame();
        frame({24, color}, true);
        EXPECT_TRUE(ShownFrame() == shown);
    }
    // Under the see-through columns, and from there out past the panel: drawn again there (the
    // boxes before and after the move, and between them, joined).
    ExpectDrawnAgainInPart(frame, Scene{24, 0xFFFFFFFF}, Scene{40, 0xFFFFFFFF}, 24 * 8);
    ExpectDrawnAgainInPart(frame, Scene{40, 0xFFFFFFFF}, Scene{2, 0xFFFFFFFF}, 46 * 8);
    EXPECT_TRUE(Near(Shown(3, 21), 0xFFFF8000));
    device_->CaptureShownFrames(false);
}

// Scaled into a larger window (the back buffer off-screen), a frame is blitted into the window
// again only around what it changed, and one alike the last not at all: the window shows, pixel
// for pixel, what blitting the whole frame shows, bars included.
TEST_P(GpuShownFrameTest, ScaledFramesAreShownAgainOnlyAroundWhatChanged) {
    TearDown();
    CreateDevice(110, 75, kWidth, kHeight);  // 1.5625 times, bars of 5 pixels left and right
    ASSERT_FALSE(device_->BackBufferInWindow());
    constexpr uint32_t kBlue = 0xFF123456, kOrange = 0xFFFF8000, kGreen = 0xFF00FF00;
    device_->CaptureShownFrames(true);
    // `whole`: a read before Present issues the frame as it comes, so it is shown whole.
    auto frame = [&](float x, bool whole = false) {
        DrawFrame(kBlue, whole, [&] {
            Quad(40, 4, 44, 8, kGreen);
            Quad(x, 20, x + 4, 24, kOrange);
        });
    };
    device_->ResetCounters();
    const Counters& c = device_->GetCounters();
    frame(10);
    EXPECT_EQ(c.frameCopies, 1u);
    EXPECT_TRUE(Near(Shown(23, 34), kOrange));
    frame(10);  // alike
    EXPECT_EQ(c.frameCopies, 1u);
    EXPECT_EQ(c.unchangedFrames, 1u);
    frame(30);  // the quad moves
    EXPECT_EQ(c.frameCopies, 1u);
    EXPECT_EQ(c.partialFrames, 1u);
    EXPECT_TRUE(Near(Shown(23, 34), kBlue));
    EXPECT_TRUE(Near(Shown(55, 34), kOrange));
    EXPECT_TRUE(Near(Shown(68, 9), kGreen));
    EXPECT_EQ(Shown(2, 30), 0xFF000000u);
    EXPECT_EQ(Shown(107, 30), 0xFF000000u);
    const std::vector<uint8_t> partial = ShownFrame(110, 75);
    ASSERT_EQ(device_->Present(), kOk);  // a repaint, for a window uncovered: shown whole again
    EXPECT_EQ(c.frameCopies, 2u);
    EXPECT_TRUE(ShownFrame(110, 75) == partial);
    frame(30, true);
    EXPECT_EQ(c.frameCopies, 3u);
    EXPECT_TRUE(ShownFrame(110, 75) == partial);

    // A window of another size takes the next frame whole, with its own bars.
    SDL_SetWindowSize(window_, 64, 75);
    frame(30);
    EXPECT_EQ(c.frameCopies, 4u);
    EXPECT_TRUE(Near(Shown(30, 35), kOrange));  // 1:1, rows 14 to 62 of the window
    EXPECT_EQ(Shown(30, 5), 0xFF000000u);
    device_->CaptureShownFrames(false);
}

// Where GL draws on the CPU and frames are shown by copies (GLX), a scaled frame is made on the
// CPU and put into the window; elsewhere the test mode puts it into memory the same way. It
// samples where GL's filter samples, within the rounding of the weights; a frame drawn again in
// part shows what drawing it whole shows; and once a window refuses a put, frames take the GL
// way, whole first.
TEST_P(GpuShownFrameTest, ScaledFramesMadeOnTheCpuShowWhatGlShows) {
    TearDown();
    CreateDevice(110, 75, kWidth, kHeight);  // 1.5625 times, bars of 5 pixels left and right
    constexpr uint32_t kBlue = 0xFF123456, kOrange = 0xFFFF8000, kGreen = 0xFF00FF00, kWhite = 0xFFFFFFFF;
    device_->CaptureShownFrames(true);
    auto frame = [&](float x, bool whole = false) {
        DrawFrame(kBlue, whole, [&] {
            Quad(0, 0, 3, 48, kWhite);  // the frame's edges
            Quad(61, 0, 64, 48, kGreen);
            Quad(40, 4, 41, 30, kWhite);  // one texel wide
            Quad(x, 20, x + 4, 23, kOrange);
        });
    };
    device_->ResetCounters();
    const Counters& c = device_->GetCounters();
    frame(10);
    if (c.framesPut == 0) {  // frames are scaled by GL here
        device_->PutFramesInMemory(Device::MemoryPut::Taken);
        frame(10);
        ASSERT_EQ(c.framesPut, 1u);
    }
    const std::vector<uint8_t> put = ShownFrame(110, 75);
    device_->ResetCounters();
    device_->SpoilWindowAfterSwap(true);  // shown by a swap, the GL way: captured before the spoiling
    frame(10);
    EXPECT_EQ(c.framesPut, 0u);
    const std::vector<uint8_t> gl = ShownFrame(110, 75);
    device_->SpoilWindowAfterSwap(false);
    ASSERT_EQ(put.size(), gl.size());
    int most = 0;
    for (size_t i = 0; i < put.size(); ++i) most = std::max(most, std::abs(int(put[i]) - int(gl[i])));
    EXPECT_LE(most, 1);

    frame(10);
    device_->ResetCounters();
    frame(30);  // the quad moves
    EXPECT_EQ(c.partialFrames, 1u);
    EXPECT_EQ(c.framesPut, 1u);
    EXPECT_EQ(c.frameCopies, 0u);
    const std::vector<uint8_t> partial = ShownFrame(110, 75);
    frame(30, true);
    EXPECT_EQ(c.framesPut, 2u);
    EXPECT_TRUE(ShownFrame(110, 75) == partial);
    EXPECT_TRUE(Near(Shown(55, 33), kOrange));
    EXPECT_EQ(Shown(2, 30), 0xFF000000u);

    // A put refused in part: that frame goes the GL way whole (the window's GL buffers are
    // behind), and the next ones the GL way, in part again.
    frame(30);
    device_->PutFramesInMemory(Device::MemoryPut::Refused);
    device_->ResetCounters();
    for (const float x : {50.0f, 20.0f}) {
        frame(x);
        const std::vector<uint8_t> shown = ShownFrame(110, 75);
        device_->SpoilWindowAfterSwap(true);
        frame(x);
        EXPECT_TRUE(ShownFrame(110, 75) == shown);
        device_->SpoilWindowAfterSwap(false);
        frame(x);
    }
    EXPECT_EQ(c.framesPut, 0u);
    EXPECT_EQ(c.partialFrames, 2u);
    EXPECT_TRUE(Near(Shown(39, 33), kOrange));
    device_->CaptureShownFrames(false);
}

// A frame drawn again in part draws a blended picture over what changed only where its texels
// are not clear, and shows what drawing it whole shows: at texel centres, half a texel off,
// magnified and point sampled.
TEST_P(GpuShownFrameTest, ClearTexelsOverAChangeAreLeftOut) {
    if (!device_->BackBufferInWindow()) GTEST_SKIP() << kNoWindowPlacement;
    device_->CaptureShownFrames(true);
    // Opaque at the sides, fading in, clear inside but for one speck.
    constexpr int32_t kSize = 40;
    std::vector<uint32_t> texels(kSize * kSize);
    for (int32_t y = 0; y < kSize; ++y)
        for (int32_t x = 0; x < kSize; ++x) {
            const int32_t edge = std::min({x, y, kSize - 1 - x, kSize - 1 - y});
            const uint32_t alpha = edge < 4 ? 0xFF : edge < 6 ? uint32_t(6 - edge) * 80 : 0;
            texels[size_t(y * kSize + x)] = alpha << 24 | uint32_t(x * 6) << 16 | uint32_t(y * 6) << 8 | 0x30;
        }
    texels[20 * kSize + 23] |= 0x50000000;
    auto picture = MakeTexture(kSize, kSize, texels);
    device_->SetRenderState(kRsCullMode, kCullNone);
    device_->SetRenderState(kRsZEnable, 0);
    struct Case {
        const char* name;
        float x0, y0, scale;
        uint32_t filter;
    };
    for (const Case& k : {Case{"at texel centres", 10, 4, 1, kTexfLinear},
                          Case{"half a texel off", 10.5f, 4.5f, 1, kTexfLinear},
                          Case{"magnified", 6.25f, 2, 1.15f, kTexfLinear},
                          Case{"point sampled", 10.5f, 4.5f, 1, kTexfPoint}}) {
        SCOPED_TRACE(k.name);
        auto frame = [&](uint32_t under, bool whole) {
            DrawFrame(0xFF123456, whole, [&] {
                device_->SetTexture(0, nullptr);
                device_->SetRenderState(kRsAlphaBlendEnable, 0);
                Quad(12, 6, 48, 42, under);
                device_->SetTexture(0, picture.get());
                for (uint32_t t : {kTssMagFilter, kTssMinFilter})
                    device_->SetTextureStageState(0, t, k.filter);
                device_->SetRenderState(kRsAlphaBlendEnable, 1);
                device_->SetRenderState(kRsSrcBlend, kBlendSrcAlpha);
                device_->SetRenderState(kRsDestBlend, kBlendInvSrcAlpha);
                Quad(k.x0, k.y0, k.x0 + float(kSize) * k.scale, k.y0 + float(kSize) * k.scale, 0xFFFFFFFF);
                device_->SetRenderState(kRsAlphaBlendEnable, 0);
            });
        };
        ExpectDrawnAgainInPart(frame, 0xFF808080u, 0xFFE0A040u, 40 * 40);
    }
    device_->SetTexture(0, nullptr);
    device_->CaptureShownFrames(false);
    device_->SetRenderState(kRsCullMode, kCullCcw);
    device_->SetRenderState(kRsZEnable, 1);
}

// Off screen, a frame drawn again in part takes its backdrop's picture into those parts by a
// copy before anything else, and shows what drawing it whole shows.
TEST_P(GpuShownFrameTest, ABackdropGoesIntoThePartsDrawnAgainByACopy) {
    TearDown();
    CreateDevice(110, 75, kWidth, kHeight);
    ASSERT_FALSE(device_->BackBufferInWindow());
    device_->CaptureShownFrames(true);
    std::vector<uint32_t> texels(16 * 12);
    for (uint32_t y = 0; y < 12; ++y)
        for (uint32_t x = 0; x < 16; ++x)
            texels[y * 16 + x] = 0xFF000000 | (y * 21) << 16 | (x * 15) << 8 | 0x40;
    auto backdrop = MakeTexture(16, 12, texels);
    for (uint32_t t : {kTssMagFilter, kTssMinFilter}) device_->SetTextureStageState(0, t, kTexfLinear);
    for (uint32_t t : {kTssAddressU, kTssAddressV}) device_->SetTextureStageState(0, t, kTaddressClamp);
    device_->SetRenderState(kRsCullMode, kCullNone);
    device_->SetRenderState(kRsZEnable, 0);
    auto frame = [&](float x, bool whole = false) {
        DrawFrame(0xFF123456, whole, [&] {
            device_->SetTexture(0, backdrop.get());
            Quad(-3, -2, float(kWidth) + 5, float(kHeight) + 3, 0xFFFFFFFF);
            device_->SetTexture(0, nullptr);
            Quad(x, 20, x + 4, 24, 0xFFFF8000);
            Quad(x + 20, 30, x + 23, 33, 0xFF00FF00);
        });
    };
    device_->ResetCounters();
    const Counters& c = device_->GetCounters();
    frame(10);
    frame(30);  // drawn again in part: the backdrop's picture is made there
    EXPECT_EQ(c.partialFrames, 1u);
    EXPECT_EQ(c.backdropCopies, 0u);
    for (const float x : {10.0f, 33.0f}) {
        SCOPED_TRACE(x);
        frame(x);
        EXPECT_EQ(c.backdropCopies, c.partialFrames - 1);
        const std::vector<uint8_t> partial = ShownFrame(110, 75);
        frame(x, true);
        EXPECT_TRUE(ShownFrame(110, 75) == partial);
        frame(x + 1);  // after a frame drawn whole, one drawn whole again
    }
    EXPECT_EQ(c.backdropCopies, 2u);
    device_->CaptureShownFrames(false);
    device_->SetRenderState(kRsCullMode, kCullCcw);
    device_->SetRenderState(kRsZEnable, 1);
}

INSTANTIATE_TEST_SUITE_P(Drivers, GpuShownFrameTest, ::testing::Values(Driver::Offscreen, Driver::X11),
                         [](const ::testing::TestParamInfo<Driver>& testInfo) {
                             return testInfo.param == Driver::X11 ? "X11" : "Offscreen";
                         });

}  // namespace
}  // namespace gputest
