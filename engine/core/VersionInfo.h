#pragma once
// The program's file version: the build number handed to the publisher client and the version
// text that names the image cache folder.

#include "engine/core/EngineString.h"

#include <cstdint>

namespace ZelvEngine {

// The fixed file-version record: major << 16 | minor, and third << 16 | fourth.
struct FixedFileInfo {
    uint32_t fileVersionMS = 0;
    uint32_t fileVersionLS = 0;
};

class VersionInfo {
public:
    // Reads the program file's version. False when it has none; the record is then all zero.
    bool Read();
    // Takes the four file-version parts as if read from a program file (for tests and tools).
    bool ReadFromParts(uint16_t major, uint16_t minor, uint16_t third, uint16_t fourth);
    // Forgets what was read: the state of a program without a version.
    void Clear();

    bool IsRead() const { return read_; }
    // A copy of the record; zeros when nothing was read.
    FixedFileInfo GetFixedFileInfo() const { return info_; }

    // (third x 10000 + fourth) truncated to 16 bits: 1.0.5.783 -> 50783, x.x.7.0 -> 4464.
    uint32_t GetBuildNumber() const;
    // "%u.%02u.%05u" of major, minor and build: 1.0.5.783 -> "1.00.50783"; "0.00.00000" unread.
    WString GetVersionString() const;

private:
    FixedFileInfo info_;
    bool read_ = false;
};

}  // namespace ZelvEngine
