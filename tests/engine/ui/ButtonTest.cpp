#include "WidgetTestSupport.h"

using namespace ZelvEngine;
using namespace widgettest;

namespace {

struct Listener : ButtonListener, CheckBoxListener, RadioButtonListener {
    void OnButtonClick(Button* b) override { log.push_back("click " + WideToNarrow(b->GetName())); }
    void OnCheckBoxChanged(CheckBox* c) override {
        log.push_back("check " + WideToNarrow(c->GetName()) + (c->IsChecked() ? " on" : " off"));
    }
    void OnRadioButtonSelected(RadioButton* r) override {
        log.push_back("radio " + WideToNarrow(r->GetName()) + (r->IsChecked() ? " checked" : " unchecked"));
    }
    std::vector<std::string> log;
};

// A container that records what its widgets report.
class RecordingContainer : public Container {
    ZELV_DECLARE_RINSTANCECLASS(RecordingContainer)
    void OnButtonClick(Button* b) override { log.push_back("container click " + WideToNarrow(b->GetName())); }
    std::vector<std::string> log;
};

}  // namespace

ZELV_DEFINE_RINSTANCECLASS(RecordingContainer, Container, ZELV_FACTORY(RecordingContainer),
                           u"RecordingContainer", nullptr)

namespace {

using ButtonTest = WidgetTest;
using CheckBoxTest = WidgetTest;
using RadioTest = WidgetTest;

// Pointer sequences over a button at 100, 100 (64 x 48): the states they pass through, whether
// they click and whether the click sound plays.
TEST_F(ButtonTest, ButtonPointerSequences) {
    struct Case {
        const char* what;
        std::vector<std::string> steps;  // "in", "out", "down", "up"
        std::vector<int32_t> frames;     // the frame after each step
        bool clicks;
    };
    const Case cases[] = {
        {"click", {"in", "down", "up"}, {1, 2, 1}, true},
        {"press, drag out, release", {"in", "down", "out", "up"}, {1, 2, 2, 0}, false},
        {"press, out and back, release", {"in", "down", "out", "in", "up"}, {1, 2, 2, 1, 1}, false},
        {"release without a press", {"in", "up"}, {1, 1}, false},
        {"enter and leave", {"in", "out"}, {1, 0}, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        const WString name = u"b" + NarrowToWide(std::to_string(n++));
        Button* b = Make<Button>(u"btn", name.c_str(), 100, 100);
        Listener listener;
        MoveTo(0, 0);
        Step();
        b->SetListener(&listener);  // after the start, so the container's wiring is replaced
        Sounds();
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const std::string& s = c.steps[i];
            if (s == "in") MoveTo(110, 110);
            if (s == "out") MoveTo(500, 500);
            if (s == "down") Down();
            if (s == "up") Up();
            EXPECT_EQ(b->GetFrame(), static_cast<uint32_t>(c.frames[i])) << c.what << " step " << i;
        }
        EXPECT_EQ(listener.log, c.clicks ? std::vector<std::string>{"click " + WideToNarrow(name)}
                                         : std::vector<std::string>{})
            << c.what;
        EXPECT_EQ(Sounds(), c.clicks ? std::vector<std::string>{"button sound"} : std::vector<std::string>{})
            << c.what;
        b->DeleteSelf();
        Step();
    }
}

// A button that starts in a container reports to it; without a listener the click still
// changes the state and plays; a right click does nothing; a disabled button is not hovered.
TEST_F(ButtonTest, ButtonReportsToItsContainerAndOnlyTheLeftButtonClicks) {
    auto* rc = static_cast<RecordingContainer*>(
        Root()->CreateEmptyInstance(u"rc", RecordingContainer::StaticClass()).Get());
    rc->SetClipRect(0, 0, 1024, 768);
    rc->SetPosition(0, 0);
    Button* b = Make<Button>(u"btn", u"go", 100, 100, 64, 48, rc);
    // A button whose parent is a plain movie has no container.
    auto* plain = static_cast<Instance_Movie*>(box->CreateEmptyInstance(u"plain").Get());
    Button* loose = Make<Button>(u"btn", u"loose", 300, 100, 64, 48, plain);
    Step();
    EXPECT_EQ(b->GetListener(), static_cast<ButtonListener*>(rc));
    EXPECT_EQ(loose->GetListener(), nullptr);
    MoveTo(110, 110);
    Down(1);
    Up(1);
    EXPECT_EQ(b->GetFrame(), 1u);
    Down();
    Up();
    EXPECT_EQ(rc->log, (std::vector<std::string>{"container click go"}));

    Click(310, 110);  // no listener: still clicks
    EXPECT_EQ(loose->GetFrame(), 1u);
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"button sound", "button sound"}));

    b->SetEnabled(false);
    EXPECT_EQ(b->GetFrame(), 2u);  // the pressed frame doubles as the disabled look
    MoveTo(0, 0);
    Click(110, 110);
    EXPECT_EQ(rc->log.size(), 1u);
    EXPECT_TRUE(Sounds().empty());
}

// A button centred on its origin, disabled and enabled again under a pointer that stays in its
// upper-left quarter (as after a page turn), takes the next click.
TEST_F(ButtonTest, ACentredButtonReEnabledUnderThePointerTakesTheNextClick) {
    Button* b = Make<Button>(u"btn", u"next", 100, 100);
    b->SetClipRect(-32, -24, 64, 48);
    Listener listener;
    MoveTo(80, 90);
    Step();
    b->SetListener(&listener);
    b->SetEnabled(false);
    b->SetEnabled(true);
    EXPECT_EQ(b->GetVisualState(), 1);
    Down();
    Up();
    EXPECT_EQ(listener.log, (std::vector<std::string>{"click next"}));
}

// Enter clicks OK buttons and Escape cancel buttons only while their container is the topmost
// modal screen; no container and no modal screen count as the same.
TEST_F(ButtonTest, ButtonEnterAndEscapeFollowTheTopModalScreen) {
    _ScreenMgr screens(ui);
    Step();  // the dialog layer starts
    Button* freeOk = Make<Button>(u"btn", u"okButton", 600, 600, 64, 48, Root());
    Listener listener;
    Step();
    freeOk->SetListener(&listener);
    EXPECT_TRUE(freeOk->IsOkButton());
    Key(Button::kKeyEnter);  // no modal screen: the loose OK button clicks
    EXPECT_EQ(listener.log, (std::vector<std::string>{"click okButton"}));

    Screen* lower = instance_cast<Screen>(screens.CreateScreen(u"dialog", u"lower", true, true).Get());
    Screen* upper = instance_cast<Screen>(screens.CreateScreen(u"dialog", u"upper", true, true).Get());
    ASSERT_NE(lower, nullptr);
    ASSERT_NE(upper, nullptr);
    Step();
    auto wire = [&](Screen* s, const char16_t* name) {
        auto* b = instance_cast<Button>(s->FindChild(name));
        EXPECT_NE(b, nullptr);
        if (b) b->SetListener(&listener);
        return b;
    };
    wire(lower, u"okButton");
    Button* upperOk = wire(upper, u"okButton");
    Button* upperCancel = wire(upper, u"cancelButton");
    ASSERT_TRUE(upperCancel && upperCancel->IsCancelButton());
    listener.log.clear();
    Key(Button::kKeyEnter);
    EXPECT_EQ(listener.log, (std::vector<std::string>{"click okButton"}));
    EXPECT_EQ(upperOk->GetFrame(), 1u);
    Key(Button::kKeyEscape);
    EXPECT_EQ(listener.log, (std::vector<std::string>{"click okButton", "click cancelButton"}));
    Key(65);  // other keys do nothing
    EXPECT_EQ(listener.log.size(), 2u);

    // A disabled OK button shows the pressed frame for Enter but does not click.
    upperOk->SetEnabled(false);
    listener.log.clear();
    Key(Button::kKeyEnter);
    EXPECT_TRUE(listener.log.empty());
    EXPECT_EQ(upperOk->GetVisualState(), 2);
}

TEST_F(CheckBoxTest, CheckBoxTogglesOnAReleaseInTheHoverState) {
    CheckBox* six = Make<CheckBox>(u"check6", u"six", 100, 100);
    CheckBox* marked = Make<CheckBox>(u"checkmark", u"marked", 300, 100);
    Listener listener;
    Step();
    six->SetListener(&listener);
    marked->SetListener(&listener);
    Instance_Base* mark = marked->FindChild(u"_check");
    ASSERT_NE(mark, nullptr);
    EXPECT_FALSE(mark->GetVisible());

    // Without "_check" the checked look is frame state + 3.
    MoveTo(110, 110);
    EXPECT_EQ(six->GetFrame(), 1u);
    Down();
    EXPECT_EQ(six->GetFrame(), 1u);  // no press handling
    Up();
    EXPECT_TRUE(six->IsChecked());
    EXPECT_EQ(six->GetFrame(), 4u);
    MoveTo(500, 500);
    EXPECT_EQ(six->GetFrame(), 3u);
    Click(110, 110);
    EXPECT_FALSE(six->IsChecked());
    EXPECT_EQ(six->GetFrame(), 1u);

    // With "_check" the mark shows the checked state and the frame stays the state.
    Click(310, 110);
    EXPECT_TRUE(marked->IsChecked());
    EXPECT_TRUE(mark->GetVisible());
    EXPECT_EQ(marked->GetFrame(), 1u);

    // A release that follows a press elsewhere still toggles.
    MoveTo(500, 500);
    Down();
    MoveTo(310, 110);
    Up();
    EXPECT_FALSE(marked->IsChecked());
    EXPECT_EQ(listener.log, (std::vector<std::string>{"check six on", "check six off", "check marked on",
                                                      "check marked off"}));
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"check sound", "check sound"}));  // "marked" maps none

    // SetChecked tells nobody.
    six->SetChecked(true);
    EXPECT_EQ(listener.log.size(), 4u);
    EXPECT_EQ(six->GetFrame(), 3u);
}

// The listener hears the radio button still unchecked; exactly one member ends checked; a
// checked radio button ignores clicks, without a sound.
TEST_F(RadioTest, RadioGroupSelectsOne) {
    auto* rc = static_cast<Container*>(Root()->CreateEmptyInstance(u"group", Container::StaticClass()).Get());
    rc->SetClipRect(0, 0, 1024, 768);
    struct GroupListener : Listener {
        Container* group = nullptr;
    } listener;
    RadioButton* r[3] = {
        Make<RadioButton>(u"radio", u"r0", 0, 100, 64, 48, rc),
        Make<RadioButton>(u"radio", u"r1", 100, 100, 64, 48, rc),
        Make<RadioButton>(u"radio", u"r2", 200, 100, 64, 48, rc),
    };
    Step();
    ASSERT_EQ(rc->GetRadioGroupSize(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(r[i]->GetGroupIndex(), i);
        EXPECT_EQ(r[i]->GetListener(), static_cast<RadioButtonListener*>(rc));
        r[i]->SetListener(&listener);
    }
    auto checked = [&] {
        std::string s;
        for (RadioButton* b : r) s += b->IsChecked() ? "x" : "-";
        return s;
    };
    Click(110, 110);
    EXPECT_EQ(checked(), "-x-");
    EXPECT_EQ(r[1]->GetFrame(), 4u);  // hover + checked offset
    Click(210, 110);
    EXPECT_EQ(checked(), "--x");
    Sounds();
    listener.log.clear();
    Click(210, 110);  // already checked: nothing at all
    EXPECT_EQ(checked(), "--x");
    EXPECT_TRUE(listener.log.empty());
    EXPECT_TRUE(Sounds().empty());
    Click(10, 110);
    EXPECT_EQ(listener.log, (std::vector<std::string>{"radio r0 unchecked"}));
    EXPECT_EQ(checked(), "x--");
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"radio sound"}));

    // From code, without the pointer: the state it had comes back.
    MoveTo(500, 500);
    r[1]->PerformClick(0);
    EXPECT_EQ(checked(), "-x-");
    EXPECT_EQ(r[1]->GetVisualState(), 0);
    EXPECT_EQ(r[1]->GetFrame(), 3u);

    // A removed member leaves the group.
    r[0]->DeleteSelf();
    Step();
    EXPECT_EQ(rc->GetRadioGroup().size(), 2u);
    r[2]->PerformClick(0);
    EXPECT_EQ(r[1]->IsChecked(), false);
    EXPECT_EQ(r[2]->IsChecked(), true);
}

}  // namespace
