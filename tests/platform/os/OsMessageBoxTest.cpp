#include "platform/os/MessageBox.h"
#include "platform/os/ResourceStrings.h"

#include "OsTestEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace os = platform::os;

namespace {

struct RecordedBox {
    std::string text, caption;
    std::thread::id thread;
};

class OsMessageBox : public ::testing::Test {
protected:
    void SetUp() override {
        os::SetMessageBoxSink([this](const std::string& text, const std::string& caption) {
            boxes.push_back({text, caption, std::this_thread::get_id()});
        });
    }
    void TearDown() override { os::SetMessageBoxSink(nullptr); }
    std::vector<RecordedBox> boxes;
};

}  // namespace

TEST(OsMessageBoxDisplay, UsableOnlyWithADisplayAndAScreenDriver) {
    // clang-format off
    struct Case {
        const char* display;
        const char* wayland;
        const char* driver;
        bool usable;
    } cases[] = {
        {nullptr, nullptr, nullptr, false},
        {"", "", nullptr, false},
        {":0", nullptr, nullptr, true},
        {nullptr, "wayland-0", nullptr, true},
        {":0", nullptr, "x11", true},
        {":0", nullptr, "offscreen", false},
        {nullptr, "wayland-0", "dummy", false},
    };
    // clang-format on
    for (const Case& c : cases) {
        zelv_os_proc_test::ScopedEnv env;
        env.Set("DISPLAY", c.display);
        env.Set("WAYLAND_DISPLAY", c.wayland);
        env.Set("SDL_VIDEODRIVER", c.driver);
        EXPECT_EQ(os::IsDisplayUsable(), c.usable)
            << (c.display ? c.display : "-") << " " << (c.wayland ? c.wayland : "-") << " "
            << (c.driver ? c.driver : "-");
    }
}

TEST(OsMessageBoxDisplay, WithoutDisplayTheBoxGoesToStandardError) {
    zelv_os_proc_test::ScopedEnv env;
    env.Set("DISPLAY", nullptr);
    env.Set("WAYLAND_DISPLAY", nullptr);
    ::testing::internal::CaptureStderr();
    os::ShowMessageBox("Line one\nLine two", "Critical Error");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Critical Error: Line one\nLine two\n");
}

TEST_F(OsMessageBox, SinkRecordsBoxesInsteadOfShowingThem) {
    ::testing::internal::CaptureStderr();
    os::ShowMessageBox("text \xC3\xA9", "caption");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "text \xC3\xA9");
    EXPECT_EQ(boxes[0].caption, "caption");
    EXPECT_EQ(boxes[0].thread, std::this_thread::get_id());
}

TEST_F(OsMessageBox, OwnThreadBoxIsShownElsewhereAndWaitedFor) {
    os::ShowMessageBoxOnOwnThread("crash text", "Critical Error");
    // Already recorded when the call returns: the caller waited for the box thread.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "crash text");
    EXPECT_EQ(boxes[0].caption, "Critical Error");
    EXPECT_NE(boxes[0].thread, std::this_thread::get_id());
}

// On screen a box's text is broken into lines the box can show on any screen: at spaces, a path
// after a "/", a word longer than a line where it must be, never inside a character; its own
// line breaks stay and nothing of it is lost.
TEST(OsMessageBoxWrap, LinesAreBrokenToTheBoxWidthAndKeepTheWholeText) {
    // clang-format off
    const struct Case {
        const char* text;
        size_t columns;
        const char* lines;
    } cases[] = {
        {"short enough", 20, "short enough"},
        {"one two three four", 9, "one two\nthree\nfour"},
        {"kept\nbreaks  and  blanks", 40, "kept\nbreaks and blanks"},
        {"see /tmp/zelv/Zelvar/Setting now", 16, "see /tmp/zelv/\nZelvar/Setting\nnow"},
        {"abcdefghijklmnop", 6, "abcdef\nghijkl\nmnop"},
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9 x", 3, "\xC3\xA9\xC3\xA9\xC3\xA9\n\xC3\xA9 x"},
        {"", 10, ""},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(os::WrapBoxText(c.text, c.columns), c.lines) << c.text;

    const std::string crash(os::LoadResourceString(906));
    const std::string wrapped = os::WrapBoxText(crash, os::kBoxColumns);
    std::string joined = wrapped;
    size_t longest = 0, start = 0;
    for (size_t i = 0; i <= wrapped.size(); ++i) {
        if (i < wrapped.size() && wrapped[i] != '\n') continue;
        longest = std::max(longest, i - start);
        start = i + 1;
        if (i < wrapped.size()) joined[i] = ' ';
    }
    EXPECT_LE(longest, os::kBoxColumns);
    EXPECT_EQ(joined, crash);
}

TEST(OsResourceStrings, FatalTextsAreCompiledIn) {
    EXPECT_EQ(os::LoadResourceString(901), "Critical Error");
    EXPECT_EQ(os::LoadResourceString(902),
              "We are unable to find a way to display the game adequately.\n\nThis may be due to other "
              "running graphically intensive applications, or a computer that is below our minimum system "
              "requirements.");
    EXPECT_EQ(os::LoadResourceString(903),
              "You are running in a terminal services session, which is not supported.");
    EXPECT_EQ(os::LoadResourceString(904),
              "Not enough available video memory. Please close any other graphically intensive "
              "applications that are running to free up memory, and then try running this game again.");
    EXPECT_EQ(os::LoadResourceString(906),
              "We're sorry, but %s has encountered a critical error and must be shut down. If this "
              "persists, please contact technical support. We apologize for the inconvenience this has "
              "caused.");
    for (uint32_t id : {0u, 900u, 905u, 907u, 101u}) {
        EXPECT_TRUE(os::LoadResourceString(id).empty()) << id;
    }
}
