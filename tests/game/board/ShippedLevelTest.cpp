// The first level of the shipped pack on the level screen: the libraries the level needs
// mounted from their archives, the tables from the program's folder, then the level as a
// developer start opens it. Its board must stand complete (every cell with its floor and chip
// pictures) and take a swap made with two clicks.

#include "ShippedPack.h"

#include "engine/ui/Button.h"

#include <algorithm>

using namespace BoardTest;

namespace {

class ShippedLevel : public ShippedLevelScreen {};

TEST_F(ShippedLevel, TheFirstLevelStandsCompleteAndTakesASwap) {
    GetLevelData().levelOverrideText = "Stage1_1";
    ASSERT_NO_FATAL_FAILURE(Open());
    CMatchBoard* board = screen->GetBoard();
    EXPECT_EQ(screen->GetStageName(), "Stage1_1");
    EXPECT_NE(instance_cast<Button>(LiveInstance(screen->FindChildByPath(u"TopPanel.MenuButton"))), nullptr);

    int active = 0;
    for (const CellHolder& cell : board->GetCells()) {
        if (!cell->IsActive()) continue;
        ++active;
        SCOPED_TRACE(testing::Message() << cell->column << ", " << cell->row);
        ASSERT_TRUE(cell->HasChip());
        EXPECT_NE(LiveInstance(cell->GetChip()->movie), nullptr);
        EXPECT_NE(LiveInstance(cell->FloorTile()->movie), nullptr);
        const uint32_t kind = static_cast<uint32_t>(cell->GetChip()->kind);
        EXPECT_TRUE(kind == 4 || kind == 5 || kind == 8 || kind == 13 || kind == 14) << kind;
    }
    EXPECT_GT(active, 0);

    // Two clicks through the interface on the first possible move, once the opening has
    // given the board free.
    for (int i = 0;
         i < 1200 && !(board->IsIdle() && !board->IsChanged() && board->GetPauseType() == kPauseNone); ++i)
        Step();
    EXPECT_EQ(board->GetPauseType(), kPauseNone);
    CellList moves;
    board->GetMatchStrategy()->FindPossibleMoves(*board, moves);
    ASSERT_GE(moves.size(), 2u);
    for (const CellHolder& cell : {moves[0], moves[1]}) {
        ZelvEngine::Vector2 p{cell->x, cell->y};
        LiveInstance(board->GetBoardMovie())->LocalToGlobal(p);
        ui.OnMouseMove(static_cast<int16_t>(p.x), static_cast<int16_t>(p.y));
        ui.OnMouseDown(0, 0);
        ui.OnMouseUp(0, 0);
    }
    EXPECT_NE(std::find(sound.played.begin(), sound.played.end(), "Piece move 2"), sound.played.end());
    screen->Close(false);
    screens->Update();
}

}  // namespace
