#pragma once
// Two strategies that only dress a level. The background: a landscape behind the board, picked
// by the player's progress, in a gentle parallax with the board's view, with a night picture
// over it that darkens as the level runs. The effects: border pieces along bordered tiles, the
// highlight under the hovered cell, the hovered chip's own animation, the pulse of the hovered
// chip's resource icon, and the match sounds that rise with each cascade.

#include "game/board/MatchBoard.h"

class CBoardBackStrategy : public IBoardStrategy {
public:
    static QZ::THolder<CBoardBackStrategy> Create();

    void Start(CMatchBoard& board) override;
    void Update(CMatchBoard& board, float& step) override;

    // 1..5 by the level number and a draw of the 15-bit generator; 6 once 12 artefacts are found.
    static int32_t PickIndex(uint32_t levelNumber, uint32_t artefactsFound, int draw);
    // The night's opacity after time seconds; timeLimit is used in timed play only.
    static float NightOpacity(float time, bool untimed, float timeLimit);

    const ZelvEngine::Handle_IMovie& GetBack() const { return m_back; }
    const ZelvEngine::Handle_IMovie& GetNight() const { return m_night; }
    bool IsNightFixed() const { return m_nightFixed; }

    static constexpr float kNightPeriod = 320.0f;

private:
    CBoardBackStrategy() = default;

    ZelvEngine::Handle_IMovie m_back;
    ZelvEngine::Handle_IMovie m_night;
    float m_lastScale = 1.0f;
    float m_lastRegX = 0.0f, m_lastRegY = 0.0f;
    float m_backWidth = 0.0f, m_backHeight = 0.0f;
    bool m_nightFixed = false;
    float m_time = 0.0f;
};

class CBoardEffectStrategy : public IBoardStrategy {
public:
    static QZ::THolder<CBoardEffectStrategy> Create();
    ~CBoardEffectStrategy() override;

    void Start(CMatchBoard& board) override;
    void Update(CMatchBoard& board, float& step) override;
    void OnCellsEvent(CMatchBoard& board, int32_t state, int32_t column, int32_t row,
                      const CellList& cells) override;

    const ZelvEngine::Handle_IMovie& GetHighlight() const { return m_highlight; }
    const ZelvEngine::Handle_IMovie& GetPulsingIcon() const { return m_pulsingIcon; }
    int32_t GetCascade() const { return m_cascade; }

private:
    CBoardEffectStrategy() = default;

    CellHolder m_hoveredCell;
    ZelvEngine::Handle_IMovie m_hoveredChipMovie;
    ZelvEngine::Handle_IMovie m_highlight;
    int32_t m_cascade = 0;
    float m_hoverTime = 0.0f;
    ZelvEngine::Handle_IMovie m_topPanel;
    ZelvEngine::Handle_IMovie m_pulsingIcon;
};
