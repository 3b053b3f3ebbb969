// The program as a whole: a termination signal closes it as the close box would, with status 0.

#include "ProgramRunner.h"

#include <gtest/gtest.h>

namespace {

TEST(EngineManagerProgram, TerminationSignalsEndTheProgramWithStatusZero) {
    if (!program::Built()) GTEST_SKIP() << "program not built";
    ZelvTest::TempUserHome home;
    for (int sig : {SIGTERM, SIGINT}) {
        const pid_t pid = program::Spawn();
        ASSERT_NE(pid, 0);
        program::WaitFor([&] { return program::Catches(pid, sig); });
        // Let it reach its main loop, then ask it to end.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ASSERT_EQ(kill(pid, sig), 0);
        EXPECT_EQ(program::WaitExit(pid), 0) << "signal " << sig;
    }
}

}  // namespace
