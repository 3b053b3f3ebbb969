#pragma once
// The process's current working folder, as the system reports it.

#include <string>

namespace platform::os {

// The working folder (UTF-8, at most 1024 bytes); empty when it cannot be determined or is
// longer than that.
std::string GetWorkingFolder();

}  // namespace platform::os
