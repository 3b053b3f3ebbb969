// The program as a whole: a termination signal closes it as the close box would, with status 0.

#include "ProgramRunner.h"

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

}  // namespace
