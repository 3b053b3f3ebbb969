/*
 * Builds a small letter board with lock placements and drives the key-lock strategy in two ways:
 * by putting a key chip on a cell and letting a fall end, or by posting KeyUsed at a lock's
 * origin. The results are read from the cells' inPlay flag, the strategy's list of closed locks
 * and the values the probe recorded. BuildWithLocks has to come first in a test, since it makes
 * the host movie, the strategy and the board that the other helpers use.
 */
#include "BoardFixture.h"

#include "game/board/KeyLockStrategy.h"
#include "game/board/PowerUps.h"

using namespace BoardTest;

namespace {

constexpr uint32_t kBurDef = 1, kVerticalBurDef = 2;
constexpr uint16_t kBurKey = 7, kGateKey = 6;  // chip kinds: resource type 1 (bur) and 0 (gate)

class KeyLockTest : public BoardTestBase {
protected:
    void SetUp() override {
        BoardTestBase::SetUp();
        Load(
            R"(<Definitions><Definition type="movie" name="bur" length="3" fps="60"><Event frame="2" type="stop"/></Definition></Definitions>)");
        LevelDataTables& t = GetLevelData();
        t.gameObjectDefs.resize(3);
        // Both definitions share kind 1, the resource type of kBurKey, so that key fits either.
        // They differ only in the vertical attribute added below. Index 0 stays free for the key
        // item of a later test.
        for (uint32_t d : {kBurDef, kVerticalBurDef}) {
            t.gameObjectDefs[d].movieName = u"bur";
            t.gameObjectDefs[d].kind = 1;
            t.gameObjectDefs[d].attributes = {kAttrLock};
        }
        t.gameObjectDefs[kVerticalBurDef].attributes.push_back(kAttrVerticalLock);
        for (uint16_t k : {kBurKey, kGateKey}) t.chipDefs[k].attributes = {kAttrEffectLayer, kAttrPinned};
    }

    struct Lock {
        uint32_t def, column, row, width, height;
    };
    void BuildWithLocks(const std::vector<std::string>& rows, const std::vector<Lock>& locks) {
        // One test builds a board per case, so the previous board is emptied before its host movie
        // and strategy are replaced.
        if (board) board->Clear();
        host = root->CreateEmptyInstance(MakeAnimName());
        std::vector<PlacementDef> placements;
        for (const Lock& l : locks)
            placements.push_back(Placement(l.def, l.column, l.row, l.width, l.height));
        keys = CKeyLockStrategy::Create();
        Build(rows, std::move(placements), {keys});
    }
    void PutKey(int32_t column, int32_t row, uint16_t kind) {
        Cell(column, row)->SetChip(CChipBase::Create(board->GetBoardMovie(), board->GetEffectLayer(), kind));
    }
    // Falling ends, ten updates pass.
    void AfterFall() {
        board->SetValue(ChipsFalling, 0, 1.0f);
        for (int i = 0; i < 10; ++i) {
            float step = CActionBase::kStep;
            keys->Update(*board, step);
        }
    }
    bool Closed(int32_t column, int32_t row) const { return !Cell(column, row)->inPlay; }
    std::vector<float> Limits() const {
        std::vector<float> out;
        for (size_t i = 0; i < probe->values.size(); ++i) {
            if (probe->values[i].first == MoveLimits) out.push_back(probe->values[i].second);
        }
        // Keeps the last four values, one full set of limits. With eight recorded, the first four
        // are dropped; with fewer than four, min stops the start from running before the beginning
        // of the vector.
        return std::vector<float>(out.end() - std::min<size_t>(out.size(), 4), out.end());
    }

    THolder<CKeyLockStrategy> keys;
};

// No letter repeats within a row or a column, so the board starts without a run that could disturb
// the locks.
const std::vector<std::string> kRows = {"ABCDE", "CDEAB", "EABCD", "BCDEA", "DEABC"};

TEST_F(KeyLockTest, ALockTakesItsCellsAndOnlyItsOwnKeyRightAboveOpensIt) {
    struct Case {
        const char* what;
        int32_t column, row;
        uint16_t kind;
        bool opens, consumed;
    };
    // The lock covers (1, 2) and (2, 2). The first key lies over its second cell, which shows that
    // a key need not be above the origin.
    const Case cases[] = {
        {"own key above", 2, 1, kBurKey, true, true},
        {"diagonal", 0, 1, kBurKey, false, false},
        {"two rows above", 1, 0, kBurKey, false, false},
        {"gate key above a bur", 1, 1, kGateKey, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BuildWithLocks(kRows, {{kBurDef, 1, 2, 2, 1}});
        ASSERT_TRUE(Closed(1, 2) && Closed(2, 2));
        EXPECT_FALSE(Cell(2, 2)->HasChip());
        EXPECT_EQ(Cell(2, 2)->floorMarker, CKeyLockStrategy::kLockedFloorMarker);
        // Taken before the key is played, because an opened lock leaves GetLocks() and its movie
        // could not be reached through the list any more.
        const Handle_IMovie lockMovie = keys->GetLocks()[0]->movie;
        PutKey(c.column, c.row, c.kind);
        sound.played.clear();
        AfterFall();
        EXPECT_EQ(!Closed(1, 2) && !Closed(2, 2), c.opens);
        EXPECT_EQ(keys->GetLocks().empty(), c.opens);
        // Checked apart from opening: the gate key is used up although the bur stays closed.
        EXPECT_EQ(!Cell(c.column, c.row)->HasChip(), c.consumed);
        EXPECT_EQ(sound.IsSoundPlaying(u"Obstacle-Bur removed"), c.opens);
        if (c.opens) {
            EXPECT_EQ(Cell(2, 2)->floorMarker, 0);
            EXPECT_TRUE(Cell(2, 2)->overlays.empty());
        } else {
            // A wrong key leaves the lock standing where it can be seen.
            Settle();
            EXPECT_TRUE(LiveInstance(lockMovie));
        }
    }
}

TEST_F(KeyLockTest, OpeningALockOpensItsDirectNeighboursNotDiagonalOnes) {
    BuildWithLocks(
        kRows, {{kBurDef, 1, 2, 1, 1}, {kBurDef, 2, 2, 1, 1}, {kBurDef, 3, 2, 1, 1}, {kBurDef, 4, 3, 1, 1}});
    // Opening spreads from lock to lock: (1, 2) opens (2, 2), which in turn opens (3, 2), two
    // columns from the key. The lock at (4, 3) touches (3, 2) only by a corner and stays.
    board->SetValue(KeyUsed, 0, 0.0f, CellPair(1, 2));
    EXPECT_FALSE(Closed(1, 2) || Closed(2, 2) || Closed(3, 2));
    EXPECT_TRUE(Closed(4, 3));
    ASSERT_EQ(keys->GetLocks().size(), 1u);
    // A key used where no closed lock begins does nothing.
    board->SetValue(KeyUsed, 0, 0.0f, CellPair(1, 2));
    EXPECT_EQ(keys->GetLocks().size(), 1u);
}

// An opened lock stays among the board's objects; a key item aimed at it would be used up for
// nothing and a closed lock of its kind could then never open.
TEST_F(KeyLockTest, AKeyItemIsTakenOnlyByALockStillClosed) {
    constexpr int32_t kMacheteItem = 0;  // a key item's object of the bur's kind
    GetLevelData().gameObjectDefs[kMacheteItem].kind = 1;
    BuildWithLocks(kRows, {{kBurDef, 1, 2, 2, 1}, {kBurDef, 1, 4, 2, 1}});
    // The point (2, 2) is the lock's second cell, not its origin. The created item is dropped at
    // once and the lock stays closed, so the key chip below is what opens it.
    EXPECT_TRUE(CPowerUpsBase::Create(kPowerUpKey, 2.0f, 2.0f, board, kMacheteItem));
    PutKey(1, 1, kBurKey);
    AfterFall();
    ASSERT_FALSE(Closed(1, 2));
    EXPECT_FALSE(CPowerUpsBase::Create(kPowerUpKey, 2.0f, 2.0f, board, kMacheteItem));
    EXPECT_TRUE(CPowerUpsBase::Create(kPowerUpKey, 2.0f, 4.0f, board, kMacheteItem));
    ResetPowerUpLevelState();
}

TEST_F(KeyLockTest, MoveLimitsFollowTheBarriersAroundTheViewAndClearWithTheLast) {
    // Player at (2, 1): the bur in row 3 bounds the bottom, the vertical one in column 4 the
    // right; one in the player's own row bounds nothing.
    BuildWithLocks(kRows, {{kBurDef, 0, 3, 1, 1}, {kVerticalBurDef, 4, 0, 1, 1}, {kBurDef, 0, 1, 1, 1}});
    board->SetValue(ViewMoved, 0, 0.0f, CellPair(2, 1));
    keys->UpdateMoveLimits(board);
    EXPECT_EQ(Limits(), (std::vector<float>{0, 3, 3, 0}));  // top, right, bottom, left
    // No two of these locks are direct neighbours, so none opens another and each needs its own
    // KeyUsed.
    for (CellPair origin : {CellPair(0, 3), CellPair(4, 0), CellPair(0, 1)}) {
        board->SetValue(KeyUsed, 0, 0.0f, origin);
    }
    Settle();
    EXPECT_TRUE(keys->GetLocks().empty());
    // Opening the last lock has to post a fresh set of zeros; otherwise the last four values would
    // still be 0, 3, 3, 0.
    EXPECT_EQ(Limits(), (std::vector<float>{0, 0, 0, 0}));
}

}  // namespace
