#include "engine/core/EngineManager.h"

#include "engine/core/ClientInputForwarder.h"
#include "engine/core/CommandLine.h"
#include "engine/core/CrashFilter.h"
#include "engine/core/EnginePlatform.h"
#include "engine/core/FrameClock.h"
#include "engine/core/KRTVClient.h"
#include "engine/core/Logger.h"
#include "engine/core/RenderWindow.h"
#include "engine/core/ResourceManager.h"
#include "engine/core/StartMode.h"
#include "engine/core/StringTable.h"
#include "engine/core/StringUtil.h"
#include "engine/core/TimeManager.h"
#include "engine/core/Timer2.h"
#include "engine/core/TimerTable.h"
#include "engine/core/VersionInfo.h"
#include "platform/jpeg2000/Jpeg2000.h"
#include "platform/os/ProgramIcon.h"
#include "platform/os/ResourceStrings.h"

namespace ZelvEngine {

using namespace platform::os;

namespace {
EngineManager* g_engineManager = nullptr;

// Before the crash box: a clipped cursor would keep the user from reaching it.
void ReleaseCursorBeforeCrash() {
    EngineManager* e = g_engineManager;
    if (e && e->Window() && e->Window()->Native()) e->Window()->Native()->ClipCursor(false);
}

}  // namespace

EngineManager::EngineManager(EnginePlatform& platform, EngineServiceFactory* factory)
    : m_platform(platform), m_factory(factory) {
    g_engineManager = this;
}

EngineManager::~EngineManager() {
    // Shutdown normally ran already (SaveSettingsAndQuit or a failed Initialize); running it
    // again finds nothing to delete.
    Shutdown();
    if (g_engineManager == this) g_engineManager = nullptr;
}

EngineManager* EngineManager::Instance() { return g_engineManager; }

// --- start-up -----------------------------------------------------------------------------

bool EngineManager::Initialize(const SZelvGameInitParams& params, IZelvGame* game) {
    m_programPath = m_platform.ProgramPath();
    m_params = params;
    // Every early return below is a failure unless it says otherwise.
    m_startFailed = true;

    // Held to the end of start-up; the guard leaves it on every return, also the early
    // failures, so the lock is never left held (nor destroyed while held).
    std::unique_lock<std::recursive_mutex> lock(m_engineLock);

    EnterStartFolder();
    m_logger.Reset(new Logger);

    // A process outside the active console session must not run at all: nothing else is
    // created and Shutdown does not run.
    if (!m_platform.InActiveConsoleSession()) {
        m_logger.Reset();
        m_platform.ShowCriticalError(platform::os::IDS_TERMINAL_SESSION);
        return false;
    }

    m_platform.InstallProcessEndingHandlers();
    m_game = game;
    m_startedUp = true;
    InstallCrashReporting();

    // Each stage starts what the next ones use; one that fails leaves the rest unstarted.
    if (!StartFiles() || !ClaimSingleInstance()) {
        Shutdown();
        return false;
    }
    ReadStartSettings();
    if (!StartInterface() || !StartWindow() || !StartRenderer() || !StartAudioAndTimers()) {
        Shutdown();
        return false;
    }
    if (m_factory) m_factory->CreateEffectServices(*this, m_emitterManager, m_effectLibrary, m_imageFrames);

    // The game's data decides the profile's display mode before anything is shown; the splash
    // screens run the ordinary tick with the game and the screens held back.
    if (m_game) m_game->LoadData();
    bool userQuit = false;
    if (ShouldRunSplashScreens(CommandLine::Instance())) {
        m_splashRunning = true;
        userQuit = RunSplashScreens();
        m_splashRunning = false;
    }
    if (m_clientAccepted && m_interface) m_interface->AddInputForwarder(ClientInputForwarder::Instance());
    if (!userQuit && m_game && !m_game->Init()) {
        Shutdown();
        return false;
    }
    m_initialised = true;
    m_startFailed = false;
    lock.unlock();
    SendSystemReport();
    if (userQuit) {
        Shutdown();
        return false;
    }
    return true;
}

// Content names are relative to the working folder: the record's, else the program's.
void EngineManager::EnterStartFolder() {
    std::string folder = m_programPath;
    const size_t cut = folder.find_last_of("\\/");
    folder = cut == std::string::npos ? std::string() : folder.substr(0, cut);
    const std::string start = m_params.startFolder.empty() ? folder : WideToNarrow(m_params.startFolder);
    if (!start.empty()) m_platform.SetCurrentFolder(start);
}

// The publisher's client reports crashes itself when it takes the start-up block; only without
// it does the engine install its own crash texts, cursor release and filter.
void EngineManager::InstallCrashReporting() {
    VersionInfo version;
    version.Read();
    m_clientAccepted = KRTVClient_Load(KRTVClient_BuildStartupBlock(version.GetBuildNumber()));
    if (!m_clientAccepted) {
        PrepareCrashTexts();
        SetPreCrashHook(&ReleaseCursorBeforeCrash);
        m_platform.InstallCrashFilter(&ReleaseCursorBeforeCrash);
        m_crashFilterInstalled = true;
    }
}

// Files first: everything after reads its settings through them.
bool EngineManager::StartFiles() {
    if (m_factory) {
        m_xmlCache = m_factory->CreateXmlCache(*this);
        m_fileManager = m_factory->CreateFileManager(*this);
    }
    m_stringTable.Reset(new StringTable);
    if (m_factory && !m_factory->LoadStringTable(*this, *m_stringTable.get())) return false;

    // The title may be a string-table reference, so it is resolved only now; the crash box and
    // the single-instance name use the resolved one.
    m_title = StringUtil::Localize(m_params.title);
    if (m_crashFilterInstalled) SetCrashTitle(m_title);
    return true;
}

// A second start asks the first to raise its window and ends (which is no failed start).
bool EngineManager::ClaimSingleInstance() {
    switch (m_platform.AcquireInstanceLock("Zelvar_" + WideToNarrow(m_title) + "_Singleton")) {
    case EnginePlatform::InstanceLock::Acquired: m_instanceMutexHeld = true; return true;
    case EnginePlatform::InstanceLock::HeldElsewhere:
        m_platform.SignalFirstInstance();
        m_startFailed = false;
        return false;
    case EnginePlatform::InstanceLock::Failed: return false;
    }
    return false;
}

void EngineManager::ReadStartSettings() {
    EngineSettings settings;
    if (m_factory) m_factory->ReadEngineSettings(*this, settings);
    m_pauseOnLostFocus = settings.pauseOnLostFocus;
    m_customCursorRefused = settings.customCursorRefused;
    m_audioChannelCount = settings.audioChannelCount;

    if (m_factory) {
        m_userData = m_factory->CreateUserData(*this);
        m_factory->LoadSystemPrefs(*this, m_prefs);
    }

    // The saved preference may be overridden from the command line or by Shift/Ctrl; a monitor
    // no larger than the client and the record's permission are checked once the window exists.
    StartModeInputs in;
    in.shiftHeld = m_platform.IsShiftHeld();
    in.ctrlHeld = m_platform.IsCtrlHeld();
    in.savedFullscreen = m_prefs.fullscreen;
    m_prefs.fullscreen = DecideStartMode(CommandLine::Instance(), in).fullscreen;
    m_fullscreen = m_prefs.fullscreen;
}

// Scripting comes before the interface: creating the root movie binds script classes.
bool EngineManager::StartInterface() {
    if (m_factory && !m_factory->CreateScriptManager(*this, m_scriptManager)) return false;

    if (m_factory) m_interface = m_factory->CreateUserInterface(*this, m_params.rootClass);
    if (m_interface) {
        if (!m_interface->Initialize()) return false;
        // The services' console commands come before the logger's.
        m_factory->RegisterConsoleCommands(*this, *m_interface);
        if (m_logger)
            for (const Logger::Command& c : Logger::Commands())
                m_interface->RegisterConsoleFunction(c.name, c.argCount, *m_logger.get());
        m_interface->SetSize(m_params.clientWidth, m_params.clientHeight);
    }
    if (m_factory) m_screenManager = m_factory->CreateScreenManager(*this);
    return true;
}

// The window (not shown yet), the frame clock and the resource manager.
bool EngineManager::StartWindow() {
    if (m_factory) m_windowPrefs = m_factory->CreateWindowPrefsStore(*this);
    if (!CreateRenderWindow()) return false;
    CheckMonitorSize();

    m_frameClock = std::make_unique<FrameClock>(m_platform);
    if (!m_frameClock->Init()) return false;

    // Textures and sounds register with the resource manager, so it precedes both.
    m_resourceManager.Reset(new ResourceManager(this));
    platform::jpeg2000::Startup();

    // This record's permission wins over the preference and the monitor check above.
    if (!m_params.fullscreenAllowed) {
        m_forcedFullscreen = false;
        m_prefs.fullscreen = false;
        m_fullscreen = false;
    }
    return true;
}

// The window is shown only once the renderer owns it, so the first thing seen is a frame.
bool EngineManager::StartRenderer() {
    if (m_factory) m_renderManager = m_factory->CreateRenderManager(*this);
    if (m_renderManager && !m_renderManager->Init(*m_window->Native(), m_prefs.fullscreen)) return false;
    m_window->Native()->Show(true);
    m_active = true;
    if (m_fullscreen) {
        m_window->Native()->SetStyle(WS_POPUP);
        m_window->Native()->SetClientSize(m_params.clientWidth, m_params.clientHeight, true);
    }
    return true;
}

bool EngineManager::StartAudioAndTimers() {
    if (m_factory) m_audio = m_factory->CreateAudio(*this);
    if (m_audio) {
        m_audio->SetEnabled(m_prefs.audioEnabled);
        if (!m_audio->Init(m_audioChannelCount)) return false;
    }
    m_timerTable = std::make_unique<TimerTable>();
    m_timeManager = std::make_unique<TimeManager>(m_platform);
    m_timerScheduler = std::make_unique<Timer2Scheduler>();
    return true;
}

bool EngineManager::MountLibrary(const WString& name, const WString& folder, bool checkReferences,
                                 bool skipLoad) {
    return m_factory && m_factory->MountLibrary(*this, name, folder, checkReferences, skipLoad);
}

bool EngineManager::RunSplashScreens() { return m_factory && m_factory->RunSplashScreens(*this); }

bool EngineManager::CreateRenderWindow() {
    WindowDesc desc;
    desc.title = WideToNarrow(m_title);
    desc.className = desc.title + "_Render";
    desc.clientWidth = m_params.clientWidth;
    desc.clientHeight = m_params.clientHeight;
    desc.style = WS_WINDOWED_GAME;
    const uint32_t c = m_params.backgroundColor;
    desc.backgroundColor = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
    // Attaching to an existing window (params.parentWindow) is not supported: always our own.
    m_window = std::make_unique<RenderWindow>(*this);
    if (!m_window->Create(desc)) {
        m_window.reset();
        return false;
    }
    m_window->Native()->SetClientSize(m_params.clientWidth, m_params.clientHeight, false);
    m_window->Native()->Show(true);
    return true;
}

void EngineManager::CheckMonitorSize() {
    NativeWindow* w = m_window->Native();
    MonitorInfo mon;
    if (m_platform.MonitorFromWindow(*w, mon) && mon.monitor.Width() <= m_params.clientWidth &&
        mon.monitor.Height() <= m_params.clientHeight) {
        m_forcedFullscreen = true;
        m_prefs.fullscreen = true;
        m_fullscreen = true;
        w->SetClientSize(m_params.clientWidth, m_params.clientHeight, true);
    }
    const Rect r = w->GetWindowRect();
    m_savedWindowLeft = r.left;
    m_savedWindowTop = r.top;
    // The window system keeps one icon and scales it: the large size serves both.
    if (const uint32_t id = m_params.iconId & 0xFFFF) {
        const platform::os::IconImage icon = platform::os::LoadIconResource(id, 32);
        if (icon.pixels) w->SetIcon(icon.pixels, icon.width, icon.height);
    }
}

bool EngineManager::CreateWindowForTest(const SZelvGameInitParams& params) {
    m_params = params;
    m_title = params.title;
    if (!CreateRenderWindow()) return false;
    CheckMonitorSize();
    return true;
}

// --- main loop ----------------------------------------------------------------------------

void EngineManager::Run() {
    quit = false;
    while (LoopStep(true) && !quit) {}
}

bool EngineManager::LoopStep(bool runGame) {
    if (m_closeRequested.exchange(false, std::memory_order_relaxed)) DeliverCloseRequest();
    Message msg;
    if (!m_platform.PeekMessage(msg, false)) {
        Tick(runGame);
        return true;
    }
    if (!m_platform.GetMessage(msg)) return false;  // the quit message
    m_platform.DispatchMessage(msg);
    return true;
}

void EngineManager::DeliverCloseRequest() {
    // As a click on the close box: the window's message map asks the game.
    Message close;
    close.message = WM_CLOSE;
    m_platform.PostMessage(close);
}

void EngineManager::Tick(bool runGame) {
    std::unique_lock<std::recursive_mutex> lock(m_engineLock);

    // Before the pauses below: a minimised first instance must still come back.
    RaiseWindowOnRequest();

    if (m_sessionLocked) {
        lock.unlock();
        m_platform.SleepMs(200);
        return;
    }

    if (m_renderManager && !(m_renderManager->State() & kRenderStateRunning)) m_renderManager->Update();

    const bool minimised = m_window && m_window->Native() && m_window->Native()->IsMinimised();
    if (minimised || (m_pauseOnLostFocus && !m_active)) {
        if (m_audio) m_audio->MuteAll(true);
        lock.unlock();
        m_platform.SleepMs(1);
        return;
    }
    if (m_audio) m_audio->MuteAll(false);

    // A step found due by the last check of a tick that stopped at the step limit (or at a
    // device problem) is already counted in the stepped time: it runs now instead of being lost.
    if (m_frameClock && !m_frameClock->StepDue()) m_frameClock->CheckStep();

    if (m_timeManager) m_timeManager->Tick();

    m_consoleQueue.RunAll(m_interface ? m_interface->GetConsole() : nullptr);

    m_stepsThisTick = 0;
    while (m_frameClock && m_frameClock->StepDue()) {
        if (m_renderManager && (m_renderManager->State() & kRenderStateTrouble)) break;
        if (m_stepsThisTick >= 10 || quit) break;
        ++m_stepsThisTick;
        if (m_timerTable) m_timerTable->Update(m_frameClock->SteppedTime());
        if (m_timerScheduler) {
            m_timerScheduler->Update(0);
            m_timerScheduler->Update(1);
        }
        if (m_interface) m_interface->UpdateRoot();
        if (runGame) {
            if (m_game) m_game->Update();
            if (m_screenManager) m_screenManager->Update();
        }
        if (m_audio) m_audio->Update();
        m_frameClock->CheckStep();
    }

    if (m_stepsThisTick > 0) {
        m_frameClock->EndFrame();
        if (m_renderManager) m_renderManager->Update();
        return;
    }
    lock.unlock();
    m_platform.SleepMs(1);
}

void EngineManager::RaiseWindowOnRequest() {
    if (!m_instanceMutexHeld || !m_platform.PollRaiseRequest()) return;
    if (m_window && m_window->Native()) {
        m_window->Native()->Show(true);
        m_window->Native()->BringToFront();
    }
}

void EngineManager::QueueConsoleLine(WString line) { m_consoleQueue.Append(std::move(line)); }

// --- display mode and activation ------------------------------------------------------------

void EngineManager::SetFullscreen(bool on) {
    if (m_forcedFullscreen || on == m_fullscreen) return;
    m_fullscreen = on;
    NativeWindow* w = m_window ? m_window->Native() : nullptr;
    if (on) {
        if (w) {
            const Rect r = w->GetWindowRect();
            m_savedWindowLeft = r.left;
            m_savedWindowTop = r.top;
            w->SetStyle(WS_POPUP);
        }
        if (m_renderManager) m_renderManager->SetFullscreen(true);
        if (w) w->SetClientSize(m_params.clientWidth, m_params.clientHeight, true);
    } else {
        if (m_renderManager && m_renderManager->PresentsFullscreen()) m_renderManager->SetFullscreen(false);
        if (w) {
            w->SetStyle(WS_WINDOWED_GAME);
            w->Move(m_savedWindowLeft, m_savedWindowTop);
            w->SetClientSize(m_params.clientWidth, m_params.clientHeight, true);
            w->ClipCursor(false);
        }
    }
    if (m_frameClock) m_frameClock->ResetFrameTimer();
}

void EngineManager::OnActivate() {
    m_sessionLocked = false;
    // Console-session check as at start-up: a lost session ends the process with message 903.
    if (!m_platform.InActiveConsoleSession()) m_platform.EndForForeignSession();
    if (!m_active && m_renderManager && m_renderManager->State() != kRenderStateInitial && !m_splashRunning) {
        int x = 0, y = 0;
        if (m_interface && m_window && m_window->Native() && m_window->Native()->GetCursorPos(x, y))
            m_interface->OnMouseMove(static_cast<int16_t>(x), static_cast<int16_t>(y));
        m_renderManager->Update();
        if (!(m_renderManager->State() & kRenderStateRunning)) m_renderManager->Update();
        if (m_frameClock) m_frameClock->ResetFrameTimer();
        if (m_game) m_game->Resume();
    }
    m_active = true;
}

void EngineManager::OnDeactivate() {
    if (m_active) {
        if (m_window && m_window->Native()) m_window->Native()->ClipCursor(false);
        if (m_renderManager && m_renderManager->State() != kRenderStateInitial && m_game) m_game->Pause();
        if (m_interface)
            for (int32_t b = 0; b < 3; ++b)
                if (m_interface->IsButtonDown(b)) m_interface->OnMouseUp(b, 0);
    }
    m_active = false;
}

// --- settings report, quit and shutdown ----------------------------------------------------------

void EngineManager::BuildSystemReport(std::vector<WString>& names, std::vector<WString>& values) {
    auto flag = [](bool b) { return WString(b ? u"1" : u"0"); };
    IEngineRenderManager* rm = m_renderManager.get();
    names = {u"FullScreen", u"SoftwareMode", u"ForcedSoftware", u"16Bit"};
    values = {flag(m_fullscreen), flag(rm && rm->IsSoftwareDevice()), flag(rm && rm->IsSoftwareForced()),
              flag(rm && rm->IsBackBuffer16Bit())};
    if (m_game) m_game->AddReportPairs(names, values);
}

void EngineManager::SendSystemReport() {
    std::vector<WString> names, values;
    BuildSystemReport(names, values);
    KRTVClient_ReportOptions(names, values, m_frameClock ? m_frameClock->GameTimeSeconds() : 0.0);
}

void EngineManager::SaveSettingsAndQuit() {
    // The live state, not the start-up preference: the player may have switched since.
    if (m_audio) m_prefs.audioEnabled = m_audio->IsEnabled();
    if (m_renderManager) {
        m_prefs.fullscreen = m_renderManager->PresentsFullscreen();
        m_prefs.softwareDevice = m_renderManager->IsSoftwareDevice();
    }
    m_prefs.autoDetectSoftware = false;
    if (m_factory && m_userData) m_factory->SaveSystemPrefs(*this, m_prefs);
    SendSystemReport();
    if (m_game) m_game->OnClose();
    Shutdown();
}

void EngineManager::Shutdown() {
    std::lock_guard<std::recursive_mutex> lock(m_engineLock);
    m_stringTable.Reset();
    // Objects that scripts made go while the scene they may hold children in is whole.
    if (m_factory) m_factory->ReleaseScriptObjects(*this);
    // The interface and the screens go before the script manager, whose objects their
    // instances still hold; the effects before the resources their images use.
    m_interface.reset();
    m_screenManager.reset();
    m_scriptManager.Reset();
    m_emitterManager.Reset();
    m_effectLibrary.Reset();
    m_imageFrames.Reset();
    m_frameClock.reset();
    m_timerTable.reset();
    // Sounds and textures are resources: the sound manager goes before the resource manager,
    // and that before the device the textures live on.
    m_audio.reset();
    m_resourceManager.Reset();
    m_renderManager.reset();
    m_xmlCache.Reset();
    m_fileManager.Reset();
    // The Window.prefs store works through the user-data store.
    m_windowPrefs.reset();
    m_userData.Reset();
    m_timerScheduler.reset();
    m_timeManager.reset();
    if (m_window && m_window->Native()) m_window->Native()->Show(false);
    if (m_startedUp) KRTVClient_ShutdownNotice();
    m_startedUp = false;
    m_window.reset();
    m_game = nullptr;
    m_logger.Reset();
    // Runtime class records stay registered for the life of the process: a second start in
    // one process finds them intact.
    if (m_instanceMutexHeld) m_platform.ReleaseInstanceLock();
    m_instanceMutexHeld = false;
    m_initialised = false;
    m_active = false;
}

// --- test hooks -----------------------------------------------------------------------------

void EngineManager::AttachForTest(std::unique_ptr<IEngineUserInterface> ui,
                                  std::unique_ptr<IEngineScreenManager> screens,
                                  std::unique_ptr<IEngineRenderManager> render,
                                  std::unique_ptr<IEngineAudio> audio) {
    m_interface = std::move(ui);
    m_screenManager = std::move(screens);
    m_renderManager = std::move(render);
    m_audio = std::move(audio);
}

void EngineManager::CreateClocksForTest() {
    m_frameClock = std::make_unique<FrameClock>(m_platform);
    m_frameClock->Init();
    m_timerTable = std::make_unique<TimerTable>();
    m_timeManager = std::make_unique<TimeManager>(m_platform);
    m_timerScheduler = std::make_unique<Timer2Scheduler>();
}

}  // namespace ZelvEngine
