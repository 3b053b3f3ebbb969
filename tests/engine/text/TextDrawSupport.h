#pragma once
// A render manager on the offscreen driver together with a content folder holding DejaVu Sans
// and a TextRenderer over it; the device-loss hook empties the text caches as the engine's
// does. Back-buffer helpers find where ink was drawn.

#include "../render/RenderTestSupport.h"
#include "TextTestSupport.h"

#include "engine/text/TextRenderer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace texttest {

namespace gpu = platform::gpu;

struct TextHooks : rendertest::RecordingHooks {
    void ClearTextCaches() override {
        Note("text");
        if (ZelvEngine::TextRenderer* t = ZelvEngine::TextRenderer::Get()) t->ClearTextCaches();
    }
};

// The tightest rectangle of pixels matching a test; empty (right < left) when none does.
struct InkBox {
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
    bool Empty() const { return right < left; }
};

class TextDrawTest : public rendertest::RenderTest {
protected:
    void SetUp() override {
        content.CopyFont("DejaVuSans.ttf");
        WriteExtraContent();
        env = std::make_unique<TextEnv>(content);
        rendertest::RenderTest::SetUp();
        textHooks.log = &hookLog;
        textHooks.scene = [this] {
            if (hooks.scene) hooks.scene();
        };
        render->SetHooks(&textHooks);
    }
    void TearDown() override {
        rendertest::RenderTest::TearDown();
        env.reset();
    }
    virtual void WriteExtraContent() {}

    ZelvEngine::TextRenderer& Text() { return env->Renderer(); }

    // The whole back buffer as 0xAARRGGBB, row 0 at the top.
    std::vector<uint32_t> BackBuffer() {
        std::vector<uint32_t> out(kWidth * kHeight);
        gpu::Ref<gpu::Surface> bb;
        EXPECT_EQ(Device()->GetBackBuffer(bb.out()), gpu::kOk);
        if (!bb) return out;
        std::vector<uint8_t> bgra(kWidth * kHeight * 4);
        EXPECT_EQ(bb->ReadPixels(gpu::Rect{0, 0, int(kWidth), int(kHeight)}, bgra.data(), int(kWidth * 4)),
                  gpu::kOk);
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = uint32_t(bgra[i * 4 + 3]) << 24 | uint32_t(bgra[i * 4 + 2]) << 16 |
                     uint32_t(bgra[i * 4 + 1]) << 8 | bgra[i * 4];
        return out;
    }
    // Pixels that are not the background.
    InkBox FindInk() {
        const std::vector<uint32_t> px = BackBuffer();
        InkBox box;
        for (int y = 0; y < int(kHeight); ++y)
            for (int x = 0; x < int(kWidth); ++x) {
                if (rendertest::NearRgb(px[size_t(y) * kWidth + size_t(x)], kBackground, 8)) continue;
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
            }
        return box;
    }

    ContentFolder content;
    std::unique_ptr<TextEnv> env;
    TextHooks textHooks;
};

}  // namespace texttest
