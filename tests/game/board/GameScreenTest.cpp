/*
 * Plays the level screen as a user would, from the choice of the level to the results and back to
 * the island. The fixture writes a small movie library, registers a probe strategy that logs board
 * events, and opens the screen; the board exists only after the next step. Input reaches the
 * screen by direct calls or, in the played levels, through the interface. A second group of tests
 * replaces the goals and the clock with a simple strategy and plays whole levels with a move
 * finder. Profile, level tables and strategy factories are shared by the process, so each test
 * sets what it needs first.
 */
#include "LevelScreenFixture.h"

#include "engine/ui/Button.h"
#include "engine/ui/Screen.h"
#include "engine/ui/UserInterface.h"
#include "game/board/GameScreen.h"
#include "game/controls/ButtonControl.h"
#include "game/core/FadeChanger.h"
#include "game/core/GameData.h"
#include "game/core/GameServices.h"
#include "game/screens/LevelResultsScreens.h"
#include "game/screens/MainMenuScreen.h"

#include <algorithm>

using namespace BoardTest;

namespace {

// The level screen with its top panel (menu button, two number slots), the digits, the screens
// it opens and the fade.
std::string ScreenLibraryXml(bool withResults) {
    std::string xml = BoardLibraryXml();
    // The closing tag is cut off so that more definitions can follow, and is added again on
    // return.
    xml.erase(xml.rfind("</Definitions>"));
    for (int d = 0; d <= 9; ++d) {
        xml += "<Definition type=\"movie\" name=\"n" + std::to_string(d) + "\" length=\"1\" fps=\"60\"/>\n";
    }
    // Builds one child entry that stands at its parent's origin from the first frame. The instance
    // name is what the screens look up, the definition decides what is shown there.
    auto child = [](const char* name, const char* definition, int depth) {
        return std::string("<Instance type=\"library\" instancename=\"") + name + "\" definition=\"" +
               definition + "\" depth=\"" + std::to_string(depth) +
               "\" create=\"0\" death=\"1\" regx=\"0\" regy=\"0\"><Frame transform=\"1,0,0,1,0,0\"/></Instance>";
    };
    xml += "<Definition type=\"movie\" name=\"slot\" length=\"1\" fps=\"60\"/>\n";
    xml += "<Definition type=\"movie\" name=\"btn\" length=\"1\" fps=\"60\"/>\n";
    xml += "<Definition type=\"movie\" name=\"TopPanel\" length=\"1\" fps=\"60\">" +
           child("MenuButton", "btn", 1) + child("Num1", "slot", 2) + child("Num2", "slot", 3) +
           "</Definition>\n";
    xml += "<Definition type=\"movie\" name=\"GameScreen\" length=\"2\" fps=\"60\">" +
           child("TopPanel", "TopPanel", 1) + "</Definition>\n";
    xml += "<Definition type=\"movie\" name=\"okbtn\" length=\"1\" fps=\"60\"/>\n";
    // Without this definition a won level has no results screen to open, which is the case
    // GameScreenWithoutResults checks.
    if (withResults) {
        xml += "<Definition type=\"movie\" name=\"LevelCompleteScreen\" length=\"1\" fps=\"60\">" +
               child("OkButton", "okbtn", 1) + "</Definition>\n";
    }
    xml += "<Definition type=\"movie\" name=\"LevelLostScreen\" length=\"1\" fps=\"60\">" +
           child("MapButton", "btn", 1) + child("ReplayButton", "btn", 2) + "</Definition>\n";
    for (const char* s : {"IngameMenuScreen", "IslandScreen", "DialogScreen", "BlackBack"}) {
        xml += std::string("<Definition type=\"movie\" name=\"") + s + "\" length=\"1\" fps=\"60\"/>\n";
    }
    // The show label runs from frame 1 and holds on 3, hide runs from 4 and holds on 5. Frame 0
    // stops as well, so the fade rests until it is told to play.
    xml += R"(<Definition type="movie" name="DarkFade" length="6" fps="60">
    <Label name="show" frame="1"/><Event frame="0" type="stop"/><Event frame="3" type="stop"/>
    <Label name="hide" frame="4"/><Event frame="5" type="stop"/></Definition>)";
    return xml + "</Definitions>";
}

// Ties definitions to the classes that drive them. The in-game menu, the island and the dialog use
// the plain Screen class: the tests ask only whether they open, not what they do.
const char* const kScreenMeta = R"(<Meta>
  <Definition name="GameScreen"><Nuggets><MovieClass><MovieClassName>GameScreen</MovieClassName></MovieClass></Nuggets></Definition>
  <Definition name="btn"><Nuggets><MovieClass><MovieClassName>Button</MovieClassName></MovieClass></Nuggets></Definition>
  <Definition name="okbtn"><Nuggets><MovieClass><MovieClassName>CButtonControl</MovieClassName></MovieClass></Nuggets></Definition>
  <Definition name="LevelLostScreen"><Nuggets><MovieClass><MovieClassName>LevelLostScreen</MovieClassName></MovieClass></Nuggets></Definition>
  <Definition name="LevelCompleteScreen"><Nuggets><MovieClass><MovieClassName>LevelStatisticsScreen</MovieClassName></MovieClass></Nuggets></Definition>
  <Definition name="DialogScreen"><Nuggets><MovieClass><MovieClassName>Screen</MovieClassName></MovieClass></Nuggets></Definition>
  <Definition name="IngameMenuScreen"><Nuggets><MovieClass><MovieClassName>Screen</MovieClassName></MovieClass></Nuggets></Definition>
  <Definition name="IslandScreen"><Nuggets><MovieClass><MovieClassName>Screen</MovieClassName></MovieClass></Nuggets></Definition>
</Meta>)";

// A factory receives nothing but the host's handle, so the log of the running test reaches
// MakeProbe through this pointer. It has to be set before a board is built.
std::vector<std::string>* g_log = nullptr;
THolder<IBoardStrategy> MakeProbe(const Handle_IMovie&) {
    return THolder<IBoardStrategy>(new ProbeStrategy(g_log));
}

// Opens level screens on demand. A test first adds its levels and sets the profile, then calls
// Open, because the level is chosen while the screen starts.
class GameScreenTest : public LevelScreenTest {
protected:
    void SetUp() override {
        // The opening of the view strategy would hold the board for its first seconds.
        savedMove = GetBoardStrategyFactory(BoardStrategySlot::Move);
        SetBoardStrategyFactory(BoardStrategySlot::Move, nullptr);
        g_log = &log;
        StartLevelScreens(ScreenLibraryXml(withResults), kScreenMeta, &MakeProbe);
        // A fatal failure inside a called function ends that function alone, so SetUp has to check
        // for it and stop by itself.
        if (HasFatalFailure()) return;
        // Fixed seeds for both generators give the same chips and draws in each run.
        ZelvEngine::Random::Instance().Seed(99);
        ZelvEngine::Rand15::ThreadInstance().Seed(5);
    }
    // The screens go down first; the factory and the debug flag are reset after that, so the next
    // test starts from the normal state.
    void TearDown() override {
        LevelScreenTest::TearDown();
        SetBoardStrategyFactory(BoardStrategySlot::Move, savedMove);
        DebugModeEnabled = false;
        g_log = nullptr;
    }
    // The level is stored under its name, which is also how the screen finds it: Stage1_ and a
    // number.
    void AddLevel(const std::string& name, const std::vector<std::string>& rows) {
        LevelDef level = MakeLevel(rows);
        level.name = name;
        GetLevelData().levels[name] = level;
    }
    GameScreen* Open() {
        screen = instance_cast<GameScreen>(screens->CreateScreen(u"GameScreen", u"", false, false).Get());
        Step();  // its start builds the board
        return screen;
    }
    // Usable only after Open has found a level; without one the board pointer is null.
    CMatchBoard& Board() { return *screen->GetBoard(); }
    // The screen point of a cell's centre.
    QZ::TPoint<int> At(int column, int row) {
        // A cell stores its centre in the board movie's own coordinates. These are carried to the
        // screen and cut to whole pixels, as the mouse would report them.
        const CellHolder cell = Board().GetCell(column, row);
        Instance_Base* movie = LiveInstance(Board().GetBoardMovie());
        ZelvEngine::Vector2 p{cell->x, cell->y};
        movie->LocalToGlobal(p);
        return {static_cast<int>(p.x), static_cast<int>(p.y)};
    }
    // The mouse-down carries no position, so the pointer has to be moved first; the screen takes
    // the place from the interface.
    void Press(QZ::TPoint<int> p) {
        ui.OnMouseMove(static_cast<int16_t>(p.x), static_cast<int16_t>(p.y));
        screen->OnMouseDown(screen->GetHandle(), 0);
    }
    void Release() { screen->OnMouseUp(screen->GetHandle(), 0); }
    void MoveTo(int x, int y) { ui.OnMouseMove(static_cast<int16_t>(x), static_cast<int16_t>(y)); }
    // Counts exact matches of a whole log line such as "value:15:0", where the middle number is
    // the value's id.
    int Count(const std::string& e) const { return static_cast<int>(std::count(log.begin(), log.end(), e)); }

    // SetUp reads this when it writes the library, so a derived fixture must change it in its
    // constructor.
    bool withResults = true;
    BoardStrategyFactory savedMove = nullptr;
    std::vector<std::string> log;
    // A plain pointer into the screen tree, which owns the screen. A test that removes the screen
    // itself sets this to null.
    GameScreen* screen = nullptr;
};

// No three chips match at the start, and the last row is one move from a match: swapping the G at
// (2, 4) with the F at (3, 4) gives F F F in columns 0 to 2.
const std::vector<std::string> kLevel = {"ABCDE", "CDEAB", "EABCD", "BCDEA", "FFGFA"};

TEST_F(GameScreenTest, OpensTheProfilesLevelWithItsNumberAndTheFirstLevelsKinds) {
    AddLevel("Stage1_1", kLevel);
    ASSERT_NE(Open(), nullptr);
    ASSERT_NE(screen->GetBoard(), nullptr);
    EXPECT_EQ(screen->GetStageName(), "Stage1_1");
    EXPECT_EQ(GetCurrentProfile().chipKinds, (std::vector<uint32_t>{4, 5, 8, 13, 14}));
    // The layout names an F here, kind 6. It stays although 6 is not among the five kinds of the
    // level, which serve the chips that are drawn.
    EXPECT_EQ(Board().GetChipKind(0, 4), 6);
    EXPECT_EQ(Count("start"), 1);
    EXPECT_FALSE(SceneryUpdatesEnabled);
    Instance_Movie* slot1 = LiveMovie(screen->FindChildByPath(u"TopPanel.Num1"));
    ASSERT_NE(slot1, nullptr);
    // Level 1 has a single digit, and a single digit goes into the first slot.
    EXPECT_TRUE(slot1->FindChild(u"num"));
    screen->Close(false);
    EXPECT_TRUE(SceneryUpdatesEnabled);
}

// A level screen that goes without its close (the game shut down under it) gives the island's
// scenery back too: a next game in the process draws its masks.
TEST_F(GameScreenTest, ALevelScreenGoneWithoutItsCloseGivesTheSceneryBack) {
    AddLevel("Stage1_1", kLevel);
    ASSERT_NE(Open(), nullptr);
    EXPECT_FALSE(SceneryUpdatesEnabled);
    // The screen leaves the tree without Close being called, so the flag has to be given back when
    // the screen itself goes.
    screen->RemoveFromParent(true);
    screen = nullptr;
    Step(3);
    EXPECT_TRUE(SceneryUpdatesEnabled);
}

TEST_F(GameScreenTest, StageChoiceFoldsIntoTheLevelsAndIgnoresForeignOverrides) {
    for (int n = 1; n <= 5; ++n) AddLevel("Stage1_" + std::to_string(n), kLevel);
    // Text that names no known level is ignored, and the choice falls to the profile's level
    // number.
    GetLevelData().levelOverrideText = "-windowed";
    GetCurrentProfile().levelNumber = 6;  // 5 - (31 mod 40) = -26, folded into 1..5
    Open();
    // Adding 5 six times brings -26 into the range: -26 + 30 = 4.
    EXPECT_EQ(screen->GetStageName(), "Stage1_4");
    // The items follow the profile's level number, 6, and not the stage that was picked: 15 is
    // unlocked by then, 24 is not yet.
    EXPECT_TRUE(GetCurrentProfile().unlockedItems.count(15));
    EXPECT_FALSE(GetCurrentProfile().unlockedItems.count(24));
    screen->Close(false);
    Step(2);
    // Now the text names a level in the table and wins over the level number, which is still 6.
    GetLevelData().levelOverrideText = "Stage1_2";
    Open();
    EXPECT_EQ(screen->GetStageName(), "Stage1_2");
}

TEST_F(GameScreenTest, WithoutAnyLevelThereIsNoBoardAndTheWayLeadsBackToTheIsland) {
    Open();
    EXPECT_EQ(screen->GetBoard(), nullptr);
    EXPECT_TRUE(FadeChanger::IsFading());
    // With no board behind the screen, a press and the escape key must both pass without touching
    // one.
    screen->OnMouseDown(screen->GetHandle(), 0);  // nothing to press on
    screen->OnKeyDown(screen->GetHandle(), 27);
    Step();
}

TEST_F(GameScreenTest, TheThirdLevelKeepsAPendingArtefactAlreadyThere) {
    for (int n = 1; n <= 3; ++n) AddLevel("Stage1_" + std::to_string(n), kLevel);
    GetCurrentProfile().levelNumber = 3;
    // A count already waiting from before must be neither raised nor set back when the third level
    // opens.
    GetCurrentProfile().pendingArtefactTiles = 2;
    Open();
    EXPECT_EQ(GetCurrentProfile().pendingArtefactTiles, 2u);
    screen->Close(false);
    Step(2);
    // With nothing pending, opening the same level puts one artefact tile in waiting.
    GetCurrentProfile().pendingArtefactTiles = 0;
    Open();
    EXPECT_EQ(GetCurrentProfile().pendingArtefactTiles, 1u);
}

TEST_F(GameScreenTest, PressesSelectSwapAndDeselect) {
    AddLevel("Stage1_1", kLevel);
    Open();
    Step();
    Press(At(0, 0));
    EXPECT_EQ(Board().GetSelectedCell(), Board().GetCell(0, 0));
    Release();
    Press(At(2, 0));  // not a neighbour: selects it instead
    EXPECT_EQ(Board().GetSelectedCell(), Board().GetCell(2, 0));
    Release();
    Press(At(2, 0));  // the selected chip again: refused as a swap, selected again
    EXPECT_EQ(Board().GetSelectedCell(), Board().GetCell(2, 0));
    Release();
    Press(At(3, 0));  // a neighbour: swapped (there and back)
    EXPECT_FALSE(Board().GetSelectedCell());
    EXPECT_FALSE(Board().IsIdle());
    // One entry for each of the four presses that hit a cell, whether it selected, was refused or
    // swapped.
    EXPECT_EQ(Count("value:15:0"), 4);
    Release();
    // A point left of and above the board hits no cell, so the press is reported as a miss under
    // another id.
    Press({20, 20});  // off the board
    EXPECT_EQ(Count("value:26:0"), 1);
}

TEST_F(GameScreenTest, ADragOfMoreThanFifteenPixelsSwapsOnce) {
    AddLevel("Stage1_1", kLevel);
    Open();
    Step();
    // This is the G whose move to the right completes the three F, so the swap stands and can be
    // counted.
    const auto p = At(2, 4);
    Press(p);
    MoveTo(p.x + 15, p.y);
    Step();
    EXPECT_EQ(Board().GetSelectedCell(), Board().GetCell(2, 4));  // 15 px: nothing yet
    MoveTo(p.x + 16, p.y);
    Step();
    EXPECT_FALSE(Board().GetSelectedCell());
    // Forty steps cover the swap and the collection. The single log entry also shows that the drag
    // did not swap a second time while the button stayed down.
    for (int i = 0; i < 40; ++i) Step();
    EXPECT_EQ(Count("cells:2:3"), 1);  // G went right: F F F
}

TEST_F(GameScreenTest, TheResultsOpenOnceEveryActionHasFinishedAndTheRewardsCountOnce) {
    AddLevel("Stage1_1", kLevel);
    Open();
    Step();
    // A swap that matches starts a chain of actions, and the level is ended while that chain is
    // still running.
    Board().TrySwap(Board().GetCell(2, 4), Board().GetCell(3, 4));
    Step(20);  // collect done, falls running
    ASSERT_FALSE(Board().IsIdle());
    Board().SetLevelOver(2);
    Step();
    EXPECT_TRUE(screen->IsEnding());
    // The ending locks the board at once, but the results wait until the running falls have
    // finished.
    EXPECT_EQ(Board().GetPauseType(), kPauseLevelEnding);
    EXPECT_FALSE(screens->FindScreen(u"LevelCompleteScreen"));
    screen->OnKeyDown(screen->GetHandle(), 27);  // no menu once the level is over
    EXPECT_FALSE(screens->FindScreen(u"IngameMenuScreen"));
    // Waits at most one second for the falls to end, and stops as soon as the results are there.
    for (int i = 0; i < 60 && !LiveInstance(screen->GetResultsScreen()); ++i) Step();
    EXPECT_TRUE(screens->FindScreen(u"LevelCompleteScreen"));
    EXPECT_EQ(GetCurrentProfile().levelNumber, 2u);
    // The ending is looked at again at each update, so more steps would show a level number that
    // is raised twice.
    Step(5);
    EXPECT_EQ(GetCurrentProfile().levelNumber, 2u);
    auto* button =
        instance_cast<ZelvEngine::Button>(LiveInstance(screen->FindChildByPath(u"TopPanel.MenuButton")));
    ASSERT_NE(button, nullptr);
    // The menu button goes dead with the level, just as the escape key did above.
    EXPECT_FALSE(button->GetEnabled());
}

class GameScreenWithoutResults : public GameScreenTest {
protected:
    // The base's SetUp runs after the constructor, so the library is written without the results
    // definition.
    GameScreenWithoutResults() { withResults = false; }
};

TEST_F(GameScreenWithoutResults, TheRewardsCountOnceAndTheLevelIsLeft) {
    AddLevel("Stage1_1", kLevel);
    Open();
    Step();
    // The same win as in the test above, but on a quiet board and with no results screen to lead
    // on.
    Board().SetLevelOver(2);
    Step(3);
    EXPECT_EQ(GetCurrentProfile().levelNumber, 2u);
    // The rewards are booked first, and the way to the island passes through the fade, so it may
    // take some more steps.
    for (int i = 0; i < 20 && !screens->FindScreen(u"IslandScreen"); ++i) Step();
    EXPECT_TRUE(screens->FindScreen(u"IslandScreen"));
    EXPECT_EQ(GetCurrentProfile().levelNumber, 2u);
}

TEST_F(GameScreenTest, DebugKeysLoseTheLevelAndArmPowerUps) {
    AddLevel("Stage1_1", kLevel);
    Open();
    screen->OnKeyDown(screen->GetHandle(), '9');
    EXPECT_EQ(Board().GetLevelOver(), 0);  // debug mode off
    DebugModeEnabled = true;
    // T arms a power-up on the screen itself, not an icon in the panel. The next press on a cell
    // uses it up, and the field is 0 again.
    screen->OnKeyDown(screen->GetHandle(), 'T');
    EXPECT_EQ(screen->GetArmedPowerUp(), 8);
    Press(At(1, 1));
    EXPECT_EQ(screen->GetArmedPowerUp(), 0);
    screen->OnKeyDown(screen->GetHandle(), '9');
    EXPECT_EQ(Board().GetLevelOver(), 1);
    // The lost screen waits for the tidal wave the key started.
    for (int i = 0; i < 200 && !screens->FindScreen(u"LevelLostScreen"); ++i) Step();
    EXPECT_TRUE(screens->FindScreen(u"LevelLostScreen"));
    // A lost level is played again, so the number in the profile does not move.
    EXPECT_EQ(GetCurrentProfile().levelNumber, 1u);
}

TEST_F(GameScreenTest, EscapeOpensTheMenuAndPausesTheBoard) {
    AddLevel("Stage1_1", kLevel);
    Open();
    Step();
    screen->OnKeyDown(screen->GetHandle(), 27);
    EXPECT_EQ(Board().GetPauseType(), kPauseMenu);
    EXPECT_TRUE(screens->FindScreen(u"IngameMenuScreen"));
    // The pause also reaches the board as a value of 1 or 0, apart from the menu lock, so that
    // strategies can follow it.
    screen->OnMessage(u"GamePause", u"On");
    EXPECT_EQ(Board().GetValue(GamePaused), 1.0f);
    screen->OnMessage(u"GamePause", u"Off");
    EXPECT_EQ(Board().GetValue(GamePaused), 0.0f);
}

class LevelScreenParts : public ZelvTest::SceneTest {};

// The number is written from the left: 42 puts 4 in slot 1 and 2 in slot 2. Of a number with three
// digits the last two are shown, so 123 reads 23, and 0 leaves both slots empty.
TEST_F(LevelScreenParts, BitmapNumbersFillTheirSlots) {
    std::string xml = "<Definitions><Definition type=\"movie\" name=\"slot\" length=\"1\" fps=\"60\"/>";
    for (int d = 0; d <= 9; ++d) {
        xml += "<Definition type=\"movie\" name=\"n" + std::to_string(d) + "\" length=\"1\" fps=\"60\"/>";
    }
    Load(xml + "</Definitions>");
    struct Case {
        int32_t number;
        const char16_t* slot1;  // definition shown in slot 1, null for none
        const char16_t* slot2;
        float digitX;  // where each digit stands in its slot
    };
    // Slots 24 apart: a lone digit stands halfway between them, in the middle of the plate.
    const Case cases[] = {
        {0, nullptr, nullptr, 0}, {7, u"n7", nullptr, 12}, {42, u"n4", u"n2", 0}, {123, u"n2", u"n3", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        Instance_Movie* panel = Movie(root->CreateEmptyInstance(u"p" + IntToWString(c.number)));
        Instance_Movie* s1 = Movie(panel->CreateInstance(u"slot", u"Num1"));
        Instance_Movie* s2 = Movie(panel->CreateInstance(u"slot", u"Num2"));
        // The gap of 824 - 800 = 24 is what centres a lone digit: half of it, 12, is added to its
        // place in slot 1.
        s1->SetPosition(800, 32);
        s2->SetPosition(824, 32);
        SetBitmapNumber(panel, u"Num", c.number);
        for (auto [slot, expected] : {std::pair{s1, c.slot1}, std::pair{s2, c.slot2}}) {
            Instance_Base* digit = slot->FindChild(u"num");
            // Checked in both directions: a digit where none belongs fails as well as a missing
            // one.
            EXPECT_EQ(digit != nullptr, expected != nullptr);
            if (digit && expected) {
                EXPECT_EQ(digit->GetDefinitionName(), expected);
                EXPECT_FLOAT_EQ(digit->GetX(), c.digitX);
                EXPECT_FLOAT_EQ(digit->GetY(), 0.0f);
            }
        }
    }
    // Without a second slot a lone digit keeps its place.
    Instance_Movie* single = Movie(root->CreateEmptyInstance(u"single"));
    Instance_Movie* only = Movie(single->CreateInstance(u"slot", u"Num1"));
    SetBitmapNumber(single, u"Num", 5);
    ASSERT_NE(only->FindChild(u"num"), nullptr);
    EXPECT_FLOAT_EQ(only->FindChild(u"num")->GetX(), 0.0f);
}

TEST(LevelChipKinds, ItemsChooseOneChipPerResourceAndTheRestIsDrawn) {
    // This test has no fixture, so it fills the global tables itself and empties them at its end.
    InstallTables();
    GameDataTables& game = GetGameData();
    auto item = [&](uint32_t id, int32_t chip) {
        ItemDef d;
        d.itemId = id;
        d.chipIndex = chip;
        game.items[id] = d;
    };
    // Chip k has resource type k % 3 and amount k.
    item(21, 3);   // type 0, amount 3
    // Items 21 and 15 point at chips of the same resource type. The larger amount decides, 6 over
    // 3, and not the order of the item numbers.
    item(15, 6);   // type 0, amount 6: wins
    item(24, 4);   // type 1
    item(30, 99);  // no such chip: skipped
    // Changing the type of chip 8 makes item 31 point at a resource that does not exist. Both it
    // and item 30 must drop out without disturbing the others.
    GetLevelData().chipDefs[8].kind = 1000;
    item(31, 8);  // an absurd resource type: skipped
    struct Case {
        std::set<uint32_t> items;
        std::vector<uint32_t> kinds;
    };
    item(40, 5);  // type 2 only: types 0 and 1 are drawn
    // With the 15-bit generator at state 5: r = 54, then 3 + 28693 % 2 = 4.
    const Case cases[] = {
        {{21}, {3, 4, 13, 14, 15}},
        {{15, 21}, {6, 4, 13, 14, 15}},
        {{15, 21, 24, 30, 31}, {6, 4, 4, 13, 14}},
        {{40}, {13, 14, 5, 4, 15}},
    };
    for (const Case& c : cases) {
        // Seeding again for each case makes its draws independent of the cases before it.
        ZelvEngine::Rand15::ThreadInstance().Seed(5);
        EXPECT_EQ(BuildChipKinds(c.items, "Stage1_2"), c.kinds);
    }
    // The first level has a fixed list and does not look at the items, so item 21 changes nothing
    // here.
    EXPECT_EQ(BuildChipKinds({21}, "Stage1_1"), (std::vector<uint32_t>{4, 5, 8, 13, 14}));
    game = GameDataTables();
    GetLevelData().Clear();
}

}  // namespace

namespace {

// Stands in for the level's goals and clock: a win after a number of collected chips, a loss
// once the clock passes the level's time limit.
class GoalStrategy : public IBoardStrategy {
public:
    // The clock adds up the steps it is given. The level is lost once the sum is past the limit; a
    // sum that equals it still counts as in time.
    void Update(CMatchBoard& board, float& step) override {
        elapsed += step;
        if (board.GetLevel() && elapsed > board.GetLevel()->timeLimit) board.SetLevelOver(1);
    }
    void OnValueChanged(CMatchBoard& board, int32_t id, int32_t, float, const CellPair&) override {
        // The counter moves only for ResourceCollected, since the id is tested first. From the
        // goal onwards each further chip reports the win again.
        if (id == ResourceCollected && ++collected >= goal) board.SetLevelOver(2);
    }
    float elapsed = 0.0f;
    int collected = 0;
    // Static, because the strategy is already built when a test body starts: SetUp opens the
    // screen, and the test sets its goal afterwards.
    static int goal;
};
int GoalStrategy::goal = 0;
THolder<IBoardStrategy> MakeGoal(const Handle_IMovie&) { return THolder<IBoardStrategy>(new GoalStrategy()); }

// A level on which whole games are played, with GoalStrategy in the place of the statistics. The
// probe and the log of the base stay in use.
class PlayedLevel : public GameScreenTest {
protected:
    void SetUp() override {
        GameScreenTest::SetUp();
        // Must come before Open, as the strategies are made when the board is built.
        SetBoardStrategyFactory(BoardStrategySlot::Statistics, &MakeGoal);
        // Nine by nine, random chips from five kinds: what a real first level looks like.
        LevelDef level = MakeLevel(std::vector<std::string>(9, "........."));
        // Kind 0 leaves the chip open, so the board draws it from the kinds of the level.
        for (auto& c : level.layout) c.chipKind = 0;
        level.timeLimit = 60.0f;
        // The profile stands at level 2, so Stage1_2 has to exist. It is also a level whose kinds
        // depend on the unlocked items, here item 21.
        for (const char* name : {"Stage1_1", "Stage1_2"}) {
            level.name = name;
            GetLevelData().levels[level.name] = level;
        }
        GetCurrentProfile().levelNumber = 2;
        GetCurrentProfile().unlockedItems = {21};
        Open();
        ASSERT_NE(screen->GetBoard(), nullptr);
    }
    void TearDown() override { GameScreenTest::TearDown(); }
    // Plays the first possible move with two clicks through the interface.
    bool PlayAMove() {
        // The finder fills a flat list in which the first two cells form one move. Fewer than two
        // means that there is none at the moment.
        CellList moves;
        Board().GetMatchStrategy()->FindPossibleMoves(Board(), moves);
        if (moves.size() < 2) return false;
        for (const CellHolder& cell : {moves[0], moves[1]}) {
            const CellPair c(cell->column, cell->row);
            const auto p = At(c.x, c.y);
            // The clicks take the full way through the interface: the first selects the chip, the
            // second swaps it with its neighbour.
            ui.OnMouseMove(static_cast<int16_t>(p.x), static_cast<int16_t>(p.y));
            ui.OnMouseDown(0, 0);
            ui.OnMouseUp(0, 0);
        }
        return true;
    }
    // Steps until the level is decided and its screen is open (at most limit steps).
    void PlayUntilResults(bool move, int limit) {
        for (int i = 0; i < limit && !LiveInstance(screen->GetResultsScreen()); ++i) {
            // A move is made only on a board at rest with no changes left to check, and not after
            // the level is decided; otherwise the clicks would be lost.
            if (move && Board().IsIdle() && !Board().IsChanged() && Board().GetLevelOver() == 0) PlayAMove();
            Step();
        }
    }
};

TEST_F(PlayedLevel, AMoveFinderPlaysItToAWin) {
    GoalStrategy::goal = 30;
    // 3000 steps are 50 seconds, less than the limit of 60, so the clock cannot end this level
    // first.
    PlayUntilResults(true, 3000);
    EXPECT_EQ(Board().GetLevelOver(), 2);
    EXPECT_TRUE(screens->FindScreen(u"LevelCompleteScreen"));
    EXPECT_EQ(GetCurrentProfile().levelNumber, 3u);
    // A count above zero would mean that a cell action was started and not ended.
    EXPECT_EQ(ActiveCellActionCount, 0);
    // The clicks went through the interface and made matching swaps.
    EXPECT_GT(std::count(sound.played.begin(), sound.played.end(), "Piece move 2"), 3);
}

TEST_F(PlayedLevel, IdlePlayLosesItOnTime) {
    // A goal out of reach leaves the clock as the only way to end the level.
    GoalStrategy::goal = 1000000;
    // 5000 steps are about 83 seconds: the 60 of the level, up to 8 for the hint, and some to
    // spare.
    PlayUntilResults(false, 5000);  // an idle hint running at the end is waited for (8 s at most)
    EXPECT_EQ(Board().GetLevelOver(), 1);
    EXPECT_TRUE(screens->FindScreen(u"LevelLostScreen"));
    EXPECT_EQ(GetCurrentProfile().levelNumber, 2u);
}

TEST_F(PlayedLevel, TheResultsCountUpInFivePhasesAndLeadToTheIsland) {
    GoalStrategy::goal = 30;
    PlayUntilResults(true, 3000);
    auto* results = instance_cast<LevelStatisticsScreen>(screen->GetResultsScreen().Get());
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(results->GetPhase(), 1);
    auto* ok = instance_cast<CButtonControl>(results->FindChildByPath(u"OkButton").Get());
    ASSERT_NE(ok, nullptr);
    // The button is hidden while the numbers count, so the player cannot leave before the last
    // phase.
    EXPECT_FALSE(ok->GetVisible());
    // No pieces and no goals: a second in each of the four phases.
    Step(4 * 60);
    EXPECT_EQ(results->GetPhase(), 4);
    // Steps that are added up as floats may fall just short of four seconds, so the last phase
    // gets a few more to begin.
    Step(8);
    EXPECT_EQ(results->GetPhase(), 5);
    EXPECT_TRUE(ok->GetVisible());

    results->OnButtonClick(ok);
    // Two seconds let the fade run to its end, since the screens change behind it.
    Step(120);
    EXPECT_TRUE(screens->FindScreen(u"IslandScreen"));
    EXPECT_FALSE(screens->FindScreen(u"GameScreen")) << "closing the results closes the level";
    EXPECT_FALSE(screens->FindScreen(u"LevelCompleteScreen"));
}

TEST_F(PlayedLevel, ReplayAfterALossOpensOneFreshLevelScreen) {
    GoalStrategy::goal = 1000000;
    PlayUntilResults(false, 5000);
    auto* lost = instance_cast<LevelLostScreen>(screens->FindScreen(u"LevelLostScreen"));
    ASSERT_NE(lost, nullptr);
    Step(5);  // its buttons are found when it starts
    // The board movie's handle names the old board after it is freed; its address may not.
    const Handle_IMovie oldBoard = screen->GetBoard()->GetBoardMovie();
    lost->OnButtonClick(instance_cast<Button>(lost->FindChildByPath(u"ReplayButton").Get()));
    Step(60);  // the modal dialog fades out
    EXPECT_FALSE(screens->FindScreen(u"LevelLostScreen"));
    int levelScreens = 0;
    // FindScreen gives back one screen and would not show a second of the same name, so the
    // layer's children are counted. Those already marked as removed are left out.
    for (Instance_Base* child : LiveMovie(screens->GetLayer())->GetChildren()) {
        if (child && !child->IsRemoved() && child->GetName() == u"GameScreen") ++levelScreens;
    }
    EXPECT_EQ(levelScreens, 1);
    auto* replayed = instance_cast<GameScreen>(screens->FindScreen(u"GameScreen"));
    ASSERT_NE(replayed, nullptr);
    ASSERT_NE(replayed->GetBoard(), nullptr);
    EXPECT_NE(replayed->GetBoard()->GetBoardMovie(), oldBoard);
    // The new board starts undecided; the loss of the old one must not carry over.
    EXPECT_EQ(replayed->GetBoard()->GetLevelOver(), 0);
}

TEST_F(GameScreenTest, ResultsCountOnlyCollectedResourcesUpWithTheTimeBonus) {
    auto* results = instance_cast<LevelStatisticsScreen>(
        screens->CreateScreen(u"LevelCompleteScreen", u"", true, true).Get());
    ASSERT_NE(results, nullptr);
    Step();
    LevelStatistics record;
    // The totals already contain the goal's factor of 1.05 and the time bonus of 5. Taken back
    // out, 105 / 1.05 - 5 = 95 and 42 / 1.05 - 5 = 35, which are the amounts the count starts
    // from.
    record.resources = {105.0f, 42.0f, 0.0f};
    record.timeBonus = 5;
    record.bonusGoals = {BonusGoal{u"bonus_goal_3", 2, 1.05f, 0}, BonusGoal{u"bonus_goal_4", 3, 1.0f, 0}};
    results->SetStatistics(record);
    // The time bonus comes off only what was collected: nothing counts up through "+-5".
    ASSERT_EQ(results->GetBaseAmounts().size(), 3u);
    EXPECT_FLOAT_EQ(results->GetBaseAmounts()[0], 95.0f);
    EXPECT_FLOAT_EQ(results->GetBaseAmounts()[1], 35.0f);
    // Nothing was collected of the third resource, so the time bonus is not taken off; 0 - 5 would
    // start below zero.
    EXPECT_EQ(results->GetBaseAmounts()[2], 0.0f);

    Step(10);
    EXPECT_EQ(results->GetPhase(), 1);
    // A press plays the rest out at once; the goal of 1.05 is shown, the one of 1.0 is not.
    results->OnMouseDown(results->GetHandle(), 0);
    Step(8);
    EXPECT_EQ(results->GetPhase(), 5);
    EXPECT_EQ(results->GetShownGoals(), 2);
    EXPECT_EQ(results->GetPhaseDuration(), 0.0f);
}

TEST_F(GameScreenTest, AnArtefactAmongTheResultsLeadsToItsStoryBlock) {
    struct Case {
        const char* name;
        std::vector<WString> collected;
        bool debugKey;
        const char16_t* next;
        int32_t block;
    };
    // An artefact among the collected names leads to the dialog with block 3, the number of
    // artefacts found. Gold alone leads to the island and leaves the selector at -1. The debug key
    // opens the dialog although nothing was collected.
    const Case cases[] = {
        {"gold only", {u"tile_zoloto"}, false, u"IslandScreen", -1},
        {"artefact", {u"tile_zoloto", u"tile_art"}, false, u"DialogScreen", 3},
        {"debug key", {}, true, u"DialogScreen", 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The selector is global and would otherwise still hold the block of the case before.
        DialogBlockSelector = -1;
        GetCurrentProfile().artefactsFound = 3;
        DebugModeEnabled = c.debugKey;
        auto* results = instance_cast<LevelStatisticsScreen>(
            screens->CreateScreen(u"LevelCompleteScreen", u"", true, true).Get());
        ASSERT_NE(results, nullptr);
        Step();
        LevelStatistics record;
        record.collectedNames = c.collected;
        results->SetStatistics(record);
        if (c.debugKey) results->OnKeyDown(results->GetHandle(), 'A');
        // Skips the counting, as the way on opens only in phase 5.
        results->OnMouseDown(results->GetHandle(), 0);
        Step(10);
        ASSERT_EQ(results->GetPhase(), 5);
        // Each collected name is shown as one piece, artefact or not, also when the count was
        // skipped.
        EXPECT_EQ(results->GetShownPieces(), static_cast<int32_t>(c.collected.size()));
        results->OnButtonClick(instance_cast<Button>(results->FindChildByPath(u"OkButton").Get()));
        Step(120);
        EXPECT_TRUE(screens->FindScreen(c.next));
        EXPECT_FALSE(screens->FindScreen(u"LevelCompleteScreen"));
        EXPECT_EQ(DialogBlockSelector, c.block);
        // Two cases in a row expect the dialog. It is closed here, or the next round would find
        // the old one and pass without opening its own.
        screens->CloseScreen(c.next, false);
        Step(60);
    }
    // TearDown does not reset this selector, so the test sets it back for those that follow.
    DialogBlockSelector = -1;
}

}  // namespace
