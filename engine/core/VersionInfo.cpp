#include "engine/core/VersionInfo.h"

#include "platform/os/ProgramVersion.h"

#include <cstdio>

namespace ZelvEngine {

bool VersionInfo::Read() {
    platform::os::FileVersion v;
    if (!platform::os::ReadProgramFileVersion(v)) {
        Clear();
        return false;
    }
    return ReadFromParts(v.major, v.minor, v.third, v.fourth);
}

bool VersionInfo::ReadFromParts(uint16_t major, uint16_t minor, uint16_t third, uint16_t fourth) {
    info_.fileVersionMS = (static_cast<uint32_t>(major) << 16) | minor;
    info_.fileVersionLS = (static_cast<uint32_t>(third) << 16) | fourth;
    read_ = true;
    return true;
}

void VersionInfo::Clear() {
    info_ = FixedFileInfo{};
    read_ = false;
}

uint32_t VersionInfo::GetBuildNumber() const {
    const uint32_t third = info_.fileVersionLS >> 16;
    const uint32_t fourth = info_.fileVersionLS & 0xFFFF;
    return static_cast<uint16_t>(third * 10000u + fourth);
}

WString VersionInfo::GetVersionString() const {
    char text[32];
    std::snprintf(text, sizeof(text), "%u.%02u.%05u", static_cast<unsigned>(info_.fileVersionMS >> 16),
                  static_cast<unsigned>(info_.fileVersionMS & 0xFFFF),
                  static_cast<unsigned>(GetBuildNumber()));
    return NarrowToWide(text);
}

}  // namespace ZelvEngine
