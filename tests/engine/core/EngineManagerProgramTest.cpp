// The program as a whole: a termination signal closes it as the close box would, with status 0,
// also under its own leak-check settings (a sanitizer build started by hand).

#include "support/ProgramRunner.h"

#include <cstdlib>
#include <optional>

#include <gtest/gtest.h>

namespace {

TEST(EngineManagerProgram, TerminationSignalsEndTheProgramWithStatusZero) {
    if (!program::Built()) GTEST_SKIP() << "program not built";
    for (int sig : {SIGTERM, SIGINT}) {
        ZelvTest::TempUserHome home;
        const pid_t pid = program::Spawn();
        ASSERT_NE(pid, 0);
        ASSERT_TRUE(program::WaitFor([&] { return program::GameStarted(pid); }, program::kGameStartLimit));
        ASSERT_EQ(kill(pid, sig), 0);
        EXPECT_EQ(program::WaitExit(pid), 0) << "signal " << sig;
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
    const pid_t pid = program::Spawn();
    if (suite) setenv("LSAN_OPTIONS", suite->c_str(), 1);
    ASSERT_NE(pid, 0);
    ASSERT_TRUE(program::WaitFor([&] { return program::GameStarted(pid); }, program::kGameStartLimit));
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(program::WaitExit(pid), 0) << "a leak report ends a sanitizer build with status 1";
}

}  // namespace
