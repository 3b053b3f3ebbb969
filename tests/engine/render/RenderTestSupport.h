/*
 * Gives the render tests one fixture and a few probes. SetUp makes the window, the resource
 * manager and a render manager without a device; a test adjusts settings, calls Start(), and then
 * draws through Frame(), whose scene queues quads with Image(). Pixel() and NearRgb() judge the
 * picture. Hook calls, sleeps and message boxes go into lists of the fixture, so a test can check
 * their order and clear them between stages. Textures and the sprite batch need the device, so
 * they can be used only after Start() has succeeded.
 */
#pragma once
// A render manager on a hidden window of the offscreen video driver (set by CTest), with a
// small back buffer, pixel probes, run-time textures and a hook object that records what the
// render manager asks of the parts built elsewhere.

#include "engine/core/Math.h"
#include "engine/core/ResourceManager.h"
#include "engine/render/DynamicBuffers.h"
#include "engine/render/RenderManager.h"
#include "engine/render/RenderManagerContext.h"
#include "engine/render/ResourceTexture.h"
#include "engine/render/SpriteBatch.h"
#include "platform/os/MessageBox.h"
#include "platform/os/NativeWindow.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace rendertest {

using namespace ZelvEngine;
namespace gpu = platform::gpu;

// With no log the notes are dropped, and with no scene RenderScene draws nothing, so a bare Update
// is a valid empty frame. The two calls that can fail report success.
struct RecordingHooks : IRenderHooks {
    std::vector<std::string>* log = nullptr;
    std::function<void()> scene;
    void Note(const char* what) {
        if (log) log->push_back(what);
    }
    void RenderScene() override {
        if (scene) scene();
    }
    void ResetRootPosition() override { Note("root"); }
    void ClearTextCaches() override { Note("text"); }
    bool InitCanvasManager() override { return true; }
    void ReleaseCanvasBuffers() override { Note("canvas-release"); }
    bool RestoreCanvasManager() override {
        Note("canvas-restore");
        return true;
    }
    void EndCanvasFrame() override { Note("canvas-end"); }
    void ReleaseMeshBuffers() override { Note("mesh-release"); }
    void RebuildMeshBuffers() override { Note("mesh-rebuild"); }
};

struct Box {
    std::string text, caption;
};

// A managed texture filled from ARGB values, row 0 first (one value fills it all).
inline gpu::Texture* MakeTextureOn(gpu::Device* device, uint32_t w, uint32_t h,
                                   const std::vector<uint32_t>& argb) {
    gpu::Texture* t = nullptr;
    // EXPECT lets the function go on and return null after a failed creation; ASSERT cannot be
    // used in a function that returns a value.
    EXPECT_EQ(device->CreateTexture(w, h, 1, 0, gpu::kFmtA8R8G8B8, gpu::kPoolManaged, &t), gpu::kOk);
    if (!t) return nullptr;
    gpu::LockedRect lr;
    EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), gpu::kOk);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            // argb must hold either one value or w * h of them; other sizes would read past its
            // end.
            const uint32_t c = argb.size() == 1 ? argb[0] : argb[y * w + x];
            // Rows are found by the pitch, which may be larger than w * 4.
            uint8_t* p = static_cast<uint8_t*>(lr.bits) + y * uint32_t(lr.pitch) + x * 4;
            // The format keeps blue at the lowest address: 0xFF204060 is stored as 60, 40, 20, FF.
            p[0] = uint8_t(c), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c >> 16), p[3] = uint8_t(c >> 24);
        }
    EXPECT_EQ(t->UnlockRect(0), gpu::kOk);
    return t;
}

class RenderTest : public ::testing::Test {
protected:
    static constexpr uint32_t kWidth = 64, kHeight = 48;
    static constexpr uint32_t kBackground = 0xFF808080;

    void SetUp() override {
        // The sink captures the fixture, so TearDown has to replace it before the fixture is gone.
        platform::os::SetMessageBoxSink([this](const std::string& text, const std::string& caption) {
            boxes.push_back({text, caption});
        });
        platform::os::WindowDesc desc;
        desc.title = "render test";
        desc.className = "render test_Render";
        desc.clientWidth = int(kWidth);
        desc.clientHeight = int(kHeight);
        window = platform::os::NativeWindow::Create(
            desc, [](const platform::os::Message&, int64_t&) { return false; });
        ASSERT_TRUE(window) << "no window on the offscreen driver";
        resources = std::make_unique<ResourceManager>();
        MakeRenderer();
    }

    // May be called again within a test to begin with a new render manager. It makes no device,
    // and the lists of hooks, sleeps and boxes keep their entries.
    void MakeRenderer() {
        render = std::make_unique<RenderManager>(nullptr);
        render->SetInterfaceSize(kWidth, kHeight);
        // Waits are noted and not slept, so tests of lost devices run without delay and can check
        // each length.
        render->SetSleepFunction([this](uint32_t ms) { sleeps.push_back(ms); });
        render->backgroundColor = kBackground;
        hooks.log = &hookLog;
        render->SetHooks(&hooks);
    }

    bool Start() { return render->Init(*window, false); }

    void TearDown() override {
        // The order matters: the textures held by the resource manager belong to the device, so
        // they go first, then the render manager with the device, and the window last. The message
        // sink, test adapters and layer switch are global and are set back for the next test.
        resources.reset();
        render.reset();
        window.reset();
        platform::os::SetMessageBoxSink({});
        gpu::SetTestAdapters({});
        gpu::SetSystemUnavailable(false);
    }

    gpu::Device* Device() { return render->GetDevice(); }

    // Draws one frame whose scene is `scene`.
    void Frame(std::function<void()> scene) {
        // The scene is removed after the update, so later bare updates do not call a lambda whose
        // captured locals may be gone. If the device is lost, the update works on the repair
        // first.
        hooks.scene = std::move(scene);
        render->Update();
        hooks.scene = nullptr;
    }

    // 0xAARRGGBB of a back-buffer pixel.
    uint32_t Pixel(int x, int y, gpu::Device* device = nullptr) {
        gpu::Ref<gpu::Surface> bb;
        EXPECT_EQ((device ? device : Device())->GetBackBuffer(bb.out()), gpu::kOk);
        uint8_t bgra[4] = {};
        if (bb) {
            EXPECT_EQ(bb->ReadPixels(gpu::Rect{x, y, x + 1, y + 1}, bgra, 4), gpu::kOk);
        }
        return uint32_t(bgra[3]) << 24 | uint32_t(bgra[2]) << 16 | uint32_t(bgra[1]) << 8 | bgra[0];
    }

    gpu::Texture* MakeDeviceTexture(uint32_t w, uint32_t h, const std::vector<uint32_t>& argb) {
        return MakeTextureOn(Device(), w, h, argb);
    }

    // A run-time texture resource; argb of one entry fills the texture.
    int32_t MakeTexture(uint32_t w, uint32_t h, const std::vector<uint32_t>& argb) {
        return ResourceTextureD3DDyn::Create(MakeDeviceTexture(w, h, argb), w, h, resources.get());
    }

    // An image of w x h pixels with its top-left corner at (x, y), snapped to pixel centres.
    void Image(int32_t id, int32_t x, int32_t y, uint32_t w, uint32_t h, uint32_t flags,
               uint32_t color = 0xFFFFFFFF, bool smooth = false) {
        Matrix3 m;
        m.SetRect(w, h, x, y);
        render->GetSpriteBatch()->AddImageQuad(m, UVRect{}, id, color, flags, smooth, true);
    }

    std::unique_ptr<platform::os::NativeWindow> window;
    std::unique_ptr<ResourceManager> resources;
    std::unique_ptr<RenderManager> render;
    RecordingHooks hooks;
    std::vector<std::string> hookLog;
    std::vector<uint32_t> sleeps;
    std::vector<Box> boxes;
};

// Channels within `tolerance` of each other (alpha ignored: the back buffer has none).
inline ::testing::AssertionResult NearRgb(uint32_t actual, uint32_t expected, int tolerance = 3) {
    // Blue, green and red are compared one by one at shifts 0, 8 and 16. With the default
    // tolerance 0xFC passes for 0xFF, being 3 away, and 0xFB fails.
    for (int shift = 0; shift < 24; shift += 8) {
        const int a = int((actual >> shift) & 0xFF), e = int((expected >> shift) & 0xFF);
        if (std::abs(a - e) > tolerance) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "0x%06X, expected 0x%06X", actual & 0xFFFFFF, expected & 0xFFFFFF);
            return ::testing::AssertionFailure() << buf;
        }
    }
    return ::testing::AssertionSuccess();
}

inline size_t CountCalls(const std::vector<gpu::CallRecord>& log, gpu::Call call) {
    size_t n = 0;
    for (const gpu::CallRecord& r : log) n += r.call == call;
    return n;
}

}  // namespace rendertest
