#include "platform/os/Session.h"

#include <atomic>

namespace platform::os {

namespace {
std::atomic<bool> g_override{false};
std::atomic<uint32_t> g_processSession{0};
std::atomic<uint32_t> g_consoleSession{0};
}  // namespace

bool QueryProcessSessionId(uint32_t& sessionId) {
    if (!g_override.load()) {
        return false;
    }
    sessionId = g_processSession.load();
    return true;
}

bool QueryActiveConsoleSessionId(uint32_t& sessionId) {
    if (!g_override.load()) {
        return false;
    }
    sessionId = g_consoleSession.load();
    return true;
}

bool IsInActiveConsoleSession() {
    uint32_t process = 0;
    uint32_t console = 0;
    if (!QueryProcessSessionId(process) || !QueryActiveConsoleSessionId(console)) {
        return true;
    }
    return process == console;
}

void SetSessionOverride(bool enabled, uint32_t processSession, uint32_t consoleSession) {
    g_processSession.store(processSession);
    g_consoleSession.store(consoleSession);
    g_override.store(enabled);
}

}  // namespace platform::os
