#pragma once
// An engine started as the program starts it, through the engine's own service factory, with
// the chosen services faked: for the start-up tests and the tests of the real interface on the
// engine. Needs the interface layer and what it reaches.

#include "support/EngineRig.h"

#include "engine/core/SystemPlatform.h"
#include "engine/ui/InterfaceServiceFactory.h"
#include "engine/ui/UserInterface.h"

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>

namespace ZelvTest {

// The engine's own services, those named in fakes (EngineRig::Fakes) faked; failAt names the
// fake whose start fails ("ui", "render" or "audio").
class FakingServiceFactory : public InterfaceServiceFactory {
public:
    FakingServiceFactory(CallLog& calls, unsigned fakedServices, std::string failingStep = {})
        : log(calls), fakes(fakedServices), failAt(std::move(failingStep)) {}

    std::unique_ptr<IEngineUserInterface> CreateUserInterface(EngineManager& engine,
                                                              RInstanceClass* rootClass) override {
        if (!(fakes & EngineRig::kUi)) return InterfaceServiceFactory::CreateUserInterface(engine, rootClass);
        return std::make_unique<FakeUI>(log, failAt != "ui");
    }
    std::unique_ptr<IEngineScreenManager> CreateScreenManager(EngineManager& engine) override {
        if (!(fakes & EngineRig::kScreens)) return InterfaceServiceFactory::CreateScreenManager(engine);
        return std::make_unique<FakeScreens>(log);
    }
    std::unique_ptr<IEngineRenderManager> CreateRenderManager(EngineManager& engine) override {
        if (!(fakes & EngineRig::kRender)) return InterfaceServiceFactory::CreateRenderManager(engine);
        return std::make_unique<FakeRender>(log, failAt != "render");
    }
    std::unique_ptr<IEngineAudio> CreateAudio(EngineManager& engine) override {
        if (!(fakes & EngineRig::kAudio)) return InterfaceServiceFactory::CreateAudio(engine);
        return std::make_unique<FakeAudio>(log, failAt != "audio");
    }
    // quitInSplash: as if the user quit during the splash screens.
    bool RunSplashScreens(EngineManager& engine) override {
        return quitInSplash || InterfaceServiceFactory::RunSplashScreens(engine);
    }
    std::unique_ptr<IWindowPrefsStore> CreateWindowPrefsStore(EngineManager& engine) override {
        if (!(fakes & EngineRig::kPrefs)) return InterfaceServiceFactory::CreateWindowPrefsStore(engine);
        return std::make_unique<FakePrefs>();
    }

    CallLog& log;
    unsigned fakes;
    std::string failAt;
    bool quitInSplash = false;
};

// The fakes of a start-up test: no window system and no scene, the files and settings real.
constexpr unsigned kFakeServices = EngineRig::kServices;
// The real interface and screen manager over a faked renderer and sound.
constexpr unsigned kFakeMedia = EngineRig::kRender | EngineRig::kAudio;

// None faked: the program's own services.
constexpr unsigned kNoFakes = 0;

// The engine manager is made by Make or Start and goes first, before the game and the platform.
// Platform is the fake one (made with the call log) or the system's.
template <class Platform>
class BasicStartedEngine {
public:
    explicit BasicStartedEngine(unsigned fakes = kFakeServices, std::string failAt = {})
        : factory(log, fakes, std::move(failAt)) {}
    ~BasicStartedEngine() { engine.reset(); }
    BasicStartedEngine(const BasicStartedEngine&) = delete;
    BasicStartedEngine& operator=(const BasicStartedEngine&) = delete;

    // The engine manager, not yet started.
    EngineManager& Make() {
        engine = std::make_unique<EngineManager>(platform, &factory);
        return *engine;
    }
    // Start-up (of the engine Make made, else of a new one) of the fake game or of the test's.
    bool Start(const SZelvGameInitParams& params = GameParams(), IZelvGame* ownGame = nullptr) {
        if (!engine) Make();
        return engine->Initialize(params, ownGame ? ownGame : &game);
    }
    // The real interface; null when it is faked or the engine is not started.
    UserInterface* Ui() const { return engine ? dynamic_cast<UserInterface*>(engine->Interface()) : nullptr; }

    CallLog log;
    Platform platform = MakePlatform(log);
    FakingServiceFactory factory;
    FakeGame game{log};
    std::unique_ptr<EngineManager> engine;

private:
    static Platform MakePlatform(CallLog& calls) {
        if constexpr (std::is_constructible_v<Platform, CallLog&>)
            return Platform(calls);
        else
            return Platform();
    }
};

using StartedEngine = BasicStartedEngine<FakePlatform>;
// On the real window, drawing and sound layers (the test gives the private user folder).
using SystemEngine = BasicStartedEngine<SystemPlatform>;

// True when another thread can take the lock now: nothing on this one still holds it.
inline bool LockIsFree(std::recursive_mutex& m) {
    bool free = false;
    std::thread t([&] {
        free = m.try_lock();
        if (free) m.unlock();
    });
    t.join();
    return free;
}

}  // namespace ZelvTest
