/*
 * Plays the match-three rules on whatever board is passed in, keeping for itself an idle timer,
 * the list of possible moves, the running hint and two switches. A resolve pass goes through
 * RemoveMatched, DropChips and RefillEmptyCells in that order, each starting board actions for its
 * changes. Between matches Update lets the timer grow, fills the list through FindPossibleMoves
 * and then calls ShowHint, or OnNoMoreMoves when the list stays empty. Collecting cells resets
 * timer, list and hint, since all three describe the board before the match. The move list is
 * flat: entries 2i and 2i+1 are the two cells of one swap.
 */
#include "game/board/DefaultMatchStrategy.h"

#include "engine/core/Random.h"
#include "engine/scene/InstanceMovie.h"
#include "game/board/CellActions.h"
#include "game/board/PowerUps.h"
#include "game/core/SceneActions.h"
#include "game/core/Settings.h"
#include "game/effects/HightLightAnim.h"

#include <algorithm>
#include <unordered_set>

using QZ::THolder;
using ZelvEngine::Handle_IMovie;
using ZelvEngine::Instance_Movie;

namespace {

// A cell without a tile has no attributes, so callers need no null test of their own.
bool TopTileHas(const CCellBase& cell, int32_t attribute) {
    const CTileBase* top = cell.TopTile();
    return top && top->HasAttribute(attribute);
}

// Holds no chip, is not busy and is active: a place a chip may move into.
bool IsOpen(const CCellBase* cell) { return cell && !cell->HasChip() && !cell->busy && cell->IsActive(); }

}  // namespace

THolder<CDefaultMatchStrategy> CDefaultMatchStrategy::Create() {
    return THolder<CDefaultMatchStrategy>(new CDefaultMatchStrategy());
}

// Judges a cell by its neighbour below as well as by its own state. A chip in row 3 over an
// active, chipless cell in row 4 is left out, while a pinned one there still counts. The bottom
// row has nothing below it and skips that test.
bool CDefaultMatchStrategy::IsCellMatchable(CMatchBoard& board, const CCellBase* cell) const {
    if (!cell) return false;
    if (cell->row < board.GetHeight() - 1) {
        const CellHolder below = board.GetCell(cell->column, cell->row + 1);
        // About to fall: not part of a run until it has landed, unless it is held in place.
        if (below && !below->HasChip() && below->IsActive() && !TopTileHas(*cell, kAttrPinned)) return false;
    }
    return cell->IsActive() && cell->HasChip() && !cell->busy;
}

// Tells whether the chip could leave its cell, whatever lies below; DropChips checks the
// destination separately with IsOpen.
bool CDefaultMatchStrategy::CanFall(const CCellBase* cell) {
    return cell && cell->IsActive() && cell->HasChip() && !cell->busy && !TopTileHas(*cell, kAttrPinned);
}

// When both AllowedAreas and AllowedCells are empty the whole board is open to the player. Once
// either holds an entry, the cell must lie in at least one circle or rectangle.
bool CDefaultMatchStrategy::IsCellSelectable(CMatchBoard& board, const CellHolder& cell) {
    if (!cell) return false;
    if (!cell->IsActive() || cell->busy || !cell->HasChip()) return false;
    if (!board.AllowedAreas.empty() || !board.AllowedCells.empty()) {
        bool inside = false;
        for (const AllowedArea& area : board.AllowedAreas) {
            // The +1 puts the circle's middle one cell left of and above its stored column and
            // row, and the reach is radius + 1. An area {5, 4} with radius 2 is centred on cell
            // (4, 3); cell (7, 3) gives 9 <= 9 and is inside, cell (7, 4) gives 10 and is not.
            const int32_t dx = cell->column - area.column + 1, dy = cell->row - area.row + 1;
            if (dx * dx + dy * dy <= (area.radius + 1) * (area.radius + 1)) inside = true;
        }
        // Each rectangle is stored as left, top, right, bottom, with all four edges inside.
        for (const auto& r : board.AllowedCells) {
            if (r[0] <= cell->column && cell->column <= r[2] && r[1] <= cell->row && cell->row <= r[3])
                inside = true;
        }
        if (!inside) return false;
    }
    // A pin may sit on the tile or on the chip itself, and either one blocks selection.
    return !TopTileHas(*cell, kAttrPinned) && !cell->GetChip()->HasAttribute(kAttrPinned);
}

// The column and row distances must add up to 1, so a diagonal neighbour (2) and the same cell
// twice (0) are both refused.
bool CDefaultMatchStrategy::CanSwap(CMatchBoard& board, const CellHolder& a, const CellHolder& b) {
    if (!IsCellSelectable(board, a) || !IsCellSelectable(board, b)) return false;
    return std::abs(a->column - b->column) + std::abs(a->row - b->row) == 1;
}

// Appends to the list without clearing it. Rows are scanned first and columns second, inside the
// inclusive active window, so a run does not reach past the window's edge.
void CDefaultMatchStrategy::FindMatches(CMatchBoard& board, CellList& cells) {
    const auto& w = board.ActiveWindow;
    const int32_t left = w[0], top = w[1], right = w[2], bottom = w[3];
    std::unordered_set<int32_t> listed;
    // A cell where a row run crosses a column run is listed once. The key x * 1000 + y stays
    // unique as long as rows are below 1000.
    auto add = [&](int32_t x, int32_t y) {
        if (listed.insert(x * 1000 + y).second) cells.push_back(board.GetCell(x, y));
    };
    // IsCellMatchable guarantees a chip, so it has to come before the kinds are compared.
    auto matches = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        const CellHolder a = board.GetCell(x0, y0), b = board.GetCell(x1, y1);
        return IsCellMatchable(board, a.Get()) && IsCellMatchable(board, b.Get()) &&
               a->GetChip()->kind == b->GetChip()->kind;
    };
    for (int32_t y = top; y <= bottom; ++y) {
        int32_t n = 1;
        // Runs one step past the right edge so that a run touching the edge is closed too. With
        // equal chips in columns 2 to 4, the step at x = 5 fails with n = 3 and adds k = 2, 3 and
        // 4.
        for (int32_t x = left + 1; x <= right + 1; ++x) {
            if (x <= right && matches(x, y, x - 1, y)) {
                ++n;
                continue;
            }
            if (n >= 3) {
                for (int32_t k = x - n; k < x; ++k) add(k, y);
            }
            n = 1;
        }
    }
    // Same scan turned by 90 degrees, with the extra step below the bottom row closing runs that
    // end there.
    for (int32_t x = left; x <= right; ++x) {
        int32_t n = 1;
        for (int32_t y = top + 1; y <= bottom + 1; ++y) {
            if (y <= bottom && matches(x, y, x, y - 1)) {
                ++n;
                continue;
            }
            if (n >= 3) {
                for (int32_t k = y - n; k < y; ++k) add(x, k);
            }
            n = 1;
        }
    }
}

// Falls come before the refill because DropChips takes chips out of their cells, and
// RefillEmptyCells has to look at the cells as those falls leave them.
void CDefaultMatchStrategy::ResolveMatches(CMatchBoard& board, CellList& cells) {
    RemoveMatched(board, cells);
    DropChips(board);
    RefillEmptyCells(board);
}

// On return the list holds the unpinned cells handed to the collecting action, not every cell of
// the runs. Cells the caller had already put in the list are processed along with the ones found
// here.
void CDefaultMatchStrategy::RemoveMatched(CMatchBoard& board, CellList& cells) {
    FindMatches(board, cells);
    if (cells.empty()) return;
    CellList collected;
    collected.reserve(cells.size());
    const CellList found = cells;
    for (const CellHolder& cell : found) {
        // A pinned chip completes its run and stays; the tile under it is still hit.
        if (!TopTileHas(*cell, kAttrPinned)) collected.push_back(cell);
        // The tile is hit when its kind is above 1, whether or not the chip over it is pinned.
        if (const CTileBase* top = cell->TopTile(); top && top->kind > 1) {
            board.StartAction(CGetTileAction::Create(&board, cell));
        }
    }
    cells = collected;
    // Started also for no cells: its stop asks for the next pass.
    board.StartAction(CGetCellAction::Create(&board, cells));
    // Stored moves may name chips that are now being collected, so they go together with the idle
    // time. A pass that completes runs of pinned chips alone leaves the idle watch running.
    if (!cells.empty()) {
        m_idle = 0.0f;
        m_moves.clear();
        if (m_hint) {
            m_hint->SetFinished(true);
            m_hint.Reset();
        }
    }
}

// Works in two passes, straight falls first and diagonal slides second, so a chip with an open
// cell right below it does not slide sideways. Rows go from the bottom up, which means a row is
// examined after the chips beneath it have been handled.
void CDefaultMatchStrategy::DropChips(CMatchBoard& board) {
    const int32_t width = board.GetWidth(), height = board.GetHeight();
    bool moved = false;
    for (int32_t y = height - 2; y >= 0; --y) {
        for (int32_t x = 0; x < width; ++x) {
            const CellHolder cell = board.GetCell(x, y);
            if (!CanFall(cell.Get()) || !IsOpen(board.GetCell(x, y + 1).Get())) continue;
            // Looks for the lowest cell reachable in one fall. From row 2, with rows 3 to 5 empty
            // and a chip in row 6, t starts at 3 and stops at 5.
            int32_t t = y + 1;
            while (t < height - 1) {
                const CellHolder next = board.GetCell(x, t + 1);
                if (!next || next->HasChip() || !next->IsActive()) break;
                ++t;
            }
            // The action is created while the cell still holds its chip; clearing the cell first
            // would leave nothing in it to move.
            board.StartAction(CFallCellAction::Create(&board, cell, board.GetCell(x, t)));
            cell->SetChip(nullptr);
            moved = true;
        }
    }
    // A slide goes down one row, to the right if that cell is open and otherwise to the left.
    // Chips sent down by the first pass have left their cells, so CanFall rejects those cells
    // here.
    for (int32_t y = height - 2; y >= 0; --y) {
        for (int32_t x = 0; x < width; ++x) {
            const CellHolder cell = board.GetCell(x, y);
            if (!CanFall(cell.Get()) || cell->GetChip()->HasAttribute(kAttrPinned)) continue;
            CellHolder target;
            if (x < width - 1 && IsOpen(board.GetCell(x + 1, y + 1).Get())) {
                target = board.GetCell(x + 1, y + 1);
            } else if (x >= 1 && IsOpen(board.GetCell(x - 1, y + 1).Get())) {
                target = board.GetCell(x - 1, y + 1);
            }
            if (!target) continue;
            board.StartAction(CFallCellAction::Create(&board, cell, target));
            cell->SetChip(nullptr);
            moved = true;
        }
    }
    // Sent once for the whole call, however many chips moved.
    if (moved) board.SetValue(ChipsFalling, 0, 0.0f, CellPair(0, 0));
}

// New chips enter at the top of a column or directly under a gap in it. The other open cells are
// left to be filled by chips falling from above.
void CDefaultMatchStrategy::RefillEmptyCells(CMatchBoard& board) {
    const auto& w = board.ActiveWindow;
    // The window is inclusive: its last column and row refill like the others.
    for (int32_t x = w[0]; x <= w[2]; ++x) {
        for (int32_t y = w[1]; y <= w[3]; ++y) {
            const CellHolder cell = board.GetCell(x, y);
            if (!IsOpen(cell.Get())) continue;
            const CellHolder above = board.GetCell(x, y - 1);
            // With rows 0 and 1 inactive, row 2 gets a new chip while row 3 waits for one to fall.
            // Row 0 passes whatever the lookup above it returns.
            if (y - 1 != -1 && above && above->IsActive()) continue;
            board.StartAction(CNewCellAction::Create(&board, cell, CreateChip(board)));
        }
    }
}

// Passing -1 for the position turns off the neighbour check in RandomChipKind, so a refilled chip
// may complete a run as it arrives.
THolder<CChipBase> CDefaultMatchStrategy::CreateChip(CMatchBoard& board) {
    return CChipBase::Create(board.GetBoardMovie(), board.GetEffectLayer(), RandomChipKind(board, -1, -1));
}

// An empty list gives kind 0 and avoids a modulo by zero. The draw is by index, so a kind listed
// twice comes up about twice as often.
int32_t CDefaultMatchStrategy::RandomKind() {
    const std::vector<uint32_t>& kinds = GetCurrentProfile().chipKinds;
    if (kinds.empty()) return 0;
    return static_cast<int32_t>(kinds[ZelvEngine::Random::Instance().Next() % kinds.size()]);
}

// Redraws while the kind equals that of the left or upper neighbour, at most ten times. The last
// draw is kept unchecked, so a profile with a single kind still ends the loop.
int32_t CDefaultMatchStrategy::RandomChipKind(CMatchBoard& board, int32_t x, int32_t y) {
    int32_t kind = RandomKind();
    if (x == -1 || y == -1) return kind;
    for (int i = 0; i < 10; ++i) {
        // Columns 0 and 1 have fewer than two cells to their left and cannot finish a run of three
        // there, so the comparison starts at column 2; rows work the same way.
        const bool left = x > 1 && board.GetChipKind(x - 1, y) == kind;
        const bool up = y > 1 && board.GetChipKind(x, y - 1) == kind;
        if (!left && !up) break;
        kind = RandomKind();
    }
    return kind;
}

// The idle time stands still while the board is paused or the strategy is disabled.
void CDefaultMatchStrategy::Update(CMatchBoard& board, float& step) {
    if (board.GetPauseType() != kPauseNone || !m_enabled) return;
    m_idle += step;
    // The empty-list test keeps the search from running again every frame after a move has been
    // found.
    if (m_idle > 5.0f && m_moves.empty()) {
        m_moves.clear();
        FindPossibleMoves(board, m_moves);
        if (m_moves.empty()) {
            OnNoMoreMoves(board);
            m_idle = 0.0f;
        }
    }
    // Timer and list are reset even with hints switched off, so the search for moves repeats in
    // the next idle period.
    if (m_idle > 10.0f && !m_moves.empty()) {
        if (m_idleHint) ShowHint(board);
        m_idle = 0.0f;
        m_moves.clear();
    }
}

// Appends each swap as two neighbouring entries, and the same swap may appear more than once. Two
// shapes are looked for along rows and then columns: a pair with a third chip near either end, and
// two equal chips with a gap between them.
void CDefaultMatchStrategy::FindPossibleMoves(CMatchBoard& board, CellList& cells) {
    const auto& w = board.ActiveWindow;
    const int32_t left = w[0], top = w[1], right = w[2], bottom = w[3];
    auto kind = [&](int32_t x, int32_t y) { return board.GetChipKind(x, y); };
    // Both cells must be selectable, or the hint would show a swap that CanSwap refuses.
    auto offer = [&](int32_t cx, int32_t cy, int32_t px, int32_t py) {
        const CellHolder c = board.GetCell(cx, cy), p = board.GetCell(px, py);
        if (IsCellSelectable(board, c) && IsCellSelectable(board, p)) {
            cells.push_back(p);
            cells.push_back(c);
        }
    };
    // The whole window is scanned, its edges included: a move along the board's edge is a move.
    for (int32_t y = top; y <= bottom; ++y) {
        for (int32_t x = left; x <= right; ++x) {
            const int32_t k = kind(x, y);
            if (k == -1) continue;
            // For a pair in columns 3 and 4, an equal chip at column 1 of that row, or diagonally
            // at column 2, can be swapped into column 2; the other end uses column 5 likewise.
            if (kind(x + 1, y) == k) {
                const int32_t before[3][2] = {{x - 2, y}, {x - 1, y - 1}, {x - 1, y + 1}};
                for (const auto& c : before) {
                    if (kind(c[0], c[1]) == k) offer(c[0], c[1], x - 1, y);
                }
                const int32_t after[3][2] = {{x + 3, y}, {x + 2, y - 1}, {x + 2, y + 1}};
                for (const auto& c : after) {
                    if (kind(c[0], c[1]) == k) offer(c[0], c[1], x + 2, y);
                }
            }
            if (kind(x + 2, y) == k) {
                // -2 means no chip was found. In row 0 the cell above is -1, so -1 could not serve
                // as the marker.
                int32_t cy = -2;
                if (kind(x + 1, y + 1) == k) {
                    cy = y + 1;
                } else if (kind(x + 1, y - 1) == k) {
                    cy = y - 1;
                }
                if (cy != -2) {
                    const CellHolder c = board.GetCell(x + 1, cy), gap = board.GetCell(x + 1, y);
                    if (IsCellSelectable(board, c) && IsCellSelectable(board, gap)) {
                        cells.push_back(c);
                        cells.push_back(gap);
                    }
                }
            }
        }
    }
    for (int32_t x = left; x <= right; ++x) {
        for (int32_t y = top; y <= bottom; ++y) {
            const int32_t k = kind(x, y);
            if (k == -1) continue;
            if (kind(x, y + 1) == k) {
                const int32_t before[3][2] = {{x, y - 2}, {x - 1, y - 1}, {x + 1, y - 1}};
                for (const auto& c : before) {
                    if (kind(c[0], c[1]) == k) offer(c[0], c[1], x, y - 1);
                }
                const int32_t after[3][2] = {{x, y + 3}, {x - 1, y + 2}, {x + 1, y + 2}};
                for (const auto& c : after) {
                    if (kind(c[0], c[1]) == k) offer(c[0], c[1], x, y + 2);
                }
            }
            if (kind(x, y + 2) == k) {
                int32_t cx = -2;
                if (kind(x - 1, y + 1) == k) {
                    cx = x - 1;
                } else if (kind(x + 1, y + 1) == k) {
                    cx = x + 1;
                }
                if (cx != -2) {
                    const CellHolder c = board.GetCell(cx, y + 1), gap = board.GetCell(x, y + 1);
                    if (IsCellSelectable(board, c) && IsCellSelectable(board, gap)) {
                        cells.push_back(c);
                        cells.push_back(gap);
                    }
                }
            }
        }
    }
}

// Picks the stored swap whose first cell is nearest the middle of the active window; on a tie the
// earlier one stays.
void CDefaultMatchStrategy::ShowHint(CMatchBoard& board) {
    if (m_moves.empty()) FindPossibleMoves(board, m_moves);
    if (m_moves.empty()) return;
    const auto& w = board.ActiveWindow;
    const int32_t cx = (w[0] + w[2]) / 2, cy = (w[1] + w[3]) / 2;
    int32_t best = 10000000;
    size_t chosen = m_moves.size();
    for (size_t i = 0; i + 1 < m_moves.size(); i += 2) {
        const CellHolder& first = m_moves[i];
        const CellHolder& second = m_moves[i + 1];
        // The list can be several seconds old, and the chips' movies are read further down, so a
        // pair that has lost a chip is passed over.
        if (!first->HasChip() || !second->HasChip()) continue;
        const int32_t dx = first->column - cx, dy = first->row - cy;
        if (dx * dx + dy * dy < best) {
            best = dx * dx + dy * dy;
            chosen = i;
        }
    }
    if (chosen == m_moves.size()) return;
    if (m_hint) {
        m_hint->SetFinished(true);
        m_hint.Reset();
    }
    // Copied out of the move list, because Update clears that list as soon as this call returns.
    m_hintCells = {m_moves[chosen], m_moves[chosen + 1]};
    // The two chips pulse and glow for 8 s; a match ends it early.
    std::vector<Handle_IMovie> targets;
    for (const CellHolder& cell : m_hintCells) targets.push_back(cell->GetChip()->movie);
    m_hint = board.StartAction(CHightLightAnim::Create(std::move(targets), 8.0f,
                                                       CHightLightAnim::kTint | CHightLightAnim::kPulse,
                                                       Handle_IMovie(), u"effects\\rect_star.fgp"));
}

// Announces the dead end first and reads the level state afterwards, so a level that ends in
// answer to the announcement gets no wave.
void CDefaultMatchStrategy::OnNoMoreMoves(CMatchBoard& board) {
    const THolder<CMatchBoard> keep(&board);
    board.SetValue(NoMoreMoves, 0, 0.0f, CellPair(0, 0));
    if (board.GetLevelOver() != 0) return;
    // The tidal wave replaces the chips after the letters and hands the board back: the lock is
    // taken in the wave's name, so its end gives back exactly this one.
    const THolder<CPowerUpsBase> wave = CPowerUpsBase::Create(kPowerUpTidalWave, 0.0f, 0.0f, keep, -1);
    // Leaves before the board is locked, since without a wave nothing here would give the lock
    // back.
    if (!wave) return;
    board.HoldBoard(wave.Get(), kPauseNoMoreMoves);
    Handle_IMovie letters;
    if (Instance_Movie* host = LiveMovie(board.GetHostMovie())) {
        letters = host->CreateInstance(u"NoMoreMoves_letters", u"NoMoreMoves_letters");
        board.PlaceInView(letters);
    }
    board.AddAction(CAnimationWaitAction::Create(letters, u"", true, false));
    board.AddAction(wave);
}
