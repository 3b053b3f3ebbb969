#pragma once
// Read access to files and folder listings for the engine's content sources. Paths are UTF-8,
// with "/" separators, relative to the working folder or absolute.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::os {

// A file opened for reading. Reads are positioned (no shared file position), so a read never
// depends on an earlier one. Move-only; closes on destruction.
class ReadOnlyFile {
public:
    ReadOnlyFile() = default;
    ~ReadOnlyFile();
    ReadOnlyFile(ReadOnlyFile&& other) noexcept;
    ReadOnlyFile& operator=(ReadOnlyFile&& other) noexcept;
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // Opens an existing regular file; false for a missing path, a folder or no permission.
    bool Open(const std::string& path);
    // True when a file was open.
    bool Close();
    bool IsOpen() const { return fd_ >= 0; }
    // Size in bytes at the time of the call; false when not open.
    bool Size(uint64_t& size) const;
    // Reads exactly `count` bytes at `offset`; false on an error or when the file ends first.
    bool ReadAt(uint64_t offset, void* dest, size_t count) const;

private:
    int fd_ = -1;
};

struct FolderEntry {
    std::string name;
    bool isFolder = false;
};

// The entries of a folder without "." and "..", sorted by name (byte order) so that listings are
// the same on every run. False when the folder cannot be read.
bool ListFolder(const std::string& path, std::vector<FolderEntry>& entries);

}  // namespace platform::os
