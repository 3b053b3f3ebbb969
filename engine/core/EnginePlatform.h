#pragma once
// What the engine manager, the main loop and the render window take from the OS layer, behind one
// interface so that tests can run them on a fake counter, a fake window and a fake message queue.
// SystemPlatform.h binds it to platform/os; nothing else in the engine calls the window layer.

#include "platform/os/Messages.h"
#include "platform/os/NativeWindow.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ZelvEngine {

class EnginePlatform {
public:
    virtual ~EnginePlatform() = default;

    // High-resolution counter (counts of CounterFrequency() per second) and sleeping.
    virtual int64_t QueryCounter() = 0;
    virtual int64_t CounterFrequency() = 0;
    virtual void SleepMs(uint32_t ms) = 0;

    // Creates the window; WM_CREATE reaches handler before this returns. Null on failure.
    virtual std::unique_ptr<platform::os::NativeWindow> CreateNativeWindow(
        const platform::os::WindowDesc& desc, platform::os::MessageHandler handler) = 0;

    // The main thread's message queue (see platform/os/NativeWindow.h).
    virtual bool PeekMessage(platform::os::Message& out, bool remove) = 0;
    virtual bool GetMessage(platform::os::Message& out) = 0;
    virtual void DispatchMessage(const platform::os::Message& msg) = 0;
    virtual void PostQuitMessage(int code) = 0;
    virtual void PostMessage(const platform::os::Message& msg) = 0;

    virtual std::vector<platform::os::MonitorInfo> EnumMonitors() = 0;
    virtual bool MonitorFromWindow(const platform::os::NativeWindow& window,
                                   platform::os::MonitorInfo& out) = 0;
    virtual bool IsShiftHeld() = 0;
    virtual bool IsCtrlHeld() = 0;

    // Full path of the program file, UTF-8; empty when unknown.
    virtual std::string ProgramPath() = 0;
    // Makes folder (UTF-8) the current folder; false when it cannot.
    virtual bool SetCurrentFolder(const std::string& folder) = 0;
    // False when the process runs outside the active console session (a remote or switched-away
    // user session); true wherever the system cannot tell.
    virtual bool InActiveConsoleSession() { return true; }
    // Shows one of the program's fatal texts (903 and so on) with caption 901 and waits for OK.
    virtual void ShowCriticalError(uint32_t /*textId*/) {}
    // Ends the process after message 903 when the session is lost while running. The fakes
    // return; the engine then carries on as if nothing happened.
    virtual void EndForForeignSession() {}

    // Process-wide crash handling: the handlers that end the process on out of memory, a pure
    // virtual call or an abort, and the crash filter with its box (used when the publisher's
    // client does not report crashes). hook runs before the crash box. The defaults install
    // nothing, so test processes keep their own handlers.
    virtual void InstallProcessEndingHandlers() {}
    virtual bool InstallCrashFilter(void (* /*hook*/)()) { return false; }

    // The single-instance lock of the game's name.
    enum class InstanceLock { Acquired, HeldElsewhere, Failed };
    virtual InstanceLock AcquireInstanceLock(const std::string& /*name*/) { return InstanceLock::Acquired; }
    virtual void ReleaseInstanceLock() {}
    // Second start: asks the holder to raise its window. False when nobody listens.
    virtual bool SignalFirstInstance() { return false; }
    // Holder: true when a later start asked for the window since the last call.
    virtual bool PollRaiseRequest() { return false; }
};

}  // namespace ZelvEngine
