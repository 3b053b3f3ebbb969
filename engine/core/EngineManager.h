#pragma once
// The engine's root object: owns every engine service, the window, the copy of the start-up
// record, the engine lock and the quit flag; runs start-up, the main loop and shutdown.
//
// Services of the layers above core are made by the EngineServiceFactory and held behind the
// small interfaces of EngineServices.h or, where the engine manager only creates and deletes
// them, in ServiceSlots of forward-declared classes. A service that does not exist is skipped by
// start-up, by the loop and by Shutdown.

#include "engine/core/ConsoleQueue.h"
#include "engine/core/EngineServices.h"
#include "engine/core/EngineString.h"
#include "engine/core/ZelvGame.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace ZelvEngine {

class EnginePlatform;
class FrameClock;
class TimeManager;
class TimerTable;
class Timer2Scheduler;
class RenderWindow;

// Services created and deleted by the engine manager in other modules.
class FileManager;
class XmlCache;
class StringTable;
class UserData;
class DefinitionImageFrames;
class LuaMgr2;
class Logger;
class ResourceManager;
class EmitterManager;
class EffectLibrary;

class EngineManager {
public:
    // platform and factory must outlive the engine manager. factory may be null: then only the
    // core's own services exist.
    explicit EngineManager(EnginePlatform& platform, EngineServiceFactory* factory = nullptr);
    ~EngineManager();
    EngineManager(const EngineManager&) = delete;
    EngineManager& operator=(const EngineManager&) = delete;

    static EngineManager* Instance();

    // Start-up. True: Run may follow. False: start-up failed (or the user quit during the
    // splash screens) and the engine is already torn down. Never returns holding the lock.
    bool Initialize(const SZelvGameInitParams& params, IZelvGame* game);
    // After a false Initialize: true when the start failed, false when it ended in order (the
    // user quit during the splash screens, or a running first instance took over). The program
    // ends with a failure status only for the former.
    bool StartFailed() const { return m_startFailed; }
    // Pumps messages, ticks when none is waiting; returns on the quit message or the quit flag.
    void Run();
    // One pass of the main loop; runGame false skips the game and screen updates.
    void Tick(bool runGame);
    // After Run: stores the preferences, reports them, tells the game, tears everything down.
    void SaveSettingsAndQuit();
    // Deletes every service that exists, in the fixed order. Safe after any part of start-up
    // and when called again.
    void Shutdown();

    // Content libraries (called by the game from IZelvGame::Init). The library's documents go
    // to the interface's definition library; without one they are only read, and the mount
    // succeeds when "libraries.xml" is there.
    bool MountLibrary(const WString& name, const WString& folder, bool checkReferences, bool skipLoad);
    // The game's form: the library's archive and the loose folder of the same name, loaded.
    bool MountLibrary(const WString& name) { return MountLibrary(name, name, true, false); }

    // Shows the screens of "..\SplashScreens.xml" in order (engine/ui/SplashScreens). True when
    // a quit message arrived meanwhile (or the quit flag was raised); false otherwise, also when
    // the list is missing or there is no real interface to show them in.
    bool RunSplashScreens();
    // One pass of a message loop: a pending close request is passed on, then one waiting message
    // is dispatched, or a tick runs when none waits. False when the quit message was taken.
    // Nested loops (the splash screens) run on it too.
    bool LoopStep(bool runGame);

    // The settings report: "FullScreen", "SoftwareMode", "ForcedSoftware", "16Bit" as "1"/"0",
    // then the game's pairs.
    void BuildSystemReport(std::vector<WString>& names, std::vector<WString>& values);
    void SendSystemReport();

    // Display mode, from Alt+Enter, the game's options and its profile loading.
    void SetFullscreen(bool on);
    // Activation changes, from the render window's message map.
    void OnActivate();
    void OnDeactivate();

    // Appends a line for the console, run at the start of the next normal tick.
    void QueueConsoleLine(WString line);
    // Asks for the window to close as its close box would (signal handlers, the desktop):
    // async-signal-safe; Run delivers the close request.
    void RequestClose() { m_closeRequested.store(true, std::memory_order_relaxed); }

    // The quit flag: ends Run after the running tick without a close request.
    bool quit = false;

    // Accessors.
    EnginePlatform& Platform() { return m_platform; }
    std::recursive_mutex& EngineLock() { return m_engineLock; }
    IZelvGame* Game() const { return m_game; }
    const SZelvGameInitParams& Params() const { return m_params; }
    const WString& Title() const { return m_title; }
    IEngineUserInterface* Interface() const { return m_interface.get(); }
    IEngineScreenManager* ScreenManager() const { return m_screenManager.get(); }
    IEngineRenderManager* RenderMgr() const { return m_renderManager.get(); }
    IEngineAudio* Audio() const { return m_audio.get(); }
    IWindowPrefsStore* WindowPrefs() const { return m_windowPrefs.get(); }
    FrameClock* GetFrameClock() const { return m_frameClock.get(); }
    TimerTable* GetTimerTable() const { return m_timerTable.get(); }
    TimeManager* GetTimeManager() const { return m_timeManager.get(); }
    Timer2Scheduler* GetTimerScheduler() const { return m_timerScheduler.get(); }
    RenderWindow* Window() const { return m_window.get(); }
    FileManager* GetFileManager() const { return m_fileManager.get(); }
    XmlCache* GetXmlCache() const { return m_xmlCache.get(); }
    UserData* GetUserData() const { return m_userData.get(); }
    StringTable* GetStringTable() const { return m_stringTable.get(); }
    LuaMgr2* GetScriptManager() const { return m_scriptManager.get(); }
    ResourceManager* GetResourceManager() const { return m_resourceManager.get(); }
    // The publisher's client accepted the start-up block (it reports crashes and input).
    bool ClientAccepted() const { return m_clientAccepted; }
    bool HoldsInstanceLock() const { return m_instanceMutexHeld; }
    uint32_t AudioChannelCount() const { return m_audioChannelCount; }

    bool IsInitialised() const { return m_initialised; }
    bool IsSplashRunning() const { return m_splashRunning; }
    bool IsFullscreen() const { return m_fullscreen; }
    bool IsForcedFullscreen() const { return m_forcedFullscreen; }
    bool IsActive() const { return m_active; }
    bool IsSessionLocked() const { return m_sessionLocked; }
    void SetSessionLocked(bool locked) { m_sessionLocked = locked; }
    bool PauseOnLostFocus() const { return m_pauseOnLostFocus; }
    void SetPauseOnLostFocus(bool on) { m_pauseOnLostFocus = on; }
    bool CustomCursorRefused() const { return m_customCursorRefused; }
    uint32_t StepsThisTick() const { return m_stepsThisTick; }
    const EnginePrefs& Prefs() const { return m_prefs; }

    // Test hooks: attach services and clocks without running start-up.
    void AttachForTest(std::unique_ptr<IEngineUserInterface> ui,
                       std::unique_ptr<IEngineScreenManager> screens,
                       std::unique_ptr<IEngineRenderManager> render, std::unique_ptr<IEngineAudio> audio);
    void CreateClocksForTest();
    void SetGameForTest(IZelvGame* game) { m_game = game; }
    void SetWindowPrefsForTest(std::unique_ptr<IWindowPrefsStore> prefs) { m_windowPrefs = std::move(prefs); }
    void SetActiveForTest(bool active) { m_active = active; }
    void SetFullscreenStateForTest(bool fullscreen, bool forced) {
        m_fullscreen = fullscreen;
        m_forcedFullscreen = forced;
    }
    void SetInitialisedForTest(bool initialised) { m_initialised = initialised; }
    void SetSplashRunningForTest(bool running) { m_splashRunning = running; }
    // Creates and places the window as start-up does, without the renderer.
    bool CreateWindowForTest(const SZelvGameInitParams& params);

private:
    // The stages of Initialize, in order; a stage answering false ends the start.
    void EnterStartFolder();
    void InstallCrashReporting();
    bool StartFiles();
    bool ClaimSingleInstance();
    void ReadStartSettings();
    bool StartInterface();
    bool StartWindow();
    bool StartRenderer();
    bool StartAudioAndTimers();
    bool CreateRenderWindow();
    void CheckMonitorSize();
    void DeliverCloseRequest();
    void RaiseWindowOnRequest();

    EnginePlatform& m_platform;
    EngineServiceFactory* m_factory;

    // Owned services, in the engine's field order.
    std::unique_ptr<IEngineUserInterface> m_interface;
    std::unique_ptr<IEngineScreenManager> m_screenManager;
    ServiceSlot<ResourceManager> m_resourceManager;
    std::unique_ptr<IEngineRenderManager> m_renderManager;
    ServiceSlot<XmlCache> m_xmlCache;
    std::unique_ptr<IEngineAudio> m_audio;
    ServiceSlot<FileManager> m_fileManager;
    IZelvGame* m_game = nullptr;  // not owned
    std::unique_ptr<FrameClock> m_frameClock;
    std::unique_ptr<TimerTable> m_timerTable;
    ServiceSlot<LuaMgr2> m_scriptManager;
    ServiceSlot<Logger> m_logger;
    ServiceSlot<UserData> m_userData;
    ServiceSlot<EmitterManager> m_emitterManager;
    ServiceSlot<EffectLibrary> m_effectLibrary;
    ServiceSlot<DefinitionImageFrames> m_imageFrames;  // the effect library's images
    std::unique_ptr<TimeManager> m_timeManager;
    std::unique_ptr<Timer2Scheduler> m_timerScheduler;
    ServiceSlot<StringTable> m_stringTable;
    std::unique_ptr<RenderWindow> m_window;
    std::unique_ptr<IWindowPrefsStore> m_windowPrefs;
    bool m_instanceMutexHeld = false;

    bool m_pauseOnLostFocus = true;
    bool m_customCursorRefused = false;
    uint32_t m_audioChannelCount = 16;
    bool m_sessionLocked = false;
    bool m_initialised = false;
    bool m_splashRunning = false;
    bool m_fullscreen = false;
    int32_t m_savedWindowLeft = 0;
    int32_t m_savedWindowTop = 0;
    WString m_title;
    bool m_active = false;
    bool m_forcedFullscreen = false;

    std::recursive_mutex m_engineLock;
    SZelvGameInitParams m_params;
    ConsoleQueue m_consoleQueue;  // guarded by its own lock
    uint32_t m_stepsThisTick = 0;
    EnginePrefs m_prefs;

    bool m_clientAccepted = false;
    bool m_startedUp = false;  // past the session check: Shutdown has something to end
    bool m_startFailed = false;
    bool m_crashFilterInstalled = false;

    std::string m_programPath;
    std::atomic<bool> m_closeRequested{false};
};

}  // namespace ZelvEngine
