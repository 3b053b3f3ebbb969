// The window losing its activation in the shipped game, run by the engine's own tick (which stops
// stepping while the window is inactive and the engine is told to): the "Paused" overlay comes up
// on every loss, the first of the run included, and goes again when the window comes back.

#include "PlayRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

using namespace PlayTest;

namespace {

class LostFocus : public PlayFixture {
protected:
    // The engine's ticks, the window's messages dispatched between them, for up to two seconds
    // of wall time or until done.
    bool TickUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < end) {
            os::Message msg;
            while (os::PeekMessage(msg, true)) os::DispatchMessage(msg);
            run->engine->Tick(true);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }
    Instance_Movie* Overlay() { return run->game->GetPauseOverlay().GetMovie(); }
};

TEST_F(LostFocus, EveryLossShowsThePausedOverlay) {
    NewPlayer();
    const double lit = run->Draw().Share(0, 0, 1024, 768, [](uint32_t c) { return Picture::Luma(c) > 100; });
    for (int loss = 1; loss <= 2; ++loss) {
        SCOPED_TRACE(loss);
        run->Post(os::WM_ACTIVATEAPP, 0, 0);
        ASSERT_TRUE(TickUntil([&] { return Overlay() && !Overlay()->GetPlaying(); }))
            << "the screen stopped with no overlay";
        EXPECT_TRUE(run->game->IsPaused());
        EXPECT_TRUE(run->engine->PauseOnLostFocus()) << "the engine goes on stepping while inactive";
        // The veil darkens the picture.
        const Picture paused = run->Draw();
        paused.SaveIfAsked("paused_" + std::to_string(loss));
        EXPECT_LT(paused.Share(0, 0, 1024, 768, [](uint32_t c) { return Picture::Luma(c) > 100; }), lit / 2);

        run->Post(os::WM_ACTIVATEAPP, 1, 0);
        ASSERT_TRUE(TickUntil([&] { return !run->game->GetPauseOverlay().IsValid(); }));
        EXPECT_FALSE(run->game->IsPaused());
    }
}

}  // namespace
