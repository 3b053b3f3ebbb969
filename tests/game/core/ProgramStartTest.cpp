// The real program on the content pack beside it: a normal start and a developer start into a
// level both run until they are asked to close, save the players and end with status 0. (What
// each start opens is tested in-process: how far a loaded machine gets in a given time is not
// for a test to decide.)

#include "support/ProgramRunner.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(ProgramStart, NormalAndDeveloperStartsRunAndCloseCleanly) {
    if (!program::Built()) GTEST_SKIP() << "program not built";
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"Stage1_1"}}) {
        SCOPED_TRACE(args.empty() ? "normal" : args[0]);
        ZelvTest::TempUserHome home;
        program::Process game = program::Spawn(args);
        ASSERT_TRUE(game);
        ASSERT_TRUE(
            program::WaitFor([&] { return program::GameStarted(game.Pid()); }, program::kGameStartLimit))
            << "ended or stayed before the game";
        // A moment of play: however far it gets, it must still run and then close cleanly.
        int ended = -1;
        ASSERT_FALSE(game.EndsWithin(std::chrono::milliseconds(500), ended))
            << "ended on its own, status " << ended;
        ASSERT_EQ(kill(game.Pid(), SIGTERM), 0);
        EXPECT_EQ(game.WaitExit("SIGTERM", program::kEndLimit), 0);
        EXPECT_TRUE(std::filesystem::exists(home.path + "/data/Zelvar Games/Solvenna/Setting"));
    }
}

}  // namespace
