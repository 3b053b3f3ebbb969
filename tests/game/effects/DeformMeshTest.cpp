// Deformation meshes: grids built from layer-set meshes, water layers that scroll and ripple
// their texture coordinates, and ribbons that sweep along a path.

#include "game/effects/DeformMesh.h"

#include "engine/scene/InstanceMovie.h"
#include "engine/scene/SceneHost.h"

#include <gtest/gtest.h>

#include <memory>

using namespace ZelvEngine;
using QZ::TPoint;

namespace {

// columns x rows points at (10 j, 5 i) + origin, colour alpha 200 with the index in blue.
MeshDef Grid(uint32_t columns, uint32_t rows, float ox = 0, float oy = 0) {
    MeshDef m;
    m.columns = columns;
    m.rows = rows;
    // Both lists hold columns on the outside and rows on the inside, so a point is points[j][i].
    // GridVertex lookups below take the row first, At(i, j), which is the opposite order.
    for (uint32_t j = 0; j < columns; ++j) {
        m.points.emplace_back();
        m.colours.emplace_back();
        for (uint32_t i = 0; i < rows; ++i) {
            m.points.back().push_back({ox + 10.0f * float(j), oy + 5.0f * float(i)});
            // Alpha 0xC8 is 200. The blue byte keeps column and row apart as long as there are
            // fewer than 16 rows: column 2, row 1 gives 2 * 16 + 1 = 33, so the colour is
            // 0xC8FFFF21.
            m.colours.back().push_back(0xC8FFFF00u | (j * 16 + i));
        }
    }
    return m;
}

class DeformMeshTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = std::make_unique<Instance_Movie>();
        root->Init(u"root");
        host.RegisterInstance(root.get());
    }
    // The tree goes while the host it was registered with still exists. The member order, host
    // before root, gives the same order if the fixture itself destroys them.
    void TearDown() override { root.reset(); }

    template <class T>
    T* Make(const char16_t* name, const char* cls) {
        // The cast gives null when the factory made another class or nothing, so callers check the
        // result before use. The pointer is good only while the instance stays in the tree.
        return dynamic_cast<T*>(root->CreateEmptyInstanceOfClass(name, cls).Get());
    }
    void Step(int n = 1) {
        // One update advances the scene by a sixtieth of a second, so 30 steps are half a second
        // in the timing checks below.
        for (int i = 0; i < n; ++i) root->Update();
    }

    BasicSceneHost host;
    std::unique_ptr<Instance_Movie> root;
};

TEST_F(DeformMeshTest, AGridTakesItsVerticesAndClipRectangleFromTheMesh) {
    auto* grid = Make<CDeformGrid>(u"grid", "CDeformGrid");
    ASSERT_NE(grid, nullptr);
    grid->Build(Grid(3, 2, 100, 50), u"images\\none.png", 0.5f, 0.0f, 1.5f, 2.0f);
    ASSERT_EQ(grid->columns, 3);
    ASSERT_EQ(grid->rows, 2);
    // Row 1, column 2 is the last vertex: x = 100 + 2 * 10 and y = 50 + 1 * 5.
    const GridVertex& v = grid->At(1, 2);
    EXPECT_EQ(v.x, 120.0f);
    EXPECT_EQ(v.y, 55.0f);
    // The vertex's place in the grid is first a fraction from 0 to 1, then shifted by the left or
    // top edge, then scaled by the size of the range. Here u = (1 + 0.5) * 1 = 1.5 and v = (1 + 0)
    // * 2 = 2.
    EXPECT_FLOAT_EQ(v.u, (2 * 0.5f + 0.5f) * 1.0f);
    EXPECT_FLOAT_EQ(v.v, (1 * 1.0f + 0.0f) * 2.0f);
    EXPECT_EQ(v.color, 0xC8FFFF00u | (2 * 16 + 1));
    ASSERT_TRUE(grid->HasClipRect());
    float minX, minY, maxX, maxY;
    grid->GetBounds(minX, minY, maxX, maxY);
    EXPECT_FLOAT_EQ(minX, 100.0f);
    EXPECT_FLOAT_EQ(minY, 50.0f);
    EXPECT_FLOAT_EQ(maxX, 120.0f);
    EXPECT_FLOAT_EQ(maxY, 55.0f);
}

// Counts from the game data that disagree with the lists never index past them.
TEST_F(DeformMeshTest, GridCountsAreCutToTheListsTheyDescribe) {
    struct Case {
        const char* name;
        MeshDef mesh;
        int32_t columns, rows;
    };
    // The lists hold 3 columns of 2 points while the counts claim 9 by 5; the smaller figures must
    // win.
    MeshDef tooMany = Grid(3, 2);
    tooMany.columns = 9;
    tooMany.rows = 5;
    // One column with 2 points limits all three to 2 rows, since the grid is a full rectangle with
    // one row count.
    MeshDef ragged = Grid(3, 4);
    ragged.points[1].resize(2);
    // Points alone are not enough: a vertex needs a colour too, so missing colour lists leave a
    // grid of 0 by 0.
    MeshDef noColours = Grid(2, 2);
    noColours.colours.clear();
    const Case cases[] = {
        {"counts past the lists", tooMany, 3, 2},
        {"a short column", ragged, 3, 2},
        {"no colours", noColours, 0, 0},
        {"one row", Grid(3, 1), 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* grid = Make<CDeformGrid>(u"g", "CDeformGrid");
        ASSERT_NE(grid, nullptr);
        grid->Build(c.mesh, u"", 0, 0, 1, 1);
        EXPECT_EQ(grid->columns, c.columns);
        EXPECT_EQ(grid->rows, c.rows);
        EXPECT_EQ(grid->vertices.size(), size_t(c.columns) * size_t(c.rows));
        // With a single row the fraction row / (rows - 1) would be 0 / 0, so the coordinates are
        // checked for being finite and not only for their number.
        for (const GridVertex& v : grid->vertices) {
            EXPECT_TRUE(std::isfinite(v.u));
            EXPECT_TRUE(std::isfinite(v.v));
        }
        // The next case reuses the name "g", so this grid is taken out and one update is run
        // before another is made.
        grid->RemoveFromParent(true);
        Step();
    }
}

TEST_F(DeformMeshTest, WaterLayersScrollTileAndRippleTheirTextureOnly) {
    LayerSetDef set;
    set.meshes.push_back(Grid(3, 3));
    WaterfallLayers water;
    // The arguments are positional. In the first layer 0 and -1 are the texture's speed per
    // second, 2.0 is how often it repeats and the later 2 is the render flags. In the second, 0.5,
    // 3.0, 0.1 and 0.2 are the ripple's phase, speed and its u and v amplitudes.
    CreateWaterLayers(water,
                      {WaterfallLayer(u"images\\waterfall.png", WaterfallLayer::kScroll, 0.0f, -1.0f, 2.0f, 0,
                                      1.0f, 2, 0, 0, 0, 0, 0),
                       WaterfallLayer(u"images\\waterfall2.png", WaterfallLayer::kRipple, 0, 0, 1.0f, 0, 1.0f,
                                      1, 0.5f, 3.0f, 0.1f, 0.2f, 0)},
                      root->GetHandle(), &set);
    ASSERT_EQ(water.grids.size(), 2u);
    auto* scroll = dynamic_cast<CDeformGrid*>(water.grids[0].Get());
    auto* ripple = dynamic_cast<CDeformGrid*>(water.grids[1].Get());
    ASSERT_TRUE(scroll && ripple);
    EXPECT_EQ(scroll->GetRenderFlags(), 2u);
    // Two half seconds must add up to one: the ripple is computed from the total time, so using
    // just the latest step would give a phase of 1.5 where 3 is expected.
    water.Advance(0.5f);
    water.Advance(0.5f);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            SCOPED_TRACE(testing::Message() << "row " << i << " column " << j);
            const GridVertex& v = scroll->At(i, j);
            EXPECT_FLOAT_EQ(v.u, 2.0f * float(j) / 2.0f) << "the texture twice across";
            // The scrolled coordinate is not brought back into 0..1: the top row stands at -1, the
            // middle at 0 and the bottom at 1.
            EXPECT_FLOAT_EQ(v.v, -1.0f + 2.0f * float(i) / 2.0f) << "one texture height up a second";
            EXPECT_EQ(v.x, 10.0f * float(j)) << "positions stay";
            const GridVertex& w = ripple->At(i, j);
            // The ripple is an offset from the resting coordinates and does not build up over
            // frames. At the centre vertex r = (0.5 + 0.5) * 10 + 0.5 = 10.5, so u = 0.5 + 0.1 *
            // sin(13.5), about 0.58.
            const float u = float(j) / 2.0f, vv = float(i) / 2.0f, r = (u + vv) * 10.0f + 0.5f;
            EXPECT_NEAR(w.u, u + 0.1f * std::sin(1.0f * 3.0f + r), 1e-5);
            EXPECT_NEAR(w.v, vv + 0.2f * std::cos(r + 1.0f * 3.0f), 1e-5);
        }
}

TEST_F(DeformMeshTest, AnAlphaFactorAppliesOnceAndNamesNeverRepeat) {
    LayerSetDef set;
    set.meshes.push_back(Grid(2, 2));
    const WaterfallLayer half(u"images\\waterfall.png", WaterfallLayer::kScroll, 0, 1, 1, 0, 0.5f, 1, 0, 0, 0,
                              0, 0);
    auto* a = dynamic_cast<Instance_Movie*>(root->CreateEmptyInstance(u"back_a").Get());
    auto* b = dynamic_cast<Instance_Movie*>(root->CreateEmptyInstance(u"back_b").Get());
    ASSERT_TRUE(a && b);
    WaterfallLayers first, second;
    // The grids go under two parents in two calls, so the name check covers more than siblings or
    // layers of one call.
    CreateWaterLayers(first, {half}, a->GetHandle(), &set);
    CreateWaterLayers(second, {half, half}, b->GetHandle(), &set);
    ASSERT_EQ(first.grids.size(), 1u);
    ASSERT_EQ(second.grids.size(), 2u);
    const WString n0 = first.grids[0].Get()->GetName(), n1 = second.grids[0].Get()->GetName(),
                  n2 = second.grids[1].Get()->GetName();
    EXPECT_EQ(n0.substr(0, 10), u"WaterLayer");
    EXPECT_NE(n0, n1);
    EXPECT_NE(n1, n2);
    EXPECT_NE(n0, n2);
    auto* grid = dynamic_cast<CDeformGrid*>(first.grids[0].Get());
    // Several advances show that the factor is not applied again per frame: multiplying each time
    // would take 200 to 100, 50 and then 25.
    for (int k = 0; k < 3; ++k) first.Advance(1.0f / 60.0f);
    EXPECT_EQ(grid->At(0, 0).color >> 24, 100u) << "200 halved, once";
    EXPECT_EQ(grid->At(0, 0).color & 0xFFFFFF, 0xFFFF00u);
}

TEST_F(DeformMeshTest, WithoutAParentOrMeshNoLayerIsMadeAndGoneGridsAreSkipped) {
    const WaterfallLayer layer(u"", WaterfallLayer::kScroll, 1, 0, 1, 0, 1, 1, 0, 0, 0, 0, 0);
    LayerSetDef empty, set;
    set.meshes.push_back(Grid(2, 2));
    WaterfallLayers water;
    // Three separate reasons to make nothing: a set with no meshes, a parent handle that refers to
    // nothing, and no set.
    CreateWaterLayers(water, {layer}, root->GetHandle(), &empty);
    CreateWaterLayers(water, {layer}, Handle_IMovie{}, &set);
    CreateWaterLayers(water, {layer}, root->GetHandle(), nullptr);
    EXPECT_TRUE(water.grids.empty());
    EXPECT_TRUE(water.layers.empty()) << "no description without its grid";
    CreateWaterLayers(water, {layer, layer}, root->GetHandle(), &set);
    ASSERT_EQ(water.grids.size(), 2u);
    // Grids and layer descriptions are paired by index, so a grid that has gone leaves its slot in
    // place. The second layer must still move by its own speed: 1 a second for 1 second gives u =
    // 1.
    water.grids[0].Get()->RemoveFromParent(true);
    Step();
    water.Advance(1.0f);
    EXPECT_FLOAT_EQ(dynamic_cast<CDeformGrid*>(water.grids[1].Get())->At(0, 0).u, 1.0f);
}

class DeformLoftTest : public DeformMeshTest {
protected:
    CDeformLoft* Ribbon(int32_t segments, float trail) {
        auto* loft = Make<CDeformLoft>(u"loft", "CDeformLoft");
        // ASSERT_NE returns without a value and so cannot be used in a function that returns a
        // pointer. The failure is recorded here, and each test asserts on the null result.
        EXPECT_NE(loft, nullptr);
        if (!loft) return nullptr;
        loft->Build(1.0f, u"images\\particles_11.png", 0xFFFFFFFF, 0, 0, 1, 1, segments);
        loft->trail = trail;
        loft->width = 40.0f;
        loft->SetPathStrategy(DoLineStrategy<TPoint<float>>::Create({0, 0}, {100, 0}));
        return loft;
    }
};

TEST_F(DeformLoftTest, TheRibbonCoversItsTrailOfThePathAndVanishesAtTheEnd) {
    CDeformLoft* loft = Ribbon(11, 0.3f);
    ASSERT_NE(loft, nullptr);
    EXPECT_FLOAT_EQ(loft->At(0, 10).u, 1.0f);
    EXPECT_FLOAT_EQ(loft->At(1, 0).v, 1.0f);
    // The head runs over 1 + trail so that the tail can arrive too: 0.5 * 1.3 = 0.65, and the tail
    // is 0.3 behind it.
    Step(30);  // t = 0.5: x = 0.65, from 0.35 towards 0.65
    EXPECT_NEAR(loft->At(0, 0).x, 35.0f, 0.01f);
    // Samples are spaced by the segment count, not by one less, so the last of the 11 stops short
    // of the head, at about x = 62.3.
    EXPECT_NEAR(loft->At(0, 10).x, 100.0f * (0.35f / 11 + 0.65f * 10 / 11), 0.01f);
    EXPECT_NEAR(loft->At(0, 5).y, -20.0f, 1e-4) << "half the width to one side";
    EXPECT_NEAR(loft->At(1, 5).y, 20.0f, 1e-4) << "and to the other";
    // At t = 1 the tail is at 1.3 - 0.3 = 1 and everything ahead of it is held at the path's end,
    // which folds the ribbon to nothing.
    loft->Layout(1.0f);
    for (int k = 0; k < 11; ++k) EXPECT_NEAR(loft->At(0, k).x, 100.0f, 1e-4) << "all at the end";
}

// Samples just before the end look backwards along the path; their sides must stay the same.
TEST_F(DeformLoftTest, RowsKeepTheirSidesUpToTheEndOfThePath) {
    CDeformLoft* loft = Ribbon(4, 0.0f);
    ASSERT_NE(loft, nullptr);
    // With no trail the four samples share one place, so the sideways direction must come from the
    // path and not from neighbouring samples. The times approach the end, where looking ahead
    // would run past it.
    for (float t : {0.5f, 0.975f, 0.985f, 0.995f}) {
        SCOPED_TRACE(t);
        loft->Layout(t);
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(loft->At(0, k).y, -20.0f, 1e-3);
            EXPECT_NEAR(loft->At(1, k).y, 20.0f, 1e-3);
        }
    }
}

TEST_F(DeformLoftTest, ASweepRepeatsOrRemovesTheRibbonAndNeedsAPath) {
    CDeformLoft* loft = Ribbon(3, 0.1f);
    ASSERT_NE(loft, nullptr);
    // The handle can still be asked after the ribbon has been removed, when the raw pointer must
    // no longer be used.
    const Handle_IMovie handle = loft->GetHandle();
    // 61 steps are just over the one second sweep, so the end is passed once.
    Step(61);
    EXPECT_TRUE(handle.IsValid());
    EXPECT_LT(loft->GetElapsed(), 0.05f) << "started again";
    loft->removeAtEnd = true;
    Step(61);
    EXPECT_FALSE(handle.IsValid());

    auto* bare = Make<CDeformLoft>(u"bare", "CDeformLoft");
    ASSERT_NE(bare, nullptr);
    bare->Build(0.5f, u"", 0xFFFFFFFF, 0, 0, 1, 1, 5);
    // 40 steps are about 0.67 seconds, longer than the half second sweep, so the end is also
    // reached without a path.
    Step(40);  // no path yet: nothing laid out, nothing broken
    EXPECT_EQ(bare->At(0, 2).x, 0.0f);
    // Building again replaces the five samples from before, and a count too small for a ribbon
    // leaves no old vertices behind.
    bare->Build(0.5f, u"", 0xFFFFFFFF, 0, 0, 1, 1, 1);
    EXPECT_TRUE(bare->IsEmpty()) << "one point makes no ribbon";
}

}  // namespace
