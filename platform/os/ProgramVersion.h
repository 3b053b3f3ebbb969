#pragma once
// The program file's version, standing in for the version resource of the executable. The four
// parts come from the build (the project's VERSION); each fits 16 bits.

#include <cstdint>

namespace platform::os {

struct FileVersion {
    uint16_t major = 0;
    uint16_t minor = 0;
    uint16_t third = 0;
    uint16_t fourth = 0;
};

// The program's file version. False (and out unchanged) when the build gave none.
bool ReadProgramFileVersion(FileVersion& out);

}  // namespace platform::os
