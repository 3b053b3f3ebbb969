// Every shipped level as it opens, before a move: a board that fits the board's part of the
// screen shows every cell with a floor inside it, whatever locks bound the view; a larger one
// opens at its start view with the cells around that in view.

#include "ShippedPack.h"

#include "game/board/BoardMoveStrategy.h"

#include <algorithm>

using namespace BoardTest;

namespace {

class ShippedView : public ShippedLevelScreen {
protected:
    // The cell's rectangle on screen lies inside the board's part of it.
    static bool OnScreen(CMatchBoard& board, const CCellBase& cell, float w, float h) {
        Instance_Base* movie = LiveInstance(board.GetBoardMovie());
        if (!movie) return false;
        ZelvEngine::Vector2 a{cell.x - w / 2, cell.y - h / 2}, b{cell.x + w / 2, cell.y + h / 2};
        movie->LocalToGlobal(a);
        movie->LocalToGlobal(b);
        return a.x >= CMatchBoard::kBoardLeft && a.y >= CMatchBoard::kBoardTop &&
               b.x <= CMatchBoard::kBoardRight && b.y <= CMatchBoard::kBoardBottom;
    }
};

TEST_F(ShippedView, EveryLevelOpensWithItsBoardInView) {
    std::vector<std::string> names;
    for (const auto& [name, level] : GetLevelData().levels) names.push_back(name);
    ASSERT_GE(names.size(), 40u);
    int larger = 0;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        GetLevelData().levelOverrideText = name;
        ASSERT_NO_FATAL_FAILURE(Open());
        Step(3);  // the locks' limits reach the view at its next update
        CMatchBoard* board = screen->GetBoard();
        const LevelDef* level = board->GetLevel();
        ASSERT_NE(level, nullptr);
        const float w = level->cellWidth, h = level->cellHeight;

        std::vector<CellHolder> floors;
        for (const CellHolder& cell : board->GetCells()) {
            const CTileBase* floor = cell->FloorTile();
            if (floor && floor->kind > 0) floors.push_back(cell);
        }
        ASSERT_FALSE(floors.empty());
        const auto [left, right] =
            std::minmax_element(floors.begin(), floors.end(),
                                [](const CellHolder& a, const CellHolder& b) { return a->x < b->x; });
        const auto [top, bottom] =
            std::minmax_element(floors.begin(), floors.end(),
                                [](const CellHolder& a, const CellHolder& b) { return a->y < b->y; });
        const bool fits =
            (*right)->x - (*left)->x + w <= CMatchBoard::kBoardRight - CMatchBoard::kBoardLeft &&
            (*bottom)->y - (*top)->y + h <= CMatchBoard::kBoardBottom - CMatchBoard::kBoardTop;
        const auto views = board->GetObjectsWithAttribute(2);
        if (fits) {
            for (const CellHolder& cell : floors) {
                EXPECT_TRUE(OnScreen(*board, *cell, w, h) && cell->visible)
                    << "cell " << cell->column << ", " << cell->row;
            }
            continue;
        }
        ++larger;
        ASSERT_EQ(views.size(), 1u) << "a board larger than the view needs a start view";
        const int32_t column = views[0]->column, row = views[0]->row;
        for (const CellHolder& cell : floors) {
            if (std::abs(cell->column - column) > 4 || std::abs(cell->row - row) > 3) continue;
            EXPECT_TRUE(OnScreen(*board, *cell, w, h) && cell->visible)
                << "cell " << cell->column << ", " << cell->row;
        }
    }
    EXPECT_GE(larger, 1);
    screen->Close(false);
    screens->Update();
}

}  // namespace
