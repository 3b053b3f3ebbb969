#pragma once
// What the level screen's tests share: the screen rig over the test's library, the board's
// tables, a recording sound, a statistics strategy of the test's choosing and the player "P"
// on level 1. The tear-down closes the screens and puts every global it set back.

#include "BoardFixture.h"
#include "support/ScreenRig.h"

#include "game/board/GameScreen.h"
#include "game/core/FadeChanger.h"
#include "game/core/GameData.h"
#include "game/core/GameServices.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace BoardTest {

class LevelScreenTest : public ::testing::Test {
protected:
    // A fatal failure when the library cannot be read; the caller checks HasFatalFailure().
    void StartLevelScreens(const std::string& definitions, const std::string& meta,
                           BoardStrategyFactory statistics) {
        ASSERT_TRUE(StartInterface(rig.ui, definitions, meta));
        rig.OpenScreens();
        InstallTables();
        ClearChipContainerCache();
        SetGameSound(&sound);
        savedStatistics = GetBoardStrategyFactory(BoardStrategySlot::Statistics);
        SetBoardStrategyFactory(BoardStrategySlot::Statistics, statistics);
        statisticsReplaced = true;
        GetSettings() = CSettings();
        GetSettings().currentProfileName = u"P";
        GetCurrentProfile().levelNumber = 1;
    }
    void TearDown() override {
        rig.Stop();
        if (statisticsReplaced) SetBoardStrategyFactory(BoardStrategySlot::Statistics, savedStatistics);
        SetGameSound(nullptr);
        FadeChanger::ActiveFadeHandle() = Handle_IMovie();
        GetLevelData().Clear();
        GetGameData() = GameDataTables();
        GetSettings() = CSettings();
    }
    void Step(int count = 1) { rig.Step(count); }

    ZelvTest::ScreenRig rig;
    UserInterface& ui = rig.ui;
    std::unique_ptr<_ScreenMgr>& screens = rig.screens;
    RecordingSound sound;
    BoardStrategyFactory savedStatistics = nullptr;
    bool statisticsReplaced = false;
};

}  // namespace BoardTest
