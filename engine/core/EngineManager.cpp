#include "engine/core/EngineManager.h"

#include "engine/core/ClientInputForwarder.h"
#include "engine/core/CommandLine.h"
#include "engine/core/CrashFilter.h"
#include "engine/core/EnginePlatform.h"
#include "engine/core/FrameClock.h"
#include "engine/core/KRTVClient.h"
#include "engine/core/Logger.h"
#include "engine/core/RenderWindow.h"
#include "engine/core/StartMode.h"
#include "engine/core/StringTable.h"
#include "engine/core/StringUtil.h"
#include "engine/core/TimeManager.h"
#include "engine/core/Timer2.h"
#include "engine/core/TimerTable.h"
#include "engine/core/VersionInfo.h"
#include "engine/core/WindowPrefsStore.h"
#include "engine/effects/EffectLibrary.h"
#include "engine/scene/DefinitionImageFrames.h"
#include "engine/effects/EmitterManager.h"
#include "engine/files/FileManager.h"
#include "engine/files/LooseFiles.h"
#include "engine/files/UserData.h"
#include "engine/files/XmlCache.h"
#include "engine/files/XmlNode.h"
#include "engine/files/ZipSource.h"
#include "engine/render/ResourceManager.h"
#include "engine/scene/Definition.h"
#include "engine/script/LuaMgr2.h"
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

const WString kSystemLibrary = u"System";
const WString kSystemPrefs = u"System.prefs";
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
    // 1. Default window procedure once with a null window: nothing to do here.
    // 2. The queue lock exists with the engine manager.

    // 3. The program's path.
    m_programPath = m_platform.ProgramPath();

    // 4. Copy the start-up record.
    m_params = params;

    // 5. The engine lock, held to the end of start-up. The guard leaves it on every return,
    //    also the early failures, so the lock is never left held (nor destroyed while held).
    std::unique_lock<std::recursive_mutex> lock(m_engineLock);

    // 6. Working folder: the record's, else the program's folder.
    {
        std::string folder = m_programPath;
        const size_t cut = folder.find_last_of("\\/");
        folder = cut == std::string::npos ? std::string() : folder.substr(0, cut);
        const std::string start = m_params.startFolder.empty() ? folder : WideToNarrow(m_params.startFolder);
        if (!start.empty()) m_platform.SetCurrentFolder(start);
    }

    // 7. Logger.
    m_logger.Reset(new Logger);

    // 8. Console-session check: refused outside the active console session; nothing else is
    //    created and Shutdown does not run.
    if (!m_platform.InActiveConsoleSession()) {
        m_logger.Reset();
        m_platform.ShowCriticalError(platform::os::IDS_TERMINAL_SESSION);
        return false;
    }

    // 9. COM: nothing to initialise here.
    // 10. Process-ending handlers (out of memory, pure virtual call, abort).
    m_platform.InstallProcessEndingHandlers();

    // 11. The game.
    m_game = game;
    m_startedUp = true;

    // 12. Publisher client start-up block with the build number; without a client that takes
    //     it, the engine's own crash texts, cursor-release hook and crash filter.
    {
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

    // 13. XML cache.
    m_xmlCache.Reset(new XmlCache);

    // 14. File manager with the "System" sources: the archive "data.dat", then the loose folder
    //     "input\". Either may be missing.
    m_fileManager.Reset(new FileManager);
    m_fileManager->AddSource(new FSCompressedSource(WString(u"data.dat"), kSystemLibrary));
    m_fileManager->AddSource(new FSLooseFiles(WString(u"input\\"), kSystemLibrary));

    // 15. String table.
    m_stringTable.Reset(new StringTable);
    if (!m_stringTable->Load()) {
        Shutdown();
        return false;
    }

    // 16. Title through the string table; the crash box names it from now on.
    m_title = StringUtil::Localize(m_params.title);
    if (m_crashFilterInstalled) SetCrashTitle(m_title);

    // 17. Single instance. A second start asks the first to raise its window and ends.
    switch (m_platform.AcquireInstanceLock("Zelvar_" + WideToNarrow(m_title) + "_Singleton")) {
    case EnginePlatform::InstanceLock::Acquired:
        m_instanceMutexHeld = true;
        break;
    case EnginePlatform::InstanceLock::HeldElsewhere:
        m_platform.SignalFirstInstance();
        Shutdown();
        return false;
    case EnginePlatform::InstanceLock::Failed:
        Shutdown();
        return false;
    }

    // 18. engine.xml.
    ReadEngineXml();

    // 19. User data and System.prefs (else DefaultSystemPreferences.xml). Folders are named
    //     after the resolved title, the file key after the record's.
    m_userData.Reset(new UserData(m_title, m_params.title));
    LoadSystemPreferences();

    // 20. Windowed or full screen from the command line, Shift/Ctrl and the saved preference
    //     (the monitor and the record's permission come at 25 and 28).
    {
        StartModeInputs in;
        in.shiftHeld = m_platform.IsShiftHeld();
        in.ctrlHeld = m_platform.IsCtrlHeld();
        in.savedFullscreen = m_prefs.fullscreen;
        m_prefs.fullscreen = DecideStartMode(CommandLine::Instance(), in).fullscreen;
        m_fullscreen = m_prefs.fullscreen;
    }

    // 21. Script manager.
    m_scriptManager.Reset(new LuaMgr2);
    if (!m_scriptManager->Init()) {
        Shutdown();
        return false;
    }

    // 22. User interface with the root class, its console commands, the client size.
    if (m_factory) m_interface = m_factory->CreateUserInterface(*this, m_params.rootClass);
    if (m_interface) {
        if (!m_interface->Initialize()) {
            Shutdown();
            return false;
        }
        // The script manager's console commands, then the logger's.
        if (m_scriptManager.get()) m_scriptManager->RegisterConsoleCommands(*m_interface);
        if (m_logger)
            for (const Logger::Command& c : Logger::Commands())
                m_interface->RegisterConsoleFunction(c.name, c.argCount, *m_logger.get());
        m_interface->SetSize(m_params.clientWidth, m_params.clientHeight);
    }

    // 23. Screen manager.
    if (m_factory) m_screenManager = m_factory->CreateScreenManager(*this);

    // 24. The window ("_Render" class, caption title, client 0, 0, width, height), placed from
    //     Window.prefs.
    if (m_factory) m_windowPrefs = m_factory->CreateWindowPrefsStore(*this);
    if (!m_windowPrefs && m_userData) m_windowPrefs = std::make_unique<UserDataWindowPrefs>(*m_userData.get());
    if (!CreateRenderWindow()) {
        Shutdown();
        return false;
    }

    // 25. Monitor no larger than the client: full screen is forced. Keep the window's position.
    CheckMonitorSize();

    // 26. Frame clock.
    m_frameClock = std::make_unique<FrameClock>(m_platform);
    if (!m_frameClock->Init()) {
        Shutdown();
        return false;
    }

    // 27. Resource manager (it keeps its shared key buffer itself); the JPEG 2000 kit.
    m_resourceManager.Reset(new ResourceManager(this));
    platform::jpeg2000::Startup();

    // 28. A record that does not allow full screen starts windowed, whatever 20 and 25 said.
    if (!m_params.fullscreenAllowed) {
        m_forcedFullscreen = false;
        m_prefs.fullscreen = false;
        m_fullscreen = false;
    }

    // 29. Render manager over the window; then show the window and become active.
    //     [clear colour 0xFF000000 | r << 16 | g << 8 | b, software-device prefs]
    if (m_factory) m_renderManager = m_factory->CreateRenderManager(*this);
    if (m_renderManager && !m_renderManager->Init(*m_window->Native(), m_prefs.fullscreen)) {
        Shutdown();
        return false;
    }
    m_window->Native()->Show(true);
    m_active = true;
    if (m_fullscreen) {
        m_window->Native()->SetStyle(WS_POPUP);
        m_window->Native()->SetClientSize(m_params.clientWidth, m_params.clientHeight, true);
    }

    // 30. Audio, then the timer table, the time manager, the timer scheduler, the emitter
    //     manager and the effect library.
    if (m_factory) m_audio = m_factory->CreateAudio(*this);
    if (m_audio) {
        m_audio->SetEnabled(m_prefs.audioEnabled);
        if (!m_audio->Init(m_audioChannelCount)) {
            Shutdown();
            return false;
        }
    }
    m_timerTable = std::make_unique<TimerTable>();
    m_timeManager = std::make_unique<TimeManager>(m_platform);
    m_timerScheduler = std::make_unique<Timer2Scheduler>();
    m_emitterManager.Reset(new EmitterManager);
    // Effect images come from the interface's definitions as they are when an effect loads.
    if (!m_imageFrames)
        m_imageFrames = std::make_unique<DefinitionImageFrames>(
            [this]() -> DefinitionLibrary* { return m_interface ? m_interface->GetDefinitionLibrary() : nullptr; });
    m_effectLibrary.Reset(new EffectLibrary(m_imageFrames.get()));

    // 31. The game's data, the splash screens, the game's start.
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
    lock.unlock();
    SendSystemReport();
    if (userQuit) {
        Shutdown();
        return false;
    }
    return true;
}

void EngineManager::ReadEngineXml() {
    const EngineXmlSettings settings = ReadEngineXml(m_xmlCache->GetDocument(u"engine.xml"));
    m_pauseOnLostFocus = settings.pauseOnLostFocus;
    m_customCursorRefused = settings.customCursorRefused;
    m_audioChannelCount = settings.audioChannelCount;
}

EngineManager::EngineXmlSettings EngineManager::ReadEngineXml(const XmlNode* doc) {
    EngineXmlSettings settings;
    if (!doc) return settings;  // missing: pause on lost focus, custom cursor allowed, 16 channels
    settings.pauseOnLostFocus = doc->FindElement(u"PauseOnLostFocus") != nullptr;
    settings.customCursorRefused = doc->FindElement(u"HasCustomCursor") == nullptr;
    if (const XmlNode* count = doc->FindElement(u"AudioChannelCount"))
        settings.audioChannelCount = StringUtil::ToUInt(count->GetOwnText());
    return settings;
}

void EngineManager::LoadSystemPreferences() {
    const EnginePrefs defaults;
    if (std::unique_ptr<XmlNode> saved = UserData::LoadXml(kSystemPrefs, m_userData.get())) {
        if (!ReadSystemSettings(*saved, m_prefs)) {
            m_userData->DeleteFile(kSystemPrefs, UserData::FolderKind::LocalData);
            m_prefs = defaults;
        }
        return;
    }
    if (const XmlNode* shipped = m_xmlCache->GetDocument(u"DefaultSystemPreferences.xml")) {
        if (!ReadSystemSettings(*shipped, m_prefs)) m_prefs = defaults;
    }
}

bool EngineManager::ReadSystemSettings(const XmlNode& document, EnginePrefs& out) {
    const XmlNode* version = document.FindElement(u"Version");
    if (!version || StringUtil::ToUInt(version->GetOwnText()) != 2) return false;
    bool flags[3] = {};
    const char16_t* required[3] = {u"Fullscreen", u"AudioEnabled", u"SoftwareDevice"};
    for (int i = 0; i < 3; ++i) {
        const XmlNode* e = document.FindElement(required[i]);
        if (!e || e->GetOwnText().empty()) return false;
        flags[i] = StringUtil::ToUInt(e->GetOwnText()) != 0;
    }
    const XmlNode* autoDetect = document.FindElement(u"AutoDetectSoftware");
    out.fullscreen = flags[0];
    out.audioEnabled = flags[1];
    out.softwareDevice = flags[2];
    out.autoDetectSoftware = autoDetect && StringUtil::ToUInt(autoDetect->GetOwnText()) != 0;
    return true;
}

std::unique_ptr<XmlNode> EngineManager::WriteSystemSettings(const EnginePrefs& prefs) {
    auto doc = std::make_unique<XmlNode>();
    doc->SetName(u"Settings");
    auto add = [&](const char16_t* name, const char16_t* text) {
        auto e = std::make_unique<XmlNode>();
        e->SetName(name);
        e->SetText(text);
        doc->AddChild(std::move(e));
    };
    add(u"Version", u"2");
    add(u"Fullscreen", prefs.fullscreen ? u"1" : u"0");
    add(u"AudioEnabled", prefs.audioEnabled ? u"1" : u"0");
    add(u"SoftwareDevice", prefs.softwareDevice ? u"1" : u"0");
    return doc;
}

bool EngineManager::MountLibrary(const WString& name, const WString& folder, bool checkReferences,
                                 bool skipLoad) {
    if (!m_fileManager || !m_xmlCache) return false;
    m_fileManager->ClearOverride();
    if (!m_fileManager->HasSourceNamed(name)) {
        const WString archive = name.find(u'.') == WString::npos ? name + u".dat" : name;
        m_fileManager->AddSource(new FSCompressedSource(archive, name));
        m_fileManager->AddSource(new FSLooseFiles(folder + u"\\", name));
    }
    if (skipLoad) return true;

    m_fileManager->SetOverride(name);
    if (folder == u"input" && m_audio) m_audio->LoadConfig();
    bool ok = false;
    m_xmlCache->RemoveDocument(u"libraries.xml");
    if (XmlNode* libraries = m_xmlCache->GetDocument(u"libraries.xml")) {
        m_xmlCache->RemoveDocument(u"libraries_meta.xml");
        XmlNode* meta = m_xmlCache->GetDocument(u"libraries_meta.xml");
        ok = LoadDefinitionLibrary(name, *libraries, meta, checkReferences);
    }
    m_fileManager->ClearOverride();
    return ok;
}

bool EngineManager::LoadDefinitionLibrary(const WString& name, XmlNode& libraries, XmlNode* meta,
                                          bool checkReferences) {
    DefinitionLibrary* definitions = m_interface ? m_interface->GetDefinitionLibrary() : nullptr;
    return !definitions || definitions->Load(name, this, &libraries, meta, checkReferences);
}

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
    // 1. Preferences from the live state.
    if (m_audio) m_prefs.audioEnabled = m_audio->IsEnabled();
    if (m_renderManager) {
        m_prefs.fullscreen = m_renderManager->PresentsFullscreen();
        m_prefs.softwareDevice = m_renderManager->IsSoftwareDevice();
    }
    m_prefs.autoDetectSoftware = false;
    // 2. System.prefs, safe save, enciphered.
    if (m_userData) {
        std::unique_ptr<XmlNode> doc = WriteSystemSettings(m_prefs);
        UserData::SaveXml(*doc, m_userData.get(), kSystemPrefs, UserData::FolderKind::LocalData, true);
    }
    // 3. The settings report.
    SendSystemReport();
    // 4. The game's last word.
    if (m_game) m_game->OnClose();
    // 5. Teardown.
    Shutdown();
}

void EngineManager::Shutdown() {
    std::lock_guard<std::recursive_mutex> lock(m_engineLock);
    // 1. String table.
    m_stringTable.Reset();
    // The objects scripts made go while the scene they may hold children in is whole.
    if (m_scriptManager.get()) m_scriptManager->DeleteScriptObjects();
    // 2. User interface.
    m_interface.reset();
    // 3. Screen manager.
    m_screenManager.reset();
    // 4. Script manager.
    m_scriptManager.Reset();
    // 5. Emitter manager.
    m_emitterManager.Reset();
    // 6. Effect library.
    m_effectLibrary.Reset();
    // 7. Frame clock.
    m_frameClock.reset();
    // 8. Timer table.
    m_timerTable.reset();
    // 9. Audio.
    m_audio.reset();
    // 10. Resource manager.
    m_resourceManager.Reset();
    // 11. Render manager.
    m_renderManager.reset();
    // 12. XML cache.
    m_xmlCache.Reset();
    // 13. File manager.
    m_fileManager.Reset();
    // 14. User-data store (the Window.prefs store works through it).
    m_windowPrefs.reset();
    m_userData.Reset();
    // 15. Timer scheduler.
    m_timerScheduler.reset();
    // 16. Time manager.
    m_timeManager.reset();
    // 17. Hide the window.
    if (m_window && m_window->Native()) m_window->Native()->Show(false);
    // 18. Publisher client shutdown notice ("ui").
    if (m_startedUp) KRTVClient_ShutdownNotice();
    m_startedUp = false;
    // 19. Destroy the window. The engine always created it itself, so it always destroys it.
    m_window.reset();
    // 20. COM: nothing to end.
    // 21. Forget the game; delete the logger.
    m_game = nullptr;
    m_logger.Reset();
    // 22. Runtime class records stay registered for the life of the process.
    // 23. Single-instance lock.
    if (m_instanceMutexHeld) m_platform.ReleaseInstanceLock();
    m_instanceMutexHeld = false;
    // 24. The queue lock lives with the engine manager.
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
