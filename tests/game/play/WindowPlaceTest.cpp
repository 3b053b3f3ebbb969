// The real program's window under a desktop that frames its windows (openbox on a private X
// server): a player who plays in a window finds it where it was left at the next start.

#include "PlayRun.h"
#include "PrivateXServer.h"

#include "game/core/Settings.h"
#include "support/FileBytes.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

using namespace PlayTest;

namespace {

constexpr int kScreenWidth = 1280, kScreenHeight = 1024;

// The client area of the game's window once it has stood still for a second after the game
// started; none when it does not come within the start's limit.
std::optional<ZelvTest::PrivateXServer::Box> SettledClient(ZelvTest::PrivateXServer& screen,
                                                           program::Process& game) {
    if (!program::WaitFor([&] { return game.Ended() || program::GameStarted(game.Pid()); },
                          program::kGameStartLimit))
        return std::nullopt;
    std::optional<ZelvTest::PrivateXServer::Box> last;
    int still = 0;
    const auto deadline = std::chrono::steady_clock::now() + program::kGameStartLimit;
    while (!game.Ended() && still < 10 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const auto now = screen.Client("Solvenna");
        const bool same = now && last && now->x == last->x && now->y == last->y;
        still = same ? still + 1 : 0;
        last = now;
    }
    return still >= 10 ? last : std::nullopt;
}

// A first player who plays in a window, started twice in the framed desktop and closed as a
// desktop closes it: the first start centres the window's client area on the screen, and the
// next start puts it back there. The frame's size was learnt only once the window was shown, so
// the window came a frame's border and title bar lower and further right than asked, and walked
// on by as much at every start.
TEST(WindowPlace, AWindowedGameOpensCentredAndStartsAgainWhereItWasClosed) {
    const std::filesystem::path pack = ShippedPack();
    if (pack.empty()) GTEST_SKIP() << "no content pack built";
    if (!os::StartWindowSystem()) GTEST_SKIP() << "no window system";
    if (program::FindExecutable("openbox").empty()) GTEST_SKIP() << "no openbox to frame the window";
    ZelvTest::PrivateXServer screen(kScreenWidth, kScreenHeight);
    if (!screen.Running()) GTEST_SKIP() << "no Xvfb: " << screen.problem;
    ZelvTest::TempUserHome home;
    {
        PlayRun run(pack);
        ASSERT_TRUE(run.started);
        ASSERT_NO_FATAL_FAILURE(AnswerFirstName(run));
        run.engine->SetFullscreen(false);  // the saved player's choice follows the window's
    }
    GetSettings() = CSettings();

    const program::Environment env({"DISPLAY=" + screen.display, "WAYLAND_DISPLAY", "SDL_VIDEODRIVER=x11",
                                    "LIBGL_ALWAYS_SOFTWARE=1", "HOME=" + home.path});
    program::Process desktop =
        program::SpawnProgram("openbox", {}, env.Get(), std::filesystem::path(home.path) / "openbox.txt");
    ASSERT_TRUE(desktop);
    ASSERT_TRUE(program::WaitFor([&] { return screen.Managed(); }, std::chrono::seconds(30)))
        << "openbox did not take the screen";

    std::optional<ZelvTest::PrivateXServer::Box> places[2];
    for (auto& place : places) {
        const std::filesystem::path log = std::filesystem::path(home.path) / "stderr.txt";
        program::Process game = program::SpawnProgram((pack / "solvenna").string(), {}, env.Get(), log);
        ASSERT_TRUE(game);
        place = SettledClient(screen, game);
        ASSERT_TRUE(place) << "no settled window: " << ZelvTest::ReadFileBytes(log);
        ASSERT_EQ(kill(game.Pid(), SIGTERM), 0);
        EXPECT_EQ(game.WaitExit("SIGTERM", program::kEndLimit), 0) << ZelvTest::ReadFileBytes(log);
    }
    EXPECT_EQ(places[0]->width, 1024);
    EXPECT_EQ(places[0]->height, 768);
    EXPECT_EQ(places[0]->x, (kScreenWidth - 1024) / 2) << "the first start's window is not centred";
    EXPECT_EQ(places[0]->y, (kScreenHeight - 768) / 2) << "the first start's window is not centred";
    EXPECT_EQ(places[1]->x, places[0]->x) << "the next start's window moved";
    EXPECT_EQ(places[1]->y, places[0]->y) << "the next start's window moved";
}

}  // namespace
