/*
 * Runs the timed board actions: each gathers its cells when built, animates chip or tile movies in
 * Update, and writes its result into the cells in Start or Stop. Start and Stop form a pair, since
 * busy flags and ActiveCellActionCount raised in one are lowered in the other. Swap, fall,
 * collection and drop-in end Stop by handing control to the board through SetBoardState, after
 * their own cells are released. Movies are looked up again at each use, so one that has
 * disappeared skips its drawing while the action's timing goes on.
 */
#include "game/board/CellActions.h"

#include "engine/scene/Instance.h"
#include "engine/scene/InstanceMovie.h"
#include "game/core/GameServices.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using QZ::THolder;
using ZelvEngine::Handle_IMovie;
using ZelvEngine::Instance_Base;
using ZelvEngine::Instance_Movie;
using ZelvEngine::WString;

namespace {

// t = elapsed / duration, clamped to 1. The fixed steps of 1/60 s summed in floats fall a hair
// short of a whole duration; within that hair the end counts as reached, so an action of 0.2 s
// takes exactly twelve steps.
float Progress(float elapsed, float duration, CActionBase& action) {
    // A duration of zero counts as complete, which also avoids dividing by zero. For 0.2 s the
    // tolerance below is 0.00002 s, far less than one step, so it cannot end an action a step
    // early.
    float t = duration > 0.0f ? elapsed / duration : 1.0f;
    if (t >= 1.0f - 1e-4f) {
        t = 1.0f;
        // Only marks the end; the caller still draws this last step with t exactly 1, so movies
        // land on their final values.
        action.SetFinished(true);
    }
    return t;
}

// Null stands both for a cell without a chip and for a movie that is gone, so callers need a
// single test.
Instance_Base* ChipMovie(const THolder<CChipBase>& chip) {
    return chip ? LiveInstance(chip->movie) : nullptr;
}

}  // namespace

// ---- selection pulse ----

THolder<CDefaultSelectCellAction> CDefaultSelectCellAction::Create(const CellHolder& cell) {
    return THolder<CDefaultSelectCellAction>(new CDefaultSelectCellAction(cell));
}

// The chip is remembered here, so the pulse stays on it and Stop restores that same chip even if
// the cell has been given another.
CDefaultSelectCellAction::CDefaultSelectCellAction(const CellHolder& cell) : m_cell(cell) {
    if (m_cell) m_chip = m_cell->GetChip();
}

void CDefaultSelectCellAction::Start() {
    if (Instance_Base* movie = ChipMovie(m_chip)) movie->SetScale(1.0f, 1.0f);
}

void CDefaultSelectCellAction::Update(float elapsed) {
    m_time += elapsed;
    // The scale swings between 0.8 and 1.2: 1.0 at time 0, 1.2 at about 1.57, 0.8 at about 4.71.
    const float s = std::sin(m_time) / 5.0f + 1.0f;
    if (Instance_Base* movie = ChipMovie(m_chip)) movie->SetScale(s, s);
}

void CDefaultSelectCellAction::Stop() {
    // The pulse can be ended at any size, so the scale has to be put back.
    if (Instance_Base* movie = ChipMovie(m_chip)) movie->SetScale(1.0f, 1.0f);
    m_chip.Reset();
    m_cell.Reset();
}

// ---- swap ----

THolder<CCellSwapAction> CCellSwapAction::Create(CMatchBoard* board, const CellHolder& a, const CellHolder& b,
                                                 bool back) {
    return THolder<CCellSwapAction>(new CCellSwapAction(board, a, b, back));
}

CCellSwapAction::CCellSwapAction(CMatchBoard* board, const CellHolder& a, const CellHolder& b, bool back)
    : m_back(back), m_duration(back ? 0.45f : 0.3f), m_a(a), m_b(b), m_board(board) {
    // Both chips are kept from the beginning because Stop overwrites one cell before it fills the
    // other.
    if (m_a) m_chipA = m_a->GetChip();
    if (m_b) m_chipB = m_b->GetChip();
}

void CCellSwapAction::Start() {
    if (m_a) m_a->busy = true;
    if (m_b) m_b->busy = true;
}

void CCellSwapAction::Update(float elapsed) {
    m_elapsed += elapsed;
    const float t = Progress(m_elapsed, m_duration, *this);
    // Tested after Progress, so a swap with a missing cell still runs out and finishes.
    if (!m_a || !m_b) return;
    // For a swap that returns, half a sine wave takes u from 0 to 1 and back: at 0.225 s of 0.45 s
    // the chips have fully changed places, and at the end both are home again.
    const float u = m_back ? std::sin(t * std::numbers::pi_v<float>) : t;
    if (Instance_Base* movie = ChipMovie(m_chipB)) {
        movie->SetPosition(u * m_a->x + (1.0f - u) * m_b->x, u * m_a->y + (1.0f - u) * m_b->y);
    }
    if (Instance_Base* movie = ChipMovie(m_chipA)) {
        movie->SetPosition(u * m_b->x + (1.0f - u) * m_a->x, u * m_b->y + (1.0f - u) * m_a->y);
    }
}

void CCellSwapAction::Stop() {
    if (m_a) m_a->busy = false;
    if (m_b) m_b->busy = false;
    if (m_a && m_b) {
        // The cells exchange chips only here, whether the movement ran to its end or was stopped
        // early.
        if (!m_back) {
            m_a->SetChip(m_chipB);
            m_b->SetChip(m_chipA);
        } else {
            m_a->SetChip(m_a->GetChip());  // back on its own cell
            m_b->SetChip(m_b->GetChip());
        }
    }
    // The local reference keeps the board alive during the call, and the cells are no longer busy
    // by then, so the board's pass can use them.
    THolder<CMatchBoard> board = std::move(m_board);
    if (board) board->SetBoardState(kStateSwap);
}

// ---- fall ----

THolder<CFallCellAction> CFallCellAction::Create(CMatchBoard* board, const CellHolder& source,
                                                 const CellHolder& target) {
    return THolder<CFallCellAction>(new CFallCellAction(board, source, target));
}

CFallCellAction::CFallCellAction(CMatchBoard* board, const CellHolder& source, const CellHolder& target)
    : m_source(source), m_target(target), m_board(board) {
    if (m_source) m_chip = m_source->GetChip();
}

void CFallCellAction::Start() {
    // The board data changes at once and only the picture lags behind: the source is free for
    // another chip while this one falls. m_chip keeps the chip alive between leaving one cell and
    // entering the other.
    if (m_source) m_source->SetChip(nullptr);
    if (m_target) {
        m_target->SetChip(m_chip);
        m_target->busy = true;
    }
    if (Instance_Base* movie = ChipMovie(m_chip)) {
        movie->SetVisible(true);
        movie->SetOpacity(1.0f);
    }
    ++ActiveCellActionCount;
}

void CFallCellAction::Update(float elapsed) {
    m_elapsed += elapsed;
    const float t = Progress(m_elapsed, m_duration, *this);
    if (!m_source || !m_target) return;
    if (Instance_Base* movie = ChipMovie(m_chip)) {
        movie->SetPosition(t * m_target->x + (1.0f - t) * m_source->x,
                           t * m_target->y + (1.0f - t) * m_source->y);
    }
}

void CFallCellAction::Stop() {
    if (Instance_Base* movie = ChipMovie(m_chip)) {
        movie->SetVisible(true);
        movie->SetOpacity(1.0f);
    }
    if (m_target) m_target->busy = false;
    THolder<CMatchBoard> board = std::move(m_board);
    m_source.Reset();
    m_target.Reset();
    // Lowered before the board is told, so this fall is no longer counted when the board reacts.
    --ActiveCellActionCount;
    if (board) board->SetBoardState(kStateCellAction);
}

// ---- collect ----

THolder<CGetCellAction> CGetCellAction::Create(CMatchBoard* board, const CellList& cells) {
    return THolder<CGetCellAction>(new CGetCellAction(board, cells));
}

CGetCellAction::CGetCellAction(CMatchBoard* board, const CellList& cells) : m_cells(cells), m_board(board) {}

void CGetCellAction::Start() {
    // The cells must not be null. The whole group is marked before the first report, so no
    // listener sees part of it as free.
    for (const CellHolder& cell : m_cells) cell->busy = true;
    ++ActiveCellActionCount;
    // The list is a copy: a strategy told of the resource may change the board's own lists.
    for (size_t i = 0; i < m_cells.size() && m_board; ++i) {
        // SetValue may lead to Stop, which clears m_cells; the copied holder keeps this cell
        // alive, and the loop condition checks size and board again on each round.
        const CellHolder cell = m_cells[i];
        THolder<CChipBase> chip = cell->GetChip();
        if (!chip) continue;
        // A chip without a definition is still reported, as kind 0 with amount 0.
        const int32_t type = chip->definition ? static_cast<int32_t>(chip->definition->kind) : 0;
        const float amount = chip->definition ? chip->definition->amount : 0.0f;
        m_board->SetValue(ResourceCollected, type, amount, CellPair(cell->column, cell->row));
    }
}

void CGetCellAction::Update(float elapsed) {
    m_elapsed += elapsed;
    const float t = Progress(m_elapsed, m_duration, *this);
    for (const CellHolder& cell : m_cells) {
        if (Instance_Base* movie = ChipMovie(cell->GetChip())) {
            // Halfway through, the chip has opacity 0.5 and scale 1.1; it ends invisible at 1.2.
            movie->SetOpacity(1.0f - t);
            movie->SetScale(1.0f + 0.2f * t, 1.0f + 0.2f * t);
        }
    }
}

void CGetCellAction::Stop() {
    for (const CellHolder& cell : m_cells) {
        // The chips stay in their cells until now because Update reads them from there to fade
        // them.
        cell->SetChip(nullptr);
        cell->busy = false;
    }
    m_cells.clear();
    THolder<CMatchBoard> board = std::move(m_board);
    --ActiveCellActionCount;
    if (board) board->SetBoardState(kStateCellAction);
}

// ---- tile hit ----

THolder<CGetTileAction> CGetTileAction::Create(CMatchBoard* board, const CellHolder& cell) {
    return THolder<CGetTileAction>(new CGetTileAction(board, cell));
}

CGetTileAction::CGetTileAction(CMatchBoard* board, const CellHolder& cell) : m_board(board), m_cell(cell) {}

void CGetTileAction::Start() {
    // Nothing to hit: finishing at once keeps the action from waiting out its full duration.
    if (!m_cell || m_cell->tiles.empty()) {
        SetFinished(true);
        return;
    }
    m_tile = m_cell->tiles.back();
    // Strength 2 drops to 1 and the tile survives; strength 1 drops to 0 and it breaks.
    m_tile->strength -= 1.0f;
    if (m_tile->strength > 0.0f) {
        // One frame per surviving hit, never past the last frame.
        if (Instance_Movie* movie = LiveMovie(m_tile->movie)) {
            const uint32_t count = movie->GetNumFrames();
            // With 3 frames, frame 2 stays at 2. The count test matters because count - 1 is
            // unsigned and would wrap around for an empty movie.
            if (count > 0) movie->SetFrame(std::min(movie->GetFrame() + 1, count - 1));
        }
        SetFinished(true);
        return;
    }
    Break(*m_cell);
}

void CGetTileAction::Break(CCellBase& cell) {
    // m_tile still holds the tile after it leaves the stack.
    cell.tiles.pop_back();
    // A cell that lost its last tile gets a new one of kind 1 before TileBroken goes out, so
    // listeners never find the stack empty.
    if (cell.tiles.empty() && m_board) {
        THolder<CTileBase> floor = CTileBase::Create(m_board->GetBoardMovie(), 1);
        if (Instance_Base* movie = LiveInstance(floor->movie)) movie->SetPosition(cell.x, cell.y);
        cell.tiles.push_back(floor);
    }
    // Keep what the value's listeners may release.
    const THolder<CTileBase> tile = m_tile;
    // The parameter cell refers to the object m_cell holds. Stop resets m_cell, so without this
    // holder the reference could dangle after SetValue.
    const CellHolder keepCell = m_cell;
    const THolder<CMatchBoard> board = m_board;
    if (board) board->SetValue(TileBroken, tile->kind, 1.0f, CellPair(cell.column, cell.row));
    if (Instance_Movie* movie = LiveMovie(tile->movie)) movie->SetPlaying(true);

    const ObjectDef* definition = tile->definition;
    if (!definition || !board) return;
    if (!definition->thirdName.empty()) {
        const WString& effect = definition->thirdName;
        const char16_t* sound = effect == u"tile_3"          ? u"Sand Tile broken"
                                : effect == u"TileExplosion" ? u"Stone tile broken"
                                                             : nullptr;
        // Several tiles breaking together share one sound instead of stacking copies of it.
        if (sound && !GetGameSound().IsSoundPlaying(sound)) PlaySoundEffect(sound, false);
        WString name;
        if (Instance_Base* movie = LiveInstance(tile->movie)) {
            // The name is read before the tile's movie is removed, and the break effect takes it
            // over; a fresh name is made only when there is none.
            name = movie->GetName();
            movie->RemoveFromParent(false);
        }
        if (Instance_Movie* layer = LiveMovie(board->GetEffectLayer())) {
            m_breakEffect = layer->CreateInstance(effect, name.empty() ? MakeAnimName() : name);
            if (Instance_Movie* made = LiveMovie(m_breakEffect)) {
                made->SetPlaying(true);
                made->SetPosition(cell.x, cell.y);
            }
        }
    }
    // The particles hang on the break effect, so a definition without a third name shows none.
    if (!definition->fourthName.empty()) {
        if (Instance_Movie* holder = LiveMovie(m_breakEffect)) {
            m_particles = holder->CreateEffect(definition->fourthName, u"I am particle", 0.0f, 0.0f);
        }
    }
    if (!definition->secondName.empty()) {
        // The order of the sides sets the movie number. Breaking the tile at column 3, row 4 gives
        // the floor at (2,4) number 1, (3,3) number 2, (4,4) number 3 and (3,5) number 4. Each
        // edge uses the neighbour's own name and sits in the neighbour's floor movie.
        static constexpr int32_t kSides[4][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
        for (int32_t side = 0; side < 4; ++side) {
            const CellHolder next = board->GetCell(cell.column + kSides[side][0], cell.row + kSides[side][1]);
            const CTileBase* floor = next ? next->FloorTile() : nullptr;
            if (!floor || !floor->definition || floor->definition->secondName.empty()) continue;
            const Handle_IMovie edge =
                CreateNumberedMovie(floor->definition->secondName, side + 1, floor->movie);
            if (Instance_Base* made = LiveInstance(edge)) made->MoveToFront();
        }
    }
}

void CGetTileAction::Update(float elapsed) {
    m_elapsed += elapsed;
    // The time limit ends the action even when no movie is left to report its end.
    if (m_elapsed / m_duration >= 1.0f) {
        SetFinished(true);
        return;
    }
    const Instance_Movie* tileMovie = m_tile ? LiveMovie(m_tile->movie) : nullptr;
    const bool tileDone = tileMovie && !tileMovie->GetPlaying();
    const Instance_Movie* effect = LiveMovie(m_breakEffect);
    // A stopped effect is not enough: its particles must be gone too, or Stop would cut them off.
    const bool effectDone = effect && !effect->GetPlaying() && !LiveInstance(m_particles);
    if (tileDone || effectDone) SetFinished(true);
}

void CGetTileAction::Stop() {
    m_tile.Reset();
    m_cell.Reset();
    m_board.Reset();
    // The particles go before the effect that holds them.
    RemoveMovie(m_particles);
    RemoveMovie(m_breakEffect);
}

// ---- new chip ----

THolder<CNewCellAction> CNewCellAction::Create(CMatchBoard* board, const CellHolder& cell,
                                               THolder<CChipBase> chip) {
    return THolder<CNewCellAction>(new CNewCellAction(board, cell, std::move(chip)));
}

CNewCellAction::CNewCellAction(CMatchBoard* board, const CellHolder& cell, THolder<CChipBase> chip)
    : m_cell(cell), m_chip(std::move(chip)), m_board(board) {}

void CNewCellAction::Start() {
    if (m_cell) {
        // The cell owns the chip from the start, so it counts as filled, while the busy flag keeps
        // the rules away until the chip has landed.
        m_cell->busy = true;
        m_cell->SetChip(m_chip);
    }
    ++ActiveCellActionCount;
}

void CNewCellAction::Update(float elapsed) {
    m_elapsed += elapsed;
    const float t = Progress(m_elapsed, m_duration, *this);
    if (!m_cell) return;
    if (Instance_Base* movie = ChipMovie(m_chip)) {
        // For a cell at (200, 300) the chip starts at (150, 150), passes (175, 225) at half time
        // and fades in on the way.
        movie->SetPosition((1.0f - t) * (m_cell->x - 50.0f) + t * m_cell->x,
                           (1.0f - t) * (m_cell->y - 150.0f) + t * m_cell->y);
        movie->SetOpacity(t);
    }
}

void CNewCellAction::Stop() {
    // Flag and count are cleared before the board is called, so its next pass can already match
    // the new chip.
    if (m_cell) m_cell->busy = false;
    THolder<CMatchBoard> board = std::move(m_board);
    --ActiveCellActionCount;
    if (board) board->SetBoardState(kStateCellAction);
}
