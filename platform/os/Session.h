#pragma once
// Console-session queries, standing in for the terminal-services calls that tell which session
// the process runs in and which session owns the physical console. This platform has no such
// notion: both queries report "not available", so the engine's "same session?" check passes.
// A test hook makes them available with chosen ids.

#include <cstdint>

namespace platform::os {

// Session of the current process. False: not available.
bool QueryProcessSessionId(uint32_t& sessionId);
// Session attached to the physical console. False: not available.
bool QueryActiveConsoleSessionId(uint32_t& sessionId);

// True unless both queries are available and name different sessions.
bool IsInActiveConsoleSession();

// Test hook: when enabled, both queries are available and answer the given ids (differing ids
// make the session check fail). Disabled restores "not available".
void SetSessionOverride(bool enabled, uint32_t processSession, uint32_t consoleSession);

}  // namespace platform::os
