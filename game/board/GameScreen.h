#pragma once
// The screen a level is played on: it picks the level, sets the five chip kinds the level draws
// from, builds the match board with its rules and board strategies, drives it once per step,
// turns presses and drags into selections and swaps, opens the in-game menu, and once the level
// is over and every board action has finished, opens the results or the lost screen.

#include "engine/ui/Screen.h"
#include "framework/Point.h"
#include "game/board/MatchBoard.h"
#include "game/core/GameClass.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

// The board strategies in the order every board notification reaches them. Each slot's factory
// is listed in GameScreen.cpp; a slot whose factory is set to null is left out.
// clang-format off
enum class BoardStrategySlot : int32_t {
    Effect, Move, Fire, MapPieces, KeyLock, Statistics, Map, Back, Bonus, Help, Vines, Count
};
// clang-format on
using BoardStrategyFactory = QZ::THolder<IBoardStrategy> (*)(const ZelvEngine::Handle_IMovie& screen);
void SetBoardStrategyFactory(BoardStrategySlot slot, BoardStrategyFactory factory);
BoardStrategyFactory GetBoardStrategyFactory(BoardStrategySlot slot);

// Shows a number with the digit movies "n0".."n9" in the slots prefix + "1" and prefix + "2"
// (the tens in slot 1); a one-digit number in slot 1; 0 shows nothing.
void SetBitmapNumber(ZelvEngine::Instance_Movie* movie, const ZelvEngine::WString& prefix, int32_t number);

// The five chip kinds of a level for a profile's unlocked items: per resource type the item
// chip of the largest amount, free entries filled from the kinds 13..15, then 3 or 4 and the
// three of 13..15; "Stage1_1" always draws 4, 5, 8, 13, 14. Uses the 15-bit generator.
std::vector<uint32_t> BuildChipKinds(const std::set<uint32_t>& unlockedItems, const std::string& stage);

// What the level screen hands a results screen: the level's record, to be copied (the board
// that holds it goes with the level screen).
class ILevelStatisticsScreen {
public:
    virtual ~ILevelStatisticsScreen() = default;
    virtual void SetStatistics(const LevelStatistics& statistics) = 0;
    // The number of the level just played, as the level screen showed it.
    virtual void SetLevelNumber(int32_t /*number*/) {}
};

class GameScreen : public ZelvEngine::Screen {
    GAME_DECLARE_CLASS(GameScreen)

    GameScreen();
    ~GameScreen() override;

    void Init(const ZelvEngine::WString& name) override;
    void Update() override;
    void Close(bool okButton) override;
    void OnShow() override;
    void OnMessage(const ZelvEngine::WString& name, const ZelvEngine::WString& value) override;
    void OnButtonClick(ZelvEngine::Button* button) override;

    void OnStart(const ZelvEngine::Handle_IMovie& movie) override;
    void OnMouseDown(const ZelvEngine::Handle_IMovie& movie, int32_t button) override;
    void OnMouseUp(const ZelvEngine::Handle_IMovie& movie, int32_t button) override;
    void OnKeyDown(const ZelvEngine::Handle_IMovie& movie, uint32_t key) override;

    void CreateBoard();
    void CheckDrag();
    // Opens the in-game menu while the level runs; ResumeFromMenu gives the board back the lock
    // the menu found.
    void OpenMenu();
    void ResumeFromMenu();

    CMatchBoard* GetBoard() const { return m_board.Get(); }
    const std::string& GetStageName() const { return m_stageName; }
    const ZelvEngine::Handle_IMovie& GetResultsScreen() const { return m_results; }
    bool IsEnding() const { return m_ending; }
    int32_t GetArmedPowerUp() const { return m_armedPowerUp; }

private:
    // The pointer relative to the interface root.
    QZ::TPoint<float> MousePosition() const;
    void FinishLevel();
    // A popup that takes the mouse over the running level holds the board while it is there
    // (the menu holds it itself): the clock must not run while no move can be made.
    void HoldUnderPopup(CMatchBoard& board);
    ZelvEngine::Instance_Base* FindInScreen(const ZelvEngine::WString& path) const;

    QZ::TPoint<float> m_dragOrigin;
    QZ::THolder<CMatchBoard> m_board;
    int32_t m_armedPowerUp = 0;
    bool m_ending = false;
    std::string m_stageName;
    ZelvEngine::Handle_IMovie m_results;
    bool m_finished = false;  // the end of the level was applied once
    bool m_menuOpen = false;
    bool m_popupHold = false;  // the board is held for a popup over the level
};
