// The tests' private X server: its window queries go on while another client's windows come and
// go under them, and still find the window that stays.

#include "PrivateXServer.h"

#include <gtest/gtest.h>

// Xlib after everything else: its macros (None, Status, Bool) clash with other headers' names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// A top-level window that says it is a dialog, mapped.
Window MakeDialog(Display* d, int width, int height) {
    const Window w =
        XCreateSimpleWindow(d, DefaultRootWindow(d), 10, 10, unsigned(width), unsigned(height), 0, 0, 0);
    const Atom type = XInternAtom(d, "_NET_WM_WINDOW_TYPE", False);
    const Atom dialog = XInternAtom(d, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    XChangeProperty(d, w, type, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&dialog),
                    1);
    XMapWindow(d, w);
    return w;
}

TEST(PrivateXServer, DialogsAreListedWhileOtherWindowsComeAndGo) {
    ZelvTest::PrivateXServer screen;
    if (!screen.Running()) GTEST_SKIP() << "no Xvfb: " << screen.problem;
    Display* other = XOpenDisplay(screen.display.c_str());
    ASSERT_NE(other, nullptr);
    MakeDialog(other, 123, 45);
    XSync(other, False);

    std::atomic<bool> stop{false};
    std::thread churn([&] {
        while (!stop.load()) {
            for (int i = 0; i < 20; ++i) XDestroyWindow(other, MakeDialog(other, 50, 50));
            XFlush(other);
        }
        XSync(other, False);
    });
    int rounds = 0, withTheStayingOne = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < end) {
        ++rounds;
        for (const auto& box : screen.Dialogs())
            if (box.width == 123 && box.height == 45) {
                ++withTheStayingOne;
                break;
            }
    }
    stop.store(true);
    churn.join();
    XCloseDisplay(other);
    EXPECT_GT(rounds, 10);
    EXPECT_EQ(withTheStayingOne, rounds);
    EXPECT_TRUE(screen.Reachable());
}

}  // namespace
