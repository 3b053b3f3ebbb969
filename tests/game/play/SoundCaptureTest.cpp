// A measurement, not a check: "Stage1_40" played in real time for 45 s with a swap every 1.7 s,
// so that what the mixer wrote during cascades can be read afterwards. Runs only when
// ZELV_SOUND_CAPTURE is set (to 1, or to the name of another level to play), best with a
// release build and the disk audio driver:
//   SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=out.raw ZELV_SOUND_CAPTURE=1
//     build/rel/tests/test_play --gtest_filter='SoundCapture.*'
//   sox -t raw -r 44100 -e signed -b 16 -c 2 out.raw -n stats
// (the sound layer opens 16-bit stereo at 44,100 Hz).

#include "MoveFinder.h"
#include "PlayRun.h"

#include "engine/audio/Audio.h"
#include "game/board/BoardHelpStrategy.h"
#include "game/board/GameScreen.h"
#include "game/board/MatchBoard.h"
#include "game/core/SceneActions.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

using namespace PlayTest;

namespace {

class SoundCapture : public PlayFixture {
protected:
    // A hint waiting for its "Ok" is answered as a player would.
    bool AnswerHint(CMatchBoard& board) {
        for (const auto& strategy : board.GetStrategies()) {
            auto* help = dynamic_cast<CBoardHelpStrategy*>(strategy.Get());
            auto* hint = help ? LiveMovie(help->GetHintMovie()) : nullptr;
            auto* ok = hint ? instance_cast<Instance_Movie>(hint->FindChild(u"Ok")) : nullptr;
            if (ok && dynamic_cast<CWaitMouseAction*>(ok->GetEventHandler())) {
                run->Click(ok);
                return true;
            }
        }
        return false;
    }
    void SetUp() override {
        const char* asked = std::getenv("ZELV_SOUND_CAPTURE");
        if (!asked || !*asked) GTEST_SKIP() << "a measurement: set ZELV_SOUND_CAPTURE to run it";
        startLevel = std::string(asked).rfind("Stage", 0) == 0 ? asked : "Stage1_40";
        PlayFixture::SetUp();
    }
};

TEST_F(SoundCapture, SwapsOnALateLevelInRealTime) {
    if (IsSkipped()) return;
    auto level = [&] { return instance_cast<GameScreen>(run->Find(u"GameScreen")); };
    ASSERT_TRUE(
        run->StepUntil([&] { return level() && level()->GetBoard() && run->Settled(u"GameScreen"); }, 900));
    MoveFinder finder;
    constexpr long kStepsPerSwap = 102;  // 1.7 s
    constexpr long kSteps = 45 * 60;
    const auto start = std::chrono::steady_clock::now();
    long nextSwap = 0;
    int swaps = 0;
    const long first = run->steps;
    while (run->steps - first < kSteps) {
        CMatchBoard* board = level() ? level()->GetBoard() : nullptr;
        const bool free = board && board->GetLevelOver() == 0 && board->GetPauseType() == kPauseNone &&
                          !board->IsChanged() && ActiveCellActionCount == 0;
        const long now = run->steps - first;
        if (board && AnswerHint(*board)) {
        } else if (free && now >= nextSwap) {
            if (board->GetSelectedCell()) {
                run->Press(70, 740);
            } else if (finder.PlayAMove(*run, *board)) {
                ++swaps;
                nextSwap = now + kStepsPerSwap;
            }
        }
        if (!run->Step()) break;
        // The harness's step leaves out the engine's audio step, which lets new sounds be heard.
        if (Audio* audio = Audio::Get()) audio->Update();
        // The game's steps keep to the clock the sound plays by.
        std::this_thread::sleep_until(start + std::chrono::microseconds((run->steps - first) * 1000000 / 60));
    }
    std::printf("capture: %d swaps in %.1f s\n", swaps,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    EXPECT_GT(swaps, 10);
}

}  // namespace
