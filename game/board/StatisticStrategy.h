#pragma once
// The score and the end of a level: resource counters with their icons in the top panel, the
// clock in the left panel, the zoom meter with its three flowers in the bottom panel. Every
// collected chip's resources fly to their counter; long runs of one resource give bonus
// resources and explode their neighbours. The clock loses the level at its limit; the level is
// won once every pending goal has been raised (only "all map pieces found"). A won level's
// results, time bonus and bonus goals go into the level statistics.

#include "game/board/MatchBoard.h"

#include <cstdint>
#include <unordered_set>
#include <vector>

class CBoardStatisticStrategy : public IBoardStrategy {
public:
    static constexpr int32_t kKindCount = 3;

    // host: the level screen's movie with "TopPanel", "BottomPanel" and "LeftPanel".
    static QZ::THolder<CBoardStatisticStrategy> Create(const ZelvEngine::Handle_IMovie& host);
    ~CBoardStatisticStrategy() override;

    void Start(CMatchBoard& board) override;
    void Update(CMatchBoard& board, float& step) override;
    void OnCellsEvent(CMatchBoard& board, int32_t state, int32_t column, int32_t row,
                      const CellList& cells) override;
    void OnValueChanged(CMatchBoard& board, int32_t id, int32_t arg, float value,
                        const CellPair& extra) override;
    void OnLevelComplete(CMatchBoard& board, LevelStatistics& statistics) override;

    // Shows owned + collected of a kind in its counters; reports when every goal is met.
    void RefreshResource(int32_t kind);
    // Fill 0..1 of the zoom meter: flowers, stage and the frame the meter glides to.
    void SetMeter(float fill);

    const std::vector<float>& GetCollected() const { return m_collected; }
    float GetElapsed() const { return m_elapsed; }
    int32_t GetMeterStage() const { return m_meterStage; }
    int32_t GetFullMeters() const { return m_fullMeters; }
    float GetMeterFrameTarget() const { return m_meterTarget; }
    float GetMeterFrameShown() const { return m_meterShown; }
    bool IsFlowerOn(int32_t index) const { return m_flowersOn.at(static_cast<size_t>(index)); }
    uint32_t GetSpecialBonusCount() const { return m_specialBonusCount; }
    const ZelvEngine::WString& GetMusic() const { return m_music; }

private:
    explicit CBoardStatisticStrategy(const ZelvEngine::Handle_IMovie& host);

    void FlyResource(CMatchBoard& board, int32_t kind, const CellPair& cell);
    void AddRunBonus(int32_t type, CMatchBoard& board, const CellList& run);
    void BurstChip(CMatchBoard& board, const CellHolder& cell);
    void Explode(CMatchBoard& board, const CellList& cells);
    void SetFlower(int32_t index, bool on);
    void SetMeterStage(int32_t stage);
    void ShowFrozenClock();
    void ShowLevelComplete(CMatchBoard& board);
    void ShowLevelLost(CMatchBoard& board);
    void FadeOutMusic();
    // The level's goal for a kind; 0 for a kind the level names no goal for.
    float Goal(int32_t kind) const;
    float TimeLimit() const;

    ZelvEngine::WString m_music;
    uint32_t m_specialBonusCount = 0;
    int32_t m_kindCount = kKindCount;
    std::vector<ZelvEngine::WString> m_counterPaths;
    ZelvEngine::Handle_IMovie m_host;
    ZelvEngine::Handle_IMovie m_topPanel, m_bottomPanel, m_leftPanel;
    ZelvEngine::Handle_IMovie m_clock;
    ZelvEngine::Handle_IMovie m_sector;
    std::vector<float> m_collected;
    std::vector<bool> m_flowersOn;
    int32_t m_meterStage = 0;
    ZelvEngine::Handle_IMovie m_zoomMeter;
    bool m_untimed = false;
    float m_elapsed = 0.0f;
    float m_clockRate = 1.0f;
    float m_meterShown = 0.0f, m_meterTarget = 0.0f;
    std::unordered_set<int32_t> m_pendingGoals;
    std::vector<float> m_owned;
    int32_t m_fullMeters = 0;
    ZelvEngine::Handle_IMovie m_meterStar;
    bool m_busy = false;
    QZ::THolder<CMatchBoard> m_board;
};
