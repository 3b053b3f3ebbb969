#include "platform/os/FatalHandlers.h"

#include "platform/os/Process.h"

#include <execinfo.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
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

// write(2) only, and no formatting library: the heap and stdio may be in any state.
void WriteText(const char* text) {
    size_t size = 0;
    while (text[size] != '\0') ++size;
    while (size > 0) {
        const ssize_t n = write(STDERR_FILENO, text, size);
        if (n <= 0) return;
        text += n;
        size -= static_cast<size_t>(n);
    }
}

void WriteHex(uintptr_t value) {
    char digits[2 + 2 * sizeof value + 1];
    size_t at = sizeof digits - 1;
    digits[at] = '\0';
    do {
        digits[--at] = "0123456789abcdef"[value & 0xF];
        value >>= 4;
    } while (value != 0);
    digits[--at] = 'x';
    digits[--at] = '0';
    WriteText(digits + at);
}

const char* SignalName(int sig) {
    switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    default: return "a fatal signal";
    }
}

// The faulting thread's stack, one frame a line: module(symbol+offset)[address], or
// module(+offset)[address] where the module exports no name for it (addr2line names those from the
// offset). backtrace was run once at installation, so its unwinder is loaded already.
void WriteStack(int sig, const siginfo_t* info) {
    WriteText("\n");
    WriteText(SignalName(sig));
    if (info != nullptr && info->si_code > 0) {
        WriteText(" at ");
        WriteHex(reinterpret_cast<uintptr_t>(info->si_addr));
    }
    WriteText("; the stack of the thread it came to:\n");
    void* frames[64];
    const int count = backtrace(frames, 64);
    backtrace_symbols_fd(frames, count, STDERR_FILENO);
}

void OnFatalSignal(int sig, siginfo_t* info, void*) {
    // SA_RESETHAND has already restored the default action.
    WriteStack(sig, info);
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
    // The first backtrace loads the unwinder (dlopen, malloc): done here, not in the handler.
    void* warm[1];
    backtrace(warm, 1);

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
        sa.sa_sigaction = &OnFatalSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_SIGINFO | SA_RESETHAND | (altStack != nullptr ? SA_ONSTACK : 0);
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
