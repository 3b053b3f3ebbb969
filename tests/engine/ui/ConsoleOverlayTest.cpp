// The console overlay on the engine manager with the real interface (renderer faked, canvases
// without a device): F12 through the window's messages opens and closes it, clicks on its tabs
// page through it, and the pages draw on their own movies' canvases.

#include "support/EngineStartRig.h"

#include "engine/core/Console.h"
#include "engine/render/RenderCanvas.h"
#include "engine/scene/InstanceMovie.h"
#include "engine/scene/SceneHost.h"
#include "engine/ui/ConsoleOverlay.h"
#include "engine/ui/ConsoleOverlayInstanceTree.h"
#include "engine/ui/UserInterface.h"

#include <gtest/gtest.h>

using namespace ZelvEngine;
using namespace ZelvTest;

namespace {

class CanvasOnlyRenderer : public IInstanceRenderer {
public:
    std::unique_ptr<IInstanceCanvas> CreateCanvas() override {
        return std::make_unique<CRenderCanvas>(nullptr);
    }
    void FlushSprites() override {}
    void DrawCanvas(IInstanceCanvas&, const Matrix3&, uint32_t) override {}
    bool DrawEmitter(const Handle_IMovie&, const Matrix3&, float) override { return false; }
};

class ConsoleOverlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(rig.Start());
        SetInstanceRenderer(&renderer);
        ui = rig.Ui();
        ASSERT_NE(ui, nullptr);
        overlay = ui->GetConsoleOverlay();
        ASSERT_NE(overlay, nullptr);
        Send(Msg(WM_ACTIVATEAPP, 1));
        // Something of the game's under the tabs, to see which presses reach the scene.
        sceneMovie = ui->GetRoot()->CreateEmptyInstance(u"scene");
    }
    void TearDown() override {
        rig.engine.reset();
        SetInstanceRenderer(nullptr);
    }

    static Message Msg(uint32_t id, uint64_t wParam = 0, int64_t lParam = 0) {
        Message m;
        m.message = id;
        m.wParam = wParam;
        m.lParam = lParam;
        return m;
    }
    // Through the queue and the window's message map, as the message loop takes them; then one
    // step of the game, in which the overlay draws.
    void Send(const Message& m) {
        platform.queue.push_back(m);
        Message next;
        while (!platform.queue.empty() && platform.GetMessage(next)) platform.DispatchMessage(next);
        platform.AdvanceMs(20);
        rig.engine->Tick(true);
    }
    void Key(uint16_t key) {
        Send(Msg(WM_KEYDOWN, key));
        Send(Msg(WM_KEYUP, key));
    }
    void ClickAt(float x, float y) {
        Send(Msg(WM_MOUSEMOVE, 0, MakeMouseLParam(int(x), int(y))));
        Send(Msg(WM_LBUTTONDOWN));
        Send(Msg(WM_LBUTTONUP));
    }
    CRenderCanvas* CanvasOf(const Handle_IMovie& h) {
        Instance_Base* movie = h.Get();
        return movie ? dynamic_cast<CRenderCanvas*>(movie->GetCanvas(false)) : nullptr;
    }
    // Clicks the middle of the tab bar's hot rectangle (kind, value1).
    void ClickTab(uint32_t kind, uint32_t value) {
        CRenderCanvas* tabs = CanvasOf(overlay->GetMovie());
        ASSERT_NE(tabs, nullptr);
        for (const CRenderCanvas::HotRect& r : tabs->HotRects()) {
            if (r.data.code1 == kind && r.data.value1 == value) {
                ClickAt((r.minimum.x + r.maximum.x) / 2, (r.minimum.y + r.maximum.y) / 2);
                return;
            }
        }
        ADD_FAILURE() << "no tab " << kind << "," << value;
    }
    bool PageShown(uint32_t n) {
        Instance_Base* movie = overlay->GetPages()[n - 1].movie.Get();
        return movie && movie->GetVisible();
    }

    ContentFolder content;
    StartedEngine rig{kFakeMedia};
    FakePlatform& platform = rig.platform;
    CanvasOnlyRenderer renderer;
    UserInterface* ui = nullptr;
    ConsoleOverlay* overlay = nullptr;
    Handle_IMovie sceneMovie;
};

TEST_F(ConsoleOverlayTest, F12OpensItOverTheSceneTabsPageThroughAndF12ClosesIt) {
    Console* console = ui->GetConsole();
    ASSERT_EQ(overlay->GetPages().size(), 2u);
    EXPECT_EQ(overlay->GetPages()[0].page->GetName(), u"Log");
    EXPECT_EQ(overlay->GetPages()[1].page->GetName(), u"Instance Tree");
    EXPECT_FALSE(console->IsOverlayOpen());

    Key(ConsoleOverlay::kToggleKey);
    ASSERT_TRUE(console->IsOverlayOpen());
    EXPECT_EQ(ui->GetRoot()->GetDrawList().back(), overlay->GetMovie().Get()) << "drawn over the scene";
    // What comes to the front later (a screen's layer as a popup opens) goes under it: the pages
    // take every press first, so they must be seen.
    sceneMovie.Get()->MoveToFront();
    ui->GetRoot()->CreateEmptyInstance(u"later");
    EXPECT_EQ(ui->GetRoot()->GetDrawList().back(), overlay->GetMovie().Get()) << "covered by the scene";
    EXPECT_EQ(overlay->GetCurrentPage(), 1u);
    EXPECT_TRUE(PageShown(1));
    // The "Log" page: its fill over the whole client area.
    CRenderCanvas* log = CanvasOf(overlay->GetPages()[0].movie);
    ASSERT_NE(log, nullptr);
    EXPECT_FALSE(log->IsClear());

    // Selecting a tab hides the page before and shows the new one, which draws the scene tree.
    ClickTab(ConsoleOverlay::kHotSelectPage, 2);
    EXPECT_EQ(overlay->GetCurrentPage(), 2u);
    EXPECT_FALSE(PageShown(1));
    EXPECT_TRUE(PageShown(2));
    CRenderCanvas* tree = CanvasOf(overlay->GetPages()[1].movie);
    ASSERT_NE(tree, nullptr);
    bool dimToggle = false;
    for (const CRenderCanvas::HotRect& r : tree->HotRects())
        dimToggle |= r.data.code1 == CConsoleOverlayInstanceTree::kHotButton &&
                     r.data.value1 == CConsoleOverlayInstanceTree::kDimBackground;
    EXPECT_TRUE(dimToggle);

    // The arrows cycle: forward past the last page to none, then on to the first; back from
    // none to the last.
    struct Step {
        uint32_t value;
        uint32_t page;
    } steps[] = {{1, 0}, {1, 1}, {0, 0}, {0, 2}, {0, 1}};
    for (const Step& s : steps) {
        ClickTab(ConsoleOverlay::kHotCyclePage, s.value);
        EXPECT_EQ(overlay->GetCurrentPage(), s.page) << s.value;
        EXPECT_EQ(PageShown(1), s.page == 1);
        EXPECT_EQ(PageShown(2), s.page == 2);
    }

    Key(ConsoleOverlay::kToggleKey);
    EXPECT_FALSE(console->IsOverlayOpen());
    // Reopened, it keeps its page.
    Key(ConsoleOverlay::kToggleKey);
    EXPECT_TRUE(console->IsOverlayOpen());
    EXPECT_EQ(overlay->GetCurrentPage(), 1u);
    Key(ConsoleOverlay::kToggleKey);
}

TEST_F(ConsoleOverlayTest, PressesTheOverlayDoesNotTakeReachTheScene) {
    std::vector<std::string> seen;
    struct Down : IInstanceEventHandler {
        explicit Down(std::vector<std::string>& s) : seen(s) {}
        void OnMouseDown(const Handle_IMovie&, int32_t) override { seen.push_back("down"); }
        std::vector<std::string>& seen;
    } handler(seen);
    Instance_Movie* scene = static_cast<Instance_Movie*>(sceneMovie.AsMovie().Get());
    ASSERT_NE(scene, nullptr);
    scene->SetClipRect(0, 0, 1024, 768);
    scene->SetEventHandler(&handler);

    Key(ConsoleOverlay::kToggleKey);
    ClickTab(ConsoleOverlay::kHotSelectPage, 1);
    EXPECT_TRUE(seen.empty()) << "a tab press is the overlay's";
    // The "Log" page takes no presses: they go on to the scene.
    ClickAt(500, 400);
    EXPECT_EQ(seen.size(), 1u);
    // The "Instance Tree" page takes every left press.
    ClickTab(ConsoleOverlay::kHotSelectPage, 2);
    ClickAt(500, 400);
    EXPECT_EQ(seen.size(), 1u);
    Key(ConsoleOverlay::kToggleKey);
    ClickAt(500, 400);
    EXPECT_EQ(seen.size(), 2u);
    scene->SetEventHandler(nullptr);
}

}  // namespace
