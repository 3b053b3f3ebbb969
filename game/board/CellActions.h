#pragma once
// The actions that move chips on the board and change its cells: the pulse of the selected chip,
// a swap, a fall, the collection of matched chips, a hit on a tile and a new chip dropping in.
// Each marks its cells busy while it runs (the rules never touch a busy cell) and, except the
// pulse and a tile hit, asks the board for the next resolve pass when it stops: that hand-over
// is what makes cascades. Counts and busy flags change in Start and Stop, so an action stopped
// early (the board cleared) undoes them too.

#include "engine/core/HandleTable.h"
#include "game/board/MatchBoard.h"
#include "game/core/Action.h"

// Pulses the chip of a cell until someone marks it finished.
class CDefaultSelectCellAction : public CActionBase {
public:
    static QZ::THolder<CDefaultSelectCellAction> Create(const CellHolder& cell);
    void Start() override;
    void Update(float elapsed) override;
    void Stop() override;

private:
    explicit CDefaultSelectCellAction(const CellHolder& cell);
    CellHolder m_cell;
    QZ::THolder<CChipBase> m_chip;
    float m_time = 0.0f;
};

// Exchanges the chips of two neighbours (0.3 s), or shows them crossing over and back (0.45 s).
class CCellSwapAction : public CActionBase {
public:
    static QZ::THolder<CCellSwapAction> Create(CMatchBoard* board, const CellHolder& a, const CellHolder& b,
                                               bool back);
    void Start() override;
    void Update(float elapsed) override;
    void Stop() override;

private:
    CCellSwapAction(CMatchBoard* board, const CellHolder& a, const CellHolder& b, bool back);
    bool m_back;
    float m_elapsed = 0.0f;
    float m_duration;
    CellHolder m_a, m_b;
    QZ::THolder<CChipBase> m_chipA, m_chipB;
    QZ::THolder<CMatchBoard> m_board;
};

// Moves the chip of source into target at Start and shows it travelling there in 0.2 s.
class CFallCellAction : public CActionBase {
public:
    static QZ::THolder<CFallCellAction> Create(CMatchBoard* board, const CellHolder& source,
                                               const CellHolder& target);
    void Start() override;
    void Update(float elapsed) override;
    void Stop() override;

private:
    CFallCellAction(CMatchBoard* board, const CellHolder& source, const CellHolder& target);
    float m_elapsed = 0.0f;
    float m_duration = 0.2f;
    CellHolder m_source, m_target;
    QZ::THolder<CChipBase> m_chip;
    QZ::THolder<CMatchBoard> m_board;
};

// Collects the chips of the cells: reports each one's resource at Start, fades them out in
// 0.2 s and empties the cells at Stop.
class CGetCellAction : public CActionBase {
public:
    static QZ::THolder<CGetCellAction> Create(CMatchBoard* board, const CellList& cells);
    void Start() override;
    void Update(float elapsed) override;
    void Stop() override;
    const CellList& GetCells() const { return m_cells; }

private:
    CGetCellAction(CMatchBoard* board, const CellList& cells);
    float m_elapsed = 0.0f;
    float m_duration = 0.2f;
    CellList m_cells;
    QZ::THolder<CMatchBoard> m_board;
};

// One hit on the top tile of a cell. A tile that survives shows its next frame and the action
// ends at once; a broken tile is replaced by its break effect, which the action waits for (at
// most 3.3 s).
class CGetTileAction : public CActionBase {
public:
    static QZ::THolder<CGetTileAction> Create(CMatchBoard* board, const CellHolder& cell);
    void Start() override;
    void Update(float elapsed) override;
    void Stop() override;
    const ZelvEngine::Handle_IMovie& GetBreakEffect() const { return m_breakEffect; }

private:
    CGetTileAction(CMatchBoard* board, const CellHolder& cell);
    void Break(CCellBase& cell);

    ZelvEngine::Handle_IMovie m_breakEffect;
    QZ::THolder<CMatchBoard> m_board;
    ZelvEngine::Handle_IMovie m_particles;
    float m_elapsed = 0.0f;
    float m_duration = 3.3f;
    QZ::THolder<CTileBase> m_tile;
    CellHolder m_cell;
};

// Puts a new chip into a cell and drops it in from above in 0.3 s.
class CNewCellAction : public CActionBase {
public:
    static QZ::THolder<CNewCellAction> Create(CMatchBoard* board, const CellHolder& cell,
                                              QZ::THolder<CChipBase> chip);
    void Start() override;
    void Update(float elapsed) override;
    void Stop() override;

private:
    CNewCellAction(CMatchBoard* board, const CellHolder& cell, QZ::THolder<CChipBase> chip);
    float m_elapsed = 0.0f;
    float m_duration = 0.3f;
    CellHolder m_cell;
    QZ::THolder<CChipBase> m_chip;
    QZ::THolder<CMatchBoard> m_board;
};
