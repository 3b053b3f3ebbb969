#pragma once
// Runs the real program (build/bin/solvenna) as a child process in a private per-user home, so
// program tests running side by side never share preferences or the single-instance lock.

#include "engine/core/EngineString.h"
#include "game/core/SimpleGame.h"
#include "support/TempFolders.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace program {

// Relative to the test executables' folder, where CTest runs them.
inline const std::string kProgram = "../bin/solvenna";

inline bool Built() { return access(kProgram.c_str(), X_OK) == 0; }

// True once the process catches sig (its handler is installed).
inline bool Catches(pid_t pid, int sig) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigCgt:", 0) == 0) {
            const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
            return (mask >> (sig - 1)) & 1u;
        }
    }
    return false;
}

// True once the process holds every content library archive beside the program open. The
// game mounts them only after the splash screens, so from then on a close request goes through
// the main loop, with or without start-up pictures and however slow the machine. (A loose
// install, which has no archives, never shows it.)
inline bool GameStarted(pid_t pid) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<fs::path> open;
    for (fs::directory_iterator fd("/proc/" + std::to_string(pid) + "/fd", ec), end; !ec && fd != end;
         fd.increment(ec)) {
        std::error_code link;
        const fs::path target = fs::read_symlink(fd->path(), link);
        if (!link) open.push_back(target);
    }
    const fs::path folder = fs::weakly_canonical(fs::path(kProgram).parent_path(), ec);
    for (const char16_t* library : SimpleGame::kLibraries) {
        const fs::path archive = folder / (ZelvEngine::WideToNarrow(library) + ".dat");
        if (std::find(open.begin(), open.end(), archive) == open.end()) return false;
    }
    return true;
}
// How long a start may take to get there: the splash screens alone hold it for seconds.
inline constexpr std::chrono::seconds kGameStartLimit{60};

// Starts the program at path with args, in env (the current environment when null), its
// standard error into errors when that names a file. 0 on failure.
inline pid_t SpawnProgram(const std::string& path, const std::vector<std::string>& args = {},
                          char* const* env = nullptr, const std::filesystem::path& errors = {}) {
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!errors.empty())
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), env ? env : environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : 0;
}

// Starts the program with the current environment (a TempUserHome in scope sets its folders).
// 0 on failure.
inline pid_t Spawn(const std::vector<std::string>& args = {}) { return SpawnProgram(kProgram, args); }

// Waits until pred() holds, at most timeout.
template <class Pred>
bool WaitFor(Pred pred, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!pred()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Waits for the process to end; its exit status, or -1 when it did not exit normally.
inline int WaitExit(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Whether the process has ended within timeout (reaped when it has).
inline bool EndsWithin(pid_t pid, std::chrono::milliseconds timeout, int& exitStatus) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace program
