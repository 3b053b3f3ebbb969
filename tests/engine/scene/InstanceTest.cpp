/*
 * Checks the lifetime, drawing order, sound events and bookmarks of scene instances by recording
 * what the scene asks of its collaborators. The fixture installs a fake renderer whose canvases
 * and draw calls append short strings to logs, so a test can compare the exact order of the calls.
 * Each canvas writes through a pointer into a log owned by the renderer, so the renderer has to
 * outlive the canvases that still draw. The sound test swaps in its own host for a while, and
 * rebuilds the root movie around it.
 */
#include "SceneTestSupport.h"

#include <string>

using namespace ZelvEngine;
using namespace ZelvTest;

namespace {

// Records what the movies ask the renderer to draw.
class RecordingCanvas : public IInstanceCanvas {
public:
    explicit RecordingCanvas(std::vector<std::string>* log) : m_log(log) {}
    void Clear() override { drawings[0] = drawings[1] = 0; }
    bool IsClear() const override { return drawings[0] + drawings[1] == 0; }
    // The range check comes first because drawings has only two slots, so a pass of 2 or more
    // counts as having nothing drawn.
    bool HasDrawings(uint32_t which) const override { return which < 2 && drawings[which] > 0; }
    void SetClearOnRender(bool on) override { clearOnRender = on; }
    bool GetClearOnRender() const override { return clearOnRender; }
    void SetVisible(bool on) override { visible = on; }
    bool GetVisible() const override { return visible; }
    void SetRenderPass(uint32_t p) override { pass = p; }
    void DrawLine(float, float, float, float, uint32_t) override { Add("line"); }
    void DrawTriangle(float, float, float, float, float, float, uint32_t, bool) override { Add("triangle"); }
    void DrawRect(float, float, float, float, uint32_t c, bool) override { Add("rect " + std::to_string(c)); }
    void DrawCircle(float, float, float, uint32_t, int32_t n, bool) override {
        Add("circle " + std::to_string(n));
    }
    void DrawTextLine(float, float, int32_t size, uint32_t, const WString& text) override {
        Add("text " + std::to_string(size) + " " + WideToNarrow(text));
    }
    // Every primitive is logged, but only passes 0 and 1 are counted, which keeps the index inside
    // drawings. The count is what HasDrawings and IsClear read.
    void Add(const std::string& what) {
        if (pass < 2) ++drawings[pass];
        m_log->push_back(what);
    }
    int drawings[2] = {0, 0};
    bool clearOnRender = false;
    bool visible = true;
    uint32_t pass = 0;

private:
    // Borrowed from the renderer that created the canvas, never freed here.
    std::vector<std::string>* m_log;
};

class RecordingRenderer : public IInstanceRenderer {
public:
    std::unique_ptr<IInstanceCanvas> CreateCanvas() override {
        return std::make_unique<RecordingCanvas>(&canvasLog);
    }
    void FlushSprites() override { log.push_back("flush"); }
    void DrawCanvas(IInstanceCanvas&, const Matrix3& world, uint32_t pass) override {
        // Logs the x translation cut to a whole number, so a movie at x = 10 gives "canvas0 at 10"
        // for pass 0.
        log.push_back("canvas" + std::to_string(pass) + " at " + std::to_string(int(world.m[2][0])));
    }
    bool DrawEmitter(const Handle_IMovie&, const Matrix3& world, float) override {
        log.push_back("emitter at " + std::to_string(int(world.m[2][0])));
        return true;
    }
    std::vector<std::string> log;
    // Primitives go here rather than into log, so that log holds just the order of flushes,
    // canvases and emitters.
    std::vector<std::string> canvasLog;
};

class InstanceTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        SetInstanceRenderer(&renderer);
    }
    // The base teardown runs while the renderer is still installed. The pointer is then cleared
    // because the renderer is a member and dies with the fixture.
    void TearDown() override {
        SceneTest::TearDown();
        SetInstanceRenderer(nullptr);
    }
    RecordingRenderer renderer;
};

}  // namespace

TEST_F(InstanceTest, DetachUnregistersOnce) {
    const int32_t live = host.GetLiveInstanceCount();
    TestLeaf* leaf = AddLeaf(root.get(), u"leaf", 1, 1);
    const Handle_IMovie h = leaf->GetHandle();
    EXPECT_EQ(h.Get(), leaf);
    EXPECT_EQ(host.GetLiveInstanceCount(), live + 1);
    root->RemoveChild(u"leaf");
    // The handle stops resolving as soon as the child is detached, before the Update below deletes
    // it.
    EXPECT_EQ(h.Get(), nullptr);
    EXPECT_EQ(host.GetLiveInstanceCount(), live);
    root->Update();  // deleted now: the count stays
    EXPECT_EQ(host.GetLiveInstanceCount(), live);
    // Instances still in the tree leave the table when their movie is deleted.
    Instance_Movie* m = Movie(root->CreateEmptyInstance(u"m"));
    AddLeaf(m, u"a", 1, 1);
    EXPECT_EQ(host.GetLiveInstanceCount(), live + 2);
    root.reset();
    EXPECT_EQ(host.GetLiveInstanceCount(), 0);
}

// Drawing order: canvas pass 0, the children in draw order, the emitters with the parent's
// matrix, canvas pass 1; invisible and off-screen movies draw nothing.
TEST_F(InstanceTest, RenderOrder) {
    std::vector<std::string>& log = renderer.log;
    Instance_Movie* m = Movie(root->CreateEmptyInstance(u"m"));
    m->SetPosition(10, 0);
    m->SetOpacity(0.5f);
    Instance_Base* made = nullptr;
    m->CreateChild(WString(), u"a", true, TestLeaf::StaticClass(), &made);
    m->CreateChild(WString(), u"b", true, TestLeaf::StaticClass(), &made);
    HandleTable emitters;
    int emitter = 0;
    m->AttachEmitter(emitters.Add(&emitter, 5));
    IInstanceCanvas* canvas = m->GetCanvas(true);
    ASSERT_NE(canvas, nullptr);
    canvas->DrawLine(0, 0, 1, 1, 0xFFFFFFFF);
    // One line in each pass gives both passes a count of 1, so both have something to draw.
    canvas->SetRenderPass(1);
    canvas->DrawLine(0, 0, 1, 1, 0xFFFFFFFF);
    root->Render(Matrix3::Identity(), 1.0f);
    // The canvas uses the movie's own matrix (x = 10), while the emitter gets the parent's, which
    // is the identity here, hence 0. A flush precedes each canvas pass, and the two leaves add no
    // entry.
    EXPECT_EQ(log,
              (std::vector<std::string>{"flush", "canvas0 at 10", "emitter at 0", "flush", "canvas1 at 10"}));
    log.clear();
    m->SetVisible(false);
    root->Render(Matrix3::Identity(), 1.0f);
    EXPECT_TRUE(log.empty());
    m->SetVisible(true);
    m->SetPosition(-100, 0);
    root->Render(Matrix3::Identity(), 1.0f);
    EXPECT_TRUE(log.empty());  // culled
    m->DeleteAllParticles();   // the emitters' table goes first
}

TEST_F(InstanceTest, SoundEventsAndBookmarks) {
    Load(R"(<Definitions><Definition type="movie" name="btn" length="1" fps="30"/></Definitions>)");
    auto meta = ParseXmlText(R"(<Meta><Definition name="btn"><Nuggets>
        <SoundEffect><EventName>bttn_click</EventName><SoundName>click_a</SoundName></SoundEffect>
        <SoundEffect><EventName>BTTN_CLICK</EventName><SoundName>click_b</SoundName></SoundEffect>
      </Nuggets></Definition></Meta>)");
    library.LoadMeta(*meta);
    struct SoundHost : BasicSceneHost {
        using BasicSceneHost::BasicSceneHost;
        Handle_IMovie StartSound(const WString& name) override {
            played.push_back(name);
            // A serial of 1 lets the test tell a started sound from the serial 0 that comes back
            // when nothing is played.
            return Handle_IMovie{1, 0, nullptr};
        }
        std::vector<WString> played;
    };
    // The old root goes before the second host is created, and the new root is reset inside the
    // block, so no movie made under that host outlives it.
    root.reset();
    {
        SoundHost sounds(&library);
        MakeRoot();
        Instance_Movie* b = Movie(root->CreateInstance(u"btn", u"b"));
        ASSERT_NE(b, nullptr);
        // Event names match without regard to case, so both entries fit; only the first, click_a,
        // is played.
        EXPECT_EQ(b->PlaySoundEvent(u"Bttn_Click").serial, 1u);
        EXPECT_EQ(b->PlaySoundEvent(u"cb_click").serial, 0u);
        EXPECT_EQ(sounds.played, (std::vector<WString>{u"click_a"}));
        Instance_Movie* plain = Movie(root->CreateEmptyInstance(u"plain"));
        EXPECT_EQ(plain->PlaySoundEvent(u"bttn_click").serial, 0u);
        b->SetIsBookmarked(true);
        // Setting the flag twice keeps one bookmark, so a single clear empties the list.
        b->SetIsBookmarked(true);
        EXPECT_EQ(sounds.GetBookmarks().size(), 1u);
        b->SetIsBookmarked(false);
        EXPECT_TRUE(sounds.GetBookmarks().empty());
        root.reset();
    }
    // Gives the fixture a root again, now that the temporary host is gone.
    MakeRoot();
}
