// The sprite batch on a real device: every blend mode over a known background, the depth-buffer
// masks, texel-exact sampling and row order, the batching rules and the texture lookup.

#include "RenderTestSupport.h"

namespace rendertest {
namespace {

// Draws quads through the sprite batch and judges the result in two ways: by reading pixels back
// after a frame, and by counting the indexed draw calls in the device's log. Quads queue up while
// texture, flags and filtering stay the same, and a change in one of them or a full batch sends
// them to the device in submission order. Tests therefore rely on the order of their draws, most
// of all with masks, where an earlier quad decides what later ones show. The last two tests call
// the batch directly, outside a frame, to look at its recorded state and its vertices.
class SpriteBatchTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        ASSERT_TRUE(Start());
    }
    SpriteBatch& Batch() { return *render->GetSpriteBatch(); }
};

TEST_F(SpriteBatchTest, EveryBlendModeOverAKnownBackground) {
    // A half-transparent red texture over the grey background (0x80 each channel).
    const int32_t red = MakeTexture(4, 4, {0x80FF0000});
    // Expected colours follow from alpha 0x80, about 0.5. Alpha: red is 255 * 0.5 + 128 * 0.5,
    // about 0xC0, and green and blue keep half the grey, 0x40. Additive: red reaches 255 and the
    // other channels stay 0x80. AddColor first sums texture and vertex colour to FF00FF, then
    // blends that like Alpha, giving C040C0. Debug moves the grey 32/255 of the way to white,
    // about 0x8F.
    struct Case {
        const char* name;
        uint32_t flags;
        uint32_t vertexColor;
        uint32_t expected;
    } cases[] = {
        {"NoBlend: texture times colour, no blending", NoBlend, 0xFFFFFFFF, 0xFF0000},
        {"Alpha: half red over grey", Alpha, 0xFFFFFFFF, 0xC04040},
        {"Additive: half red added to grey", Additive, 0xFFFFFFFF, 0xFF8080},
        {"NoTexture: the vertex colour only", NoTexture, 0xFF00FF00, 0x00FF00},
        {"MaskLayer: colour left alone", MaskLayer, 0xFFFFFFFF, 0x808080},
        {"Debug: white at alpha 0x20", Debug, 0xFF000000, 0x8F8F8F},
        {"AddColor: texture plus colour, texture alpha", AddColor, 0xFF0000FF, 0xC040C0},
        {"a mode beyond the table is drawn as Alpha", 7, 0xFFFFFFFF, 0xC04040},
        {"...with its mask bits kept", 0xFFFF | RenderFlags::kMaskedOut, 0xFFFFFFFF, 0xC04040},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The quad covers pixels 8 to 23 both ways, so (12, 12) is inside and (40, 12) outside.
        // Each case gets its own frame, so no case blends over the result of another.
        Frame([&] { Image(red, 8, 8, 16, 16, c.flags, c.vertexColor); });
        EXPECT_TRUE(NearRgb(Pixel(12, 12), c.expected));
        EXPECT_TRUE(NearRgb(Pixel(40, 12), kBackground)) << "outside the quad";
    }
}

TEST_F(SpriteBatchTest, MaskLayersUseTheDepthBuffer) {
    // The mask texture is opaque on its left half and fully transparent on its right half: the
    // alpha test keeps the transparent half out of the mask.
    std::vector<uint32_t> mask(8 * 8);
    // Stretched to 32 pixels wide below, the opaque texel columns 0 to 3 cover screen columns 0 to
    // 15 and the transparent ones 16 to 31.
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x) mask[y * 8 + x] = x < 4 ? 0xFFFFFFFF : 0x00FFFFFF;
    const int32_t maskTex = MakeTexture(8, 8, mask);
    const int32_t white = MakeTexture(2, 2, {0xFFFFFFFF});

    // The order of these quads is the test. Green and blue each span the full mask width on
    // separate rows, so each shows on just one half. The last red quad lies over the green one: if
    // the clear left the mask standing, pixel (4, 4) would turn red.
    Frame([&] {
        Image(white, 0, 40, 8, 8, Alpha | RenderFlags::kMaskedIn, 0xFFFF0000);  // before any mask: hidden
        Image(maskTex, 0, 0, 32, 16, MaskLayer);
        Image(white, 0, 0, 32, 8, Alpha | RenderFlags::kMaskedIn, 0xFF00FF00);
        Image(white, 0, 8, 32, 8, Alpha | RenderFlags::kMaskedOut, 0xFF0000FF);
        Image(white, 56, 40, 2, 2, Alpha | RenderFlags::kMaskClear, 0xFFFFFF00);
        Image(white, 0, 0, 16, 8, Alpha | RenderFlags::kMaskedIn, 0xFFFF0000);  // after the clear: hidden
    });
    EXPECT_TRUE(NearRgb(Pixel(4, 44), kBackground)) << "masked in before a mask";
    EXPECT_TRUE(NearRgb(Pixel(4, 4), 0x00FF00)) << "masked in, inside the mask";
    EXPECT_TRUE(NearRgb(Pixel(20, 4), kBackground)) << "masked in, transparent part of the mask";
    EXPECT_TRUE(NearRgb(Pixel(4, 12), kBackground)) << "masked out, inside the mask";
    EXPECT_TRUE(NearRgb(Pixel(20, 12), 0x0000FF)) << "masked out, outside the mask";
    EXPECT_TRUE(NearRgb(Pixel(56, 40), 0xFFFF00)) << "the clearing quad itself";
    // The next frame starts with an empty mask: masked-out draws everywhere.
    Frame([&] { Image(white, 0, 0, 32, 16, Alpha | RenderFlags::kMaskedOut, 0xFF0000FF); });
    EXPECT_TRUE(NearRgb(Pixel(4, 4), 0x0000FF));
}

TEST_F(SpriteBatchTest, SnappedImagesSampleTexelsOnPixelCentresTopRowFirst) {
    std::vector<uint32_t> texels(4 * 4);
    // Every texel gets its own colour, so a swapped row or column shows up: red rises by 16 per
    // texel, green falls by 16 and blue alternates. Texel 5, at column 1 of row 1, is 0xFF50AFFF.
    for (uint32_t i = 0; i < 16; ++i)
        texels[i] = 0xFF000000 | (i * 16) << 16 | (255 - i * 16) << 8 | (i & 1) * 255;
    const int32_t tex = MakeTexture(4, 4, texels);
    // Bilinear filtering gives the same colours as point sampling only when samples fall on texel
    // centres; half a texel off would mix neighbours far beyond the tolerance of 1.
    for (bool smooth : {false, true}) {
        SCOPED_TRACE(smooth ? "bilinear" : "point");
        Frame([&] { Image(tex, 10, 20, 4, 4, Alpha, 0xFFFFFFFF, smooth); });
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_TRUE(NearRgb(Pixel(10 + x, 20 + y), texels[y * 4 + x], 1)) << x << "," << y;
        // The pixels just left, right and below must stay background, which pins the quad to
        // columns 10 to 13 and ends it at row 23.
        EXPECT_TRUE(NearRgb(Pixel(9, 20), kBackground));
        EXPECT_TRUE(NearRgb(Pixel(14, 23), kBackground));
        EXPECT_TRUE(NearRgb(Pixel(10, 24), kBackground));
    }
}

TEST_F(SpriteBatchTest, UnknownTexturesDrawMagentaWithoutMasks) {
    Frame([&] { Image(9999, 4, 4, 8, 8, Alpha | RenderFlags::kMaskedIn, 0x40FFFFFF); });
    EXPECT_TRUE(NearRgb(Pixel(6, 6), 0xFF00FF));
}

// A texture resource of the on-demand kind that makes its texture when it is loaded.
class LazyTexture : public ResourceTexture {
public:
    LazyTexture(gpu::Device* d, uint32_t color)
        : ResourceTexture(ResourceType::kTexture), m_d(d), m_color(color) {
        // The key is set before registration, since the manager files a resource under the key it
        // already carries.
        SetKey(u"lazy.png_dximg");
    }
    // The destructor gives the texture back itself; the virtual call resolves to this class's
    // Unload here.
    ~LazyTexture() override { Unload(); }
    uint32_t GetMemorySize() const override { return 16; }
    bool IsLoaded() const override { return m_texture != nullptr; }
    // Being timed is what makes registration skip the load and leave it to the first counting use.
    bool IsTimed() const override { return true; }
    bool Load() override {
        // Counts attempts, not successes, so a repeated load would show in the test.
        ++loads;
        m_texture = Make();
        return m_texture != nullptr;
    }
    void Unload() override {
        if (m_texture) m_texture->Release();
        // Clearing the pointer makes IsLoaded false and lets the destructor call Unload again
        // without a second release.
        m_texture = nullptr;
    }
    void GetTextureSize(uint32_t& w, uint32_t& h) const override { w = h = 2; }
    gpu::Texture* GetTexture() const override { return m_texture; }
    int loads = 0;

private:
    gpu::Texture* Make() { return MakeTextureOn(m_d, 2, 2, {m_color}); }
    gpu::Device* m_d;
    uint32_t m_color;
    gpu::Texture* m_texture = nullptr;
};

TEST_F(SpriteBatchTest, DrawingLoadsTheTextureAndStampsItsUse) {
    auto* lazy = new LazyTexture(Device(), 0xFF00FFFF);
    int32_t id = 0;
    ASSERT_TRUE(resources->Register(lazy, id));
    EXPECT_EQ(lazy->loads, 0) << "registration does not load an on-demand texture";
    // Set before the frame so that the stamp is recognisable: the draw records 41, and presenting
    // then moves the counter to 42.
    resources->SetFrameCounter(41);
    Frame([&] { Image(id, 4, 4, 8, 8, Alpha); });
    EXPECT_EQ(lazy->loads, 1);
    EXPECT_EQ(lazy->GetLastUseFrame(), 41u);
    EXPECT_EQ(resources->FrameCounter(), 42u) << "a presented frame advances the resource clock";
    EXPECT_TRUE(NearRgb(Pixel(6, 6), 0x00FFFF)) << "the texture, not the magenta stand-in";
}

TEST_F(SpriteBatchTest, BatchingFollowsTextureFlagsAndFiltering) {
    const int32_t a = MakeTexture(2, 2, {0xFFFFFFFF});
    const int32_t b = MakeTexture(2, 2, {0xFF000000});
    gpu::Device* d = Device();
    // Runs one scene in a frame of its own and returns its draw calls. The log is cleared first,
    // so calls from earlier cases and from making the textures are not counted.
    auto draws = [&](std::function<void()> scene) {
        d->EnableCallLog(true);
        d->ClearCallLog();
        Frame(std::move(scene));
        d->EnableCallLog(false);
        return CountCalls(d->GetCallLog(), gpu::Call::DrawIndexedPrimitive);
    };
    // clang-format off
    struct Case {
        const char* name;
        std::function<void()> scene;
        size_t expected;
    } cases[] = {
        {"one texture, one state", [&] { for (int i = 0; i < 10; ++i) Image(a, i, 0, 1, 1, Alpha); }, 1},
        {"same texture, other filtering", [&] { Image(a, 0, 0, 2, 2, Alpha, 0xFFFFFFFF, false);
                                                Image(a, 4, 0, 2, 2, Alpha, 0xFFFFFFFF, true); }, 2},
        {"texture change", [&] { Image(a, 0, 0, 2, 2, Alpha); Image(b, 4, 0, 2, 2, Alpha); Image(a, 8, 0, 2, 2, Alpha); }, 3},
        {"flag change", [&] { Image(a, 0, 0, 2, 2, Alpha); Image(a, 4, 0, 2, 2, Additive); }, 2},
        {"2001 quads", [&] { for (int i = 0; i < 2001; ++i) Image(a, i % 64, 0, 1, 1, Alpha); }, 2},
        {"2000 quads", [&] { for (int i = 0; i < 2000; ++i) Image(a, i % 64, 0, 1, 1, Alpha); }, 1},
        {"nothing", [] {}, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(draws(c.scene), c.expected);
    }
    // Checked after the 2001-quad case: overflow must flush the batch, not let the vertex buffer
    // grow without bound.
    EXPECT_LE(Batch().VertexCapacity(), SpriteBatch::kMaxQuads * 4 + SpriteBatch::kGrowth);
}

// A quad with alpha 0 at every corner adds nothing under the blending modes: it is not drawn and
// does not break the batch. Where its colour still shows (no blending, the debug box, the
// magenta stand-in) or its batch clears the masks, it is drawn.
TEST_F(SpriteBatchTest, QuadsWithoutAlphaAreDrawnOnlyWhereTheyShow) {
    const int32_t red = MakeTexture(4, 4, {0x80FF0000});
    const int32_t white = MakeTexture(2, 2, {0xFFFFFFFF});
    constexpr uint32_t kClear = 0x00FFFFFF;
    gpu::Device* d = Device();
    struct Case {
        const char* name;
        int32_t id;
        uint32_t flags;
        // Draw calls added by the middle quad. A skipped quad adds 0, since the white quads around
        // it share one batch. A drawn one adds 2: its own and the one for the white quad after it,
        // which no longer fits the first batch. Hence c.draws + 1 below, for a total of 1 or 3.
        size_t draws;
        uint32_t expected;
    } cases[] = {
        {"Alpha", red, Alpha, 0, kBackground},
        {"Additive", red, Additive, 0, kBackground},
        {"NoTexture", red, NoTexture, 0, kBackground},
        {"MaskLayer", red, MaskLayer, 0, kBackground},
        {"AddColor", red, AddColor, 0, kBackground},
        {"NoBlend: the texture's colour", red, NoBlend, 2, 0xFF0000},
        {"Debug: the white box", red, Debug, 2, 0x8F8F8F},
        {"an unknown texture: magenta", 999999, Alpha, 2, 0xFF00FF},
        {"clearing the masks", red, Alpha | RenderFlags::kMaskClear, 2, kBackground},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        d->EnableCallLog(true);
        d->ClearCallLog();
        Frame([&] {
            Image(white, 0, 0, 2, 2, Alpha);
            Image(c.id, 8, 8, 16, 16, c.flags, kClear);
            Image(white, 4, 0, 2, 2, Alpha);
        });
        d->EnableCallLog(false);
        EXPECT_EQ(CountCalls(d->GetCallLog(), gpu::Call::DrawIndexedPrimitive), c.draws + 1);
        EXPECT_TRUE(NearRgb(Pixel(12, 12), c.expected));
        EXPECT_TRUE(NearRgb(Pixel(5, 1), 0xFFFFFF));
    }
    // A mask layer without alpha leaves no mask behind.
    const int32_t green = MakeTexture(2, 2, {0xFF00FF00});
    // Had the invisible mask layer written to the depth buffer, the masked-out green quad over the
    // same area would be hidden.
    Frame([&] {
        Image(red, 8, 8, 16, 16, MaskLayer, kClear);
        Image(green, 8, 8, 16, 16, Alpha | RenderFlags::kMaskedOut);
    });
    EXPECT_TRUE(NearRgb(Pixel(12, 12), 0x00FF00));
}

TEST_F(SpriteBatchTest, AnEmptyFlushOnlyRecordsTheState) {
    gpu::Device* d = Device();
    // Made before the log is cleared, so the empty log reflects the flush alone.
    gpu::Ref<gpu::Texture> t(MakeDeviceTexture(2, 2, {0xFFFFFFFF}));
    d->EnableCallLog(true);
    d->ClearCallLog();
    Batch().Flush(true, t.get(), Additive);
    EXPECT_TRUE(d->GetCallLog().empty());
    EXPECT_EQ(Batch().BatchTexture(), t.get());
    EXPECT_EQ(Batch().BatchFlags(), uint32_t(Additive));
    // Points the batch away from the texture before the local reference goes out of scope.
    Batch().Flush(false, nullptr, Alpha);
}

TEST_F(SpriteBatchTest, TheIdentityMatrixMakesAOnePixelQuadAroundTheOrigin) {
    const int32_t a = MakeTexture(2, 2, {0xFFFFFFFF});
    Batch().AddImageQuad(Matrix3::Identity(), UVRect{}, a, 0xFFFFFFFF, Alpha, false, false);
    ASSERT_EQ(Batch().QueuedVertexCount(), 4u);
    CDynamicVertexBuffer* vb = Batch().VertexBuffer();
    ASSERT_NE(vb, nullptr);
    Batch().Flush();
    BatchVertex* v = nullptr;
    ASSERT_TRUE(vb->Lock(reinterpret_cast<void**>(&v), true));
    // The unit quad is centred on the origin, and an empty UVRect stands for the whole texture.
    // Vertices run bottom left, bottom right, top right, top left: screen y grows downwards, so y
    // = 0.5 is the lower edge and takes v = 1. Nothing was queued earlier in this test, so they
    // are the first four in the buffer.
    const float expected[4][4] = {
        {-0.5f, 0.5f, 0, 1}, {0.5f, 0.5f, 1, 1}, {0.5f, -0.5f, 1, 0}, {-0.5f, -0.5f, 0, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(v[i].x, expected[i][0]);
        EXPECT_FLOAT_EQ(v[i].y, expected[i][1]);
        EXPECT_FLOAT_EQ(v[i].u, expected[i][2]);
        EXPECT_FLOAT_EQ(v[i].v, expected[i][3]);
        EXPECT_FLOAT_EQ(v[i].z, 0.51f);
        EXPECT_FLOAT_EQ(v[i].rhw, 0.5f);
    }
    vb->Unlock();
}

}  // namespace
}  // namespace rendertest
