#pragma once
// The results of a won level in the real game, once they have played out to their OK button.

#include "game/board/GameScreen.h"
#include "game/screens/LevelResultsScreens.h"
#include "support/GameRun.h"

namespace ZelvTest {

// The level screen's results screen once its last phase has come; null when it does not come
// within `limit` steps.
inline LevelStatisticsScreen* PlayedOutResults(GameRun& run, GameScreen& level, int limit = 60 * 30) {
    LevelStatisticsScreen* results = nullptr;
    const bool done = run.StepUntil(
        [&] {
            results =
                ZelvEngine::instance_cast<LevelStatisticsScreen>(LiveInstance(level.GetResultsScreen()));
            return results && results->GetPhase() == LevelStatisticsScreen::kPhaseDone;
        },
        limit);
    return done ? results : nullptr;
}

}  // namespace ZelvTest
