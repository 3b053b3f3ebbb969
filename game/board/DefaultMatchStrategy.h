#pragma once
// The match rules: which cells may be selected and swapped, runs of three or more equal chips,
// the resolve pass (collect, hit tiles, fall, refill), the chip kinds drawn, and the idle watch:
// 5 s without a match looks for a possible move and sends a tidal wave over a board that has none; 10 s shows
// a hint on one.

#include "game/board/MatchBoard.h"

class CDefaultMatchStrategy : public IMatchStrategy {
public:
    static QZ::THolder<CDefaultMatchStrategy> Create();

    void FindMatches(CMatchBoard& board, CellList& cells) override;
    void ResolveMatches(CMatchBoard& board, CellList& cells) override;
    QZ::THolder<CChipBase> CreateChip(CMatchBoard& board) override;
    bool IsCellSelectable(CMatchBoard& board, const CellHolder& cell) override;
    bool CanSwap(CMatchBoard& board, const CellHolder& a, const CellHolder& b) override;
    int32_t RandomChipKind(CMatchBoard& board, int32_t column, int32_t row) override;
    void Update(CMatchBoard& board, float& step) override;
    void FindPossibleMoves(CMatchBoard& board, CellList& cells) override;
    void SetEnabled(bool on) override { m_enabled = on; }
    void SetIdleHintEnabled(bool on) override { m_idleHint = on; }
    bool IsIdleHintEnabled() const { return m_idleHint; }

    bool IsCellMatchable(CMatchBoard& board, const CCellBase* cell) const;
    static bool CanFall(const CCellBase* cell);
    void RemoveMatched(CMatchBoard& board, CellList& cells);
    void DropChips(CMatchBoard& board);
    void RefillEmptyCells(CMatchBoard& board);
    void ShowHint(CMatchBoard& board);
    void OnNoMoreMoves(CMatchBoard& board);

    float GetIdleTime() const { return m_idle; }
    const CellList& GetPossibleMoves() const { return m_moves; }
    const QZ::THolder<CActionBase>& GetHintAction() const { return m_hint; }
    // The two cells the last hint was shown on.
    const CellList& GetHintCells() const { return m_hintCells; }

protected:
    CDefaultMatchStrategy() = default;
    // One draw from the current profile's chip kinds, by the engine's generator.
    virtual int32_t RandomKind();

private:
    bool m_enabled = true;
    bool m_idleHint = true;
    QZ::THolder<CActionBase> m_hint;
    CellList m_moves;
    float m_idle = 0.0f;
    CellList m_hintCells;
};
