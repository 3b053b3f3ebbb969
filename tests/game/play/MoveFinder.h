#pragma once
// The play tests' move finder: of the legal swaps the board offers on screen, one whose match
// (the cells the board's own match rules would clear after the swap) covers a cell that brings
// the level nearer its end: a tile still over a map piece's ring, a growing vine, the cell under
// a key chip, a bonus tile not yet broken. Only when no match covers one does it take the swap
// that comes nearest to one, so that a lone stone tile is hit rather than circled. One swap at a
// time: the next is chosen on the board the last one leaves.

#include "PlayRun.h"

#include "game/board/BoardObjects.h"
#include "game/board/MatchBoard.h"
#include "game/board/WinesStrategy.h"

#include <algorithm>
#include <cstdlib>
#include <tuple>
#include <utility>
#include <vector>

namespace PlayTest {

struct BoardCell {
    int column = 0, row = 0;
    bool operator==(const BoardCell&) const = default;
};

class MoveFinder {
public:
    static constexpr int32_t kBonusHidden = 2;  // floor marker of a cell over a bonus still to find

    // The cell's centre in the interface frame, where a press reaches it.
    static std::pair<int, int> At(CMatchBoard& board, const CCellBase& cell) {
        Vector2 p{cell.x, cell.y};
        LiveInstance(board.GetBoardMovie())->LocalToGlobal(p);
        return {static_cast<int>(p.x), static_cast<int>(p.y)};
    }
    // Inside the board's rectangle, where the panels do not cover it.
    static bool OnScreen(CMatchBoard& board, const CCellBase& cell) {
        const auto [x, y] = At(board, cell);
        return x > CMatchBoard::kBoardLeft + 10 && x < CMatchBoard::kBoardRight - 10 &&
               y > CMatchBoard::kBoardTop + 10 && y < CMatchBoard::kBoardBottom - 10;
    }

    // Bonus tiles not yet broken.
    static std::vector<BoardCell> BonusTiles(CMatchBoard& board) {
        std::vector<BoardCell> bonus;
        for (const CellHolder& cell : board.GetCells()) {
            if (cell->floorMarker == kBonusHidden && Reachable(cell))
                bonus.push_back({cell->column, cell->row});
        }
        return bonus;
    }
    // What stands between the board and its end: breakable tiles on a hidden piece's ring (the
    // piece's own cell does not hold it back), growing vines, which spread over the rings faster
    // than the rings' own matches cut them, and the cell under a key chip, which falls as it
    // clears. Out of view too: moves towards them draw the view there.
    static std::vector<BoardCell> Goals(CMatchBoard& board) {
        std::vector<BoardCell> goals;
        for (const auto& piece : board.GetObjectsWithAttribute(1)) {
            const int w = piece->SpanWidth(), h = piece->SpanHeight();
            for (int r = piece->row - 1; r <= piece->row + h; ++r) {
                for (int c = piece->column - 1; c <= piece->column + w; ++c) {
                    if (c == piece->column && r == piece->row) continue;
                    const CellHolder cell = board.GetCell(c, r);
                    const CTileBase* top = cell ? cell->TopTile() : nullptr;
                    if (top && top->kind > 1 && cell->inPlay && !cell->busy) goals.push_back({c, r});
                }
            }
        }
        for (const auto& strategy : board.GetStrategies()) {
            if (const auto* vines = dynamic_cast<const CWinesStrategy*>(strategy.Get())) {
                for (const auto& vine : vines->GetGrowing()) {
                    if (const CellHolder cell = vine->GetCell(); Reachable(cell))
                        goals.push_back({cell->column, cell->row});
                }
            }
        }
        for (const CellHolder& cell : board.GetCells()) {
            if (!cell->HasChip() || !cell->GetChip()->HasAttribute(kAttrEffectLayer)) continue;
            const CellHolder below = board.GetCell(cell->column, cell->row + 1);
            if (Reachable(below)) goals.push_back({below->column, below->row});
        }
        return goals;
    }
    // Where the finder aims: the goals and the bonus tiles, or only the bonus tiles while
    // bonusFirst and some are left.
    static std::vector<BoardCell> Targets(CMatchBoard& board, bool bonusFirst = false) {
        std::vector<BoardCell> bonus = BonusTiles(board);
        if (bonusFirst && !bonus.empty()) return bonus;
        std::vector<BoardCell> all = Goals(board);
        all.insert(all.end(), bonus.begin(), bonus.end());
        return all;
    }

    // The cells the swap of a and b would clear, by the board's own match rules; empty when the
    // swap makes no match through a or b (the board swaps such a pair back).
    static CellList Cleared(CMatchBoard& board, const CellHolder& a, const CellHolder& b) {
        IMatchStrategy* rules = board.GetMatchStrategy();
        CellList before, after;
        rules->FindMatches(board, before);
        CCellBase::SwapChips(*a, *b);
        rules->FindMatches(board, after);
        CCellBase::SwapChips(*a, *b);
        const auto listed = [](const CellList& list, const CellHolder& cell) {
            return std::find(list.begin(), list.end(), cell) != list.end();
        };
        if (!listed(after, a) && !listed(after, b)) return {};
        CellList made;
        for (const CellHolder& cell : after) {
            if (!listed(before, cell)) made.push_back(cell);
        }
        return made;
    }

    struct Move {
        CellHolder first, second;
        CellList cleared;
        int covered = 0;  // targets among the cleared cells
        explicit operator bool() const { return static_cast<bool>(first); }
    };

    // The swap to play: the most targets covered; among equals (none covered, say) the match
    // nearest a target, then the lowest, whose falls stir most of the board. A match over a cell
    // to keep comes only when there is no other. No move when the board offers none on screen.
    static Move Choose(CMatchBoard& board, const std::vector<BoardCell>& targets,
                       const std::vector<BoardCell>& keep = {}) {
        CellList moves;
        board.GetMatchStrategy()->FindPossibleMoves(board, moves);
        Move best;
        std::tuple<bool, int, int, int> bestRank;
        const auto on = [](const CellHolder& cell, const BoardCell& t) {
            return cell->column == t.column && cell->row == t.row;
        };
        for (size_t i = 0; i + 1 < moves.size(); i += 2) {
            const CellHolder& a = moves[i];
            const CellHolder& b = moves[i + 1];
            if (!OnScreen(board, *a) || !OnScreen(board, *b)) continue;
            Move move{a, b, Cleared(board, a, b), 0};
            if (move.cleared.empty()) continue;
            int row = 0;
            bool spares = true;
            for (const CellHolder& cell : move.cleared) {
                row = std::max(row, cell->row);
                for (const BoardCell& t : targets) move.covered += on(cell, t) ? 1 : 0;
                for (const BoardCell& k : keep) spares = spares && !on(cell, k);
            }
            // The swapped cells count too: the view drifts towards a swap, so on a large board the
            // swap nearest a target out of view draws the view there.
            int distance = 1 << 30;
            CellList reach = move.cleared;
            reach.push_back(a);
            reach.push_back(b);
            for (const CellHolder& cell : reach) {
                for (const BoardCell& t : targets)
                    distance =
                        std::min(distance, std::abs(cell->column - t.column) + std::abs(cell->row - t.row));
            }
            const std::tuple<bool, int, int, int> rank{spares, move.covered, -distance, row};
            if (best && rank <= bestRank) continue;
            best = std::move(move);
            bestRank = rank;
        }
        return best;
    }

    // The chosen swap played as two presses through the window's queue; false when there is none
    // or while the last swap is still under way. keepGoals: no match over a goal while there is
    // another (the bonuses are to be found first).
    bool PlayAMove(PlayRun& run, CMatchBoard& board, bool bonusFirst = false, bool keepGoals = false) {
        for (const BoardCell& last : m_last) {
            const CellHolder cell = board.GetCell(last.column, last.row);
            if (cell && cell->busy) return false;
        }
        const Move move =
            Choose(board, Targets(board, bonusFirst), keepGoals ? Goals(board) : std::vector<BoardCell>());
        if (!move) return false;
        for (const CellHolder& cell : {move.first, move.second}) {
            const auto [x, y] = At(board, *cell);
            run.Press(x, y);
        }
        m_last = {BoardCell{move.first->column, move.first->row},
                  BoardCell{move.second->column, move.second->row}};
        return true;
    }

private:
    std::vector<BoardCell> m_last;  // the last swap, by place: a holder would keep its cells past the board

    static bool Reachable(const CellHolder& cell) { return cell && cell->IsActive() && !cell->busy; }
};

}  // namespace PlayTest
