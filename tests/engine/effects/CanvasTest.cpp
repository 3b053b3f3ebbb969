// The debug canvas: batching, primitive geometry, hot spots, drawing at pixel probes, debug
// text with its per-frame textures, held textures and device loss.

#include "../render/RenderTestSupport.h"

#include "engine/effects/SceneRenderer.h"
#include "engine/render/RenderCanvas.h"
#include "engine/text/TextRenderer.h"

namespace rendertest {
namespace {

TEST(CanvasBatches, JoinOnlyWhenTypeFlagsTextureAndPlaceAgree) {
    CRenderCanvas canvas(nullptr);
    canvas.DrawLine(0, 0, 1, 1, 0xFFFFFFFF);
    canvas.DrawLine(1, 1, 2, 2, 0xFFFFFFFF);
    EXPECT_EQ(canvas.Batches(1).size(), 1u) << "two lines share a batch";
    EXPECT_EQ(canvas.Batches(1)[0].primitiveCount, 2u);
    EXPECT_EQ(canvas.Indices(), (std::vector<uint16_t>{0, 1, 2, 3}))
        << "indices count from the batch's first vertex";

    canvas.DrawTriangle(0, 0, 1, 0, 0, 1, 0xFFFFFFFF, true);
    canvas.DrawLine(0, 0, 1, 1, 0xFFFFFFFF);
    EXPECT_EQ(canvas.Batches(1).size(), 3u) << "a line after a filled triangle starts a new batch";
    EXPECT_EQ(canvas.Batches(1)[2].firstVertex, 7u);
    EXPECT_EQ(canvas.Indices().back(), 1u);

    canvas.SetBlendFlags(Additive);
    canvas.DrawLine(0, 0, 1, 1, 0xFFFFFFFF);
    EXPECT_EQ(canvas.Batches(1).size(), 4u) << "a change of blend flags starts a new batch";

    // Pass 0 in between: going back to pass 1 must not stretch its last batch over pass 0's
    // vertices.
    canvas.SetRenderPass(0);
    canvas.DrawLine(0, 0, 1, 1, 0xFFFFFFFF);
    canvas.SetRenderPass(1);
    canvas.DrawLine(0, 0, 1, 1, 0xFFFFFFFF);
    ASSERT_EQ(canvas.Batches(0).size(), 1u);
    EXPECT_EQ(canvas.Batches(1).size(), 5u);
    EXPECT_TRUE(canvas.HasDrawings(0));

    // Depth of the vertices: 0.4 under a mask-layer flag, else 0.51; rhw 0.5.
    canvas.SetBlendFlags(MaskLayer);
    canvas.DrawLine(0, 0, 1, 1, 0xFFFFFFFF);
    EXPECT_FLOAT_EQ(canvas.Vertices().back().z, 0.4f);
    EXPECT_FLOAT_EQ(canvas.Vertices().front().z, 0.51f);
    EXPECT_FLOAT_EQ(canvas.Vertices().front().rhw, 0.5f);

    canvas.Clear();
    EXPECT_TRUE(canvas.IsClear());
    EXPECT_TRUE(canvas.Vertices().empty());
}

TEST(CanvasBatches, ShapesAddTheirVerticesAndPrimitives) {
    CRenderCanvas canvas(nullptr);
    canvas.DrawCircle(Vector2{0, 0}, 10, 0xFFFFFFFF, true, 2);
    canvas.DrawPolyline({Vector2{1, 1}}, 0xFFFFFFFF);
    EXPECT_TRUE(canvas.IsClear()) << "two segments and one point add nothing";

    canvas.DrawCircle(Vector2{5, 5}, 10, 0xFFFFFFFF, true, 3);
    ASSERT_EQ(canvas.Batches(1).size(), 1u);
    EXPECT_EQ(canvas.Vertices().size(), 4u);
    EXPECT_EQ(canvas.Batches(1)[0].primitiveCount, 3u);
    EXPECT_EQ(canvas.Indices(), (std::vector<uint16_t>{1, 2, 0, 2, 3, 0, 3, 1, 0}));
    EXPECT_FLOAT_EQ(canvas.Vertices()[1].x, 15.0f) << "ring point 0 at angle 0";
    canvas.Clear();

    canvas.DrawCircle(Vector2{0, 0}, 10, 0xFFFFFFFF, false, 4);
    EXPECT_EQ(canvas.Batches(1)[0].type, gpu::kPtLineList);
    EXPECT_EQ(canvas.Indices(), (std::vector<uint16_t>{0, 1, 1, 2, 2, 3, 3, 0}));
    canvas.Clear();

    canvas.DrawRect(Vector2{1, 2}, Vector2{5, 6}, 0xFF00FF00, true);
    EXPECT_EQ(canvas.Indices(), (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_FLOAT_EQ(canvas.Vertices()[1].x, 5.0f);
    EXPECT_FLOAT_EQ(canvas.Vertices()[1].y, 2.0f);
    canvas.DrawRect(Vector2{1, 2}, Vector2{5, 6}, 0xFF00FF00, false);
    EXPECT_EQ(canvas.Batches(1).back().primitiveCount, 4u) << "outline: four lines";
}

TEST(CanvasBatches, OversizeDrawingsStayWithinTheBuffers) {
    CRenderCanvas canvas(nullptr);
    // Many lines in a row, a huge circle and a long polyline: no batch passes the buffers.
    for (int i = 0; i < 9000; ++i) canvas.DrawLine(0, 0, 1, float(i), 0xFFFFFFFF);
    canvas.DrawCircle(Vector2{0, 0}, 5, 0xFFFFFFFF, true, 100000);
    std::vector<Vector2> points(20000);
    for (size_t i = 0; i < points.size(); ++i) points[i] = Vector2{float(i), 0};
    canvas.DrawPolyline(points, 0xFFFFFFFF);
    uint32_t lines = 0;
    for (const CanvasBatch& b : canvas.Batches(1)) {
        EXPECT_LE(b.vertexCount, CRenderCanvas::kMaxBatchVertices);
        EXPECT_LE(b.indexCount, CRenderCanvas::kMaxBatchIndices);
        for (uint32_t k = 0; k < b.indexCount; ++k)
            ASSERT_LT(canvas.Indices()[b.firstIndex + k], b.vertexCount);
        if (b.type == gpu::kPtLineList)
            lines += b.primitiveCount;
        else
            EXPECT_EQ(b.primitiveCount, uint32_t(CRenderCanvas::kMaxCircleSegments))
                << "circle cut to one batch";
    }
    EXPECT_EQ(lines, 9000u + 19999u) << "every line and polyline segment kept";
}

TEST(CanvasBatches, PieWedgesTakeTheirSharesAndTheRestIsLeftOver) {
    CRenderCanvas canvas(nullptr);
    canvas.DrawPie(Vector2{0, 0}, 10, {});
    EXPECT_TRUE(canvas.IsClear());
    canvas.DrawPie(Vector2{0, 0}, 10, {{0xFFFF0000, 30}, {0x800000FF, 30}});
    ASSERT_EQ(canvas.Batches(1).size(), 1u);
    EXPECT_EQ(canvas.Batches(1)[0].primitiveCount, 100u);
    const auto& v = canvas.Vertices();
    ASSERT_EQ(v.size(), 2u + 1u + 200u);
    EXPECT_EQ(v[2].color, 0x80000000u) << "left-over centre: the last pair's alpha, black";
    int red = 0, blue = 0, rest = 0;
    for (int w = 0; w < 100; ++w) {
        const uint32_t c = v[3 + 2 * w].color;
        red += c == 0xFFFF0000, blue += c == 0x800000FF, rest += c == 0x80000000;
        EXPECT_EQ(canvas.Indices()[3 * w + 2], w < 30 ? 0 : w < 60 ? 1 : 2);
    }
    EXPECT_EQ(red, 30);
    EXPECT_EQ(blue, 30);
    EXPECT_EQ(rest, 40);
    // Shares over 100 are cut at the hundredth wedge.
    canvas.Clear();
    canvas.DrawPie(Vector2{0, 0}, 10, {{0xFFFF0000, 80}, {0xFF00FF00, 80}});
    EXPECT_EQ(canvas.Vertices()[3 + 2 * 99].color, 0xFF00FF00u);
}

TEST(CanvasHotSpots, TrianglesFirstThenCirclesThenRectangles) {
    CRenderCanvas canvas(nullptr);
    canvas.AddHotRect(Vector2{0, 0}, Vector2{10, 10}, HotSpotData{1, 2, 3, 4});
    canvas.AddHotCircle(Vector2{5, 5}, 1, HotSpotData{9, 9, 9, 9});
    canvas.AddHotTriangle(Vector2{0, 0}, Vector2{10, 0}, Vector2{0, 10}, HotSpotData{5, 6, 7, 8});
    HotSpotData hit;
    ASSERT_TRUE(canvas.HitTest(Vector2{2, 2}, &hit));
    EXPECT_EQ(hit.code1, 5u) << "the triangle wins over the rectangle";
    ASSERT_TRUE(canvas.HitTest(Vector2{5.5f, 5.5f}, &hit));
    EXPECT_EQ(hit.code1, 9u) << "outside the triangle, inside the circle";
    ASSERT_TRUE(canvas.HitTest(Vector2{9, 9}, &hit));
    EXPECT_EQ(hit.value2, 4u);
    EXPECT_TRUE(canvas.HitTest(Vector2{10, 10}, nullptr)) << "rectangle edges are inside; no output asked";
    EXPECT_FALSE(canvas.HitTest(Vector2{11, 5}, &hit));
    canvas.Clear();
    EXPECT_FALSE(canvas.HitTest(Vector2{2, 2}, &hit));
}

class CanvasTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        render->SetHooks(&media);
        ASSERT_TRUE(Start());
        ASSERT_NE(media.CanvasManager(), nullptr);
        canvas = media.CanvasManager()->CreateCanvas();
    }
    void TearDown() override {
        canvas.reset();
        media.DestroyCanvasManager();
        RenderTest::TearDown();
    }
    // A frame whose scene is the canvas's pass 1 under the matrix.
    void DrawFrame(const Matrix3& m = Matrix3::Identity()) {
        Frame([&] { canvas->Flush(m, 1); });
    }
    struct Hooks : RenderMediaHooks {
        std::function<void()> scene;
        void RenderScene() override {
            if (scene) scene();
        }
    };
    void Frame(std::function<void()> scene) {
        media.scene = std::move(scene);
        render->Update();
        media.scene = nullptr;
    }

    Hooks media;
    std::unique_ptr<CRenderCanvas> canvas;
};

TEST_F(CanvasTest, LinesAndRectanglesLandOnTheirPixels) {
    canvas->DrawRect(Vector2{4, 4}, Vector2{12, 12}, 0xFFFF0000, true);
    canvas->DrawLine(Vector2{20, 10.5f}, Vector2{40, 10.5f}, 0xFF00FF00);
    canvas->DrawRect(Vector2{30.5f, 20.5f}, Vector2{50.5f, 40.5f}, 0xFF0000FF, false);
    DrawFrame();
    EXPECT_TRUE(NearRgb(Pixel(8, 8), 0xFF0000));
    EXPECT_TRUE(NearRgb(Pixel(13, 8), kBackground));
    EXPECT_TRUE(NearRgb(Pixel(30, 10), 0x00FF00)) << "the line's row";
    EXPECT_TRUE(NearRgb(Pixel(30, 12), kBackground));
    EXPECT_TRUE(NearRgb(Pixel(40, 20), 0x0000FF)) << "outline top edge";
    EXPECT_TRUE(NearRgb(Pixel(30, 30), 0x0000FF)) << "outline left edge";
    EXPECT_TRUE(NearRgb(Pixel(40, 30), kBackground)) << "outline is hollow";

    // The matrix moves everything: translated by (30, 20) the filled square sits at (34..42, 24..32).
    DrawFrame(Matrix3::Translation(30, 20));
    EXPECT_TRUE(NearRgb(Pixel(38, 28), 0xFF0000));
    EXPECT_TRUE(NearRgb(Pixel(8, 8), kBackground));

    // Hidden: nothing.
    canvas->SetVisible(false);
    DrawFrame();
    EXPECT_TRUE(NearRgb(Pixel(8, 8), kBackground));
}

TEST_F(CanvasTest, ClearOnRenderShowsForExactlyOneFrame) {
    canvas->SetClearOnRender(true);
    canvas->DrawRect(Vector2{0, 0}, Vector2{10, 10}, 0xFF00FF00, true);
    DrawFrame();
    EXPECT_TRUE(NearRgb(Pixel(5, 5), 0x00FF00));
    EXPECT_TRUE(canvas->IsClear());
    DrawFrame();
    EXPECT_TRUE(NearRgb(Pixel(5, 5), kBackground));
}

TEST_F(CanvasTest, TexturedRectsSampleTheirTexture) {
    const int32_t tex = MakeTexture(2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF});
    const float uv[4] = {0, 0, 1, 1};
    canvas->DrawTexturedRect(Vector2{0, 0}, Vector2{16, 16}, 0xFFFFFFFF, tex, uv);
    EXPECT_EQ(canvas->HeldTextures(), std::vector<int32_t>{tex});
    EXPECT_TRUE(resources->GetResource(tex, true)->IsPersistent());
    DrawFrame();
    EXPECT_TRUE(NearRgb(Pixel(3, 3), 0xFF0000));
    EXPECT_TRUE(NearRgb(Pixel(12, 3), 0x00FF00));
    EXPECT_TRUE(NearRgb(Pixel(3, 12), 0x0000FF));
    // Clearing takes the mark back but not the creator's reference.
    canvas->Clear();
    ResourceBase* r = resources->GetResource(tex, true);
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(r->IsPersistent());
    EXPECT_EQ(r->GetRefCount(), 1);
}

TEST_F(CanvasTest, DebugTextIsDrawnAndItsTexturesLastOneFrame) {
    TextRenderer text;
    const size_t before = resources->ResourceCount();
    canvas->DrawText(Vector2{2, 2}, 16, 0xFFFFFF00, u"WW");
    ASSERT_EQ(canvas->Batches(1).size(), 1u) << "the debug font serves size 16";
    const int32_t id = int32_t(canvas->Batches(1)[0].textureId);
    EXPECT_EQ(media.CanvasManager()->TextTextureCount(), 1u);
    int32_t w = 0, h = 0;
    EXPECT_TRUE(canvas->MeasureText(w, h, 16, u"WW"));
    EXPECT_GT(w, 8);
    EXPECT_GT(h, 8);
    EXPECT_FLOAT_EQ(canvas->Vertices()[2].x, 2.0f + float(w)) << "text quads are not shifted";

    DrawFrame();
    // Somewhere in the text box the glyphs are yellow.
    bool yellow = false;
    for (int y = 2; y < 2 + h && !yellow; ++y)
        for (int x = 2; x < 2 + w && !yellow; ++x) yellow = NearRgb(Pixel(x, y), 0xFFFF00, 8);
    EXPECT_TRUE(yellow);
    EXPECT_EQ(media.CanvasManager()->TextTextureCount(), 0u) << "the frame's end lets go of them";
    EXPECT_NE(resources->GetResource(id, true), nullptr) << "the canvas still shows it";
    canvas->Clear();
    EXPECT_EQ(resources->GetResource(id, true), nullptr);
    EXPECT_EQ(resources->ResourceCount(), before);

    // Sizes outside the font table and empty texts draw nothing.
    canvas->DrawText(Vector2{0, 0}, 128, 0xFFFFFFFF, u"x");
    canvas->DrawText(Vector2{0, 0}, -1, 0xFFFFFFFF, u"x");
    canvas->DrawText(Vector2{0, 0}, 16, 0xFFFFFFFF, u"");
    EXPECT_TRUE(canvas->IsClear());
    // Over-long text is cut rather than refused.
    canvas->DrawTextLine(0, 0, 4, 0xFFFFFFFF, WString(3000, u'x'));
    ASSERT_FALSE(canvas->IsClear());
    ASSERT_TRUE(canvas->MeasureText(w, h, 4, WString(1022, u'x')));
    EXPECT_FLOAT_EQ(canvas->Vertices()[1].x, float(w)) << "1022 characters drawn";
    canvas->Clear();
}

TEST_F(CanvasTest, DeviceLossClearsEveryCanvas) {
    auto other = media.CanvasManager()->CreateCanvas();
    EXPECT_EQ(media.CanvasManager()->CanvasCount(), 2u);
    canvas->DrawLine(0, 0, 5, 5, 0xFFFFFFFF);
    other->AddHotRect(Vector2{0, 0}, Vector2{5, 5}, HotSpotData{});
    Device()->InjectDeviceLost();
    render->Update();
    render->Update();
    ASSERT_EQ(render->State(), uint32_t(kRenderDeviceRunning));
    EXPECT_TRUE(canvas->IsClear());
    EXPECT_FALSE(other->HitTest(Vector2{1, 1}, nullptr));
    // The buffers came back with the pool: drawing works again.
    canvas->DrawRect(Vector2{0, 0}, Vector2{10, 10}, 0xFF00FF00, true);
    DrawFrame();
    EXPECT_TRUE(NearRgb(Pixel(5, 5), 0x00FF00));
    other.reset();
    EXPECT_EQ(media.CanvasManager()->CanvasCount(), 1u);
}

TEST_F(CanvasTest, TheSceneDrawsCanvasesThroughTheInstanceRenderer) {
    SceneRenderer seam;
    EXPECT_EQ(GetInstanceRenderer(), &seam);
    std::unique_ptr<IInstanceCanvas> made = seam.CreateCanvas();
    ASSERT_TRUE(made);
    made->DrawRect(0, 0, 10, 10, 0xFF0000FF, true);
    made->SetRenderPass(0);
    made->DrawCircle(30, 30, 6, 0xFFFF0000, 16, true);
    EXPECT_TRUE(made->HasDrawings(0));
    Frame([&] {
        seam.DrawCanvas(*made, Matrix3::Identity(), 0);
        seam.DrawCanvas(*made, Matrix3::Identity(), 1);
    });
    EXPECT_TRUE(NearRgb(Pixel(5, 5), 0x0000FF));
    EXPECT_TRUE(NearRgb(Pixel(30, 30), 0xFF0000));
    EXPECT_FALSE(seam.DrawEmitter(Handle_IMovie{}, Matrix3::Identity(), 1.0f));
}

}  // namespace
}  // namespace rendertest
