// Image instances drawn through the scene: a library written by the test places images made
// from PNG, JPEG and BMP files, the scene draws through the sprite batch, and the pixels of the
// back buffer, the pixel-exact hit test and the materials are checked.

#include "../render/SceneImageFixture.h"

#include "../render/ImageFixtures.h"
#include "PfxTestSupport.h"
#include "engine/core/RClass.h"
#include "engine/effects/DefinitionImageFrames.h"
#include "engine/effects/EffectLibrary.h"
#include "engine/effects/SceneRenderer.h"
#include "engine/files/FileManager.h"
#include "engine/files/XmlCache.h"
#include "engine/files/XmlNode.h"
#include "engine/render/TextureLoader.h"
#include "engine/scene/Definition.h"
#include "engine/scene/InstanceImage.h"
#include "engine/scene/InstanceMovie.h"
#include "engine/scene/SceneHost.h"
#include "support/MemorySource.h"
#include "support/SceneEffectsRig.h"

#include <map>

namespace rendertest {
namespace {

// Draws image instances through the scene and compares back buffer pixels, covering placement,
// masks, hit tests, blend modes, device loss, texture ownership and atlas access. A typical test
// puts encoded pictures into the fixture's file map, passes definitions to Library, creates an
// instance under root and calls DrawScene before it reads Pixel, since a change to an instance
// shows only after another draw. The effects rig is a member, so it stays in place for the whole
// test body. The last two tests need no device: one installs a recorder in place of the renderer,
// the other makes an image through the class registry.
class ImageInstanceTest : public SceneImageTest {
protected:
    ScopedSceneEffects sceneEffects;
};

TEST_F(ImageInstanceTest, AMovieFromTheLibraryDrawsItsImageAtItsPlaceAndSize) {
    // 20 x 10: red on the left half, green on the right.
    files[u"images\\pic.png"] =
        ZelvTest::MakePng(20, 10, [](uint32_t x, uint32_t) { return x < 10 ? 0xFFFF0000u : 0xFF00FF00u; });
    Library("<Definition type=\"image\" name=\"pic\" src=\"images\\pic.png\"/>" +
            MovieWith("Scene", "pic", 12, 8));
    const Handle_IMovie movie = root->CreateInstance(u"Scene", u"scene");
    Instance_Image* image = ChildImage(movie);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetImageWidth(), 20u);
    EXPECT_EQ(image->GetImageHeight(), 10u);
    float uv[4];
    EXPECT_NE(image->GetTextureInfo(uv, nullptr, nullptr), 0);
    // The 20 x 10 picture sits in a 32 x 16 texture, so the used part ends at 20/32 = 0.625 across
    // and 10/16 = 0.625 down. Coordinates of 1 would show the padding.
    EXPECT_FLOAT_EQ(uv[2], 20.0f / 32.0f);
    EXPECT_FLOAT_EQ(uv[3], 10.0f / 16.0f);

    DrawScene();
    // The image covers x 12 to 31 and y 8 to 17, and the colours change at 12 + 10 = 22. The
    // probes take both sides of that seam, and the loop below takes one pixel beyond each edge.
    EXPECT_TRUE(NearRgb(Pixel(12, 8), 0xFF0000));
    EXPECT_TRUE(NearRgb(Pixel(21, 17), 0xFF0000));
    EXPECT_TRUE(NearRgb(Pixel(22, 8), 0x00FF00));
    EXPECT_TRUE(NearRgb(Pixel(31, 17), 0x00FF00));
    for (auto [x, y] : {std::pair{11, 8}, {32, 8}, {12, 7}, {12, 18}})
        EXPECT_TRUE(NearRgb(Pixel(x, y), kBackground)) << x << "," << y;

    // Opacity and colour: half-transparent red over grey; the colour's own alpha is dropped.
    root->SetOpacity(0.5f);
    image->SetColor(0x80FFFFFF);
    EXPECT_EQ(image->GetColor(), 0xFFFFFFu);
    DrawScene();
    // Half of red over 0x808080 gives (255 + 128) / 2 = 191 = 0xBF for red and 128 / 2 = 64 = 0x40
    // for the others. Had the colour's alpha of 0x80 counted as well, red would cover only a
    // quarter.
    EXPECT_TRUE(NearRgb(Pixel(12, 8), 0xBF4040, 4));
    // Opacity above 1 must not wrap the alpha byte.
    root->SetOpacity(1.0f);
    // 1.5 * 255 is about 382 = 0x17E; cut to a byte that is 0x7E, and the image would come out
    // half transparent instead of solid red.
    image->SetOpacity(1.5f);
    DrawScene();
    EXPECT_TRUE(NearRgb(Pixel(12, 8), 0xFF0000));
}

TEST_F(ImageInstanceTest, ParticlesShowTheImageDefinitionsTheirEffectNames) {
    // An 8 x 8 red image; one still particle of it, not additive, at (20, 12).
    files[u"images\\dot.png"] = ZelvTest::MakePng(8, 8, [](uint32_t, uint32_t) { return 0xFFFF0000u; });
    Library(
        "<Definition type=\"image\" name=\"dot\" src=\"images\\dot.png\"/>"
        "<Definition type=\"movie\" name=\"notAnImage\" length=\"1\" fps=\"30\"/>");
    XmlCache cache;
    // The library is fetched through a callback at lookup time, so the frames object holds no
    // library pointer of its own.
    DefinitionImageFrames frames([this] { return &library; });
    EffectLibrary effects(&frames);
    const auto effect = [](const std::string& image) {
        return PfxTest::EffectFile(
            "<Template name=\"root\" lifetime=\"100\" autoemit=\"true\" additive=\"false\" image=\"" + image +
            "\"/>");
    };
    files[EffectLibrary::EffectFileName(u"spot")] = effect("dot");
    files[EffectLibrary::EffectFileName(u"blank")] = effect("notAnImage");

    RPfxImageFrame frame;
    ASSERT_TRUE(frames.MakeImageFrame(u"dot", frame));
    EXPECT_NE(frame.texture, 0u);
    // A definition of another kind is refused just like a missing name: the call returns false,
    // and no movie is taken for an image.
    EXPECT_FALSE(frames.MakeImageFrame(u"notAnImage", frame));
    EXPECT_FALSE(frames.MakeImageFrame(u"missing", frame));

    ASSERT_TRUE(root->CreateEffect(u"spot", u"", 20, 12, true).IsValid());
    ASSERT_TRUE(root->CreateEffect(u"blank", u"", 40, 12, true).IsValid());
    DrawScene();
    EXPECT_TRUE(NearRgb(Pixel(20, 12), 0xFF0000));
    // The particle's top left corner lies at the effect's position and not its centre: 8 pixels
    // from (20, 12) reach (27, 19), so x = 28 and x = 19 are background.
    EXPECT_TRUE(NearRgb(Pixel(27, 19), 0xFF0000));
    EXPECT_TRUE(NearRgb(Pixel(28, 12), kBackground));
    EXPECT_TRUE(NearRgb(Pixel(19, 12), kBackground));
    // (44, 16) is the middle of the 8 x 8 square that a picture at (40, 12) would have filled.
    EXPECT_TRUE(NearRgb(Pixel(44, 16), kBackground)) << "a family without frames draws nothing";
}

TEST_F(ImageInstanceTest, TheBmpMaskShowsAsTransparencyAndTheHitTestFollowsIt) {
    // A white 16 x 16 JPEG whose mask hides the left half.
    files[u"images\\masked.jpg"] = ZelvTest::MakeJpeg(16, 16, [](uint32_t, uint32_t) { return 0xFFFFFFFFu; });
    // A JPEG carries no alpha, so the BMP of the same base name supplies it: 0 hides a pixel and
    // 255 shows it.
    files[u"images\\masked.bmp"] =
        ZelvTest::MakeBmp8(16, 16, [](uint32_t x, uint32_t) { return uint8_t(x < 8 ? 0 : 255); });
    // The second argument holds the nuggets, which are joined to the image definition by its name.
    // NonAlpha there becomes the kHitAboveThreshold mode checked below.
    Library("<Definition type=\"image\" name=\"masked\" src=\"images\\masked.jpg\"/>" +
                MovieWith("M", "masked", 4, 4),
            "<Definition name=\"masked\"><Nuggets><HitTestType><HitTest>NonAlpha</HitTest></HitTestType>"
            "</Nuggets></Definition>");
    const Handle_IMovie movie = root->CreateInstance(u"M", u"m");
    Instance_Image* image = ChildImage(movie);
    ASSERT_NE(image, nullptr);
    DrawScene();
    EXPECT_TRUE(NearRgb(Pixel(5, 5), kBackground)) << "masked out";
    EXPECT_TRUE(NearRgb(Pixel(14, 5), 0xFFFFFF));
    EXPECT_EQ(image->GetHitTestMode(), Instance_Image::kHitAboveThreshold);
    // These coordinates are local to the image. With the image at (4, 4), the global point (16, 6)
    // below is local (12, 2), in the visible half, while (6, 6) is local (2, 2), in the hidden
    // one.
    EXPECT_FALSE(image->HitTestPixelAt(3, 3));
    EXPECT_TRUE(image->HitTestPixelAt(12, 3));
    // Through the scene's hit test, in global coordinates: the movie holding the hit image.
    EXPECT_FALSE(root->GetInstanceAt(Vector2{6.0f, 6.0f}).IsValid());
    EXPECT_EQ(root->GetInstanceAt(Vector2{16.0f, 6.0f}).Get(), movie.Get());
}

TEST_F(ImageInstanceTest, ThePixelHitTestAnswersPerPixel) {
    // One row: alpha 0, 1, 128, 129, 255.
    const uint8_t alphas[5] = {0, 1, 128, 129, 255};
    files[u"row.png"] =
        ZelvTest::MakePng(5, 1, [&](uint32_t x, uint32_t) { return uint32_t(alphas[x]) << 24 | 0xFFFFFF; });
    Library("<Definition type=\"image\" name=\"row\" src=\"row.png\"/>");
    const Handle_IMovie h = root->CreateInstance(u"row", u"row");
    Instance_Image* image = AsImage(h.Get());
    ASSERT_NE(image, nullptr);

    // Mode 0 hits anywhere inside the 5 x 1 image, even at alpha 0, and misses outside it. Mode 1
    // needs alpha strictly above the threshold: at threshold 128 the pixel of 128 misses and that
    // of 129 hits. Mode 2 misses even the opaque pixel.
    struct Case {
        int32_t mode, threshold, x, y;
        bool hit;
    } cases[] = {
        {0, 0, 0, 0, true},  {0, 0, 5, 0, false}, {0, 0, -1, 0, false},  {0, 0, 0, 1, false},
        {1, 0, 0, 0, false}, {1, 0, 1, 0, true},  {1, 128, 2, 0, false}, {1, 128, 3, 0, true},
        {1, 0, 4, 0, true},  {1, 0, 5, 0, false}, {2, 0, 4, 0, false},
    };
    for (const Case& c : cases) {
        image->SetHitTest(c.mode, c.threshold);
        EXPECT_EQ(image->HitTestPixelAt(c.x, c.y), c.hit) << c.mode << "/" << c.threshold << " at " << c.x;
    }

    // An image without a definition never hits, in mode 0 as in mode 1.
    Instance_Image loose;
    loose.Init(u"loose");
    loose.CopyFrom(*image);
    // The copy has taken over the size, so (1, 0) lies inside it and would hit in mode 0; the miss
    // below comes from the lacking definition.
    EXPECT_EQ(loose.GetImageWidth(), 5u);
    loose.SetHitTest(0, 0);
    EXPECT_FALSE(loose.HitTestPixelAt(1, 0));

    // A mask built for a larger instance is not read past by a smaller one, nor the reverse.
    auto* definition = static_cast<Definition_Image*>(library.FindDefinition(u"row"));
    ASSERT_TRUE(definition->HasAlphaMask());
    EXPECT_EQ(definition->AlphaMaskWidth(), 5u);
    image->SetSize(8, 2);
    image->SetHitTest(1, 0);
    // (6, 1) is inside the 8 x 2 instance but outside the 5 x 1 mask. It must count as a miss,
    // because indexing the mask by the instance's size would read beyond its end.
    EXPECT_FALSE(image->HitTestPixelAt(6, 1));
}

TEST_F(ImageInstanceTest, AMaterialNuggetChoosesTheBlendMode) {
    // Half-transparent 0x204060 over grey 0x808080.
    files[u"half.png"] = ZelvTest::MakePng(8, 8, [](uint32_t, uint32_t) { return 0x80204060u; });
    // The source counts about half. Alpha gives 0x20 / 2 + 0x80 / 2 = 0x50 for red, and Additive
    // keeps the whole background, 0x10 + 0x80 = 0x90. NoBlend writes the source colour unchanged,
    // NoTexture leaves plain white, and an unknown name behaves like Alpha.
    struct Case {
        const char* material;
        uint32_t expected;
    } cases[] = {
        {"Alpha", 0x506070},     {"Additive", 0x90A0B0}, {"NoBlend", 0x204060},
        {"NoTexture", 0xFFFFFF}, {"Bogus", 0x506070},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "img" + std::to_string(n);
        // The increment stands in the second statement, so image and movie share one number. Names
        // of its own keep each case from meeting another's definition or material.
        const std::string movie = "mov" + std::to_string(n++);
        Library("<Definition type=\"image\" name=\"" + name + "\" src=\"half.png\"/>" +
                    MovieWith(movie, name, 0, 0),
                "<Definition name=\"" + name + "\"><Nuggets><Material><Material>" + c.material +
                    "</Material></Material></Nuggets></Definition>");
        const Handle_IMovie h = root->CreateInstance(NarrowToWide(movie), NarrowToWide(movie));
        DrawScene();
        EXPECT_TRUE(NearRgb(Pixel(3, 3), c.expected, 4)) << c.material;
        // All cases draw at (0, 0). An earlier image left visible would replace the grey that the
        // next expected value is computed from.
        static_cast<Instance_Base*>(h.Get())->SetVisible(false);
    }
}

TEST_F(ImageInstanceTest, TexturesAreReleasedAndRestoredAcrossDeviceLoss) {
    files[u"blue.png"] = ZelvTest::MakePng(6, 6, [](uint32_t, uint32_t) { return 0xFF0000FFu; });
    Library("<Definition type=\"image\" name=\"blue\" src=\"blue.png\"/>" + MovieWith("B", "blue", 2, 2));
    const Handle_IMovie movie = root->CreateInstance(u"B", u"b");
    Instance_Image* image = ChildImage(movie);
    ASSERT_NE(image, nullptr);
    auto* texture = dynamic_cast<ResourceTextureD3D*>(resources->GetResource(image->GetTexture(), true));
    ASSERT_NE(texture, nullptr);
    DrawScene();
    EXPECT_TRUE(NearRgb(Pixel(4, 4), 0x0000FF));

    // A lost device is reset: the managed texture keeps its picture.
    Frame([&] {
        SceneRenderer::RenderRoot(*root);
        Device()->InjectDeviceLost();
    });
    render->Update();
    ASSERT_EQ(render->State(), uint32_t(kRenderDeviceRunning));
    // Checked before the next draw, so it shows that the texture survived the reset and was not
    // merely loaded again by drawing.
    EXPECT_TRUE(texture->IsLoaded());
    DrawScene();
    EXPECT_TRUE(NearRgb(Pixel(4, 4), 0x0000FF));

    // A re-created device: the texture goes with the old one and comes back on its next draw.
    render->RecreateDevice();
    render->Update();
    ASSERT_EQ(render->State(), uint32_t(kRenderDeviceRunning));
    // The resource object outlives the device, which is why the pointer is still usable here; only
    // its device texture is gone until the draw below loads it again.
    EXPECT_FALSE(texture->IsLoaded());
    DrawScene();
    EXPECT_TRUE(texture->IsLoaded());
    EXPECT_TRUE(NearRgb(Pixel(4, 4), 0x0000FF));
    EXPECT_TRUE(NearRgb(Pixel(9, 9), kBackground));
}

// An image that makes its own texture again and again (a photo shown page after page) holds
// one, gives it back when it goes, and shows its pixels again on a re-created device.
TEST_F(ImageInstanceTest, AnImagesOwnTextureIsHeldOnceFreedAndRebuiltOnANewDevice) {
    // Counts are compared with this starting value, since the fixture may already hold resources
    // of its own.
    const size_t before = resources->ResourceCount();
    const Handle_IMovie handle = root->CreateEmptyInstanceOfClass(u"photo", "Instance_Image");
    Instance_Image* image = AsImage(handle.Get());
    ASSERT_NE(image, nullptr);
    image->SetPosition(4, 4);
    const auto fill = [&](uint32_t argb) {
        const std::vector<uint32_t> pixels(6 * 4, argb);
        image->WritePixels(pixels.data(), 6, 4);
    };
    image->CreateDynamicTexture(6, 4);
    const int32_t first = image->GetTexture();
    ASSERT_NE(first, 0);
    fill(0xFFFF0000u);
    for (int i = 0; i < 5; ++i) image->CreateDynamicTexture(6, 4);
    EXPECT_EQ(resources->GetResource(first, true), nullptr) << "the replaced texture is freed";
    EXPECT_EQ(resources->ResourceCount(), before + 1);
    // The red pixels went into the first texture, which has been replaced since, so the current
    // one has to be filled anew.
    fill(0xFF0000FFu);
    DrawScene();
    EXPECT_TRUE(NearRgb(Pixel(6, 5), 0x0000FF));

    // A copy shares the texture and keeps it when the first image makes another.
    Instance_Image copy;
    copy.Init(u"copy");
    copy.CopyFrom(*image);
    // The id is read before the image makes another texture; afterwards GetTexture() would name
    // the new one.
    const int32_t shared = image->GetTexture();
    image->CreateDynamicTexture(6, 4);
    fill(0xFF0000FFu);
    EXPECT_NE(resources->GetResource(shared, true), nullptr);
    // Two above the start: the shared texture, now held by the copy alone, and the image's new
    // one.
    EXPECT_EQ(resources->ResourceCount(), before + 2);

    render->RecreateDevice();
    render->Update();
    ASSERT_EQ(render->State(), uint32_t(kRenderDeviceRunning));
    // Nothing writes the pixels again after the device is re-created, so the blue must come from
    // what the image's texture kept by itself.
    DrawScene();
    EXPECT_TRUE(NearRgb(Pixel(6, 5), 0x0000FF)) << "not a white box";
    uint32_t w = 0, h = 0;
    const std::unique_ptr<uint32_t[]> back = image->ReadPixels(w, h);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back[0], 0xFF0000FFu);

    image->RemoveFromParent(false);
    root->Update();  // deletes what was removed
    EXPECT_EQ(resources->ResourceCount(), before + 1) << "only the copy's is left";
}

TEST_F(ImageInstanceTest, AtlasPixelsReadAndWriteOnlyTheirRectangle) {
    // 8 x 8 texture, each texel its own value; the image is 6 x 6 with the 4 x 4 block at (2, 2)
    // of the texture shown at (1, 1).
    files[u"atlas.png"] =
        ZelvTest::MakePng(8, 8, [](uint32_t x, uint32_t y) { return 0xFF000000u | (y * 8 + x + 1); });
    // For cell the numbers read as image size 6 x 6, block size 4 x 4, block origin (2, 2) in the
    // texture and its place (1, 1) in the image. For wild, a 100 x 100 block starts at texel (6,
    // 6) and is placed at (3, 3) of a 4 x 4 image.
    Library(
        "<Definition type=\"image\" name=\"cell\" src=\"atlas.png\" bi=\"6 6 4 4 2 2 1 1\"/>"
        "<Definition type=\"image\" name=\"wild\" src=\"atlas.png\" bi=\"4 4 100 100 6 6 3 3\"/>");
    Instance_Image* cell = AsImage(root->CreateInstance(u"cell", u"cell").Get());
    ASSERT_NE(cell, nullptr);
    uint32_t w = 0, h = 0;
    std::unique_ptr<uint32_t[]> pixels = cell->ReadPixels(w, h);
    ASSERT_NE(pixels, nullptr);
    ASSERT_EQ(w, 6u);
    ASSERT_EQ(h, 6u);
    for (uint32_t y = 0; y < 6; ++y)
        for (uint32_t x = 0; x < 6; ++x) {
            const bool inside = x >= 1 && x < 5 && y >= 1 && y < 5;
            // Texture position is image position - 1 + 2, so image pixel (1, 1) reads texel (2,
            // 2), whose value is 2 * 8 + 2 + 1 = 19. The border around the block has no texels and
            // reads as 0.
            const uint32_t expected = inside ? (0xFF000000u | ((y + 1) * 8 + (x + 1) + 1)) : 0u;
            EXPECT_EQ(pixels[y * 6 + x], expected) << x << "," << y;
        }

    // Written back with a new value: only the rectangle's texels change.
    for (uint32_t i = 0; i < 36; ++i) pixels[i] = 0xFFABCDEFu;
    // All 36 pixels are passed, border included. The 20 border pixels belong to no texel of the
    // block and must be dropped, or they would spill into neighbouring atlas cells.
    cell->WritePixels(pixels.get(), 6, 6);
    gpu::Texture* t =
        dynamic_cast<ResourceTexture*>(resources->GetResource(cell->GetTexture(), true))->GetTexture();
    gpu::LockedRect lr;
    ASSERT_EQ(t->LockRect(0, &lr, nullptr, gpu::kLockReadOnly), gpu::kOk);
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x) {
            // The pitch is in bytes and may exceed 8 * 4, so the row is found by byte arithmetic
            // before the pointer is read as 32-bit texels.
            const uint32_t texel =
                reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(lr.bits) + y * uint32_t(lr.pitch))[x];
            const bool inside = x >= 2 && x < 6 && y >= 2 && y < 6;
            EXPECT_EQ(texel, inside ? 0xFFABCDEFu : (0xFF000000u | (y * 8 + x + 1))) << x << "," << y;
        }
    t->UnlockRect(0);

    // A rectangle reaching outside the texture and the image is clipped, not overrun (ASan).
    Instance_Image* wild = AsImage(root->CreateInstance(u"wild", u"wild").Get());
    ASSERT_NE(wild, nullptr);
    pixels = wild->ReadPixels(w, h);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(w * h, 16u);
    // After clipping, a single pixel of the image is covered: (3, 3), which shows texel (6, 6).
    EXPECT_EQ(pixels[3 * 4 + 3], 0xFF000000u | (6 * 8 + 6 + 1));
    const uint32_t small[2] = {1, 2};
    // The source holds two values while the image is 4 x 4, so a write must go by the size passed
    // in and not by the image's.
    wild->WritePixels(small, 2, 1);
}

// The drawing calls an image makes, without a device.
struct RecordingRenderer : IInstanceRenderer {
    struct Quad {
        Matrix3 matrix;
        uint32_t color, flags;
        bool smooth;
    };
    std::unique_ptr<IInstanceCanvas> CreateCanvas() override { return nullptr; }
    void FlushSprites() override {}
    void DrawCanvas(IInstanceCanvas&, const Matrix3&, uint32_t) override {}
    bool DrawEmitter(const Handle_IMovie&, const Matrix3&, float) override { return true; }
    // Keeps the matrix by value, because m is a reference that need not outlive the call. The
    // order of quads is the order of drawing, which the shadow test relies on.
    void DrawImage(const Matrix3& m, const float*, int32_t, uint32_t color, uint32_t flags, bool smooth,
                   bool) override {
        quads.push_back({m, color, flags, smooth});
    }
    std::vector<Quad> quads;
};

TEST(ImageInstanceDraw, SmoothingFollowsPixelAlignmentAndTheShadowDrawsFirst) {
    BasicSceneHost host;
    RecordingRenderer recorder;
    // The recorder is a local object, so the renderer found here is put back at the end.
    IInstanceRenderer* previous = GetInstanceRenderer();
    SetInstanceRenderer(&recorder);
    Instance_Image image;
    image.Init(u"img");
    image.SetSize(4, 2);
    Matrix3 quad;
    quad.SetRect(4, 2, 0, 0);
    image.SetQuadMatrix(quad);

    image.SetPosition(10.0f, 20.0f);
    image.Render(Matrix3::Identity(), 1.0f);
    image.SetPosition(10.5f, 20.0f);
    image.Render(Matrix3::Identity(), 1.0f);
    image.SetAllowFiltering(false);
    image.Render(Matrix3::Identity(), 1.0f);
    ASSERT_EQ(recorder.quads.size(), 3u);
    // A whole-pixel position needs no smoothing, 10.5 does, and the third draw stays at 10.5 so
    // that only the filtering switch makes the difference.
    EXPECT_FALSE(recorder.quads[0].smooth);
    EXPECT_TRUE(recorder.quads[1].smooth);
    EXPECT_FALSE(recorder.quads[2].smooth) << "filtering not allowed";
    // The matrix carries the centre of the quad: 10 + 4 / 2 = 12 and 20 + 2 / 2 = 21.
    EXPECT_FLOAT_EQ(recorder.quads[0].matrix.m[2][0], 12.0f);
    EXPECT_FLOAT_EQ(recorder.quads[0].matrix.m[2][1], 21.0f);
    EXPECT_EQ(recorder.quads[0].color, 0xFFFFFFFFu);

    recorder.quads.clear();
    image.SetPosition(10.0f, 20.0f);
    image.SetDropShadow(2.0f, 3.0f, 0x80000000u);
    image.Render(Matrix3::Identity(), 0.5f);
    ASSERT_EQ(recorder.quads.size(), 2u);
    // The shadow is the same quad moved by its offset, 12 + 2 = 14 and 21 + 3 = 24. The opacity of
    // 0.5 scales both alphas: 0x80 becomes 0x40, and 255 becomes 127 = 0x7F.
    EXPECT_FLOAT_EQ(recorder.quads[0].matrix.m[2][0], 14.0f);
    EXPECT_FLOAT_EQ(recorder.quads[0].matrix.m[2][1], 24.0f);
    EXPECT_EQ(recorder.quads[0].color, 0x40000000u);
    EXPECT_EQ(recorder.quads[1].color, 0x7FFFFFFFu);

    recorder.quads.clear();
    image.SetVisible(false);
    image.Render(Matrix3::Identity(), 1.0f);
    // The shadow is still set here, so an empty list shows that hiding the image hides its shadow
    // too.
    EXPECT_TRUE(recorder.quads.empty());
    SetInstanceRenderer(previous);
}

TEST(ImageInstanceClass, IsRegisteredAsImageAndMadeByName) {
    RClass* cls = RClassRegistry::Find(WStringView(u"Instance_Image"));
    ASSERT_NE(cls, nullptr);
    auto* record = instance_cast<RInstanceClass>(cls);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetDisplayName(), u"Image");
    // Create hands back a base object that the caller owns, so it is cast for use and given back
    // through RObject::Destroy at the end.
    RObject* made = cls->Create();
    Instance_Image* image = instance_cast<Instance_Image>(made);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetKind(), InstanceKind::Image);
    EXPECT_EQ(AsImage(image), image);
    Instance_Movie movie;
    EXPECT_EQ(AsImage(&movie), nullptr);
    RObject::Destroy(made);
}

}  // namespace
}  // namespace rendertest
