// Image textures on the device: one resource per name, decoded on the first drawing use into a
// power-of-two texture with the picture top-left, device errors passed to the state word.

#include "RenderTestSupport.h"

#include "ImageFixtures.h"
#include "engine/files/FileManager.h"
#include "engine/render/TextureLoader.h"
#include "support/MemorySource.h"

#include <map>

namespace rendertest {
namespace {

// Takes pictures from an in-memory map to the screen: a test adds PNG bytes to the map, asks for a
// resource id, and draws that id or uses it with a counting lookup, which triggers the decode. The
// map is handed over by pointer, so pictures added after SetUp are still found. It is declared
// before the file manager and therefore outlives it. The last test calls texture creation directly
// and follows injected device errors into the renderer's state and back.
class RenderTextureTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        ASSERT_TRUE(fileManager.AddSource(new ZelvTest::MemorySource(&files)));
        ASSERT_TRUE(Start());
    }
    std::map<WString, std::string> files;
    FileManager fileManager;
};

TEST_F(RenderTextureTest, AnImageTextureLoadsOnItsFirstDrawAndKeepsThePictureTopLeft) {
    // 100 x 60: red on the top 30 rows, blue below.
    files[u"pic.png"] =
        ZelvTest::MakePng(100, 60, [](uint32_t, uint32_t y) { return y < 30 ? 0xFFFF0000u : 0xFF0000FFu; });
    const int32_t id = TextureLoader::LoadTexture(u"pic.png", resources.get(), true);
    ASSERT_NE(id, 0);
    EXPECT_EQ(TextureLoader::LoadTexture(u"pic.png", resources.get(), true), id) << "one resource per name";
    // Peeking with true neither loads the texture nor counts as a use, so the unloaded state can
    // still be observed below.
    auto* res = dynamic_cast<ResourceTextureD3D*>(resources->GetResource(id, true));
    ASSERT_NE(res, nullptr);
    EXPECT_EQ(res->GetRefCount(), 2);
    EXPECT_FALSE(res->IsLoaded()) << "not decoded before it is used";
    EXPECT_FALSE(res->UsesCache()) << "no JPEG 2000 source";

    // Drawn at its picture size with the picture's texture coordinates.
    Frame([&] {
        Matrix3 m;
        // The quad is 50 x 30, half the picture, so the colour edge at picture row 30 lands on
        // screen row 15: row 5 is red, row 25 blue.
        m.SetRect(50, 30, 0, 0);
        render->GetSpriteBatch()->AddImageQuad(m, UVRect{0, 0, 100.0f / 128, 60.0f / 64}, id, 0xFFFFFFFF,
                                               Alpha, false, true);
    });
    ASSERT_TRUE(res->IsLoaded());
    uint32_t w = 0, h = 0;
    res->GetTextureSize(w, h);
    EXPECT_EQ(w, 128u);
    EXPECT_EQ(h, 64u);
    res->GetImageSize(w, h);
    EXPECT_EQ(w, 100u);
    EXPECT_EQ(h, 60u);
    EXPECT_EQ(res->GetMemorySize(), 128u * 64u * 4u);
    EXPECT_TRUE(NearRgb(Pixel(10, 5), 0xFF0000));
    EXPECT_TRUE(NearRgb(Pixel(10, 25), 0x0000FF));
    EXPECT_TRUE(NearRgb(Pixel(55, 5), kBackground)) << "the padding is not drawn";

    // A destroyed and re-created device takes the texture with it; the next use decodes again.
    render->RecreateDevice();
    render->Update();
    ASSERT_EQ(render->State(), uint32_t(kRenderDeviceRunning));
    EXPECT_FALSE(res->IsLoaded());
    resources->GetResource(id, false);
    EXPECT_TRUE(res->IsLoaded());
    // Two releases balance the two LoadTexture calls, which share one id but each took a
    // reference.
    resources->Release(id);
    resources->Release(id);
}

TEST_F(RenderTextureTest, MissingPicturesStayUnloadedAndDrawNothingWrong) {
    // The id is nonzero even without a file, because the source is not read until the draw below.
    const int32_t id = TextureLoader::LoadTexture(u"gone.png", resources.get(), true);
    ASSERT_NE(id, 0);
    Frame([&] {
        Matrix3 m;
        m.SetRect(8, 8, 0, 0);
        render->GetSpriteBatch()->AddImageQuad(m, UVRect{}, id, 0xFFFFFFFF, Alpha, false, true);
    });
    EXPECT_FALSE(resources->GetResource(id, true)->IsLoaded());
    EXPECT_EQ(render->State(), uint32_t(kRenderDeviceRunning));
}

TEST_F(RenderTextureTest, DeviceErrorsOfTextureCreationGoToTheStateWord) {
    struct Case {
        gpu::Result error;
        uint32_t state;
    } cases[] = {
        {gpu::kErrOutOfVideoMemory, kRenderDeviceOutOfVideoMemory},
        {gpu::kErrDeviceLost, kRenderDeviceLost},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        Device()->InjectCreateFailure(c.error, 1);
        uint32_t tw = 0, th = 0;
        bool reset = false;
        Frame([&] {
            EXPECT_EQ(TextureLoader::CreateTexture(100, 60, tw, th), nullptr);
            // Read inside the frame, straight after the failed creation, to show that the error is
            // noticed before the frame ends.
            reset = render->ResetInFrame();
        });
        EXPECT_TRUE(reset);
        EXPECT_EQ(render->State(), c.state);
        render->Update();
        render->Update();
        EXPECT_EQ(render->State(), uint32_t(kRenderDeviceRunning)) << "repaired";
    }
    // Each side is rounded up separately: 300 becomes 512, while 1 is already a power of two and
    // stays.
    uint32_t tw = 0, th = 0;
    gpu::Ref<gpu::Texture> t(TextureLoader::CreateTexture(300, 1, tw, th));
    EXPECT_TRUE(t);
    EXPECT_EQ(tw, 512u);
    EXPECT_EQ(th, 1u);
}

}  // namespace
}  // namespace rendertest
