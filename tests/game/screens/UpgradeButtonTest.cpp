#include "ScreensTestSupport.h"

#include "game/core/GameData.h"
#include "game/core/GameServices.h"
#include "game/screens/UpgradeButton.h"

using namespace ZelvEngine;
using namespace screentest;

namespace {

UpgradeDef Upgrade(const char16_t* main, uint32_t cost) {
    UpgradeDef u;
    u.mainElement.name = main;
    u.cost0 = cost;
    return u;
}

// An island with the button of location 1 at (100, 100), its glow, its sparkle places and the
// art of the location's two upgrades.
class UpgradeButtonTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        GetSettings().currentProfileName = u"P";
        PlayerProfile& p = GetCurrentProfile();
        for (uint32_t l = 1; l <= 4; ++l) p.upgrades[l] = 0;
        p.resources = {50.0f, 0.0f, 0.0f};
        GetGameData().Clear();
        GetGameData().upgrades[1].upgrades = {Upgrade(u"up1", 10), Upgrade(u"up2", 100)};
        Load(Movie("upbtn", {"over", "down", "leave", "disabled", "blink"}, {{"face", "hit", 0, 0}, {"ColorObject", "glow", 0, 0}}) +
                 Movie("glow", {"show", "hide"}, {}) + Movie("efect", {}, {{"place1", "label", 0, 0}, {"place2", "label", 0, 0}}) +
                 Movie("art", {"show", "hide"}, {}) +
                 Movie("Island", {}, {{"UpgradeButton1", "upbtn", 100, 100}, {"UpgradeButton1efect", "efect", 0, 0},
                                      {"up1", "art", 300, 300}, {"up2", "art", 400, 300}}),
             MetaClass("upbtn", "CUpgradeButton") + MetaClass("Island", "Screen"));
        island = Open<Screen>(u"Island");
        ASSERT_NE(island, nullptr);
        Step(2);
        button = Find<CUpgradeButton>(*island, u"UpgradeButton1");
        ASSERT_NE(button, nullptr);
        button->location = 1;
        button->SetEnabled(true);
        button->InitPlaces();
    }
    void TearDown() override {
        GetGameData().Clear();
        ScreenTest::TearDown();
    }
    void Enter() {
        MoveTo(110, 110);
        Step();
    }
    void Leave() {
        MoveTo(1000, 760);
        Step();
    }
    Instance_Movie* Art(const char16_t* name) { return Find<Instance_Movie>(*island, name); }

    Screen* island = nullptr;
    CUpgradeButton* button = nullptr;
};

TEST_F(UpgradeButtonTest, GlowFollowsTheBalanceRuleAndPreviewFadesTheNextUpgrade) {
    auto* glow = Find<Instance_Movie>(*button, u"ColorObject");
    // Location 1 ahead of location 2: refused, no glow and no preview.
    GetCurrentProfile().upgrades[1] = 1;
    button->UpdateGlow(false);
    EXPECT_FALSE(button->IsGlowShown());
    Enter();
    EXPECT_FALSE(button->GetPreview().IsValid());
    Leave();

    GetCurrentProfile().upgrades[1] = 0;
    button->UpdateGlow(true);  // off wins
    EXPECT_FALSE(button->IsGlowShown());
    button->UpdateGlow(false);
    EXPECT_TRUE(button->IsGlowShown());
    EXPECT_EQ(glow->GetFrame(), 1u);  // "show"

    sound.Take();
    Enter();
    EXPECT_EQ(sound.Take(), (std::vector<std::string>{"button_enter_island"}));
    EXPECT_EQ(button->GetPreview().Get(), Art(u"up1"));
    EXPECT_EQ(Art(u"up1")->GetFrame(), 4u);  // built look
    Step(30);
    EXPECT_NEAR(Art(u"up1")->GetOpacity(), 0.5f, 0.05f);
    Leave();  // fades back out from where it got to
    Step(40);
    EXPECT_FLOAT_EQ(Art(u"up1")->GetOpacity(), 0.0f);

    // Everything bought: the last preview stays.
    GetCurrentProfile().upgrades[1] = 2;
    Enter();
    EXPECT_EQ(button->GetPreview().Get(), Art(u"up1"));
    button->UpdateGlow(true);
    EXPECT_FALSE(button->IsGlowShown());
    EXPECT_EQ(glow->GetFrame(), 3u);  // "hide"
}

TEST_F(UpgradeButtonTest, BlinkRepeatsUntilSwitchedOff) {
    int blinks = 0;
    uint32_t last = 0;
    auto count = [&](int steps) {
        for (int i = 0; i < steps; ++i) {
            Step();
            if (button->GetFrame() == 9 && last != 9) ++blinks;
            last = button->GetFrame();
        }
    };
    button->Blink(true, 0.0f, 0.0f);
    EXPECT_FALSE(button->GetLabelsEnabled());
    count(30);
    EXPECT_GE(blinks, 5);  // back to back
    button->Blink(false, 0.0f, 0.0f);
    EXPECT_TRUE(button->GetLabelsEnabled());
    count(10);
    const int after = blinks;
    count(30);
    EXPECT_EQ(blinks, after);
    EXPECT_TRUE(button->IsIdle());

    blinks = 0;
    button->Blink(true, 1.0f, 0.5f);  // first after a second, then every half second
    count(50);
    EXPECT_EQ(blinks, 0);
    count(100);  // at about 1 s, 1.5 s and 2 s
    EXPECT_EQ(blinks, 3);
}

}  // namespace
