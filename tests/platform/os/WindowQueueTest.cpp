#include "platform/os/MessageQueue.h"
#include "platform/os/NativeWindow.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace platform::os {
namespace {

std::vector<uint32_t> Drain(MessageQueue& q) {
    std::vector<uint32_t> ids;
    Message m;
    while (q.Take(m, true)) ids.push_back(m.message);
    return ids;
}

TEST(WindowQueueTest, MessagesKeepPostingOrderWithQuitAmongThem) {
    MessageQueue q;
    q.Post(Message{WM_KEYDOWN, 'A', 0});
    q.PostQuit(3);
    q.Post(Message{WM_KEYUP, 'A', 0});
    Message m;
    ASSERT_TRUE(q.Take(m, false));
    EXPECT_EQ(m.message, WM_KEYDOWN);
    ASSERT_TRUE(q.Take(m, false));  // peeking leaves it waiting
    EXPECT_EQ(m.message, WM_KEYDOWN);
    ASSERT_TRUE(q.Take(m, true));
    ASSERT_TRUE(q.Take(m, true));
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 3u);
    EXPECT_EQ(Drain(q), std::vector<uint32_t>{WM_KEYUP});
    EXPECT_TRUE(q.Empty());
}

TEST(WindowQueueTest, PaintWaitsForTheRestAndCoalesces) {
    MessageQueue q;
    q.InvalidatePaint();
    q.Post(Message{WM_PAINT, 0, 0});
    q.Post(Message{WM_MOUSEMOVE, 0, 0});
    q.InvalidatePaint();
    EXPECT_EQ(Drain(q), (std::vector<uint32_t>{WM_MOUSEMOVE, WM_PAINT}));
}

TEST(WindowQueueTest, WaitingPointerMoveTakesTheNewerPosition) {
    MessageQueue q;
    q.Post(Message{WM_MOUSEMOVE, 0, MakeMouseLParam(1, 1)});
    q.Post(Message{WM_MOUSEMOVE, 0, MakeMouseLParam(2, 2)});
    q.Post(Message{WM_LBUTTONDOWN, MK_LBUTTON, MakeMouseLParam(2, 2)});
    q.Post(Message{WM_MOUSEMOVE, MK_LBUTTON, MakeMouseLParam(3, 3)});
    Message m;
    ASSERT_TRUE(q.Take(m, true));
    EXPECT_EQ(m.lParam, MakeMouseLParam(2, 2));
    ASSERT_TRUE(q.Take(m, true));
    EXPECT_EQ(m.message, WM_LBUTTONDOWN);  // a move never jumps over other input
    ASSERT_TRUE(q.Take(m, true));
    EXPECT_EQ(m.lParam, MakeMouseLParam(3, 3));
    EXPECT_FALSE(q.Take(m, true));
}

TEST(WindowQueueTest, OneCloseRequestWhileOneWaits) {
    // The close box and SIGTERM arriving together ask the game once.
    MessageQueue q;
    q.Post(Message{WM_CLOSE, 0, 0});
    q.Post(Message{WM_ACTIVATEAPP, 0, 0});
    q.Post(Message{WM_CLOSE, 0, 0});
    EXPECT_EQ(Drain(q), (std::vector<uint32_t>{WM_CLOSE, WM_ACTIVATEAPP}));
    // Once taken, a new request counts again.
    q.Post(Message{WM_CLOSE, 0, 0});
    EXPECT_EQ(Drain(q), std::vector<uint32_t>{WM_CLOSE});
}

TEST(WindowQueueTest, ThreadQueueEndsGetMessageAtQuit) {
    Message m;
    while (PeekMessage(m, true)) {}
    PostMessage(Message{WM_KEYDOWN, VK_ESCAPE, 0});
    PostQuitMessage(0);
    PostMessage(Message{WM_KEYUP, VK_ESCAPE, 0});
    ASSERT_TRUE(PeekMessage(m, false));
    EXPECT_EQ(m.message, WM_KEYDOWN);
    ASSERT_TRUE(GetMessage(m));
    EXPECT_EQ(m.wParam, VK_ESCAPE);
    EXPECT_FALSE(GetMessage(m));
    EXPECT_EQ(m.message, WM_QUIT);
    ASSERT_TRUE(GetMessage(m));
    EXPECT_EQ(m.message, WM_KEYUP);
    EXPECT_FALSE(PeekMessage(m, true));
    DispatchMessage(m);  // no window: nowhere to go, no harm
}

TEST(WindowQueueTest, KeyStateOverride) {
    SetKeyStateOverride(true, true, false);
    EXPECT_TRUE(IsShiftHeld());
    EXPECT_FALSE(IsCtrlHeld());
    SetKeyStateOverride(true, false, true);
    EXPECT_FALSE(IsShiftHeld());
    EXPECT_TRUE(IsCtrlHeld());
    SetKeyStateOverride(false, true, true);
    EXPECT_FALSE(IsShiftHeld());  // nothing held on a test machine
}

TEST(WindowQueueTest, ShiftFollowsTheKeyMessagesAsTheyAreDispatched) {
    // A quick Shift+M: the whole press is queued before the letter is handled, when the live
    // keyboard says Shift is up again. The letter still sees it held.
    Message m;
    while (PeekMessage(m, true)) {}
    PostMessage(Message{WM_KEYDOWN, VK_SHIFT, 0});
    PostMessage(Message{WM_KEYDOWN, 'M', 0});
    PostMessage(Message{WM_KEYUP, VK_SHIFT, 0});
    PostMessage(Message{WM_KEYDOWN, 'N', 0});
    std::vector<std::pair<uint64_t, bool>> seen;
    while (PeekMessage(m, true)) {
        DispatchMessage(m);
        if (m.message == WM_KEYDOWN && m.wParam != VK_SHIFT) seen.emplace_back(m.wParam, IsShiftHeld());
    }
    EXPECT_EQ(seen, (std::vector<std::pair<uint64_t, bool>>{{'M', true}, {'N', false}}));
    DispatchMessage(Message{WM_KEYDOWN, VK_CONTROL, 0});
    EXPECT_TRUE(IsCtrlHeld());
    // Another program takes the keyboard: what was held is no longer known from the messages.
    DispatchMessage(Message{WM_KEYDOWN, VK_SHIFT, 0});
    DispatchMessage(Message{WM_ACTIVATEAPP, 0, 0});
    EXPECT_FALSE(IsShiftHeld());  // nothing held on a test machine
    EXPECT_FALSE(IsCtrlHeld());
}

}  // namespace
}  // namespace platform::os
