/*
 * Spreads vines over the board's cells and takes them off again as their tiles break. Start
 * collects the vines already placed; after that, swap events drive growth, at most one new vine
 * per event, while value events drive removal and the loss check. Initial and grown vines both go
 * through AttachVine, which covers the cell with a pinned tile, and removals go through
 * RemoveVine. A shared countdown, m_skip, holds growth back after either.
 */
#include "game/board/WinesStrategy.h"

#include "engine/core/Random.h"
#include "engine/scene/InstanceMovie.h"
#include "game/core/FlyAction.h"
#include "game/core/GameServices.h"
#include "game/core/SceneActions.h"

#include <algorithm>
#include <cstdlib>

using QZ::THolder;
using QZ::TPoint;
using ZelvEngine::Handle_IMovie;
using ZelvEngine::Instance_Base;
using ZelvEngine::Instance_Movie;

namespace {

// A vine without a definition counts as an ordinary one, not as a root.
bool IsRoot(const CGameObjectBase& vine) {
    return vine.definition && vine.definition->movieName == u"root_9";
}

// Only scale and opacity change: 0 to 1 for both when a vine appears, scale 1 to 2 and opacity 1
// to 0 when it leaves.
THolder<CActionBase> MakeFly(const Handle_IMovie& movie, float scaleFrom, float scaleTo, float opacityFrom,
                             float opacityTo) {
    return THolder<CActionBase>(CFlyAction::Create(
        movie, 0.5f, DoNothingStrategy<TPoint<float>>::Create(),
        DoLineStrategy<TPoint<float>>::Create({scaleFrom, scaleFrom}, {scaleTo, scaleTo}),
        DoNothingStrategy<float>::Create(), DoLineStrategy<float>::Create(opacityFrom, opacityTo)));
}

}  // namespace

THolder<CWinesStrategy> CWinesStrategy::Create() { return THolder<CWinesStrategy>(new CWinesStrategy()); }

void CWinesStrategy::Start(CMatchBoard& board) {
    m_vines = board.GetObjectsWithAttribute(kAttrVine);
    for (const auto& vine : m_vines) {
        if (vine->HasAttribute(kAttrGrowingVine)) m_growing.push_back(vine);
    }
    const auto vines = m_vines;
    for (const auto& vine : vines) AttachVine(board, vine);
}

void CWinesStrategy::AttachVine(CMatchBoard& board, const THolder<CGameObjectBase>& vine) {
    // The next two swap events only count this down to 0; the third may grow a vine.
    m_skip = 2;
    if (const CellHolder cell = vine->GetCell()) {
        THolder<CTileBase> tile = CTileBase::Create(board.GetBoardMovie(), kRootTileKind);
        // This mark on the top tile is what keeps OnCellsEvent from choosing the cell again.
        tile->InsertAttribute(kAttrPinned);
        if (Instance_Base* movie = LiveInstance(tile->movie)) movie->SetPosition(cell->x, cell->y);
        cell->tiles.push_back(tile);
    }
    if (Instance_Movie* movie = LiveMovie(vine->movie)) {
        movie->MoveToFront();
        if (movie->GetNumFrames() > 1) {
            // It advances itself: the board movie does not step its children.
            board.StartAction(
                THolder<CActionBase>(CAnimationWaitAction::Create(vine->movie, u"show", false, true)));
        } else {
            board.StartAction(MakeFly(vine->movie, 0.0f, 1.0f, 0.0f, 1.0f));
        }
    }
    if (IsRoot(*vine)) {
        m_roots.push_back(vine);
        // Shares its index with m_roots, so both lists must grow together.
        m_rootHits.push_back(8);
    }
}

void CWinesStrategy::OnCellsEvent(CMatchBoard& board, int32_t state, int32_t, int32_t, const CellList&) {
    if (state != kStateSwap) return;
    if (m_skip > 0) {
        --m_skip;
        return;
    }
    static constexpr int32_t kSides[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    CellList candidates;
    for (const auto& vine : m_growing) {
        const CellHolder cell = vine->GetCell();
        if (!cell || !cell->IsActive()) continue;
        for (const auto& side : kSides) {
            const CellHolder next = board.GetCell(cell->column + side[0], cell->row + side[1]);
            if (!next || !next->IsActive() || !next->HasChip()) continue;
            if (const CTileBase* top = next->TopTile(); top && top->HasAttribute(kAttrPinned)) continue;
            if (next->GetChip()->HasAttribute(kAttrPinned)) continue;
            // A cell beside two growing vines is listed twice, which doubles its chance. If
            // nothing qualifies, m_skip stays 0 and the next swap tries again.
            candidates.push_back(next);
        }
    }
    if (candidates.empty() || m_growing.empty() || !m_growing.front()->placement) return;
    const size_t pick = static_cast<size_t>(ZelvEngine::Rand15::ThreadInstance().Next()) % candidates.size();
    const CellHolder& cell = candidates[pick];
    // The first growing vine's placement serves as the template, whichever neighbour led to the
    // chosen cell.
    THolder<CGameObjectBase> vine =
        CGameObjectBase::Create(board.GetBoardMovie(), *m_growing.front()->placement);
    m_vines.push_back(vine);
    m_growing.push_back(vine);
    vine->SetPosition(cell->x, cell->y);
    // The cell must be set before AttachVine, which reads it to lay the tile. OnValueChanged later
    // finds the vine by column and row, so these must match the cell.
    vine->SetCell(cell);
    vine->column = cell->column;
    vine->row = cell->row;
    AttachVine(board, vine);
}

void CWinesStrategy::OnValueChanged(CMatchBoard& board, int32_t id, int32_t arg, float,
                                    const CellPair& extra) {
    if (id == NoMoreMoves) {
        const auto live = std::count_if(m_growing.begin(), m_growing.end(), [](const auto& vine) {
            const CellHolder cell = vine->GetCell();
            return cell && cell->IsActive();
        });
        // Exactly kLossVineCount vines on active cells is still no loss; it takes one more.
        if (live > kLossVineCount) board.SetValue(LevelLost, 0, 0.0f, extra);
        return;
    }
    if (!((id == TileBroken && arg == kRootTileKind) || id == MapPieceFound)) return;
    const auto found = std::find_if(m_vines.begin(), m_vines.end(), [&](const auto& vine) {
        return vine->column == extra.x && vine->row == extra.y;
    });
    if (found == m_vines.end()) return;
    const THolder<CGameObjectBase> vine = *found;
    // Removing a vine delays growth longer than adding one: three swap events pass and the fourth
    // may grow.
    m_skip = 3;
    RemoveVine(board, vine);
    for (size_t i = 0; i < m_roots.size(); ++i) {
        const THolder<CGameObjectBase> root = m_roots[i];
        // Diagonal neighbours count too: a root at column 4, row 4 is hit from column 5, row 5,
        // but not from column 6. If the removed vine was itself a root, its slot is already empty
        // here.
        if (!root || std::abs(root->column - vine->column) >= 2 || std::abs(root->row - vine->row) >= 2)
            continue;
        // Starting from 8, the eighth vine removed nearby brings the count to 0 and takes the root
        // as well.
        if (--m_rootHits[i] < 1) RemoveVine(board, root);
    }
}

void CWinesStrategy::Forget(const THolder<CGameObjectBase>& vine) {
    std::erase(m_vines, vine);
    std::erase(m_growing, vine);
    // A root goes once, by whichever path: a second removal would free the chip of a vine
    // grown on its cell since.
    for (THolder<CGameObjectBase>& root : m_roots) {
        // The slot is emptied rather than erased, so later roots keep their index into m_rootHits
        // and the loop in OnValueChanged can go on.
        if (root == vine) root.Reset();
    }
}

void CWinesStrategy::RemoveVine(CMatchBoard& board, const THolder<CGameObjectBase>& vine) {
    // The argument may refer to an element of a list that Forget changes, so a holder of its own
    // keeps the vine valid.
    const THolder<CGameObjectBase> held = vine;
    Forget(held);
    m_leaving.push_back(held);
    if (const CellHolder cell = held->GetCell()) {
        if (CTileBase* top = cell->TopTile()) top->EraseAttribute(kAttrPinned);
    }
    if (Instance_Base* movie = LiveInstance(held->movie)) {
        THolder<CActionBase> fly = MakeFly(held->movie, 1.0f, 2.0f, 1.0f, 0.0f);
        // Deletion is chained after the fade, so the movie stays on screen until the fade ends.
        fly->AddNextAction(THolder<CActionBase>(CDeleteAnimAction::Create(held->movie)));
        board.StartAction(fly);
        const ZelvEngine::WString& effect =
            held->definition ? held->definition->thirdName : ZelvEngine::WString();
        Instance_Movie* parent = LiveMovie(movie->GetParentHandle());
        if (!effect.empty() && parent) {
            // The effect is created in the vine's parent, not in the vine's own movie, which is
            // about to be deleted.
            const Handle_IMovie made = parent->CreateInstance(effect, MakeAnimName());
            if (Instance_Movie* m = LiveMovie(made)) {
                m->SetPosition(movie->GetX(), movie->GetY());
                m->SetPlaying(true);
                board.StartAction(THolder<CActionBase>(
                    CAnimationWaitAction::Create(made, ZelvEngine::WString(), true, true)));
            }
        }
    }
    PlaySoundEffect(u"Root Tile broken", false);
}
