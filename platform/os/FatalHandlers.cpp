#include "platform/os/FatalHandlers.h"

#include "platform/os/Process.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <exception>
#include <new>

namespace platform::os {

namespace {

std::atomic<PureCallHandler> g_pureCallHandler{nullptr};
std::atomic<FatalSignalHandler> g_fatalSignalHandler{nullptr};

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};

[[noreturn]] void OnOutOfMemory() { ExitProcessNow(kExitOutOfMemory); }

[[noreturn]] void OnPureCall() { ExitProcessNow(kExitPureCall); }

void OnAbortSignal(int) { ExitProcessNow(kExitAbort); }

void OnFatalSignal(int sig) {
    // SA_RESETHAND has already restored the default action.
    const FatalSignalHandler handler = g_fatalSignalHandler.load();
    if (handler != nullptr) {
        handler(sig);
    }
    // A fault re-executes the faulting instruction on return and takes the default action then;
    // a signal sent by raise() or kill() would not come back, so send it again. It stays pending
    // (blocked while this handler runs) and is delivered with the default action on return.
    raise(sig);
}

}  // namespace

void InstallOutOfMemoryHandler() { std::set_new_handler(&OnOutOfMemory); }

void SetPureCallHandler(PureCallHandler handler) { g_pureCallHandler.store(handler); }

PureCallHandler GetPureCallHandler() { return g_pureCallHandler.load(); }

void InstallPureCallHandler() { SetPureCallHandler(&OnPureCall); }

void InstallAbortHandler() {
    struct sigaction sa {};
    sa.sa_handler = &OnAbortSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGABRT, &sa, nullptr);
}

bool InstallFatalSignalHandler(FatalSignalHandler handler) {
    g_fatalSignalHandler.store(handler);

    // The alternate stack lives for the rest of the process; installing twice keeps the first.
    static void* altStack = nullptr;
    if (altStack == nullptr) {
        const size_t size = 256 * 1024;
        altStack = std::malloc(size);
        if (altStack != nullptr) {
            stack_t ss{};
            ss.ss_sp = altStack;
            ss.ss_size = size;
            ss.ss_flags = 0;
            if (sigaltstack(&ss, nullptr) != 0) {
                std::free(altStack);
                altStack = nullptr;
            }
        }
    }

    bool ok = true;
    for (int sig : kFatalSignals) {
        struct sigaction sa {};
        sa.sa_handler = &OnFatalSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESETHAND | (altStack != nullptr ? SA_ONSTACK : 0);
        ok = sigaction(sig, &sa, nullptr) == 0 && ok;
    }
    return ok;
}

}  // namespace platform::os

// Replaces the C++ runtime's own, which aborts: a pure virtual call gets its own exit code.
extern "C" void __cxa_pure_virtual() {
    const platform::os::PureCallHandler handler = platform::os::GetPureCallHandler();
    if (handler != nullptr) {
        handler();
    }
    static const char kMessage[] = "pure virtual method called\n";
    [[maybe_unused]] const ssize_t ignored = write(STDERR_FILENO, kMessage, sizeof(kMessage) - 1);
    std::terminate();
}
