#pragma once
// Creeping vines: game objects that hold the chip of their cell with a root tile. A match
// through the chip hits the tile; when it breaks the vine goes. After player moves the growing
// vines spread onto a neighbouring chip, with pauses after each growth and removal. Roots
// ("root_9") go only after eight vines around them have gone. A board without moves and more
// than ten live growing vines loses the level.

#include "game/board/MatchBoard.h"

#include <vector>

class CWinesStrategy : public IBoardStrategy {
public:
    static QZ::THolder<CWinesStrategy> Create();

    void Start(CMatchBoard& board) override;
    void OnCellsEvent(CMatchBoard& board, int32_t state, int32_t column, int32_t row,
                      const CellList& cells) override;
    void OnValueChanged(CMatchBoard& board, int32_t id, int32_t arg, float value,
                        const CellPair& extra) override;

    void AttachVine(CMatchBoard& board, const QZ::THolder<CGameObjectBase>& vine);
    void RemoveVine(CMatchBoard& board, const QZ::THolder<CGameObjectBase>& vine);

    const std::vector<QZ::THolder<CGameObjectBase>>& GetVines() const { return m_vines; }
    const std::vector<QZ::THolder<CGameObjectBase>>& GetGrowing() const { return m_growing; }
    const std::vector<int32_t>& GetRootHits() const { return m_rootHits; }
    int32_t GetSkip() const { return m_skip; }

    static constexpr int32_t kRootTileKind = 14;
    static constexpr int32_t kLossVineCount = 10;

private:
    CWinesStrategy() = default;
    void Forget(const QZ::THolder<CGameObjectBase>& vine);

    std::vector<QZ::THolder<CGameObjectBase>> m_vines;
    std::vector<QZ::THolder<CGameObjectBase>> m_roots;  // emptied entries stay, parallel to the hits
    std::vector<QZ::THolder<CGameObjectBase>> m_growing;
    std::vector<int32_t> m_rootHits;
    int32_t m_skip = 0;
    // Removed vines live on while they fly away: their movie goes with them.
    std::vector<QZ::THolder<CGameObjectBase>> m_leaving;
};
