#pragma once
// Process-ending handlers and the crash hook, standing in for the runtime's out-of-memory,
// pure-virtual-call and abort handlers and the system's unhandled-exception filter.
//
// Exit codes are the 32-bit values the program has always used. On Linux a parent process sees
// only their low 8 bits: allocation failure 0x4D, pure virtual call 0x45, abort 0x54.

#include <cstdint>

namespace platform::os {

constexpr int kExitOutOfMemory = 0x304D454D;  // parent sees 0x4D
constexpr int kExitPureCall = 0x50555245;     // parent sees 0x45
constexpr int kExitAbort = 0x41425254;        // parent sees 0x54

// Out of memory: a failed allocation by operator new ends the process at once with
// kExitOutOfMemory (std::set_new_handler). malloc failures cannot be hooked on this platform;
// their callers check the result.
void InstallOutOfMemoryHandler();

// Pure virtual call: the program carries its own __cxa_pure_virtual, which calls the installed
// handler. Without one it writes "pure virtual method called" and terminates, as the C++ runtime
// does. InstallPureCallHandler() installs the handler that ends the process with kExitPureCall.
using PureCallHandler = void (*)();
void SetPureCallHandler(PureCallHandler handler);  // null restores the runtime's behaviour
PureCallHandler GetPureCallHandler();
void InstallPureCallHandler();

// Abort: SIGABRT ends the process at once with kExitAbort, without a message or core dump.
void InstallAbortHandler();

// Fatal signals (SIGSEGV, SIGBUS, SIGILL, SIGFPE): handler runs on an alternate stack of the
// installing thread (so a stack overflow can still be reported), with the signal number. When it
// returns, the signal's default action follows (the process ends by that signal, core dump as
// configured). Each handler runs at most once: the default action is restored before it is called.
// Before the handler, standard error gets the signal, the faulting address and the stack of the
// thread the signal came to (for a fault, the faulting thread), a frame a line as
// "module(symbol+offset)[address]", or "module(+offset)[address]" where the module exports no
// name for it (`addr2line -f -C -e module offset` names it).
// Runs in signal context: the handler must not rely on locks the faulting thread may hold.
using FatalSignalHandler = void (*)(int signalNumber);
bool InstallFatalSignalHandler(FatalSignalHandler handler);

}  // namespace platform::os
