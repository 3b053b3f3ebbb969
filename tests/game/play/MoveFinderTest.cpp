// The play tests' move finder on a dealt board of the shipped first level: a swap whose match
// covers a lone target is taken before one beside the target whose match runs away from it, and
// only without such a match the swap nearest the target.

#include "MoveFinder.h"
#include "PlayRun.h"

#include "game/board/BoardObjects.h"
#include "game/board/GameScreen.h"
#include "game/board/MatchBoard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <utility>

using namespace PlayTest;

namespace {

using Place = std::pair<int, int>;

class MoveFinderTest : public PlayFixture {
protected:
    void SetUp() override {
        startLevel = "Stage1_1";
        PlayFixture::SetUp();
        if (IsSkipped()) return;
        // The opening has played and no chip moves.
        ASSERT_TRUE(run->StepUntil([&] { return Board() && run->Settled(u"GameScreen"); }, 900));
        run->Step(60);
        ASSERT_TRUE(run->StepUntil([&] { return ActiveCellActionCount == 0 && !Board()->IsChanged(); }));
    }
    CMatchBoard* Board() {
        auto* level = instance_cast<GameScreen>(run->Find(u"GameScreen"));
        return level ? level->GetBoard() : nullptr;
    }
    // Every cell a chip of its own pattern, no two alike within two cells along a row or a
    // column (so no swap matches), but for the chips given.
    void Deal(const std::map<Place, int32_t>& chips) {
        CMatchBoard& board = *Board();
        for (const CellHolder& cell : board.GetCells()) {
            if (!cell->IsActive()) continue;
            const auto given = chips.find({cell->column, cell->row});
            const int32_t kind =
                given != chips.end() ? given->second : 1 + (cell->column + 2 * cell->row) % 5;
            cell->SetChip(CChipBase::Create(board.GetBoardMovie(), board.GetEffectLayer(), kind));
        }
    }
    static std::set<Place> Places(const CellList& cells) {
        std::set<Place> places;
        for (const CellHolder& cell : cells) places.insert({cell->column, cell->row});
        return places;
    }
};

TEST_F(MoveFinderTest, AMatchOverTheTargetComesFirstAndOnlyThenTheSwapNearestIt) {
    ASSERT_TRUE(Board()->AllowedAreas.empty() && Board()->AllowedCells.empty());
    const std::vector<BoardCell> target = {{3, 4}};
    // Beside the target: (3, 2) into (3, 3) makes a run of 7s along row 3, next to it but not
    // over it. Over it: (2, 6) into (3, 6) makes a run of 6s down column 3 from the target.
    const std::map<Place, int32_t> beside = {{{4, 3}, 7}, {{5, 3}, 7}, {{3, 2}, 7}};
    std::map<Place, int32_t> both = beside;
    both.insert({{{3, 4}, 6}, {{3, 5}, 6}, {{2, 6}, 6}});
    struct Case {
        const char* name;
        std::map<Place, int32_t> chips;
        std::set<Place> swap, cleared;
        int covered;
    };
    const Case cases[] = {
        {"a match over the target", both, {{3, 6}, {2, 6}}, {{3, 4}, {3, 5}, {3, 6}}, 1},
        {"none over it: the nearest", beside, {{3, 3}, {3, 2}}, {{3, 3}, {4, 3}, {5, 3}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Deal(c.chips);
        const MoveFinder::Move move = MoveFinder::Choose(*Board(), target);
        ASSERT_TRUE(move);
        EXPECT_EQ(Places({move.first, move.second}), c.swap);
        EXPECT_EQ(Places(move.cleared), c.cleared);
        EXPECT_EQ(move.covered, c.covered);
    }
    // A run through a cell still busy (a chip still falling into it, say) is no match yet.
    Deal(beside);
    Board()->GetCell(5, 3)->busy = true;
    EXPECT_FALSE(MoveFinder::Choose(*Board(), target));
    Board()->GetCell(5, 3)->busy = false;
}

}  // namespace
