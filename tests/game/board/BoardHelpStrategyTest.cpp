/*
 * Checks the tutorial hints on a real board and interface: when a hint comes, how it holds the
 * board, and what its closing sets free. Each test fills the global hint table before BuildHelp,
 * then raises board values with SetValue as play would. Steps let the hint's movie run and PressOk
 * answers it. The outcome is read from the current hint's index, the profile's list of shown
 * hints, the allowed cells and the pause type. Each hint table ends with "bye", the farewell that
 * comes after the player turns hints off.
 */
#include "BoardFixture.h"

#include "engine/ui/Button.h"
#include "engine/ui/UserInterface.h"
#include "game/board/BoardHelpStrategy.h"
#include "game/board/BoardMoveStrategy.h"
#include "game/core/GameData.h"

using namespace BoardTest;

namespace {

// Hint movies: "show" plays frames 0-4, "hide" 5-9, each ending on a stop; "hintA" and "bye" have
// an "Ok", "hintBox" also a check box, "noOk" none.
std::string HintLibraryXml() {
    std::string xml = BoardLibraryXml();
    // The instance lives for frames 0 to 10, the whole length of a hint movie, so the button can
    // be found while the hint shows and while it hides.
    auto child = [](const char* name, const char* definition, int depth) {
        return std::string("<Instance type=\"library\" instancename=\"") + name + "\" definition=\"" +
               definition + "\" depth=\"" + std::to_string(depth) +
               "\" create=\"0\" death=\"10\" regx=\"0\" regy=\"0\"><Frame alpha=\"100\" transform=\"1,0,0,1,0,0\"/></Instance>";
    };
    auto hint = [&](const char* name, const std::string& children) {
        // Both halves end on a stop event, so the movie rests on frame 4 until it is sent to
        // "hide". This sets the waits in the tests: 8 steps cover the show, 12 the hiding.
        return std::string("<Definition type=\"movie\" name=\"") + name +
               "\" length=\"10\" fps=\"60\"><Label name=\"show\" frame=\"0\"/><Label name=\"hide\" frame=\"5\"/>"
               "<Event frame=\"4\" type=\"stop\"/><Event frame=\"9\" type=\"stop\"/>" +
               children + "</Definition>\n";
    };
    std::string defs = "<Definition type=\"movie\" name=\"slot\" length=\"1\" fps=\"60\"/>\n";
    defs += "<Definition type=\"movie\" name=\"box\" length=\"1\" fps=\"60\">" + child("_check", "slot", 1) +
            "</Definition>\n";
    defs += "<Definition type=\"movie\" name=\"TopPanel\" length=\"1\" fps=\"60\">" +
            child("MenuButton", "slot", 1) + "</Definition>\n";
    defs += hint("hintA", child("Ok", "slot", 1)) + hint("hintB", child("Ok", "slot", 1)) +
            hint("bye", child("Ok", "slot", 1)) + hint("noOk", "") +
            hint("hintBox", child("Ok", "slot", 1) + child("DonotshowButton", "box", 2));
    // The new definitions must go inside the root element, hence before its closing tag.
    xml.insert(xml.rfind("</Definitions>"), defs);
    return xml;
}

// Without these classes the two instances would be plain movies, and the casts to Button and
// CheckBox below would find nothing.
const char* const kHintMeta = R"(<Meta>
  <Definition name="TopPanel"><Instance name="MenuButton"><Nuggets><MovieClass><MovieClassName>Button</MovieClassName></MovieClass></Nuggets></Instance></Definition>
  <Definition name="hintBox"><Instance name="DonotshowButton"><Nuggets><MovieClass><MovieClassName>CheckBox</MovieClassName></MovieClass></Nuggets></Instance></Definition>
</Meta>)";

// The table refers to hints by index and 0 is a valid one, so "no next hint" has to be set to -1.
// For the filter, -1 accepts any argument. Trigger 0 is used for hints that come by another way:
// as a next hint, for a power-up or as the farewell.
TutorialHintDef MakeHint(const char* name, uint32_t trigger, uint32_t count = 1) {
    TutorialHintDef h;
    h.name = ZelvEngine::NarrowToWide(name);
    h.triggerId = trigger;
    h.enabled = true;
    h.count = count;
    h.next = -1;
    h.argumentFilter = -1;
    return h;
}

class BoardHelpTest : public InterfaceBoardTest {
protected:
    void SetUp() override {
        GetCurrentProfile() = PlayerProfile();
        GetCurrentProfile().hintsEnabled = true;
        ASSERT_NO_FATAL_FAILURE(StartBoardInterface(HintLibraryXml(), kHintMeta));
        // The panel stands under the board's host, where MenuEnabled looks for it. The update that
        // follows lets its button come to life before a test asks for it.
        LiveMovie(host)->CreateInstance(u"TopPanel", u"TopPanel");
        ui.UpdateRoot();
    }
    void TearDown() override {
        // The board goes first and drops its hold on the strategy, then the fixture drops its own.
        // The hint table and the profile are global and are reset last, for the next test.
        InterfaceBoardTest::TearDown();
        help.Reset();
        GetGameData() = GameDataTables();
        GetCurrentProfile() = PlayerProfile();
    }
    // The 9 x 7 pattern has neither matches nor moves, so nothing happens on the board by itself
    // until the lack of moves is noticed. The move strategy joins before the help strategy when a
    // test wants the level's opening.
    void BuildHelp(const std::string& name = "Stage1_3", bool withMove = false) {
        LevelDef def = MakeLevel(Pattern(9, 7));
        def.name = name;
        def.timeLimit = 100.0f;
        help = CBoardHelpStrategy::Create(host);
        std::vector<THolder<IBoardStrategy>> strategies;
        if (withMove) strategies.push_back(CBoardMoveStrategy::Create());
        strategies.push_back(help);
        BuildBoard(std::move(def), strategies);
    }
    // Presses the current hint's "Ok" (its waiting action takes the press).
    void PressOk() {
        Instance_Movie* movie = LiveMovie(help->GetHintMovie());
        ASSERT_NE(movie, nullptr);
        Instance_Movie* ok = LiveMovie(movie->FindChildByPath(u"Ok"));
        ASSERT_NE(ok, nullptr);
        ASSERT_NE(ok->GetEventHandler(), nullptr) << "nobody waits for the press";
        ok->GetEventHandler()->OnMouseDown(ok->GetHandle(), 0);
    }
    // Two hints of a table may share a name, so tests that must tell them apart compare
    // GetCurrentHint instead.
    std::string Current() const {
        const int32_t i = help->GetCurrentHint();
        return i < 0 ? "" : WideToNarrow(GetGameData().hints[static_cast<size_t>(i)].name);
    }
    std::vector<uint32_t>& Shown() { return GetCurrentProfile().shownHints; }
    bool MenuEnabled() {
        Instance_Movie* panel = LiveMovie(LiveMovie(host)->FindChildByPath(u"TopPanel"));
        return instance_cast<Button>(LiveInstance(panel->FindChildByPath(u"MenuButton")))->GetEnabled();
    }

    THolder<CBoardHelpStrategy> help;
};

// Hints 0 and 1 share a trigger, and hint 0 needs three clicks. Hint 3 has a trigger id beyond the
// board's values and hint 4 belongs to another level, so neither may ever come.
TEST_F(BoardHelpTest, TriggersCountTheFirstWaitingHintOnlyAndNeverWhileOneIsUp) {
    auto& hints = GetGameData().hints;
    hints = {MakeHint("hintA", CellClicked, 3), MakeHint("hintB", CellClicked),
             MakeHint("hintA", MeterFull),      MakeHint("hintA", 200),
             MakeHint("hintB", BoardMissed),    MakeHint("bye", 0)};
    hints[2].argumentFilter = 2;
    hints[4].group = "Stage1_9";  // another level's
    BuildHelp();
    // A trigger id past every board value sizes nothing.
    EXPECT_LE(help->GetTriggerLists().size(), static_cast<size_t>(kBoardValueCount));

    board->SetValue(CellClicked, 0, 0.0f);
    board->SetValue(CellClicked, 0, 0.0f);
    EXPECT_EQ(Current(), "");
    board->SetValue(CellClicked, 0, 0.0f);
    EXPECT_EQ(help->GetCurrentHint(), 0);
    EXPECT_EQ(Shown(), std::vector<uint32_t>{0});
    // Up: neither counted nor queued.
    board->SetValue(CellClicked, 0, 0.0f);
    board->SetValue(MeterFull, 2, 0.0f);
    board->SetValue(BoardMissed, 0, 0.0f);
    EXPECT_EQ(help->GetCurrentHint(), 0);
    Step(8);
    PressOk();
    Step(12);
    EXPECT_EQ(Current(), "");

    // The meter hint wants its arg exactly: -1 is no wildcard here.
    board->SetValue(MeterFull, -1, 0.0f);
    EXPECT_EQ(Current(), "");
    board->SetValue(MeterFull, 2, 0.0f);
    EXPECT_EQ(help->GetCurrentHint(), 2);
    EXPECT_TRUE(help->GetSeenArgs().count(2));
    Step(8);
    PressOk();
    Step(12);
    board->SetValue(CellClicked, 0, 0.0f);
    // The clicks spent on hint 0 did not count for hint 1; a single new click brings it.
    EXPECT_EQ(help->GetCurrentHint(), 1) << "counted only once it was first in line";
    Step(8);
    PressOk();
    Step(12);
    board->SetValue(BoardMissed, 0, 0.0f);
    EXPECT_EQ(Current(), "");
}

// Follows one hint through its phases by the pause type: its own pause while it waits,
// kPauseResultsOpening while it shows, its own again while it is up, and none once it is gone.
TEST_F(BoardHelpTest, AHintWaitsItsDelayShowsRestrictsTheCellsAndLeadsToItsNext) {
    auto& hints = GetGameData().hints;
    hints = {MakeHint("hintA", CellClicked), MakeHint("hintB", 0), MakeHint("bye", 0)};
    hints[0].delay = 0.5f;
    hints[0].pause = kPauseLevelEnding;
    hints[0].next = 1;
    // Two rows and three columns from left 1, top 4 become the inclusive bounds left 1, top 4,
    // right 1 + 3 - 1 = 3, bottom 4 + 2 - 1 = 5. Cell (2,5) lies inside them, cell (5,1) outside.
    hints[0].rectangles = {{2, 3, 1, 4}};  // rows, columns, left, top
    // A marker's position is cut down to whole cells, so 3.9 and 2.2 give cell (3,2).
    hints[0].markers = {{7, 3.9f, 2.2f, KeyUsed, 1.0f}};
    BuildHelp();
    board->SetValue(CellClicked, 0, 0.0f);
    EXPECT_EQ(board->GetPauseType(), kPauseLevelEnding) << "waiting for its delay";
    ASSERT_EQ(board->AllowedCells.size(), 1u);
    EXPECT_EQ(board->AllowedCells[0], (std::array<int32_t, 4>{1, 4, 3, 5}));
    const auto marker = std::find_if(probe->values.begin(), probe->values.end(),
                                     [](const auto& v) { return v.first == KeyUsed; });
    ASSERT_NE(marker, probe->values.end()) << "markers are raised at once";
    // The probe's two lists run in step, so the index of the value found also gives its cell.
    EXPECT_EQ(probe->extras[static_cast<size_t>(marker - probe->values.begin())], CellPair(3, 2));
    EXPECT_TRUE(MenuEnabled()) << "a hint holds the board, never the Menu";
    EXPECT_FALSE(rules->IsCellSelectable(*board, board->GetCell(5, 1)));
    EXPECT_TRUE(rules->IsCellSelectable(*board, board->GetCell(2, 5)));

    // Takes the hint past its half second of delay but not to the end of its show.
    Step(32);
    EXPECT_EQ(board->GetPauseType(), kPauseResultsOpening) << "showing";
    Step(8);
    EXPECT_EQ(board->GetPauseType(), kPauseLevelEnding) << "up, with its own pause";
    EXPECT_TRUE(std::count(sound.played.begin(), sound.played.end(), "Tutorial_show"));
    PressOk();
    // The handle is taken while the movie is still hiding, because the strategy may have moved on
    // when the test asks whether that movie is gone.
    const Handle_IMovie first = help->GetHintMovie();
    Step(12);
    EXPECT_FALSE(LiveInstance(first)) << "hidden and removed";
    EXPECT_TRUE(board->AllowedCells.empty());
    EXPECT_EQ(board->GetPauseType(), kPauseNone);
    // The next one comes on the following update and is not recorded.
    Step(1);
    EXPECT_EQ(Current(), "hintB");
    EXPECT_EQ(Shown(), std::vector<uint32_t>{0});
}

// The press and the close value are two separate conditions. The first hint gets its press long
// before its value; the second has no button and gets its value before its show has ended.
TEST_F(BoardHelpTest, AHintWithACloseValueStaysUntilTheValueComes) {
    auto& hints = GetGameData().hints;
    hints = {MakeHint("hintA", CellClicked), MakeHint("noOk", BoardMissed), MakeHint("bye", 0)};
    hints[0].closeId = TileBroken;
    hints[1].closeId = ResourceCollected;
    BuildHelp();
    board->SetValue(CellClicked, 0, 0.0f);
    Step(8);
    PressOk();
    Step(30);
    EXPECT_EQ(Current(), "hintA") << "hidden, but in force until its value";
    board->SetValue(TileBroken, 0, 0.0f);
    Step(2);
    EXPECT_EQ(Current(), "");

    // No "Ok": only its value closes it, right after its show.
    board->SetValue(BoardMissed, 0, 0.0f);
    // Raised with no step in between, while the hint has only begun to show. The value must be
    // remembered, or the hint would stay for good.
    board->SetValue(ResourceCollected, 0, 0.0f);
    Step(30);
    EXPECT_EQ(Current(), "");
    EXPECT_EQ(board->GetPauseType(), kPauseNone);
}

// The hint's own rectangle covers cell (0,0) and the farewell's cell (2,2). The entry {8, 8, 8, 8}
// belongs to neither, so closing a hint must remove just its own entry and not clear the list.
TEST_F(BoardHelpTest, TickingDoNotShowBringsTheFarewellOnceWithoutTouchingOtherRestrictions) {
    auto& hints = GetGameData().hints;
    hints = {MakeHint("hintBox", CellClicked), MakeHint("hintA", BoardMissed), MakeHint("bye", 0)};
    hints[0].rectangles = {{1, 1, 0, 0}};
    hints[2].rectangles = {{1, 1, 2, 2}};
    BuildHelp();
    board->AllowedCells.push_back({8, 8, 8, 8});  // another restriction of the level
    board->SetValue(CellClicked, 0, 0.0f);
    Step(8);
    auto* box = instance_cast<CheckBox>(
        LiveInstance(LiveMovie(help->GetHintMovie())->FindChildByPath(u"DonotshowButton")));
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->GetListener(), help.Get());
    EXPECT_FALSE(box->IsChecked());
    box->SetChecked(true);
    // The test tells the listener of the change itself, as a click on the box would.
    box->GetListener()->OnCheckBoxChanged(box);
    EXPECT_FALSE(GetCurrentProfile().hintsEnabled);
    PressOk();
    Step(12);
    EXPECT_EQ(Current(), "bye");
    // The farewell is recorded as index 2 and comes although hints are already off. Hint 1 is not
    // in the list.
    EXPECT_EQ(Shown(), (std::vector<uint32_t>{0, 2}));
    // The foreign entry went in before any hint came, so it stays first, and the farewell's
    // rectangle is the second.
    ASSERT_EQ(board->AllowedCells.size(), 2u);
    EXPECT_EQ(board->AllowedCells[0], (std::array<int32_t, 4>{8, 8, 8, 8}));
    Step(8);
    PressOk();
    Step(12);
    EXPECT_EQ(Current(), "");
    ASSERT_EQ(board->AllowedCells.size(), 1u);
    EXPECT_EQ(board->AllowedCells[0], (std::array<int32_t, 4>{8, 8, 8, 8}));
    // Off for good.
    board->SetValue(BoardMissed, 0, 0.0f);
    Step(2);
    EXPECT_EQ(Current(), "");
}

TEST_F(BoardHelpTest, AHintLeftOnScreenByTheLevelForgetsItsStrategy) {
    GetGameData().hints = {MakeHint("hintBox", CellClicked), MakeHint("bye", 0)};
    BuildHelp();
    board->SetValue(CellClicked, 0, 0.0f);
    Step(8);
    const Handle_IMovie movie = help->GetHintMovie();
    auto* box = instance_cast<CheckBox>(LiveInstance(LiveMovie(movie)->FindChildByPath(u"DonotshowButton")));
    ASSERT_EQ(box->GetListener(), help.Get());
    board->Clear();
    board.Reset();
    // Clearing and dropping the board releases its reference and this line the last one, so the
    // strategy is destroyed while its hint is still in the scene. A listener left in the check box
    // would then point to freed memory.
    help.Reset();
    ASSERT_TRUE(LiveInstance(movie)) << "the hint is still on screen";
    EXPECT_EQ(box->GetListener(), nullptr);
}

// The hint is found in steps: argument 17 names a game object, whose bonus item is 1; that item's
// first name with "_n" added is the hint's name, looked for in the default group. The library has
// no movie of that name, so the hint is recorded but skipped.
TEST_F(BoardHelpTest, APowerUpHintTakesTheBoardFromTheCurrentOneWhoseChainThenEndsQuietly) {
    auto& hints = GetGameData().hints;
    hints = {MakeHint("hintA", CellClicked), MakeHint("hintB", 0), MakeHint("bye", 0)};
    hints[0].next = 2;
    hints[1].group = CBoardHelpStrategy::kDefaultGroup;
    hints[1].name = u"Tornado_n";
    hints[1].triggerId = 0;
    GetGameData().items[1].itemId = 1;
    GetGameData().items[1].firstName = u"Tornado";
    // The collected object's number is an index into this table, so 18 entries are the fewest that
    // hold 17.
    GetLevelData().gameObjectDefs.resize(18);
    GetLevelData().gameObjectDefs[17].bonusItemId = 1;
    // A definition for the power-up hint's movie.
    hints[1].name = u"Tornado_n";
    BuildHelp();
    board->SetValue(CellClicked, 0, 0.0f);
    Step(8);
    PressOk();                                    // hintA hides ...
    board->SetValue(PowerUpCollected, 17, 0.0f);  // ... while the power-up's hint comes
    EXPECT_EQ(std::count(Shown().begin(), Shown().end(), 1u), 1) << "recorded";
    Step(30);
    EXPECT_EQ(Current(), "") << "no movie: skipped, the board not left paused";
    EXPECT_EQ(board->GetPauseType(), kPauseNone);
    // Hint 0 leads to index 2, but it was replaced while hiding, so its next hint must not stay
    // pending.
    EXPECT_EQ(help->GetPendingHint(), -1) << "a replaced hint does not lead on";
}

// Hints are switched off in the profile before the build. The power-up's hint stays off screen but
// goes into the shown list as index 2, so it counts as spent, while the hint marked always still
// comes.
TEST_F(BoardHelpTest, WithHintsOffOnlyAlwaysHintsComeAndPowerUpHintsAreStillUsedUp) {
    GetCurrentProfile().hintsEnabled = false;
    auto& hints = GetGameData().hints;
    hints = {MakeHint("hintA", CellClicked), MakeHint("hintB", BoardMissed), MakeHint("hintA", 0),
             MakeHint("bye", 0)};
    hints[1].always = true;
    hints[2].group = CBoardHelpStrategy::kDefaultGroup;
    hints[2].name = u"Tornado_n";
    GetGameData().items[1].itemId = 1;
    GetGameData().items[1].firstName = u"Tornado";
    GetLevelData().gameObjectDefs.resize(18);
    GetLevelData().gameObjectDefs[17].bonusItemId = 1;
    BuildHelp();
    board->SetValue(CellClicked, 0, 0.0f);
    EXPECT_EQ(Current(), "");
    board->SetValue(PowerUpCollected, 17, 0.0f);
    EXPECT_EQ(Current(), "");
    EXPECT_EQ(Shown(), std::vector<uint32_t>{2});
    board->SetValue(BoardMissed, 0, 0.0f);
    EXPECT_EQ(Current(), "hintB");
}

TEST_F(BoardHelpTest, TheFirstLevelKeepsItsReshuffleAndItsGlowEndsWithTheLevel) {
    GetGameData().hints = {MakeHint("hintA", CellClicked), MakeHint("hintB", 0), MakeHint("bye", 0)};
    GetGameData().hints[0].closeId = TileBroken;
    GetGameData().hints[0].next = 1;
    BuildHelp("Stage1_1");
    EXPECT_FALSE(rules->IsIdleHintEnabled());
    // A board without moves is still renewed.
    Step(6 * 60);
    EXPECT_GT(std::count_if(probe->values.begin(), probe->values.end(),
                            [](const auto& v) { return v.first == NoMoreMoves; }),
              0);
    board->Clear();

    BuildHelp("Stage1_1");
    // With the rules switched off, what keeps the board from being idle below comes from the help
    // strategy.
    rules->SetEnabled(false);
    board->SetValue(ElapsedTime, 0, 61.0f);
    board->SetValue(CellClicked, 0, 0.0f);
    Step(8);
    PressOk();
    // The hint is hidden by now, but its close value is never raised, so it stays in force and its
    // next hint has not come.
    Step(30);
    ASSERT_FALSE(board->IsIdle()) << "the glow and the hint's wait for its value run";
    board->SetMenuLock(kPauseLevelEnding);  // as the level screen does at the end
    board->SetLevelOver(2);
    Step(30);
    EXPECT_TRUE(board->IsIdle()) << "the level's end must not wait on them";
    EXPECT_EQ(Current(), "") << "nor does the closed hint's next come";
    // This lock was set from outside the hint, so a hint that ends may give up only its own hold.
    EXPECT_EQ(board->GetPauseType(), kPauseLevelEnding) << "the ended level keeps its lock";
}

// Each holder keeps its own pause and the board's type is all of them combined. Camera and hint
// overlap here, and neither may release the other's hold.
TEST_F(BoardHelpTest, AHintDueDuringTheOpeningComesAfterItAndKeepsItsOwnLock) {
    GetGameData().hints = {MakeHint("hintA", CellClicked), MakeHint("hintB", BoardMissed),
                           MakeHint("bye", 0)};
    GetGameData().hints[0].pause = kPauseLevelEnding;
    GetGameData().hints[1].closeId = TileBroken;
    GetCurrentProfile().levelNumber = 9;
    BuildHelp("Stage1_3", true);
    Step(1);
    ASSERT_EQ(board->GetPauseType(), kPauseCamera) << "the opening holds the board";
    board->SetValue(CellClicked, 0, 0.0f);
    Step(10);
    EXPECT_EQ(board->GetHold(help.Get()), kPauseLevelEnding) << "due, the hint holds the board at once";
    EXPECT_EQ(board->GetPauseType(), kPauseCamera | kPauseLevelEnding) << "the hint waits for the opening";
    int steps = 0;
    bool playable = false;
    // Runs until the hint's hold turns to kPauseResultsOpening, which marks the start of its show.
    // Playability is checked after every step, since a gap of a single step between the opening
    // and the hint would let the player move. The bound of 1200 turns a hint that never shows into
    // a failure instead of an endless loop.
    for (; board->GetHold(help.Get()) != kPauseResultsOpening && steps < 1200; ++steps) {
        Step();
        playable = playable || board->IsPlayable();
    }
    ASSERT_LT(steps, 1200) << "the hint never showed";
    EXPECT_FALSE(playable) << "the player had the board between the opening and the hint";
    Step(60);
    EXPECT_EQ(board->GetPauseType(), kPauseLevelEnding)
        << "the opening's end does not unlock the hint's board";
    PressOk();
    Step(12);
    EXPECT_EQ(board->GetPauseType(), kPauseNone);
    EXPECT_TRUE(MenuEnabled());
}

}  // namespace
