#include "platform/os/DiskSpace.h"

#include <sys/statvfs.h>

namespace platform::os {

bool GetFreeDiskSpace(const std::string& path, uint64_t& freeBytes) {
    struct statvfs info {};
    if (path.empty() || statvfs(path.c_str(), &info) != 0) return false;
    freeBytes = static_cast<uint64_t>(info.f_bavail) * static_cast<uint64_t>(info.f_frsize);
    return true;
}

}  // namespace platform::os
