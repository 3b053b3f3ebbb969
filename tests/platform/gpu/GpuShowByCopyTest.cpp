// Frames shown into an X window by copying the back buffer: the copy's refusal reaches the
// presenter, every other X error the handler that was set before, and that handler is given back.

#include "GpuTestSupport.h"

#include "platform/gpu/GlPresent.h"

#include <epoxy/glx.h>

#include <X11/Xlib.h>

namespace gputest {
namespace {

int g_otherErrors = 0;
int CountOtherError(Display*, XErrorEvent*) {
    ++g_otherErrors;
    return 0;
}

class GpuShowByCopyTest : public GpuTest {
protected:
    void SetUp() override {
        videoDriver_ = "x11";
        GpuTest::SetUp();
        // Set before any frame is shown, so that the presenter's handler goes in front of it.
        g_otherErrors = 0;
        if (device_) before_ = XSetErrorHandler(CountOtherError);
    }
    void TearDown() override {
        GpuTest::TearDown();
        if (before_) XSetErrorHandler(before_);
    }
    XErrorHandler before_ = nullptr;
};

TEST_F(GpuShowByCopyTest, ARefusedCopyIsToldAndOtherErrorsGoToTheHandlerBefore) {
    ASSERT_EQ(device_->Present(), gpu::kOk);  // the device's context current
    Display* display = glXGetCurrentDisplay();
    if (!display || !gpu::CanShowByCopy()) GTEST_SKIP() << "no GLX_MESA_copy_sub_buffer here";
    const gpu::WindowRect all{0, 0, int(kWidth), int(kHeight)};
    EXPECT_TRUE(gpu::ShowByCopy(&all, 1));
    // Past the window's GL buffers: refused, on return where the copy goes through memory
    // shared with the X server, else at the next copy.
    const gpu::WindowRect past{0, 0, int(kWidth) + 4000, int(kHeight) + 4000};
    const bool pastShown = gpu::ShowByCopy(&past, 1);
    XSync(display, False);
    const bool nextShown = gpu::ShowByCopy(&all, 1);
    EXPECT_NE(pastShown, nextShown);
    EXPECT_TRUE(gpu::ShowByCopy(&all, 1));
    XSync(display, False);
    EXPECT_EQ(g_otherErrors, 0);

    // Another request's error is not the presenter's to take.
    XFreePixmap(display, 1);
    XSync(display, False);
    EXPECT_EQ(g_otherErrors, 1);
    EXPECT_EQ(device_->Present(), gpu::kOk);

    gpu::StopShowingByCopy();
    EXPECT_EQ(XSetErrorHandler(CountOtherError), CountOtherError);
}

}  // namespace
}  // namespace gputest
