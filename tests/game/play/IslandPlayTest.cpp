// The island of the shipped game, every input posted to the window's queue: a player with
// resources to spare buys every upgrade of the first location and sees each element built on
// the island; the habitat scenes of the pack show the decorations bought, their animals and
// their water.

#include "PlayRun.h"

#include "engine/files/FileManager.h"
#include "engine/render/RenderFlags.h"
#include "engine/scene/TextInstance.h"
#include "game/controls/ListBox.h"
#include "game/core/GameData.h"
#include "game/core/GameHelpWorker.h"
#include "game/core/GameServices.h"
#include "game/core/SceneActions.h"
#include "game/core/Settings.h"
#include "game/effects/AlphaWildlife.h"
#include "game/screens/CreditsScreen.h"
#include "game/screens/IslandScreen.h"
#include "game/screens/ScreenSupport.h"
#include "game/screens/UpgradeButton.h"
#include "game/screens/UpgradeHint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

using namespace PlayTest;

namespace {

class IslandPlay : public PlayFixture {
protected:
    // The main menu's first start: a name typed and taken.
    IslandScreen* Island() { return instance_cast<IslandScreen>(run->Find(u"IslandScreen")); }

    // A player back on the island after `level` - 1 won levels, the first visit's lessons seen,
    // with these upgrades and resources; the main menu's Play takes him there.
    IslandScreen* EnterIsland(uint32_t level, const std::map<uint32_t, uint32_t>& upgrades, float resources,
                              const std::function<void(PlayerProfile&)>& also = {}) {
        NewPlayer();
        PlayerProfile& p = GetCurrentProfile();
        p.progressGroups[5].clear();  // the intro comics were seen
        for (const char* seen : {"tutorial1", "tutorial2", "tutorial3", "tutorial4"})
            p.shownHints.push_back(uint32_t(HintIndex(seen)));
        p.levelNumber = level;
        p.upgrades = upgrades;
        p.resources = {resources, resources, resources, 0.0f};
        if (also) also(p);
        run->Click(run->Find(u"MainMenuScreen")->FindChildByPath(u"PanelBottom.PlayButton").Get());
        EXPECT_TRUE(run->StepUntil(
            [&] { return run->Settled(u"IslandScreen") && !run->Find(u"MainMenuScreen"); }, 900));
        return Island();
    }
    static bool Shown(const char* name) { return TimesShown(name) > 0; }
    // From the main menu to the island by Play, and, once it takes input, back by its map
    // menu's Menu button (the main menu then on its way).
    // Play, back to the menu while the island waits beneath it, then the player list: the menu
    // comes back in `menu`.
    void PlayThenOpenThePlayerList(Screen*& menu) {
        ASSERT_NO_FATAL_FAILURE(PlayThenBackToTheMenu());
        auto* players = static_cast<CButtonControl*>(nullptr);
        ASSERT_TRUE(run->StepUntil([&] {
            menu = run->Find(u"MainMenuScreen");
            players = menu ? FindChildAs<CButtonControl>(*menu, u"PanelLeft.PlayerButton") : nullptr;
            return players && players->GetEnabled() && !FadeChanger::IsFading();
        }));
        run->Click(players);
        ASSERT_TRUE(run->StepUntil([&] { return run->Settled(u"PlayersScreen"); }));
    }
    // Play again while the island still waits beneath the menu, until it takes the player.
    void PlayOverTheWaitingIsland(Screen& menu) {
        ASSERT_NE(Island(), nullptr) << "the island closed before Play: nothing left to reuse";
        auto* play = FindChildAs<CButtonControl>(menu, u"PanelBottom.PlayButton");
        ASSERT_TRUE(run->StepUntil([&] { return play->GetEnabled(); }));
        run->Click(play);
        ASSERT_TRUE(run->StepUntil([&] { return !run->Find(u"MainMenuScreen"); }, 900));
        ASSERT_NE(Island(), nullptr);
        ASSERT_TRUE(run->StepUntil([&] { return Island()->GetPauseFlags() == 0; }, 300));
    }
    void PlayThenBackToTheMenu() {
        run->Click(run->Find(u"MainMenuScreen")->FindChildByPath(u"PanelBottom.PlayButton").Get());
        ASSERT_TRUE(run->StepUntil(
            [&] { return run->Settled(u"IslandScreen") && !run->Find(u"MainMenuScreen"); }, 900));
        ASSERT_TRUE(run->StepUntil([&] { return Island()->GetPauseFlags() == 0; }));
        run->Click(Island()->FindChildByPath(u"TopPanel.MenuButton").Get());
        ASSERT_TRUE(run->StepUntil([&] { return run->Settled(u"MapMenuScreen"); }));
        run->Click(run->Find(u"MapMenuScreen")->FindChild(u"MenuButton"));
    }
    // The hint of that name has come up on the island and waits (for its OK or for the button it
    // points at): its movie, else null.
    Instance_Movie* WaitingHint(const char* name) {
        CGameHelpWorker* hints = CGameHelpWorker::Get();
        IslandScreen* island = Island();
        if (!hints || !island || WideToNarrow(hints->GetCurrentHintName()) != name) return nullptr;
        auto* hint = instance_cast<Instance_Movie>(island->FindChild(NarrowToWide(name)));
        auto* ok = hint ? instance_cast<Instance_Movie>(hint->FindChild(u"Ok")) : nullptr;
        return ok && dynamic_cast<CWaitMouseAction*>(ok->GetEventHandler()) && !hint->GetPlaying() ? hint
                                                                                                   : nullptr;
    }
    // A hint that points at an upgrade button: it has no OK to press, only that button blinks
    // and answers; it opens the tutorial offer, which cannot be declined, and buys the upgrade.
    void BuyThePointedUpgrade(const char* hint, int32_t location) {
        SCOPED_TRACE(hint);
        IslandScreen* island = Island();
        ASSERT_TRUE(run->StepUntil([&] { return WaitingHint(hint) != nullptr; }, 300)) << "not shown";
        run->Draw().SaveIfAsked(hint);
        EXPECT_TRUE(Shown(hint));
        auto* ok = instance_cast<Instance_Movie>(WaitingHint(hint)->FindChild(u"Ok"));
        EXPECT_TRUE(ok->GetChildren().empty()) << "a clickable OK would leave the island paused";
        for (int32_t n = 1; n <= 4; ++n) {
            EXPECT_EQ(island->GetUpgradeButton(n)->GetEnabled(), n == location) << n;
            EXPECT_EQ(island->GetUpgradeButton(n)->IsBlinking(), n == location) << n;
        }
        for (const char16_t* button : {u"PlayButton", u"JournalButton"})
            EXPECT_FALSE(FindChildAs<CButtonControl>(*island, button)->GetEnabled()) << WideToNarrow(button);
        const uint32_t before = GetCurrentProfile().upgrades[uint32_t(location)];
        const std::vector<float> resources = GetCurrentProfile().resources;
        run->Click(island->GetUpgradeButton(location));
        ASSERT_TRUE(run->StepUntil([&] { return island->GetUpgradeOffer() != nullptr; }, 120));
        CUpgradeHint* offer = island->GetUpgradeOffer();
        run->Step(40);  // its "show"
        EXPECT_TRUE(offer->tutorial);
        EXPECT_FALSE(offer->GetCancelButton()->GetEnabled());
        ASSERT_TRUE(offer->GetBuyButton()->GetEnabled());
        EXPECT_EQ(CGameHelpWorker::Get()->GetCurrentHintName(), u"") << "the press answered the hint";
        run->Key(0x1B);  // the tutorial's offer cannot be declined, by Esc neither
        run->Step(30);
        ASSERT_EQ(island->GetUpgradeOffer(), offer) << "Esc declined the tutorial's offer";
        EXPECT_EQ(run->Find(u"MapMenuScreen"), nullptr);
        run->Draw().SaveIfAsked(std::string(hint) + "_offer");
        run->Click(offer->GetBuyButton());
        ASSERT_TRUE(run->StepUntil([&] { return island->GetUpgradeOffer() == nullptr; }, 60));
        EXPECT_EQ(GetCurrentProfile().upgrades[uint32_t(location)], before + 1);
        const UpgradeDef& bought = GetGameData().upgrades.at(uint32_t(location)).upgrades.at(before);
        EXPECT_EQ(GetCurrentProfile().resources[0], resources[0] - float(bought.cost0));
    }
};

TEST_F(IslandPlay, EveryUpgradeOfTheFirstLocationIsBoughtAndBuiltOnTheIsland) {
    NewPlayer();
    PlayerProfile& p = GetCurrentProfile();
    p.progressGroups[5].clear();  // the intro comics were seen
    p.hintsEnabled = false;       // the first visit's lessons are the play-through's
    p.resources = {50000.0f, 50000.0f, 50000.0f};
    // The other locations are done and every artefact found, so the balance rule lets the
    // first location take all eight.
    p.upgrades = {{1, 0}, {2, 8}, {3, 8}, {4, 8}};
    p.artefactsFound = kArtefactCount;
    const std::vector<UpgradeDef>& upgrades = GetGameData().upgrades.at(1).upgrades;
    ASSERT_EQ(upgrades.size(), 8u);

    run->Click(run->Find(u"MainMenuScreen")->FindChildByPath(u"PanelBottom.PlayButton").Get());
    ASSERT_TRUE(
        run->StepUntil([&] { return run->Settled(u"IslandScreen") && !run->Find(u"MainMenuScreen"); }, 900));
    IslandScreen* island = Island();
    ASSERT_NE(island, nullptr);
    ASSERT_TRUE(run->StepUntil([&] { return island->GetPauseFlags() == 0; }));

    float spent[3] = {};
    for (size_t i = 0; i < upgrades.size(); ++i) {
        SCOPED_TRACE(i);
        auto* element =
            instance_cast<Instance_Movie>(island->FindChildByPath(upgrades[i].mainElement.name).Get());
        ASSERT_NE(element, nullptr) << WideToNarrow(upgrades[i].mainElement.name);
        EXPECT_EQ(element->GetFrame(), 0u) << "not built yet";
        CUpgradeButton* button = island->GetUpgradeButton(1);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->GetEnabled());
        EXPECT_TRUE(button->IsGlowShown());
        run->Click(button);
        ASSERT_TRUE(run->StepUntil([&] { return island->GetUpgradeOffer() != nullptr; }, 60));
        CUpgradeHint* offer = island->GetUpgradeOffer();
        run->Step(40);  // its "show"
        ASSERT_TRUE(offer->GetBuyButton()->GetEnabled());
        run->Click(offer->GetBuyButton());
        ASSERT_TRUE(run->StepUntil([&] { return island->GetUpgradeOffer() == nullptr; }, 60));
        EXPECT_EQ(p.upgrades[1], i + 1);
        spent[0] += float(upgrades[i].cost0);
        spent[1] += float(upgrades[i].cost1);
        spent[2] += float(upgrades[i].cost2);
        for (int r = 0; r < 3; ++r) EXPECT_EQ(p.resources[size_t(r)], 50000.0f - spent[r]);
        // The building animation runs, then the island answers again.
        ASSERT_TRUE(run->StepUntil([&] { return element->GetFrame() + 1 == element->GetNumFrames(); }, 300))
            << "built";
        EXPECT_TRUE(element->GetVisible());
        if (std::getenv("ZELV_PLAY_SHOTS"))
            run->Draw().SaveIfAsked("island_first_location_" + std::to_string(i + 1));
        if (i + 1 < upgrades.size()) {
            ASSERT_TRUE(run->StepUntil([&] { return island->GetPauseFlags() == 0; }, 900));
        }
    }
    // The thirty-second upgrade leads to the ending comic, its pictures one click at a time,
    // then to the credits, which lead back to the island.
    ASSERT_TRUE(run->StepUntil([&] { return run->Settled(u"ComicsScreen3"); }, 900));
    EXPECT_EQ(GetUpgradeCount(0), 32u);
    EXPECT_EQ(Island(), nullptr);
    Screen* comic = run->Find(u"ComicsScreen3");
    ASSERT_NE(comic, nullptr);
    EXPECT_NE(comic->FindChild(u"picture1"), nullptr);
    for (const char16_t* picture : {u"picture2", u"picture3"}) {
        run->Press(512, 384);
        ASSERT_TRUE(run->StepUntil([&] { return !comic->GetPlaying() && comic->FindChild(picture); }, 120))
            << WideToNarrow(picture);
    }
    CreditsFromMainMenu = true;
    run->Press(512, 384);
    ASSERT_TRUE(run->StepUntil([&] { return run->Find(u"CreditsScreen") && !FadeChanger::IsFading(); }, 300));
    EXPECT_EQ(run->Find(u"ComicsScreen3"), nullptr);
    EXPECT_FALSE(CreditsFromMainMenu) << "the credits return to the island";
    run->Press(512, 384);
    ASSERT_TRUE(
        run->StepUntil([&] { return run->Settled(u"IslandScreen") && !run->Find(u"CreditsScreen"); }, 900));
}

// Each habitat scene of the pack with 25 upgrades bought: its decorations built, only the
// animals of the island shown, its water and holders in place.
TEST_F(IslandPlay, TheHabitatScenesShowWhatTheIslandHasEarned) {
    NewPlayer();
    PlayerProfile& p = GetCurrentProfile();
    p.upgrades = {{1, 7}, {2, 6}, {3, 6}, {4, 6}};
    for (int h = 1; h <= 5; ++h)
        p.photos[NarrowToWide("sp_an_" + std::to_string(h) + "_01")].available = true;
    Instance_Movie* root = UserInterface::Instance()->GetRoot();
    const Picture menu = run->Draw();
    ASSERT_FALSE(menu.Empty());
    std::map<std::string, std::string> pictures;  // an animal's picture bytes -> the animal
    for (int k = 1; k <= 6; ++k) {
        SCOPED_TRACE(k);
        const WString name = NarrowToWide("back_" + std::to_string(k));
        auto* scene = instance_cast<CAlphaWildlife>(root->CreateInstance(name, name).Get());
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(scene->GetClass()->GetName(), "CBack" + std::to_string(k));
        run->Step(2);
        ASSERT_TRUE(scene->GetMask().IsValid());
        EXPECT_EQ(scene->GetChildren().front(), scene->GetMask().Get()) << "the mask is drawn first";
        int layers = 0;
        for (int32_t i = 0; i < 32; ++i) {
            auto* layer = instance_cast<Instance_Movie>(scene->GetUpgradeLayer(i).Get());
            if (!layer) continue;
            ++layers;
            EXPECT_EQ(layer->GetFrame() + 1, layer->GetNumFrames()) << i;
            EXPECT_NE(layer->FindChild(u"place1"), nullptr);
        }
        EXPECT_EQ(layers, k < 6 ? 5 : 0);
        if (k < 6) {
            for (int a = 1; a <= 15; ++a) {
                char animal[32];
                std::snprintf(animal, sizeof animal, "sp_an_%d_%02d", k, a);
                Instance_Base* child = scene->FindChild(NarrowToWide(animal));
                ASSERT_NE(child, nullptr) << animal;
                EXPECT_EQ(child->GetVisible(), a == 1) << animal;
                // Each animal is drawn as itself: no two share a picture.
                const FileSource picture =
                    FileManager::Get()->Open(u"images\\other\\" + child->GetDefinitionName() + u"_img.png");
                ASSERT_FALSE(picture.IsEmpty()) << animal;
                const auto [seen, fresh] = pictures.emplace(
                    std::string(reinterpret_cast<const char*>(picture.Data()), picture.Size()), animal);
                EXPECT_TRUE(fresh) << animal << " is drawn as " << seen->second;
            }
        }
        if (auto* back1 = instance_cast<CBack1>(scene)) {
            EXPECT_EQ(back1->GetWater().grids.size(), 2u);
            EXPECT_EQ(back1->GetWaterfall().grids.size(), 3u);
            EXPECT_TRUE(back1->GetPineParticle().IsValid());
        }
        if (auto* back2 = instance_cast<CBack2>(scene)) {
            EXPECT_EQ(back2->GetCaustics().size(), 32u);
            ASSERT_NE(back2->GetCausticGrid(), nullptr);
            EXPECT_GT(back2->GetCausticGrid()->rows, 1);
            EXPECT_TRUE(back2->GetWaterImage().IsValid());
        }
        if (auto* back5 = instance_cast<CBack5>(scene)) {
            EXPECT_EQ(back5->GetWater().grids.size(), 2u);
            EXPECT_EQ(back5->GetWaterfall().grids.size(), 2u);
            EXPECT_NE(back5->FindChild(u"smoke"), nullptr);
        }
        // Drawn over the menu: the scene fills its mask and a built decoration stands where it
        // was placed.
        run->Step(30);
        const Picture shot = run->Draw();
        shot.SaveIfAsked("habitat_" + std::to_string(k));
        ASSERT_FALSE(shot.Empty());
        const uint32_t backdrop = shot.At(240, 300);
        long changed = 0, all = 0;
        for (int y = 0; y < 768; y += 8)
            for (int x = 0; x < 1024; x += 8, ++all)
                changed += Picture::Distance(shot.At(x, y), menu.At(x, y)) > 8;
        EXPECT_GT(double(changed) / double(all), 0.8) << "the scene covers the menu";
        if (k < 6) {
            EXPECT_GT(shot.Share(130, 280, 170, 330,
                                 [&](uint32_t c) { return Picture::Distance(c, backdrop) > 40; }),
                      0.2)
                << "the first decoration stands at (150, 300)";
        }
        scene->OnLeave();
        run->Step(30);
        scene->DeleteSelf();
        run->Step();
    }
}

// The forest's brook runs behind the two trunks that frame its clearing (where it crosses them
// they keep their bark's colour), and its beetle walks the bank below it, never on the water.
TEST_F(IslandPlay, TheForestsBrookRunsBehindItsTrunksAndItsBeetleBesideIt) {
    NewPlayer();
    GetCurrentProfile().photos[u"sp_an_2_01"].available = true;
    auto* scene = instance_cast<CBack2>(
        UserInterface::Instance()->GetRoot()->CreateInstance(u"back_2", u"back_2").Get());
    ASSERT_NE(scene, nullptr);
    run->Step(2);
    Instance_Base* water = scene->GetWaterImage().Get();
    Instance_Base* beetle = scene->FindChild(u"sp_an_2_01");
    ASSERT_NE(water, nullptr);
    ASSERT_NE(beetle, nullptr);
    float left = 0, top = 0, right = 0, bottom = 0;
    water->GetBounds(left, top, right, bottom);
    const Picture shot = run->Draw();
    auto mean = [&](int x0, int y0) {  // the average colour of a 40 x 40 patch, channel by channel
        long sum[3] = {};
        for (int y = y0; y < y0 + 40; y += 2)
            for (int x = x0; x < x0 + 40; x += 2)
                for (int c = 0; c < 3; ++c) sum[c] += (shot.At(x, y) >> (8 * c)) & 0xff;
        return (uint32_t(sum[2] / 400) << 16) | (uint32_t(sum[1] / 400) << 8) | uint32_t(sum[0] / 400);
    };
    const int across = int(top + bottom) / 2 - 20;
    for (int trunk : {40, 980}) {
        SCOPED_TRACE(trunk);
        EXPECT_LT(Picture::Distance(mean(trunk, across), mean(trunk, int(top) - 90)), 24)
            << "the brook is drawn over the trunk";
    }
    // Through one whole walk (30 s), its middle stays more than its half length below the water.
    float highest = 768;
    for (int k = 0; k < 30 * 60; k += 15) {
        run->Step(15);
        highest = std::min(highest, beetle->GetY());
    }
    EXPECT_GT(highest - bottom, 24.0f) << "the beetle walks on the brook";
    scene->OnLeave();
    scene->DeleteSelf();
    run->Step();
}

// The main menu entered from the island keeps the island beneath it for a few seconds before
// the island closes; Play pressed within them takes that island back, which must then stay.
TEST_F(IslandPlay, PlayPressedSoonAfterTheMenuWasEnteredFromTheIslandLeadsBackToIt) {
    NewPlayer();
    PlayerProfile& p = GetCurrentProfile();
    p.progressGroups[5].clear();  // the intro comics were seen
    p.hintsEnabled = false;
    ASSERT_NO_FATAL_FAILURE(PlayThenBackToTheMenu());
    // The island's five seconds run from the menu's opening: Play comes late within them.
    ASSERT_TRUE(run->StepUntil([&] { return run->Find(u"MainMenuScreen") != nullptr; }));
    const long opened = run->steps;
    Instance_Base* play = nullptr;
    ASSERT_TRUE(run->StepUntil([&] {
        Screen* menu = run->Find(u"MainMenuScreen");
        play = menu ? menu->FindChildByPath(u"PanelBottom.PlayButton").Get() : nullptr;
        return play && play->GetInputEnabled() && !FadeChanger::IsFading() &&
               run->steps - opened >= 5 * 60 - 20;
    }));
    ASSERT_NE(Island(), nullptr) << "the island closed before the menu took input";
    run->Click(play);
    ASSERT_TRUE(run->StepUntil([&] { return !run->Find(u"MainMenuScreen"); }, 900));
    run->Step(600);
    ASSERT_NE(Island(), nullptr) << "nothing left on screen";
    EXPECT_TRUE(run->StepUntil([&] { return Island()->GetPauseFlags() == 0; }));
}

// The second visit: the island points at the fourth location, whose first upgrade is free, and
// its blinking button is the way on; after the purchase a word on upgrades, then Play, pointed at.
TEST_F(IslandPlay, TheSecondVisitLeadsThroughTheFreeUpgradeToPlay) {
    IslandScreen* island = EnterIsland(2, {}, 0.0f);
    ASSERT_NE(island, nullptr);
    ASSERT_NO_FATAL_FAILURE(BuyThePointedUpgrade("tutorial10", 4));
    ASSERT_TRUE(run->StepUntil([&] { return WaitingHint("tutorial11") != nullptr; }, 600))
        << "after the building";
    run->Click(WaitingHint("tutorial11")->FindChild(u"Ok"));
    ASSERT_TRUE(run->StepUntil([&] { return WaitingHint("tutorial12") != nullptr; }, 300));
    auto* play = FindChildAs<CButtonControl>(*island, u"PlayButton");
    EXPECT_TRUE(play->GetEnabled());
    EXPECT_NE(island->GetPauseFlags(), 0u) << "the island waits for Play";
    run->Click(play);
    ASSERT_TRUE(
        run->StepUntil([&] { return run->Settled(u"GameScreen") && !run->Find(u"IslandScreen"); }, 900));
    for (const char* name : {"tutorial10", "tutorial11", "tutorial12"}) EXPECT_TRUE(Shown(name)) << name;
}

// The third visit points at the journal, now open; its button leads there.
TEST_F(IslandPlay, TheThirdVisitOpensTheJournal) {
    IslandScreen* island = EnterIsland(3, {{4, 1}}, 0.0f);
    ASSERT_NE(island, nullptr);
    ASSERT_TRUE(run->StepUntil([&] { return WaitingHint("tutorial16") != nullptr; }, 300));
    EXPECT_FALSE(FindChildAs<CButtonControl>(*island, u"PlayButton")->GetEnabled());
    auto* journal = FindChildAs<CButtonControl>(*island, u"JournalButton");
    ASSERT_TRUE(journal->GetEnabled());
    run->Click(journal);
    ASSERT_TRUE(run->StepUntil([&] { return run->Find(u"JournalScreen") && !FadeChanger::IsFading(); }, 900));
    EXPECT_TRUE(Shown("tutorial16"));
    run->Step(90);
    run->Draw().SaveIfAsked("journal_under_its_hint");
}

// Later visits point at the first or the third location while it has no upgrade and its first
// is affordable; otherwise none comes and the island is the player's at once. On the second
// visit the same holds for the fourth location's pointer: one that could not be bought would
// hold the island for good.
TEST_F(IslandPlay, LaterVisitsPointAtAnAffordableFirstUpgrade) {
    struct Case {
        const char* name;
        uint32_t level;
        std::map<uint32_t, uint32_t> upgrades;
        float resources;
        const char* hint;  // null: none
        int32_t location;
    } cases[] = {
        {"the first location", 4, {{4, 1}}, 2000.0f, "tutorial33", 1},
        {"the third location", 5, {{1, 1}, {2, 1}, {4, 1}}, 2000.0f, "tutorial34", 3},
        {"nothing affordable", 4, {{4, 1}}, 0.0f, nullptr, 0},
        {"a fourth location that may not take one", 2, {{4, 1}}, 2000.0f, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IslandScreen* island = EnterIsland(c.level, c.upgrades, c.resources);
        ASSERT_NE(island, nullptr);
        if (c.hint) {
            ASSERT_NO_FATAL_FAILURE(BuyThePointedUpgrade(c.hint, c.location));
            EXPECT_TRUE(run->StepUntil([&] { return island->GetPauseFlags() == 0; }, 900))
                << "the island goes on";
        } else {
            EXPECT_TRUE(run->StepUntil([&] { return island->GetPauseFlags() == 0; }, 300));
            EXPECT_EQ(CGameHelpWorker::Get()->GetCurrentHintName(), u"");
        }
        TearDown();
        SetUp();
    }
}

// "No more hints" ticked on the first lesson: its OK brings the farewell, which holds the island
// as every lesson does until its own OK; then no lesson follows and the island is the player's.
TEST_F(IslandPlay, HintsSwitchedOffOnTheIslandSayFarewellOnce) {
    NewPlayer();
    GetCurrentProfile().progressGroups[5].clear();  // the intro comics were seen
    run->Click(run->Find(u"MainMenuScreen")->FindChildByPath(u"PanelBottom.PlayButton").Get());
    ASSERT_TRUE(run->StepUntil([&] { return WaitingHint("tutorial1") != nullptr; }, 900));
    Instance_Movie* lesson = WaitingHint("tutorial1");
    run->Click(lesson->FindChild(u"DonotshowButton"));
    EXPECT_FALSE(GetCurrentProfile().hintsEnabled);
    run->Click(lesson->FindChild(u"Ok"));
    ASSERT_TRUE(run->StepUntil([&] { return WaitingHint("tutorial_off") != nullptr; }, 300));
    IslandScreen* island = Island();
    EXPECT_NE(island->GetPauseFlags(), 0u);
    EXPECT_FALSE(FindChildAs<CButtonControl>(*island, u"PlayButton")->GetEnabled());
    run->Click(WaitingHint("tutorial_off")->FindChild(u"Ok"));
    ASSERT_TRUE(run->StepUntil([&] { return island->GetPauseFlags() == 0; }, 300));
    EXPECT_EQ(CGameHelpWorker::Get()->GetCurrentHintName(), u"");
    EXPECT_TRUE(Shown("tutorial_off"));
    EXPECT_FALSE(Shown("tutorial2"));
    EXPECT_TRUE(FindChildAs<CButtonControl>(*island, u"PlayButton")->GetEnabled());
}

// The island's last hint waits for its thirty-second upgrade: the four locations hold every
// upgrade, and the automatic location's own count only follows them.
TEST_F(IslandPlay, TheWholeIslandHintComesWithTheLastUpgradeOnly) {
    const struct {
        const char* name;
        std::map<uint32_t, uint32_t> upgrades;
        bool hint;
    } cases[] = {
        {"26 bought, 6 built by themselves", {{1, 7}, {2, 7}, {3, 6}, {4, 6}, {5, 6}}, false},
        {"all 32", {{1, 8}, {2, 8}, {3, 8}, {4, 8}, {5, 8}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IslandScreen* island = EnterIsland(5, c.upgrades, 0.0f);
        ASSERT_NE(island, nullptr);
        if (c.hint) {
            EXPECT_TRUE(run->StepUntil([&] { return WaitingHint("tutorial49") != nullptr; }, 300));
        } else {
            run->Step(300);
            EXPECT_FALSE(Shown("tutorial49"));
        }
        TearDown();
        SetUp();
    }
}

// The finale's word on the island, once all twelve artefacts are found, tells what came of the
// whole island's wallpaper: that it waits in the pictures folder when it was copied there, and,
// with the pictures folder a plain file, that it could not be saved and where it was to go, in
// words that fit their boxes (a long folder's name too).
TEST_F(IslandPlay, TheFinalesWallpaperWordSaysWhetherThePictureWasSavedAndWhere) {
    for (const bool blocked : {false, true}) {
        SCOPED_TRACE(blocked ? "the pictures folder is a plain file" : "a pictures folder");
        const std::filesystem::path pictures = std::filesystem::path(home->path) / "pictures";
        const std::filesystem::path file = pictures / "SolvennaWallpaper6.jpg";
        std::filesystem::create_directories(std::filesystem::path(home->path) / "config");
        std::ofstream(std::filesystem::path(home->path) / "config" / "user-dirs.dirs")
            << "XDG_PICTURES_DIR=\"" << pictures.string() << "\"\n";
        if (blocked) std::ofstream(pictures) << "not a folder";
        IslandScreen* island = EnterIsland(12, {{1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}}, 0.0f,
                                           [](PlayerProfile& p) { p.artefactsFound = kArtefactCount; });
        ASSERT_NE(island, nullptr);
        ASSERT_TRUE(run->StepUntil([&] { return WaitingHint("tutorial56") != nullptr; }, 300));
        Instance_Movie* hint = WaitingHint("tutorial56");
        const auto text = [&](const char16_t* name) {
            auto* t = FindChildAs<Instance_Text>(*hint, name);
            EXPECT_NE(t, nullptr) << WideToNarrow(name);
            return t;
        };
        Instance_Text* saved = text(u"caption");
        Instance_Text* failed = text(u"failed");
        Instance_Text* where = text(u"where");
        ASSERT_TRUE(saved && failed && where);
        run->Draw().SaveIfAsked(blocked ? "finale_wallpaper_not_saved" : "finale_wallpaper_saved");
        EXPECT_EQ(std::filesystem::is_regular_file(file), !blocked);
        EXPECT_EQ(saved->GetVisible(), !blocked) << "the word that it waits in the pictures folder";
        EXPECT_EQ(failed->GetVisible(), blocked) << "the word that it could not be saved";
        EXPECT_EQ(where->GetVisible(), blocked);
        if (!blocked) {
            EXPECT_NE(WideToNarrow(saved->GetText()).find("pictures folder"), std::string::npos);
        } else {
            EXPECT_NE(WideToNarrow(failed->GetText()).find("could not be saved"), std::string::npos);
            EXPECT_EQ(WideToNarrow(where->GetText()), file.string());
            const std::string longer =
                "/home/alexandra.konstantinopoulou/Pictures/Desktop backgrounds/Games/" +
                file.filename().string();
            for (const std::string& place : {file.string(), longer}) {
                where->SetText(NarrowToWide(place));
                for (Instance_Text* t : {failed, where})
                    ExpectTextFitsOnPanel(*t, *hint->FindChild(u"panel"));
            }
        }
        TearDown();
        SetUp();
    }
}

// Esc answers the island's questions as their Cancel or No does, and that question only: the
// upgrade offer closes unbought without the same press opening the island's menu, and the
// menu's quit question leaves the menu open and usable, for the next Esc to close.
TEST_F(IslandPlay, EscAnswersTheIslandsQuestionsAsTheirCancelAndNoMore) {
    IslandScreen* island = EnterIsland(5, {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}}, 5000.0f);
    ASSERT_NE(island, nullptr);
    ASSERT_TRUE(run->StepUntil([&] { return island->GetPauseFlags() == 0; }, 300));
    run->Click(island->GetUpgradeButton(1));
    ASSERT_TRUE(run->StepUntil([&] { return island->GetUpgradeOffer() != nullptr; }, 120));
    run->Step(40);  // its "show"
    ASSERT_TRUE(island->GetUpgradeOffer()->GetCancelButton()->GetEnabled());
    run->Draw().SaveIfAsked("esc_upgrade_offer");
    const std::vector<float> resources = GetCurrentProfile().resources;
    run->Key(0x1B);
    bool menuOpened = false;
    ASSERT_TRUE(run->StepUntil(
        [&] {
            menuOpened = menuOpened || run->Find(u"MapMenuScreen");
            return island->GetUpgradeOffer() == nullptr && island->GetPauseFlags() == 0;
        },
        120))
        << "Esc leaves the offer open";
    run->Step(10);
    EXPECT_FALSE(menuOpened || run->Find(u"MapMenuScreen")) << "the same Esc opened the menu";
    EXPECT_EQ(GetCurrentProfile().upgrades[1], 1u);
    EXPECT_EQ(GetCurrentProfile().resources, resources);

    run->Click(island->FindChildByPath(u"TopPanel.MenuButton").Get());
    ASSERT_TRUE(run->StepUntil([&] { return run->Settled(u"MapMenuScreen"); }));
    run->Step(10);
    Screen* menu = run->Find(u"MapMenuScreen");
    run->Click(menu->FindChild(u"QuitButton"));
    ASSERT_TRUE(run->StepUntil([&] { return run->Settled(u"ExitConfirmScreen"); }));
    run->Draw().SaveIfAsked("esc_island_quit_question");
    run->Key(0x1B);
    ASSERT_TRUE(run->StepUntil([&] { return !run->Find(u"ExitConfirmScreen"); }, 60))
        << "Esc leaves the quit question unanswered";
    run->Step(30);
    EXPECT_FALSE(FadeChanger::IsFading()) << "Esc answered yes";
    ASSERT_EQ(run->Find(u"MapMenuScreen"), menu) << "the same Esc closed the menu";
    for (const char16_t* name : {u"OkButton", u"MenuButton", u"QuitButton"})
        EXPECT_TRUE(FindChildAs<CButtonControl>(*menu, name)->GetEnabled()) << WideToNarrow(name);
    run->Key(0x1B);
    ASSERT_TRUE(run->StepUntil([&] { return !run->Find(u"MapMenuScreen"); }, 120));
    EXPECT_TRUE(run->StepUntil([&] { return island->GetPauseFlags() == 0; }, 60));
}

// Back in the main menu the island lingers beneath it for a few seconds; a player switched in
// the player list within them and then Play must see his own island, not the last player's.
TEST_F(IslandPlay, PlayAfterAPlayerSwitchShowsTheNewPlayersIsland) {
    NewPlayer();
    PlayerProfile& ann = GetCurrentProfile();
    ann.progressGroups[5].clear();  // the intro comics were seen
    ann.hintsEnabled = false;
    ann.resources = {100.0f, 100.0f, 100.0f};
    ASSERT_TRUE(CreateProfile(u"bob", false));
    PlayerProfile& bob = GetSettings().profiles.at(u"bob");
    bob.progressGroups[5].clear();
    bob.hintsEnabled = false;
    bob.resources = {777.0f, 777.0f, 777.0f};
    bob.upgrades = {{1, 1}};
    Screen* menu = nullptr;
    ASSERT_NO_FATAL_FAILURE(PlayThenOpenThePlayerList(menu));
    auto* list = FindChildAs<CListBoxControl>(*run->Find(u"PlayersScreen"), u"ListBox");
    ASSERT_NE(list, nullptr);
    run->Step(8);  // the rows slide into place
    run->Click(list->GetItem(list->IndexOf(u"bob")));
    ASSERT_EQ(list->GetItemText(list->selectedIndex), u"bob");
    run->Click(run->Find(u"PlayersScreen")->FindChild(u"OkButton"));
    ASSERT_TRUE(run->StepUntil([&] { return !run->Find(u"PlayersScreen"); }));
    ASSERT_EQ(GetSettings().currentProfileName, u"bob");
    ASSERT_NO_FATAL_FAILURE(PlayOverTheWaitingIsland(*menu));
    IslandScreen* island = Island();
    auto* counter = FindChildAs<Instance_Text>(*island, u"TopPanel.tile_1");
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(counter->GetText(), u"777");
    const UpgradeDef& first = GetGameData().upgrades.at(1).upgrades.at(0);
    auto* element = instance_cast<Instance_Movie>(island->FindChildByPath(first.mainElement.name).Get());
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->GetFrame() + 1, element->GetNumFrames()) << "bob's upgrade is not shown built";
    EXPECT_FALSE(island->GetUpgradeButton(1)->IsGlowShown()) << "bob's first location is ahead of the others";
}

// A player deleted in the player list and made again under his name within the island's few
// seconds beneath the menu is a new player: Play shows a new player's island, not the deleted
// one's (whose record the new one may take the place of in memory).
TEST_F(IslandPlay, APlayerDeletedAndMadeAgainUnderHisNameGetsANewIsland) {
    NewPlayer();
    const WString name = GetSettings().currentProfileName;
    PlayerProfile& old = GetCurrentProfile();
    old.progressGroups[5].clear();  // the intro comics were seen
    old.hintsEnabled = false;
    old.resources = {777.0f, 777.0f, 777.0f};
    old.upgrades = {{1, 1}};
    ASSERT_TRUE(CreateProfile(u"bob", false));
    Screen* menu = nullptr;
    ASSERT_NO_FATAL_FAILURE(PlayThenOpenThePlayerList(menu));
    Screen* list = run->Find(u"PlayersScreen");
    auto* rows = FindChildAs<CListBoxControl>(*list, u"ListBox");
    ASSERT_EQ(rows->GetItemText(rows->selectedIndex), name);
    run->Click(list->FindChild(u"DeletePlayerButton"));
    ASSERT_TRUE(run->StepUntil([&] { return run->Settled(u"DeleteConfirmScreen"); }));
    run->Click(run->Find(u"DeleteConfirmScreen")->FindChild(u"YesButton"));
    ASSERT_TRUE(run->StepUntil([&] { return !run->Find(u"DeleteConfirmScreen"); }));
    ASSERT_FALSE(ProfileExists(name));
    auto* newPlayer = FindChildAs<CButtonControl>(*list, u"NewPlayerButton");
    ASSERT_TRUE(run->StepUntil([&] { return newPlayer->GetEnabled(); }));
    run->Click(newPlayer);
    ASSERT_TRUE(run->StepUntil([&] { return run->Settled(u"NewPlayerScreen"); }));
    for (uint16_t key : {'A', 'N', 'N'}) run->Key(key);
    run->Step(2);
    run->Click(run->Find(u"NewPlayerScreen")->FindChild(u"OkButton"));
    ASSERT_TRUE(run->StepUntil([&] { return !run->Find(u"NewPlayerScreen"); }));
    ASSERT_TRUE(ProfileExists(name));
    PlayerProfile& made = GetSettings().profiles.at(name);
    made.progressGroups[5].clear();
    made.hintsEnabled = false;
    auto* ok = FindChildAs<CButtonControl>(*list, u"OkButton");
    ASSERT_TRUE(run->StepUntil([&] { return ok->GetEnabled(); }));
    run->Click(ok);
    ASSERT_TRUE(run->StepUntil([&] { return !run->Find(u"PlayersScreen"); }));
    ASSERT_EQ(GetSettings().currentProfileName, name);
    ASSERT_NO_FATAL_FAILURE(PlayOverTheWaitingIsland(*menu));
    auto* counter = FindChildAs<Instance_Text>(*Island(), u"TopPanel.tile_1");
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(counter->GetText(), u"0") << "the deleted player's resources";
    const UpgradeDef& first = GetGameData().upgrades.at(1).upgrades.at(0);
    auto* element = instance_cast<Instance_Movie>(Island()->FindChildByPath(first.mainElement.name).Get());
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->GetFrame(), 0u) << "the deleted player's upgrade is shown built";
}

// Back from the journal with the first habitat's picture whole, the island first tells how to
// visit it, before any pointer at an upgrade; once the habitat has a photo it no longer does.
TEST_F(IslandPlay, TheRestoredFirstHabitatIsAnnouncedBeforeAnyUpgradePointer) {
    const WString animal = GetGameData().animals.at(0).name;
    const struct {
        const char* name;
        bool photographed;
        const char* hint;
    } cases[] = {
        {"no photo there yet", false, "tutorial20"},
        {"already photographed there", true, "tutorial33"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IslandScreen* island = EnterIsland(4, {{4, 1}}, 500.0f, [&](PlayerProfile& p) {
            for (PuzzlePieceDef& piece : GetHabitatPuzzle(0)->pieces) piece.found = piece.placed = true;
            if (c.photographed) {
                p.photos[animal].available = true;
                p.photos[animal].animalName = animal;
                p.photos[animal].width = p.photos[animal].height = 2;
                p.photos[animal].photo.assign(16, '\x7f');
            }
        });
        ASSERT_NE(island, nullptr);
        EXPECT_TRUE(run->StepUntil([&] { return WaitingHint(c.hint) != nullptr; }, 300));
        if (c.photographed) {
            EXPECT_FALSE(Shown("tutorial20"));
        }
        TearDown();
        SetUp();
    }
}

// Whatever holds an upgrade back, the window that refuses it says so: the refusal names the
// balance rule or the missing artefacts, the offer the missing resources.
TEST_F(IslandPlay, ARefusedUpgradeSaysWhichRuleHoldsItBack) {
    const struct {
        const char* name;
        std::map<uint32_t, uint32_t> upgrades;
        float resources;
        const char* reason;
        bool offer;
    } cases[] = {
        {"ahead of the others", {{1, 1}}, 990.0f, "Balance", false},
        {"the last four", {{1, 7}, {2, 7}, {3, 7}, {4, 7}}, 990.0f, "Artefacts", false},
        {"too dear", {}, 0.0f, "Resources", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IslandScreen* island =
            EnterIsland(5, c.upgrades, c.resources, [](PlayerProfile& p) { p.hintsEnabled = false; });
        ASSERT_NE(island, nullptr);
        ASSERT_TRUE(run->StepUntil([&] { return island->GetPauseFlags() == 0; }, 300));
        run->Click(island->GetUpgradeButton(1));
        Instance_Movie* window = nullptr;
        ASSERT_TRUE(run->StepUntil(
            [&] {
                window = c.offer ? static_cast<Instance_Movie*>(island->GetUpgradeOffer())
                                 : island->GetRefusal().GetMovie();
                return window != nullptr;
            },
            120));
        run->Step(40);  // its "show"
        if (c.offer) {
            EXPECT_FALSE(island->GetUpgradeOffer()->GetBuyButton()->GetEnabled());
        }
        auto* reasons = instance_cast<Instance_Movie>(window->FindChild(c.offer ? u"Text" : u"message"));
        ASSERT_NE(reasons, nullptr);
        EXPECT_TRUE(reasons->GetVisible());
        int shown = 0;
        for (Instance_Base* child : reasons->GetChildren()) {
            if (!child->GetVisible()) continue;
            ++shown;
            EXPECT_EQ(WideToNarrow(child->GetName()), c.reason);
            auto* text = instance_cast<Instance_Text>(child);
            ASSERT_NE(text, nullptr);
            EXPECT_FALSE(text->GetText().empty());
        }
        EXPECT_EQ(shown, 1);
        run->Draw().SaveIfAsked(std::string("refusal_") + c.reason);
        TearDown();
        SetUp();
    }
}

// The first visit's lessons end by pointing at Play, which blinks with the highlight's warm
// tint; its caption reads at every point of the blink, as drawn: the caption's glyphs against
// the skin around them.
TEST_F(IslandPlay, TheHighlightedPlayButtonsCaptionReadsThroughItsWholeBlink) {
    NewPlayer();
    GetCurrentProfile().progressGroups[5].clear();  // the intro comics were seen
    run->Click(run->Find(u"MainMenuScreen")->FindChildByPath(u"PanelBottom.PlayButton").Get());
    for (const char* lesson : {"tutorial1", "tutorial2"}) {
        ASSERT_TRUE(run->StepUntil([&] { return WaitingHint(lesson) != nullptr; }, 900)) << lesson;
        run->Click(WaitingHint(lesson)->FindChild(u"Ok"));
    }
    IslandScreen* island = Island();
    ASSERT_NE(island, nullptr);
    auto* play = FindChildAs<CButtonControl>(*island, u"PlayButton");
    ASSERT_NE(play, nullptr);
    ASSERT_TRUE(
        run->StepUntil([&] { return (play->GetRenderFlags() & 0xFFFF) == RenderFlags::kAddColor; }, 600))
        << "Play is not highlighted";
    run->MoveTo(10, 10);  // the pointer away: the button shows its own look
    float l = 0, t = 0, r = 0, b = 0;
    play->GetBounds(l, t, r, b);
    const int cx = int((l + r) / 2), cy = int((t + b) / 2);
    const auto luminance = [](uint32_t c) {
        const auto channel = [](int v) {
            const double x = v / 255.0;
            return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(Picture::R(c)) + 0.7152 * channel(Picture::G(c)) +
               0.0722 * channel(Picture::B(c));
    };
    double worst = 100.0;
    // One blink lasts 2 pi / 3 s: 126 steps, looked at every 9.
    for (int i = 0; i < 15; ++i) {
        run->Step(9);
        const Picture shown = run->Draw();
        ASSERT_FALSE(shown.Empty());
        if (i == 0) shown.SaveIfAsked("play_highlight");
        std::vector<double> lum;
        for (int y = cy - 10; y <= cy + 10; ++y)
            for (int x = cx - 36; x <= cx + 36; ++x) lum.push_back(luminance(shown.At(x, y)));
        std::sort(lum.begin(), lum.end());
        // The skin is most of the box; the glyphs' cores are the few pixels at one end.
        const double skin = lum[lum.size() / 2], dark = lum[lum.size() * 3 / 100],
                     light = lum[lum.size() * 97 / 100];
        const double ratio = std::max((skin + 0.05) / (dark + 0.05), (light + 0.05) / (skin + 0.05));
        worst = std::min(worst, ratio);
    }
    EXPECT_GE(worst, 4.5) << "the caption fades into the blinking skin";
}

}  // namespace

// Under each lesson of a new player's first island, the one that waits for Play included, Menu
// and Esc open the map menu; its OK, or Esc again, gives the lesson its hold back, buttons as
// they were, and the lessons go on to the level.
TEST_F(IslandPlay, MenuAndEscReachTheMapMenuUnderEveryLessonOfTheFirstIsland) {
    NewPlayer();
    run->Click(run->Find(u"MainMenuScreen")->FindChildByPath(u"PanelBottom.PlayButton").Get());
    // Through the intro comics: the first lesson comes up while the fade to the island lifts.
    ASSERT_TRUE(run->StepUntil(
        [&] {
            if (Island() && run->Settled(u"IslandScreen") && !run->Find(u"ComicsScreen2")) return true;
            for (const char16_t* name : {u"ComicsScreen1", u"ComicsScreen2"}) {
                Screen* comic = run->Find(name);
                if (!comic || comic->GetPlaying() || FadeChanger::IsFading()) continue;
                Instance_Base* next = comic->FindChild(u"ContinueButton");
                if (next && next->GetVisible())
                    run->Click(next);
                else
                    run->Press(512, 384);
            }
            return false;
        },
        60 * 90));
    const auto enabled = [&] {
        std::vector<bool> out;
        IslandScreen* island = Island();
        for (const char16_t* name : {u"PlayButton", u"JournalButton"})
            if (auto* b = FindChildAs<CButtonControl>(*island, name)) out.push_back(b->GetEnabled());
        for (int32_t n = 1; n <= 4; ++n) out.push_back(island->GetUpgradeButton(n)->GetEnabled());
        return out;
    };
    for (const char* lesson : {"tutorial1", "tutorial2", "tutorial3"}) {
        SCOPED_TRACE(lesson);
        ASSERT_TRUE(run->StepUntil([&] { return WaitingHint(lesson) && !FadeChanger::IsFading(); }, 900));
        run->Step(2);
        IslandScreen* island = Island();
        auto* menu = FindChildAs<CButtonControl>(*island, u"TopPanel.MenuButton");
        ASSERT_NE(menu, nullptr);
        const std::vector<bool> before = enabled();
        const uint32_t hold = island->GetPauseFlags();
        for (const bool byKey : {false, true}) {
            SCOPED_TRACE(byKey ? "Esc" : "Menu");
            EXPECT_TRUE(menu->GetEnabled()) << "Menu cannot be pressed under the lesson";
            if (byKey)
                run->Key(0x1B);
            else
                run->Click(menu);
            ASSERT_TRUE(run->StepUntil([&] { return run->Settled(u"MapMenuScreen"); }));
            if (std::string_view(lesson) == "tutorial3" && !byKey)
                run->Draw().SaveIfAsked("map_menu_over_lesson");
            run->Step(10);
            if (byKey)
                run->Key(0x1B);
            else
                run->Click(run->Find(u"MapMenuScreen")->FindChild(u"OkButton"));
            ASSERT_TRUE(run->StepUntil([&] { return !run->Find(u"MapMenuScreen"); }));
            run->Step(5);
            EXPECT_EQ(island->GetPauseFlags(), hold);
            EXPECT_EQ(enabled(), before) << "the island's buttons changed under the menu";
            ASSERT_NE(WaitingHint(lesson), nullptr) << "the lesson went with the menu";
        }
        if (std::string_view(lesson) != "tutorial3") run->Click(WaitingHint(lesson)->FindChild(u"Ok"));
    }
    run->Click(FindChildAs<CButtonControl>(*Island(), u"PlayButton"));
    EXPECT_TRUE(run->StepUntil([&] { return run->Settled(u"GameScreen"); }, 900)) << "Play does not lead on";
}

// The map menu's way back to the main menu under a lesson: the lesson goes with the island, and
// on the next visit it comes again, whole, with its OK leading on to the next one.
TEST_F(IslandPlay, ALessonLeftForTheMainMenuComesAgainOnTheNextVisit) {
    NewPlayer();
    GetCurrentProfile().progressGroups[5].clear();  // the intro comics were seen
    run->Click(run->Find(u"MainMenuScreen")->FindChildByPath(u"PanelBottom.PlayButton").Get());
    ASSERT_TRUE(run->StepUntil([&] { return WaitingHint("tutorial1") != nullptr; }, 900));
    run->Click(WaitingHint("tutorial1")->FindChild(u"Ok"));
    ASSERT_TRUE(run->StepUntil([&] { return WaitingHint("tutorial2") != nullptr; }, 900));
    run->Click(FindChildAs<CButtonControl>(*Island(), u"TopPanel.MenuButton"));
    ASSERT_TRUE(run->StepUntil([&] { return run->Settled(u"MapMenuScreen"); }));
    run->Step(10);
    run->Click(run->Find(u"MapMenuScreen")->FindChild(u"MenuButton"));
    ASSERT_TRUE(
        run->StepUntil([&] { return run->Settled(u"MainMenuScreen") && !FadeChanger::IsFading(); }, 900));
    auto* play = FindChildAs<CButtonControl>(*run->Find(u"MainMenuScreen"), u"PanelBottom.PlayButton");
    ASSERT_TRUE(run->StepUntil([&] { return play->GetEnabled(); }));
    run->Click(play);
    ASSERT_TRUE(run->StepUntil([&] { return WaitingHint("tutorial2") != nullptr; }, 900))
        << "the lesson is lost";
    int copies = 0;
    for (Instance_Base* child : Island()->GetChildren()) copies += child->GetName() == u"tutorial2" ? 1 : 0;
    EXPECT_EQ(copies, 1);
    run->Draw().SaveIfAsked("lesson_after_main_menu");
    run->Click(WaitingHint("tutorial2")->FindChild(u"Ok"));
    EXPECT_TRUE(run->StepUntil([&] { return WaitingHint("tutorial3") != nullptr; }, 900))
        << "the lessons stop";
}
