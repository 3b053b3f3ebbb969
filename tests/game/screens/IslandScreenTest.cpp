#include "ScreensTestSupport.h"

#include "engine/text/TextInstance.h"
#include "game/core/GameData.h"
#include "game/core/GameServices.h"
#include "game/core/Settings.h"
#include "game/screens/ComicsScreen.h"
#include "game/screens/IslandScreen.h"
#include "game/screens/UpgradeButton.h"
#include "game/screens/UpgradeHint.h"

using namespace ZelvEngine;
using namespace screentest;

namespace {

UpgradeDef Upgrade(const std::u16string& main, uint32_t cost) {
    UpgradeDef u;
    u.name = main;
    u.mainElement.name = main;
    u.cost0 = cost;
    u.cost1 = cost;
    return u;
}

// Comic pages of one picture each ("frame1", a stop), then the island with four upgrade
// buttons, the offer and refusal windows, the counters and each location's two upgrades.
std::string Definitions(bool refusalOk = true) {
    std::string d;
    for (const char* comic : {"ComicsScreen1", "ComicsScreen2"})
        d += std::string("<Definition type=\"movie\" name=\"") + comic +
             "\" length=\"2\" fps=\"60\"><Label name=\"frame1\" frame=\"0\"/><Event frame=\"1\" type=\"stop\"/>" +
             Track("face", "hit", -20, -10, 2, 1) + "</Definition>\n";
    d += Movie("Island", {}, {});
    d += Movie("upbtn", {"over", "down", "leave", "disabled", "blink"}, {{"face", "hit", 0, 0}, {"ColorObject", "label", 0, 0}});
    d += Movie("art", {"show", "hide"}, {});
    d += Movie("panel", {}, {{"MenuButton", "btn", 900, 10}}, TextTrack("tile_1", 1, 10) + TextTrack("tile_1_2", 1, 11));
    d += Movie("HintUpgrade", {"show", "hide"}, {{"BuyButton", "btn", 100, 200}, {"CancelButton", "btn", 200, 200}});
    std::vector<Child> refusal;
    if (refusalOk) refusal.push_back({"OkButton", "btn", 300, 200});
    d += Movie("NotUpdateHint", {"show", "hide"}, refusal);
    std::vector<Child> children = {{"UpgradePlace", "label", 0, 0}, {"TopPanel", "panel", 0, 0}, {"PlayButton", "btn", 900, 700},
                                   {"JournalButton", "btn", 800, 700}, {"ground", "hit", 500, 100}};
    for (int n = 1; n <= 4; ++n) {
        children.push_back({"UpgradeButton" + std::to_string(n), "upbtn", 100 * n, 600});
        children.push_back({"art" + std::to_string(n) + "a", "art", 100 * n, 300});
        children.push_back({"art" + std::to_string(n) + "b", "art", 100 * n, 400});
    }
    d += Movie("IslandScreen", {}, children);
    return d;
}

class IslandScreenTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        GetGameData().Clear();
        for (uint32_t l = 1; l <= 4; ++l) {
            const std::u16string n = NarrowToWide(std::to_string(l));
            GetGameData().upgrades[l].upgrades = {Upgrade(u"art" + n + u"a", 10), Upgrade(u"art" + n + u"b", 10)};
        }
        ASSERT_TRUE(CreateProfile(u"Ann", true));
        GetSettings().currentProfileName = u"Ann";
        GetCurrentProfile().resources = {25.0f, 25.0f, 0.0f};
        GetCurrentProfile().hintsEnabled = false;
        Load(Definitions(std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) !=
                         "ARefusalWithoutItsOkButtonStillResumesTheIsland"),
             MetaClass("ComicsScreen1", "ComicsScreen") + MetaClass("ComicsScreen2", "ComicsScreen") +
                                MetaClass("upbtn", "CUpgradeButton") + MetaClass("HintUpgrade", "CUpgradeHint") +
                                MetaClass("IslandScreen", "IslandScreen"));
    }
    void TearDown() override {
        GetGameData().Clear();
        ScreenTest::TearDown();
    }
    IslandScreen* OpenIsland() {
        auto* island = Open<IslandScreen>(u"IslandScreen");
        Step(5);
        return island;
    }
    void Press(IslandScreen* island, int location) {
        Click(island->GetUpgradeButton(location));
        Step(3);
    }
    Instance_Movie* Art(IslandScreen* island, const char16_t* name) { return Find<Instance_Movie>(*island, name); }
};

TEST_F(IslandScreenTest, FirstPlayComicsLeadToTheIsland) {
    ASSERT_NE(Open<ComicsScreen>(u"ComicsScreen1"), nullptr);
    const struct {
        const char16_t* comic;
        const char16_t* next;
    } chain[] = {{u"ComicsScreen1", u"ComicsScreen2"}, {u"ComicsScreen2", u"IslandScreen"}};
    for (const auto& step : chain) {
        Step(5);
        auto* comic = instance_cast<ComicsScreen>(screens->FindScreen(step.comic));
        ASSERT_NE(comic, nullptr) << WideToNarrow(step.comic);
        ASSERT_TRUE(comic->IsEndReached());
        Click(Find<Instance_Base>(*comic, u"face"));
        Step(30);
        EXPECT_FALSE(IsOpen(step.comic));
        EXPECT_TRUE(IsOpen(step.next)) << WideToNarrow(step.next);
    }
}

TEST_F(IslandScreenTest, PurchaseTakesItsCostShowsTheElementAndIsKeptAcrossARestart) {
    IslandScreen* island = OpenIsland();
    ASSERT_NE(island, nullptr);
    EXPECT_EQ(island->GetPauseFlags(), 0u);
    EXPECT_EQ(Find<Instance_Text>(*island, u"TopPanel.tile_1")->GetText(), u"25");
    EXPECT_TRUE(island->GetUpgradeButton(1)->IsGlowShown());

    Press(island, 1);
    CUpgradeHint* offer = island->GetUpgradeOffer();
    ASSERT_NE(offer, nullptr);
    EXPECT_EQ(island->GetPauseFlags(), IslandScreen::kUpgradePressed);
    Step(5);
    ASSERT_TRUE(offer->GetBuyButton()->GetEnabled());
    Click(offer->GetBuyButton());
    Step(10);
    EXPECT_EQ(island->GetUpgradeOffer(), nullptr);
    PlayerProfile& p = GetCurrentProfile();
    EXPECT_EQ(p.upgrades[1], 1u);
    EXPECT_EQ(p.resources[0], 15.0f);
    EXPECT_EQ(Find<Instance_Text>(*island, u"TopPanel.tile_1_2")->GetText(), u"15");
    Step(120);  // the building animation, then the island resumes
    EXPECT_EQ(Art(island, u"art1a")->GetFrame(), 2u);
    EXPECT_EQ(Art(island, u"art1b")->GetFrame(), 0u);
    EXPECT_EQ(island->GetPauseFlags(), 0u);
    EXPECT_FALSE(island->GetUpgradeButton(1)->IsGlowShown());

    // Location 1 is now ahead of the others: a second press is refused with the refusal window.
    Press(island, 1);
    EXPECT_EQ(island->GetUpgradeOffer(), nullptr);
    ASSERT_TRUE(island->GetRefusal().IsValid());
    EXPECT_EQ(p.upgrades[1], 1u);
    Step(5);
    Click(Find<Instance_Base>(*static_cast<Instance_Movie*>(island->GetRefusal().Get()), u"OkButton"));
    Step(10);
    EXPECT_FALSE(island->GetRefusal().IsValid());
    EXPECT_EQ(island->GetPauseFlags(), 0u);

    // An offer cancelled by a click elsewhere buys nothing.
    Press(island, 2);
    ASSERT_NE(island->GetUpgradeOffer(), nullptr);
    Step(5);
    MoveTo(510, 105);
    Step();
    ui.OnMouseDown(0, 0);
    ui.OnMouseUp(0, 0);
    Step(10);
    EXPECT_EQ(island->GetUpgradeOffer(), nullptr);
    EXPECT_EQ(p.upgrades[2], 0u);

    ASSERT_TRUE(SaveSettingsFile());
    GetSettings() = CSettings{};
    ASSERT_TRUE(LoadSettingsFile());
    EXPECT_EQ(GetCurrentProfile().name, u"Ann");
    EXPECT_EQ(GetCurrentProfile().upgrades[1], 1u);
    EXPECT_EQ(GetCurrentProfile().resources[0], 15.0f);
}

// Without the window's OK button nothing could close it: it leaves after its show.
TEST_F(IslandScreenTest, ARefusalWithoutItsOkButtonStillResumesTheIsland) {
    IslandScreen* island = OpenIsland();
    ASSERT_NE(island, nullptr);
    GetCurrentProfile().upgrades[2] = 1;  // location 2 ahead of location 1: refused
    Press(island, 2);
    ASSERT_TRUE(island->GetRefusal().IsValid());
    EXPECT_EQ(GetCurrentProfile().upgrades[2], 1u);
    Step(20);
    EXPECT_FALSE(island->GetRefusal().IsValid());
    EXPECT_EQ(island->GetPauseFlags(), 0u);
}

}  // namespace
