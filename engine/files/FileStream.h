#pragma once
// A reference-counted sequential/seekable read stream over one file view, with the result codes
// and operations of the system's stream interface. The image and video decoders read through it.

#include <atomic>
#include <cstdint>

#include "engine/files/FileManager.h"

namespace ZelvEngine {

// Result codes of stream operations (the values of the system's result type).
enum class StreamResult : uint32_t {
    S_OK = 0,
    S_FALSE = 1,
    E_NOTIMPL = 0x80004001u,
    E_NOINTERFACE = 0x80004002u,
    E_UNEXPECTED = 0x8000FFFFu,
    E_INVALIDARG = 0x80070057u,
};

// Seek origins.
enum StreamSeekOrigin : uint32_t {
    STREAM_SEEK_SET = 0,
    STREAM_SEEK_CUR = 1,
    STREAM_SEEK_END = 2,
};

// Stat flags: only the no-name form is supported.
enum StreamStatFlag : uint32_t {
    STATFLAG_DEFAULT = 0,
    STATFLAG_NONAME = 1,
};

// Stat record types.
enum StreamStorageType : uint32_t {
    STGTY_STORAGE = 1,
    STGTY_STREAM = 2,
};

// The interfaces a stream can be asked for.
enum class StreamInterfaceId : uint32_t {
    Unknown = 0,
    SequentialStream = 1,
    Stream = 2,
    Other = 3,
};

// Stat record; everything but type and size stays zero.
struct StreamStat {
    const char16_t* name;
    uint32_t type;
    uint64_t size;
    uint64_t modificationTime;
    uint64_t creationTime;
    uint64_t accessTime;
    uint32_t mode;
    uint32_t locksSupported;
    uint8_t classId[16];
    uint32_t stateBits;
    uint32_t reserved;
};

class FileStream {
public:
    // Holds its own copy of the view; the reference count starts at 1.
    explicit FileStream(const FileSource& view);
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    // Stream or Unknown: the stream itself with one more reference; others: E_NOINTERFACE with a
    // null out pointer; a null out pointer: E_INVALIDARG.
    StreamResult QueryInterface(StreamInterfaceId iid, void** out);
    // Both answer the new count; Release destroys the stream at zero.
    uint32_t AddRef();
    uint32_t Release();

    // Copies min(count, size - position) bytes and advances. S_FALSE with 0 read at or past the
    // end; E_UNEXPECTED without data. `countRead` may be null.
    StreamResult Read(void* buffer, uint32_t count, uint32_t* countRead);
    // Only the low 32 bits of the offset count. The resulting position must lie below the size,
    // else E_INVALIDARG with the position unchanged. `newPosition` may be null.
    StreamResult Seek(int64_t offset, uint32_t origin, uint64_t* newPosition);
    // Zeroes the record and fills type and size; only STATFLAG_NONAME is accepted.
    StreamResult Stat(StreamStat* stat, uint32_t flag);

    // Not supported by a read view: E_NOTIMPL.
    StreamResult Write(const void* buffer, uint32_t count, uint32_t* countWritten);
    StreamResult SetSize(uint64_t newSize);
    StreamResult CopyTo(FileStream* target, uint64_t count, uint64_t* countRead, uint64_t* countWritten);
    StreamResult Commit(uint32_t flags);
    StreamResult Revert();
    StreamResult LockRegion(uint64_t offset, uint64_t count, uint32_t lockType);
    StreamResult UnlockRegion(uint64_t offset, uint64_t count, uint32_t lockType);
    StreamResult Clone(FileStream** out);

    // Current read position.
    uint32_t Position() const { return position_; }
    const FileSource& View() const { return view_; }

private:
    ~FileStream() = default;

    FileSource view_;
    uint32_t position_ = 0;
    std::atomic<uint32_t> references_{1};
};

}  // namespace ZelvEngine
