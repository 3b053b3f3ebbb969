// Program entry: creates the engine manager and the game, starts the engine, runs the loop and
// ends with status 0 on every orderly path, 1 when the start failed (a content library that
// would not mount, no display device, ...).

#include "engine/core/CommandLine.h"
#include "engine/core/EngineManager.h"
#include "engine/core/SystemPlatform.h"
#include "engine/ui/InterfaceServiceFactory.h"
#include "game/core/SimpleGame.h"
#include "platform/os/MessageBox.h"

#include <atomic>
#include <csignal>

namespace {

std::atomic<ZelvEngine::EngineManager*> g_engine{nullptr};
std::atomic<bool> g_signalled{false};

// SIGTERM and SIGINT close the game as its close box would: the game is asked and saves. A box
// up on a way out (a refused start, a fatal error) holds the thread that would end the program:
// it closes as if answered, and the program ends as it would have after OK.
extern "C" void OnTerminationSignal(int) {
    g_signalled.store(true);
    platform::os::EndMessageBoxes();
    if (ZelvEngine::EngineManager* e = g_engine.load()) e->RequestClose();
}

}  // namespace

#ifdef ZELV_LEAK_SUPPRESSIONS
// The sanitizer build started by hand checks leaks as the tests do (their options and
// suppressions of leaks inside system libraries), so a normal close ends with status 0 there too.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0:use_tls=0"; }
extern "C" const char* __lsan_default_suppressions() {
    return
#include "game/core/LeakSuppressions.inc"
        ;
}
#endif

int main(int argc, char** argv) {
    std::signal(SIGTERM, OnTerminationSignal);
    std::signal(SIGINT, OnTerminationSignal);
    // The engine reads its option words from a desktop-style command line; the words after the
    // program path are also the game's level-override text.
    ZelvEngine::CommandLine::SetRaw(ZelvEngine::CommandLine::BuildRaw(argc, argv));
    std::string words;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) words += ' ';
        words += argv[i];
    }
    if (!words.empty()) LevelOverrideText() = words;
    ZelvEngine::SystemPlatform platform;
    ZelvEngine::InterfaceServiceFactory services;
    auto* engine = new ZelvEngine::EngineManager(platform, &services);
    auto* game = new SimpleGame(*engine);
    const ZelvEngine::SZelvGameInitParams params = GameInitParams();

    g_engine.store(engine);
    if (g_signalled.load()) engine->RequestClose();  // a signal before the engine existed

    int status = 0;
    if (engine->Initialize(params, game)) {
        engine->Run();
        engine->SaveSettingsAndQuit();
    } else if (engine->StartFailed()) {
        status = 1;
    }

    g_engine.store(nullptr);
    delete engine;
    delete game;
    return status;
}
