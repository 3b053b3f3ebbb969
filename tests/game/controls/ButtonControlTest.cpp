#include "ControlsTestSupport.h"

#include "game/controls/ToolTip.h"

using namespace ZelvEngine;
using namespace controlstest;

ZELV_DEFINE_RINSTANCECLASS(RecordingBox, Container, ZELV_FACTORY(RecordingBox), u"RecordingBox", nullptr)

namespace {

// Logs the six pointer events of a control.
struct EventLog {
    void Enter(Handle_IMovie) { log.push_back("enter"); }
    void Leave(Handle_IMovie) { log.push_back("leave"); }
    void Over(Handle_IMovie) { ++overs; }
    void Down(Handle_IMovie, MouseButtons b) { log.push_back("down" + std::to_string(b)); }
    void Up(Handle_IMovie, MouseButtons b) { log.push_back("up" + std::to_string(b)); }
    void UpOutside(Handle_IMovie, MouseButtons b) { log.push_back("upoutside" + std::to_string(b)); }
    void Subscribe(CButtonControl& c) {
        c.MouseEnterEvent().Add(QZ::MakeMethodDelegate1(this, &EventLog::Enter));
        c.MouseLeaveEvent().Add(QZ::MakeMethodDelegate1(this, &EventLog::Leave));
        c.MouseOverEvent().Add(QZ::MakeMethodDelegate1(this, &EventLog::Over));
        c.MouseDownEvent().Add(QZ::MakeMethodDelegate2(this, &EventLog::Down));
        c.MouseUpEvent().Add(QZ::MakeMethodDelegate2(this, &EventLog::Up));
        c.MouseUpOutsideEvent().Add(QZ::MakeMethodDelegate2(this, &EventLog::UpOutside));
    }
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(log);
        return out;
    }
    std::vector<std::string> log;
    int overs = 0;  // one per pointer notification while hovering
};

enum class Act { kEnter, kLeave, kPress, kPressRight, kRelease, kEscape, kEnterKey };

class ButtonControlTest : public ControlTest {
protected:
    // A 64 x 48 button at 100, 100 in the recording container, started with the cursor away.
    CButtonControl* MakeButton(const char16_t* definition = u"cbtn", const char16_t* name = u"b") {
        auto* b = Make<CButtonControl>(definition, name, 100, 100, 64, 48, rec);
        MoveTo(0, 0);
        Step();
        if (b) events.Subscribe(*b);
        Played();
        return b;
    }
    // Runs the timeline until it stops (labels end with a stop).
    void Settle() {
        for (int i = 0; i < 10; ++i) Step();
    }
    void Do(Act a) {
        switch (a) {
        case Act::kEnter: MoveTo(120, 120); break;
        case Act::kLeave: MoveTo(400, 400); break;
        case Act::kPress: Down(0); break;
        case Act::kPressRight: Down(1); break;
        case Act::kRelease: Up(0); break;
        case Act::kEscape: Key(27); break;
        case Act::kEnterKey: Key(13); break;
        }
    }
    EventLog events;
};

struct ButtonCase {
    const char* name;
    bool enabled;
    std::vector<Act> actions;
    uint32_t frame;  // where the timeline settles
    bool overs;
    std::vector<std::string> sounds;
    std::vector<std::string> events;
    std::vector<std::string> clicks;
};

}  // namespace

TEST_F(ButtonControlTest, StartsDisabledUntilItsStartEvent) {
    auto* b = Make<CButtonControl>(u"cbtn", u"b", 100, 100, 64, 48, rec);
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(b->GetEnabled());
    Step();
    EXPECT_TRUE(b->GetEnabled());
    EXPECT_EQ(b->GetFrame(), 0u);
    EXPECT_FALSE(b->GetPlaying());
}

TEST_F(ButtonControlTest, StartUnderTheCursorShowsOver) {
    auto* b = Make<CButtonControl>(u"cbtn", u"b", 100, 100, 64, 48, rec);
    ASSERT_NE(b, nullptr);
    MoveTo(164, 148);  // the bottom-right corner counts
    Step();
    EXPECT_EQ(b->GetVisualState(), 1);
    EXPECT_EQ(b->GetFrame(), 1u);
    EXPECT_TRUE(b->GetPlaying());
}

// Pointer and key actions on an enabled and a disabled button: what it shows, what it plays,
// which events fire and whether the container hears a click.
TEST_F(ButtonControlTest, PointerAndKeyTable) {
    using enum Act;
    const Act enter = kEnter, leave = kLeave, press = kPress, pressRight = kPressRight, release = kRelease,
              escape = kEscape, enterKey = kEnterKey;
    // clang-format off
    const ButtonCase cases[] = {
        {"hover", true, {enter}, 2, true, {"button_enter"}, {"enter"}, {}},
        {"hover and leave", true, {enter, leave}, 6, true, {"button_enter"}, {"enter", "leave"}, {}},
        {"click", true, {enter, press, release}, 4, true, {"button_enter", "button_click"},
         {"enter", "down0", "up0"}, {"click b"}},
        {"right press", true, {enter, pressRight}, 2, true, {"button_enter"}, {"enter"}, {}},
        {"press, release outside", true, {enter, press, leave, release}, 6, true, {"button_enter", "button_click"},
         {"enter", "down0", "leave", "upoutside0"}, {}},
        {"escape on a plain button", true, {escape, enterKey}, 0, false, {}, {}, {}},
        {"disabled hover", false, {enter}, 8, false, {}, {}, {}},
        {"disabled click", false, {enter, press, release, leave}, 8, false, {}, {}, {}},
    };
    // clang-format on
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(c.name);
        CButtonControl* b = MakeButton();
        ASSERT_NE(b, nullptr);
        rec->log.clear();
        if (!c.enabled) b->SetEnabled(false);
        for (Act a : c.actions) {
            Do(a);
            Step();
        }
        Settle();
        EXPECT_EQ(b->GetFrame(), c.frame);
        EXPECT_EQ(Played(), c.sounds);
        EXPECT_EQ(events.Take(), c.events);
        EXPECT_EQ(events.overs > 0, c.overs);
        events.overs = 0;
        EXPECT_EQ(rec->log, c.clicks);
        b->RemoveFromParent(true);
        MoveTo(0, 0);
        Step();
    }
}

// The keys click the OK and cancel buttons without asking which screen is on top (the engine
// button refuses here: its container is no screen at all).
TEST_F(ButtonControlTest, EnterAndEscapeClickTheirButtonsWhateverIsOnTop) {
    CButtonControl* ok = MakeButton(u"cbtn", u"okButton");
    CButtonControl* cancel = MakeButton(u"cbtn", u"cancelButton");
    ASSERT_TRUE(ok && cancel);
    Key(13);
    Key(27);
    EXPECT_EQ(rec->log, (std::vector<std::string>{"click okButton", "click cancelButton"}));
    cancel->SetEnabled(false);
    Key(27);
    EXPECT_EQ(rec->log.size(), 2u);
}

TEST_F(ButtonControlTest, EnablingShowsFrameZeroAndLabelsOffKeepTheFrame) {
    // Without a "disabled" label a disabled button shows frame 0, stopped.
    CButtonControl* plain = MakeButton(u"plainbtn", u"p");
    ASSERT_NE(plain, nullptr);
    plain->PlayLabel(u"over");
    plain->SetEnabled(false);
    EXPECT_EQ(plain->GetFrame(), 0u);
    EXPECT_FALSE(plain->GetPlaying());

    CButtonControl* b = MakeButton();
    ASSERT_NE(b, nullptr);
    b->SetFrame(5);
    b->SetLabelsEnabled(false);
    b->SetEnabled(false);
    EXPECT_EQ(b->GetFrame(), 5u);
    b->SetEnabled(true);
    EXPECT_EQ(b->GetFrame(), 5u);
    EXPECT_FALSE(b->PlayLabel(u"over"));
    b->SetLabelsEnabled(true);
    EXPECT_FALSE(b->PlayLabel(u"nosuchlabel"));
    EXPECT_EQ(b->GetFrame(), 5u);
    b->SetEnabled(true);
    EXPECT_EQ(b->GetFrame(), 0u);
}

TEST_F(ButtonControlTest, PlaySoundKinds) {
    CButtonControl* b = MakeButton();
    ASSERT_NE(b, nullptr);
    for (int kind : {0, 1, 2, 3}) b->PlaySound(kind);
    EXPECT_EQ(Played(), (std::vector<std::string>{"button_enter", "button_click"}));
}

TEST_F(ButtonControlTest, PointInInstanceIncludesAllFourEdges) {
    CButtonControl* b = MakeButton();
    ASSERT_NE(b, nullptr);
    struct Case {
        float x, y;
        bool in;
    };
    const Case cases[] = {{100, 100, true},    {164, 148, true},    {100, 148, true},
                          {164, 100, true},    {99.9f, 120, false}, {164.1f, 120, false},
                          {120, 99.9f, false}, {120, 148.1f, false}};
    for (const Case& c : cases) EXPECT_EQ(IsPointInInstance(b, c.x, c.y), c.in) << c.x << "," << c.y;
    EXPECT_FALSE(IsPointInInstance(nullptr, 0, 0));
}

// ---- sliders ----

namespace {

class SliderControlTest : public ControlTest {
protected:
    // A 200 x 20 track at 100, 100 with a 20 x 20 thumb: 180 units of travel.
    template <class T>
    T* MakeSlider(const char16_t* definition) {
        const bool vertical = std::is_same_v<T, CVSliderControl>;
        T* s = Make<T>(definition, u"s", 100, 100, vertical ? 20 : 200, vertical ? 200 : 20, rec);
        if (!s) return nullptr;
        if (Instance_Base* h = s->FindChild(u"_handle")) h->SetClipRect(0, 0, 20, 20);
        MoveTo(0, 0);
        Step();
        Played();
        return s;
    }
    Instance_Movie* Thumb(ISlider* s) {
        return static_cast<Instance_Movie*>(s->GetSliderHandle().AsMovie().Get());
    }
};

}  // namespace

// A drag from one end to the other tells the listener on every step the value changed (not
// only at the release), plays "slider_changed" once on release, and the 11-frame progress
// movie follows the value.
TEST_F(SliderControlTest, DragReportsEveryChangeAndShowsProgress) {
    auto* s = MakeSlider<CSliderControl>(u"cslider");
    ASSERT_NE(s, nullptr);
    auto* progress = static_cast<Instance_Movie*>(s->GetProgress().Get());
    ASSERT_NE(progress, nullptr);
    MoveTo(100, 110);
    Down();
    Step();
    EXPECT_TRUE(rec->values.empty());  // still at 0
    MoveTo(190, 110);                  // local x 90, no half-thumb offset: 50 %
    Step();
    EXPECT_EQ(progress->GetFrame(), 5u);
    Step();  // unchanged: no report
    MoveTo(280, 110);
    Step();
    MoveTo(600, 110);  // past the end: clamped, unchanged again
    Step();
    Up();
    Step();
    // The engine slider's own report at the release comes on top.
    EXPECT_EQ(rec->values, (std::vector<float>{50.0f, 100.0f, 100.0f}));
    EXPECT_EQ(progress->GetFrame(), 10u);
    EXPECT_EQ(Played(), (std::vector<std::string>{"slider_changed"}));
    EXPECT_EQ(s->GetFrame(), 0u);  // the state never shows on the slider's frames
}

TEST_F(SliderControlTest, ThumbPlaysItsLabelsAndVerticalSliderIsSilent) {
    auto* s = MakeSlider<CVSliderControl>(u"cvslider");
    ASSERT_NE(s, nullptr);
    Instance_Movie* thumb = Thumb(s);
    ASSERT_NE(thumb, nullptr);
    MoveTo(110, 110);  // over the thumb at the top
    Step();
    EXPECT_EQ(thumb->GetFrame(), 2u);  // "over", run to its stop
    Down();
    EXPECT_EQ(thumb->GetFrame(), 3u);
    MoveTo(110, 190);  // local y 90: 50 %
    Step();
    EXPECT_FLOAT_EQ(s->GetValue(), 50.0f);
    Up();
    Step();
    EXPECT_EQ(rec->values, (std::vector<float>{50.0f, 50.0f}));
    EXPECT_TRUE(Played().empty());
    // Removing the thumb must not take the slider out of its container.
    thumb->GetParent()->SetFrozen(true);
    thumb->RemoveFromParent(false);
    Step();
    EXPECT_EQ(rec->FindComponent(u"s"), s);
}

// ---- tooltip ----

TEST_F(ControlTest, ToolTipFadesInOverHalfASecondAndEndsOpaque) {
    auto* tip = static_cast<CToolTip*>(rec->CreateEmptyInstance(u"tip", CToolTip::StaticClass()).Get());
    ASSERT_NE(tip, nullptr);
    Step();
    EXPECT_NEAR(tip->GetOpacity(), 1.0f / 30.0f, 1e-4);
    for (int i = 1; i < 15; ++i) Step();
    EXPECT_NEAR(tip->GetOpacity(), 0.5f, 1e-4);
    for (int i = 0; i < 20; ++i) Step();
    EXPECT_FLOAT_EQ(tip->GetOpacity(), 1.0f);

    auto* late = static_cast<CToolTip*>(rec->CreateEmptyInstance(u"late", CToolTip::StaticClass()).Get());
    ASSERT_NE(late, nullptr);
    late->SetDelay(0.1f);
    late->SetOpacity(0.0f);
    for (int i = 0; i < 6; ++i) Step();
    EXPECT_FLOAT_EQ(late->GetOpacity(), 0.0f);
}

// A button disabled under the pointer ignores it; enabled again there it shows frame 0 until the
// pointer next moves, which brings back its hover look, and a click without a move still counts.
// A press begun while it was disabled is no click.
TEST_F(ButtonControlTest, DisabledUnderThePointerAndEnabledAgain) {
    CButtonControl* b = MakeButton();
    ASSERT_NE(b, nullptr);
    rec->log.clear();
    Do(Act::kEnter);
    Settle();
    EXPECT_EQ(b->GetFrame(), 2u);
    EXPECT_EQ(events.Take(), std::vector<std::string>{"enter"});
    Played();

    b->SetEnabled(false);
    MoveTo(130, 130);
    Do(Act::kPress);
    Step();
    Do(Act::kRelease);
    Settle();
    EXPECT_EQ(b->GetFrame(), 8u);  // "disabled" whatever the pointer did
    EXPECT_TRUE(Played().empty());
    EXPECT_TRUE(events.Take().empty());

    b->SetEnabled(true);
    Settle();
    EXPECT_EQ(b->GetFrame(), 0u);
    EXPECT_EQ(b->GetVisualState(), 1);
    MoveTo(125, 125);
    Settle();
    EXPECT_EQ(b->GetFrame(), 2u);
    Played();
    events.Take();

    b->SetEnabled(false);
    b->SetEnabled(true);
    Do(Act::kPress);
    Step();
    Do(Act::kRelease);
    Settle();
    EXPECT_EQ(rec->log, std::vector<std::string>{"click b"});

    b->SetEnabled(false);
    Do(Act::kPress);
    Step();
    b->SetEnabled(true);
    Do(Act::kRelease);
    Settle();
    EXPECT_EQ(rec->log.size(), 1u);

    // Left while disabled: enabled again away from the pointer it shows frame 0 and hovers
    // only once the pointer comes back.
    b->SetEnabled(false);
    Do(Act::kLeave);
    Step();
    b->SetEnabled(true);
    Settle();
    EXPECT_EQ(b->GetFrame(), 0u);
    EXPECT_EQ(b->GetVisualState(), 0);
    events.Take();
    Do(Act::kEnter);
    Settle();
    EXPECT_EQ(b->GetFrame(), 2u);
    EXPECT_EQ(events.Take(), std::vector<std::string>{"enter"});
}
