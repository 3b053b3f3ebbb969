#pragma once
// The engine's fatal exits and its crash filter.
//
// Process-ending handlers (out of memory, pure virtual call, abort) end the process at once with
// their exit codes and no message; see platform/os/FatalHandlers.h for the codes and for the
// 8 bits a parent process sees. The crash filter shows the critical-error box and then lets the
// crash take its normal course (the process ends by the signal).

#include "engine/core/EngineString.h"

#include <cstddef>
#include <cstdint>

namespace ZelvEngine {

// Called by the crash filter before its box, to undo what would trap the user (the engine's hook
// releases the cursor clipping). Null: no hook.
using PreCrashHook = void (*)();
void SetPreCrashHook(PreCrashHook hook);
PreCrashHook GetPreCrashHook();

// The crash texts (resource strings 906 and 901): empty until PrepareCrashTexts.
void PrepareCrashTexts();
const WString& GetCrashText();     // "We're sorry, but %s has ..."
const WString& GetCrashCaption();  // "Critical Error"

// The title named in the crash box: the engine manager sets its resolved title here as soon as
// it has it. The box text is prepared at once, so the crash path itself does no formatting.
void SetCrashTitle(const WString& title);

// Longest crash box text, in UTF-16 code units.
constexpr size_t kMaxCrashTextLength = 1024;
// The crash text with its "%s" replaced by title, cut to kMaxCrashTextLength code units (never
// inside a surrogate pair). Empty before PrepareCrashTexts.
WString FormatCrashText(const WString& title);

// The filter's answer: continue the search for a handler, so the default crash handling follows.
constexpr int kCrashContinueSearch = 0;
// Runs the pre-crash hook (ignoring any exception it throws), shows the crash text with caption
// 901 on a thread of its own and waits for it, and returns kCrashContinueSearch. signalNumber is
// the fatal signal that started it (0 when called otherwise).
int CrashFilter(int signalNumber);

// Start-up: the process-ending handlers, in this order: out of memory, pure virtual call, abort
// (no abort message is written on this platform anyway), abort signal. The runtime's malloc
// family cannot be made to call the out-of-memory handler here; its callers check results.
void InstallProcessEndingHandlers();

// Start-up, when the publisher client does not handle crashes: prepares the crash texts, sets
// the pre-crash hook and makes CrashFilter the handler of the fatal signals of the calling
// (main) thread's process. True when the signal handlers are installed.
bool InstallCrashFilter(PreCrashHook hook);

// A string of the program's own resources (901 to 906) as engine text; empty for other ids.
WString LoadResourceText(uint32_t id);
// Shows resource string textId in a box with caption 901, no owner window and an OK button, and
// returns when it is closed. Used for 902 (no usable 3-D device) and 903 (foreign session).
void ShowCriticalErrorBox(uint32_t textId);

// Shows message 904 with caption 901 and ends the process with kVideoMemoryExitCode, saving
// nothing. Called by the render manager when video memory stays exhausted. A failure, so not 0,
// and told apart from a refused start (1) and the process-ending handlers.
constexpr int kVideoMemoryExitCode = 0x56;  // "V"
[[noreturn]] void FatalVideoMemoryExit();

// Shows message 903 with caption 901 and ends the process with kTerminalSessionExitCode, saving
// nothing. Called when the console-session check fails on a later activation of the window.
constexpr int kTerminalSessionExitCode = 0x53;  // "S"
[[noreturn]] void FatalTerminalSessionExit();

}  // namespace ZelvEngine
