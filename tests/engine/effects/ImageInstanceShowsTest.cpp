// What an image instance can show in place of its quad: a distortion mesh it owns (moved by its
// updater before each draw), a 3-D mesh rendered through the image's own target, and the picture
// of a movie rendered into a target and copied into the image's texture by handle.

#include "../render/SceneImageFixture.h"

#include "../render/ImageFixtures.h"
#include "engine/render/MeshInstance.h"
#include "engine/render/RenderTarget.h"

#include <cstdio>
#include <memory>
#include <string>

namespace rendertest {
namespace {

class ImageShowsTest : public SceneImageTest {
protected:
    // 20 x 10 at (12, 8): red on the left half, green on the right.
    Instance_Image* Picture() {
        files[u"pic.png"] = ZelvTest::MakePng(
            20, 10, [](uint32_t x, uint32_t) { return x < 10 ? 0xFFFF0000u : 0xFF00FF00u; });
        Library("<Definition type=\"image\" name=\"pic\" src=\"pic.png\"/>" +
                MovieWith("Scene", "pic", 12, 8));
        scene = root->CreateInstance(u"Scene", u"scene");
        return ChildImage(scene);
    }
    Handle_IMovie scene;
};

// Swaps the left and right texture coordinates of a 2 x 2 grid, so the picture shows mirrored.
struct Mirror : IDistortionUpdater {
    void Update(Distortion_Mesh& mesh) override {
        ++calls;
        for (int32_t row = 0; row < 2; ++row) std::swap(mesh.At(row, 0).u, mesh.At(row, 1).u);
    }
    int calls = 0;
};

TEST_F(ImageShowsTest, ADistortionMeshDrawsInPlaceOfTheQuad) {
    Instance_Image* image = Picture();
    ASSERT_NE(image, nullptr);
    float uv[4];
    image->GetTextureInfo(uv, nullptr, nullptr);
    auto grid = std::make_unique<Distortion_Mesh>();
    grid->Init(TextureRect{0, 0, uv[2], uv[3]}, 2, 2);
    Mirror mirror;
    grid->updater = &mirror;
    image->SetDistortionMesh(std::move(grid));

    DrawScene();
    EXPECT_EQ(mirror.calls, 1);
    EXPECT_TRUE(NearRgb(Pixel(13, 12), 0x00FF00)) << "mirrored: green on the left";
    EXPECT_TRUE(NearRgb(Pixel(30, 12), 0xFF0000));
    EXPECT_TRUE(NearRgb(Pixel(33, 12), kBackground));

    image->SetDistortionMesh(nullptr);
    DrawScene();
    EXPECT_TRUE(NearRgb(Pixel(13, 12), 0xFF0000)) << "the plain quad again";
}

TEST_F(ImageShowsTest, AMovieRenderedIntoATargetIsCopiedIntoAnImageByHandle) {
    ASSERT_NE(Picture(), nullptr);
    const Handle_IMovie copyHandle = root->CreateEmptyInstanceOfClass(u"copy", "Instance_Image");
    Instance_Image* copy = AsImage(copyHandle.Get());
    ASSERT_NE(copy, nullptr);
    copy->CreateDynamicTexture(32, 32);
    ASSERT_NE(copy->GetTexture(), 0);

    RenderTarget target;
    ASSERT_TRUE(target.Resize(32, 32));
    const Matrix3 toOrigin = Matrix3::Translation(-12.0f, -8.0f);
    ASSERT_TRUE(render->RenderToTarget(&target, scene, &toOrigin));
    target.CopyToImage(copyHandle);
    EXPECT_FALSE(render->RenderToTarget(&target, Handle_IMovie{}, nullptr))
        << "a gone instance draws nothing";
    target.CopyToImage(Handle_IMovie{});  // nothing to copy into
    // The copy reads back although the image has no definition.
    uint32_t w = 0, h = 0;
    std::unique_ptr<uint32_t[]> pixels = copy->ReadPixels(w, h);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(w, 32u);
    EXPECT_EQ(pixels[0], 0xFFFF0000u);
    EXPECT_EQ(pixels[9 * 32 + 15], 0xFF00FF00u);

    scene.Get()->SetVisible(false);
    copy->SetPosition(30, 30);
    DrawScene();
    EXPECT_TRUE(NearRgb(Pixel(30, 30), 0xFF0000));
    EXPECT_TRUE(NearRgb(Pixel(45, 39), 0x00FF00));
    EXPECT_TRUE(NearRgb(Pixel(55, 35), kBackground)) << "the target's transparent clear is not drawn";
}

// One near red triangle in front of a far green one, seen from 85 units out.
std::string TwoMeshes() {
    return "MD5Version 10\nnumJoints 1\nnumMeshes 2\njoints {\n\"root\" -1 ( 0 0 0 ) ( 0 0 0 )\n}\n"
           "mesh {\nshader \"red.tga\"\nnumverts 3\n"
           "vert 0 ( 0 0 ) 0 1\nvert 1 ( 1 0 ) 1 1\nvert 2 ( 0.5 1 ) 2 1\nnumtris 1\ntri 0 0 1 2\n"
           "numweights 3\nweight 0 0 1 ( -20 -20 20 )\nweight 1 0 1 ( 20 -20 20 )\nweight 2 0 1 ( 0 20 20 )\n}\n"
           "mesh {\nshader \"green.tga\"\nnumverts 3\n"
           "vert 0 ( 0 0 ) 0 1\nvert 1 ( 1 0 ) 1 1\nvert 2 ( 0.5 1 ) 2 1\nnumtris 1\ntri 0 0 1 2\n"
           "numweights 3\nweight 0 0 1 ( -60 -60 0 )\nweight 1 0 1 ( 60 -60 0 )\nweight 2 0 1 ( 0 60 0 )\n}\n";
}

TEST_F(ImageShowsTest, AMeshInstanceShowsThroughTheImagesTargetAndIsNeverHit) {
    Instance_Image* image = Picture();
    ASSERT_NE(image, nullptr);
    files[u"red.tga"] = ZelvTest::MakeTga(4, 4, [](uint32_t, uint32_t) { return 0xFFFF0000u; });
    files[u"green.tga"] = ZelvTest::MakeTga(4, 4, [](uint32_t, uint32_t) { return 0xFF00FF00u; });
    files[u"wer1.md5mesh"] = TwoMeshes();
    std::unique_ptr<MeshInstance> mesh(MeshSet::Instance().CreateInstance(u"wer1.md5mesh"));
    ASSERT_TRUE(mesh);
    mesh->SetOrientation(85, -90, 90, 0);
    mesh->SetPosition(Vector3{0, 0, 0});
    EXPECT_TRUE(image->HitTestPixel(2, 2));

    // The frame is laid out for 1024 x 768 and shown on 64 x 48: a 512 x 384 image at the top
    // left covers the left half of the back buffer.
    scene.Get()->SetVisible(false);
    const Handle_IMovie holder = root->CreateEmptyInstanceOfClass(u"model", "Instance_Image");
    Instance_Image* shown = AsImage(holder.Get());
    ASSERT_NE(shown, nullptr);
    shown->SetSize(512, 384);
    Matrix3 quad;
    quad.SetRect(512, 384, 0, 0);
    shown->SetQuadMatrix(quad);
    shown->SetMeshInstance(mesh.get());
    DrawScene();
    EXPECT_EQ(shown->RequestedWidth(), 1024u) << "rendered at twice the size";
    EXPECT_EQ(shown->RequestedHeight(), 768u);
    EXPECT_TRUE(NearRgb(Pixel(16, 12), 0xFF0000)) << "the near mesh in the middle of the image";
    EXPECT_TRUE(NearRgb(Pixel(16, 21), 0x00FF00)) << "the far one below it";
    EXPECT_TRUE(NearRgb(Pixel(48, 12), kBackground)) << "nothing outside the image";
    // The game may draw a mesh with another texture; the loaded ones stay as they were.
    mesh->SetMeshTexture(0, mesh->TextureIds()[1]);
    DrawScene();
    EXPECT_TRUE(NearRgb(Pixel(16, 12), 0x00FF00));
    EXPECT_NE(mesh->TextureIds()[0], mesh->TextureIds()[1]);

    image->SetMeshInstance(mesh.get());
    EXPECT_FALSE(image->HitTestPixel(2, 2)) << "mesh instances are not picked";
    image->SetMeshInstance(nullptr);
    shown->SetMeshInstance(nullptr);
    EXPECT_TRUE(image->HitTestPixel(2, 2));
}

}  // namespace
}  // namespace rendertest
