// The program as a whole: a termination signal closes it as the close box would, with status 0,
// also under its own leak-check settings (a sanitizer build started by hand).

#include "support/ProgramRunner.h"

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(EngineManagerProgram, TerminationSignalsEndTheProgramWithStatusZero) {
    if (!program::Built()) GTEST_SKIP() << "program not built";
    for (int sig : {SIGTERM, SIGINT}) {
        ZelvTest::TempUserHome home;
        program::Process game = program::Spawn();
        ASSERT_TRUE(game);
        ASSERT_TRUE(
            program::WaitFor([&] { return program::GameStarted(game.Pid()); }, program::kGameStartLimit))
            << "the game did not start";
        ASSERT_EQ(kill(game.Pid(), sig), 0);
        EXPECT_EQ(game.WaitExit("the signal", program::kEndLimit), 0) << "signal " << sig;
        // Closed through the main loop, as the close box would: the preferences are saved.
        EXPECT_TRUE(std::filesystem::exists(home.LocalData() + "System.prefs")) << "signal " << sig;
    }
}

TEST(EngineManagerProgram, ANormalCloseEndsWithStatusZeroWithoutTheSuitesLeakOptions) {
    if (!program::Built()) GTEST_SKIP() << "program not built";
    ZelvTest::TempUserHome home;
    std::optional<std::string> suite;
    if (const char* v = std::getenv("LSAN_OPTIONS")) suite = v;
    unsetenv("LSAN_OPTIONS");
    program::Process game = program::Spawn();
    if (suite) setenv("LSAN_OPTIONS", suite->c_str(), 1);
    ASSERT_TRUE(game);
    ASSERT_TRUE(program::WaitFor([&] { return program::GameStarted(game.Pid()); }, program::kGameStartLimit))
        << "the game did not start";
    ASSERT_EQ(kill(game.Pid(), SIGTERM), 0);
    EXPECT_EQ(game.WaitExit("SIGTERM", program::kEndLimit), 0)
        << "a leak report ends a sanitizer build with status 1";
}

// A start that cannot open its window (no X server where DISPLAY points) is refused with status 1
// and says why on standard error, where no box can go.
TEST(EngineManagerProgram, AStartWithoutItsDisplayEndsWithStatusOneAndSaysWhy) {
    if (!program::Built()) GTEST_SKIP() << "program not built";
    ZelvTest::TempUserHome home;
    const std::string errors = home.path + "/stderr.txt";
    // Far above the display numbers servers are started on, by hand or by the tests.
    const program::Environment env({"DISPLAY=:64999", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER=x11"});
    program::Process game = program::SpawnProgram(program::kProgram, {}, env.Get(), errors);
    ASSERT_TRUE(game);
    EXPECT_EQ(game.WaitExit("a start without its display", program::kEndLimit), 1);
    std::ifstream in(errors);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("The window could not be opened: "), std::string::npos) << text;
}

// A crash leaves the stack of the thread it came to on standard error, frames of the program
// among it, then the crash text, and the program ends by the signal.
TEST(EngineManagerProgram, ACrashWritesTheStackThenTheCrashTextAndEndsByItsSignal) {
    if (!program::Built()) GTEST_SKIP() << "program not built";
    ZelvTest::TempUserHome home;
    const std::string errors = home.path + "/stderr.txt";
    program::Process game = program::SpawnProgram(program::kProgram, {}, nullptr, errors);
    ASSERT_TRUE(game);
    ASSERT_TRUE(program::WaitFor([&] { return program::GameStarted(game.Pid()); }, program::kGameStartLimit))
        << "the game did not start";
    ASSERT_EQ(kill(game.Pid(), SIGSEGV), 0);
    int status = 0;
    ASSERT_TRUE(program::WaitFor([&] { return game.Ended(&status); }, program::kEndLimit))
        << "still running a minute after SIGSEGV";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << "status " << status;
    std::ifstream in(errors);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t stack = text.find("SIGSEGV; the stack of the thread it came to:\n");
    const size_t frame = text.find("solvenna(", stack);
    const size_t box =
        text.find("Critical Error: We're sorry, but Solvenna has encountered a critical error");
    ASSERT_NE(stack, std::string::npos) << text;
    EXPECT_LT(frame, box) << text;
    EXPECT_NE(box, std::string::npos) << text;
}

}  // namespace
