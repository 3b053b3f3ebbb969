#pragma once
// The two dialogs over a finished level. The results screen ("LevelCompleteScreen") counts the
// level's resources up in five timed phases (resources, time bonus, map pieces found, bonus
// goals, then the OK button); a press makes the rest play out at once, and OK leads on to the
// story when an artefact was found, else to the island. The lost screen offers the island or a
// replay. Closing either closes the level screen under it.

#include "engine/ui/Screen.h"
#include "framework/Point.h"
#include "game/board/GameScreen.h"
#include "game/core/Action.h"
#include "game/core/GameClass.h"
#include "game/core/Settings.h"

#include <cstdint>
#include <vector>

class CButtonControl;

class LevelStatisticsScreen : public ZelvEngine::Screen, public ILevelStatisticsScreen {
    GAME_DECLARE_CLASS(LevelStatisticsScreen)

    // The count-up's phases, in order; each but the last ends when its time is up.
    enum Phase : int32_t {
        kPhaseWaiting = 0,     // no statistics yet
        kPhaseResources = 1,   // the collected resources count up
        kPhaseTimeBonus = 2,   // the time left is added (skipped in untimed play)
        kPhaseMapPieces = 3,   // the map pieces found are revealed
        kPhaseBonusGoals = 4,  // each bonus goal multiplies the amounts
        kPhaseDone = 5,        // the final amounts and the OK button
    };

    static constexpr float kStep = 1.0f / 60.0f;

    LevelStatisticsScreen() = default;

    // Once, right after the level screen opened it; phase 1 starts.
    void SetStatistics(const LevelStatistics& statistics) override;
    void SetLevelNumber(int32_t number) override { m_levelNumber = number; }

    void Update() override;
    void Close(bool okButton) override;
    void OnShow() override;
    void OnButtonClick(ZelvEngine::Button* button) override;
    void OnStart(const ZelvEngine::Handle_IMovie& movie) override;
    void OnMouseDown(const ZelvEngine::Handle_IMovie& movie, int32_t button) override;
    void OnMouseEnter(const ZelvEngine::Handle_IMovie& movie) override;
    void OnMouseLeave(const ZelvEngine::Handle_IMovie& movie) override;
    void OnKeyDown(const ZelvEngine::Handle_IMovie& movie, uint32_t key) override;

    void ShowResources(float first, float second, float third);
    void StarBurst(const ZelvEngine::WString& textName);
    void RevealMapPiece();
    void ShowNextBonusGoal();

    Phase GetPhase() const { return m_phase; }
    float GetPhaseDuration() const { return m_phaseDuration; }
    bool IsMapPieceFound() const { return m_mapPieceFound; }
    int32_t GetShownPieces() const { return m_shownPieces; }
    int32_t GetShownGoals() const { return m_shownGoals; }
    const std::vector<float>& GetBaseAmounts() const { return m_baseAmounts; }
    const LevelStatistics& GetStatistics() const { return m_statistics; }

private:
    // The panel's layout for the record's goals and resources, once both are known.
    void LayoutPanel();
    void PlayLooping(const ZelvEngine::WString& sound);
    // The amount shown of resource i with the time bonus counted in by `bonus` (0..1); an
    // amount the level did not collect stays 0.
    float WithBonus(size_t i, float bonus) const;
    void NextPhase();
    ZelvEngine::Instance_Movie* Panel() const;

    CActionWorker m_worker;
    bool m_mapPieceFound = false;
    int32_t m_piecesCounter = 0;
    int32_t m_shownPieces = 0;
    int32_t m_shownGoals = 0;
    LevelStatistics m_statistics;  // a copy: the board that holds the record closes with us
    Phase m_phase = kPhaseWaiting;
    float m_phaseTime = 0.0f;
    float m_phaseDuration = 1.0f;
    CButtonControl* m_okButton = nullptr;
    ZelvEngine::Handle_IMovie m_okHandle;
    ZelvEngine::Handle_IMovie m_panel;
    ZelvEngine::Handle_IMovie m_lastIcon;
    std::vector<ZelvEngine::Handle_IMovie> m_icons;
    std::vector<float> m_baseAmounts;
    bool m_helpShown = false;
    float m_helpTime = 0.0f;
    ZelvEngine::Handle_IMovie m_helpSource, m_helpTip;
    QZ::TPoint<float> m_rowStart;
    int32_t m_resourceKinds = 0;
    bool m_shown = false, m_laidOut = false, m_skipped = false;
    int32_t m_levelNumber = -1;  // -1: the one before the profile's
};

class LevelLostScreen : public ZelvEngine::Screen {
    GAME_DECLARE_CLASS(LevelLostScreen)

    LevelLostScreen() = default;

    void OnStart(const ZelvEngine::Handle_IMovie& movie) override;
    void OnShow() override;
    void OnButtonClick(ZelvEngine::Button* button) override;
    // keepLevel: a replay has opened the next level screen already.
    void Close(bool keepLevel) override;

private:
    ZelvEngine::Handle_IMovie m_mapButton, m_replayButton;
};
