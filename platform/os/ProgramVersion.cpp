#include "platform/os/ProgramVersion.h"

#include "platform/os/VersionConfig.h"

namespace platform::os {

namespace {
// "+ 0" turns a part the build left empty into 0.
constexpr unsigned long kParts[4] = {ZELV_FILE_VERSION_MAJOR + 0ul, ZELV_FILE_VERSION_MINOR + 0ul,
                                     ZELV_FILE_VERSION_THIRD + 0ul, ZELV_FILE_VERSION_FOURTH + 0ul};
static_assert(kParts[0] <= 0xFFFF && kParts[1] <= 0xFFFF && kParts[2] <= 0xFFFF && kParts[3] <= 0xFFFF,
              "file version parts are 16-bit");
}  // namespace

bool ReadProgramFileVersion(FileVersion& out) {
    out.major = static_cast<uint16_t>(kParts[0]);
    out.minor = static_cast<uint16_t>(kParts[1]);
    out.third = static_cast<uint16_t>(kParts[2]);
    out.fourth = static_cast<uint16_t>(kParts[3]);
    return true;
}

}  // namespace platform::os
