#pragma once
// Free space of a file system, for writers that skip optional files when a disk runs full.

#include <cstdint>
#include <string>

namespace platform::os {

// Bytes that an unprivileged caller may still write on the file system holding `path` (UTF-8,
// an existing file or folder). False when the query fails.
bool GetFreeDiskSpace(const std::string& path, uint64_t& freeBytes);

}  // namespace platform::os
