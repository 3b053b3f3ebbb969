#include "platform/os/Process.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

namespace platform::os {

std::string GetModulePath() {
    // readlink does not say how long the link is: grow the buffer until the result fits.
    std::vector<char> buf(256);
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0) {
            return std::string();
        }
        if (static_cast<size_t>(n) < buf.size()) {
            return std::string(buf.data(), static_cast<size_t>(n));
        }
        buf.resize(buf.size() * 2);
    }
}

std::string FolderOfPath(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return std::string();
    }
    if (slash == 0) {
        return "/";
    }
    return path.substr(0, slash);
}

std::string GetModuleFolder() { return FolderOfPath(GetModulePath()); }

bool SetWorkingFolder(const std::string& path) { return !path.empty() && chdir(path.c_str()) == 0; }

std::string GetWorkingFolder() {
    std::vector<char> buf(256);
    for (;;) {
        if (getcwd(buf.data(), buf.size()) != nullptr) {
            return std::string(buf.data());
        }
        if (errno != ERANGE) {
            return std::string();
        }
        buf.resize(buf.size() * 2);
    }
}

void ExitProcessNow(int code) { _exit(code); }

}  // namespace platform::os
