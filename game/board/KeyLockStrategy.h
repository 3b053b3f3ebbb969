#pragma once
// Locked obstacles: gates, burs, rivers and stone walls standing on the board as game objects.
// A closed lock takes its cells out of play and bounds what the view may show. A key chip of
// its kind coming to rest in the row above it, or a key item used on it, opens it, and with it
// every lock next to it.

#include "game/board/MatchBoard.h"

#include <vector>

class CKeyLockStrategy : public IBoardStrategy {
public:
    static QZ::THolder<CKeyLockStrategy> Create();

    void Start(CMatchBoard& board) override;
    void Update(CMatchBoard& board, float& step) override;
    void OnValueChanged(CMatchBoard& board, int32_t id, int32_t arg, float value,
                        const CellPair& extra) override;

    void UpdateMoveLimits(QZ::THolder<CMatchBoard> board);
    static void PlayObstacleSound(int32_t kind);

    const std::vector<QZ::THolder<CGameObjectBase>>& GetLocks() const { return m_locks; }

    static constexpr int32_t kLockedFloorMarker = 3;

private:
    CKeyLockStrategy() = default;
    void OccupyLock(CMatchBoard& board, const CGameObjectBase& lock);
    bool TryOpenWithKeyChip(CMatchBoard& board, const CGameObjectBase& lock);
    void OpenLock(CMatchBoard& board, const QZ::THolder<CGameObjectBase>& lock);
    // opening false: only the key flies, the lock stays as it stands.
    void AnimateOpening(CMatchBoard& board, const CGameObjectBase& lock, const ZelvEngine::Handle_IMovie& key,
                        bool opening = true);
    void OpenAndRemove(CMatchBoard& board, size_t index);

    std::vector<QZ::THolder<CGameObjectBase>> m_locks;
    int32_t m_countdown = 0;
    CellPair m_player;
};
