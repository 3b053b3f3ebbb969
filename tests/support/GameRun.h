#pragma once
// The real game on a content pack with the real window, drawing and sound layers, as the
// program starts it: the game's start-up record, the pack as the start folder and, when given, a
// level to start on as a developer would and the command line. The destructor saves and shuts
// down. For the game's tests only: it links the whole game.

#include "engine/core/CommandLine.h"
#include "engine/core/EngineManager.h"
#include "engine/core/SystemPlatform.h"
#include "engine/ui/InterfaceServiceFactory.h"
#include "engine/ui/Screen.h"
#include "engine/ui/UserInterface.h"
#include "game/core/FadeChanger.h"
#include "game/core/Game.h"
#include "game/core/SimpleGame.h"
#include "platform/os/Messages.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace ZelvTest {

class GameRun {
public:
    explicit GameRun(const std::filesystem::path& pack, const std::string& level = {},
                     const char16_t* commandLine = nullptr) {
        if (commandLine) ZelvEngine::CommandLine::SetRaw(commandLine);
        engine = std::make_unique<ZelvEngine::EngineManager>(platform, &services);
        game = std::make_unique<SimpleGame>(*engine);
        ZelvEngine::SZelvGameInitParams params = GameInitParams();
        params.startFolder = ZelvEngine::NarrowToWide(pack.string());
        LevelOverrideText() = level;
        started = engine->Initialize(params, game.get());
    }
    virtual ~GameRun() {
        if (started) engine->SaveSettingsAndQuit();
        engine.reset();
        game.reset();
        LevelOverrideText().clear();
    }
    GameRun(const GameRun&) = delete;
    GameRun& operator=(const GameRun&) = delete;

    // One fixed step as the main loop runs it: the scene, the game, then the screens.
    void GameStep() {
        ZelvEngine::UserInterface::Instance()->UpdateRoot();
        game->Update();
        ZelvEngine::_ScreenMgr::Instance()->Update();
    }
    ZelvEngine::Screen* Find(const char16_t* name) {
        return ZelvEngine::_ScreenMgr::Instance()->FindScreen(name);
    }
    // The screen is open, no fade runs and its own timeline has stopped ("show" has played).
    bool Settled(const char16_t* name) {
        ZelvEngine::Screen* s = Find(name);
        return s && !FadeChanger::IsFading() && !s->GetPlaying();
    }

    // Input through the window's queue, as the window system posts it.
    void Post(uint32_t message, uint64_t wParam, int64_t lParam) {
        platform::os::Message msg;
        msg.message = message;
        msg.wParam = wParam;
        msg.lParam = lParam;
        platform::os::PostMessage(msg);
    }
    // Dispatches the waiting messages, then runs one game step; false once the game quit.
    bool Step(int n = 1) {
        for (int i = 0; i < n; ++i) {
            platform::os::Message msg;
            while (platform::os::PeekMessage(msg, true)) {
                if (msg.message == platform::os::WM_QUIT) {
                    quitMessage = true;
                    continue;
                }
                platform::os::DispatchMessage(msg);
            }
            if (quitMessage || engine->quit) return false;
            GameStep();
            ++steps;
            if (afterStep) afterStep();
        }
        return true;
    }
    bool StepUntil(const std::function<bool()>& done, int limit = 600) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            if (!Step()) break;
        }
        return done();
    }

    void MoveTo(int x, int y) { Post(platform::os::WM_MOUSEMOVE, 0, platform::os::MakeMouseLParam(x, y)); }
    void Press(int x, int y) {
        MoveTo(x, y);
        Post(platform::os::WM_LBUTTONDOWN, platform::os::MK_LBUTTON, platform::os::MakeMouseLParam(x, y));
        Post(platform::os::WM_LBUTTONUP, 0, platform::os::MakeMouseLParam(x, y));
    }
    // A press in the middle of the instance's bounds, through the queue, and two steps.
    void Click(ZelvEngine::Instance_Base* instance) {
        if (!instance) return;
        float l = 0, t = 0, r = 0, b = 0;
        instance->GetBounds(l, t, r, b);
        const int x = static_cast<int>((l + r) / 2), y = static_cast<int>((t + b) / 2);
        MoveTo(x, y);
        Step();
        Press(x, y);
        Step();
    }
    void Key(uint16_t key) {
        Post(platform::os::WM_KEYDOWN, key, 0);
        Post(platform::os::WM_KEYUP, key, 0);
    }

    ZelvEngine::SystemPlatform platform;
    ZelvEngine::InterfaceServiceFactory services;
    std::unique_ptr<ZelvEngine::EngineManager> engine;
    std::unique_ptr<SimpleGame> game;
    bool started = false;
    bool quitMessage = false;
    long steps = 0;                   // game steps run through Step
    std::function<void()> afterStep;  // called after each of them, for a test that watches every step
};

}  // namespace ZelvTest
