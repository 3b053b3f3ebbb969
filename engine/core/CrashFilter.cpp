#include "engine/core/CrashFilter.h"

#include "platform/os/FatalHandlers.h"
#include "platform/os/MessageBox.h"
#include "platform/os/Process.h"
#include "platform/os/ResourceStrings.h"

#include <atomic>
#include <string>

namespace ZelvEngine {

namespace {

// Process-wide; created empty before the program entry and freed at exit.
WString g_crashText;
WString g_crashCaption;
std::atomic<PreCrashHook> g_preCrashHook{nullptr};

// The box as the crash path shows it, prepared ahead: formatting and converting text in a
// signal handler could meet a heap that the fault left in pieces.
WString g_crashTitle;
std::string g_crashBoxText;
std::string g_crashBoxCaption;

void PrepareCrashBox() {
    g_crashBoxText = WideToNarrow(FormatCrashText(g_crashTitle));
    g_crashBoxCaption = WideToNarrow(g_crashCaption);
}

void OnFatalSignal(int signalNumber) { CrashFilter(signalNumber); }

}  // namespace

void SetPreCrashHook(PreCrashHook hook) { g_preCrashHook.store(hook); }

PreCrashHook GetPreCrashHook() { return g_preCrashHook.load(); }

void PrepareCrashTexts() {
    g_crashText = LoadResourceText(platform::os::IDS_CRASH);
    g_crashCaption = LoadResourceText(platform::os::IDS_CRITICAL_ERROR);
    PrepareCrashBox();
}

const WString& GetCrashText() { return g_crashText; }

const WString& GetCrashCaption() { return g_crashCaption; }

void SetCrashTitle(const WString& title) {
    g_crashTitle = title;
    PrepareCrashBox();
}

WString FormatCrashText(const WString& title) {
    WString text = g_crashText;
    const size_t at = text.find(u"%s");
    if (at != WString::npos) {
        text.replace(at, 2, title);
    }
    if (text.size() > kMaxCrashTextLength) {
        size_t cut = kMaxCrashTextLength;
        // Do not leave the high half of a surrogate pair at the end.
        if (text[cut - 1] >= 0xD800 && text[cut - 1] <= 0xDBFF) {
            --cut;
        }
        text.resize(cut);
    }
    return text;
}

int CrashFilter(int /*signalNumber*/) {
    if (const PreCrashHook hook = g_preCrashHook.load()) {
        try {
            hook();
        } catch (...) {
            // The box matters more than whatever the hook ran into.
        }
    }
    platform::os::ShowMessageBoxOnOwnThread(g_crashBoxText, g_crashBoxCaption);
    return kCrashContinueSearch;
}

void InstallProcessEndingHandlers() {
    platform::os::InstallOutOfMemoryHandler();
    platform::os::InstallPureCallHandler();
    platform::os::InstallAbortHandler();
}

bool InstallCrashFilter(PreCrashHook hook) {
    PrepareCrashTexts();
    SetPreCrashHook(hook);
    return platform::os::InstallFatalSignalHandler(&OnFatalSignal);
}

WString LoadResourceText(uint32_t id) { return NarrowToWide(platform::os::LoadResourceString(id)); }

void ShowCriticalErrorBox(uint32_t textId) {
    platform::os::ShowMessageBox(
        std::string(platform::os::LoadResourceString(textId)),
        std::string(platform::os::LoadResourceString(platform::os::IDS_CRITICAL_ERROR)));
}

void FatalVideoMemoryExit() {
    ShowCriticalErrorBox(platform::os::IDS_NO_VIDEO_MEMORY);
    platform::os::ExitProcessNow(kVideoMemoryExitCode);
}

void FatalTerminalSessionExit() {
    ShowCriticalErrorBox(platform::os::IDS_TERMINAL_SESSION);
    platform::os::ExitProcessNow(kTerminalSessionExitCode);
}

}  // namespace ZelvEngine
