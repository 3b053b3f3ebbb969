/*
 * Holds the grid of a level with its objects, match rules and strategies, and moves them on step
 * by step. The rules and strategies have to be in place before Build, which asks the rules for
 * chips and starts the strategies once the grid is complete. Each update then finds the cell under
 * the pointer, resolves reported changes, runs the rules and strategies, and last steps the worker
 * and the objects' movies. Selections and swaps become actions on that worker, and SetBoardState
 * asks for the next resolving pass. Holds, the end of the level and the paused value together
 * decide whether moves are accepted.
 */
#include "game/board/MatchBoard.h"

#include "engine/core/Math.h"
#include "engine/scene/Instance.h"
#include "engine/scene/InstanceMovie.h"
#include "engine/ui/Button.h"
#include "engine/ui/UserInterface.h"
#include "game/board/CellActions.h"
#include "game/core/GameServices.h"

#include <algorithm>
#include <cmath>

using QZ::THolder;
using ZelvEngine::Handle_IMovie;
using ZelvEngine::Instance_Base;
using ZelvEngine::Instance_Movie;

THolder<CMatchBoard> CMatchBoard::Create(const Handle_IMovie& host) {
    return THolder<CMatchBoard>(new CMatchBoard(host));
}

CMatchBoard::~CMatchBoard() { Clear(); }

void CMatchBoard::AddStrategy(THolder<IBoardStrategy> strategy) {
    // Strategies are called in the order they were added. One added after Build gets updates and
    // values but no Start from it.
    if (strategy) m_strategies.push_back(std::move(strategy));
}

void CMatchBoard::Build(const LevelDef& level) {
    // Only the address is kept, and CellAtPoint reads the cell size through it later, so the level
    // must outlive its use by the board.
    m_level = &level;
    m_statistics.levelName = level.name;
    m_statistics.secondText = level.secondText;

    Instance_Movie* host = LiveMovie(m_host);
    // Without a live host there is no grid and the strategies are not started.
    if (!host) return;
    m_boardMovie = host->CreateEmptyInstance(u"Board");
    m_effectLayer = host->CreateEmptyInstance(u"EffectAnim");
    const float centreX = static_cast<float>((kBoardLeft + kBoardRight) / 2);
    const float centreY = static_cast<float>((kBoardTop + kBoardBottom) / 2);
    if (Instance_Movie* board = LiveMovie(m_boardMovie)) {
        board->SetPosition(centreX, centreY);
        // Chips and tiles never animate by themselves; game objects are stepped by the board.
        board->SetPaused(true);
    }
    if (Instance_Movie* layer = LiveMovie(m_effectLayer)) {
        layer->SetPosition(centreX, centreY);
        layer->MoveToBack();
    }
    // Sent back after the effect layer, so the board ends up behind it and effects are drawn over
    // the chips.
    if (Instance_Movie* board = LiveMovie(m_boardMovie)) board->MoveToBack();

    m_width = static_cast<int32_t>(level.columns);
    m_height = static_cast<int32_t>(level.rows);
    m_cells.clear();
    m_cells.reserve(static_cast<size_t>(m_width) * static_cast<size_t>(m_height));
    float y = 0.0f;
    for (int32_t r = 0; r < m_height; ++r) {
        float x = 0.0f;
        for (int32_t k = 0; k < m_width; ++k) {
            CellHolder cell = CCellBase::Create(
                m_boardMovie, m_effectLayer,
                level.GetCell(static_cast<uint32_t>(k), static_cast<uint32_t>(r)), x, y, k, r);
            const CTileBase* top = cell->TopTile();
            if (top && top->definition && top->definition->movieName == u"sand_stone") {
                m_statistics.sandStone = true;
            }
            // Cells the level left without a chip are filled here. This cell is not in m_cells
            // yet, so the rules can see only the rows above and the cells to its left when they
            // choose a kind.
            if (!cell->HasChip() && cell->IsActive() && m_matchStrategy) {
                cell->SetChip(CChipBase::Create(m_boardMovie, m_effectLayer,
                                                m_matchStrategy->RandomChipKind(*this, k, r)));
            }
            // Checked after the random fill, so it covers the level's own chips as well as the
            // drawn ones.
            if (THolder<CChipBase> chip = cell->GetChip(); chip && chip->HasAttribute(kAttrRemovedAtBuild)) {
                cell->SetChip(nullptr);
            }
            m_cells.push_back(cell);
            m_extent.x = std::max(m_extent.x, x + 32.0f);
            m_extent.y = std::max(m_extent.y, y + 32.0f);
            x += level.spacing.columnSpacing;
        }
        y += level.spacing.rowSpacing;
    }

    // Both layers turn and scale about the same cell, which lies at the centre of the board area.
    // A grid of 9 by 7 takes cell (4, 3); with 8 columns it is column 4, the one right of the
    // middle.
    if (CellHolder middle = GetCell(m_width / 2, m_height / 2)) {
        if (Instance_Base* board = LiveInstance(m_boardMovie))
            board->SetRegistrationPoint(middle->x, middle->y);
        if (Instance_Base* layer = LiveInstance(m_effectLayer))
            layer->SetRegistrationPoint(middle->x, middle->y);
    }

    for (const PlacementDef& placement : level.placements) {
        THolder<CGameObjectBase> object = CGameObjectBase::Create(m_boardMovie, placement);
        // An object placed outside the grid gets a null cell.
        object->SetCell(GetCell(object->column, object->row));
        m_objects.push_back(object);
    }
    // Done before the strategies start, so changes of depth made in their Start are kept.
    ArrangeDepth();

    for (size_t i = 0; i < m_strategies.size(); ++i) {
        // The loop goes by index and holds its own reference because the call may change the list,
        // even empty it. The loops in Update, SetValue and NotifyCells do the same.
        const THolder<IBoardStrategy> strategy = m_strategies[i];
        strategy->Start(*this);
    }
    // The strategies' first look at the board.
    m_seenFree = IsFree();
}

void CMatchBoard::ArrangeDepth() {
    for (const CellHolder& cell : m_cells) {
        if (const CTileBase* top = cell->TopTile(); top && top->kind == 1) {
            if (Instance_Base* movie = LiveInstance(top->movie)) movie->MoveToBack();
        }
        if (THolder<CChipBase> chip = cell->GetChip()) {
            if (Instance_Base* movie = LiveInstance(chip->movie)) movie->MoveToFront();
        }
    }
    // Objects are placed after the tiles and chips, so their order wins: front objects lie over
    // the chips, the others behind even the tiles of kind 1.
    for (const auto& object : m_objects) {
        Instance_Base* movie = LiveInstance(object->movie);
        if (!movie) continue;
        if (object->definition && object->definition->front) {
            movie->MoveToFront();
        } else {
            movie->MoveToBack();
        }
    }
}

void CMatchBoard::Update(float& step) {
    // Found afresh at each step, and left null when there is no user interface or the pointer is
    // off the board.
    m_hovered.Reset();
    if (ZelvEngine::UserInterface* ui = ZelvEngine::UserInterface::Instance()) {
        m_hovered = CellAtPoint(static_cast<float>(ui->GetRootRelativeX()),
                                static_cast<float>(ui->GetRootRelativeY()));
    }
    if (Instance_Base* layer = LiveInstance(m_effectLayer)) {
        if (const Instance_Base* board = LiveInstance(m_boardMovie)) {
            // Effects use the same cell coordinates as the board, so the layer follows its
            // registration point and scale to stay over the cells.
            layer->SetRegistrationPoint(board->GetRegistrationX(), board->GetRegistrationY());
            layer->SetScale(board->GetScaleX(), board->GetScaleY());
        }
    }
    // Anything below may end the level and clear the board: keep it alive for this step.
    const THolder<CMatchBoard> self(Alive());
    if (!(m_pauseType & kPauseResolve)) {
        // Matches are resolved first, so the rules and strategies work on the board as it stands
        // afterwards.
        if (m_changed) {
            ResolveChanges();
            m_changed = false;
        }
        if (THolder<IMatchStrategy> rules = m_matchStrategy) rules->Update(*this, step);
        for (size_t i = 0; i < m_strategies.size(); ++i) {
            const THolder<IBoardStrategy> strategy = m_strategies[i];
            strategy->Update(*this, step);
        }
        // Read after the strategies have run: moves are accepted only once a whole pass has ended
        // with the board free.
        m_seenFree = IsFree();
    } else {
        m_seenFree = false;
    }
    // The worker has its own pause bit, so a hold can stop the resolving while running actions
    // still play to their end.
    if (!(m_pauseType & kPauseWorker)) CActionWorker::Update(step);
    for (size_t i = 0; i < m_objects.size(); ++i) {
        if (Instance_Movie* movie = LiveMovie(m_objects[i]->movie)) movie->Update();
    }
    // Repeated at each step, since whatever was moved to the front in between would cover these.
    // The last in the list ends up on top.
    for (const Handle_IMovie& front : m_frontMovies) {
        if (Instance_Base* movie = LiveInstance(front)) movie->MoveToFront();
    }
}

bool CMatchBoard::IsFree() const {
    return m_levelOver == 0 && m_pauseType == kPauseNone && GetValue(GamePaused) == 0.0f;
}

// Both parts are needed: the first says the last pass ended free, the second that nothing has
// taken the board since.
bool CMatchBoard::IsPlayable() const { return m_seenFree && IsFree(); }

void CMatchBoard::PlaceInView(const Handle_IMovie& movie) const {
    Instance_Base* target = LiveInstance(movie);
    Instance_Base* board = LiveInstance(m_boardMovie);
    if (!target) return;
    // The centre of the board area serves when the board movie has no place of its own.
    ZelvEngine::Vector2 p{static_cast<float>(kBoardLeft + kBoardRight) / 2.0f,
                          static_cast<float>(kBoardTop + kBoardBottom) / 2.0f};
    if (board && board->GetParent()) {
        p = {board->GetX(), board->GetY()};
        // The way leads through global coordinates, as the movie may sit under another parent than
        // the board.
        board->GetParent()->LocalToGlobal(p);
    }
    if (Instance_Movie* parent = target->GetParent()) parent->GlobalToLocal(p);
    target->SetPosition(p.x, p.y);
}

CellHolder CMatchBoard::GetCell(int32_t column, int32_t row) const {
    // Both coordinates are tested before the index is made. With a width of 8, column -1 of row 1
    // would otherwise give index 7, the last cell of row 0.
    if (column < 0 || column >= m_width || row < 0 || row >= m_height) return {};
    // During the build the grid is only partly made.
    const size_t index =
        static_cast<size_t>(column) + static_cast<size_t>(row) * static_cast<size_t>(m_width);
    return index < m_cells.size() ? m_cells[index] : CellHolder();
}

int32_t CMatchBoard::GetChipKind(int32_t column, int32_t row) const {
    const CellHolder cell = GetCell(column, row);
    // A missing cell and a cell without a chip give the same answer, -1.
    if (!cell) return -1;
    const THolder<CChipBase> chip = cell->GetChip();
    return chip ? chip->kind : -1;
}

CellHolder CMatchBoard::CellAtPoint(float x, float y) const {
    if (x < kBoardLeft || x > kBoardRight || y < kBoardTop || y > kBoardBottom) return {};
    Instance_Base* board = LiveInstance(m_boardMovie);
    if (!board || !m_level) return {};
    ZelvEngine::Vector2 p{x, y};
    board->GlobalToLocal(p);
    const float w = m_level->cellWidth, h = m_level->cellHeight;
    if (w <= 0.0f || h <= 0.0f) return {};
    // Cell positions are centres, so half a cell is added first. With a width of 40, x = 19 gives
    // 59 / 40 and column 1 begins at x = 20, where the sum reaches 40; x = 19 itself gives 39 / 40
    // and column 0.
    const float column = std::trunc((w / 2.0f + p.x) / w);
    const float row = std::trunc((h / 2.0f + p.y) / h);
    // Converting an infinite or undefined number to an integer has no defined result, so such
    // points leave here.
    if (!std::isfinite(column) || !std::isfinite(row)) return {};
    return GetCell(static_cast<int32_t>(column), static_cast<int32_t>(row));
}

void CMatchBoard::SetValue(int32_t id, int32_t arg, float value, const CellPair& extra) {
    // Tutorial data may raise any id: those outside the table are passed on, not stored.
    if (id >= 0 && id < kBoardValueCount) m_values[static_cast<size_t>(id)] = value;
    // A strategy may end the level and let go of the board during the call; this holder keeps it
    // until the loop is done.
    const THolder<CMatchBoard> self(Alive());
    for (size_t i = 0; i < m_strategies.size(); ++i) {
        const THolder<IBoardStrategy> strategy = m_strategies[i];
        strategy->OnValueChanged(*this, id, arg, value, extra);
    }
}

float CMatchBoard::GetValue(int32_t id) const {
    // An id outside the table reads as zero, the same as a value that is not set.
    return id >= 0 && id < kBoardValueCount ? m_values[static_cast<size_t>(id)] : 0.0f;
}

void CMatchBoard::NotifyCells(int32_t state, const CellList& cells, int32_t column, int32_t row) {
    const THolder<CMatchBoard> self(Alive());
    for (size_t i = 0; i < m_strategies.size(); ++i) {
        const THolder<IBoardStrategy> strategy = m_strategies[i];
        strategy->OnCellsEvent(*this, state, column, row, cells);
    }
}

void CMatchBoard::ResolveChanges() {
    CellList cells;
    if (THolder<IMatchStrategy> rules = m_matchStrategy) rules->ResolveMatches(*this, cells);
    if (!cells.empty()) NotifyCells(m_boardState, cells, m_lastSwap.x, m_lastSwap.y);
    // Cleared only after the strategies have heard which kind of change caused the matches.
    m_boardState = kStateNone;
}

void CMatchBoard::SetBoardState(int32_t state) {
    // A swap is not overwritten: if a cell action is reported before the next resolving pass, the
    // strategies still hear of a swap.
    if (m_boardState != kStateSwap) m_boardState = state;
    m_changed = true;
}

void CMatchBoard::DropSelection() {
    if (m_selectAction) {
        // The flag ends the pulse on the worker, while the board only drops its own holder.
        m_selectAction->SetFinished(true);
        m_selectAction.Reset();
    }
}

bool CMatchBoard::SelectCell(const CellHolder& cell) {
    // After the end nothing may start an endless pulse: the results wait for an idle worker.
    if (!IsPlayable()) return false;
    if (m_matchStrategy && m_matchStrategy->IsCellSelectable(*this, cell)) {
        m_selected = cell;
        // The earlier pulse is ended before the new one starts, so at most one cell pulses.
        DropSelection();
        m_selectAction = StartAction(CDefaultSelectCellAction::Create(cell));
        PlaySoundEffect(u"Piece Selection", false);
        return true;
    }
    // A cell that cannot be selected also clears the earlier selection.
    m_selected.Reset();
    DropSelection();
    return false;
}

bool CMatchBoard::TrySwap(const CellHolder& a, const CellHolder& b) {
    if (!IsPlayable()) return false;
    if (!m_matchStrategy || !m_matchStrategy->CanSwap(*this, a, b)) return false;
    ++m_swaps;
    // Remembers the second cell, whose position goes to the strategies with the matches. Swaps
    // that match nothing are counted too.
    m_lastSwap = CellPair(b->column, b->row);
    // The chips change places only while the rules look for matches, then go back, because the
    // visible swap belongs to the action started below.
    CCellBase::SwapChips(*a, *b);
    CellList found;
    m_matchStrategy->FindMatches(*this, found);
    CCellBase::SwapChips(*a, *b);
    // Matches elsewhere on the board do not count: one of the two swapped cells has to be part of
    // the result.
    const bool match =
        std::any_of(found.begin(), found.end(), [&](const CellHolder& c) { return c == a || c == b; });
    PlaySoundEffect(match ? u"Piece move 2" : u"wrong move 2", false);
    StartAction(CCellSwapAction::Create(this, a, b, !match));
    m_selected.Reset();
    DropSelection();
    // True means that a swap was started, even one without a match.
    return true;
}

void CMatchBoard::SetLevelOver(int32_t state) {
    // Setting the same state again does nothing, so LevelOver is raised once for an ending.
    if (state == m_levelOver) return;
    // A lost level must not turn into a win (or the reverse) through a cascade that is still
    // running: the two endings would each wait for the other on the worker.
    if (state != 0 && m_levelOver != 0) return;
    // Set before the value is raised, so strategies that ask during the call already find the
    // board closed.
    m_levelOver = state;
    DeriveMenuButton();
    if (state != 0) {
        if (m_selectAction) m_selectAction->SetFinished(true);
        SetValue(LevelOver, 0, 0.0f, CellPair(0, 0));
    }
}

void CMatchBoard::HoldBoard(const void* owner, BoardPauseType type, HoldScope scope) {
    // An owner has at most one hold: a new one replaces the old, and kPauseNone just gives it
    // back.
    const auto held =
        std::find_if(m_holds.begin(), m_holds.end(), [owner](const Hold& h) { return h.owner == owner; });
    if (held != m_holds.end()) m_holds.erase(held);
    if (type != kPauseNone) m_holds.push_back({owner, type, scope});
    // The pause is the union of all holds. If one owner stops the resolving and another the
    // worker, both stand still, and when the first lets go the worker stays stopped.
    int32_t all = kPauseNone;
    for (const Hold& h : m_holds) all |= h.type;
    m_pauseType = static_cast<BoardPauseType>(all);
    // Given back between two passes, the board waits for the next one before it takes moves.
    if (m_pauseType != kPauseNone) m_seenFree = false;
    DeriveMenuButton();
}

BoardPauseType CMatchBoard::GetHold(const void* owner) const {
    for (const Hold& h : m_holds)
        if (h.owner == owner) return h.type;
    return kPauseNone;
}

bool CMatchBoard::IsMenuFree() const {
    // With no holds the test is true, so the menu is free. A single hold of wider scope is enough
    // to lock it.
    return m_levelOver == 0 && std::all_of(m_holds.begin(), m_holds.end(),
                                           [](const Hold& h) { return h.scope == HoldScope::BoardOnly; });
}

void CMatchBoard::DeriveMenuButton() {
    Instance_Movie* host = LiveMovie(m_host);
    Instance_Movie* panel = host ? LiveMovie(host->FindChildByPath(u"TopPanel")) : nullptr;
    Instance_Base* button = panel ? LiveInstance(panel->FindChildByPath(u"MenuButton")) : nullptr;
    // Worked out anew from the holds and the level's end instead of being switched back and forth,
    // so the order in which owners take and release does not matter. Without a panel or button
    // nothing happens.
    if (auto* b = ZelvEngine::instance_cast<ZelvEngine::Button>(button)) b->SetEnabled(IsMenuFree());
}

std::vector<THolder<CGameObjectBase>> CMatchBoard::GetObjectsWithAttribute(int32_t attribute) const {
    // The result is a list of its own, which the caller may shorten without touching the board's
    // objects.
    std::vector<THolder<CGameObjectBase>> out;
    for (const auto& object : m_objects) {
        if (object->HasAttribute(attribute)) out.push_back(object);
    }
    return out;
}

void CMatchBoard::FillEmptyCells(const CellList& cells) {
    for (const CellHolder& cell : cells) {
        // A cell named twice is filled once, as its second turn finds the chip. Without rules no
        // kind can be chosen and the cells stay empty.
        if (!cell || cell->HasChip() || !m_matchStrategy) continue;
        cell->SetChip(CChipBase::Create(m_boardMovie, m_effectLayer,
                                        m_matchStrategy->RandomChipKind(*this, cell->column, cell->row)));
    }
}

void CMatchBoard::Clear() {
    // A held board keeps itself while its actions stop (they drop their holders of it).
    const THolder<CMatchBoard> self(Alive());
    // Stops may start more actions (a power-up collecting its cells): stop those too, so every
    // started action gets its Stop once; a chain that never ends is cut after a few rounds. An
    // idle worker still lets go of its last added action, which may hold this board.
    int round = 0;
    do {
        StopAll();
    } while (++round < 16 && !IsIdle());
    m_selectAction.Reset();
    // The cells go after the actions have stopped, because a stop may still work on them.
    m_cells.clear();
    m_selected.Reset();
    m_hovered.Reset();
    m_frontMovies.clear();
    std::vector<THolder<IBoardStrategy>> strategies;
    // Moved to a local list first, so a strategy that calls the board while it is destroyed finds
    // no strategies left to notify.
    strategies.swap(m_strategies);
    strategies.clear();
}

THolder<QZ::IDelegate1<BoardPauseType>> CMatchBoard::MakeMenuLockDelegate() {
    return QZ::MakeMethodDelegate1(this, &CMatchBoard::SetMenuLock);
}

THolder<CExecuteAction1<BoardPauseType>> CMatchBoard::CreateMenuLockAction(BoardPauseType type) {
    // The pause type is fixed when the action is made, and SetMenuLock is left for the action to
    // call.
    return CExecuteAction1<BoardPauseType>::Create(type, MakeMenuLockDelegate());
}
