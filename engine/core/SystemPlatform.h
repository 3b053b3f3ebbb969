#pragma once
// The engine's platform interface bound to the OS layer (platform/os). The program entry creates
// one and hands it to the EngineManager; tests use fakes instead. Header-only so that only the
// program, not every test executable, needs the window layer's symbols.

#include "engine/core/CrashFilter.h"
#include "engine/core/EnginePlatform.h"
#include "platform/os/Clock.h"
#include "platform/os/Session.h"
#include "platform/os/SingleInstanceLock.h"

#include <filesystem>
#include <system_error>

namespace ZelvEngine {

class SystemPlatform final : public EnginePlatform {
public:
    // Ends the window system once the last window is gone.
    ~SystemPlatform() override { platform::os::StopWindowSystem(); }

    int64_t QueryCounter() override { return platform::os::QueryCounter(); }
    int64_t CounterFrequency() override { return platform::os::CounterFrequency(); }
    void SleepMs(uint32_t ms) override { platform::os::SleepMs(ms); }

    std::unique_ptr<platform::os::NativeWindow> CreateNativeWindow(
        const platform::os::WindowDesc& desc, platform::os::MessageHandler handler) override {
        return platform::os::NativeWindow::Create(desc, std::move(handler));
    }
    bool PeekMessage(platform::os::Message& out, bool remove) override {
        return platform::os::PeekMessage(out, remove);
    }
    bool GetMessage(platform::os::Message& out) override { return platform::os::GetMessage(out); }
    void DispatchMessage(const platform::os::Message& msg) override { platform::os::DispatchMessage(msg); }
    void PostQuitMessage(int code) override { platform::os::PostQuitMessage(code); }
    void PostMessage(const platform::os::Message& msg) override { platform::os::PostMessage(msg); }

    std::vector<platform::os::MonitorInfo> EnumMonitors() override { return platform::os::EnumMonitors(); }
    bool MonitorFromWindow(const platform::os::NativeWindow& window,
                           platform::os::MonitorInfo& out) override {
        return platform::os::MonitorFromWindow(window, out);
    }
    bool IsShiftHeld() override { return platform::os::IsShiftHeld(); }
    bool IsCtrlHeld() override { return platform::os::IsCtrlHeld(); }

    std::string ProgramPath() override {
        std::error_code ec;
        const auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
        return ec ? std::string() : p.string();
    }
    bool SetCurrentFolder(const std::string& folder) override {
        std::error_code ec;
        std::filesystem::current_path(folder, ec);
        return !ec;
    }
    bool InActiveConsoleSession() override { return platform::os::IsInActiveConsoleSession(); }
    void ShowCriticalError(uint32_t textId) override { ShowCriticalErrorBox(textId); }
    void EndForForeignSession() override { FatalTerminalSessionExit(); }

    void InstallProcessEndingHandlers() override { ZelvEngine::InstallProcessEndingHandlers(); }
    bool InstallCrashFilter(void (*hook)()) override { return ZelvEngine::InstallCrashFilter(hook); }

    InstanceLock AcquireInstanceLock(const std::string& name) override {
        if (m_lock.Acquire(name)) return InstanceLock::Acquired;
        return m_lock.HeldElsewhere() ? InstanceLock::HeldElsewhere : InstanceLock::Failed;
    }
    void ReleaseInstanceLock() override { m_lock.Release(); }
    bool SignalFirstInstance() override { return m_lock.SignalFirstInstance(); }
    bool PollRaiseRequest() override { return m_lock.IsHeld() && m_lock.PollRaiseRequest(); }

private:
    platform::os::SingleInstanceLock m_lock;
};

}  // namespace ZelvEngine
