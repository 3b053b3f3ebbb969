#pragma once
// Content served from a ZIP archive ("data.dat" and one archive per content library). The
// central directory is read once by Open; each Load reads and, for deflated members,
// decompresses one member. Only stored (0) and deflated (8) members load.
//
// The archive must end with its end-of-directory record (no comment), lie on one disk, and have
// a directory that fits the file; otherwise Open fails and the whole archive is ignored.
// Member names are matched with "\" or "/" and without regard to A-Z case.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/files/FileManager.h"
#include "platform/os/FileIo.h"

namespace ZelvEngine {

class FSCompressedSource : public FileManager::IFSSource {
public:
    // `archivePath` is relative to the working folder (or absolute); it is resolved without
    // regard to case when Open runs.
    FSCompressedSource(const WString& archivePath, const WString& libraryName);
    // An archive already in memory, under the same rules.
    FSCompressedSource(std::vector<uint8_t> archiveBytes, const WString& libraryName);
    ~FSCompressedSource() override;

    bool Open() override;
    bool Close() override;
    bool IsOpen() const override;
    bool Load(const WString& name, FileBuffer& data, uint32_t& size) override;
    bool Exists(const WString& name) override;
    const WString& Name() const override { return library_; }
    uint32_t Enumerate(const WString& pattern, std::vector<WString>* files,
                       std::vector<WString>* folders) override;

    // The directory's keys (stored names, A-Z lower-cased), in key order.
    std::vector<WString> MemberKeys() const;

private:
    struct Member {
        std::array<uint8_t, 46> record;  // the central directory record as stored
        uint16_t method = 0;
        uint32_t compressedSize = 0;
        uint32_t uncompressedSize = 0;
        uint32_t localHeaderOffset = 0;
    };

    bool ReadAt(uint64_t offset, void* dest, size_t count) const;
    bool ReadDirectory();

    WString path_;
    WString library_;
    bool inMemory_ = false;
    bool memoryOpen_ = false;
    std::vector<uint8_t> bytes_;  // the archive when held in memory
    platform::os::ReadOnlyFile file_;
    uint64_t archiveSize_ = 0;
    std::map<WString, Member> directory_;
};

}  // namespace ZelvEngine
