/*
 * Exercises crash handling in two ways. The fixture tests call the filter and the text functions
 * directly, with a message box sink that stores each box in memory. The death tests let a child
 * process really end and judge it by its exit status and by what it wrote to standard error. Sink,
 * hook and title outlast a single test, so the fixture sets them up before each body and puts them
 * back afterwards.
 */
#include "engine/core/CrashFilter.h"

#include "platform/os/FatalHandlers.h"
#include "platform/os/MessageBox.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace ZelvEngine;

namespace {

// One box as the sink received it. ownThread is true when the sink ran on a thread other than the
// one that ran SetUp.
struct Box {
    std::string text, caption;
    bool ownThread = false;
};

// Points at the running fixture's vector, because the sink captures nothing. It is set only
// between SetUp and TearDown, and the sink uses it without a null check.
std::vector<Box>* g_boxes = nullptr;
std::thread::id g_testThread;
int g_hookCalls = 0;

void CountingHook() { ++g_hookCalls; }
void ThrowingHook() {
    // Counted before the throw, so a test can tell that the hook was reached even though it never
    // returns.
    ++g_hookCalls;
    throw std::runtime_error("hook failed");
}

const char kExpected906Start[] =
    "We're sorry, but Solvenna Test has encountered a critical error and must be shut down.";

void NoCoreDump() {
    // Zero for the soft and the hard limit: a deliberate SIGSEGV then leaves no core file. An
    // ordinary process cannot raise its hard limit again, so call this only in a death-test child.
    rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
}

// In a death-test child: boxes go to standard error, where the parent reads them.
void BoxesToStandardError() {
    platform::os::SetMessageBoxSink([](const std::string& text, const std::string& caption) {
        // The whole line is built first and handed to write at once, so nothing is left in a stdio
        // buffer when the process dies.
        const std::string line = "BOX[" + caption + "|" + text + "]\n";
        [[maybe_unused]] const ssize_t ignored = write(STDERR_FILENO, line.data(), line.size());
    });
}

class CrashFilterTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_boxes = &boxes;
        g_testThread = std::this_thread::get_id();
        g_hookCalls = 0;
        platform::os::SetMessageBoxSink([](const std::string& text, const std::string& caption) {
            // The vector has no lock. The tests read it as soon as CrashFilter returns, so they
            // rely on the box's thread being done by then.
            g_boxes->push_back({text, caption, std::this_thread::get_id() != g_testThread});
        });
        PrepareCrashTexts();
        SetCrashTitle(u"Solvenna Test");
    }
    void TearDown() override {
        // The sink goes before g_boxes is cleared, otherwise a box shown in between would go
        // through a null pointer.
        platform::os::SetMessageBoxSink(nullptr);
        SetPreCrashHook(nullptr);
        SetCrashTitle(WString());
        g_boxes = nullptr;
    }
    std::vector<Box> boxes;
};

}  // namespace

TEST_F(CrashFilterTest, ShowsText906WithTheTitleOnItsOwnThread) {
    SetPreCrashHook(&CountingHook);
    // Called as a plain function, with no signal raised, so the test process survives and can
    // check the returned verdict.
    EXPECT_EQ(CrashFilter(SIGSEGV), kCrashContinueSearch);
    EXPECT_EQ(g_hookCalls, 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              "We're sorry, but Solvenna Test has encountered a critical error and must be shut down. If "
              "this persists, please contact technical support. We apologize for the inconvenience this "
              "has caused.");
    EXPECT_EQ(boxes[0].caption, "Critical Error");
    EXPECT_TRUE(boxes[0].ownThread);
}

TEST_F(CrashFilterTest, ThrowingHookStillShowsTheBox) {
    SetPreCrashHook(&ThrowingHook);
    EXPECT_EQ(CrashFilter(SIGSEGV), kCrashContinueSearch);
    EXPECT_EQ(g_hookCalls, 1);
    ASSERT_EQ(boxes.size(), 1u);
    // rfind with position 0 can match only at the very start, which makes this a prefix test.
    EXPECT_EQ(boxes[0].text.rfind(kExpected906Start, 0), 0u);
}

TEST_F(CrashFilterTest, TitleIsTakenWhenSetAndUsedVerbatim) {
    // A title with a format sequence is text, not a format.
    SetCrashTitle(u"100% %s \u00E9");
    CrashFilter(0);
    ASSERT_EQ(boxes.size(), 1u);
    // The percent signs come through untouched, and U+00E9 arrives as its two UTF-8 bytes, C3 A9.
    EXPECT_EQ(boxes[0].text.rfind("We're sorry, but 100% %s \xC3\xA9 has encountered", 0), 0u);

    // Before the title is known the sentence just lacks it.
    SetCrashTitle(WString());
    CrashFilter(0);
    ASSERT_EQ(boxes.size(), 2u);
    // Two spaces in a row: the one before the empty title and the one after it.
    EXPECT_EQ(boxes[1].text.rfind("We're sorry, but  has encountered", 0), 0u);
}

TEST_F(CrashFilterTest, TextIsCutTo1024UnitsNotInsideASurrogatePair) {
    EXPECT_EQ(GetCrashText(),
              NarrowToWide("We're sorry, but %s has encountered a critical error and must be shut "
                           "down. If this persists, please contact technical support. We "
                           "apologize for the inconvenience this has caused."));
    EXPECT_EQ(GetCrashCaption(), u"Critical Error");

    const WString longTitle(2000, u'T');
    // The title alone is longer than the limit, so the cut falls inside it and the last unit kept
    // is a T.
    const WString cut = FormatCrashText(longTitle);
    ASSERT_EQ(cut.size(), kMaxCrashTextLength);
    EXPECT_EQ(cut.substr(0, 17), u"We're sorry, but ");
    EXPECT_EQ(cut.back(), u'T');

    // "We're sorry, but " is 17 units: a pair that would straddle the cut is left out whole.
    WString pairs(kMaxCrashTextLength - 17 - 1, u'a');
    // This character takes two units. With a limit of 1024 the text before it is 17 + 1006 = 1023
    // units, so only its first half would fit.
    pairs += u"\U0001F600";
    const WString cutPair = FormatCrashText(pairs);
    EXPECT_EQ(cutPair.size(), kMaxCrashTextLength - 1);
    EXPECT_EQ(cutPair.back(), u'a');
}

TEST(CrashFilterDeathTest, FatalSignalShowsTheBoxThenEndsByTheSignal) {
    // The child has an exit code for each way to miss the signal: 1 if the filter was not
    // installed, 2 if raise returned. Neither counts as killed by SIGSEGV.
    EXPECT_EXIT(
        {
            NoCoreDump();
            BoxesToStandardError();
            if (!InstallCrashFilter(&CountingHook)) {
                std::exit(1);
            }
            SetCrashTitle(u"Solvenna Test");
            raise(SIGSEGV);
            std::exit(2);
        },
        ::testing::KilledBySignal(SIGSEGV),
        "BOX\\[Critical Error\\|We're sorry, but Solvenna Test has encountered a critical error");
}

TEST(CrashFilterDeathTest, ProcessEndingHandlersUseTheirCodes) {
    // A parent sees only the low 8 bits of an exit status, hence the mask. The pattern asks for an
    // empty standard error.
    EXPECT_EXIT(
        {
            InstallProcessEndingHandlers();
            std::abort();
        },
        ::testing::ExitedWithCode(platform::os::kExitAbort & 0xFF), "^$");
    // The installed new-handler is called directly, so no memory has to run out.
    EXPECT_EXIT(
        {
            InstallProcessEndingHandlers();
            std::get_new_handler()();
        },
        ::testing::ExitedWithCode(platform::os::kExitOutOfMemory & 0xFF), "^$");
    EXPECT_EXIT(
        {
            InstallProcessEndingHandlers();
            platform::os::GetPureCallHandler()();
        },
        ::testing::ExitedWithCode(platform::os::kExitPureCall & 0xFF), "^$");
}

// The engine's fatal exits end with statuses of their own, none of them 0 (success) nor the 1 of
// a refused start, as a parent sees them (the low 8 bits).
TEST(CrashFilter, FatalExitStatusesAreFailuresOfTheirOwn) {
    const int statuses[] = {1,
                            kVideoMemoryExitCode & 0xFF,
                            kTerminalSessionExitCode & 0xFF,
                            platform::os::kExitOutOfMemory & 0xFF,
                            platform::os::kExitPureCall & 0xFF,
                            platform::os::kExitAbort & 0xFF};
    for (size_t i = 0; i < std::size(statuses); ++i) {
        EXPECT_NE(statuses[i], 0) << i;
        // Compares each status with those before it, so every pair is checked once.
        for (size_t j = 0; j < i; ++j) EXPECT_NE(statuses[i], statuses[j]) << i << " " << j;
    }
}

TEST(CrashFilterDeathTest, TerminalSessionExitShowsMessage903AndEndsWithItsStatus) {
    // No fixture has run PrepareCrashTexts here, so the message must be found without it.
    EXPECT_EXIT(
        {
            BoxesToStandardError();
            FatalTerminalSessionExit();
        },
        ::testing::ExitedWithCode(kTerminalSessionExitCode),
        "BOX\\[Critical Error\\|You are running in a terminal services session, which is not supported\\.\\]");
}

TEST(CrashFilterDeathTest, VideoMemoryExitShowsMessage904AndEndsWithItsStatus) {
    EXPECT_EXIT(
        {
            BoxesToStandardError();
            FatalVideoMemoryExit();
        },
        ::testing::ExitedWithCode(kVideoMemoryExitCode),
        "BOX\\[Critical Error\\|Not enough available video memory\\. Please close any other graphically "
        "intensive applications that are running to free up memory, and then try running this game again\\.\\]");
}

TEST_F(CrashFilterTest, CriticalErrorBoxesUseCaption901) {
    ShowCriticalErrorBox(902);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Critical Error");
    // The first 48 characters come before this phrase, which also pins the blank line between the
    // paragraphs.
    EXPECT_EQ(boxes[0].text.find("adequately.\n\nThis may be due"), 48u);
    // Unlike the crash filter's box, this one is shown on the calling thread.
    EXPECT_FALSE(boxes[0].ownThread);
    EXPECT_EQ(LoadResourceText(903),
              u"You are running in a terminal services session, which is not supported.");
    // An id without a text gives an empty string.
    EXPECT_EQ(LoadResourceText(905), u"");
}
