#include "WidgetTestSupport.h"
#include "engine/scene/TextInstance.h"
#include "engine/ui/WidgetText.h"

#include <cmath>

using namespace ZelvEngine;
using namespace widgettest;

namespace {

struct Reports : SliderListener {
    void OnSliderChanged(ISlider* s) override { values.push_back(s->GetValue()); }
    std::vector<float> values;
};

class SliderTest : public WidgetTest {
protected:
    // A 200 x 20 slider at 100, 100 with a 20 x 20 handle: the handle travels 180 pixels.
    template <class T = Slider>
    T* MakeSlider(const char16_t* definition = u"slider", float track = 200, float handle = 20) {
        const bool vertical = std::is_same_v<T, VSlider>;
        T* s = Make<T>(definition, u"s", 100, 100, vertical ? 20 : track, vertical ? track : 20);
        if (!s) return nullptr;
        Instance_Base* h = s->FindChild(u"_handle");
        EXPECT_NE(h, nullptr);
        if (h) h->SetClipRect(0, 0, handle, handle);
        MoveTo(0, 0);
        Step();
        s->SetListener(&reports);
        Sounds();
        return s;
    }
    Instance_Movie* Knob(ISlider* s) {
        return static_cast<Instance_Movie*>(s->GetSliderHandle().AsMovie().Get());
    }
    Reports reports;
};

TEST_F(SliderTest, SliderSetValueRangeAndHandlePlacement) {
    Slider* s = MakeSlider();
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s->GetTrackLength(), 200.0f);
    EXPECT_FLOAT_EQ(s->GetHandleLength(), 20.0f);
    struct Case {
        float value;
        float expectValue;
        float expectX;
    };
    const Case cases[] = {{50, 50, 90}, {-1, 50, 90},    {101, 50, 90},
                          {0, 0, 0},    {100, 100, 180}, {NAN, 100, 180}};
    for (const Case& c : cases) {
        s->SetValue(c.value);
        EXPECT_FLOAT_EQ(s->GetValue(), c.expectValue) << c.value;
        EXPECT_FLOAT_EQ(Knob(s)->GetX(), c.expectX) << c.value;
    }
    EXPECT_TRUE(reports.values.empty());  // setting the value reports nothing
}

// A drag follows the pointer every step, clamps past either end and reports once, on the
// release, with the final value, whether the release is over the slider or elsewhere.
TEST_F(SliderTest, SliderDragReportsOnceOnRelease) {
    Slider* s = MakeSlider();
    ASSERT_NE(s, nullptr);
    MoveTo(110, 110);
    EXPECT_EQ(Knob(s)->GetFrame(), 1u);  // the state shows on the handle
    EXPECT_EQ(s->GetFrame(), 0u);
    Down();
    EXPECT_TRUE(s->IsDragging());
    EXPECT_EQ(Knob(s)->GetFrame(), 2u);
    MoveTo(200, 110);  // local x 100, less half the handle: 90 of 180
    Step();
    EXPECT_FLOAT_EQ(s->GetValue(), 50.0f);
    MoveTo(900, 400);  // far right and off the slider
    Step();
    EXPECT_FLOAT_EQ(s->GetValue(), 100.0f);
    EXPECT_EQ(Knob(s)->GetFrame(), 2u);  // leaving while pressed keeps the pressed look
    EXPECT_TRUE(reports.values.empty());
    Up();  // outside
    EXPECT_EQ(reports.values, (std::vector<float>{100.0f}));
    EXPECT_FALSE(s->IsDragging());
    EXPECT_EQ(Knob(s)->GetFrame(), 0u);
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"slider sound", "slider sound"}));

    // Released over the slider, after dragging past the left end.
    MoveTo(150, 110);
    Down();
    MoveTo(0, 110);
    Step();
    EXPECT_FLOAT_EQ(s->GetValue(), 0.0f);
    MoveTo(126, 105);  // 26 - 10 = 16 of 180
    Step();
    Up();
    EXPECT_EQ(reports.values.size(), 2u);
    EXPECT_NEAR(reports.values.back(), 16.0f * 100.0f / 180.0f, 1e-4);
    EXPECT_EQ(Knob(s)->GetFrame(), 1u);
    Step();
    EXPECT_EQ(reports.values.size(), 2u);
}

// Any left release ends a drag, also one that did not begin in the hover state; disabling a
// slider ends its drag. Neither reports.
TEST_F(SliderTest, SliderDragAlwaysEndsOnRelease) {
    Slider* s = MakeSlider();
    ASSERT_NE(s, nullptr);
    s->SetValue(50);
    MoveTo(110, 110);
    s->SetVisualState(0);  // the press does not begin in the hover state
    Down();
    EXPECT_TRUE(s->IsDragging());
    MoveTo(900, 400);
    Up();  // outside
    EXPECT_FALSE(s->IsDragging());
    const float after = s->GetValue();
    MoveTo(100, 110);
    Step();
    EXPECT_FLOAT_EQ(s->GetValue(), after);

    MoveTo(200, 110);
    Down();
    ASSERT_TRUE(s->IsDragging());
    s->SetEnabled(false);
    EXPECT_FALSE(s->IsDragging());
    MoveTo(120, 110);
    Step();
    EXPECT_FLOAT_EQ(s->GetValue(), after);
    Up();
    EXPECT_TRUE(reports.values.empty());
}

// A track no longer than its handle has no range: the handle stays at the start and a drag
// leaves the value alone (never a value outside 0 to 100).
TEST_F(SliderTest, SliderWithoutRangeKeepsItsValue) {
    Slider* s = MakeSlider(u"slider", 20, 20);
    ASSERT_NE(s, nullptr);
    s->SetValue(40);
    EXPECT_FLOAT_EQ(s->GetValue(), 40.0f);
    EXPECT_FLOAT_EQ(Knob(s)->GetX(), 0.0f);
    MoveTo(105, 105);
    Down();
    MoveTo(300, 105);
    Step();
    Up();
    EXPECT_FLOAT_EQ(s->GetValue(), 40.0f);
    ASSERT_EQ(reports.values.size(), 1u);
    EXPECT_FLOAT_EQ(reports.values[0], 40.0f);
}

TEST_F(SliderTest, SliderVerticalFollowsY) {
    VSlider* s = MakeSlider<VSlider>(u"vslider");
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s->GetTrackLength(), 200.0f);
    EXPECT_EQ(instance_cast<Slider>(static_cast<Instance_Base*>(s)), nullptr);
    s->SetValue(100);
    EXPECT_FLOAT_EQ(Knob(s)->GetY(), 180.0f);
    MoveTo(110, 110);
    Down();
    MoveTo(110, 200);
    Step();
    Up();
    EXPECT_EQ(reports.values, (std::vector<float>{50.0f}));
}

float SevenPixelsEach(Instance_Base&, WStringView text) { return 7.0f * static_cast<float>(text.size()); }

class TextFieldTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        SetWidgetTextMeasurer(&SevenPixelsEach);
        platform::os::SetKeyStateOverride(true, false, false);
        platform::os::SetCapsLockOverride(true, false);
    }
    TextField* MakeField(const char16_t* name, float y) {
        TextField* f = Make<TextField>(u"field", name, 100, y, 120, 20);
        return f;
    }
    Instance_Movie* Caret(TextField* f) {
        return static_cast<Instance_Movie*>(f->GetCaret().AsMovie().Get());
    }
};

// The editing keys, one table: each row is a key (with Shift and Caps Lock), the text and
// caret after it, and whether "tf_click" plays.
TEST_F(TextFieldTest, TextFieldKeys) {
    TextField* f = MakeField(u"f", 100);
    ASSERT_NE(f, nullptr);
    Step();
    Click(110, 110);
    ASSERT_TRUE(f->IsFocused());
    Sounds();
    struct Row {
        uint16_t key;
        bool shift, caps;
        const char* text;
        int32_t caret;
        bool sound;
    };
    const Row rows[] = {
        {'H', false, false, "h", 1, true},
        {'I', true, false, "hI", 2, true},
        {'J', true, true, "hIj", 3, true},  // Caps Lock and Shift cancel out
        {'K', false, true, "hIjK", 4, true},
        {'1', true, false, "hIjK1", 5, true},   // digits are not shifted
        {97, false, false, "hIjK11", 6, true},  // keypad 1
        {32, false, false, "hIjK11 ", 7, true},
        {116, false, false, "hIjK11 ", 7, false},  // F5 inserts nothing
        {107, false, false, "hIjK11 ", 7, false},  // keypad +
        {190, false, false, "hIjK11 ", 7, false},  // punctuation
        {36, false, false, "hIjK11 ", 0, true},    // Home
        {8, false, false, "hIjK11 ", 0, true},     // Backspace at the start
        {37, false, false, "hIjK11 ", 0, true},    // Left at the start
        {46, false, false, "IjK11 ", 0, true},     // Delete
        {39, false, false, "IjK11 ", 1, true},     // Right
        {'Z', false, false, "IzjK11 ", 2, true},   // inserts at the caret
        {35, false, false, "IzjK11 ", 7, true},    // End
        {39, false, false, "IzjK11 ", 7, true},    // Right at the end
        {46, false, false, "IzjK11 ", 7, true},    // Delete at the end
        {8, false, false, "IzjK11", 6, true},
    };
    for (const Row& r : rows) {
        platform::os::SetKeyStateOverride(true, r.shift, false);
        platform::os::SetCapsLockOverride(true, r.caps);
        Key(r.key);
        EXPECT_EQ(WideToNarrow(f->GetText()), r.text) << "key " << r.key;
        EXPECT_EQ(f->GetCaretIndex(), r.caret) << "key " << r.key;
        EXPECT_FLOAT_EQ(Caret(f)->GetX(), 7.0f * static_cast<float>(r.caret) + 3.0f) << "key " << r.key;
        EXPECT_EQ(Sounds().size(), r.sound ? 1u : 0u) << "key " << r.key;
    }
}

// The maximum of 15 lets a 16th character in and refuses the 17th (without a sound); other
// keys still work at 16.
TEST_F(TextFieldTest, TextFieldMaximumLength) {
    TextField* f = MakeField(u"f", 100);
    ASSERT_NE(f, nullptr);
    Step();
    EXPECT_EQ(f->GetMaxLength(), 15);
    f->SetText(u"abcdefghijklmno");
    EXPECT_EQ(f->GetCaretIndex(), 15);
    Click(110, 110);
    Sounds();
    Key('P');
    EXPECT_EQ(f->GetText(), u"abcdefghijklmnop");
    Key('Q');
    EXPECT_EQ(f->GetText(), u"abcdefghijklmnop");
    EXPECT_EQ(Sounds().size(), 1u);
    Key(37);
    Key(8);
    EXPECT_EQ(f->GetText(), u"abcdefghijklmnp");
    EXPECT_EQ(f->GetCaretIndex(), 14);
    EXPECT_EQ(Sounds().size(), 2u);
}

// The text lives in the "text" child: text written there by other code is what the field
// reads and what typing edits.
TEST_F(TextFieldTest, TextFieldEditsTheTextOfItsTextChild) {
    TextField* f = MakeField(u"f", 100);
    ASSERT_NE(f, nullptr);
    Step();
    auto* child = instance_cast<Instance_Text>(f->GetTextChild().Get());
    ASSERT_NE(child, nullptr);
    child->SetText(u"abc");
    EXPECT_EQ(f->GetText(), u"abc");
    Click(110, 110);
    Key(35);  // End
    EXPECT_EQ(f->GetCaretIndex(), 3);
    Key('D');
    EXPECT_EQ(child->GetText(), u"abcd");
    Key(36);  // Home
    Key(46);  // Delete
    EXPECT_EQ(f->GetText(), u"bcd");
    EXPECT_EQ(child->GetText(), u"bcd");
    f->SetText(u"xy");
    EXPECT_EQ(child->GetText(), u"xy");
}

// Keys reach a field only while it holds the focus; a click on a second field moves the focus
// and hides the first one's caret; a click elsewhere in the container clears it; disabling a
// focused field gives the focus up.
TEST_F(TextFieldTest, TextFieldFocus) {
    TextField* a = MakeField(u"a", 100);
    TextField* b = MakeField(u"b", 200);
    ASSERT_TRUE(a && b);
    Step();
    EXPECT_FALSE(Caret(a)->GetVisible());
    Key('A');
    EXPECT_TRUE(a->GetText().empty());
    Click(110, 110);
    EXPECT_TRUE(Caret(a)->GetVisible());
    EXPECT_TRUE(Caret(a)->GetPlaying());
    Key('A');
    Click(110, 210);
    EXPECT_FALSE(a->IsFocused());
    EXPECT_FALSE(Caret(a)->GetVisible());
    EXPECT_FALSE(Caret(a)->GetPlaying());
    EXPECT_EQ(box->GetFocusedComponent(), b);
    Key('B');
    EXPECT_EQ(a->GetText(), u"a");
    EXPECT_EQ(b->GetText(), u"b");

    // Hovering changes the frame but not the caret's place.
    const float caretX = Caret(b)->GetX();
    MoveTo(115, 215);
    EXPECT_EQ(b->GetFrame(), 1u);
    EXPECT_FLOAT_EQ(Caret(b)->GetX(), caretX);
    MoveTo(600, 600);
    EXPECT_EQ(b->GetFrame(), 0u);

    Click(600, 600);  // on the container only
    EXPECT_EQ(box->GetFocusedComponent(), nullptr);
    Click(110, 210);
    b->SetEnabled(false);
    EXPECT_FALSE(b->IsFocused());
    EXPECT_EQ(box->GetFocusedComponent(), nullptr);
    b->SetEnabled(true);
    Key('C');
    EXPECT_EQ(b->GetText(), u"b");
}

// Without a "text" child the field ignores keys and reads as empty; without a "bar" it works
// without a caret.
TEST_F(TextFieldTest, TextFieldWithoutChildren) {
    auto* bare =
        instance_cast<TextField>(box->CreateInstance(u"btn", u"bare", TextField::StaticClass()).Get());
    ASSERT_NE(bare, nullptr);
    bare->SetClipRect(0, 0, 50, 20);
    bare->SetPosition(400, 100);
    Step();
    Click(410, 110);
    EXPECT_TRUE(bare->IsFocused());
    Sounds();
    Key('A');
    bare->SetText(u"xyz");
    EXPECT_TRUE(bare->GetText().empty());
    EXPECT_TRUE(Sounds().empty());
}

using PanelTest = WidgetTest;
using BitmapNumberTest = WidgetTest;

TEST_F(PanelTest, PanelCentresInFloats) {
    Button* under = Make<Button>(u"btn", u"under", 0, 0, 64, 48, Root());  // drawn below the panel
    auto* p = Make<Panel>(u"panel", u"p", 0, 0, 101, 51, Root());
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->GetEatingMouse());
    p->CenterBox(100, 50, 200, 100);
    EXPECT_FLOAT_EQ(p->GetX(), 462.0f);
    EXPECT_FLOAT_EQ(p->GetY(), 359.0f);
    p->Center();
    EXPECT_FLOAT_EQ(p->GetX(), 461.5f);
    EXPECT_FLOAT_EQ(p->GetY(), 358.5f);
    p->CenterIn(24, 68);
    EXPECT_FLOAT_EQ(p->GetX(), (1024.0f - 24.0f) * 0.5f + 24.0f - 50.5f);
    EXPECT_FLOAT_EQ(p->GetY(), (768.0f - 68.0f) * 0.5f + 68.0f - 25.5f);
    p->SetPanelPosition(3.25f, 4.75f);
    EXPECT_FLOAT_EQ(p->GetX(), 3.25f);

    // Nothing below a panel is hovered: a button under it keeps its normal frame.
    p->SetPosition(0, 0);
    MoveTo(500, 500);
    Step();
    MoveTo(10, 10);
    EXPECT_EQ(ui.GetHoverList().size(), 1u);
    EXPECT_EQ(under->GetFrame(), 0u);
}

TEST_F(BitmapNumberTest, BitmapNumberCollectsDigitsUpToTheFirstGap) {
    auto* n = instance_cast<BitmapNumber>(Root()->CreateInstance(u"number", u"n").Get());
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->GetDigitCount(), 0);
    Step();
    ASSERT_EQ(n->GetDigitCount(), 3);  // digit_3 is missing, so digit_4 is not taken
    for (int i = 0; i < 3; ++i) {
        const BitmapNumber::Digit& d = n->GetDigits()[i];
        EXPECT_EQ(d.movie.Get(), n->FindChild(u"digit_" + NarrowToWide(std::to_string(i))));
        ASSERT_NE(d.minus.Get(), nullptr);
        ASSERT_NE(d.point.Get(), nullptr);
        EXPECT_FALSE(d.minus.Get()->GetVisible());
        EXPECT_FALSE(d.point.Get()->GetVisible());
    }
    auto* fifth = static_cast<Instance_Movie*>(n->FindChild(u"digit_4"));
    ASSERT_NE(fifth, nullptr);
    EXPECT_TRUE(fifth->FindChild(u"minus")->GetVisible());
    // Without a first digit there are none.
    auto* none =
        instance_cast<BitmapNumber>(Root()->CreateEmptyInstance(u"none", BitmapNumber::StaticClass()).Get());
    ASSERT_NE(none, nullptr);
    Step();
    EXPECT_EQ(none->GetDigitCount(), 0);
}

}  // namespace

// The text a widget shows reaches its child only when that child is a text instance.
TEST(WidgetText, TextReachesTextChildrenOnly) {
    RObject* made = RClassRegistry::Find("Instance_Text")->Create();
    auto* text = instance_cast<Instance_Text>(made);
    ASSERT_NE(text, nullptr);
    SetWidgetTextMeasurer(nullptr);
    SetWidgetChildText(*text, u"abc");
    EXPECT_EQ(text->GetText(), u"abc");
    EXPECT_EQ(MeasureWidgetChildText(*text, u"abc"), 0.0f);  // a plain text instance has no font
    RObject::Destroy(made);

    RObject* movieObj = RClassRegistry::Find("Instance_Movie")->Create();
    auto* movie = instance_cast<Instance_Base>(movieObj);
    ASSERT_NE(movie, nullptr);
    SetWidgetChildText(*movie, u"abc");  // nothing to show it on: ignored
    EXPECT_EQ(MeasureWidgetChildText(*movie, u"abc"), 0.0f);
    RObject::Destroy(movieObj);
}
