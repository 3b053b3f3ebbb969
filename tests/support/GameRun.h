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

    ZelvEngine::SystemPlatform platform;
    ZelvEngine::InterfaceServiceFactory services;
    std::unique_ptr<ZelvEngine::EngineManager> engine;
    std::unique_ptr<SimpleGame> game;
    bool started = false;
};

}  // namespace ZelvTest
