#include "platform/os/ProgramIcon.h"

namespace platform::os {

namespace {
#include "platform/os/ProgramIcon.inc"
}  // namespace

IconImage LoadIconResource(uint32_t id, int size) {
    if (id != IDI_PROGRAM) return {};
    if (size <= 24) return {kIcon16, 16, 16};
    return {kIcon32, 32, 32};
}

}  // namespace platform::os
