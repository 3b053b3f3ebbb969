// The script classes "Instance_Base" and "Instance_Movie" through real Lua: scripts move, show,
// hide, mask and animate instances and drive timelines.

// A test program of its own: starting the script manager binds every registered class, which
// the class-registry tests of the scene program expect to do themselves.
#include "../scene/SceneTestSupport.h"

#include "engine/script/LuaCall.h"
#include "engine/script/LuaMgr2.h"
#include "engine/script/ScriptPreprocessor.h"

using namespace ZelvEngine;
using namespace ZelvTest;

namespace {

// At 60 fps "walk" advances one frame per step, and at 120 fps "fast" advances two. Child b spans
// frames 0 to 7, the whole of "walk", so scripts can reach it right after creation.
const char* const kLibrary = R"(<Definitions>
  <Definition type="movie" name="dot" length="1" fps="30"/>
  <Definition type="movie" name="walk" length="8" fps="60">
    <Label name="mid" frame="4"/>
    <Event frame="0" type="play"/>
    <Event frame="7" type="stop"/>
    <Instance type="library" instancename="b" definition="dot" depth="1" create="0" death="8" regx="0" regy="0">
      <Frame transform="1,0,0,1,0,0"/>
    </Instance>
  </Definition>
  <Definition type="movie" name="fast" length="100" fps="120"><Event frame="0" type="play"/></Definition>
</Definitions>)";

// A canvas that writes down what it is asked to draw.
class LogCanvas : public IInstanceCanvas {
public:
    // The log is borrowed and must outlive the canvas.
    explicit LogCanvas(std::vector<std::string>* log) : m_log(log) {}
    // Resets only the count behind IsClear. The log keeps its entries, so a test can still read
    // what was drawn before a clear.
    void Clear() override { m_count = 0; }
    bool IsClear() const override { return m_count == 0; }
    bool HasDrawings(uint32_t) const override { return m_count > 0; }
    void SetClearOnRender(bool on) override { m_clear = on; }
    bool GetClearOnRender() const override { return m_clear; }
    void SetVisible(bool on) override { m_visible = on; }
    bool GetVisible() const override { return m_visible; }
    // Goes through Add like a drawing, so a pass change alone makes the canvas count as not clear.
    void SetRenderPass(uint32_t pass) override { Add("pass " + std::to_string(pass)); }
    void DrawLine(float, float, float, float, uint32_t c) override { Add("line " + std::to_string(c)); }
    void DrawTriangle(float, float, float, float, float, float, uint32_t, bool filled) override {
        Add(filled ? "filled triangle" : "triangle");
    }
    void DrawRect(float, float, float, float, uint32_t c, bool) override { Add("rect " + std::to_string(c)); }
    // Logs the colour and then the segment count. Colours are unsigned, so a script's -1 shows up
    // as 4294967295.
    void DrawCircle(float, float, float, uint32_t c, int32_t n, bool) override {
        Add("circle " + std::to_string(c) + " " + std::to_string(n));
    }
    void DrawTextLine(float, float, int32_t size, uint32_t, const WString& text) override {
        Add("text " + std::to_string(size) + " " + WideToNarrow(text));
    }

private:
    void Add(const std::string& what) {
        ++m_count;
        m_log->push_back(what);
    }
    std::vector<std::string>* m_log;
    int m_count = 0;
    bool m_clear = false;
    bool m_visible = true;
};

// Gives every canvas a pointer to the one log, so calls on different canvases end up in a single
// list in call order. Canvases made here must be gone before the renderer is.
class LogRenderer : public IInstanceRenderer {
public:
    std::unique_ptr<IInstanceCanvas> CreateCanvas() override { return std::make_unique<LogCanvas>(&log); }
    void FlushSprites() override {}
    void DrawCanvas(IInstanceCanvas&, const Matrix3&, uint32_t) override {}
    bool DrawEmitter(const Handle_IMovie&, const Matrix3&, float) override { return true; }
    std::vector<std::string> log;
};

// Starts Lua before the scene, so that instances made by C++ and by scripts share one state. Tests
// define script callbacks, step the root from C++, then check the outcome from both sides.
// Reported script errors are kept in errors for Run or the test to judge.
class InstanceScriptTest : public SceneTest {
protected:
    void SetUp() override {
        ScriptPreprocessor::ResetSystemMacrosForTesting();
        lua::SetErrorReporter([this](const std::string& m) { errors.push_back(m); });
        ASSERT_TRUE(mgr.Init());
        Load(kLibrary);
        MakeRoot();  // after the state exists: the root becomes the global "root"
    }
    void TearDown() override {
        // Instances are torn down while the reporter still works. It captures this fixture, so it
        // may not stay installed afterwards.
        SceneTest::TearDown();
        lua::SetErrorReporter(nullptr);
        ScriptPreprocessor::ResetSystemMacrosForTesting();
    }
    bool Run(const char* script) {
        // Drops reports left from an earlier script, so that a failure is charged to the script
        // that caused it.
        errors.clear();
        const bool ok = mgr.DoString(NarrowToWide(script));
        for (const std::string& e : errors) ADD_FAILURE() << e;
        return ok;
    }

    std::vector<std::string> errors;
    LuaMgr2 mgr;
};

}  // namespace

TEST_F(InstanceScriptTest, MoveShowHideAndMask) {
    // The scale goes back to 1 before the rotation, so the expected points need only the quarter
    // turn and the offset (10, 20). Going back, global (10, 0) minus the offset is (0, -20), and
    // undoing the turn gives (-20, 0). The comparisons allow 1e-4 because pi / 2 is not exact in
    // floating point.
    ASSERT_TRUE(Run(R"(
        w = root:CreateInstance("walk", "w")
        assert(w ~= nil)
        assert(root:CreateInstance("walk", "w") == nil)  -- the name is taken
        w:SetPosition(10, 20)
        assert(w:GetX() == 10 and w:GetY() == 20)
        w:SetScale(2, 3)
        assert(w:GetScaleX() == 2 and w:GetScaleY() == 3)
        w:SetScale(1, 1)
        w:SetOpacity(0.5)
        assert(w:GetOpacity() == 0.5)
        w:SetVisible(false)
        assert(w:GetVisible() == false)
        w:SetVisible(true)
        root:SetMaterial(65537)
        w:SetMaterial(7)  -- no such blend mode: refused
        w:GetChildByName("b"):ToggleMaskOut(true)
        w:SetRotation(math.pi / 2)
        gx = w:LocalToGlobalX(10)   -- the point (10, 0), rotated onto (0, 10)
        gy = w:LocalToGlobalY(10)   -- the point (0, 10) goes to (-10, 0)
        assert(math.abs(gx - 10) < 1e-4 and math.abs(gy - 20) < 1e-4, gx .. " " .. gy)
        assert(math.abs(w:GlobalToLocalX(10) + 20) < 1e-4)  -- (10, 0) is the local (-20, 0)
        assert(root:GetChildByName("w.b") ~= nil)
        assert(root:GetChildByName("w.none") == nil)
        assert(w:GetNumFrames() == 8)
    )"));
    Instance_Movie* w = Movie(root->FindChildByPath(u"w"));
    ASSERT_NE(w, nullptr);
    // 65537 is 0x10001. It was set on the root, yet w reports it, and the refused 7 left no trace.
    EXPECT_EQ(w->GetRenderFlags(), 0x10001u);
    // b shows the same material plus 0x40000, the bit that ToggleMaskOut(true) adds.
    EXPECT_EQ(w->FindChild(u"b")->GetRenderFlags(), 0x50001u);
    // A bad argument changes nothing, and the script runs on.
    const float x = w->GetX();
    errors.clear();
    // Both calls sit in one chunk: SetY only takes effect if the misfit in SetX did not abort the
    // script. DoString is called directly because Run would fail on the expected report.
    EXPECT_TRUE(mgr.DoString(uR"(w:SetX("left") w:SetY(7))"));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("bad argument #2 to 'SetX'"), std::string::npos);
    errors.clear();
    EXPECT_EQ(w->GetX(), x);
    EXPECT_EQ(w->GetY(), 7.0f);
}

TEST_F(InstanceScriptTest, ScriptsAnimateAndDriveTimelines) {
    // The callbacks are plain functions stored on the instance's own table. OnUpdate also has to
    // be switched on with SetOnUpdateEnabled.
    ASSERT_TRUE(Run(R"(
        w = root:CreateInstance("walk", "w")
        steps = 0
        function w:OnUpdate() steps = steps + 1; self:SetX(self:GetX() + 2) end
        function w:OnTimelineStop() stopped = self:GetFrame() end
        w:SetOnUpdateEnabled(true)
        assert(w:GetOnUpdateEnabled())
    )"));
    // Seven steps bring "walk" from frame 0 to its stop at frame 7. The other two show that
    // OnUpdate keeps running on a stopped timeline: 9 calls at 2 units each give x = 18.
    for (int i = 0; i < 9; ++i) root->Update();
    // A failed label lookup must leave the frame at 7. SetPlaying(true) is needed before the pause
    // check because the stop event ended playback; otherwise a frame that stays at 2 would prove
    // nothing about pausing.
    ASSERT_TRUE(Run(R"(
        assert(steps == 9 and w:GetX() == 18)
        assert(stopped == 7 and w:GetPlaying() == false)
        assert(w:FindFrameFromLabel("mid") == 4)
        assert(w:FindFrameFromLabel("nope") == -1)
        assert(w:SetFrameFromLabel("nope") == false and w:GetFrame() == 7)
        assert(w:SetFrameFromLabel("mid") == true and w:GetFrame() == 4)
        w:SetFrame(2)
        assert(w:GetFrame() == 2)
        w:SetPlaying(true)
        w:SetPausedRecursive(true)
    )"));
    root->Update();
    EXPECT_EQ(Movie(root->FindChildByPath(u"w"))->GetFrame(), 2u);  // paused
    // Playback was never stopped, only held, so lifting the pause is enough for the next step to
    // reach frame 3.
    ASSERT_TRUE(Run("w:SetPaused(false)"));
    root->Update();
    EXPECT_EQ(Movie(root->FindChildByPath(u"w"))->GetFrame(), 3u);
}

// A multiplier changed inside a frame callback rescales the rest of that step: at 120 fps two
// frames are due; after the first the multiplier doubles, so the one left counts twice.
TEST_F(InstanceScriptTest, MultiplierChangedInsideFrameCallback) {
    ASSERT_TRUE(Run(R"(
        f = root:CreateInstance("fast", "f")
        function f:OnFrameChanged() if self:GetFrame() == 1 then self:SetFrameMultiplier(2) end end
        f:SetFrameMultiplier(1 / 0)  -- refused: it would never end the step
    )"));
    root->Update();
    // 120 / 60 makes two frames due. Entering frame 1 uses one, and the doubled multiplier turns
    // the remaining one into two: 1 + 2 = 3.
    EXPECT_EQ(Movie(root->FindChildByPath(u"f"))->GetFrame(), 3u);
    EXPECT_EQ(Movie(root->FindChildByPath(u"f"))->GetFrameMultiplier(), 2.0f);
}

TEST_F(InstanceScriptTest, DeletedInstancesAnswerNothing) {
    // Covers two ways to go: d deletes itself in the middle of its own callback, while gone is
    // deleted from a script outside any step.
    ASSERT_TRUE(Run(R"(
        gone = root:CreateInstance("dot", "gone")
        d = root:CreateInstance("dot", "d")
        function d:OnUpdate() self:DeleteSelf(); after = self:GetX() end
        d:SetOnUpdateEnabled(true)
        gone:DeleteSelf()
        assert(gone:GetX() == 0)  -- still there until the parent's step
    )"));
    // One step is enough for both: gone was already marked, and d marks itself during this very
    // step.
    root->Update();
    EXPECT_FALSE(root->HasChild(u"d"));
    EXPECT_FALSE(root->HasChild(u"gone"));
    // The variable after holds 0 rather than nil, so GetX still answered inside the callback after
    // DeleteSelf. Once the instance is deleted, getters return no value at all, which is why the
    // results are counted. IsValid is the exception and still answers false.
    ASSERT_TRUE(Run(R"(
        assert(after == 0)  -- the rest of the callback ran
        assert(select('#', gone:GetX()) == 0)
        assert(select('#', gone:GetChildByName("x")) == 0)
        assert(gone:IsValid() == false)
        gone:SetPosition(1, 2)  -- nothing happens
    )"));
}

TEST_F(InstanceScriptTest, CreationVariantsAndClones) {
    // The clone takes over the changed x of 33 and the child b. Cloning the root into w would
    // place a tree inside itself, so it yields nil. ScriptedDot is checked through the registry,
    // where the metatable of that class name lives. A movie from Make has no definition and
    // therefore 0 frames.
    ASSERT_TRUE(Run(R"(
        w = root:CreateInstance("walk", "w")
        w:SetX(33)
        c = root:CreateCloneInstance(w, "copy")
        assert(c ~= nil and c:GetX() == 33 and c:GetChildByName("b") ~= nil)
        assert(w:CreateCloneInstance(root, "loop") == nil)  -- into its own subtree
        assert(root:CreateInstanceCustom("dot", "leafy", "TestLeaf") == nil)  -- not a movie
        e = root:CreateInstanceCustom("dot", "plain", "Instance_Movie")
        assert(e ~= nil and e:GetNumFrames() == 1)
        ex = root:CreateInstanceCustomEx("dot", "ex", "", "ScriptedDot")
        assert(getmetatable(ex) == debug.getregistry()["ScriptedDot"])
        m = Make("Instance_Movie")()
        assert(m ~= nil and m:GetX() == 0 and m:GetNumFrames() == 0)
    )"));
    // The refused creation must not leave a half-made child under the parent.
    EXPECT_FALSE(root->HasChild(u"leafy"));
    EXPECT_TRUE(root->HasChild(u"ex"));
}

TEST_F(InstanceScriptTest, CanvasMethods) {
    LogRenderer renderer;
    // Has to be installed before the script touches a canvas, since canvases come from the current
    // renderer.
    SetInstanceRenderer(&renderer);
    ASSERT_TRUE(Run(R"(
        cv = root:CreateInstance("dot", "cv")
        assert(cv:CanvasIsClear())
        cv:CanvasDrawCircle(0, 0, 5, 0xFF00FF00, 2)   -- too few segments
        cv:CanvasDrawCircleFilled(0, 0, 5, -1, 8)
        cv:CanvasDrawTextLine(0, 0, 200, 0xFFFFFFFF, "big")  -- no debug font of that size
        cv:CanvasDrawTextLine(1, 2, 12, 0xFFFFFFFF, "100%d%%")
        cv:CanvasSetRenderPass(1)
        cv:CanvasDrawRect(0, 0, 4, 4, 0xFF00FF00)
        cv:CanvasDrawTriangleFilled(0, 0, 1, 0, 0, 1, 0xFF000000)
        cv:CanvasDrawLine(0, 0, 1, 1, 0x80FFFFFF)
        assert(cv:CanvasIsClear() == false)
        cv:CanvasSetVisible(false)
        assert(cv:CanvasGetVisible() == false)
        cv:CanvasSetClearOnRender(true)
        assert(cv:CanvasGetClearOnRender())
        cv:CanvasClear()
        assert(cv:CanvasIsClear())
    )"));
    // The 2-segment circle and the size 200 text are missing because they were refused before
    // reaching the canvas. The text keeps its percent signs, so it is not treated as a format
    // string. Colours appear in decimal: 0xFF00FF00 is 4278255360 and 0x80FFFFFF is 2164260863.
    EXPECT_EQ(renderer.log,
              (std::vector<std::string>{"circle 4294967295 8", "text 12 100%d%%", "pass 1", "rect 4278255360",
                                        "filled triangle", "line 2164260863"}));
    // Without a renderer no canvas can be made: the methods do nothing.
    SetInstanceRenderer(nullptr);
    // Uses a new instance, because cv already has a canvas from the earlier renderer.
    ASSERT_TRUE(Run(R"(
        other = root:CreateInstance("dot", "other")
        assert(select('#', other:CanvasIsClear()) == 0)
    )"));
    // The canvas of cv points at the log inside the local renderer, so the tree is destroyed here,
    // before the renderer goes out of scope. The fixture then gets a new root.
    root.reset();
    MakeRoot();
}

TEST_F(InstanceScriptTest, ImageInstancesAreScriptObjectsWithTheBaseMethods) {
    // The image file does not exist, so the 8 by 6 size has to come from the definition's bi
    // values.
    Load(
        R"(<Definitions><Definition type="image" name="pic" src="none.png" bi="8 6 8 6 0 0 0 0"/></Definitions>)");
    ASSERT_TRUE(Run(R"(
        p = root:CreateInstance("pic", "p")
        assert(p ~= nil)
        assert(p:GetWidth() == 8 and p:GetHeight() == 6)  -- the atlas size, with no texture
        p:SetPosition(3, 4)
        assert(p:GetX() == 3)
        assert(p.CreateInstance == nil)  -- no movie methods
        loose = Make("Instance_Image")() -- outside any scene
        loose:SetOpacity(0.25)
        assert(loose:GetOpacity() == 0.25)
    )"));
    // Looks at the same child from C++: the script's SetPosition reached an instance of the image
    // kind, not a movie.
    Instance_Base* p = root->FindChild(u"p");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetKind(), InstanceKind::Image);
    EXPECT_FLOAT_EQ(p->GetX(), 3.0f);
}
