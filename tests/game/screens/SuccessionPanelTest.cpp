/*
 * Checks that the upgrades panel slides away and reports its closing once, and that a locked unit
 * button reacts to the pointer but not to a press. Set-up builds a small movie library, puts the
 * panel at (200, 100) in a holder screen and hooks its closed event. The tests then call the click
 * handler directly or send mouse input, and step the interface so that slides, frames and removal
 * can happen.
 */
#include "ScreensTestSupport.h"

#include "game/screens/SuccessionPanel.h"

using namespace ZelvEngine;
using namespace screentest;

namespace {

class SuccessionPanelTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // Label order fixes the frame numbers read below, two frames to a label: "disabled", the
        // fourth, covers 7 and 8, and "disabled_over" 9 and 10.
        Load(Movie("panel", {}, {{"ClosedButton", "btn", 10, 10}, {"unit", "unitbtn", 100, 10}}) +
                 Movie("unitbtn", {"over", "down", "leave", "disabled", "disabled_over", "disabled_leave"},
                       {{"face", "hit", 0, 0}}) +
                 Movie("Holder", {}, {}),
             MetaClass("panel", "CSuccessionUpgrades") + MetaClass("unitbtn", "CSuccessionUnitButton") +
                 MetaClass("Holder", "Screen"));
        holder = Open<Screen>(u"Holder");
        ASSERT_NE(holder, nullptr);
        panel = instance_cast<CSuccessionUpgrades>(holder->CreateInstance(u"panel", u"panel").Get());
        ASSERT_NE(panel, nullptr);
        panel->SetPosition(200, 100);
        Step(2);
        panel->GetClosedEvent().Add(QZ::MakeMethodDelegate2(this, &SuccessionPanelTest::OnClosed));
    }
public:
    // The handlers are public because a test body is a derived class, and C++ does not let it take
    // the address of a protected member through the base's name.
    void OnClosed(Handle_IMovie, bool result) { closed.push_back(result); }
    void OnDown(Handle_IMovie, MouseButtons) { ++downs; }

protected:
    Screen* holder = nullptr;
    CSuccessionUpgrades* panel = nullptr;
    std::vector<bool> closed;
    int downs = 0;
};

TEST_F(SuccessionPanelTest, IdlePanelIgnoresItsCloseButtonAndABusyOneSlidesAwayOnce) {
    CButtonControl* close = panel->GetCloseButton();
    ASSERT_NE(close, nullptr);
    EXPECT_TRUE(close->GetEnabled());
    panel->OnButtonClick(close);
    Step(40);
    EXPECT_TRUE(closed.empty());
    EXPECT_FLOAT_EQ(panel->GetY(), 100.0f);

    panel->idle = false;
    panel->OnButtonClick(close);
    EXPECT_TRUE(panel->idle);
    EXPECT_FALSE(close->GetEnabled());
    panel->OnButtonClick(close);  // idle again: no second slide
    // The slide goes 200 down, from 100 to about 300, within 15 steps; 30 more cover the closed
    // event and the panel's removal from the holder.
    Step(15);
    EXPECT_NEAR(panel->GetY(), 300.0f, 25.0f);
    Step(30);
    EXPECT_EQ(closed, (std::vector<bool>{false}));
    EXPECT_EQ(holder->FindChild(u"panel"), nullptr);
}

TEST_F(SuccessionPanelTest, LockedUnitButtonShowsItsLockAndNeverPresses) {
    auto* unit = Find<CSuccessionUnitButton>(*panel, u"unit");
    ASSERT_NE(unit, nullptr);
    unit->MouseDownEvent().Add(QZ::MakeMethodDelegate2(this, &SuccessionPanelTest::OnDown));
    EXPECT_EQ(unit->GetFrame(), 8u);  // "disabled", played to its stop
    float l = 0, t = 0, r = 0, b = 0;
    unit->GetBounds(l, t, r, b);
    MoveTo((l + r) / 2, (t + b) / 2);
    Step();
    EXPECT_GE(unit->GetFrame(), 9u);  // "disabled_over"
    EXPECT_LE(unit->GetFrame(), 10u);
    Click(unit);
    Step();
    EXPECT_EQ(downs, 0);
    unit->unlocked = true;
    Click(unit);
    Step();
    EXPECT_EQ(downs, 1);
}

}  // namespace
