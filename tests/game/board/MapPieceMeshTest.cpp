// The spinning 3-D map piece on a real device: the mesh wears a flat piece's picture, the file's
// shared model keeps its own texture coordinates, and the mesh is given up exactly once.

#include "SceneImageFixture.h"

#include "engine/render/Md5Mesh.h"
#include "engine/render/MeshInstance.h"
#include "game/board/MapPieceMesh.h"
#include "support/FileBytes.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <numbers>

namespace rendertest {
namespace {

std::string QuadMesh() {
    return "MD5Version 10\nnumJoints 1\nnumMeshes 1\njoints {\n\"root\" -1 ( 0 0 0 ) ( 0 0 0 )\n}\n"
           "mesh {\nshader \"red.tga\"\nnumverts 3\n"
           "vert 0 ( 0 0 ) 0 1\nvert 1 ( 1 0 ) 1 1\nvert 2 ( 1 1 ) 2 1\nnumtris 1\ntri 0 0 1 2\n"
           "numweights 3\nweight 0 0 1 ( -20 -20 0 )\nweight 1 0 1 ( 20 -20 0 )\nweight 2 0 1 ( 20 20 0 )\n}\n";
}

class MapPieceMeshTest : public SceneImageTest {
protected:
    void SetUp() override {
        SceneImageTest::SetUp();
        files[u"red.tga"] = ZelvTest::MakeTga(4, 4, [](uint32_t, uint32_t) { return 0xFFFF0000u; });
        files[u"wer1.md5mesh"] = QuadMesh();
        files[u"target.png"] = ZelvTest::MakePng(16, 16, [](uint32_t, uint32_t) { return 0xFF000000u; });
        files[u"art.png"] = ZelvTest::MakePng(20, 10, [](uint32_t, uint32_t) { return 0xFF00FF00u; });
        Library(
            "<Definition type=\"image\" name=\"renderTexture.png\" src=\"target.png\"/>"
            "<Definition type=\"image\" name=\"art\" src=\"art.png\"/>" +
            MovieWith("tile_art", "art", 0, 0));
    }
    static std::vector<std::pair<float, float>> Uvs(const MeshInstance& mesh) {
        std::vector<std::pair<float, float>> out;
        for (const auto& m : mesh.Model()->meshes) {
            for (const auto& v : m.vertices) out.emplace_back(v.u, v.v);
        }
        return out;
    }
};

TEST_F(MapPieceMeshTest, APieceWearsThePictureWithoutChangingTheSharedModel) {
    QZ::THolder<CMapPieceMesh> piece =
        CMapPieceMesh::Create(root.get(), u"0bottom_pice3d", u"wer1.md5mesh", 30, 40);
    ASSERT_TRUE(piece);
    Instance_Image* image = AsImage(piece->GetImage().Get());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetMeshInstance(), piece->GetMesh());
    EXPECT_EQ(image->GetScaleY(), -1.0f);
    EXPECT_EQ(image->GetX(), 30.0f);

    const Handle_IMovie flat = root->CreateInstance(u"tile_art", u"1bottom_pice");
    auto* flatMovie = static_cast<Instance_Movie*>(flat.AsMovie().Get());
    ASSERT_NE(flatMovie, nullptr);
    const auto before = Uvs(*piece->GetMesh());
    piece->TakePicture(flatMovie);
    const int32_t picture = ChildImage(flat)->GetTextureInfo(nullptr, nullptr, nullptr);
    ASSERT_NE(picture, 0);
    EXPECT_EQ(piece->GetMesh()->GetMeshTexture(0), picture);
    // A second piece of the same file maps the file's coordinates, not the first piece's.
    EXPECT_EQ(Uvs(*piece->GetMesh()), before);
    EXPECT_TRUE(piece->GetMesh()->HasBuffers());
    DrawScene();

    piece.Reset();
    EXPECT_TRUE(MeshSet::Instance().Instances().empty()) << "dropping the last holder gives the mesh up";
    EXPECT_TRUE(image->IsRemoved());
}

TEST_F(MapPieceMeshTest, TheSpinEasesThePieceRoundAndItsRemovalRunsOnce) {
    QZ::THolder<CMapPieceMesh> piece = CMapPieceMesh::Create(root.get(), u"p", u"wer1.md5mesh", 0, 0);
    ASSERT_TRUE(piece);
    CActionWorker worker;
    worker.StartAction(CFlyMapPiceAction::Create(piece, false, 1.0f, 0.0f, 0.0f, 2.0f, 20.0f, 1.0f));
    for (int i = 0; i < 30; ++i) worker.Update(1.0f / 60.0f);
    // Half way: e = 0.5, so the turn is (0 + 2 x 0.5) pi and the camera is 20 sin(pi / 2) nearer.
    EXPECT_NEAR(piece->GetMesh()->rotationY, std::numbers::pi_v<float>, 1e-3f);
    EXPECT_NEAR(std::sqrt(piece->GetMesh()->Eye().x * piece->GetMesh()->Eye().x +
                          piece->GetMesh()->Eye().y * piece->GetMesh()->Eye().y +
                          piece->GetMesh()->Eye().z * piece->GetMesh()->Eye().z),
                65.0f, 0.1f);
    for (int i = 0; i < 40; ++i) worker.Update(1.0f / 60.0f);
    EXPECT_TRUE(worker.IsIdle());
    ASSERT_NE(piece->GetMesh(), nullptr) << "the spin alone does not remove the piece";

    worker.StartAction(CFlyMapPiceAction::Create(piece, true, 0, 0, 0, 0, 0, 0));
    worker.Update(1.0f / 60.0f);
    EXPECT_EQ(piece->GetMesh(), nullptr);
    EXPECT_TRUE(MeshSet::Instance().Instances().empty());
    piece->Remove();  // again: nothing left to give up
}

// The shipped piece mesh, turned to the camera as the game turns it and flipped as the game
// flips it, shows the flat piece's picture the right way round: its top-left quarter at the
// top left, and so on.
TEST_F(MapPieceMeshTest, TheShippedMeshShowsThePictureTheRightWayRound) {
    const char* pack = std::getenv("ZELV_CONTENT");
    if (!pack) GTEST_SKIP() << "no content pack staged";
    files[u"wer1.md5mesh"] = ZelvTest::ReadFileBytes(std::string(pack) + "/input/wer1.md5mesh");
    ASSERT_FALSE(files[u"wer1.md5mesh"].empty()) << "the pack has no wer1.md5mesh";
    files[u"images\\main\\tile_1_img.png"] =
        ZelvTest::MakePng(4, 4, [](uint32_t, uint32_t) { return 0xFF808080u; });
    files[u"quarters.png"] = ZelvTest::MakePng(32, 32, [](uint32_t x, uint32_t y) {
        return x < 16 ? (y < 16 ? 0xFFFF0000u : 0xFF0000FFu) : (y < 16 ? 0xFF00FF00u : 0xFFFFFFFFu);
    });
    Library("<Definition type=\"image\" name=\"quarters\" src=\"quarters.png\"/>" +
            MovieWith("quarter_piece", "quarters", 0, 0));
    QZ::THolder<CMapPieceMesh> piece = CMapPieceMesh::Create(root.get(), u"p", u"wer1.md5mesh", 512, 384);
    ASSERT_TRUE(piece);
    // The frame is laid out for 1024 x 768 and shown on 64 x 48: the 16-pixel carrier made
    // 512 wide covers the middle half of the back buffer.
    piece->GetImage().Get()->SetScaleX(32.0f);
    piece->GetImage().Get()->SetScaleY(-32.0f);
    const Handle_IMovie flat = root->CreateInstance(u"quarter_piece", u"flat");
    auto* flatMovie = static_cast<Instance_Movie*>(flat.AsMovie().Get());
    ASSERT_NE(flatMovie, nullptr);
    piece->TakePicture(flatMovie);
    flatMovie->SetVisible(false);
    DrawScene();

    auto name = [](uint32_t c) {
        const int r = ZelvTest::R(c), g = ZelvTest::G(c), b = ZelvTest::B(c);
        if (r > 150 && g > 150 && b > 150) return "white";
        if (r > 150 && g < 100 && b < 100) return "red";
        if (g > 150 && r < 100 && b < 100) return "green";
        if (b > 150 && r < 100 && g < 100) return "blue";
        return "other";
    };
    // The quad fills the middle of the carrier (the back buffer's middle); probe each quarter.
    const int d = 5;
    EXPECT_STREQ(name(Pixel(32 - d, 24 - d)), "red") << "top left";
    EXPECT_STREQ(name(Pixel(32 + d, 24 - d)), "green") << "top right";
    EXPECT_STREQ(name(Pixel(32 - d, 24 + d)), "blue") << "bottom left";
    EXPECT_STREQ(name(Pixel(32 + d, 24 + d)), "white") << "bottom right";
}

}  // namespace
}  // namespace rendertest
