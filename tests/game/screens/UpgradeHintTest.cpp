/*
 * Checks the window that offers an island upgrade: what it shows for the chosen upgrade, when Buy
 * and Cancel can be used, and how an answer closes it. Set-up writes a descriptions file, fills
 * the global game data with three upgrades for location 1 and gives the profile a balance; the
 * window draws on all three. Each test opens a hint through OpenHint, may change the balance or
 * the upgrade index and call the matching update method, and reads the result from the movie tree
 * or from the recorded closings.
 */
#include "ScreensTestSupport.h"

#include "engine/scene/TextInstance.h"
#include "game/core/GameData.h"
#include "game/screens/Descriptions.h"
#include "game/screens/UpgradeHint.h"

using namespace ZelvEngine;
using namespace screentest;

namespace {

class UpgradeHintTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // Built here and not in the constructor because it needs the folder that the base set-up
        // provides; TearDown drops it before the base cleans up.
        texts.emplace(folder);
        // Three cases of naming: the pier has a name, the hut an entry without one, and the well
        // no entry. Animal ids carry an "id" prefix that the upgrade data leaves out, so "Fox" is
        // looked up as "idFox".
        texts->Write(
            kDescriptionsFile,
            "<D><Animals><Animal id=\"idFox\" name=\"Red fox\"/><Animal id=\"idOwl\" name=\"Owl\"/></Animals>"
            "<Upgrades><Upgrade id=\"pier\" name=\"The pier\"/><Upgrade id=\"hut\"/></Upgrades></D>");

        GetSettings().currentProfileName = u"P";
        PlayerProfile& p = GetCurrentProfile();
        for (uint32_t l = 1; l <= 4; ++l) p.upgrades[l] = 0;
        // Enough for the pier's first cost (10 of 20) and third (3 of 100), but not for its second
        // (8 of 5), so exactly one cost is short.
        p.resources = {20.0f, 5.0f, 100.0f};
        GetGameData().Clear();
        UpgradeDef pier;
        pier.name = u"pier";
        pier.mainElement.name = u"pierart";
        pier.cost0 = 10;
        pier.cost1 = 8;
        pier.cost2 = 3;
        // The second field names an upgrade the animal waits for: the owl needs the hut.
        pier.animals = {{u"Fox", u"", 1}, {u"Owl", u"hut", 1}};
        UpgradeDef hut;
        hut.name = u"hut";
        hut.mainElement.name = u"pierart";
        hut.cost2 = 4;
        UpgradeDef well;
        well.name = u"well";
        well.mainElement.name = u"pierart";
        GetGameData().upgrades[1].upgrades = {pier, hut, well};

        // The resource icons are written out by hand to give them three frames, since whether an
        // icon plays is how the tests tell a short cost. Their "Text" is itself a movie holding a
        // "Text", hence the path "Text.Text".
        Load(Movie("icon", {}, {}, TextTrack("Text", 1, 3)) +
                 "<Definition type=\"movie\" name=\"Resource1\" length=\"3\" fps=\"60\">" +
                 screentest::Track("Text", "icon", 0, 0, 3, 1) + "</Definition>\n" +
                 "<Definition type=\"movie\" name=\"Resource2\" length=\"3\" fps=\"60\">" +
                 screentest::Track("Text", "icon", 0, 0, 3, 1) + "</Definition>\n" +
                 "<Definition type=\"movie\" name=\"Resource3\" length=\"3\" fps=\"60\">" +
                 screentest::Track("Text", "icon", 0, 0, 3, 1) + "</Definition>\n" +
                 Movie("pierart", {}, {}) + Movie("slot1", {}, {{"ResourcePlaceholder", "label", 0, 0}}) +
                 Movie("slot2", {}, {{"ResourcePlaceholder", "label", 0, 0}}) +
                 Movie("textdata", {},
                       {{"ImagePlace", "label", 0, 0},
                        {"Resource1", "slot1", 0, 0},
                        {"Resource2", "slot2", 0, 0}},
                       TextTrack("Name", 1, 10) + TextTrack("Text", 1, 11) + TextTrack("Free", 1, 12)) +
                 Movie("HintUpgrade", {"show", "hide"},
                       {{"TextData", "textdata", 0, 0},
                        {"BuyButton", "btn", 100, 200},
                        {"CancelButton", "btn", 200, 200},
                        {"Text", "label", 0, 250},
                        {"artefact", "label", 0, 260}}) +
                 Movie("Holder", {}, {{"UpgradePlace", "label", 0, 0}}),
             MetaClass("HintUpgrade", "CUpgradeHint") + MetaClass("Holder", "Screen"));
        holder = Open<Screen>(u"Holder");
        ASSERT_NE(holder, nullptr);
        Step(2);
    }
    // Game data is global, so it is cleared to keep these upgrades out of the next test.
    void TearDown() override {
        GetGameData().Clear();
        texts.reset();
        ScreenTest::TearDown();
    }
    // The fields are set after creation but before the first step, and the window is expected to
    // be filled in two steps later. Changing the index after that needs a call to ChangeUpgrade.
    // Returns null if the movie was not made as a CUpgradeHint.
    CUpgradeHint* OpenHint(int32_t index, bool tutorial = false) {
        auto* place = Find<Instance_Movie>(*holder, u"UpgradePlace");
        auto* hint = instance_cast<CUpgradeHint>(place->CreateInstance(u"HintUpgrade", u"HintUpgrade").Get());
        if (!hint) return nullptr;
        hint->location = 1;
        hint->upgradeIndex = index;
        hint->tutorial = tutorial;
        hint->GetClosedEvent().Add(QZ::MakeMethodDelegate2(this, &UpgradeHintTest::OnClosed));
        Step(2);
        return hint;
    }
    void OnClosed(Handle_IMovie, bool bought) { closed.push_back(bought); }
    WString TextOf(Instance_Movie& in, const char16_t* path) {
        auto* t = Find<Instance_Text>(in, path);
        return t ? t->GetText() : u"<none>";
    }
    Instance_Movie* Slot(CUpgradeHint& hint, int n) {
        return Find<Instance_Movie>(hint, n == 1 ? u"TextData.Resource1" : u"TextData.Resource2");
    }

    std::optional<FolderTexts> texts;
    Screen* holder = nullptr;
    std::vector<bool> closed;
};

TEST_F(UpgradeHintTest, ShowsNameTwoCostsWithTheShortfallAndTheAnimalsItBrings) {
    CUpgradeHint* hint = OpenHint(0);
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(TextOf(*hint, u"TextData.Name"), u"The pier");
    EXPECT_NE(Find<Instance_Base>(*hint, u"TextData.ImagePlace.UpgradeHintImage"), nullptr);
    // Costs in all three resources: only 0 and 1 are shown, 1 marked as short (8 > 5).
    auto* first = Find<Instance_Movie>(*Slot(*hint, 1), u"Resource1");
    // Slots and icons are numbered apart: the slot counts the costs shown, the icon is the
    // resource index plus one. Here they agree; a lone cost in resource 2 puts "Resource3" in slot
    // 1.
    auto* second = Find<Instance_Movie>(*Slot(*hint, 2), u"Resource2");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(TextOf(*first, u"Text.Text"), u"10");
    EXPECT_EQ(TextOf(*second, u"Text.Text"), u"8");
    // An icon stands still when the balance covers its cost and plays when it does not.
    EXPECT_FALSE(first->GetPlaying());
    EXPECT_TRUE(second->GetPlaying());
    EXPECT_EQ(Find<Instance_Base>(*Slot(*hint, 2), u"Resource3"), nullptr);
    // The fox comes with the pier; the owl only once the hut is bought.
    EXPECT_EQ(TextOf(*hint, u"TextData.Text"), u"Red fox\n");
    EXPECT_FALSE(Find<Instance_Base>(*hint, u"artefact")->GetVisible());
    // Not affordable: no Buy, the shortfall text shows.
    EXPECT_FALSE(hint->GetBuyButton()->GetEnabled());
    EXPECT_TRUE(hint->GetCancelButton()->GetEnabled());
    EXPECT_TRUE(Find<Instance_Base>(*hint, u"Text")->GetVisible());

    // The balance now equals the second and third costs exactly, so this also shows that an equal
    // amount is enough. The window is told of the change through UpdateBuyButton.
    GetCurrentProfile().resources = {20.0f, 8.0f, 3.0f};
    hint->UpdateBuyButton();
    EXPECT_TRUE(hint->GetBuyButton()->GetEnabled());
    EXPECT_FALSE(Find<Instance_Base>(*hint, u"Text")->GetVisible());
}

TEST_F(UpgradeHintTest, SingleCostClearsTheSecondSlotAndMissingNameReadsNotFound) {
    // One upgrade bought means the pier is owned, which makes the hut at index 1 the next on
    // offer.
    GetCurrentProfile().upgrades[1] = 1;
    CUpgradeHint* hint = OpenHint(1);
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(TextOf(*hint, u"TextData.Name"), u"Not found");
    // Resource 2's icon in slot 1, moved to the middle; slot 2 emptied.
    ASSERT_NE(Find<Instance_Base>(*Slot(*hint, 1), u"Resource3"), nullptr);
    // The position is relative to the slot, whose placeholder lies at 0, so a lone icon is shifted
    // by 100.
    EXPECT_FLOAT_EQ(Find<Instance_Base>(*Slot(*hint, 1), u"Resource3")->GetX(), 100.0f);
    Step();
    EXPECT_EQ(Slot(*hint, 2)->FindChild(u"ResourcePlaceholder"), nullptr);
    // An index past the list shows the defaults.
    hint->RemoveFromParent(true);
    // A step separates the removal from the next hint, which is created in the same place under
    // the same name.
    Step();
    CUpgradeHint* empty = OpenHint(7);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(TextOf(*empty, u"TextData.Name"), u"");
}

TEST_F(UpgradeHintTest, OneAnswerOnlyAndTutorialOffersCannotBeDeclined) {
    GetCurrentProfile().resources = {20.0f, 8.0f, 3.0f};
    CUpgradeHint* hint = OpenHint(0);
    ASSERT_NE(hint, nullptr);
    Step(5);
    // The handler is called directly, past the buttons' own enabled state, so it is the window
    // itself that has to ignore the second and third answers.
    hint->OnButtonClick(hint->GetBuyButton());
    hint->OnButtonClick(hint->GetBuyButton());
    hint->OnButtonClick(hint->GetCancelButton());
    Step(10);
    EXPECT_EQ(closed, (std::vector<bool>{true}));
    EXPECT_EQ(Find<Instance_Movie>(*holder, u"UpgradePlace")->FindChild(u"HintUpgrade"), nullptr);

    GetCurrentProfile().resources = {0.0f, 0.0f, 0.0f};
    CUpgradeHint* lesson = OpenHint(0, true);
    ASSERT_NE(lesson, nullptr);
    // Cancel is off because of the tutorial, Buy because the balance is empty; once the balance
    // suffices, only Buy comes on.
    EXPECT_FALSE(lesson->GetCancelButton()->GetEnabled());
    EXPECT_FALSE(lesson->GetBuyButton()->GetEnabled());
    GetCurrentProfile().resources = {20.0f, 8.0f, 3.0f};
    lesson->UpdateBuyButton();
    EXPECT_TRUE(lesson->GetBuyButton()->GetEnabled());
    EXPECT_FALSE(lesson->GetBuyButton()->GetLabelsEnabled());
}

TEST_F(UpgradeHintTest, RetargetedOfferShowsOnlyTheNewUpgrade) {
    CUpgradeHint* hint = OpenHint(0);
    ASSERT_NE(hint, nullptr);
    EXPECT_FALSE(Find<Instance_Base>(*hint, u"artefact")->GetVisible());
    EXPECT_FALSE(Find<Instance_Base>(*hint, u"TextData.Free")->GetVisible());
    hint->upgradeIndex = 2;  // no description entry, no cost, no animals
    hint->ChangeUpgrade();
    Step(10);
    // Nothing to pay: the cost area says it is free.
    EXPECT_TRUE(Find<Instance_Base>(*hint, u"TextData.Free")->GetVisible());
    // Without an entry the name stays empty, unlike the hut's "Not found", whose entry exists but
    // has no name.
    EXPECT_EQ(TextOf(*hint, u"TextData.Name"), u"");
    EXPECT_TRUE(Find<Instance_Base>(*hint, u"artefact")->GetVisible());
    EXPECT_EQ(TextOf(*hint, u"TextData.Text"), u"");
    EXPECT_EQ(Slot(*hint, 1)->FindChild(u"Resource1"), nullptr);
    EXPECT_EQ(Slot(*hint, 2)->FindChild(u"Resource2"), nullptr);
}

// Cancel pressed, then another upgrade's button while the window still hides: the retarget drops
// the pending close, so the offer shown again must take an answer again, or the island stays
// paused behind it.
TEST_F(UpgradeHintTest, AnOfferRetargetedWhileItHidesStillTakesAnAnswer) {
    CUpgradeHint* hint = OpenHint(0);
    ASSERT_NE(hint, nullptr);
    Step(5);
    hint->OnButtonClick(hint->GetCancelButton());
    // No step runs between Cancel and the retarget, so the window is still hiding when the new
    // upgrade arrives.
    hint->upgradeIndex = 1;
    hint->ChangeUpgrade();
    Step(10);
    ASSERT_EQ(Find<Instance_Movie>(*holder, u"UpgradePlace")->FindChild(u"HintUpgrade"), hint);
    // The dropped close is not reported either: the first Cancel leaves no entry, and the single
    // false below comes from the second.
    EXPECT_TRUE(closed.empty());
    hint->OnButtonClick(hint->GetCancelButton());
    Step(10);
    EXPECT_EQ(closed, (std::vector<bool>{false}));
    EXPECT_EQ(Find<Instance_Movie>(*holder, u"UpgradePlace")->FindChild(u"HintUpgrade"), nullptr);
}

}  // namespace
