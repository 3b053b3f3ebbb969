/*
 * Lets a test drive an EngineManager without a real system and read back what it did as ordered
 * lines of text. EngineRig owns the log, the platform, the game and the manager; the service fakes
 * are handed to the manager, and the rig keeps plain pointers to them for the test to set and
 * inspect. Posted messages wait in the platform's queue until they are read, and dispatching one
 * passes it to the handler of the last window created. Destructors write to the log too, so the
 * log has to outlive all that refers to it.
 */
#pragma once
// The engine tests' rig: a platform whose counter only moves when told, a window without a
// window system, a message queue, and fake services that write what they are asked into one
// shared call log; an engine manager over them that a test either starts through a factory or
// wires by hand with fake services, clocks and a window. Only the engine's core is needed: a
// test program of any engine layer can use it.

#include "support/TempFolders.h"

#include "engine/core/Console.h"
#include "engine/core/EngineManager.h"
#include "engine/core/EnginePlatform.h"
#include "engine/core/EngineServices.h"
#include "engine/core/RenderWindow.h"
#include "engine/core/ZelvGame.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ZelvTest {

using namespace ZelvEngine;
using namespace platform::os;

// One list for all writers, so a test can compare the order of calls across services and not just
// their number.
struct CallLog {
    std::vector<std::string> calls;
    void Add(std::string s) { calls.push_back(std::move(s)); }
    // Counts whole lines only: "sleep 5" does not count "sleep 50".
    size_t Count(const std::string& s) const {
        size_t n = 0;
        for (const auto& c : calls) n += (c == s);
        return n;
    }
    void Clear() { calls.clear(); }
};

// Keeps the state it is told in public fields. It has no frame: window rectangle, client size and
// drawable size all come from the one rect.
class FakeNativeWindow : public NativeWindow {
public:
    explicit FakeNativeWindow(CallLog& calls) : log(calls) {}
    ~FakeNativeWindow() override {
        // Sends WM_DESTROY through the handler before logging its own end, so whatever the handler
        // refers to must still be alive when the window goes.
        if (handler) {
            Message m;
            m.message = WM_DESTROY;
            int64_t r = 0;
            handler(m, r);
        }
        log.Add("window.destroyed");
    }
    void Show(bool show) override { shown = show; }
    bool IsMinimised() const override { return minimised; }
    uint32_t GetStyle() const override { return style; }
    void SetStyle(uint32_t s) override { style = s; }
    Rect GetWindowRect() const override { return rect; }
    void SetPlacement(int x, int y, int w, int h) override {
        // The rectangle holds edges, not sizes: x 10 and w 100 give a right edge of 110. The log
        // line names the position only.
        rect = Rect{x, y, x + w, y + h};
        log.Add("window.place " + std::to_string(x) + "," + std::to_string(y));
    }
    void SetClientSize(int w, int h, bool) override {
        rect.right = rect.left + w;
        rect.bottom = rect.top + h;
    }
    void Move(int x, int y) override {
        // Both sizes are read before rect is overwritten, as they are derived from it.
        const int w = rect.Width(), h = rect.Height();
        rect = Rect{x, y, x + w, y + h};
    }
    void Invalidate() override { ++invalidated; }
    void BringToFront() override { ++raised; }
    void SetCapture(bool c) override {
        captured = c;
        log.Add(c ? "capture" : "release");
    }
    void TrackMouseLeave() override { ++trackCalls; }
    bool GetCursorPos(int& x, int& y) const override {
        x = cursorX;
        y = cursorY;
        return true;
    }
    // Returns the count after the change: from 0, one hide gives -1 and the next show gives 0
    // again.
    int ShowCursor(bool show) override { return show ? ++cursorCount : --cursorCount; }
    void ClipCursor(bool) override {}
    void GetDrawableSize(int& w, int& h) const override {
        w = rect.Width();
        h = rect.Height();
    }
    void* SystemHandle() const override { return nullptr; }
    // The handler's result is dropped; a test that needs it uses EngineRig::Send.
    void Deliver(const Message& msg) override {
        int64_t r = 0;
        if (handler) handler(msg, r);
    }
    void SetIcon(const uint32_t* pixels, int width, int height) override {
        // Copies width * height pixels, so the caller's buffer must hold that many and may go away
        // afterwards.
        icon.assign(pixels, pixels + width * height);
        iconWidth = width;
        iconHeight = height;
    }

    CallLog& log;
    // May be empty; both places that call it test for that first.
    MessageHandler handler;
    bool shown = false;
    bool minimised = false;
    bool captured = false;
    uint32_t style = WS_WINDOWED_GAME;
    Rect rect{0, 0, 1024, 768};
    int invalidated = 0;
    int raised = 0;
    int trackCalls = 0;
    int cursorX = 0, cursorY = 0;
    int cursorCount = 0;
    std::vector<uint32_t> icon;  // the last SetIcon's pixels
    int iconWidth = 0, iconHeight = 0;
};

// Time, messages, monitors, keys and instance locks as plain fields that a test sets before the
// engine asks for them.
class FakePlatform : public EnginePlatform {
public:
    explicit FakePlatform(CallLog& calls) : log(calls) {}
    // The lock table outlives this object, so its entry has to go here, or a later platform would
    // find a pointer to a dead one.
    ~FakePlatform() override { ReleaseInstanceLock(); }

    int64_t QueryCounter() override { return counter; }
    int64_t CounterFrequency() override { return frequency; }
    // Only records the request. The counter stands still, so a loop that sleeps until some time is
    // reached needs the test to advance it.
    void SleepMs(uint32_t ms) override {
        sleeps.push_back(ms);
        log.Add("sleep " + std::to_string(ms));
    }
    std::unique_ptr<NativeWindow> CreateNativeWindow(const WindowDesc& desc,
                                                     MessageHandler handler) override {
        // Kept even when the window is refused, so a test can look at the request in both cases.
        lastDesc = desc;
        if (refuseWindow) return nullptr;
        auto w = std::make_unique<FakeNativeWindow>(log);
        w->handler = handler;
        // The caller owns the window; this pointer is not reset when it is destroyed, so no
        // message may be dispatched after that.
        window = w.get();
        Message create;
        create.message = WM_CREATE;
        int64_t r = 0;
        // Runs before this function returns, so during WM_CREATE the caller does not hold the
        // window yet.
        handler(create, r);
        return w;
    }
    bool PeekMessage(Message& out, bool remove) override {
        if (queue.empty()) return false;
        out = queue.front();
        // Without remove the message stays in front, and the next call returns the same one.
        if (remove) queue.pop_front();
        return true;
    }
    bool GetMessage(Message& out) override {
        // Never waits, unlike a real message queue. False therefore means either an empty queue,
        // with out untouched, or WM_QUIT, with out filled.
        if (queue.empty()) return false;
        out = queue.front();
        queue.pop_front();
        return out.message != WM_QUIT;
    }
    void DispatchMessage(const Message& msg) override {
        // The last window created gets every message, whatever the message says about its target;
        // before the first window it is dropped.
        if (window) window->Deliver(msg);
    }
    void PostQuitMessage(int code) override {
        Message q;
        q.message = WM_QUIT;
        q.wParam = static_cast<uint64_t>(code);
        // Joins the end of the queue, so messages posted earlier are still read before the quit.
        queue.push_back(q);
        ++quitPosts;
        log.Add("quit");
    }
    void PostMessage(const Message& msg) override { queue.push_back(msg); }
    std::vector<MonitorInfo> EnumMonitors() override { return monitors; }
    bool MonitorFromWindow(const NativeWindow&, MonitorInfo& out) override {
        // The window is not looked at: the first monitor in the list is the answer, and an empty
        // list makes the call fail.
        if (monitors.empty()) return false;
        out = monitors.front();
        return true;
    }
    bool IsShiftHeld() override { return shift; }
    bool IsCtrlHeld() override { return ctrl; }
    std::string ProgramPath() override { return "/opt/game/solvenna"; }
    bool SetCurrentFolder(const std::string& folder) override {
        currentFolder = folder;
        return true;
    }
    bool InActiveConsoleSession() override { return inSession; }
    void ShowCriticalError(uint32_t id) override { log.Add("box " + std::to_string(id)); }
    void EndForForeignSession() override { log.Add("end for session"); }
    void InstallProcessEndingHandlers() override { ++endingHandlerInstalls; }
    bool InstallCrashFilter(void (*hook)()) override {
        // Only stored, never called here; a test can call crashHook itself.
        crashHook = hook;
        ++crashFilterInstalls;
        return true;
    }

    // Instance locks are shared by every fake platform of the process, by name.
    static std::map<std::string, FakePlatform*>& Locks() {
        // One table for the whole program, even when several sources include this header, so two
        // rigs in one test can play two instances of the game.
        static std::map<std::string, FakePlatform*> locks;
        return locks;
    }
    InstanceLock AcquireInstanceLock(const std::string& name) override {
        // Noted before the outcome is known: a platform that is turned away needs the name to
        // signal the holder.
        lockName = name;
        if (refuseLock) return InstanceLock::Failed;
        auto it = Locks().find(name);
        // Asking again for a lock this platform already holds succeeds.
        if (it != Locks().end() && it->second != this) return InstanceLock::HeldElsewhere;
        Locks()[name] = this;
        return InstanceLock::Acquired;
    }
    void ReleaseInstanceLock() override {
        auto it = Locks().find(lockName);
        // After HeldElsewhere lockName names another platform's lock, which must not be erased
        // here.
        if (it != Locks().end() && it->second == this) Locks().erase(it);
    }
    bool SignalFirstInstance() override {
        auto it = Locks().find(lockName);
        if (it == Locks().end()) return false;
        // Counts on the holder's platform, not on the one that signals; the holder sees it at its
        // next PollRaiseRequest.
        ++it->second->raiseRequests;
        return true;
    }
    bool PollRaiseRequest() override {
        if (raiseRequests == 0) return false;
        // Requests made since the last poll merge into one: after three signals the first poll
        // returns true and the next false.
        raiseRequests = 0;
        return true;
    }
    bool HoldsLock() const {
        auto it = Locks().find(lockName);
        return it != Locks().end() && it->second == this;
    }

    // Moves the counter on by ms milliseconds (frequency 1e6 counts per second).
    void AdvanceMs(double ms) { counter += static_cast<int64_t>(ms * frequency / 1000.0); }

    TempUserHome home;
    CallLog& log;
    int64_t counter = 5'000'000'000;  // far from 0, so nothing passes only because it starts at 0
    int64_t frequency = 1'000'000;
    std::vector<uint32_t> sleeps;
    std::deque<Message> queue;
    std::vector<MonitorInfo> monitors{MonitorInfo{Rect{0, 0, 1920, 1080}, Rect{0, 0, 1920, 1040}, true}};
    bool shift = false, ctrl = false;
    bool refuseWindow = false;
    bool inSession = true;
    // Not owned, and null until a window has been created.
    FakeNativeWindow* window = nullptr;
    WindowDesc lastDesc;
    std::string currentFolder;
    int quitPosts = 0;
    int endingHandlerInstalls = 0;
    int crashFilterInstalls = 0;
    void (*crashHook)() = nullptr;
    std::string lockName;
    bool refuseLock = false;
    int raiseRequests = 0;
};

class FakeUI : public IEngineUserInterface {
public:
    explicit FakeUI(CallLog& calls, bool initResult = true) : log(calls), initOk(initResult) {
        // Runs after all members are built, so both the console and the handler it is given exist
        // by now.
        console.RegisterFunction(u"fake", 1, &logCommand);
    }
    ~FakeUI() override { log.Add("ui.deleted"); }
    bool Initialize() override { return initOk; }
    void SetSize(int32_t w, int32_t h) override {
        width = w;
        height = h;
    }
    void OnMouseDown(int32_t b, uint32_t flags) override {
        // The mask keeps the index inside the four slots, so button 5 shares slot 1; the log line
        // still shows the number as passed.
        down[b & 3] = true;
        log.Add("down " + std::to_string(b) + " " + std::to_string(flags));
    }
    void OnMouseUp(int32_t b, uint32_t flags) override {
        down[b & 3] = false;
        log.Add("up " + std::to_string(b) + " " + std::to_string(flags));
    }
    void OnMouseMove(int16_t x, int16_t y) override {
        log.Add("move " + std::to_string(x) + "," + std::to_string(y));
    }
    void OnKeyDown(uint16_t k) override { log.Add("keydown " + std::to_string(k)); }
    void OnKeyUp(uint16_t k) override { log.Add("keyup " + std::to_string(k)); }
    void OnChar(char16_t c) override { log.Add("char " + std::to_string(static_cast<int>(c))); }
    void UpdateHover(bool clear) override { log.Add(clear ? "hover clear" : "hover"); }
    bool IsButtonDown(int32_t b) const override { return down[b & 3]; }
    void SetMouseInside(bool in) override { inside = in; }
    int32_t GetCursorCount() const override { return cursorCount; }
    void SetCursorCount(int32_t c) override { cursorCount = c; }
    void UpdateRoot() override { log.Add("scene"); }
    // A real console whose "fake" function logs each call, so queued lines show in the log.
    Console* GetConsole() override { return &console; }
    void RegisterConsoleFunction(const WString& name, int32_t argCount, IConsoleHandler&) override {
        // Notes the name and argument count, as in "name 2", and ignores the handler: a function
        // registered this way does not reach the console below.
        registered.push_back(WideToNarrow(name) + " " + std::to_string(argCount));
    }
    std::vector<std::string> registered;

    struct LogCommand : IConsoleHandler {
        explicit LogCommand(CallLog& calls) : log(calls) {}
        void OnConsoleCommand(const std::vector<WString>& args) override {
            std::string line = "console";
            for (const WString& a : args) line += " " + WideToNarrow(a);
            log.Add(line);
        }
        CallLog& log;
    };

    CallLog& log;
    LogCommand logCommand{log};
    // Declared after logCommand, so it is destroyed first and never holds a handler that is
    // already gone.
    Console console;
    bool initOk;
    bool down[4] = {};
    bool inside = true;
    int32_t cursorCount = 0;
    int32_t width = 0, height = 0;
};

class FakeScreens : public IEngineScreenManager {
public:
    explicit FakeScreens(CallLog& calls) : log(calls) {}
    ~FakeScreens() override { log.Add("screens.deleted"); }
    void Update() override { log.Add("screens"); }
    CallLog& log;
};

// Stands for the renderer by its state bits: a test clears kRenderStateRunning to see how the
// engine treats one that cannot draw.
class FakeRender : public IEngineRenderManager {
public:
    explicit FakeRender(CallLog& calls, bool initResult = true) : log(calls), initOk(initResult) {}
    ~FakeRender() override { log.Add("render.deleted"); }
    bool Init(NativeWindow&, bool fs) override {
        fullscreen = fs;
        // A failed Init leaves state as it was, which by default is running.
        if (initOk) state = kRenderStateRunning;
        return initOk;
    }
    uint32_t State() const override { return state; }
    void Update() override {
        log.Add((state & kRenderStateRunning) ? "draw" : "repair");
        // Called after "draw" is logged, so lines the callback adds follow it; a "repair" does not
        // call it.
        if (onDraw && (state & kRenderStateRunning)) onDraw();
    }
    void Repaint() override { log.Add("repaint"); }
    void SetFullscreen(bool fs) override {
        fullscreen = fs;
        log.Add(fs ? "render.fullscreen" : "render.windowed");
    }
    bool PresentsFullscreen() const override { return fullscreen; }
    bool IsSwitchingMode() const override { return false; }
    bool HasCustomCursor() const override { return false; }
    void CheckWindowMonitor() override { log.Add("monitor check"); }
    void RecreateDevice() override { log.Add("recreate"); }
    bool IsSoftwareDevice() const override { return false; }
    bool IsSoftwareForced() const override { return false; }
    bool IsBackBuffer16Bit() const override { return false; }

    CallLog& log;
    bool initOk;
    // Running from the start, because AttachFakes does no start-up and its tests expect frames
    // without Init.
    uint32_t state = kRenderStateRunning;
    bool fullscreen = false;
    std::function<void()> onDraw;  // after each frame drawn
};

class FakeAudio : public IEngineAudio {
public:
    explicit FakeAudio(CallLog& calls, bool initResult = true) : log(calls), initOk(initResult) {}
    ~FakeAudio() override { log.Add("audio.deleted"); }
    void SetEnabled(bool e) override { enabled = e; }
    bool IsEnabled() const override { return enabled; }
    bool Init(uint32_t) override { return initOk; }
    void MuteAll(bool mute) override {
        // Logs changes only, so muting twice in a row leaves one "mute" line.
        if (mute != muted) log.Add(mute ? "mute" : "unmute");
        muted = mute;
    }
    void Update() override { log.Add("audio"); }
    CallLog& log;
    bool initOk;
    bool enabled = true;
    bool muted = false;
};

// Holds one saved position in memory. It has no log; saves counts the writes instead.
class FakePrefs : public IWindowPrefsStore {
public:
    bool Load(int32_t& x, int32_t& y) override {
        // Leaves x and y as the caller set them when nothing is stored.
        if (!present) return false;
        x = savedX;
        y = savedY;
        return true;
    }
    void Save(int32_t x, int32_t y) override {
        // A first Save is enough for later Loads to succeed.
        present = true;
        savedX = x;
        savedY = y;
        ++saves;
    }
    bool present = false;
    int32_t savedX = 0, savedY = 0;
    int saves = 0;
};

class FakeGame : public IZelvGame {
public:
    explicit FakeGame(CallLog& calls) : log(calls) {}
    bool Init() override {
        log.Add("game.init");
        return initOk;
    }
    bool LoadData() override {
        log.Add("game.load");
        return true;
    }
    bool OnCloseRequest() override {
        log.Add("game.close?");
        // The test decides the answer in advance through allowClose; the question mark in the log
        // line sets this request apart from the final "game.onclose".
        return allowClose;
    }
    void Resume() override { log.Add("resume"); }
    void Pause() override { log.Add("pause"); }
    void OnClose() override { log.Add("game.onclose"); }
    void Update() override {
        log.Add("game");
        // Runs inside the engine's call to the game, so a test can change things in the middle of
        // a step.
        if (onUpdate) onUpdate();
    }
    CallLog& log;
    bool initOk = true;
    bool allowClose = true;
    std::function<void()> onUpdate;
};

// The start-up record of the game's window: its title at 1024 x 768, full screen not allowed.
inline SZelvGameInitParams GameParams(const char16_t* title = u"Solvenna", int32_t width = 1024,
                                      int32_t height = 768) {
    SZelvGameInitParams p;
    p.title = title;
    p.clientWidth = width;
    p.clientHeight = height;
    p.fullscreenAllowed = false;
    return p;
}

// An engine manager over the fake platform and the fake game. factory null: only the core's own
// services exist, until the test attaches fakes. Goes before the game and the platform.
class EngineRig {
public:
    // Which fakes AttachFakes hands the engine.
    enum Fakes : unsigned { kUi = 1, kScreens = 2, kRender = 4, kAudio = 8, kPrefs = 16 };
    // Leaves out kPrefs, so a test that needs stored window positions has to ask for them by name.
    static constexpr unsigned kServices = kUi | kScreens | kRender | kAudio;

    explicit EngineRig(EngineServiceFactory* factory = nullptr) : engine(platform, factory) {}
    // The fakes refer to this rig's own log and platform, and a copy would go on using those of
    // the original.
    EngineRig(const EngineRig&) = delete;
    EngineRig& operator=(const EngineRig&) = delete;

    // The chosen fakes attached without start-up, and the fake game.
    void AttachFakes(unsigned which = kServices) {
        std::unique_ptr<FakeUI> u = which & kUi ? std::make_unique<FakeUI>(log) : nullptr;
        std::unique_ptr<FakeScreens> s = which & kScreens ? std::make_unique<FakeScreens>(log) : nullptr;
        std::unique_ptr<FakeRender> r = which & kRender ? std::make_unique<FakeRender>(log) : nullptr;
        std::unique_ptr<FakeAudio> a = which & kAudio ? std::make_unique<FakeAudio>(log) : nullptr;
        // Taken before the moves below, which leave the owning pointers empty. A fake that was not
        // chosen gives null here, so a test must not use its pointer.
        ui = u.get();
        screens = s.get();
        render = r.get();
        audio = a.get();
        engine.AttachForTest(std::move(u), std::move(s), std::move(r), std::move(a));
        if (which & kPrefs) {
            auto p = std::make_unique<FakePrefs>();
            prefs = p.get();
            engine.SetWindowPrefsForTest(std::move(p));
        }
        // The game stays a member of the rig; the engine gets only its address.
        engine.SetGameForTest(&game);
    }
    // Fresh clocks; active: the loop runs steps.
    void StartClocks(bool active) {
        engine.CreateClocksForTest();
        // False does not switch an active engine off, it just leaves the state alone.
        if (active) engine.SetActiveForTest(true);
    }
    // Advances the counter by ms, ticks once and returns the steps that ran.
    uint32_t TickAfter(double ms, bool runGame = true) {
        // The counter has to move before the tick, which would otherwise see no time pass. At
        // 1,000,000 counts per second 20 ms adds 20 * 1,000,000 / 1000 = 20,000 counts.
        platform.AdvanceMs(ms);
        engine.Tick(runGame);
        return engine.StepsThisTick();
    }
    // A message straight into the render window's message map; true when it was handled.
    bool Send(uint32_t message, uint64_t wParam = 0, int64_t lParam = 0, int64_t* result = nullptr) {
        Message m;
        m.message = message;
        m.wParam = wParam;
        m.lParam = lParam;
        // Starts at -1, so a test can tell a handler that wrote 0 from one that left the result
        // alone.
        int64_t r = -1;
        // Goes around the platform's queue and needs an engine that already has its window.
        const bool handled = engine.Window()->ProcessWindowMessage(m, r);
        if (result) *result = r;
        return handled;
    }

    // Members are destroyed in reverse order, so the log goes last and can still take the lines
    // written by the destructors of everything below it.
    CallLog log;
    FakePlatform platform{log};
    FakeGame game{log};
    // Plain pointers to fakes the engine was given; they hold only as long as the engine keeps
    // those services.
    FakeUI* ui = nullptr;
    FakeScreens* screens = nullptr;
    FakeRender* render = nullptr;
    FakeAudio* audio = nullptr;
    FakePrefs* prefs = nullptr;
    EngineManager engine;
};

}  // namespace ZelvTest
