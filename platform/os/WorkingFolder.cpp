#include "platform/os/WorkingFolder.h"

#include <unistd.h>

namespace platform::os {

std::string GetWorkingFolder() {
    char buffer[1025];
    if (!getcwd(buffer, sizeof(buffer))) return {};
    return buffer;
}

}  // namespace platform::os
