#pragma once
// Runs the real program (build/bin/solvenna) as a child process in a private per-user home, so
// program tests running side by side never share preferences or the single-instance lock, and
// never leaves it behind (Process).

#include "engine/core/EngineString.h"
#include "game/core/SimpleGame.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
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

// A process a test started, in a process group of its own that goes with the object whatever
// way the test ends: SIGKILL to the group (the program's own children, a message box's, with it),
// then the process reaped. It is reaped only then, so its group id stays its own until the group
// is gone. It also gets SIGKILL when the test's process dies first (PR_SET_PDEATHSIG), so no test
// leaves a process behind however it fails.
class Process {
public:
    Process() = default;
    explicit Process(pid_t pid) : m_pid(pid) {}
    Process(Process&& other) noexcept { *this = std::move(other); }
    Process& operator=(Process&& other) noexcept {
        if (this != &other) {
            Kill();
            m_pid = std::exchange(other.m_pid, 0);
            m_ended = std::exchange(other.m_ended, false);
            m_status = other.m_status;
        }
        return *this;
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process() { Kill(); }

    pid_t Pid() const { return m_pid; }
    explicit operator bool() const { return m_pid > 0; }

    // Whether it has ended (its wait status in `status`), without reaping it.
    bool Ended(int* status = nullptr) {
        if (!m_ended && m_pid > 0) {
            siginfo_t info{};
            if (waitid(P_PID, id_t(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == m_pid) {
                m_ended = true;
                m_status =
                    info.si_code == CLD_EXITED ? (info.si_status & 0xFF) << 8 : (info.si_status & 0x7F);
            }
        }
        if (m_ended && status) *status = m_status;
        return m_ended;
    }
    // Whether it ends within timeout; its exit status in exitStatus (-1 for an end by a signal).
    bool EndsWithin(std::chrono::milliseconds timeout, int& exitStatus) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        int status = 0;
        while (!Ended(&status)) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return true;
    }
    // Waits at most `limit` for the end: the exit status, -1 for an end by a signal. Still running
    // then, it is a test failure that says what was waited for, the process group is killed and
    // the answer is -2.
    int WaitExit(const std::string& what, std::chrono::milliseconds limit) {
        if (m_pid <= 0) {
            ADD_FAILURE() << "no process to wait for after " << what;
            return -2;
        }
        int status = -1;
        if (EndsWithin(limit, status)) return status;
        ADD_FAILURE() << "still running " << std::chrono::duration_cast<std::chrono::seconds>(limit).count()
                      << " s after " << what << " (pid " << m_pid << "): killed";
        Kill();
        return -2;
    }
    // SIGKILL to its process group, then reaped.
    void Kill() {
        if (m_pid <= 0) return;
        kill(-m_pid, SIGKILL);
        kill(m_pid, SIGKILL);  // in case it never got as far as its own group
        while (waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {}
        m_pid = 0;
    }

private:
    pid_t m_pid = 0;
    bool m_ended = false;
    int m_status = 0;
};

// How long a program may take to end once it is asked to (a save and the shutdown), however
// loaded the machine.
inline constexpr std::chrono::seconds kEndLimit{60};

// The file `name` names, looked up on PATH when it has no "/"; empty when there is none.
inline std::string FindExecutable(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    for (size_t begin = 0; begin <= folders.size();) {
        const size_t end = std::min(folders.find(':', begin), folders.size());
        const std::string candidate = folders.substr(begin, end - begin) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        begin = end + 1;
    }
    return {};
}

// Starts the program at path (looked up on PATH without a "/") with args, in env (the current
// environment when null), its standard error into errors when that names a file, as a Process:
// its own process group, no signal blocked and the termination signals at their defaults whatever
// this process has, no core file, killed when this process dies. Empty on failure.
inline Process SpawnProgram(const std::string& path, const std::vector<std::string>& args = {},
                            char* const* env = nullptr, const std::filesystem::path& errors = {}) {
    const std::string file = FindExecutable(path);
    if (file.empty()) return {};
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    char* const* envp = env ? env : environ;
    const int errorsFd =
        errors.empty() ? -1 : open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // Only what is safe between fork and exec.
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(127);  // the test went before the line above
        const rlimit noCore{0, 0};            // a program a test crashes on purpose leaves no core file
        setrlimit(RLIMIT_CORE, &noCore);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGCHLD}) signal(sig, SIG_DFL);
        if (errorsFd >= 0) dup2(errorsFd, STDERR_FILENO);
        execve(file.c_str(), argv.data(), envp);
        _exit(127);
    }
    if (errorsFd >= 0) close(errorsFd);
    if (pid < 0) return {};
    setpgid(pid, pid);  // from this side too, so that the group exists whichever runs first
    return Process(pid);
}

// This process's environment with some variables set ("NAME=value") or removed ("NAME"), for a
// program to start in.
class Environment {
public:
    explicit Environment(const std::vector<std::string>& changes) {
        const auto named = [](const std::string& change, std::string_view entry) {
            const std::string name = change.substr(0, change.find('='));
            return entry.size() > name.size() && entry.substr(0, name.size()) == name &&
                   entry[name.size()] == '=';
        };
        for (char** e = environ; *e; ++e)
            if (std::none_of(changes.begin(), changes.end(),
                             [&](const std::string& c) { return named(c, *e); }))
                m_entries.emplace_back(*e);
        for (const std::string& change : changes)
            if (change.find('=') != std::string::npos) m_entries.push_back(change);
        for (std::string& entry : m_entries) m_pointers.push_back(entry.data());
        m_pointers.push_back(nullptr);
    }
    char* const* Get() const { return m_pointers.data(); }

private:
    std::vector<std::string> m_entries;
    std::vector<char*> m_pointers;
};

// Starts the program with the current environment (a TempUserHome in scope sets its folders).
// Empty on failure.
inline Process Spawn(const std::vector<std::string>& args = {}) { return SpawnProgram(kProgram, args); }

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

}  // namespace program
