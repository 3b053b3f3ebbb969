// The distortion grid: its initial vertices, the quads it puts into the sprite batch, and what
// moved vertices and faded corners show on screen.

#include "RenderTestSupport.h"

#include "engine/render/DistortionMesh.h"

namespace rendertest {
namespace {

TEST(DistortionInit, PositionsSpanTheUnitSquareAndTheTextureOriginIsAddedBeforeScaling) {
    Distortion_Mesh mesh;
    mesh.Init(TextureRect{0.25f, 0.0f, 0.75f, 0.5f}, 3, 2);
    ASSERT_EQ(mesh.vertices.size(), 6u);
    EXPECT_EQ(mesh.columns, 3);
    EXPECT_FLOAT_EQ(mesh.stepX, 0.5f);
    EXPECT_FLOAT_EQ(mesh.stepY, 1.0f);
    EXPECT_FLOAT_EQ(mesh.At(0, 0).x, -0.5f);
    EXPECT_FLOAT_EQ(mesh.At(1, 2).x, 0.5f);
    EXPECT_FLOAT_EQ(mesh.At(1, 2).y, 0.5f);
    EXPECT_FLOAT_EQ(mesh.At(0, 1).u, (0.25f + 0.5f) * 0.5f);
    EXPECT_FLOAT_EQ(mesh.At(1, 0).v, 1.0f * 0.5f);
    EXPECT_EQ(mesh.At(1, 1).color, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(mesh.originU, 0.25f);

    // Equal corners give all coordinates 0; the owner sets its own.
    mesh.Init(TextureRect{1, 1, 1, 1}, 2, 2);
    EXPECT_FLOAT_EQ(mesh.At(1, 1).u, 0.0f);
    EXPECT_FLOAT_EQ(mesh.At(1, 1).v, 0.0f);

    // One column or row (a division by zero) and nonsense counts make an empty grid.
    for (auto [columns, rows] : {std::pair{1, 4}, std::pair{4, 1}, std::pair{0, 0}, std::pair{-3, 5}}) {
        mesh.Init(TextureRect{}, columns, rows);
        EXPECT_TRUE(mesh.IsEmpty()) << columns << " x " << rows;
    }
}

class DistortionTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        ASSERT_TRUE(Start());
        // Quadrants of a 4 x 4 texture: red, green / blue, white.
        std::vector<uint32_t> texels(16);
        for (uint32_t y = 0; y < 4; ++y)
            for (uint32_t x = 0; x < 4; ++x)
                texels[y * 4 + x] =
                    y < 2 ? (x < 2 ? 0xFFFF0000 : 0xFF00FF00) : (x < 2 ? 0xFF0000FF : 0xFFFFFFFF);
        quadrants = MakeTexture(4, 4, texels);
        square.SetRect(32, 32, 0, 0);
    }
    int32_t quadrants = 0;
    Matrix3 square;
};

TEST_F(DistortionTest, OneQuadPerCell) {
    SpriteBatch& batch = *render->GetSpriteBatch();
    Distortion_Mesh mesh;
    struct Case {
        int32_t columns, rows;
        uint32_t quads;
    } cases[] = {{2, 2, 1}, {5, 3, 8}, {1, 3, 0}};
    for (const Case& c : cases) {
        mesh.Init(TextureRect{}, c.columns, c.rows);
        batch.Flush();
        mesh.Draw(square, quadrants, Alpha, false);
        EXPECT_EQ(batch.QueuedVertexCount(), 4 * c.quads) << c.columns << " x " << c.rows;
    }
    batch.DropQueued();
}

TEST_F(DistortionTest, MovedVerticesSampleTheirTexels) {
    Distortion_Mesh mesh;
    mesh.Init(TextureRect{}, 3, 3);
    Frame([&] { mesh.Draw(square, quadrants, Alpha, false); });
    EXPECT_TRUE(NearRgb(Pixel(8, 8), 0xFF0000));
    EXPECT_TRUE(NearRgb(Pixel(20, 8), 0x00FF00));
    EXPECT_TRUE(NearRgb(Pixel(8, 24), 0x0000FF));
    EXPECT_TRUE(NearRgb(Pixel(40, 8), kBackground)) << "outside the grid";

    // The middle column moved right by a quarter: the left half of the texture now covers
    // three quarters of the square.
    for (int32_t row = 0; row < 3; ++row) mesh.At(row, 1).x += 0.25f;
    Frame([&] { mesh.Draw(square, quadrants, Alpha, false); });
    EXPECT_TRUE(NearRgb(Pixel(20, 8), 0xFF0000));
    EXPECT_TRUE(NearRgb(Pixel(28, 8), 0x00FF00));
    EXPECT_TRUE(NearRgb(Pixel(20, 24), 0x0000FF));

    // Texture coordinates move too: the bottom-right cell shows the top-left quadrant.
    mesh.Init(TextureRect{}, 3, 3);
    mesh.At(1, 1).u = mesh.At(2, 1).u = 0.0f;
    mesh.At(1, 2).u = mesh.At(2, 2).u = 0.5f;
    mesh.At(1, 1).v = mesh.At(1, 2).v = 0.0f;
    mesh.At(2, 1).v = mesh.At(2, 2).v = 0.5f;
    Frame([&] { mesh.Draw(square, quadrants, Alpha, false); });
    EXPECT_TRUE(NearRgb(Pixel(24, 24), 0xFF0000));
}

TEST_F(DistortionTest, AFadedCornerFadesOnlyThatCornerOfItsQuads) {
    Distortion_Mesh mesh;
    mesh.Init(TextureRect{}, 3, 3);
    mesh.At(1, 1).color = 0x00FFFFFF;  // the shared centre vertex
    Frame([&] { mesh.Draw(square, quadrants, Alpha, false); });
    EXPECT_TRUE(NearRgb(Pixel(15, 15), kBackground, 24)) << "next to the faded corner";
    EXPECT_TRUE(NearRgb(Pixel(16, 16), kBackground, 24));
    EXPECT_TRUE(NearRgb(Pixel(1, 1), 0xFF0000, 24)) << "the far corners stay";
    EXPECT_TRUE(NearRgb(Pixel(30, 1), 0x00FF00, 24));
    EXPECT_TRUE(NearRgb(Pixel(30, 30), 0xFFFFFF, 24));
}

}  // namespace
}  // namespace rendertest
