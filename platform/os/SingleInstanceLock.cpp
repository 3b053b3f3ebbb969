#include "platform/os/SingleInstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform::os {

namespace {

bool IsOwnPrivateFolder(const char* path) {
    struct stat st {};
    return path != nullptr && *path == '/' && stat(path, &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == getuid();
}

// Folder and name suffix: the runtime folder is the user's own; /tmp is shared, so the user id
// goes into the name there.
void Location(std::string& folder, std::string& suffix) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (IsOwnPrivateFolder(runtime)) {
        folder = runtime;
        suffix.clear();
    } else {
        folder = "/tmp";
        suffix = "-" + std::to_string(static_cast<unsigned long>(getuid()));
    }
}

std::string SafeFileName(const std::string& name) {
    std::string out = name;
    for (char& c : out) {
        if (c == '/' || c == '\0') {
            c = '_';
        }
    }
    return out;
}

uint64_t Fnv1a(const std::string& s) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s) {
        h = (h ^ c) * 1099511628211ull;
    }
    return h;
}

bool FillAddress(const std::string& path, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof(addr));
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof(addr.sun_path)) {
        return false;
    }
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

}  // namespace

std::string SingleInstanceLock::LockFilePath(const std::string& name) {
    std::string folder, suffix;
    Location(folder, suffix);
    return folder + "/" + SafeFileName(name) + suffix + ".lock";
}

std::string SingleInstanceLock::SocketPath(const std::string& name) {
    std::string folder, suffix;
    Location(folder, suffix);
    std::string path = folder + "/" + SafeFileName(name) + suffix + ".sock";
    if (path.size() >= sizeof(sockaddr_un{}.sun_path)) {
        // Socket addresses are short: a long title is replaced by a hash of the name.
        char hash[17];
        std::snprintf(hash, sizeof(hash), "%016llx", static_cast<unsigned long long>(Fnv1a(name)));
        path = folder + "/Zelvar_" + hash + suffix + ".sock";
    }
    return path;
}

SingleInstanceLock::~SingleInstanceLock() { Release(); }

bool SingleInstanceLock::Acquire(const std::string& name) {
    Release();
    name_ = name;
    heldElsewhere_ = false;

    const std::string lockPath = LockFilePath(name);
    // O_NOFOLLOW and the owner check keep another user's planted file or link in /tmp from
    // being used (or used against us).
    const int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid()) {
        close(fd);
        return false;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        heldElsewhere_ = (errno == EWOULDBLOCK);
        close(fd);
        return false;
    }
    lockFd_ = fd;

    // Only the holder binds the socket, so a leftover file from a crashed holder can go.
    const std::string sockPath = SocketPath(name);
    sockaddr_un addr{};
    if (FillAddress(sockPath, addr)) {
        const int s = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (s >= 0) {
            unlink(sockPath.c_str());
            if (bind(s, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) == 0) {
                chmod(sockPath.c_str(), 0600);
                socketFd_ = s;
                socketPath_ = sockPath;
            } else {
                close(s);
            }
        }
    }
    // Without the socket the lock still does its main job; later starts just cannot raise us.
    return true;
}

void SingleInstanceLock::Release() {
    if (socketFd_ >= 0) {
        // Unlinked while the lock is still held, so no new holder's socket is removed.
        unlink(socketPath_.c_str());
        close(socketFd_);
        socketFd_ = -1;
        socketPath_.clear();
    }
    if (lockFd_ >= 0) {
        // The lock file stays: removing it would let two processes lock two different files.
        close(lockFd_);
        lockFd_ = -1;
    }
}

bool SingleInstanceLock::SignalFirstInstance() {
    if (name_.empty()) {
        return false;
    }
    sockaddr_un addr{};
    if (!FillAddress(SocketPath(name_), addr)) {
        return false;
    }
    const int s = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        return false;
    }
    const char request = 'R';
    const bool sent = sendto(s, &request, 1, MSG_DONTWAIT | MSG_NOSIGNAL,
                             reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) == 1;
    close(s);
    return sent;
}

bool SingleInstanceLock::PollRaiseRequest() {
    if (socketFd_ < 0) {
        return false;
    }
    bool any = false;
    char buf[16];
    while (recv(socketFd_, buf, sizeof(buf), MSG_DONTWAIT) >= 0) {
        any = true;
    }
    return any;
}

}  // namespace platform::os
