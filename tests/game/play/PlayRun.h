#pragma once
// The real game started on the shipped pack with its real window, drawing and sound layers,
// driven by messages posted to the window's queue as the window system would post them. Each
// step dispatches what waits and then runs one fixed game step, as fast as they go.

#include "support/GameRun.h"
#include "support/TempFolders.h"

#include "engine/core/Random.h"
#include "engine/render/RenderManager.h"
#include "engine/scene/TextInstance.h"
#include "game/board/BoardObjects.h"
#include "game/core/GameData.h"
#include "game/core/LevelData.h"
#include "game/core/Settings.h"
#include "platform/os/Messages.h"
#include "platform/os/NativeWindow.h"

#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace PlayTest {

using namespace ZelvEngine;
namespace os = platform::os;
namespace gpu = platform::gpu;

// The pack the test build stages beside the program; empty when it was not built.
inline std::filesystem::path ShippedPack() {
    const std::filesystem::path pack =
        std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin";
    return std::filesystem::exists(pack / "main_menu.dat") ? pack : std::filesystem::path();
}

// One drawn frame read back from the back buffer (the interface's 1024 x 768).
struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> argb;  // 0xAARRGGBB, rows top down

    bool Empty() const { return argb.empty(); }
    uint32_t At(int x, int y) const {
        return x >= 0 && y >= 0 && x < width && y < height ? argb[size_t(y) * size_t(width) + size_t(x)] : 0;
    }
    static int R(uint32_t c) { return int(c >> 16 & 0xFF); }
    static int G(uint32_t c) { return int(c >> 8 & 0xFF); }
    static int B(uint32_t c) { return int(c & 0xFF); }
    static int Luma(uint32_t c) { return (R(c) * 3 + G(c) * 6 + B(c)) / 10; }
    // Largest channel difference of two colours.
    static int Distance(uint32_t a, uint32_t b) {
        return std::max({std::abs(R(a) - R(b)), std::abs(G(a) - G(b)), std::abs(B(a) - B(b))});
    }
    // The share of pixels in the rectangle (every `step`th) for which `test` holds.
    double Share(int left, int top, int right, int bottom, const std::function<bool(uint32_t)>& test,
                 int step = 4) const {
        long hit = 0, all = 0;
        for (int y = top; y < bottom; y += step)
            for (int x = left; x < right; x += step) {
                ++all;
                hit += test(At(x, y)) ? 1 : 0;
            }
        return all ? double(hit) / double(all) : 0.0;
    }
    static bool NearWhite(uint32_t c) { return R(c) > 240 && G(c) > 240 && B(c) > 240; }
    // Written for a person to look at when ZELV_PLAY_SHOTS names a folder; never compared.
    void SaveIfAsked(const std::string& name) const {
        const char* folder = std::getenv("ZELV_PLAY_SHOTS");
        if (!folder || !*folder || Empty()) return;
        std::filesystem::create_directories(folder);
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = uint32_t(width);
        image.height = uint32_t(height);
        image.format = PNG_FORMAT_BGRA;
        const std::string path = (std::filesystem::path(folder) / (name + ".png")).string();
        png_image_write_to_file(&image, path.c_str(), 0, argb.data(), width * 4, nullptr);
    }
};

class PlayRun : public ZelvTest::GameRun {
public:
    static constexpr uint32_t kGameSeed = 20261219;
    // ZELV_GAME_SEED deals other boards for a local sweep over seeds; unset, every run deals
    // the same ones.
    static uint32_t GameSeed() {
        const char* text = std::getenv("ZELV_GAME_SEED");
        return text && *text ? static_cast<uint32_t>(std::strtoul(text, nullptr, 10)) : kGameSeed;
    }

    // level: a developer start on that level (as "solvenna Stage1_5" would), else a normal one.
    // A developer's start without the splash pictures, which hold the start for seconds.
    explicit PlayRun(const std::filesystem::path& pack, const std::string& level = {})
        : GameRun(pack, level, u"solvenna -nosplash") {
        // The game seeds its generators from the clock; fixed seeds make every run deal the
        // same boards, so a failure can be replayed.
        Rand15::ThreadInstance().Seed(GameSeed());
        Random::Instance().Seed(GameSeed());
        // The particles' own, so that a shot shows the same sparks at every run.
        Rand15::EffectsInstance().Seed(GameSeed());
        Random::EffectsInstance().Seed(GameSeed());
        // The particles' generator is the process's, seeded once before the entry: a second game
        // in one process would go on from where the first left it.
        Rand15 processStart;
        EngineRandom particles;
        particles.SeedFrom(processStart);
        EngineRandom::Instance() = particles;
        if (started) Post(os::WM_ACTIVATEAPP, 1, 0);
    }
    // Draws one frame as the main loop does and reads it back; empty when nothing draws.
    Picture Draw() {
        Picture p;
        auto* render = dynamic_cast<RenderManager*>(engine->RenderMgr());
        if (!render || !render->GetDevice()) return p;
        render->Update();
        gpu::Ref<gpu::Surface> back;
        if (render->GetDevice()->GetBackBuffer(back.out()) != gpu::kOk || !back) return p;
        const gpu::SurfaceDesc desc = back->GetDesc();
        p.width = int(desc.width);
        p.height = int(desc.height);
        p.argb.resize(size_t(desc.width) * desc.height);
        if (back->ReadPixels(gpu::Rect{0, 0, p.width, p.height}, p.argb.data(), p.width * 4) != gpu::kOk)
            p = Picture();
        return p;
    }
};

// The picture the resource counter k of the screen ("TopPanel.res<k>.icon") shows: the
// definition of the icon, or of its one visible child when it is a movie; empty on a failure.
inline std::string CounterPicture(ZelvEngine::Instance_Movie* screen, int32_t k) {
    EXPECT_NE(screen, nullptr);
    ZelvEngine::Instance_Base* icon =
        screen ? screen->FindChildByPath(u"TopPanel.res" + IntToWString(k) + u".icon").Get() : nullptr;
    EXPECT_NE(icon, nullptr) << "counter " << k;
    if (!icon) return {};
    auto* movie = ZelvEngine::instance_cast<ZelvEngine::Instance_Movie>(icon);
    if (!movie) return ZelvEngine::WideToNarrow(icon->GetDefinitionName());
    std::vector<std::string> shown;
    for (ZelvEngine::Instance_Base* child : movie->GetChildren())
        if (child->GetVisible() && child->GetOpacity() > 0.5f)
            shown.push_back(ZelvEngine::WideToNarrow(child->GetDefinitionName()));
    EXPECT_EQ(shown.size(), 1u) << "counter " << k;
    return shown.size() == 1 ? shown[0] : std::string();
}

// A text a hint fills in as it comes up fits its box down and, across, stands inside the hint's
// panel with room to spare (a full line's last glyph may reach a pixel or two past its box).
inline void ExpectTextFitsOnPanel(ZelvEngine::Instance_Text& text, ZelvEngine::Instance_Base& panel) {
    float l = 0, t = 0, r = 0, b = 0;
    panel.GetBounds(l, t, r, b);
    const ZelvEngine::TextSize size = text.MeasureOwnText();
    EXPECT_LE(size.height, int32_t(text.GetBoxHeight())) << WideToNarrow(text.GetText());
    EXPECT_LE(size.width, int32_t(r - l) - 24) << WideToNarrow(text.GetText());
}

// The index of the hint of that name in the game data; a failure, and -1, when there is none.
inline int32_t HintIndex(std::string_view name) {
    const auto& hints = GetGameData().hints;
    for (size_t i = 0; i < hints.size(); ++i)
        if (ZelvEngine::WideToNarrow(hints[i].name) == name) return int32_t(i);
    ADD_FAILURE() << "no hint " << name;
    return -1;
}

// How many times the current player has been shown the hint of that name.
inline size_t TimesShown(std::string_view name) {
    const int32_t index = HintIndex(name);
    const auto& shown = GetCurrentProfile().shownHints;
    return index < 0 ? 0 : size_t(std::count(shown.begin(), shown.end(), uint32_t(index)));
}

// The first start's name question answered "ann", on to the main menu.
inline void AnswerFirstName(PlayRun& run) {
    ASSERT_TRUE(run.StepUntil([&] { return run.Settled(u"NewPlayerScreen"); }));
    for (uint16_t key : {'A', 'N', 'N'}) run.Key(key);
    run.Step(2);
    run.Click(run.Find(u"NewPlayerScreen")->FindChild(u"OkButton"));
    ASSERT_TRUE(run.StepUntil([&] { return !run.Find(u"NewPlayerScreen"); }));
    ASSERT_TRUE(run.StepUntil([&] { return run.Settled(u"MainMenuScreen"); }));
}

// The real game started on the shipped pack in a user folder of its own; skipped where the pack
// was not built or no window system starts.
class PlayFixture : public ::testing::Test {
protected:
    void SetUp() override {
        pack = ShippedPack();
        if (pack.empty()) GTEST_SKIP() << "no content pack built";
        if (!os::StartWindowSystem()) GTEST_SKIP() << "no window system";
        // A fixture that starts the game again lets its last folders go first: replaced in place,
        // the old one would put back the environment it found after the new one set its own.
        run.reset();
        home.reset();
        home = std::make_unique<ZelvTest::TempUserHome>();
        run = std::make_unique<PlayRun>(pack, startLevel);
        ASSERT_TRUE(run->started);
    }
    void TearDown() override {
        run.reset();
        home.reset();
        GetSettings() = CSettings();
    }

    void NewPlayer() { AnswerFirstName(*run); }

    std::string startLevel;  // set before SetUp for a developer start on that level
    std::filesystem::path pack;
    std::unique_ptr<ZelvTest::TempUserHome> home;
    std::unique_ptr<PlayRun> run;
};

}  // namespace PlayTest
