/*
 * Keeps locked areas of the board shut until a matching key opens them. Start takes the cells
 * under each lock out of play, and from then on m_locks holds just the locks still closed. A lock
 * opens by a KeyUsed notification naming it, or by a key chip found directly above it once the
 * chips have stopped falling. Both ways go through OpenAndRemove and OpenLock, which frees the
 * cells and spreads to adjoining locks. When an opening animation ends, UpdateMoveLimits sends the
 * board new limits worked out from the remaining locks and the last reported player position.
 */
#include "game/board/KeyLockStrategy.h"

#include "engine/scene/InstanceMovie.h"
#include "game/core/FlyAction.h"
#include "game/core/GameServices.h"
#include "game/core/SceneActions.h"
#include "game/core/StandardActions.h"

#include <algorithm>

using QZ::THolder;
using QZ::TPoint;
using ZelvEngine::Handle_IMovie;
using ZelvEngine::Instance_Base;
using ZelvEngine::Instance_Movie;

namespace {

// A missing definition gives -1, which PlayObstacleSound ignores.
int32_t KindOf(const ObjectDef* definition) {
    return definition ? static_cast<int32_t>(definition->kind) : -1;
}

// Covers the lock's whole span and skips positions without a cell. A lock at column 3, row 5 that
// is 2 wide and 1 high visits (3,5) and (4,5).
template <class F>
void ForEachCell(CMatchBoard& board, const CGameObjectBase& lock, F f) {
    for (int32_t c = lock.column; c < lock.column + lock.SpanWidth(); ++c) {
        for (int32_t r = lock.row; r < lock.row + lock.SpanHeight(); ++r) {
            if (const CellHolder cell = board.GetCell(c, r)) f(*cell);
        }
    }
}

}  // namespace

THolder<CKeyLockStrategy> CKeyLockStrategy::Create() {
    return THolder<CKeyLockStrategy>(new CKeyLockStrategy());
}

void CKeyLockStrategy::Start(CMatchBoard& board) {
    m_locks = board.GetObjectsWithAttribute(kAttrLock);
    for (const auto& lock : m_locks) OccupyLock(board, *lock);
    UpdateMoveLimits(THolder<CMatchBoard>(&board));
}

void CKeyLockStrategy::OccupyLock(CMatchBoard& board, const CGameObjectBase& lock) {
    ForEachCell(board, lock, [&](CCellBase& cell) {
        // Read before SetInPlay, so the overlay's visibility follows the state the cell had before
        // it was locked.
        const bool active = cell.IsActive();
        cell.SetInPlay(false);
        cell.busy = true;
        cell.SetChip(THolder<CChipBase>());
        cell.floorMarker = kLockedFloorMarker;
        if (Instance_Base* movie = LiveInstance(lock.movie)) {
            cell.AddOverlay(lock.movie);
            movie->SetVisible(active);
        }
    });
}

void CKeyLockStrategy::OnValueChanged(CMatchBoard& board, int32_t id, int32_t, float, const CellPair& extra) {
    if (id == ViewMoved) {
        // A position of (0,0) is ignored and the last known one is kept.
        if (extra != CellPair(0, 0)) m_player = extra;
    } else if (id == ChipsFalling) {
        // Each new fall restarts the count, so the locks are checked on the tenth Update after the
        // last report.
        m_countdown = 10;
    } else if (id == KeyUsed) {
        for (size_t i = 0; i < m_locks.size(); ++i) {
            // Only the lock's own column and row count, not the other cells it spans; a key aimed
            // elsewhere changes nothing here.
            if (m_locks[i]->column != extra.x || m_locks[i]->row != extra.y) continue;
            AnimateOpening(board, *m_locks[i], Handle_IMovie());
            OpenAndRemove(board, i);
            return;
        }
    }
}

void CKeyLockStrategy::OpenAndRemove(CMatchBoard& board, size_t index) {
    // This holder keeps the lock alive once erase drops the list's own. The erase must come before
    // OpenLock, which would otherwise find this lock in m_locks as its own neighbour at distance
    // 0.
    const THolder<CGameObjectBase> lock = m_locks[index];
    m_locks.erase(m_locks.begin() + static_cast<std::ptrdiff_t>(index));
    PlayObstacleSound(KindOf(lock->definition));
    OpenLock(board, lock);
}

void CKeyLockStrategy::Update(CMatchBoard& board, float&) {
    if (m_countdown < 1) return;
    if (--m_countdown != 0) return;
    for (size_t i = 0; i < m_locks.size(); ++i) {
        if (TryOpenWithKeyChip(board, *m_locks[i])) {
            // Removing a lock shifts the indexes, so the loop ends here and one countdown opens at
            // most one lock directly.
            OpenAndRemove(board, i);
            return;
        }
    }
}

// Looks along the row just above the lock, from left to right. The first key chip found decides
// the result, even if a matching one lies further right.
bool CKeyLockStrategy::TryOpenWithKeyChip(CMatchBoard& board, const CGameObjectBase& lock) {
    for (int32_t i = 0; i < lock.SpanWidth(); ++i) {
        const CellHolder cell = board.GetCell(lock.column + i, lock.row - 1);
        const THolder<CChipBase> chip = cell ? cell->GetChip() : THolder<CChipBase>();
        if (!chip || !chip->HasAttribute(kAttrEffectLayer)) continue;
        const bool match = KindOf(chip->definition) == KindOf(lock.definition);
        // A key of another kind is used up, but the lock stays closed and in sight.
        AnimateOpening(board, lock, chip->movie, match);
        cell->SetChip(THolder<CChipBase>());
        // On a match OpenLock sets this state itself.
        if (!match) board.SetBoardState(kStateCellAction);
        return match;
    }
    return false;
}

void CKeyLockStrategy::OpenLock(CMatchBoard& board, const THolder<CGameObjectBase>& lock) {
    // The opened lock stays among the board's objects: marked as one no key item opens, so a
    // key aimed at it is refused and stays in the panel rather than being used up for nothing.
    lock->InsertAttribute(kAttrPinned);
    ForEachCell(board, *lock, [&](CCellBase& cell) {
        cell.SetInPlay(true);
        cell.busy = false;
        cell.floorMarker = 0;
        cell.RemoveOverlay(lock->movie);
    });
    std::vector<THolder<CGameObjectBase>> neighbours;
    for (auto it = m_locks.begin(); it != m_locks.end();) {
        const int32_t dc = (*it)->column - lock->column, dr = (*it)->row - lock->row;
        // Compares the locks' own positions, not their spans: offset (1,0) gives 1 and joins,
        // (1,1) gives 2 and does not. Neighbours leave m_locks before the recursion below, so no
        // lock is opened twice and the chain ends.
        if (dc * dc + dr * dr <= 1) {
            neighbours.push_back(*it);
            it = m_locks.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& next : neighbours) {
        OpenLock(board, next);
        AnimateOpening(board, *next, Handle_IMovie());
    }
    board.SetBoardState(kStateCellAction);
}

// An empty key handle skips the flight, as for a KeyUsed opening or a neighbour. With opening
// false the key still flies, but the lock neither plays nor comes to the front.
void CKeyLockStrategy::AnimateOpening(CMatchBoard& board, const CGameObjectBase& lock,
                                      const Handle_IMovie& key, bool opening) {
    Instance_Base* lockMovie = LiveInstance(lock.movie);
    if (lockMovie && opening) lockMovie->MoveToFront();
    if (Instance_Base* keyMovie = LiveInstance(key)) {
        if (Instance_Movie* parent = keyMovie->GetParent()) {
            // A clone flies in place of the key, so the caller can empty the cell at once; the
            // delete action chained below removes it after the flight.
            const Handle_IMovie clone = parent->CreateCloneInstance(key, keyMovie->GetName() + u"_clone");
            if (Instance_Base* made = LiveInstance(clone)) {
                made->MoveToFront();
                const TPoint<float> from(made->GetX(), made->GetY());
                const TPoint<float> to =
                    lockMovie ? TPoint<float>(lockMovie->GetX(), lockMovie->GetY()) : from;
                THolder<CActionBase> fly(CFlyAction::Create(
                    clone, 1.5f, DoLineStrategy<TPoint<float>>::Create(from, to),
                    DoNothingStrategy<TPoint<float>>::Create(), DoNothingStrategy<float>::Create(),
                    DoLineStrategy<float>::Create(1.0f, 0.0f)));
                fly->AddNextAction(THolder<CActionBase>(CDeleteAnimAction::Create(clone)));
                board.StartAction(fly);
            }
        }
    }
    if (!opening || !lockMovie) return;
    THolder<CActionBase> play(CAnimationWaitAction::Create(lock.movie, ZelvEngine::WString(), true, true));
    // The limits change only after the animation, by which time the opened locks have left
    // m_locks.
    play->AddNextAction(THolder<CActionBase>(CExecuteAction1<THolder<CMatchBoard>>::Create(
        THolder<CMatchBoard>(&board), QZ::MakeMethodDelegate1(this, &CKeyLockStrategy::UpdateMoveLimits))));
    board.StartAction(play);
}

void CKeyLockStrategy::UpdateMoveLimits(THolder<CMatchBoard> board) {
    if (!board) return;
    if (m_locks.empty()) {
        for (int32_t a = 0; a < 4; ++a) board->SetValue(MoveLimits, a, 0.0f);
        return;
    }
    // Narrows each side to the nearest lock around the player. With width 20, the player at x 5
    // and vertical locks at columns 3, 12 and 15, right goes from 18 to 12 and left from 0 to 3. A
    // lock level with the player limits neither side.
    int32_t top = 0, left = 0, right = board->GetWidth() - 2, bottom = board->GetHeight() - 2;
    for (const auto& lock : m_locks) {
        if (lock->HasAttribute(kAttrVerticalLock)) {
            const int32_t x = lock->column;
            if (x < m_player.x && x > left) left = x;
            if (x > m_player.x && x < right) right = x;
        } else {
            const int32_t y = lock->row;
            if (y < m_player.y && y > top) top = y;
            if (y > m_player.y && y < bottom) bottom = y;
        }
    }
    // The index order is top, right, bottom, left.
    board->SetValue(MoveLimits, 0, static_cast<float>(top));
    board->SetValue(MoveLimits, 1, static_cast<float>(right));
    board->SetValue(MoveLimits, 2, static_cast<float>(bottom));
    board->SetValue(MoveLimits, 3, static_cast<float>(left));
}

void CKeyLockStrategy::PlayObstacleSound(int32_t kind) {
    static constexpr const char16_t* kSounds[4] = {u"Obstacle-Gate opened", u"Obstacle-Bur removed",
                                                   u"Obstacle-River crossed", u"Obstacle-Stone wall removed"};
    if (kind >= 0 && kind < 4) PlaySoundEffect(kSounds[kind], false);
}
