// The end of a level on small boards: map pieces found under breakable tiles win it, the clock
// loses it, and the score strategy counts runs, the meter and the level's results.

#include "BoardFixture.h"

#include "game/board/MapPiecesStrategy.h"
#include "game/board/StatisticStrategy.h"

#include "engine/scene/TextInstance.h"

#include <gtest/gtest.h>

#include <set>

using namespace BoardTest;

namespace {

constexpr int kPieceObject = 1;

class LevelEndTest : public BoardTestBase {
protected:
    void SetUp() override {
        BoardTestBase::SetUp();
        // The settings are global, so they are reset here and again in TearDown. The profile name
        // is set before the current profile is filled in.
        GetSettings() = CSettings();
        GetSettings().currentProfileName = u"P";
        GetCurrentProfile().levelNumber = 2;
        GetCurrentProfile().resources = {0.0f, 0.0f, 0.0f};
        GetLevelData().gameObjectDefs.resize(2);
        GetLevelData().gameObjectDefs[kPieceObject].movieName = u"chip20";
        GetLevelData().gameObjectDefs[kPieceObject].attributes = {kAttrMapPiece};
    }
    void TearDown() override {
        BoardTestBase::TearDown();
        GetSettings() = CSettings();
    }
    // A 1 x 1 map piece with its origin at the cell.
    void AddPiece(int column, int row) {
        PlacementDef p;
        p.definitionIndex = kPieceObject;
        p.position.first = static_cast<uint32_t>(column);
        p.position.second = static_cast<uint32_t>(row);
        p.extraPair.first = p.extraPair.second = 1;
        p.scale = 1.0f;
        // Only queues the piece; BuildLevel places it, so pieces must be added before that call.
        // The list is not emptied by a build, and a second build in one test would place the same
        // pieces again.
        pieces.push_back(p);
    }
    // The level with the map-pieces and the score strategies after the probe, in the level
    // screen's order.
    void BuildLevel(const std::vector<std::string>& rows, float timeLimit = 100.0f) {
        LevelDef def = MakeLevel(rows);
        def.timeLimit = timeLimit;
        // Far above the amounts the tests post, such as 40, so the resource goals are not reached
        // by the way.
        def.goals = {1000, 1000, 1000};
        def.placements = pieces;
        mapPieces = CMapPiecesStrategy::Create();
        statistics = CBoardStatisticStrategy::Create(host);
        BuildBoard(std::move(def), {mapPieces, statistics}, /*probeFirst=*/true);
    }
    // Counts how often the value was raised on this board, whatever its amount or cell. That lets
    // a test tell an event raised once from one raised again.
    int Raised(int32_t id) const {
        return static_cast<int>(std::count_if(probe->values.begin(), probe->values.end(),
                                              [id](const auto& v) { return v.first == id; }));
    }
    void TearDownBoard() {}

    std::vector<PlacementDef> pieces;
    THolder<CMapPiecesStrategy> mapPieces;
    THolder<CBoardStatisticStrategy> statistics;
};

// The piece at (0, 0) has one sand tile beside it, under the 'a' at (1, 0). Swapping (3, 0)
// with (3, 1) lines up three A on the top row and breaks that tile.
const std::vector<std::string> kPieceLevel = {"CaABD", "DCBAC", "BDCDB"};

TEST_F(LevelEndTest, BreakingTheLastTileOverAMapPieceWinsTheLevel) {
    // One artefact tile is owed, which is why the piece found below is recorded as tile_art and
    // not as gold.
    GetCurrentProfile().pendingArtefactTiles = 1;
    AddPiece(0, 0);
    BuildLevel(kPieceLevel);
    Settle();
    ASSERT_EQ(mapPieces->GetHiddenCount(), 1u);
    // A hidden piece takes its cell out of play and leaves it without a chip. Finding the piece
    // has to undo this, as the checks after the swap show.
    EXPECT_FALSE(Cell(0, 0)->inPlay);
    EXPECT_FALSE(Cell(0, 0)->HasChip());

    ASSERT_TRUE(board->TrySwap(Cell(3, 0), Cell(3, 1)));
    const int steps = Settle();
    EXPECT_LT(steps, 2000) << "the level's end must leave the worker empty";
    // GetLevelOver() is 0 while the level runs, 1 once it is lost and 2 once it is won.
    EXPECT_EQ(board->GetLevelOver(), 2);
    EXPECT_EQ(mapPieces->GetHiddenCount(), 0u);
    EXPECT_EQ(Raised(MapPieceFound), 1);
    EXPECT_EQ(Raised(AllMapPiecesFound), 1);
    EXPECT_EQ(Raised(LevelOver), 1);
    EXPECT_TRUE(Cell(0, 0)->inPlay);
    EXPECT_EQ(Cell(0, 0)->floorMarker, 0);

    LevelStatistics record;
    // The strategies share one record, each getting its turn to add to it.
    for (const auto& s : board->GetStrategies()) s->OnLevelComplete(*board, record);
    EXPECT_EQ(record.collectedNames, (std::vector<WString>{u"tile_art"}));
}

TEST_F(LevelEndTest, TheClockLosesTheLevelAtItsLimitAndTheBoardComesToRest) {
    AddPiece(0, 0);
    BuildLevel(kPieceLevel, 1.0f);
    // Updates are 1/60 second apart: 50 of them make about 0.83 seconds, short of the limit of 1.
    // The 15 that follow bring it to about 1.08, just past it.
    Step(50);
    EXPECT_EQ(board->GetLevelOver(), 0);
    Step(15);
    EXPECT_EQ(board->GetLevelOver(), 1);
    EXPECT_EQ(Raised(LevelLost), 1);
    EXPECT_LT(Settle(), 2000);
    // LevelOver is counted only after the board has settled, while LevelLost is already there when
    // the clock runs out.
    EXPECT_EQ(Raised(LevelOver), 1);
}

TEST_F(LevelEndTest, ALostLevelStaysLostWhenItsLastPieceIsFoundLate) {
    AddPiece(0, 0);
    BuildLevel(kPieceLevel);
    Settle();
    board->SetValue(LevelLost, 0, 0.0f);
    // A cascade still running finds the last piece: the letters of a win must not start.
    board->SetValue(DebugRevealMapPiece, 0, 0.0f);
    // The find is still announced, but the result stays at 1: whichever ending comes first is
    // kept.
    EXPECT_EQ(Raised(AllMapPiecesFound), 1);
    EXPECT_EQ(board->GetLevelOver(), 1);
    EXPECT_LT(Settle(), 2000) << "two endings waiting for each other never let the worker empty";
    EXPECT_EQ(Raised(LevelOver), 1);
}

TEST_F(LevelEndTest, OnlyTheLastPieceWinsAndAnUntimedLevelNeverLoses) {
    GetCurrentProfile().untimed = true;
    AddPiece(0, 0);
    AddPiece(4, 2);
    BuildLevel(kPieceLevel, 1.0f);
    // Two seconds of play, twice the limit of 1, would have lost a timed level.
    Step(120);
    EXPECT_EQ(board->GetLevelOver(), 0);
    board->SetValue(MeterEnabled, 0, 1.0f);  // any other value wins nothing
    board->SetValue(ResourceGoalsReached, 0, 1.0f);
    board->SetValue(DebugRevealMapPiece, 0, 0.0f);
    // The first reveal leaves one of the two pieces hidden, so the level goes on; the second
    // reveal wins it.
    EXPECT_EQ(board->GetLevelOver(), 0);
    board->SetValue(DebugRevealMapPiece, 0, 0.0f);
    EXPECT_EQ(board->GetLevelOver(), 2);
    EXPECT_EQ(Raised(AllMapPiecesFound), 1);
    // No artefact owed and no puzzles: gold.
    EXPECT_EQ(mapPieces->GetGivenNames(), (std::vector<WString>{u"tile_zoloto", u"tile_zoloto"}));
}

TEST_F(LevelEndTest, APieceStaysHiddenWhileABreakableTileIsOnOrAroundIt) {
    // The piece is one cell at the centre of a 3 x 3 board, so its ring is the whole rest of the
    // board. A tile in that ring covers it, even at a corner, while a tile on the piece's own
    // origin does not count.
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        bool uncovered;
    };
    // clang-format off
    const Case cases[] = {
        {"nothing around", {"AAA", "AAA", "AAA"}, true},
        {"own origin", {"AAA", "AaA", "AAA"}, true},
        {"diagonal", {"aAA", "AAA", "AAA"}, false},
        {"right", {"AAA", "AAa", "AAA"}, false},
        {"below", {"AAA", "AAA", "AaA"}, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlacementDef p;
        p.definitionIndex = kPieceObject;
        p.position.first = p.position.second = 1;
        p.extraPair.first = p.extraPair.second = 1;
        // No strategy is installed: IsUncovered is static and is given just the board and the
        // object, so each case can be tested without playing a level.
        Build(c.rows, {p});
        ASSERT_EQ(board->GetGameObjects().size(), 1u);
        EXPECT_EQ(CMapPiecesStrategy::IsUncovered(*board, *board->GetGameObjects()[0]), c.uncovered);
        board->Clear();
    }
    // A corner piece: the ring reaching past the board is no cover.
    PlacementDef p;
    p.definitionIndex = kPieceObject;
    p.extraPair.first = p.extraPair.second = 1;
    Build({"AA", "AA"}, {p});
    EXPECT_TRUE(CMapPiecesStrategy::IsUncovered(*board, *board->GetGameObjects()[0]));
}

TEST_F(LevelEndTest, PiecesBeyondTheSlotsShareTheLastSlot) {
    // The panel and its two places are created before BuildLevel so that they are there when the
    // slots are collected. Two places give two slots for the three pieces.
    Instance_Movie* hostMovie = LiveMovie(host);
    Instance_Movie* panel = LiveMovie(hostMovie->CreateEmptyInstance(u"BottomPanel"));
    panel->SetPosition(0.0f, 0.0f);
    LiveInstance(panel->CreateEmptyInstance(u"MapPlace1"))->SetPosition(100.0f, 10.0f);
    LiveInstance(panel->CreateEmptyInstance(u"MapPlace2"))->SetPosition(200.0f, 10.0f);
    Load(R"(<Definitions><Definition type="movie" name="tile_1" length="1" fps="60"/></Definitions>)");
    AddPiece(0, 0);
    AddPiece(4, 0);
    AddPiece(4, 2);
    BuildLevel(kPieceLevel);
    Settle();
    ASSERT_EQ(mapPieces->GetDisplay().slots.size(), 2u);
    for (int i = 0; i < 3; ++i) board->SetValue(DebugRevealMapPiece, 0, 0.0f);
    Settle();
    std::vector<float> xs;
    for (const auto& piece : mapPieces->GetDisplay().shownPieces) {
        Instance_Base* movie = LiveInstance(piece->movie);
        ASSERT_NE(movie, nullptr);
        // The shown pieces hang under the panel, so their x values compare directly with the
        // places' own. A piece lands one unit right of its place: 100 gives 101 and 200 gives 201,
        // the latter twice because the third piece has no slot of its own.
        EXPECT_EQ(movie->GetParent(), panel);
        xs.push_back(movie->GetX());
    }
    EXPECT_EQ(xs, (std::vector<float>{101.0f, 201.0f, 201.0f}));
}

TEST_F(LevelEndTest, RunsOfOneResourceGiveBonusesAndLongOnesExplode) {
    // Chip kinds 1, 4, 7, 10 share resource type 1; 2 has type 2.
    BuildLevel({"ADGJBE", "BEBEAD", "ADGJBE"});
    Settle();
    auto row = [&](int r, int count) {
        CellList cells;
        for (int c = 0; c < count; ++c) cells.push_back(Cell(c, r));
        return cells;
    };
    // Settling may already have recorded batches, so later checks are relative to this count. The
    // events below go straight to the strategy and not through the probe; a new batch can
    // therefore only come from an explosion.
    const size_t before = probe->batches.size();
    statistics->OnCellsEvent(*board, kStateSwap, 0, 0, row(0, 3));
    EXPECT_EQ(statistics->GetCollected(), (std::vector<float>{0.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(sound.played.empty() || sound.played.back() != "Match 5+");

    statistics->OnCellsEvent(*board, kStateSwap, 0, 0, row(0, 4));
    EXPECT_EQ(sound.played.back(), "Match 5+");
    EXPECT_EQ(statistics->GetCollected()[1], 5.0f);
    EXPECT_EQ(probe->batches.size(), before);

    // Six cells of one type with a seventh of another: 15 more and an explosion whose
    // neighbours (the row below, each once) reach the strategies as a second cells event.
    CellList six = row(2, 4);
    // The inserted A and D of the top row are not in line with the four cells of row 2. The
    // strategy counts the cells of one type in the event, whatever their positions.
    six.insert(six.begin(), Cell(0, 0));
    six.insert(six.begin(), Cell(1, 0));
    six.push_back(Cell(4, 2));
    statistics->OnCellsEvent(*board, kStateSwap, 0, 0, six);
    // The explosion collects its neighbours at once: G (7) and A (1) are of type 1 too.
    EXPECT_EQ(statistics->GetCollected()[1], 5.0f + 15.0f + 7.0f + 1.0f);
    ASSERT_EQ(probe->batches.size(), before + 1);
    EXPECT_EQ(log.back(), "cells:1:7");
    // The cell of the other type explodes with the rest: (4, 1) and (5, 2) are in the result only
    // as neighbours of (4, 2). (0, 1) and (1, 1) each touch two cells of the event yet appear
    // once. Sorting by column, then row, makes the comparison independent of the order in which
    // neighbours were gathered.
    std::vector<CellPair> hit = probe->batches.back();
    std::sort(hit.begin(), hit.end(),
              [](CellPair a, CellPair b) { return a.x * 1000 + a.y < b.x * 1000 + b.y; });
    EXPECT_EQ(hit, (std::vector<CellPair>{{0, 1}, {1, 1}, {2, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2}}));
    Settle();
}

TEST_F(LevelEndTest, AnExplosionLeavesAKeyChipBesideTheRun) {
    GetLevelData().chipDefs[20].attributes = {kAttrEffectLayer, kAttrPinned};  // 'T': a key chip
    BuildLevel({"ADGJBE", "BTBEAD"});
    Settle();
    CellList run;
    for (int c = 0; c < 4; ++c) run.push_back(Cell(c, 0));
    // The A at (4, 1) is the fifth of its type and brings the explosion, which a run of four does
    // not. The key chip at (1, 1) lies right below the run, where an ordinary chip would be hit.
    run.insert(run.begin(), Cell(4, 1));  // five cells of resource type 1
    statistics->OnCellsEvent(*board, kStateSwap, 0, 0, run);
    Settle();
    ASSERT_TRUE(Cell(1, 1)->HasChip());
    EXPECT_EQ(Cell(1, 1)->GetChip()->kind, 20);
    EXPECT_EQ(sound.played.back(), "Explode");
}

TEST_F(LevelEndTest, TheMeterFillsInThreeSegmentsAndCountsFullMeters) {
    BuildLevel({"ABC", "BCA"});
    statistics->SetMeter(0.5f);
    EXPECT_TRUE(statistics->IsFlowerOn(0));
    EXPECT_FALSE(statistics->IsFlowerOn(1));
    // Each segment is a third of the meter, so 0.5 has filled one and is inside the second: stage
    // 1, with only the first flower lit.
    EXPECT_EQ(statistics->GetMeterStage(), 1);
    EXPECT_FLOAT_EQ(statistics->GetMeterFrameTarget(), 61.5f);
    // The shown frame is compared with its target only after 300 updates, five seconds, which is
    // enough for it to arrive.
    for (int i = 0; i < 300; ++i) {
        float step = CActionBase::kStep;
        statistics->Update(*board, step);
    }
    EXPECT_FLOAT_EQ(statistics->GetMeterFrameShown(), 61.5f);

    statistics->SetMeter(1.0f);
    // The meter was already full, so this must neither raise MeterFull again nor add to the count
    // of full meters.
    statistics->SetMeter(1.7f);  // raw values above 1 stay full
    EXPECT_EQ(statistics->GetMeterStage(), 3);
    EXPECT_TRUE(statistics->IsFlowerOn(2));
    EXPECT_EQ(statistics->GetFullMeters(), 1);
    EXPECT_EQ(Raised(MeterFull), 1);
    EXPECT_FLOAT_EQ(statistics->GetMeterFrameTarget(), 124.0f);
    statistics->SetMeter(0.0f);
    EXPECT_EQ(statistics->GetMeterStage(), 0);
    EXPECT_FALSE(statistics->IsFlowerOn(0));
}

TEST_F(LevelEndTest, TheResultsRecordTheTimeBonusAndTheBonusGoals) {
    // In the slow case (100 - 70) x 0.05 is 1.5, of which the whole part 1 is kept: 40 + 1 = 41
    // with a multiplier of 1. In the fast case the time bonus is added before multiplying, so 44 x
    // 1.05 = 46.2.
    struct Case {
        const char* name;
        bool untimed;
        uint32_t levelNumber;
        float elapsed;
        uint32_t timeBonus;
        std::vector<uint32_t> goals;
        std::vector<float> multipliers;
        float firstAmount;  // 40 collected of the first kind
    };
    const Case cases[] = {
        // limit 100: (100 - 20) x 0.05 = 4; fast
        {"fast", false, 2, 20.0f, 4, {2, 3}, {1.05f, 1.0f}, (40.0f + 4.0f) * 1.05f},
        {"slow", false, 1, 70.0f, 1, {2}, {1.0f}, 41.0f},
        // The time ran out: no bonus, nothing taken.
        {"overtime", false, 1, 130.0f, 0, {2}, {1.0f}, 40.0f},
        {"untimed", true, 1, 20.0f, 0, {}, {}, 40.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GetCurrentProfile().untimed = c.untimed;
        GetCurrentProfile().levelNumber = c.levelNumber;
        BuildLevel({"ABC", "BCA"});
        // Credits 40 to the first resource kind from a position off the board, so no chip has to
        // be matched for it.
        board->SetValue(ResourceCollected, 0, 40.0f, CellPair(-1, -1));
        // The clock is driven by the strategy's own update; past the limit it loses the level
        // and stops there.
        const int steps = static_cast<int>(c.elapsed * 60.0f + 0.5f);
        // 20 seconds are 1200 updates. The overtime case asks for 7800, well past the 6000 that
        // make up the limit of 100 seconds. Only the statistics strategy is updated, so the chips
        // do not move and nothing else is collected.
        for (int i = 0; i < steps; ++i) {
            float step = CActionBase::kStep;
            statistics->Update(*board, step);
        }
        LevelStatistics record;
        statistics->OnLevelComplete(*board, record);
        EXPECT_EQ(record.timeBonus, c.timeBonus);
        std::vector<uint32_t> ids;
        std::vector<float> multipliers;
        for (const BonusGoal& g : record.bonusGoals) ids.push_back(g.id), multipliers.push_back(g.multiplier);
        EXPECT_EQ(ids, c.goals);
        EXPECT_EQ(multipliers, c.multipliers);
        ASSERT_EQ(record.resources.size(), 3u);
        EXPECT_FLOAT_EQ(record.resources[0], c.firstAmount);
        EXPECT_EQ(record.resources[1], 0.0f) << "an amount not collected gets no time bonus";
        board->Clear();
    }
}

TEST_F(LevelEndTest, TheClockWarnsInItsLastQuarterUnlessStoppedAndLosesAtItsLimit) {
    // The clock's movies have to exist before BuildLevel so that the strategy can find the sector
    // it shows as a warning.
    Instance_Movie* left = LiveMovie(LiveMovie(host)->CreateEmptyInstance(u"LeftPanel"));
    Instance_Movie* clock = LiveMovie(left->CreateEmptyInstance(u"Clock"));
    Instance_Base* sector = LiveInstance(clock->CreateEmptyInstance(u"Sector"));
    AddPiece(0, 0);
    BuildLevel(kPieceLevel, 100.0f);
    Settle();
    auto warnings = [&] { return std::count(sound.played.begin(), sound.played.end(), "Low on time 2"); };
    EXPECT_FALSE(sector->GetVisible());

    board->SetValue(ClockRate, 0, 0.0f);  // a frozen clock gives no warning
    board->SetValue(ElapsedTime, 0, 80.0f);
    EXPECT_FALSE(sector->GetVisible());
    EXPECT_EQ(warnings(), 0);
    board->SetValue(ClockRate, 0, 1.0f);
    // With a limit of 100 the last quarter begins at 75, so 70 stays quiet and 80 warns. The time
    // is set back to 70 first to show that the running clock alone does not bring the warning.
    board->SetValue(ElapsedTime, 0, 70.0f);
    EXPECT_FALSE(sector->GetVisible());
    board->SetValue(ElapsedTime, 0, 80.0f);
    EXPECT_TRUE(sector->GetVisible());
    board->SetValue(ElapsedTime, 0, 85.0f);
    EXPECT_EQ(warnings(), 1) << "started again only once the last one has ended";
    EXPECT_EQ(board->GetLevelOver(), 0);
    // Reaching the limit exactly is enough to lose. The posted time takes effect at once, without
    // an update in between.
    board->SetValue(ElapsedTime, 0, 100.0f);
    EXPECT_EQ(board->GetLevelOver(), 1);
    EXPECT_EQ(Raised(LevelLost), 1);
}

TEST_F(LevelEndTest, OneTileCoveringTwoLastPiecesFindsBothAndWinsOnce) {
    // Pieces at (0, 0) and (2, 0) share the sand tile at (1, 0); swapping (1, 2) with (2, 2)
    // lines up three A in column 1.
    AddPiece(0, 0);
    AddPiece(2, 0);
    BuildLevel({"CaCBD", "DABDC", "BBACB"});
    Settle();
    ASSERT_TRUE(board->TrySwap(Cell(2, 2), Cell(1, 2)));
    EXPECT_LT(Settle(), 2000);
    // Both finds come from the same broken tile. Each is announced, but the win must be raised
    // once and not once per piece.
    EXPECT_EQ(Raised(MapPieceFound), 2);
    EXPECT_EQ(Raised(AllMapPiecesFound), 1);
    EXPECT_EQ(board->GetLevelOver(), 2);
}

TEST_F(LevelEndTest, FoundPiecesAreNamedArtefactFirstThenEachPuzzlesMissingPiecesThenGold) {
    GetCurrentProfile().pendingArtefactTiles = 2;  // two owed still give one artefact tile a level
    // Builds a puzzle from pairs of a piece name and whether the player already has it; the pieces
    // already found must not be offered again.
    auto puzzle = [](const char* habitat, std::vector<std::pair<const char16_t*, bool>> list) {
        HabitatPuzzleDef def;
        def.habitatName = habitat;
        for (const auto& [name, found] : list) {
            PuzzlePieceDef piece;
            piece.name = name;
            piece.found = found;
            def.pieces.push_back(piece);
        }
        return def;
    };
    GetLevelData().puzzles = {
        puzzle("Stage1", {{u"a1", false}, {u"a2", true}, {u"a3", false}, {u"a4", false}}),
        puzzle("Stage2", {{u"b1", false}, {u"b2", false}})};
    for (int c = 0; c < 5; ++c) AddPiece(c, 0);
    BuildLevel({"AAAAA", "BCBCB", "CBCBC"});
    const auto& names = mapPieces->GetPictureNames();
    // One artefact tile, three missing pieces of Stage1 (a2 is already found) and two of Stage2
    // make six names, one more than the pieces on the board.
    ASSERT_EQ(names.size(), 6u);
    EXPECT_EQ(names[0], u"tile_art");
    // Compared as sets because the order inside a puzzle is not fixed. Only the order of the
    // groups is: the first puzzle's pieces come before the second's.
    EXPECT_EQ(std::set<WString>(names.begin() + 1, names.begin() + 4),
              (std::set<WString>{u"a1", u"a3", u"a4"}));
    EXPECT_EQ(std::set<WString>(names.begin() + 4, names.end()), (std::set<WString>{u"b1", u"b2"}));
    for (int i = 0; i < 5; ++i) board->SetValue(DebugRevealMapPiece, 0, 0.0f);
    // Names are given out in picture order, so five finds use the first five and the sixth stays
    // unused.
    std::vector<WString> expected(names.begin(), names.begin() + 5);
    EXPECT_EQ(mapPieces->GetGivenNames(), expected);
}

TEST_F(LevelEndTest, ACollectedChipReachesItsCounterWhenItsRibbonLandsABonusAtOnce) {
    Instance_Movie* top = LiveMovie(LiveMovie(host)->CreateEmptyInstance(u"TopPanel"));
    auto* counter = instance_cast<Instance_Text>(
        LiveInstance(top->CreateEmptyInstanceOfClass(u"tile_2", "Instance_Text")));
    auto* twin = instance_cast<Instance_Text>(
        LiveInstance(top->CreateEmptyInstanceOfClass(u"tile_2_2", "Instance_Text")));
    ASSERT_TRUE(counter && twin);
    GetCurrentProfile().resources = {0.0f, 100.0f};  // short: the third kind counts from 0
    BuildLevel({"ADGJB", "BCBCB", "CBCBC"});
    Settle();
    // The counter shows the profile's amount plus what this level has brought, hence 100 before
    // anything is collected.
    EXPECT_EQ(counter->GetText(), u"100");
    board->SetValue(ResourceCollected, 1, 7.0f, CellPair(0, 0));
    // The collected total changes at once, while the text waits for the ribbon. After 24 updates,
    // 0.4 seconds, it is still in flight; after 34 it has landed and 100 + 7 is shown.
    EXPECT_EQ(statistics->GetCollected()[1], 7.0f);
    Step(24);
    EXPECT_EQ(counter->GetText(), u"100");
    Step(10);
    EXPECT_EQ(counter->GetText(), u"107");
    EXPECT_EQ(twin->GetText(), u"107");

    // A run of four of type 1 (kinds 1, 4, 7, 10): its bonus of 5 shows at once.
    CellList run;
    for (int c = 0; c < 4; ++c) run.push_back(Cell(c, 0));
    statistics->OnCellsEvent(*board, kStateSwap, 0, 0, run);
    // 107 + 5, read without a step in between: a bonus has no ribbon to wait for.
    EXPECT_EQ(counter->GetText(), u"112");
}

}  // namespace
