// A deform grid on the device: its texture repeats with wrapping coordinates, and the quads
// drawn around it keep the batch's clamped addressing.

#include "game/effects/DeformMesh.h"

#include "engine/render/SceneImageFixture.h"

namespace {

using namespace rendertest;

class DeformMeshDrawTest : public SceneImageTest {};

TEST_F(DeformMeshDrawTest, AGridWrapsItsTextureAndTheQuadsAroundItStayClamped) {
    auto stripe = [](uint32_t x, uint32_t) { return x == 0 ? 0xFFFF0000u : 0xFF00FF00u; };
    files[u"images\\stripe.png"] = ZelvTest::MakePng(2, 1, stripe);
    const int32_t quadTexture = MakeTexture(2, 1, {0xFFFF0000u, 0xFF00FF00u});

    // 2 x 2 vertices over (4, 4)-(44, 24), u running 0..2: each texel 10 pixels wide.
    MeshDef mesh;
    mesh.columns = mesh.rows = 2;
    mesh.points = {{{4, 4}, {4, 24}}, {{44, 4}, {44, 24}}};
    mesh.colours = {{0xFFFFFFFF, 0xFFFFFFFF}, {0xFFFFFFFF, 0xFFFFFFFF}};
    auto* grid = dynamic_cast<CDeformGrid*>(root->CreateEmptyInstanceOfClass(u"water", "CDeformGrid").Get());
    ASSERT_NE(grid, nullptr);
    grid->Build(mesh, u"images\\stripe.png", 0, 0, 2, 1);
    grid->SetAllowFiltering(false);

    auto wideQuad = [&](int y) {
        Matrix3 m;
        m.SetRect(20, 10, 4, y);
        render->GetSpriteBatch()->AddImageQuad(m, UVRect{0, 0, 2, 1}, quadTexture, 0xFFFFFFFF, Alpha, false,
                                               true);
    };
    Frame([&] {
        wideQuad(26);  // queued before the grid
        SceneRenderer::RenderRoot(*root);
        wideQuad(37);  // after it
    });
    const struct {
        int x;
        uint32_t rgb;
    } probes[] = {{9, 0xFF0000}, {19, 0x00FF00}, {29, 0xFF0000}, {39, 0x00FF00}};
    for (const auto& p : probes) {
        SCOPED_TRACE(p.x);
        EXPECT_TRUE(NearRgb(Pixel(p.x, 14), p.rgb));
    }
    // At u = 1.2 a wrapped texture would show red again; clamped, the last texel stays.
    EXPECT_TRUE(NearRgb(Pixel(16, 31), 0x00FF00)) << "the quad before the grid";
    EXPECT_TRUE(NearRgb(Pixel(16, 42), 0x00FF00)) << "the quad after the grid";
}

// A grid fades with its own opacity and its parents', as the other instances do, and keeps its
// vertex colours for the next frame.
TEST_F(DeformMeshDrawTest, AGridIsDrawnAtItsOpacity) {
    files[u"images\\white.png"] = ZelvTest::MakePng(1, 1, [](uint32_t, uint32_t) { return 0xFFFFFFFFu; });
    const int32_t white = MakeTexture(1, 1, {0xFFFFFFFFu});
    MeshDef mesh;
    mesh.columns = mesh.rows = 2;
    mesh.points = {{{4, 4}, {4, 24}}, {{44, 4}, {44, 24}}};
    mesh.colours = {{0xFFFFFFFF, 0xFFFFFFFF}, {0xFFFFFFFF, 0xFFFFFFFF}};
    auto* holder = dynamic_cast<Instance_Movie*>(root->CreateEmptyInstance(u"holder").Get());
    ASSERT_NE(holder, nullptr);
    auto* grid =
        dynamic_cast<CDeformGrid*>(holder->CreateEmptyInstanceOfClass(u"light", "CDeformGrid").Get());
    ASSERT_NE(grid, nullptr);
    grid->Build(mesh, u"images\\white.png", 0, 0, 1, 1);
    grid->SetOpacity(0.5f);
    holder->SetOpacity(0.5f);
    Frame([&] {
        SceneRenderer::RenderRoot(*root);
        Image(white, 4, 28, 40, 12, Alpha, 0x3FFFFFFFu);  // white at a quarter, for comparison
    });
    const uint32_t reference = Pixel(24, 34);
    EXPECT_FALSE(NearRgb(reference, 0xFFFFFF, 8));
    EXPECT_TRUE(NearRgb(Pixel(24, 14), reference & 0xFFFFFF, 4)) << "a quarter of white";
    EXPECT_EQ(grid->At(0, 0).color, 0xFFFFFFFFu);
}

}  // namespace
