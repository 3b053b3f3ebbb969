// The render manager: adapter choice, device creation and its failure message, the frame's
// clears and present, repaint, full-screen switches, and the repair of lost, broken and
// out-of-memory devices.

#include "RenderTestSupport.h"

#include "engine/core/CrashFilter.h"
#include "engine/files/FileManager.h"
#include "engine/files/XmlCache.h"
#include "support/EngineRig.h"
#include "support/MemorySource.h"

#include <map>

namespace rendertest {
namespace {

class RenderManagerTest : public RenderTest {};

// Fields not set here keep TestAdapter's defaults, so each case in the adapter table changes only
// what it is about.
gpu::TestAdapter Adapter(uint32_t vendor, uint32_t device, uint8_t guid) {
    gpu::TestAdapter a;
    a.identifier.vendorId = vendor;
    a.identifier.deviceId = device;
    a.identifier.deviceIdentifier[0] = guid;
    return a;
}

// A subscriber that writes what it is told into the hook log.
struct Subscriber : RenderEventSubscriber {
    // There is no explicit subscribe call: constructing the base registers the object with the
    // render manager, and destroying it takes it off again. The log is held by reference and must
    // outlive the subscriber.
    explicit Subscriber(std::vector<std::string>& events) : log(events) {}
    void OnDeviceLost() override { log.push_back("lost"); }
    void OnDeviceRestored() override { log.push_back("restored"); }
    std::vector<std::string>& log;
};

// The first start goes through the same canvas and mesh hooks as a repair, which is why both names
// are in the log before any frame has been drawn. The log is then cleared, so the frame's own
// entry, canvas-end, can be checked alone.
TEST_F(RenderManagerTest, InitCreatesTheDeviceAndEveryFrameClearsToTheBackground) {
    ASSERT_TRUE(Start());
    EXPECT_EQ(render->State(), uint32_t(kRenderDeviceRunning));
    EXPECT_EQ(RenderManager::Instance(), render.get());
    ASSERT_NE(render->GetSpriteBatch(), nullptr);
    const gpu::PresentParameters& pp = render->GetPresentParameters();
    EXPECT_EQ(pp.backBufferWidth, kWidth);
    EXPECT_EQ(pp.backBufferHeight, kHeight);
    EXPECT_TRUE(pp.windowed);
    EXPECT_EQ(pp.autoDepthStencilFormat, gpu::kFmtD16);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(hookLog, (std::vector<std::string>{"canvas-restore", "mesh-rebuild"}));
    hookLog.clear();
    render->backgroundColor = 0xFF204060;
    Frame([] {});
    // Tolerance 0: a cleared pixel must match the background colour exactly, with no rounding
    // allowed.
    EXPECT_TRUE(NearRgb(Pixel(1, 1), 0x204060, 0));
    EXPECT_EQ(render->GetFrameCounter(), 1u);
    EXPECT_EQ(hookLog, std::vector<std::string>{"canvas-end"});
}

// The first frame leaves red on the left half and a mask depth of 0.4 over the whole screen. The
// second draws only the right half, so red at x = 4 proves that the colour was kept. Blue at x =
// 40 can pass the masked-out test only if the depth was cleared.
TEST_F(RenderManagerTest, WithoutTheColourClearOldPixelsStayButDepthStartsAtOne) {
    ASSERT_TRUE(Start());
    const int32_t white = MakeTexture(2, 2, {0xFFFFFFFF});
    Frame([&] {
        Image(white, 0, 0, 32, 48, Alpha, 0xFFFF0000);
        Image(white, 0, 0, 64, 48, MaskLayer);  // depth 0.4 everywhere
    });
    render->clearColorBuffer = false;
    Frame([&] { Image(white, 32, 0, 32, 48, Alpha | RenderFlags::kMaskedOut, 0xFF0000FF); });
    EXPECT_TRUE(NearRgb(Pixel(4, 4), 0xFF0000)) << "last frame's pixels";
    EXPECT_TRUE(NearRgb(Pixel(40, 4), 0x0000FF)) << "masked out shows: the old mask is gone";
}

TEST_F(RenderManagerTest, TheAdapterChoiceFollowsTheRules) {
    // chosen is an index into adapters and is compared only when ok is true; forced is compared in
    // both outcomes.
    struct Case {
        const char* name;
        std::vector<gpu::TestAdapter> adapters;
        bool autoDetect;
        bool ok;
        uint32_t chosen;
        bool forced;
    };
    // The size limit needs both sides: 512 in height rules this adapter out, while the next one,
    // at 1024 x 1024, just qualifies.
    auto small = Adapter(0x1111, 2, 1);
    small.maxTextureHeight = 512;
    auto exact = Adapter(0x1111, 3, 2);
    exact.maxTextureWidth = exact.maxTextureHeight = 1024;
    auto ref = Adapter(0x2222, 1, 3);
    ref.hal = false;
    ref.ref = true;
    auto noTl = Adapter(0x3333, 1, 4);
    noTl.devCaps = 0;
    // This one passes the capability checks and fails only when the device is created, so it
    // exercises the second round of the choice.
    auto broken = Adapter(0x4444, 1, 5);
    broken.createResult = gpu::kErrNotAvailable;
    // clang-format off
    const Case cases[] = {
        {"1024 x 512 is too small, 1024 x 1024 will do", {small, exact}, false, true, 1, false},
        {"HAL before REF", {ref, Adapter(0x5555, 1, 6)}, false, true, 1, false},
        {"REF when nothing else", {ref}, false, true, 0, false},
        {"hardware transform first", {noTl, Adapter(0x5555, 1, 6)}, false, true, 1, false},
        {"a failed creation is retried without that adapter", {broken, exact}, false, true, 1, false},
        {"excluded vendor, every device", {Adapter(0x1234, 7, 7), exact}, true, true, 1, false},
        {"excluded device of a vendor", {Adapter(0x5678, 0x42, 8), Adapter(0x5678, 0x43, 9)}, true, true, 1, false},
        {"the list is read only with the preference", {Adapter(0x1234, 7, 7), exact}, false, true, 0, false},
        {"no adapter qualifies", {small}, false, false, 0, true},
        {"every adapter excluded", {Adapter(0x1234, 1, 7)}, true, false, 0, false},
    };
    // clang-format on
    std::map<WString, std::string> files = {
        {u"engine.xml",
         "<engine><SoftwareDeviceAutoDetectList>"
         "<Device vendorid=\"0x1234\" deviceid=\"0\"/><Device vendorid=\"0x5678\" deviceid=\"0x0042\"/>"
         "</SoftwareDeviceAutoDetectList></engine>"}};
    // In the list above a deviceid of 0 stands for every device of the vendor, so 0x1234 with
    // device 7 is passed over. Vendor 0x5678 loses only device 0x42, and its device 0x43 at index
    // 1 is chosen.
    FileManager fileManager;
    ASSERT_TRUE(fileManager.AddSource(new ZelvTest::MemorySource(&files)));
    XmlCache xml;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        // Each case needs a new render manager, because a successful start switches
        // autoDetectSoftware off and would spoil the next case.
        MakeRenderer();
        gpu::SetTestAdapters(c.adapters);
        render->autoDetectSoftware = c.autoDetect;
        // Switched on beforehand so that the later check proves that a successful start turns it
        // off by itself, even when the REF adapter was taken.
        render->softwareDevice = true;
        EXPECT_EQ(Start(), c.ok);
        EXPECT_EQ(render->IsSoftwareForced(), c.forced);
        if (c.ok) {
            EXPECT_EQ(render->GetDevice()->GetDeviceCaps().adapterOrdinal, c.chosen);
            EXPECT_FALSE(render->autoDetectSoftware) << "the list is consulted for the first device only";
            EXPECT_FALSE(render->IsSoftwareDevice());
            EXPECT_TRUE(boxes.empty());
        } else {
            EXPECT_EQ(render->GetDevice(), nullptr);
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].caption, "Critical Error");
            // rfind with position 0 can match only at the start, so this checks the beginning of
            // the text and leaves the rest of the message free.
            EXPECT_EQ(boxes[0].text.rfind("We are unable to find a way to display the game adequately.", 0),
                      0u);
        }
    }
}

TEST_F(RenderManagerTest, WithoutTheGraphicsLayerStartUpFailsWithMessage902) {
    // This switch is global to the graphics layer; TearDown sets it back so that later tests can
    // start a device.
    gpu::SetSystemUnavailable(true);
    EXPECT_FALSE(Start());
    EXPECT_TRUE(render->IsSoftwareForced());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(render->State(), uint32_t(kRenderDeviceNone));
}

// The test walks one loss from end to end: a good frame, a frame whose present fails, two tries
// that find the device still lost, and the repair. Each stage checks the state and the frame
// counter or the hooks, so a step done too early shows up at once.
TEST_F(RenderManagerTest, ALostDeviceIsRepairedInOrderAndDrawingResumes) {
    ASSERT_TRUE(Start());
    Subscriber subscriber(hookLog);
    const int32_t white = MakeTexture(2, 2, {0xFFFFFFFF});
    CDynamicVertexBuffer* pooled = render->CreateVertexBuffer(16, 28, kBatchVertexFormat);
    ASSERT_NE(pooled->GetDeviceBuffer(), nullptr);
    Frame([&] { Image(white, 0, 0, 8, 8, Alpha, 0xFF00FF00); });
    EXPECT_EQ(render->GetFrameCounter(), 1u);

    // Lost during drawing: that frame's present fails and the counter stays.
    hookLog.clear();
    Frame([&] {
        Image(white, 0, 0, 8, 8, Alpha, 0xFFFF0000);
        // The argument is how many later checks still find the device lost. With 2, the next two
        // updates only wait and the third can reset the device.
        Device()->InjectDeviceLost(2);
    });
    EXPECT_EQ(render->State(), uint32_t(kRenderDeviceLost));
    EXPECT_TRUE(render->State() & 0x100) << "no fixed steps while the repair is due";
    EXPECT_EQ(render->GetFrameCounter(), 1u);

    // Still lost: each try waits 100 ms and changes nothing.
    hookLog.clear();
    // Update is called directly because no scene is wanted: while the device is lost an update
    // only checks whether it can be repaired.
    render->Update();
    render->Update();
    EXPECT_EQ(sleeps, (std::vector<uint32_t>{100, 100}));
    EXPECT_EQ(render->State(), uint32_t(kRenderDeviceLost));
    EXPECT_TRUE(hookLog.empty());

    // Can be reset now: release, reset, restore in their orders.
    render->Update();
    EXPECT_EQ(render->State(), uint32_t(kRenderDeviceRunning));
    // Subscribers hear "lost" after the text caches, canvas and mesh buffers were let go, and
    // "restored" last of all, so by then the canvas and meshes are back. A change in this order
    // can break a subscriber that relies on them.
    EXPECT_EQ(hookLog, (std::vector<std::string>{"text", "canvas-release", "mesh-release", "lost", "root",
                                                 "canvas-restore", "mesh-rebuild", "restored"}));
    EXPECT_NE(pooled->GetDeviceBuffer(), nullptr);
    // The buffer comes back with its old capacity of 16 vertices but with the cursor at 0, since
    // its contents did not survive and must be written again.
    EXPECT_EQ(pooled->GetCursor(), 0u);
    EXPECT_EQ(pooled->GetCapacity(), 16u);

    Frame([&] { Image(white, 0, 0, 8, 8, Alpha, 0xFF0000FF); });
    EXPECT_TRUE(NearRgb(Pixel(4, 4), 0x0000FF));
    EXPECT_EQ(render->GetFrameCounter(), 2u);
    // The test owns this buffer and deletes it while the render manager still exists; TearDown
    // would destroy the manager first.
    delete pooled;
}

TEST_F(RenderManagerTest, AResetInTheMiddleOfAFrameSkipsTheFinalFlush) {
    ASSERT_TRUE(Start());
    const int32_t white = MakeTexture(2, 2, {0xFFFFFFFF});
    Device()->EnableCallLog(true);
    Device()->ClearCallLog();
    Frame([&] {
        // The quad is still waiting in the batch when the reset flag is set, so a count of zero
        // indexed draws proves that the last flush was left out. The scene is still ended and
        // presented once, which keeps the begin and end of the frame paired.
        Image(white, 0, 0, 8, 8, Alpha, 0xFFFF0000);
        render->SetResetInFrame();
    });
    const auto& log = Device()->GetCallLog();
    EXPECT_EQ(CountCalls(log, gpu::Call::DrawIndexedPrimitive), 0u);
    EXPECT_EQ(CountCalls(log, gpu::Call::EndScene), 1u);
    EXPECT_EQ(CountCalls(log, gpu::Call::Present), 1u);
    // The end of the canvas frame is skipped together with the flush.
    EXPECT_EQ(std::count(hookLog.begin(), hookLog.end(), "canvas-end"), 0);
}

TEST_F(RenderManagerTest, TheColourClearSwitchChoosesTheClearFlags) {
    ASSERT_TRUE(Start());
    for (bool colour : {true, false}) {
        render->clearColorBuffer = colour;
        Device()->EnableCallLog(true);
        Device()->ClearCallLog();
        Frame([] {});
        // Keeps the last clear found in the frame and stays null if there was none.
        const gpu::CallRecord* clear = nullptr;
        for (const gpu::CallRecord& r : Device()->GetCallLog())
            if (r.call == gpu::Call::Clear) clear = &r;
        ASSERT_NE(clear, nullptr);
        // Field b of a Clear record holds its flags. Depth is cleared in both settings; the switch
        // only adds or removes the colour target.
        EXPECT_EQ(clear->b, colour ? (gpu::kClearTarget | gpu::kClearZBuffer) : gpu::kClearZBuffer);
    }
}

TEST_F(RenderManagerTest, RepaintPresentsTheLastFrameAgain) {
    ASSERT_TRUE(Start());
    Frame([] {});
    // Zeroed after the normal frame, so the counts below belong to Repaint alone: one present and
    // no clear, with the background still readable afterwards.
    Device()->ResetCounters();
    render->Repaint();
    EXPECT_EQ(Device()->GetCounters().presents, 1u);
    EXPECT_EQ(Device()->GetCounters().clears, 0u);
    EXPECT_TRUE(NearRgb(Pixel(1, 1), kBackground, 0));
    // A present that fails inside Repaint is treated like one in a frame: the state becomes lost,
    // and the next Update repairs the device.
    Device()->InjectDeviceLost();
    render->Repaint();
    EXPECT_EQ(render->State(), uint32_t(kRenderDeviceLost));
    EXPECT_EQ(sleeps, (std::vector<uint32_t>{100, 100}));
    render->Update();
    EXPECT_EQ(render->State(), uint32_t(kRenderDeviceRunning));
}

// Only a real change of mode costs a reset. The first call asks for the windowed mode already in
// use and causes none; going to full screen and back causes the two counted below.
TEST_F(RenderManagerTest, FullScreenSwitchesResetTheDevice) {
    ASSERT_TRUE(Start());
    Device()->EnableCallLog(true);
    Device()->ClearCallLog();
    render->SetFullscreen(false);
    EXPECT_EQ(CountCalls(Device()->GetCallLog(), gpu::Call::Reset), 0u) << "already windowed";
    render->SetFullscreen(true);
    EXPECT_TRUE(render->PresentsFullscreen());
    EXPECT_FALSE(render->IsSwitchingMode());
    EXPECT_EQ(render->GetPresentParameters().presentationInterval, gpu::kPresentIntervalOne);
    render->SetFullscreen(false);
    EXPECT_FALSE(render->PresentsFullscreen());
    EXPECT_EQ(CountCalls(Device()->GetCallLog(), gpu::Call::Reset), 2u);
    EXPECT_EQ(render->State(), uint32_t(kRenderDeviceRunning));
    // The injected failure is used up by the switch, so the reset done by the following Update can
    // succeed.
    Device()->InjectResetFailure(gpu::kErrInvalidCall);
    render->SetFullscreen(true);
    EXPECT_EQ(render->State(), uint32_t(kRenderDeviceLost)) << "a failed switch is repaired as a loss";
    render->Update();
    EXPECT_EQ(render->State(), uint32_t(kRenderDeviceRunning));
}

TEST_F(RenderManagerTest, ResetErrorsChooseTheRepair) {
    ASSERT_TRUE(Start());
    // Made once, before the loop, and drawn after every repair, so the texture has to stay usable
    // both after a reset and on a newly created device.
    const int32_t white = MakeTexture(2, 2, {0xFFFFFFFF});
    struct Case {
        gpu::Result error;
        uint32_t state;
    } cases[] = {
        {gpu::kErrDriverInternalError, kRenderDeviceDriverError},
        {gpu::kErrNotAvailable, kRenderDeviceLost},
        {gpu::kErrInvalidCall, kRenderDeviceResetFailed},
    };
    // Each round needs two updates to reach the error: the first runs into the loss when it
    // presents, the second tries the reset and gets the injected code. Two more updates are enough
    // for all three repairs, whichever state the code led to.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        Device()->InjectDeviceLost();
        Device()->InjectResetFailure(c.error);
        render->Update();  // present fails
        render->Update();  // reset fails
        EXPECT_EQ(render->State(), c.state);
        render->Update();
        render->Update();
        EXPECT_EQ(render->State(), uint32_t(kRenderDeviceRunning));
        Frame([&] { Image(white, 0, 0, 8, 8, Alpha, 0xFF00FF00); });
        EXPECT_TRUE(NearRgb(Pixel(2, 2), 0x00FF00)) << "drawing on the repaired or new device";
    }
}

TEST_F(RenderManagerTest, VideoMemoryThatComesBackIsRepairedLikeALoss) {
    ASSERT_TRUE(Start());
    Device()->InjectResetFailure(gpu::kErrOutOfVideoMemory);
    // Setting the state by hand skips the frame whose present would fail, so the next Update goes
    // straight to the reset and meets the injected memory error. One failure was injected, so the
    // try after it succeeds and no message box appears.
    render->SetState(kRenderDeviceLost);
    Device()->InjectDeviceLost();
    render->Update();
    EXPECT_EQ(render->State(), uint32_t(kRenderDeviceOutOfVideoMemory));
    render->Update();
    EXPECT_EQ(render->State(), uint32_t(kRenderDeviceRunning));
    EXPECT_TRUE(boxes.empty());
}

using RenderManagerDeathTest = RenderManagerTest;

TEST_F(RenderManagerDeathTest, VideoMemoryThatStaysExhaustedEndsWithMessage904) {
    // In the threadsafe style the child process runs the test binary again from its start instead
    // of carrying on from a fork, so the fixture is set up anew in the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The exit codes tell the failures apart: 3 means the device did not start, 4 that the state
    // changed before the retries were used up, and 5 that the process outlived the last try.
    auto exhaust = [this](bool software) {
        // The child's memory is lost to the parent, so the fixture's list of boxes is no use here.
        // Printing to stderr makes the message visible to EXPECT_EXIT, which matches its pattern
        // against that output.
        platform::os::SetMessageBoxSink([](const std::string& text, const std::string& caption) {
            std::fprintf(stderr, "BOX[%s|%s]\n", caption.c_str(), text.c_str());
        });
        if (!Start()) std::exit(3);
        render->softwareDevice = software;
        render->SetState(kRenderDeviceOutOfVideoMemory);
        for (uint32_t i = 0; i < RenderManager::kVideoMemoryRetries; ++i) {
            // Injected again before each try, since one injection fails one reset. The state must
            // stay out-of-memory through all kVideoMemoryRetries tries; the extra one after the
            // loop is the one that ends the process.
            Device()->InjectResetFailure(gpu::kErrOutOfVideoMemory);
            render->Update();
            if (render->State() != kRenderDeviceOutOfVideoMemory) std::exit(4);
        }
        Device()->InjectResetFailure(gpu::kErrOutOfVideoMemory);
        render->Update();
        std::exit(5);
    };
    // The pattern is a regular expression, so the brackets, the bar and the full stop are escaped
    // to match literally.
    const char* message = "BOX\\[Critical Error\\|Not enough available video memory\\.";
    EXPECT_EXIT(exhaust(false), ::testing::ExitedWithCode(ZelvEngine::kVideoMemoryExitCode), message);
}

// The software device gets no retries: the first Update in the out-of-memory state ends the
// process. The flag is set after Start() because a successful start leaves it off, and setting it
// earlier would have no effect.
TEST_F(RenderManagerDeathTest, TheSoftwareDeviceGivesUpAtOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            platform::os::SetMessageBoxSink([](const std::string& text, const std::string& caption) {
                std::fprintf(stderr, "BOX[%s|%s]\n", caption.c_str(), text.c_str());
            });
            if (!Start()) std::exit(3);
            render->softwareDevice = true;
            render->SetState(kRenderDeviceOutOfVideoMemory);
            render->Update();
            std::exit(5);
        },
        ::testing::ExitedWithCode(ZelvEngine::kVideoMemoryExitCode),
        "BOX\\[Critical Error\\|Not enough available video memory\\.");
}

TEST_F(RenderManagerTest, SubscribersComeAndGoWithTheRenderManager) {
    std::vector<std::string> log;
    {
        Subscriber a(log);
        EXPECT_EQ(render->SubscriberCount(), 1u);
    }
    EXPECT_EQ(render->SubscriberCount(), 0u);
    // Allocated with new so that it can outlive the render manager, which a local inside a block
    // could not show as plainly.
    auto* late = new Subscriber(log);
    render.reset();
    delete late;  // after the render manager: must not reach it
    // Nothing was logged, so destroying a render manager is not announced to its subscribers as a
    // lost device.
    EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace rendertest

namespace rendertest {
namespace {

// This runs a render manager inside a real engine tick, with its own device on the fixture's
// window. The fixture's own manager is never started here, so pixels and states are read through
// rm.
TEST_F(RenderManagerTest, TheEngineDrawsThroughTheRenderManager) {
    ZelvTest::EngineRig rig;
    EngineManager& engine = rig.engine;
    ZelvTest::FakePlatform& platform = rig.platform;
    SZelvGameInitParams params = ZelvTest::GameParams(u"Render", int32_t(kWidth), int32_t(kHeight));
    params.backgroundColor = 0x302010;  // red 0x10, green 0x20, blue 0x30
    ASSERT_TRUE(engine.CreateWindowForTest(params));
    std::unique_ptr<RenderManager> made = RenderManager::CreateForEngine(engine);
    EXPECT_EQ(made->backgroundColor, 0xFF102030u);
    // The pointer stays valid after the move below, because the engine then owns the object for
    // the rest of the test.
    RenderManager* rm = made.get();
    ASSERT_TRUE(rm->Init(*window, false));
    EXPECT_EQ(rm->GetPresentParameters().backBufferWidth, kWidth);
    engine.AttachForTest(nullptr, nullptr, std::move(made), nullptr);
    engine.CreateClocksForTest();
    engine.SetActiveForTest(true);

    // A tenth of a second on the fake clock gives the tick time for at least one fixed step. It is
    // added before each tick, so a tick without steps is due to the lost device and not to a clock
    // that stood still.
    platform.counter += platform.frequency / 10;
    engine.Tick(true);
    EXPECT_GT(engine.StepsThisTick(), 0u);
    EXPECT_EQ(rm->GetFrameCounter(), 1u);
    EXPECT_TRUE(NearRgb(Pixel(3, 3, rm->GetDevice()), 0x102030, 0));

    // Lost: no steps and no frames until the repair, which sleeps through the platform.
    rm->GetDevice()->InjectDeviceLost(1);
    platform.counter += platform.frequency / 10;
    engine.Tick(true);  // the present fails
    EXPECT_EQ(rm->State(), uint32_t(kRenderDeviceLost));
    platform.counter += platform.frequency / 10;
    engine.Tick(true);  // still lost: 100 ms, no steps
    EXPECT_EQ(engine.StepsThisTick(), 0u);
    EXPECT_EQ(platform.sleeps.front(), 100u);
    platform.counter += platform.frequency / 10;
    engine.Tick(true);  // repaired at the start of the tick, then steps and a frame
    EXPECT_EQ(rm->State(), uint32_t(kRenderDeviceRunning));
    EXPECT_GT(engine.StepsThisTick(), 0u);
    // Four ticks ran but two frames count: the first and the one after the repair. Neither the
    // failed present nor the waiting tick adds to the counter.
    EXPECT_EQ(rm->GetFrameCounter(), 2u);
}

}  // namespace
}  // namespace rendertest

namespace rendertest {
namespace {

TEST_F(RenderManagerTest, AWindowThatLeftTheDevicesMonitorRecreatesTheDevice) {
    ZelvTest::EngineRig rig;
    EngineManager& engine = rig.engine;
    ZelvTest::FakePlatform& platform = rig.platform;
    ASSERT_TRUE(
        engine.CreateWindowForTest(ZelvTest::GameParams(u"Monitor", int32_t(kWidth), int32_t(kHeight))));
    const platform::os::Rect window0 = window->GetWindowRect();
    const platform::os::MonitorInfo here{window0, window0, true};
    // Starts 5000 pixels to the right of the window's edge, so the window cannot overlap it.
    const platform::os::Rect far{window0.right + 5000, 0, window0.right + 6000, 1000};
    const platform::os::MonitorInfo elsewhere{far, far, false};

    std::unique_ptr<RenderManager> made = RenderManager::CreateForEngine(engine);
    RenderManager* rm = made.get();
    // The monitor list has to be set before Init, because later checks compare the window with the
    // monitor the device was created on.
    platform.monitors = {here};
    ASSERT_TRUE(rm->Init(*window, false));
    engine.AttachForTest(nullptr, nullptr, std::move(made), nullptr);
    rm->CheckWindowMonitor();
    EXPECT_EQ(rm->State(), uint32_t(kRenderDeviceRunning)) << "same monitor";
    // A different monitor alone is not enough for a new device: the window still lies within the
    // area of the one the device belongs to, so the state stays running.
    platform.monitors = {elsewhere};
    rm->CheckWindowMonitor();
    EXPECT_EQ(rm->State(), uint32_t(kRenderDeviceRunning))
        << "another monitor, but the window still on the device's";

    // Created while the window seemed to be elsewhere: now it is not on that monitor at all.
    rm->RecreateDevice();
    // RecreateDevice only asks for the new device; this Update makes it. The list now holds the
    // far monitor, so that becomes the device's monitor although the window is not on it.
    rm->Update();
    ASSERT_EQ(rm->State(), uint32_t(kRenderDeviceRunning));
    platform.monitors = {here};
    rm->CheckWindowMonitor();
    // The check itself only marks the device for recreation, and the work is left to the next
    // Update.
    EXPECT_EQ(rm->State(), uint32_t(kRenderDeviceRecreate));
    rm->Update();
    EXPECT_EQ(rm->State(), uint32_t(kRenderDeviceRunning));

    // A healthy device in the lost state is released and restored without a reset.
    rm->GetDevice()->EnableCallLog(true);
    rm->SetState(kRenderDeviceLost);
    rm->Update();
    EXPECT_EQ(rm->State(), uint32_t(kRenderDeviceRunning));
    EXPECT_EQ(CountCalls(rm->GetDevice()->GetCallLog(), gpu::Call::Reset), 0u);
}

}  // namespace
}  // namespace rendertest
