#include "ScreensTestSupport.h"

#include "engine/scene/TextInstance.h"
#include "game/core/GameData.h"
#include "game/core/GameHelpWorker.h"
#include "game/core/GameServices.h"
#include "game/core/LevelData.h"
#include "game/core/Settings.h"
#include "game/effects/DeformMesh.h"
#include "game/effects/FGParticle.h"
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
        d +=
            std::string("<Definition type=\"movie\" name=\"") + comic +
            "\" length=\"2\" fps=\"60\"><Label name=\"frame1\" frame=\"0\"/><Event frame=\"1\" type=\"stop\"/>" +
            Track("face", "hit", -20, -10, 2, 1) + "</Definition>\n";
    d += Movie("Island", {}, {});
    d += Movie("upbtn", {"over", "down", "leave", "disabled", "blink"},
               {{"face", "hit", 0, 0}, {"ColorObject", "label", 0, 0}});
    d += Movie("art", {"show", "hide"}, {});
    d += Movie("panel", {}, {{"MenuButton", "btn", 900, 10}},
               TextTrack("tile_1", 1, 10) + TextTrack("tile_1_2", 1, 11));
    d += Movie("HintUpgrade", {"show", "hide"},
               {{"BuyButton", "btn", 100, 200}, {"CancelButton", "btn", 200, 200}});
    std::vector<Child> refusal;
    if (refusalOk) refusal.push_back({"OkButton", "btn", 300, 200});
    d += Movie("NotUpdateHint", {"show", "hide"}, refusal);
    // The tutorial's hints: the first two with their "Ok".
    for (const char* hint : {"tutorial1", "tutorial2"})
        d += Movie(hint, {"show", "hide"}, {{"Ok", "btn", 0, 0}});
    for (const char* hint : {"tutorial3", "tutorial4", "tutorial10"}) d += Movie(hint, {"show", "hide"}, {});
    std::vector<Child> children = {{"UpgradePlace", "label", 0, 0},
                                   {"TopPanel", "panel", 0, 0},
                                   {"PlayButton", "btn", 900, 700},
                                   {"JournalButton", "btn", 800, 700},
                                   {"ground", "hit", 500, 100}};
    for (int n = 1; n <= 4; ++n) {
        children.push_back({"UpgradeButton" + std::to_string(n), "upbtn", 100 * n, 600});
        children.push_back({"art" + std::to_string(n) + "a", "art", 100 * n, 300});
        children.push_back({"art" + std::to_string(n) + "b", "art", 100 * n, 400});
    }
    d += Movie("IslandScreen", {}, children);
    d += Movie("MapMenuScreen", {"show", "hide"}, {});
    d += Movie("WildLifeScreen", {}, {});
    return d;
}

class IslandScreenTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        GetGameData().Clear();
        for (uint32_t l = 1; l <= 4; ++l) {
            const std::u16string n = NarrowToWide(std::to_string(l));
            GetGameData().upgrades[l].upgrades = {Upgrade(u"art" + n + u"a", 10),
                                                  Upgrade(u"art" + n + u"b", 10)};
        }
        ASSERT_TRUE(CreateProfile(u"Ann", true));
        GetSettings().currentProfileName = u"Ann";
        GetCurrentProfile().resources = {25.0f, 25.0f, 0.0f};
        GetCurrentProfile().hintsEnabled = false;
        Load(Definitions(std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) !=
                         "ARefusalWithoutItsOkButtonStillResumesTheIsland"),
             MetaClass("ComicsScreen1", "ComicsScreen") + MetaClass("ComicsScreen2", "ComicsScreen") +
                 MetaClass("upbtn", "CUpgradeButton") + MetaClass("HintUpgrade", "CUpgradeHint") +
                 MetaClass("IslandScreen", "IslandScreen") + MetaClass("MapMenuScreen", "MapMenuScreen") +
                 MetaClass("WildLifeScreen", "Screen"));
    }
    void TearDown() override {
        GetGameData().Clear();
        GetLevelData().puzzles.clear();
        ScreenTest::TearDown();
        hints.reset();
    }
    // The island's hints, asked for by name, each pausing the island while it shows.
    void UseHints(std::vector<const char16_t*> names) {
        for (const char16_t* name : names) {
            TutorialHintDef h;
            h.name = name;
            h.enabled = true;
            h.group = CGameHelpWorker::kMenuGroup;
            h.pause = kFadePause;
            h.next = -1;
            GetGameData().hints.push_back(h);
        }
        GetCurrentProfile().hintsEnabled = true;
        hints = std::make_unique<CGameHelpWorker>();
    }
    std::u16string CurrentHint() { return hints ? hints->GetCurrentHintName() : std::u16string(); }
    static constexpr uint32_t kFadePause = IPausable::kFadePause;
    IslandScreen* OpenIsland() {
        auto* island = Open<IslandScreen>(u"IslandScreen");
        Step(5);
        return island;
    }
    void Press(IslandScreen* island, int location) {
        Click(island->GetUpgradeButton(location));
        Step(3);
    }
    Instance_Movie* Art(IslandScreen* island, const char16_t* name) {
        return Find<Instance_Movie>(*island, name);
    }
    void Buy(IslandScreen* island, int location) {
        Press(island, location);
        ASSERT_NE(island->GetUpgradeOffer(), nullptr);
        Step(5);
        Click(island->GetUpgradeOffer()->GetBuyButton());
        Step(2);
    }
    std::vector<CDeformLoft*> Ribbons() {
        std::vector<CDeformLoft*> out;
        for (Instance_Base* child : ui.GetRoot()->GetChildren())
            if (auto* loft = instance_cast<CDeformLoft>(child)) out.push_back(loft);
        return out;
    }

    std::unique_ptr<CGameHelpWorker> hints;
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

// The purchase's ribbons leave the pressed button and end on the built upgrade, with the burst
// there; each removes itself when its sweep is over.
TEST_F(IslandScreenTest, PurchaseRibbonsFlyFromTheButtonToTheBuiltUpgrade) {
    IslandScreen* island = OpenIsland();
    ASSERT_NE(island, nullptr);
    float bl = 0, bt = 0, br = 0, bb = 0, al = 0, at = 0, ar = 0, ab = 0;
    island->GetUpgradeButton(1)->GetBounds(bl, bt, br, bb);
    Art(island, u"art1a")->GetBounds(al, at, ar, ab);
    Buy(island, 1);
    ASSERT_EQ(GetCurrentProfile().upgrades[1], 1u);
    const std::vector<CDeformLoft*> ribbons = Ribbons();
    ASSERT_EQ(ribbons.size(), 10u);
    for (CDeformLoft* loft : ribbons) {
        EXPECT_EQ(loft->GetName().rfind(u"particle_", 0), 0u);
        EXPECT_EQ(loft->GetSegments(), 20);
        EXPECT_FLOAT_EQ(loft->width, 30.0f);
        EXPECT_FLOAT_EQ(loft->trail, 0.8f);
        EXPECT_EQ(loft->GetRenderFlags(), 2u);
        loft->Layout(0.0f);
        const GridVertex &a0 = loft->At(0, 0), &b0 = loft->At(1, 0);
        EXPECT_NEAR((a0.x + b0.x) / 2, (bl + br) / 2, 0.5f);
        EXPECT_NEAR((a0.y + b0.y) / 2, (bt + bb) / 2, 0.5f);
        loft->Layout(1.0f);
        const GridVertex &a1 = loft->At(0, 19), &b1 = loft->At(1, 19);
        EXPECT_GE((a1.x + b1.x) / 2, al - 0.5f);
        EXPECT_LE((a1.x + b1.x) / 2, ar + 0.5f);
        EXPECT_GE((a1.y + b1.y) / 2, at - 0.5f);
        EXPECT_LE((a1.y + b1.y) / 2, ab + 0.5f);
    }
    size_t bursts = 0;
    for (Instance_Base* child : ui.GetRoot()->GetChildren())
        bursts += instance_cast<CFGParticle>(child) != nullptr;
    EXPECT_EQ(bursts, 1u);
    Step(70);
    EXPECT_TRUE(Ribbons().empty());
}

// The journal opens on the puzzle of the first habitat still to be assembled.
TEST_F(IslandScreenTest, TheJournalButtonAsksForThePuzzlePageOfTheFirstOpenHabitat) {
    GetLevelData().puzzles.resize(5);
    PlayerProfile& p = GetCurrentProfile();
    p.levelNumber = 3;
    p.puzzles.resize(5);
    for (int n = 0; n < 5; ++n)
        p.puzzles[size_t(n)].pieces = {PuzzlePieceDef{u"piece", 0, 0, n < 2, n < 2, 0, 0}};
    IslandScreen* island = OpenIsland();
    ASSERT_NE(island, nullptr);
    sound.Take();
    Click(Find<Instance_Base>(*island, u"JournalButton"));
    Step(2);
    auto* fade = instance_cast<FadeChanger>(FadeChanger::ActiveFadeHandle().Get());
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->screenToShow, u"JournalScreen");
    EXPECT_TRUE(fade->journalPageRequest);
    EXPECT_EQ(fade->journalPageType, 2);
    EXPECT_EQ(fade->journalPageId, 2);
    const std::vector<std::string> played = sound.Take();
    EXPECT_NE(std::find(played.begin(), played.end(), "Entering Journal"), played.end());
}

// The map menu is a screen of its own: closed after the island is gone, it calls nothing of it.
// The island knows the player it was set up for: another player, or a new one made under the
// same name, even one whose record takes the old one's place in memory, is not him.
TEST_F(IslandScreenTest, TheIslandKnowsItsPlayerApartFromANewOneOfTheSameName) {
    IslandScreen* island = OpenIsland();
    ASSERT_NE(island, nullptr);
    EXPECT_TRUE(island->ShowsCurrentPlayer());
    ASSERT_TRUE(CreateProfile(u"Bob", false));
    ASSERT_TRUE(SelectProfile(u"Bob", false));
    EXPECT_FALSE(island->ShowsCurrentPlayer()) << "another player";
    ASSERT_TRUE(SelectProfile(u"Ann", false));
    EXPECT_TRUE(island->ShowsCurrentPlayer()) << "Ann again";
    // Deleted and made again: a new record in the old one's place.
    PlayerProfile& record = GetSettings().profiles.at(u"Ann");
    const PlayerProfile* place = &record;
    record = PlayerProfile();
    record.name = u"Ann";
    ResetProfileToDefaults(u"Ann");
    ASSERT_EQ(&GetCurrentProfile(), place);
    EXPECT_FALSE(island->ShowsCurrentPlayer()) << "the deleted player's island";
    // And made again through the player list's own calls.
    SelectProfile(u"Bob", false);
    ASSERT_TRUE(DeleteProfile(u"Ann"));
    ASSERT_TRUE(CreateProfile(u"Ann", false));
    ASSERT_TRUE(SelectProfile(u"Ann", false));
    EXPECT_FALSE(island->ShowsCurrentPlayer());
}

TEST_F(IslandScreenTest, TheMapMenuClosedAfterTheIslandIsGoneCallsNothingOfIt) {
    IslandScreen* island = OpenIsland();
    ASSERT_NE(island, nullptr);
    Click(Find<Instance_Base>(*island, u"TopPanel.MenuButton"));
    Step(5);
    ASSERT_NE(screens->FindScreen(u"MapMenuScreen"), nullptr);
    screens->CloseScreen(u"IslandScreen", false);
    Step(5);
    ASSERT_EQ(screens->FindScreen(u"IslandScreen"), nullptr);
    screens->CloseScreen(u"MapMenuScreen", false);
    Step(5);
    EXPECT_EQ(screens->FindScreen(u"MapMenuScreen"), nullptr);
}

// Back on the photo screen makes the island behind it while the photo still zooms out: the
// island's own showing must not wake it (its menu would then lead away under the photo screen).
TEST_F(IslandScreenTest, AnIslandMadeBehindAPhotoScreenStaysPausedUntilThatScreenIsGone) {
    auto* photo = Open<Screen>(u"WildLifeScreen");
    ASSERT_NE(photo, nullptr);
    photo->CreateBackground(false);
    Step(2);
    auto* island = Open<IslandScreen>(u"IslandScreen");
    ASSERT_NE(island, nullptr);
    Step(10);
    auto* menu = Find<CButtonControl>(*island, u"TopPanel.MenuButton");
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->GetEnabled());
    Click(menu);
    Step(5);
    EXPECT_FALSE(IsOpen(u"MapMenuScreen"));
    // The photo screen resumes the island as it closes.
    screens->CloseScreen(u"WildLifeScreen", true);
    island->Pause(0);
    Step(10);
    ASSERT_FALSE(IsOpen(u"WildLifeScreen"));
    EXPECT_TRUE(menu->GetEnabled());
    Click(menu);
    Step(5);
    EXPECT_TRUE(IsOpen(u"MapMenuScreen"));
}

// The photo screen resumes the island as it closes, a step before it is gone: the island's menu
// opened in that step keeps the island paused.
TEST_F(IslandScreenTest, TheMapMenuOpenedAsThePhotoScreenClosesKeepsTheIslandPaused) {
    auto* photo = Open<Screen>(u"WildLifeScreen");
    ASSERT_NE(photo, nullptr);
    photo->CreateBackground(false);
    Step(2);
    auto* island = Open<IslandScreen>(u"IslandScreen");
    ASSERT_NE(island, nullptr);
    Step(10);
    photo->Close(true);
    island->Pause(0);
    Click(Find<CButtonControl>(*island, u"TopPanel.MenuButton"));
    Step(10);
    ASSERT_FALSE(IsOpen(u"WildLifeScreen"));
    ASSERT_TRUE(IsOpen(u"MapMenuScreen"));
    EXPECT_FALSE(Find<CButtonControl>(*island, u"TopPanel.MenuButton")->GetEnabled());
}

// Before the third level the journal button first explains the journal; the fade waits for
// the next press.
TEST_F(IslandScreenTest, EarlyTheJournalButtonShowsItsHintFirst) {
    UseHints({u"tutorial4"});
    GetCurrentProfile().levelNumber = 2;
    IslandScreen* island = OpenIsland();
    ASSERT_NE(island, nullptr);
    ASSERT_TRUE(CurrentHint().empty());
    Click(Find<Instance_Base>(*island, u"JournalButton"));
    Step(2);
    EXPECT_EQ(CurrentHint(), u"tutorial4");
    EXPECT_FALSE(FadeChanger::IsFading());
}

// A new player's first visit: the first hint blinks the four buttons and lets them be pressed,
// its "Ok" leads to the second and the second's to the third, which frees Play.
TEST_F(IslandScreenTest, TheFirstVisitLeadsThroughTheFirstThreeHints) {
    UseHints({u"tutorial1", u"tutorial2", u"tutorial3"});
    GetCurrentProfile().levelNumber = 1;
    IslandScreen* island = OpenIsland();
    ASSERT_NE(island, nullptr);
    Step(5);
    ASSERT_EQ(CurrentHint(), u"tutorial1");
    EXPECT_EQ(island->GetPauseFlags(), kFadePause);
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        EXPECT_TRUE(island->GetUpgradeButton(n)->GetEnabled()) << "pressable during the lesson";
        EXPECT_TRUE(island->GetUpgradeButton(n)->IsBlinking());
    }
    auto* play = Find<CButtonControl>(*island, u"PlayButton");
    EXPECT_FALSE(play->GetEnabled());

    Click(Find<Instance_Base>(*island, u"tutorial1.Ok"));
    Step(10);
    ASSERT_EQ(CurrentHint(), u"tutorial2");
    Click(Find<Instance_Base>(*island, u"tutorial2.Ok"));
    Step(10);
    ASSERT_EQ(CurrentHint(), u"tutorial3");
    EXPECT_TRUE(play->GetEnabled()) << "the third hint points at Play";
    EXPECT_EQ(island->GetPauseFlags(), kFadePause);
}

// On the second level's visit the hint points at the fourth location: only its button blinks
// and answers, and the offer it opens is the tutorial's.
TEST_F(IslandScreenTest, TheSecondVisitsHintLeadsToTheFourthLocationsOffer) {
    UseHints({u"tutorial10"});
    GetCurrentProfile().levelNumber = 2;
    IslandScreen* island = OpenIsland();
    ASSERT_NE(island, nullptr);
    Step(5);
    ASSERT_EQ(CurrentHint(), u"tutorial10");
    EXPECT_EQ(island->GetPauseFlags(), kFadePause);
    CUpgradeButton* fourth = island->GetUpgradeButton(4);
    EXPECT_TRUE(fourth->GetEnabled());
    EXPECT_TRUE(fourth->IsBlinking());
    EXPECT_FALSE(island->GetUpgradeButton(1)->GetEnabled());
    Press(island, 4);
    Step(5);
    ASSERT_NE(island->GetUpgradeOffer(), nullptr);
    EXPECT_TRUE(island->GetUpgradeOffer()->tutorial);
    EXPECT_EQ(island->GetUpgradeOffer()->location, 4);
    EXPECT_TRUE(CurrentHint().empty()) << "the press closed the hint";
    EXPECT_FALSE(fourth->IsBlinking());
    // The lesson's offer can only be taken; once built the island is the player's again.
    Step(5);
    EXPECT_FALSE(island->GetUpgradeOffer()->GetCancelButton()->GetEnabled());
    Click(island->GetUpgradeOffer()->GetBuyButton());
    Step(120);
    EXPECT_EQ(island->GetUpgradeOffer(), nullptr);
    EXPECT_EQ(GetCurrentProfile().upgrades[4], 1u);
    EXPECT_EQ(island->GetPauseFlags(), 0u);
    EXPECT_TRUE(island->GetUpgradeButton(1)->GetEnabled());
}

}  // namespace
