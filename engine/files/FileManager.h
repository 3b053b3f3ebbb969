#pragma once
// The one place where the engine reads content by name. Holds an ordered list of file sources
// (ZIP archives and loose folders, each tagged with its content library's name), an override
// list that restricts lookups to one library, and an open-file cache through which every live
// view of a file shares one buffer.
//
// Names are content paths relative to a source's root ("fonts\fonts.xml"); each source matches
// them with "\" or "/" as separator and without regard to letter case. The cache is keyed by the
// name exactly as the caller passed it, so two spellings make two entries.
//
// Main thread only, under the engine lock; the manager has no lock of its own.

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include "engine/core/EngineString.h"

namespace ZelvEngine {

class FileManager;
class FileStream;

// Owner of a loaded file's bytes. Buffers come from malloc so that a size taken from damaged
// content fails as a load failure instead of reaching the out-of-memory handler.
struct FileBufferFree {
    void operator()(uint8_t* p) const noexcept { std::free(p); }
};
using FileBuffer = std::unique_ptr<uint8_t[], FileBufferFree>;

// A buffer of `size` bytes (at least one byte is allocated, so a zero-byte file still has a
// non-null data pointer). Null when the memory is not there.
FileBuffer AllocateFileBuffer(uint32_t size);

// Random-access byte interface shared by the engine's read views.
class StreamBuffer {
public:
    virtual ~StreamBuffer() = default;
    // Copies `count` bytes at `offset` into `dest`; false, copying nothing, when the range does
    // not lie inside the data.
    virtual bool Read(uint32_t offset, uint32_t count, void* dest) = 0;
    // Writes `count` bytes at `offset`; false when the view cannot be written.
    virtual bool Write(uint32_t offset, uint32_t count, const void* src) = 0;
    // Byte count of the data.
    virtual uint32_t Size() const = 0;
};

class Stream : public StreamBuffer {};

// Read view of one whole file, shared with every other live view of the same name. Copies take
// a further reference on the file's buffer; the last view gone frees it. An empty view (the
// result of a failed open) holds nothing: Data() is null and IsEmpty() is true. A view must not
// outlive its FileManager.
class FileSource : public Stream {
public:
    FileSource() = default;
    FileSource(const FileSource& other);
    FileSource& operator=(const FileSource& other);
    FileSource(FileSource&& other) noexcept;
    FileSource& operator=(FileSource&& other) noexcept;
    ~FileSource() override;

    bool Read(uint32_t offset, uint32_t count, void* dest) override;
    // Views are read-only: always false.
    bool Write(uint32_t offset, uint32_t count, const void* src) override;
    uint32_t Size() const override { return size_; }

    // The file's bytes (Size() of them); null for an empty view, non-null for a zero-byte file.
    const uint8_t* Data() const { return data_; }
    // The name the file was opened under (its cache key); empty for an empty view.
    const WString& Name() const { return name_; }
    bool IsEmpty() const { return data_ == nullptr; }
    // The manager whose cache holds the bytes; null for an empty view.
    FileManager* Owner() const { return owner_; }

private:
    friend class FileManager;
    FileSource(FileManager* owner, const WString& name, const uint8_t* data, uint32_t size);
    void Release();

    const uint8_t* data_ = nullptr;
    uint32_t size_ = 0;
    FileManager* owner_ = nullptr;  // not owned; outlives the view
    WString name_;
};

class FileManager {
public:
    // A content source: a ZIP archive or a loose folder.
    class IFSSource {
    public:
        virtual ~IFSSource() = default;
        // Prepares the source; false means it is unusable.
        virtual bool Open() = 0;
        // Releases what Open acquired; true when something was released.
        virtual bool Close() = 0;
        virtual bool IsOpen() const = 0;
        // Reads the whole file into a new buffer owned by the caller; false when the file is not
        // there or cannot be read (data and size are then left alone).
        virtual bool Load(const WString& name, FileBuffer& data, uint32_t& size) = 0;
        virtual bool Exists(const WString& name) = 0;
        // The content library the source is tagged with.
        virtual const WString& Name() const = 0;
        // Appends the lower-case file and folder names that match the wildcard pattern and are
        // not yet in the list (either list may be null); names are relative to the pattern's
        // folder part. Returns how many names were added.
        virtual uint32_t Enumerate(const WString& pattern, std::vector<WString>* files,
                                   std::vector<WString>* folders) = 0;
    };

    // Sets the global pointer; there is one manager at a time.
    FileManager();
    // Deletes every source and clears the global pointer. Every view and stream must be gone.
    ~FileManager();
    FileManager(const FileManager&) = delete;
    FileManager& operator=(const FileManager&) = delete;

    // The live manager, or null when none exists.
    static FileManager* Get();

    // Opens the source; on success the manager owns it and appends it to the search order. On
    // failure the source is deleted at once and the answer is false.
    bool AddSource(IFSSource* source);

    // The file from the cache, or else from the first active source that loads it; an empty
    // view when none has it.
    FileSource Open(const WString& name);
    // A stream over the file holding one reference (call Release), or null when not found.
    FileStream* OpenStream(const WString& name);
    // Whether an active source holds the file (the cache is not consulted).
    bool Exists(const WString& name);
    // Appends to `files` the names the active sources list for the pattern (each name once);
    // returns how many were added.
    uint32_t Enumerate(const WString& pattern, std::vector<WString>* files);

    // Restricts lookups to the sources tagged `library` (exact compare); true when there is one.
    bool SetOverride(const WString& library);
    void ClearOverride();

    // Number of file buffers currently cached (live views' files).
    size_t CachedFileCount() const { return cache_.size(); }
    // Whether some source is tagged `library`.
    bool HasSourceNamed(const WString& library) const;

private:
    friend class FileSource;
    struct CacheEntry {
        FileBuffer data;
        uint32_t size = 0;
        int32_t references = 0;
    };

    const std::vector<IFSSource*>& ActiveSources() const;
    void AddReference(const WString& name);
    void ReleaseReference(const WString& name);

    std::vector<IFSSource*> sources_;   // owned, in search order
    std::vector<IFSSource*> override_;  // not owned; points into sources_
    std::map<WString, CacheEntry> cache_;
};

}  // namespace ZelvEngine
