// The "Instance Tree" overlay page: the tweak record and its save, the press actions, the tweak
// keys and the hot spots a drawing leaves on the page canvas.

#include "UiTestSupport.h"

#include "engine/files/UserData.h"
#include "engine/render/RenderCanvas.h"
#include "engine/scene/TextInstance.h"
#include "engine/ui/ConsoleOverlayInstanceTree.h"
#include "platform/os/NativeWindow.h"
#include "support/FileBytes.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

using namespace ZelvEngine;
using namespace uitest;

namespace {

using Page = CConsoleOverlayInstanceTree;

// Canvases without a device: primitives and hot spots are kept, text needs a font and is left out.
class CanvasOnlyRenderer : public IInstanceRenderer {
public:
    // Has to be a real `CRenderCanvas`: `DrawPage` casts the page's canvas back to that type to
    // read its hot rectangles and vertices.
    std::unique_ptr<IInstanceCanvas> CreateCanvas() override {
        return std::make_unique<CRenderCanvas>(nullptr);
    }
    void FlushSprites() override {}
    void DrawCanvas(IInstanceCanvas&, const Matrix3&, uint32_t) override {}
    bool DrawEmitter(const Handle_IMovie&, const Matrix3&, float) override { return false; }
};

// root
//   overlay        the page movie
//   a              movie: c0, c1, c2 (movies), t (text, 100 x 30 at 10, 20)
class InstanceTreeTest : public InterfaceTest {
protected:
    // The base `SetUp` comes first because `Root()` belongs to its interface, and the renderer is
    // set before any instance is made or drawn.
    void SetUp() override {
        InterfaceTest::SetUp();
        SetInstanceRenderer(&renderer);
        overlay = Root()->CreateEmptyInstance(u"overlay");
        a = Root()->CreateEmptyInstance(u"a");
        // Creation order matters. With `t` added last, the draw list of `a` is c0, c1, c2, t at
        // indices 0 to 3, and the tests pass those indices as the value of a list press and look
        // for them in the hot spots.
        for (const char16_t* name : {u"c0", u"c1", u"c2"}) c.push_back(Movie(a)->CreateEmptyInstance(name));
        t = Movie(a)->CreateEmptyInstanceOfClass(u"t", "Instance_Text");
        // `ResetText` uses `Text()` without a check, so a missing or wrongly typed instance has to
        // end the set-up here.
        ASSERT_NE(Text(), nullptr);
        ResetText();
        // A run that stopped before `TearDown` can leave a file behind. Removing it means that
        // whatever `ReadSaved` finds was written by this test. It is no error if the file doesn't
        // exist.
        std::filesystem::remove(SavedFile());
    }
    // The renderer is a member of the fixture, so it is unset here, before the fixture is
    // destroyed. The whole folder can go with the file because `Title` gives each test its own.
    void TearDown() override {
        SetInstanceRenderer(nullptr);
        std::filesystem::remove_all(SavedFile().parent_path());
    }

    // Looks the instance up through the handle at each call instead of keeping a pointer.
    Instance_Text* Text() { return instance_cast<Instance_Text>(t.Get()); }
    // Puts the text at the baseline that the expected values are counted from: position 10, 20,
    // scale 1, rotation 0, box 100 x 30.
    void ResetText() {
        Text()->SetPosition(10, 20);
        Text()->SetScale(1, 1);
        Text()->SetRotation(0);
        Text()->SetBoxWidth(100);
        Text()->SetBoxHeight(30);
    }
    // Joins the names of the children of `a` in draw list order, "c0,c1,c2,t" after set-up, so
    // that one string comparison checks a reordering.
    std::string Order() {
        std::string out;
        for (Instance_Base* i : Movie(a)->GetDrawList())
            out += (out.empty() ? "" : ",") + WideToNarrow(i->GetName());
        return out;
    }
    std::filesystem::path SavedFile() {
        return std::filesystem::path(WideToNarrow(store.GetSavedGamesFolder(true))) / "tweaks.xml";
    }
    // Parses the file on disk, not the page's document in memory, so a test that uses it proves
    // that the save took place. Callers check for null before they look inside.
    std::unique_ptr<XmlNode> ReadSaved() {
        const std::string bytes = ZelvTest::ReadFileBytes(SavedFile());
        return ParseUserFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    // Draws the page at a fixed 800 x 600 and returns the canvas that the drawing left on the
    // overlay movie. The movie keeps the canvas, so a test that compares two drawings takes its
    // numbers or its set of spots from the first before drawing again.
    CRenderCanvas* DrawPage() {
        page.Draw(ui, overlay, OverlayRect{0, 0, 800, 600});
        return dynamic_cast<CRenderCanvas*>(overlay.Get()->GetCanvas(false));
    }
    // Reduces the hot rectangles to pairs of kind and value, dropping their positions. Kinds 0, 1
    // and 2 are select, move up and move down with a child index as the value; kind 3 is a button
    // with the button's number. A set also hides duplicates, so it tells that a spot exists and
    // not how often.
    static std::set<std::pair<uint32_t, uint32_t>> Spots(const CRenderCanvas& canvas) {
        std::set<std::pair<uint32_t, uint32_t>> out;
        for (const CRenderCanvas::HotRect& r : canvas.HotRects()) {
            EXPECT_EQ(r.data.code2, 0u);
            out.insert({r.data.code1, r.data.value1});
        }
        return out;
    }

    CanvasOnlyRenderer renderer;
    // A folder of each test's own: the tests run side by side in separate processes.
    static WString Title() {
        // The current test is known here because gtest constructs the fixture anew for each test,
        // while that test is already the current one. `store` depends on this, as its initializer
        // calls `Title`.
        return u"InstanceTreeTest-" +
               NarrowToWide(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    UserData store{Title(), Title()};
    Page page;
    Handle_IMovie overlay, a, t;
    std::vector<Handle_IMovie> c;
};

// The two fallbacks keep failures apart: "-" is a missing attribute and "(none)" a missing
// element. An expected "" therefore means that the attribute was written with an empty value.
std::string Attr(const XmlNode* node, const char16_t* name) {
    return node ? WideToNarrow(node->GetAttributeString(name, u"-")) : "(none)";
}

// Keeps document order, so comparisons check the sequence of the groups as well as their presence.
std::vector<std::string> ChildNames(const XmlNode& node) {
    std::vector<std::string> out;
    for (const XmlNode* child : node.GetChildren()) out.push_back(WideToNarrow(child->GetName()));
    return out;
}

// Leaving tweak mode with nothing changed adds no element but still saves the record; a text
// instance moved and resized then gives one "tweak" with "position" and "size" only.
TEST_F(InstanceTreeTest, LeavingTweakModeRecordsOnlyWhatChangedAndSaves) {
    page.SetCurrent(t);
    page.Press(ui, Page::kHotButton, Page::kToggleTweak);
    ASSERT_TRUE(page.GetTweakMode());
    EXPECT_EQ(page.GetTweakTarget(), t);
    // The same button enters and leaves the mode. Leaving is what compares the target with its
    // state on entry, updates the document and writes the file.
    page.Press(ui, Page::kHotButton, Page::kToggleTweak);
    EXPECT_FALSE(page.GetTweakMode());
    ASSERT_NE(page.GetTweakDocument(), nullptr);
    EXPECT_EQ(WideToNarrow(page.GetTweakDocument()->GetName()), "root");
    EXPECT_TRUE(page.GetTweakDocument()->GetChildren().empty());
    auto saved = ReadSaved();
    ASSERT_NE(saved, nullptr) << "saved although nothing changed";
    EXPECT_TRUE(saved->GetChildren().empty());
    EXPECT_EQ(page.GetTweakTarget(), Handle_IMovie{});

    page.Press(ui, Page::kHotButton, Page::kToggleTweak);
    // The two flags are Shift and Ctrl, in that order. With neither, an arrow moves the target by
    // the move step, which is 1 at first.
    EXPECT_TRUE(page.OnTweakKey(ui, Page::kKeyRight, false, false));  // x 10 -> 11
    EXPECT_TRUE(page.OnTweakKey(ui, Page::kKeyRight, true, true));    // box width 100 -> 101
    page.Press(ui, Page::kHotButton, Page::kToggleTweak);

    saved = ReadSaved();
    ASSERT_NE(saved, nullptr);
    ASSERT_EQ(saved->GetChildren().size(), 1u);
    const XmlNode* tweak = saved->GetChildren()[0];
    EXPECT_EQ(WideToNarrow(tweak->GetName()), "tweak");
    EXPECT_EQ(Attr(tweak, u"instance"), "root.a.t");
    EXPECT_EQ(Attr(tweak, u"sourcedefinition"), "");
    EXPECT_EQ(ChildNames(*tweak), (std::vector<std::string>{"position", "size"}));
    // A group is written whole once one of its values differs: y is still 20 but stands beside the
    // changed x. Positions have six decimals, box sizes are plain integers.
    EXPECT_EQ(Attr(tweak->FindElement(u"position/from"), u"x"), "10.000000");
    EXPECT_EQ(Attr(tweak->FindElement(u"position/to"), u"x"), "11.000000");
    EXPECT_EQ(Attr(tweak->FindElement(u"position/to"), u"y"), "20.000000");
    EXPECT_EQ(Attr(tweak->FindElement(u"size/from"), u"cx"), "100");
    EXPECT_EQ(Attr(tweak->FindElement(u"size/to"), u"cx"), "101");
    EXPECT_EQ(Attr(tweak->FindElement(u"size/to"), u"cy"), "30");
    // The document lives on across tweak sessions. One element here means that the first,
    // unchanged session really added none.
    EXPECT_EQ(page.GetTweakDocument()->GetChildren().size(), 1u);
}

TEST_F(InstanceTreeTest, ScaleAndRotationGroupsAndTheirFormats) {
    const TweakSnapshot start = Page::TakeSnapshot(t);
    EXPECT_EQ(start.width, 100);
    EXPECT_EQ(Page::TakeSnapshot(c[0]).width, 0) << "no box unless text";
    Text()->SetScale(2, 0.5f);
    Text()->SetRotation(0.5f);
    XmlNode doc;
    TweakSnapshot end;
    // `end` goes in empty and comes back filled with the target's present state, which the next
    // check reads.
    ASSERT_TRUE(Page::WriteTweakRecord(t, start, end, doc));
    EXPECT_FLOAT_EQ(end.scaleX, 2.0f);
    const XmlNode& tweak = *doc.GetChildren()[0];
    EXPECT_EQ(ChildNames(tweak), (std::vector<std::string>{"scale", "rotation"}));
    EXPECT_EQ(Attr(tweak.FindElement(u"scale/to"), u"y"), "0.500000");
    EXPECT_EQ(Attr(tweak.FindElement(u"rotation/from"), u"cwdegrees"), "0.000000");
    EXPECT_EQ(Attr(tweak.FindElement(u"rotation/to"), u"cwradians"), "0.500000");
    // 0.5 radians x 180 / pi = 28.647890 degrees. The record carries the angle in both units.
    EXPECT_EQ(Attr(tweak.FindElement(u"rotation/to"), u"cwdegrees"), "28.647890");

    XmlNode none;
    // The snapshot just taken serves as the start as well. The text hasn't changed since, so no
    // group differs, the result is false and the document stays empty.
    EXPECT_FALSE(Page::WriteTweakRecord(t, end, end, none));
    EXPECT_TRUE(none.GetChildren().empty());
}

// A target removed while it was being tweaked would read as all zero: nothing is recorded for
// it, and the record is still saved.
TEST_F(InstanceTreeTest, RemovedTweakTargetRecordsNothing) {
    page.SetCurrent(c[1]);
    page.Press(ui, Page::kHotButton, Page::kToggleTweak);
    // Makes a real change first, y 0 -> 1, so the empty record below can't be put down to an
    // unchanged target.
    page.OnTweakKey(ui, Page::kKeyDown, false, false);
    c[1].Get()->RemoveFromParent(false);
    page.Press(ui, Page::kHotButton, Page::kToggleTweak);
    EXPECT_FALSE(page.GetTweakMode());
    auto saved = ReadSaved();
    ASSERT_NE(saved, nullptr);
    EXPECT_TRUE(saved->GetChildren().empty());
}

TEST_F(InstanceTreeTest, PressActions) {
    ui.SetBookmarked(c[0], true);
    ui.SetBookmarked(c[1], true);
    ui.SetBookmarked(c[2], true);
    page.SetCurrent(a);
    auto current = [&] { return WideToNarrow(page.GetCurrent().Get()->GetPath()); };
    // The low bits hold the blend mode, 0 to 6, and the high bits the mask: 0x10000 for in,
    // 0x40000 for out, and 0x20000 for mask clear on top. 0x30004 is thus blend 4, mask in, with
    // clear. Hexadecimal shows that cycling one part leaves the other alone.
    auto flags = [&] {
        char text[16];
        std::snprintf(text, sizeof text, "0x%X", page.GetCurrent().Get()->GetRenderFlags());
        return std::string(text);
    };
    // Default stream formatting rounds to six significant digits, so a step of 0.1 prints as "0.1"
    // even where the stored value is slightly off.
    auto steps = [&] {
        std::ostringstream s;
        s << page.GetMoveStep() << "/" << page.GetScaleStep() << "/" << page.GetRotationStep() << "/"
          << page.GetSizeStep();
        return s.str();
    };
    auto order = [&] { return Order(); };
    auto listPage = [&] { return std::to_string(page.GetListPage()); };
    auto toggles = [&] {
        Instance_Base* i = page.GetCurrent().Get();
        return std::string(i->GetVisible() ? "V" : "v") + (i->GetInputEnabled() ? "I" : "i") +
               (page.GetDimBackground() ? "D" : "d") + (page.GetLocate() ? "L" : "l");
    };
    auto placement = [&] {
        Instance_Base* i = page.GetCurrent().Get();
        std::ostringstream s;
        s << i->GetX() << "," << i->GetY() << " " << i->GetScaleX() << "," << i->GetScaleY() << " "
          << i->GetRotation();
        return s.str();
    };
    // A probe that also acts: it runs after its row's press and removes c1 halfway through the
    // table. The row after it then finds a bookmark whose instance is gone.
    auto removeC1 = [&] {
        c[1].Get()->RemoveFromParent(false);
        return current();
    };
    struct Case {
        const char* what;
        uint32_t kind, value;
        std::function<std::string()> probe;
        std::string expect;
    };
    // The rows form one sequence, each starting from the state the row before left, so inserting,
    // removing or reordering one changes what later rows must expect. For example, "move child 1
    // up" turns c0,c1,c2,t into c1,c0,c2,t, and "move child 0 down" has to restore it before index
    // 3 is tried as the last child. Index 9 is stale because `a` has four children. For kinds 0 to
    // 2 the value is a child index, for kind 3 a button.
    const Case cases[] = {
        {"select child 1", 0, 1, current, "root.a.c1"},
        {"up to the parent", 3, Page::kSelectParent, current, "root.a"},
        {"list actions on a stale index do nothing", 0, 9, current, "root.a"},
        {"move child 1 up", 1, 1, order, "c1,c0,c2,t"},
        {"the first cannot move up", 1, 0, order, "c1,c0,c2,t"},
        {"move child 0 down", 2, 0, order, "c0,c1,c2,t"},
        {"the last cannot move down", 2, 3, order, "c0,c1,c2,t"},
        {"toggle visible", 3, Page::kToggleVisible, toggles, "vIDl"},
        {"toggle input", 3, Page::kToggleInput, toggles, "viDl"},
        {"toggle dim background", 3, Page::kDimBackground, toggles, "vidl"},
        {"toggle locate", 3, Page::kToggleLocate, toggles, "vidL"},
        {"next page", 3, Page::kNextPage, listPage, "1"},
        {"previous page", 3, Page::kPreviousPage, listPage, "0"},
        {"previous page stops at 0", 3, Page::kPreviousPage, listPage, "0"},
        {"blend mode Alpha -> Additive", 3, Page::kCycleBlendMode, flags, "0x2"},
        {"mask cycle: in", 3, Page::kCycleMask, flags, "0x10002"},
        {"mask cycle: out", 3, Page::kCycleMask, flags, "0x40002"},
        {"mask cycle: none", 3, Page::kCycleMask, flags, "0x2"},
        {"mask cycle: in again", 3, Page::kCycleMask, flags, "0x10002"},
        {"mask clear on", 3, Page::kToggleMaskClear, flags, "0x30002"},
        {"blend 3", 3, Page::kCycleBlendMode, flags, "0x30003"},
        {"blend 4", 3, Page::kCycleBlendMode, flags, "0x30004"},
        {"blend 5", 3, Page::kCycleBlendMode, flags, "0x30005"},
        {"blend 6", 3, Page::kCycleBlendMode, flags, "0x30006"},
        {"blend wraps to 0, high bits kept", 3, Page::kCycleBlendMode, flags, "0x30000"},
        {"mask clear off", 3, Page::kToggleMaskClear, flags, "0x10000"},
        {"move step 10", 3, Page::kCycleMoveStep, steps, "10/1/1/1"},
        {"move step 0.1", 3, Page::kCycleMoveStep, steps, "0.1/1/1/1"},
        {"move step back to 1", 3, Page::kCycleMoveStep, steps, "1/1/1/1"},
        {"scale step 10", 3, Page::kCycleScaleStep, steps, "1/10/1/1"},
        {"scale step 0.001", 3, Page::kCycleScaleStep, steps, "1/0.001/1/1"},
        {"scale step 0.01", 3, Page::kCycleScaleStep, steps, "1/0.01/1/1"},
        {"scale step 0.1", 3, Page::kCycleScaleStep, steps, "1/0.1/1/1"},
        {"scale step back to 1", 3, Page::kCycleScaleStep, steps, "1/1/1/1"},
        {"rotation step 10", 3, Page::kCycleRotationStep, steps, "1/1/10/1"},
        {"size step 10", 3, Page::kToggleSizeStep, steps, "1/1/10/10"},
        {"size step back to 1", 3, Page::kToggleSizeStep, steps, "1/1/10/1"},
        {"select the text", 0, 3, current, "root.a.t"},
        {"list actions need a movie", 0, 0, current, "root.a.t"},
        {"snap to pixel", 3, Page::kSnapToPixel, placement, "10,20 3,4 1"},
        {"reset scale", 3, Page::kResetScale, placement, "10,20 1,1 1"},
        {"reset rotation", 3, Page::kResetRotation, placement, "10,20 1,1 0"},
        {"first bookmark after the root", 3, Page::kNextBookmark, current, "root.a.c0"},
        {"(remove c1)", 3, 99, removeC1, "root.a.c0"},
        {"a dead bookmark is skipped", 3, Page::kNextBookmark, current, "root.a.c2"},
        {"wraps to the root", 3, Page::kNextBookmark, current, "root"},
        {"the root, which the console is drawn under, stays visible", 3, Page::kToggleVisible, toggles,
         "VIdL"},
    };
    // Gives the snap and reset rows near the end something to undo. Snapping drops the fraction
    // and doesn't round: 10.75 becomes 10, not 11, and 20.25 becomes 20. Scale 3, 4 and rotation 1
    // show that each reset touches its own values only.
    Text()->SetPosition(10.75f, 20.25f);
    Text()->SetScale(3, 4);
    Text()->SetRotation(1);
    for (const Case& k : cases) {
        page.Press(ui, k.kind, k.value);
        EXPECT_EQ(k.probe(), k.expect) << k.what;
    }
    // The root counts as entry 0, ahead of the bookmarks that were set, so wrapping round from c2
    // ends there.
    EXPECT_EQ(page.GetBookmarkIndex(), 0);
    // The flag buttons were pressed with `a` selected and never with c0, yet c0, first in the draw
    // list, has the last flags of `a`.
    EXPECT_EQ(Movie(a)->GetDrawList()[0]->GetRenderFlags(), 0x10000u) << "a movie's flags reach its children";
}

TEST_F(InstanceTreeTest, TweakKeysPerModifier) {
    page.SetCurrent(t);
    EXPECT_FALSE(page.OnTweakKey(ui, Page::kKeyLeft, false, false)) << "only in tweak mode";
    page.Press(ui, Page::kHotButton, Page::kToggleTweak);
    struct Case {
        const char* what;
        uint32_t key;
        bool shift, ctrl, taken;
        TweakSnapshot expect;  // from x 10, y 20, scale 1, 1, rotation 0, box 100 x 30
    };
    // The rotation step counts degrees while an instance keeps radians, so a step of 1 turns it by
    // about 0.01745.
    const float degree = float(3.14159265358979 / 180);
    // Left and up subtract a step, right and down add one. All steps are still 1, hence Shift+Up
    // takes the y scale from 1 to 0. Ctrl rotates with left and right only, and a key that isn't
    // taken must leave the target unchanged.
    const Case cases[] = {
        {"left moves left", 37, false, false, true, {9, 20, 1, 1, 0, 100, 30}},
        {"up moves up", 38, false, false, true, {10, 19, 1, 1, 0, 100, 30}},
        {"right moves right", 39, false, false, true, {11, 20, 1, 1, 0, 100, 30}},
        {"down moves down", 40, false, false, true, {10, 21, 1, 1, 0, 100, 30}},
        {"shift+right scales x", 39, true, false, true, {10, 20, 2, 1, 0, 100, 30}},
        {"shift+up scales y", 38, true, false, true, {10, 20, 1, 0, 0, 100, 30}},
        {"ctrl+right rotates", 39, false, true, true, {10, 20, 1, 1, degree, 100, 30}},
        {"ctrl+left rotates back", 37, false, true, true, {10, 20, 1, 1, -degree, 100, 30}},
        {"ctrl+up is not taken", 38, false, true, false, {10, 20, 1, 1, 0, 100, 30}},
        {"ctrl+shift+left narrows the box", 37, true, true, true, {10, 20, 1, 1, 0, 99, 30}},
        {"ctrl+shift+down heightens the box", 40, true, true, true, {10, 20, 1, 1, 0, 100, 31}},
        {"another key is not taken", 65, false, false, false, {10, 20, 1, 1, 0, 100, 30}},
    };
    for (const Case& k : cases) {
        // Unlike the press table, each row here starts from the same baseline and can be read or
        // moved on its own.
        ResetText();
        EXPECT_EQ(page.OnTweakKey(ui, k.key, k.shift, k.ctrl), k.taken) << k.what;
        const TweakSnapshot s = Page::TakeSnapshot(t);
        EXPECT_FLOAT_EQ(s.x, k.expect.x) << k.what;
        EXPECT_FLOAT_EQ(s.y, k.expect.y) << k.what;
        EXPECT_FLOAT_EQ(s.scaleX, k.expect.scaleX) << k.what;
        EXPECT_FLOAT_EQ(s.scaleY, k.expect.scaleY) << k.what;
        EXPECT_FLOAT_EQ(s.rotation, k.expect.rotation) << k.what;
        EXPECT_EQ(s.width, k.expect.width) << k.what;
        EXPECT_EQ(s.height, k.expect.height) << k.what;
    }

    // The box stops at 0 instead of wrapping round.
    ResetText();
    // The size step becomes 10 below, so narrowing a box of 5 would give -5. The width is unsigned
    // and would turn into a huge number if it weren't held at 0.
    Text()->SetBoxWidth(5);
    page.Press(ui, Page::kHotButton, Page::kToggleSizeStep);
    EXPECT_TRUE(page.OnTweakKey(ui, Page::kKeyLeft, true, true));
    EXPECT_EQ(Text()->GetBoxWidth(), 0u);

    // The key operation reads Shift and Ctrl from the platform.
    ResetText();
    // Simulates Shift held and Ctrl released. With the scale step at 1, the right arrow then takes
    // the x scale from 1 to 2 instead of moving the text. The override is switched off straight
    // after the key so that it can't affect later steps.
    platform::os::SetKeyStateOverride(true, true, false);
    EXPECT_TRUE(page.OnKeyDown(ui, overlay, Page::kKeyRight));
    platform::os::SetKeyStateOverride(false, false, false);
    EXPECT_FLOAT_EQ(Text()->GetScaleX(), 2.0f);

    // Ctrl+Shift on anything but text is taken and changes nothing.
    page.Press(ui, Page::kHotButton, Page::kToggleTweak);
    // The selection changes between leaving and entering the mode, because the target is taken
    // from it on entry.
    page.SetCurrent(c[0]);
    page.Press(ui, Page::kHotButton, Page::kToggleTweak);
    EXPECT_TRUE(page.OnTweakKey(ui, Page::kKeyRight, true, true));
    // The defaults of a new movie, with a box of 0 x 0 because it isn't text.
    EXPECT_EQ(Page::TakeSnapshot(c[0]), (TweakSnapshot{0, 0, 1, 1, 0, 0, 0}));
}

TEST_F(InstanceTreeTest, DrawingLeavesTheHotSpotsOfItsPanels) {
    page.SetCurrent(a);
    CRenderCanvas* canvas = DrawPage();
    ASSERT_NE(canvas, nullptr);
    auto spots = Spots(*canvas);
    using S = std::set<std::pair<uint32_t, uint32_t>>;
    for (auto want : S{{3, 0}, {3, 1}, {3, 18}, {3, 2}, {3, 3}, {3, 4}, {3, 5}, {3, 6}, {3, 7}, {3, 10}})
        EXPECT_TRUE(spots.count(want)) << want.first << "/" << want.second;
    // Each of the four children has all three spots, also where a press would do nothing, as with
    // moving the first one up or the last one down.
    for (uint32_t kind : {0u, 1u, 2u})
        for (uint32_t i = 0; i < 4; ++i) EXPECT_TRUE(spots.count({kind, i})) << kind << "/" << i;
    // 8 and 9 are the previous and next page buttons, not needed while four children fit on one
    // page. 11 to 17 belong to the tweak panel.
    for (uint32_t value : {8u, 9u, 11u, 12u, 13u, 14u, 15u, 16u, 17u})
        EXPECT_FALSE(spots.count({3, value})) << value;
    ASSERT_FALSE(canvas->Vertices().empty());
    // Vertices are kept in drawing order, so the first one shows what lies at the very back.
    EXPECT_EQ(canvas->Vertices()[0].color, Page::kDimColor) << "the dim background first";

    // A left press over a hot spot acts; other buttons are not taken.
    for (const CRenderCanvas::HotRect& r : canvas->HotRects()) {
        if (r.data.code1 != 3 || r.data.value1 != Page::kDimBackground) continue;
        // The page finds the spot under the pointer last set by `MoveTo`, here the middle of the
        // button; the zeros passed to `OnMouseDown` don't say where the press was.
        MoveTo(int((r.minimum.x + r.maximum.x) / 2), int((r.minimum.y + r.maximum.y) / 2));
    }
    EXPECT_FALSE(page.OnMouseDown(ui, overlay, 1, 0, 0));
    EXPECT_TRUE(page.GetDimBackground());
    EXPECT_TRUE(page.OnMouseDown(ui, overlay, 0, 0, 0));
    EXPECT_FALSE(page.GetDimBackground());
    MoveTo(1, 1);
    EXPECT_TRUE(page.OnMouseDown(ui, overlay, 0, 0, 0)) << "a left press is taken even off the buttons";

    // 25 children: two pages.
    for (int i = 0; i < 21; ++i) Movie(a)->CreateEmptyInstance(u"x" + NarrowToWide(std::to_string(i)));
    // A page of the list holds 23 rows: indices 0 to 22 are on the first, 23 and 24 on the second.
    // Only the next button appears here, and only the previous one after paging.
    spots = Spots(*DrawPage());
    EXPECT_TRUE(spots.count({3, 9}));
    EXPECT_FALSE(spots.count({3, 8}));
    EXPECT_TRUE(spots.count({0, 22}));
    EXPECT_FALSE(spots.count({0, 23}));
    page.Press(ui, 3, Page::kNextPage);
    spots = Spots(*DrawPage());
    EXPECT_TRUE(spots.count({3, 8}));
    EXPECT_FALSE(spots.count({3, 9}));
    EXPECT_TRUE(spots.count({0, 23}));
    // The value is the index in the whole draw list, not the row on the page: the second row of
    // page 1 is 24. A press can therefore be carried out without knowing which page was shown.
    EXPECT_TRUE(spots.count({2, 24}));
    EXPECT_FALSE(spots.count({0, 0}));

    // Tweak mode: the tweak panel in place of the browsing panels.
    page.Press(ui, 3, Page::kDimBackground);
    // The dim background was switched off by the mouse press above and on again just now. Its
    // absence in the next drawing therefore comes from tweak mode and not from the switch.
    page.Press(ui, 3, Page::kToggleTweak);
    canvas = DrawPage();
    spots = Spots(*canvas);
    for (uint32_t value = 11; value <= 17; ++value) EXPECT_TRUE(spots.count({3, value})) << value;
    EXPECT_TRUE(spots.count({3, 10}));
    for (auto gone : S{{3, 0}, {3, 1}, {3, 18}, {3, 9}, {0, 23}}) EXPECT_FALSE(spots.count(gone));
    EXPECT_NE(canvas->Vertices()[0].color, Page::kDimColor) << "no dim background while tweaking";

    // Locate blinks: outlined in the first half of every half second.
    page.Press(ui, 3, Page::kToggleLocate);
    // Within each half second, 0.1 falls in the first 0.25 and is outlined; 0.3 falls in the
    // second and isn't.
    double now = 0.1;
    // The clock reads `now` by reference, so assigning to it is enough to move time for the next
    // drawing.
    page.SetClock([&] { return now; });
    const size_t on = DrawPage()->Vertices().size();
    now = 0.3;
    const size_t off = DrawPage()->Vertices().size();
    // Two vertices for each of the four outline lines. The comparison holds only because nothing
    // else on the page changes between the two drawings.
    EXPECT_EQ(on, off + 8) << "four lines";

    // With the root selected tweak mode is forced off.
    page.SetCurrent(ui.GetRootHandle());
    // The list is still on its second page from the paging above. The root's few children are on
    // the first, so without this step index 1 wouldn't be listed.
    page.Press(ui, 3, Page::kPreviousPage);
    DrawPage();
    EXPECT_FALSE(page.GetTweakMode());
    // Read from another drawing, made once tweak mode is known to be off, so that it shows the
    // browsing panels.
    spots = Spots(*DrawPage());
    EXPECT_FALSE(spots.count({3, 1})) << "the root has no Up";
    EXPECT_TRUE(spots.count({0, 1})) << "the root's children are listed";

    // A dead selection falls back to the root.
    page.SetCurrent(c[2]);
    // Removed after it was selected, so the page holds a handle to an instance that is gone. The
    // next drawing has to replace it before using it.
    c[2].Get()->RemoveFromParent(false);
    DrawPage();
    EXPECT_EQ(page.GetCurrent(), ui.GetRootHandle());
    EXPECT_EQ(page.GetName(), u"Instance Tree");
}

}  // namespace
