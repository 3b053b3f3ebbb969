/*
 * Runs power-ups on small boards and checks what they claim, collect, report and give back. Fire
 * asks CPowerUpsBase::Create for one and hands it to the board's worker; Step and Seconds then
 * advance time at 60 steps to the second, while the probe strategy records the values that Count
 * and ValuesOf read back. Busy cells and the board's pause type show what a running power-up still
 * holds. Some state, such as ActivePowerUps, CurrentFreeze, CurrentVantagePoint and
 * FertileSoilRunning, is reached without a board, so ResetPowerUpLevelState has to follow the
 * teardown of a board before the next one is built.
 */
#include "BoardFixture.h"

#include "engine/scene/InstanceMovie.h"
#include "game/board/PowerUps.h"
#include "game/core/GameData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace BoardTest {
namespace {

class PowerUpsTest : public BoardTestBase {
protected:
    // The base fixture is torn down first and the shared power-up state reset after it, the same
    // order as Clear and reset inside the table test below.
    void TearDown() override {
        BoardTestBase::TearDown();
        ResetPowerUpLevelState();
    }

    // Builds the rows with extra game objects placed on them.
    void BuildWith(const std::vector<std::string>& rows, std::vector<PlacementDef> placements) {
        Build(rows, std::move(placements));
    }

    // Create returns an empty holder when it refuses, and nothing is started then; callers assert
    // on the result. A caller that keeps the holder can still query the power-up after the worker
    // has dropped it. The extra argument matters to the key, which gets the index of its item
    // definition there.
    THolder<CPowerUpsBase> Fire(int32_t type, int32_t column = 0, int32_t row = 0, int32_t extra = -1) {
        THolder<CPowerUpsBase> p =
            CPowerUpsBase::Create(type, static_cast<float>(column), static_cast<float>(row), board, extra);
        if (p) board->StartAction(p);
        return p;
    }

    // Counts reports, not amounts: a ResourceCollected of 5.0 adds one. The probe gathers from the
    // build onwards, so a test whose setup may report something clears probe->values first.
    int Count(int32_t id) const {
        int n = 0;
        for (const auto& v : probe->values) n += v.first == id;
        return n;
    }
    // Keeps the order of the reports, so a test can check both the sequence and that no value was
    // sent twice.
    std::vector<float> ValuesOf(int32_t id) const {
        std::vector<float> out;
        for (const auto& v : probe->values) {
            if (v.first == id) out.push_back(v.second);
        }
        return out;
    }
    // A claimed cell is marked busy, which makes this the number of cells that running actions
    // hold at the moment.
    int BusyCells() const {
        int n = 0;
        for (const CellHolder& cell : board->GetCells()) n += cell->busy;
        return n;
    }
    // The steps of s seconds, and the one in which the worker stops what finished.
    void Seconds(float s) { Step(static_cast<int>(std::ceil(s * 60.0f)) + 2); }
    // Steps until the power-up has handed its cells to the collect: the resources it reported,
    // before its refill can set off cascades.
    int CollectedBy(const THolder<CPowerUpsBase>& p) {
        // The limit of 1000 steps, nearly 17 seconds, turns a power-up that never ends into a
        // wrong count instead of a hanging test.
        for (int i = 0; i < 1000 && board->IsRunning(p.Get()); ++i) Step();
        return Count(ResourceCollected);
    }
    ZelvEngine::Instance_Movie* BoardMovie() const { return LiveMovie(board->GetBoardMovie()); }
};

// 13 cells hold A (kind 1) and 12 hold B (kind 2). Direct neighbours always differ, so the board
// has no match of its own and settling it collects nothing; the expected counts below depend on
// that.
const std::vector<std::string> kChecker = {
    "ABABA", "BABAB", "ABABA", "BABAB", "ABABA",
};

TEST_F(PowerUpsTest, FactoryBuildsTheTenKindsAndRefusesAPausedBoardButForTheTidalWave) {
    Build(kChecker);
    Settle();
    struct Row {
        int32_t type;
        bool built;
        bool listed;
    };
    // Two separate answers per type: whether Create builds it at all, and whether it enters
    // ActivePowerUps. Types 1, 5 and 9 are built but never listed.
    const Row rows[] = {{0, false, false},  {1, true, false},   {2, false, false},  {3, false, false},
                        {4, true, true},    {5, true, false},   {6, true, true},    {7, true, true},
                        {8, true, true},    {9, true, false},   {10, true, true},   {11, true, true},
                        {12, false, false}, {13, false, false}, {14, false, false}, {99, false, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        // The power-up is never started here, so an entry in the list comes from creation alone.
        // This holder is the only one, and resetting it runs the destructor.
        THolder<CPowerUpsBase> p = CPowerUpsBase::Create(row.type, 2.0f, 2.0f, board, -1);
        EXPECT_EQ(static_cast<bool>(p), row.built);
        EXPECT_EQ(ActivePowerUps.size(), row.listed ? 1u : 0u);
        p.Reset();
        EXPECT_TRUE(ActivePowerUps.empty());  // the destructor takes it off the list
    }
    // Any hold that stops the resolves must block creation. The tidal wave is the exception
    // because it is the answer to a board without moves, which is itself held at that time.
    board->SetMenuLock(kPauseResolve);
    for (int32_t type : {1, 4, 5, 6, 7, 9, 10, 11}) {
        EXPECT_FALSE(CPowerUpsBase::Create(type, 2.0f, 2.0f, board, -1)) << type;
    }
    EXPECT_TRUE(ActivePowerUps.empty());
    EXPECT_TRUE(CPowerUpsBase::Create(kPowerUpTidalWave, 0.0f, 0.0f, board, -1));
}

TEST_F(PowerUpsTest, OnlyFreeChipsInsideTheWindowAreAffectable) {
    Build({"ABAB#", "BABAB", "ABABA", "BABAB"});
    Settle();
    Cell(1, 1)->GetChip()->InsertAttribute(kAttrPinned);
    Cell(2, 1)->busy = true;
    Cell(0, 1)->SetInPlay(false);
    // The bounds are inclusive: columns 0 to 3 and rows 0 to 2. Column 4 and row 3 are outside.
    board->ActiveWindow = {0, 0, 3, 2};
    // Only 'x' is compared; '.' and '-' both mean not affectable. In row 1 the first three cells
    // are out of play, pinned and busy, in that order.
    const std::vector<std::string> expected = {"xxxx.", "..-x.", "xxxx.", "-----"};
    for (int32_t r = 0; r < 4; ++r) {
        for (int32_t c = 0; c < 5; ++c) {
            const bool inWindow = c <= 3 && r <= 2;
            const char want = expected[static_cast<size_t>(r)][static_cast<size_t>(c)];
            EXPECT_EQ(CPowerUpsBase::IsCellAffectable(*board, Cell(c, r)), want == 'x')
                << c << "," << r << " window " << inWindow;
        }
    }
    EXPECT_FALSE(CPowerUpsBase::IsCellAffectable(*board, CellHolder()));
    // Lightning around (1, 1) leaves out the immune, busy and out-of-play cells.
    EXPECT_EQ(CPowerUpsBase::GetTargetCells(kPowerUpLightning, *board, 1.0f, 1.0f).size(), 6u);
    // A freeze works on the clock and not on cells, so it has no targets even in the middle of
    // free chips.
    EXPECT_TRUE(CPowerUpsBase::GetTargetCells(kPowerUpFreeze, *board, 1.0f, 1.0f).empty());
}

TEST_F(PowerUpsTest, TornadoReachIsThreeAndAHalfRowsWithinItsBlock) {
    std::vector<std::string> rows(9, "ABABABABA");
    for (size_t r = 1; r < rows.size(); r += 2) rows[r] = "BABABABAB";
    Build(rows);
    Settle();
    // The block is 7 by 7 cells around the centre. Of its 49 cells, those with dx² + dy² above
    // 3.5² = 12.25 drop out: four corners (18) and the eight cells next to them (13), which leaves
    // 37.
    EXPECT_EQ(CPowerUpsBase::GetTargetCells(kPowerUpTornado, *board, 4.0f, 4.0f).size(), 37u);
    // Rows close together: the reach covers the whole block but never leaves it.
    level.spacing.rowSpacing = 1000.0f;
    EXPECT_EQ(CPowerUpsBase::GetTargetCells(kPowerUpTornado, *board, 4.0f, 4.0f).size(), 49u);
    // A centre far off the board gives an empty list rather than cells clamped to the edge.
    EXPECT_TRUE(CPowerUpsBase::GetTargetCells(kPowerUpTornado, *board, 40.0f, 4.0f).empty());
}

TEST_F(PowerUpsTest, SineStrategyStartsAndEndsOnItsStartPoint) {
    // The angle runs from 0 to 7 pi. The sine is zero at both ends, so the offset vanishes there
    // whatever the amplitude.
    THolder<DoSinStrategy> s =
        DoSinStrategy::Create({10.0f, 20.0f}, {2.0f, 1.0f}, 0.0f, 7.0f * std::numbers::pi_v<float>);
    for (float t : {0.0f, 1.0f}) {
        QZ::TPoint<float> p;
        ASSERT_TRUE(s->Compute(p, t));
        EXPECT_NEAR(p.x, 10.0f, 1e-5f);
        EXPECT_NEAR(p.y, 20.0f, 1e-5f);
    }
    float half = 0.5f;
    QZ::TPoint<float> p;
    s->Compute(p, half);
    // sin(3.5 pi) is -1, so x is expected at 10 - 2 = 8, the full amplitude away from the start.
    EXPECT_NEAR(p.x, 10.0f + 2.0f * std::sin(3.5f * std::numbers::pi_v<float>), 1e-4f);
}

// The cell-clearing kinds on one fixed board: how many chips each collects, and that the board
// is free and unclaimed afterwards.
TEST_F(PowerUpsTest, ClearingKindsCollectTheirCellsAndGiveTheBoardBack) {
    struct Row {
        const char* name;
        int32_t type;
        int32_t column, row;
        int collected;
    };
    // The pinned corner (4, 4) is an A, so the earthquake gets 13 - 1 = 12. Lightning takes the 3
    // by 3 block clipped to the board: 4 in the corner, 9 in the middle. From (2, 2) the farthest
    // cell is about 2.83 rows away, inside the tornado's 3.5, so it gets 25 - 1 = 24.
    const Row rows[] = {
        {"earthquake: every A but the immune one", kPowerUpEarthquake, 0, 0, 12},
        {"lightning in a corner", kPowerUpLightning, 0, 0, 4},
        {"lightning in the middle", kPowerUpLightning, 2, 2, 9},
        {"tornado: every free chip lies within reach", kPowerUpTornado, 2, 2, 24},
        {"hurricane: half of the 24 free chips", kPowerUpHurricane, 0, 0, 12},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row builds its board under a new host with its own name, so no movie of the
        // previous row can be found there.
        host = root->CreateEmptyInstance(u"GameScreen" + IntToWString(++n));
        Build(kChecker);
        Settle();
        Cell(4, 4)->GetChip()->InsertAttribute(kAttrPinned);  // an A
        probe->values.clear();
        const THolder<CPowerUpsBase> p = Fire(row.type, row.column, row.row);
        ASSERT_TRUE(p);
        // Must be read before the Settle below, since chips refilled by then may match and add
        // their own resources.
        EXPECT_EQ(CollectedBy(p), row.collected);
        EXPECT_EQ(board->GetChipKind(4, 4), 1);  // the immune chip stays
        Settle();
        EXPECT_EQ(board->GetPauseType(), kPauseNone);
        EXPECT_EQ(BusyCells(), 0);
        board->Clear();
        ResetPowerUpLevelState();
    }
}

TEST_F(PowerUpsTest, EarthquakeShakesTheBoardAndRestoresItsPlace) {
    Build(kChecker);
    Settle();
    ZelvEngine::Instance_Movie* movie = BoardMovie();
    ASSERT_NE(movie, nullptr);
    const float x = movie->GetX(), y = movie->GetY();
    // Set before the quake starts, so that a restore which also resets the scale to 1 would show
    // up at the end.
    movie->SetScale(1.2f, 1.2f);
    probe->values.clear();
    // The chip at the target decides the kind: (1, 0) holds a B, so all 12 B cells are taken. That
    // is also why a target without a chip has to be refused.
    const THolder<CPowerUpsBase> quake = Fire(kPowerUpEarthquake, 1, 0);
    ASSERT_TRUE(quake);
    EXPECT_EQ(board->GetPauseType(), kPauseResolve);
    EXPECT_EQ(BusyCells(), 12);  // every B claimed at once
    Seconds(1.0f);
    // Either a shift or a rotation is enough, as one of them may pass through its rest value at
    // this very step.
    EXPECT_TRUE(movie->GetX() != x || movie->GetRotation() != 0.0f);
    EXPECT_EQ(CollectedBy(quake), 12);
    EXPECT_FLOAT_EQ(movie->GetX(), x);
    EXPECT_FLOAT_EQ(movie->GetY(), y);
    EXPECT_FLOAT_EQ(movie->GetRotation(), 0.0f);
    EXPECT_FLOAT_EQ(movie->GetScaleX(), 1.2f);  // a scale it did not set is left alone
    // A target without a chip is refused.
    Cell(0, 0)->SetChip(nullptr);
    EXPECT_FALSE(CPowerUpsBase::Create(kPowerUpEarthquake, 0.0f, 0.0f, board, -1));
}

TEST_F(PowerUpsTest, LightningClaimsItsCellsAndBreaksTheirTiles) {
    // The lower-case letter puts a breakable tile under that A. It is the only one among the four
    // cells struck from the corner, hence one TileBroken below.
    Build({"aBABA", "BABAB", "ABABA"});
    Settle();
    ASSERT_TRUE(Fire(kPowerUpLightning, 0, 0));
    // No lock, but the struck cells cannot be swapped or refilled before the collect.
    EXPECT_EQ(board->GetPauseType(), kPauseNone);
    EXPECT_EQ(BusyCells(), 4);
    Settle();
    EXPECT_EQ(Count(TileBroken), 1);
    // Read after the refill, so it also shows that the new chips set off no further match.
    EXPECT_EQ(Count(ResourceCollected), 4);
    EXPECT_EQ(BusyCells(), 0);
}

TEST_F(PowerUpsTest, LightningDrawsABoltOnlyAlongAPathItHas) {
    Build({"ABA", "BAB"});
    Settle();
    // Bolts are recognised by their name prefix among the host's direct children; rfind with
    // position 0 tests for "starts with".
    auto bolts = [&] {
        int n = 0;
        for (const Instance_Base* child : LiveMovie(host)->GetChildren()) {
            n += child->GetName().rfind(u"particle_st_", 0) == 0;
        }
        return n;
    };
    ASSERT_TRUE(Fire(kPowerUpLightning, 0, 0));
    EXPECT_EQ(bolts(), 0);  // no "light_N" paths: the strike goes on without bolts
    Settle();
    for (int n = 1; n <= 4; ++n) {
        GetGameData().paths["light_" + std::to_string(n)] =
            PathDef{{{0.0f, 0.0f}, {0.5f, 0.2f}, {1.0f, 0.0f}}, ""};
    }
    // From (1, 0) the strike covers all six cells of this 3 by 2 board, and six bolts are
    // expected.
    ASSERT_TRUE(Fire(kPowerUpLightning, 1, 0));
    EXPECT_EQ(bolts(), 6);
    // The path table is shared game data; left filled, it would give bolts to lightning in later
    // tests.
    GetGameData().paths.clear();
}

TEST_F(PowerUpsTest, TidalWaveReplacesEveryFreeChipAndHandsBackTheNoMovesLock) {
    Build(kChecker);
    Settle();
    Cell(4, 4)->GetChip()->InsertAttribute(kAttrPinned);
    board->ActiveWindow = {0, 0, 3, 4};
    // A chip is told by its movie's handle: a freed chip's memory may come back as a new one.
    std::vector<ZelvEngine::Handle_IMovie> before;
    for (const CellHolder& cell : board->GetCells()) {
        // Without this check two invalid handles could compare equal and pass for a kept chip.
        ASSERT_TRUE(cell->GetChip()->movie.IsValid());
        before.push_back(cell->GetChip()->movie);
    }
    // As the match rules queue it: the no-moves lock is held in the wave's name.
    const THolder<CPowerUpsBase> wave = CPowerUpsBase::Create(kPowerUpTidalWave, 0.0f, 0.0f, board, -1);
    ASSERT_TRUE(wave);
    // The owner is the wave itself, so the wave can release this hold when it ends. A hold under
    // another owner stays, as the next test shows.
    board->HoldBoard(wave.Get(), kPauseNoMoreMoves);
    board->StartAction(wave);
    // Four columns of the window times five rows; column 4 is never claimed.
    EXPECT_EQ(BusyCells(), 20);
    Seconds(2.0f);
    EXPECT_EQ(BusyCells(), 0);
    EXPECT_EQ(board->GetPauseType(), kPauseNone);
    EXPECT_EQ(board->GetBoardState(), kStateCellAction);
    for (const CellHolder& cell : board->GetCells()) {
        const bool kept = cell->column == 4;  // outside the window or immune
        // The index relies on GetCells listing the cells row by row, five to a row.
        EXPECT_EQ(cell->GetChip()->movie == before[static_cast<size_t>(cell->row * 5 + cell->column)], kept)
            << cell->column << "," << cell->row;
        EXPECT_TRUE(cell->HasChip());
    }
    EXPECT_EQ(Count(ResourceCollected), 0);  // a wave pays nothing
}

TEST_F(PowerUpsTest, TidalWaveLeavesAForeignLockInPlace) {
    Build(kChecker);
    Settle();
    board->SetMenuLock(kPauseLevelEnding);
    ASSERT_TRUE(Fire(kPowerUpTidalWave));
    Seconds(2.0f);
    EXPECT_EQ(board->GetPauseType(), kPauseLevelEnding);
}

TEST_F(PowerUpsTest, FreezeStopsTheClockOnceAndASecondOneLengthensIt) {
    Build(kChecker);
    Settle();
    ZelvEngine::Handle_IMovie panel = LiveMovie(host)->CreateEmptyInstance(u"LeftPanel");
    LiveMovie(panel)->CreateEmptyInstance(u"Clock");
    sound.played = {std::string("Low on time 2")};
    THolder<CPowerUpsBase> first = Fire(kPowerUpFreeze);
    ASSERT_TRUE(first);
    EXPECT_EQ(ValuesOf(ClockRate), std::vector<float>{0.0f});
    EXPECT_EQ(CurrentFreeze, first.Get());
    Seconds(10.0f);
    THolder<CPowerUpsBase> second = Fire(kPowerUpFreeze);
    ASSERT_TRUE(second);
    // Enough steps for the second freeze to pass its time to the first and end. Dropping the last
    // holder then must not clear CurrentFreeze, which still points to the first.
    Step(3);
    second.Reset();
    // The lengthening freeze is gone; the first still holds the clock for 60 s in all.
    EXPECT_EQ(CurrentFreeze, first.Get());
    EXPECT_FLOAT_EQ(static_cast<CFreeze*>(first.Get())->GetDuration(), 60.0f);
    EXPECT_EQ(ValuesOf(ClockRate), std::vector<float>{0.0f});
    // About 10 s have passed, so this goes just beyond the 60 s. The clock restarts once, with a
    // single 1.0, not once per freeze.
    Seconds(50.5f);
    EXPECT_EQ(ValuesOf(ClockRate), (std::vector<float>{0.0f, 1.0f}));
    EXPECT_EQ(CurrentFreeze, nullptr);
}

TEST_F(PowerUpsTest, FertileSoilFillsTheMeterOnceAtATime) {
    Build(kChecker);
    Settle();
    // Starts below full, because a full meter is refused, as the last check shows.
    board->SetValue(MeterFill, 0, 0.25f);
    ASSERT_TRUE(Fire(kPowerUpFertileSoil));
    EXPECT_FALSE(CPowerUpsBase::Create(kPowerUpFertileSoil, 0.0f, 0.0f, board, -1));  // one runs
    Seconds(0.4f);
    EXPECT_FLOAT_EQ(board->GetValue(MeterFill), 1.0f);
    EXPECT_FALSE(FertileSoilRunning);
    EXPECT_FALSE(CPowerUpsBase::Create(kPowerUpFertileSoil, 0.0f, 0.0f, board, -1));  // full
}

TEST_F(PowerUpsTest, VantagePointZoomsOutAndBackAndKeepsTheZoomWhenTheLevelEnds) {
    Build(kChecker);
    Settle();
    ZelvEngine::Instance_Movie* movie = BoardMovie();
    THolder<CPowerUpsBase> first = Fire(kPowerUpVantagePoint);
    ASSERT_TRUE(first);
    Seconds(2.0f);
    EXPECT_NEAR(movie->GetScaleX(), 0.7f, 1e-3f);
    THolder<CPowerUpsBase> second = Fire(kPowerUpVantagePoint);
    Step(3);
    second.Reset();
    EXPECT_EQ(CurrentVantagePoint, first.Get());
    // The second use only lengthens the first to 80 s in all. With the 2 s above, the 79 s that
    // follow reach past that end, zoom back included.
    EXPECT_FLOAT_EQ(static_cast<CVantagePoint*>(first.Get())->GetDuration(), 80.0f);
    Seconds(79.0f);
    EXPECT_FLOAT_EQ(movie->GetScaleX(), 1.0f);
    EXPECT_EQ(CurrentVantagePoint, nullptr);

    THolder<CPowerUpsBase> third = Fire(kPowerUpVantagePoint);
    Seconds(2.0f);
    board->SetLevelOver(2);
    // Ended by hand after the level is over: unlike the regular end above, this one must leave the
    // scale at 0.7.
    third->SetFinished(true);
    Step(2);
    EXPECT_NEAR(movie->GetScaleX(), 0.7f, 1e-3f);
}

TEST_F(PowerUpsTest, WindStormsSpeedTheBoardUpUntilTheLastEnds) {
    Build(kChecker);
    Settle();
    ASSERT_TRUE(Fire(kPowerUpWindStorm));
    Seconds(10.0f);
    ASSERT_TRUE(Fire(kPowerUpWindStorm));
    Seconds(21.0f);
    // The first storm is now about 31 s old and the second 21 s. No 1.0 may appear yet, or the
    // first storm's end would slow the board under the second.
    EXPECT_EQ(ValuesOf(MoveSpeedFactor), (std::vector<float>{3.0f, 3.0f}));
    Seconds(10.0f);
    EXPECT_EQ(ValuesOf(MoveSpeedFactor), (std::vector<float>{3.0f, 3.0f, 1.0f}));
}

TEST_F(PowerUpsTest, KeyOpensTheLastMatchingLockUnderItsTarget) {
    // The definitions must be in place before the build, since the placements refer to them by
    // index.
    LevelDataTables& t = GetLevelData();
    t.gameObjectDefs.resize(4);
    t.gameObjectDefs[0].kind = 2;  // a raft: the key item
    t.gameObjectDefs[1].kind = 2;  // a river lock
    t.gameObjectDefs[1].attributes = {11};
    t.gameObjectDefs[2].kind = 3;  // a stone wall
    t.gameObjectDefs[2].attributes = {11};
    t.gameObjectDefs[3].kind = 2;  // an opened river
    t.gameObjectDefs[3].attributes = {11, kAttrPinned};
    auto lock = [](uint32_t def, uint32_t c, uint32_t r, uint32_t w, uint32_t h) {
        PlacementDef p;
        p.definitionIndex = def;
        p.position = {true, c, r};
        p.extraPair = {true, w, h};
        return p;
    };
    // Position, then size: the first lock covers columns 0 to 1 of rows 0 to 1, the second columns
    // 1 to 2 of row 1. Both cover (1, 1), and the second wins by coming later.
    BuildWith(kChecker, {lock(1, 0, 0, 2, 2), lock(1, 1, 1, 2, 1), lock(2, 3, 3, 2, 2), lock(3, 0, 4, 5, 1)});
    Settle();
    EXPECT_FALSE(CPowerUpsBase::Create(kPowerUpKey, 3.0f, 3.0f, board, 0));   // another kind
    EXPECT_FALSE(CPowerUpsBase::Create(kPowerUpKey, 2.0f, 4.0f, board, 0));   // opened
    EXPECT_FALSE(CPowerUpsBase::Create(kPowerUpKey, 1.0f, 1.0f, board, 99));  // no key item
    ASSERT_TRUE(Fire(kPowerUpKey, 1, 1, 0));
    ASSERT_FALSE(probe->extras.empty());
    EXPECT_EQ(probe->values.back(), (std::pair<int32_t, float>(KeyUsed, 0.0f)));
    EXPECT_EQ(probe->extras.back(), CellPair(1, 1));  // the later of the two covering locks
    EXPECT_EQ(log.back(), "value:21:2");
}

TEST_F(PowerUpsTest, ShuffleKeepsEveryCell) {
    Build(kChecker);
    CellList cells = board->GetCells();
    ShuffleCells(cells);
    std::vector<const CCellBase*> a, b;
    for (const CellHolder& c : cells) a.push_back(c.Get());
    for (const CellHolder& c : board->GetCells()) b.push_back(c.Get());
    // Compares the order of the cell pointers; the sorted comparison afterwards proves that none
    // was lost or doubled.
    EXPECT_NE(a, b);
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b);
}

}  // namespace
}  // namespace BoardTest
