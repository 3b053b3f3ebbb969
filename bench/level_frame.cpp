// The real game's frames at rest: the shipped pack's main menu (under a new player's name
// question, then without it), the island and a level (with the pointer away, then resting on a
// chip), each settled and then drawn for a fixed number of frames as the main loop draws them
// (one game step, then the render manager's frame), headless on SDL's offscreen driver by
// default.
//
// Per scene it prints the process CPU time per frame (every thread, the rasteriser's too, which
// suffers less from other load on the machine than wall time), the wall time per frame, the
// cores the scene would take at 60 frames a second, the pixels shaded per frame (fragments that
// reached the target, counted with an occlusion query in frames of their own after the timed
// ones) in screens and where the back buffer lives, with the device's copies and draws per
// frame.
//
// Running it: build the release tree (bash scripts/run builds it, with the pack, into
// build/release), then
//   build/bench/bench_level_frame
// In an X window as players run it (an X server with GLX, Xvfb for one):
//   LIBGL_ALWAYS_SOFTWARE=1 vblank_mode=0 SDL_VIDEODRIVER=x11 DISPLAY=:1 build/bench/bench_level_frame
// The game runs windowed (its 1024 x 768 frame 1:1 in the window); ZELV_LEVEL_WINDOW=fullscreen
// runs it full screen as a new player's profile does, the frame scaled to the display. ZELV_LEVEL_FRAMES and
// ZELV_LEVEL_WARMUP change the frame counts (300, 60), ZELV_LEVEL the level ("Stage1_1"),
// ZELV_LEVEL_SCENES the scenes (comma-separated, "name_question,main_menu,island,level"; "play_press"
// in place of "island" times each frame after a press on the main menu's Play instead, and
// "first_play_press" after a new player's first Play, which leads to the intro comic;
// "results_ok" each frame after a press on OK on the won level's results, with the frames the
// picture stands before the fade darkens it), ZELV_PACK the folder of the pack (the program's
// folder of this build).

#include "BenchEnv.h"
#include "support/GameRun.h"
#include "support/PlayedResults.h"
#include "support/TempFolders.h"

#include "engine/core/Random.h"
#include "engine/render/RenderManager.h"
#include "game/board/BoardObjects.h"
#include "game/board/GameScreen.h"
#include "game/board/MatchBoard.h"
#include "game/core/FadeChanger.h"
#include "game/core/GameData.h"
#include "game/core/GameServices.h"
#include "game/core/Settings.h"
#include "game/screens/LevelResultsScreens.h"
#include "platform/os/Messages.h"
#include "platform/os/NativeWindow.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace ZelvEngine;
namespace os = platform::os;
namespace gpu = platform::gpu;

namespace {

std::string EnvText(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}

// The game on the pack, stepped as the main loop steps it and fed input through the window's
// queue as the window system would.
class Run : public ZelvTest::GameRun {
public:
    Run(const std::filesystem::path& pack, const std::string& level)
        : GameRun(pack, level, u"solvenna -nosplash") {
        Rand15::ThreadInstance().Seed(20261219);
        Random::Instance().Seed(20261219);
        // The particles' and the scenes' effects too, so that every run shades the same pixels.
        Rand15::EffectsInstance().Seed(20261219);
        Random::EffectsInstance().Seed(20261219);
        Rand15 processStart;
        EngineRandom particles;
        particles.SeedFrom(processStart);
        EngineRandom::Instance() = particles;
        if (started) Post(os::WM_ACTIVATEAPP, 1, 0);
    }
    // A new player's profile starts full screen; the window mode asked for wins over it.
    void SetWindowMode(bool fullscreen) {
        GetCurrentProfile().fullScreen = fullscreen;
        engine->SetFullscreen(fullscreen);
        Step();
    }
    RenderManager* Render() const { return dynamic_cast<RenderManager*>(engine->RenderMgr()); }
    // One frame as the main loop makes it. A window's swap hands each frame to the rasteriser
    // on its own; the offscreen driver's swap does nothing, and llvmpipe would then draw several
    // frames as one, from warm caches, at two thirds of what a window costs.
    void Frame() {
        Step();
        Render()->Update();
        glFlush();
    }
    // Waits until every frame drawn so far is finished: a software rasteriser goes on drawing
    // queued frames after Present returns.
    void Finish() {
        gpu::Ref<gpu::Surface> back;
        uint8_t px[4];
        if (Render()->GetDevice()->GetBackBuffer(back.out()) == gpu::kOk)
            back->ReadPixels({0, 0, 1, 1}, px, 4);
    }
};

// The first start's name question answered, on to the main menu.
bool ToNameQuestion(Run& run) {
    return run.StepUntil([&] { return run.Settled(u"NewPlayerScreen"); });
}

bool ToMainMenu(Run& run) {
    for (uint16_t key : {'A', 'N', 'N'}) run.Key(key);
    run.Step();
    run.Step();
    run.Click(run.Find(u"NewPlayerScreen")->FindChild(u"OkButton"));
    return run.StepUntil([&] { return !run.Find(u"NewPlayerScreen") && run.Settled(u"MainMenuScreen"); });
}

// A player back from a few levels, past the island's first lessons, so that it is his at once.
void MakeIslandPlayer() {
    PlayerProfile& p = GetCurrentProfile();
    p.progressGroups[5].clear();
    const auto& hints = GetGameData().hints;
    for (size_t i = 0; i < hints.size(); ++i) {
        const std::string name = WideToNarrow(hints[i].name);
        if (name == "tutorial1" || name == "tutorial2" || name == "tutorial3" || name == "tutorial4")
            p.shownHints.push_back(uint32_t(i));
    }
    p.levelNumber = 5;
    p.upgrades = {{4, 1}};
    // A player's saved game holds the habitats' puzzle tables, made in his first level.
    for (int32_t n = 0; n < 5; ++n) GetHabitatPuzzle(n);
}

bool ToIsland(Run& run) {
    MakeIslandPlayer();
    run.Click(run.Find(u"MainMenuScreen")->FindChildByPath(u"PanelBottom.PlayButton").Get());
    return run.StepUntil([&] { return run.Settled(u"IslandScreen") && !run.Find(u"MainMenuScreen"); });
}

struct Figures {
    double cpuMs = 0, wallMs = 0, screens = 0, pixels = 0, copies = 0, draws = 0;  // pixels: shaded a frame
    bool inWindow = false;
};

// The pointer rests at (x, y) of the frame: the window system's own pointer is moved off the
// window first, so that only the game's pointer counts (a chip or a button under it animates).
void RestPointer(Run& run, int x, int y) {
    SDL_WarpMouseGlobal(0, 0);
    SDL_PumpEvents();
    run.Step();
    run.MoveTo(x, y);
    run.Step();
}

// The main menu's Play pressed: the wall time of each frame from the press on, each finished
// before the next begins, beside the menu's own frames before it. A player back from a few
// levels goes to the island; a new player's first Play (firstPlay) to the intro comic.
void MeasurePlayPress(Run& run, bool firstPlay) {
    if (!firstPlay) MakeIslandPlayer();
    Instance_Base* play = run.Find(u"MainMenuScreen")->FindChildByPath(u"PanelBottom.PlayButton").Get();
    float l = 0, t = 0, r = 0, b = 0;
    play->GetBounds(l, t, r, b);
    const int x = int(l + r) / 2, y = int(t + b) / 2;
    RestPointer(run, x, y);
    auto timed = [&] {
        const auto t0 = std::chrono::steady_clock::now();
        run.Frame();
        run.Finish();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    };
    double before = 0;
    for (int i = 0; i < 60; ++i) before = std::max(before, timed());
    run.Post(os::WM_LBUTTONDOWN, os::MK_LBUTTON, os::MakeMouseLParam(x, y));
    run.Post(os::WM_LBUTTONUP, 0, os::MakeMouseLParam(x, y));
    std::vector<double> after;
    for (int i = 0; i < 120; ++i) after.push_back(timed());
    const auto worst = std::max_element(after.begin() + 1, after.end());
    std::printf(
        "%s: press to the next frame %.1f ms; worst of the 119 frames after it %.1f ms (frame %d); "
        "worst of the menu's 60 frames before it %.1f ms; first frames",
        firstPlay ? "first_play_press" : "play_press", after[0], *worst, int(worst - after.begin()), before);
    for (size_t i = 0; i < 8; ++i) std::printf(" %.1f", after[i]);
    // Where the slow ones fall: frame n is n / 60 s after the press.
    std::printf("; frames over 17 ms:");
    for (size_t i = 1; i < after.size(); ++i)
        if (after[i] > 17.0) std::printf(" %zu:%.1f", i, after[i]);
    std::printf("; load %s\n", bench::LoadAverage().c_str());
    std::fflush(stdout);
}

// The level won as it opens (its goal raised) and its results played out; then OK pressed: the
// wall time of each frame from the press on, and how many frames drawn after it still show the
// fade clear.
bool MeasureResultsOk(Run& run) {
    GameScreen* level = nullptr;
    if (!run.StepUntil(
            [&] {
                level = instance_cast<GameScreen>(run.Find(u"GameScreen"));
                return level && level->GetBoard() && level->GetBoard()->IsPlayable();
            },
            900))
        return false;
    level->GetBoard()->SetValue(AllMapPiecesFound, 0, 0.0f);
    LevelStatisticsScreen* results = ZelvTest::PlayedOutResults(run, *level);
    if (!results) return false;
    Instance_Base* ok = results->FindChild(u"OkButton");
    float l = 0, t = 0, r = 0, b = 0;
    ok->GetBounds(l, t, r, b);
    const int x = int(l + r) / 2, y = int(t + b) / 2;
    RestPointer(run, x, y);
    for (int i = 0; i < 60; ++i) run.Frame();
    run.Finish();
    run.Post(os::WM_LBUTTONDOWN, os::MK_LBUTTON, os::MakeMouseLParam(x, y));
    run.Post(os::WM_LBUTTONUP, 0, os::MakeMouseLParam(x, y));
    std::vector<double> after;
    int clear = -1;
    for (int i = 0; i < 60; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        run.Frame();
        run.Finish();
        after.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        Instance_Movie* fade = LiveMovie(FadeChanger::ActiveFadeHandle());
        Instance_Base* dark = fade ? fade->FindChild(u"dark") : nullptr;
        if (clear < 0 && dark && dark->GetOpacity() > 0.0f) clear = i;
    }
    const auto worst = std::max_element(after.begin(), after.end());
    std::printf(
        "results_ok: frames drawn clear after the press %d; worst of the 60 frames after it %.1f ms (frame %d); "
        "first frames",
        clear, *worst, int(worst - after.begin()));
    for (size_t i = 0; i < 8; ++i) std::printf(" %.1f", after[i]);
    std::printf("; load %s\n", bench::LoadAverage().c_str());
    std::fflush(stdout);
    return true;
}

// Settles, times `frames` frames, then counts the pixels of a few more.
Figures Measure(Run& run, int frames, int warmup) {
    Figures f;
    for (int i = 0; i < warmup; ++i) run.Frame();
    run.Finish();
    gpu::Device* device = run.Render()->GetDevice();
    device->ResetCounters();
    const double cpu0 = bench::CpuSeconds();
    const auto wall0 = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) run.Frame();
    run.Finish();
    f.cpuMs = (bench::CpuSeconds() - cpu0) * 1000.0 / frames;
    f.wallMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall0).count() / frames;
    const gpu::Counters& c = device->GetCounters();
    const double presents = c.presents ? double(c.presents) : 1.0;
    f.copies = double(c.frameCopies) / presents;
    f.draws = double(c.drawCalls) / presents;
    f.inWindow = device->BackBufferInWindow();
    // The query waits for each frame, so it runs apart from the timed frames.
    const int counted = 10;
    GLuint query = 0;
    glGenQueries(1, &query);
    uint64_t samples = 0;
    for (int i = 0; i < counted; ++i) {
        glBeginQuery(GL_SAMPLES_PASSED, query);
        run.Frame();
        glEndQuery(GL_SAMPLES_PASSED);
        GLuint64 n = 0;
        glGetQueryObjectui64v(query, GL_QUERY_RESULT, &n);
        samples += n;
    }
    glDeleteQueries(1, &query);
    const gpu::PresentParameters pp = device->GetPresentParameters();
    f.pixels = double(samples) / counted;
    f.screens = f.pixels / (double(pp.backBufferWidth) * double(pp.backBufferHeight));
    return f;
}

void Print(const char* scene, const Figures& f, int frames) {
    std::printf(
        "%s: %d frames; cpu %.2f ms/frame (%.2f cores at 60/s), wall %.2f ms/frame; "
        "pixels shaded %.2f screens/frame (%.0f pixels); back buffer %s, %.2f frame copies, %.1f draws per frame; "
        "load %s\n",
        scene, frames, f.cpuMs, f.cpuMs * 60.0 / 1000.0, f.wallMs, f.screens, f.pixels,
        f.inWindow ? "in the window" : "off-screen", f.copies, f.draws, bench::LoadAverage().c_str());
    std::fflush(stdout);
}

bool Wants(const std::string& scenes, const char* scene) {
    std::istringstream in(scenes);
    std::string item;
    while (std::getline(in, item, ','))
        if (item == scene) return true;
    return false;
}

}  // namespace

int main() {
    bench::SetDefaultEnv("SDL_VIDEODRIVER", "offscreen");
    bench::SetDefaultEnv("SDL_AUDIODRIVER", "dummy");
    bench::SetDefaultEnv("LIBGL_ALWAYS_SOFTWARE", "1");
    bench::SetDefaultEnv("vblank_mode", "0");
    const std::filesystem::path pack = EnvText("ZELV_PACK", ZELV_PACK_DIR);
    if (!std::filesystem::exists(pack / "main_menu.dat")) {
        std::fprintf(stderr, "no content pack in %s (build the content_pack target, or set ZELV_PACK)\n",
                     pack.c_str());
        return 1;
    }
    if (!os::StartWindowSystem()) {
        std::fprintf(stderr, "no window system: %s\n", SDL_GetError());
        return 1;
    }
    const int frames = bench::EnvInt("ZELV_LEVEL_FRAMES", 300),
              warmup = bench::EnvInt("ZELV_LEVEL_WARMUP", 60);
    const std::string scenes = EnvText("ZELV_LEVEL_SCENES", "name_question,main_menu,island,level");
    const std::string level = EnvText("ZELV_LEVEL", "Stage1_1");
    const bool fullscreen = EnvText("ZELV_LEVEL_WINDOW", "windowed") == "fullscreen";
    std::printf("video driver: %s; LIBGL_ALWAYS_SOFTWARE=%s vblank_mode=%s; %s; load %s\n",
                SDL_GetCurrentVideoDriver(), std::getenv("LIBGL_ALWAYS_SOFTWARE"), std::getenv("vblank_mode"),
                fullscreen ? "full screen" : "windowed", bench::LoadAverage().c_str());
    ZelvTest::TempUserHome home;
    int status = 0;
    if (Wants(scenes, "name_question") || Wants(scenes, "main_menu") || Wants(scenes, "island") ||
        Wants(scenes, "play_press") || Wants(scenes, "first_play_press")) {
        Run run(pack, "");
        if (!run.started || !ToNameQuestion(run)) {
            std::fprintf(stderr, "the name question did not open\n");
            return 1;
        }
        run.SetWindowMode(fullscreen);
        if (Wants(scenes, "name_question")) {
            RestPointer(run, 60, 300);
            Print("main_menu, a new player's name question", Measure(run, frames, warmup), frames);
        }
        if (!ToMainMenu(run)) {
            std::fprintf(stderr, "the main menu did not open\n");
            return 1;
        }
        if (Wants(scenes, "main_menu")) {
            RestPointer(run, 60, 300);  // on the sky
            Print("main_menu", Measure(run, frames, warmup), frames);
        }
        if (Wants(scenes, "play_press") || Wants(scenes, "first_play_press")) {
            MeasurePlayPress(run, Wants(scenes, "first_play_press"));
        } else if (Wants(scenes, "island")) {
            if (ToIsland(run)) {
                RestPointer(run, 40, 740);  // on the sea
                Print("island", Measure(run, frames, warmup), frames);
            } else
                std::fprintf(stderr, "the island did not open\n"), status = 1;
        }
    }
    if (Wants(scenes, "level")) {
        Run run(pack, level);
        // A player past every lesson, so that no hint holds the board and its clock at rest.
        if (run.started) {
            PlayerProfile& p = GetCurrentProfile();
            for (size_t i = 0; i < GetGameData().hints.size(); ++i) p.shownHints.push_back(uint32_t(i));
        }
        // The level opens, fades in and its board settles.
        if (run.started && run.StepUntil([&] { return run.Settled(u"GameScreen"); })) {
            run.SetWindowMode(fullscreen);
            RestPointer(run, 900, 740);  // on the bar under the board
            for (int i = 0; i < 90; ++i) run.Step();
            Print(("level " + level).c_str(), Measure(run, frames, warmup), frames);
            // A player's pointer resting on a chip, which then glows.
            RestPointer(run, 631, 405);
            Print(("level " + level + ", pointer on a chip").c_str(), Measure(run, frames, warmup), frames);
        } else {
            std::fprintf(stderr, "the level %s did not open\n", level.c_str());
            status = 1;
        }
    }
    if (Wants(scenes, "results_ok")) {
        Run run(pack, level);
        if (run.started) {
            PlayerProfile& p = GetCurrentProfile();
            for (size_t i = 0; i < GetGameData().hints.size(); ++i) p.shownHints.push_back(uint32_t(i));
            run.SetWindowMode(fullscreen);
        }
        if (!run.started || !MeasureResultsOk(run)) {
            std::fprintf(stderr, "the results of %s did not open\n", level.c_str());
            status = 1;
        }
    }
    GetSettings() = CSettings();
    return status;
}
