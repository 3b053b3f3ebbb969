#pragma once
// Files and folders on the local disk for the user-data store: open, read, write with a flush
// to disk, atomic replace, delete, folder queries and creation. Stands in for the system's
// file calls. Paths are UTF-8 with "/" separators.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform::os {

enum class PathKind { Missing, File, Folder, Error };

// What lies at path; Missing only when nothing does (a missing parent folder included).
PathKind QueryPath(const std::string& path);
// Creates one folder (the parent must exist). False when it cannot be created.
bool MakeFolder(const std::string& path);
// Deletes a file; false when it was not there or cannot be deleted.
bool RemoveFile(const std::string& path);
// Renames from over to (replacing it atomically), then flushes the folder so the new name
// survives a power cut. False leaves both files as they were.
bool ReplaceFile(const std::string& from, const std::string& to);

// One open file, closed by the destructor. Access is exclusive only by convention: the disk
// does not lock it.
class DiskFile {
public:
    enum class Error { None, NotFound, PathNotFound, Other };

    // Opens an existing file for reading.
    static std::unique_ptr<DiskFile> OpenRead(const std::string& path, Error* error = nullptr);
    // Creates the file, or truncates an existing one, for reading and writing.
    // PathNotFound when a folder along the path is missing.
    static std::unique_ptr<DiskFile> Create(const std::string& path, Error* error = nullptr);

    ~DiskFile();
    DiskFile(const DiskFile&) = delete;
    DiskFile& operator=(const DiskFile&) = delete;

    // Byte size, or -1 when it cannot be had.
    int64_t Size() const;
    // Reads exactly count bytes from the current offset; false on an error or a short file.
    bool ReadAll(void* dest, size_t count);
    // Writes all count bytes at the current offset; false on an error or a short write.
    bool WriteAll(const void* source, size_t count);
    // Flushes the file's data to the disk.
    bool Sync();

private:
    explicit DiskFile(int fd) : m_fd(fd) {}
    int m_fd;
};

// Test hook: asked before every WriteAll with the path and the byte count; the answer is how
// many bytes may reach the file before the write fails (count or more: no fault). An empty
// function removes the hook.
using WriteFaultHook = std::function<size_t(const std::string& path, size_t count)>;
void SetWriteFaultHook(WriteFaultHook hook);

}  // namespace platform::os
