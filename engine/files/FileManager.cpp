/*
 * Turns a content name into a shared, read-only view of the file's bytes. Open answers from the
 * cache or asks the active sources in order, caches the first buffer that loads, and wraps it in a
 * FileSource. A view points straight into its cache entry and keeps it alive by a reference
 * counted under its name: construction and copying add one, Release gives it back. Release calls
 * back through the owner pointer, so views and streams have to be gone before the manager is.
 */
#include "engine/files/FileManager.h"

#include <algorithm>
#include <cstring>

#include "engine/files/FileStream.h"

namespace ZelvEngine {

namespace {
FileManager* g_fileManager = nullptr;
}

FileBuffer AllocateFileBuffer(uint32_t size) {
    // malloc(0) may return null, which the callers would take for a failed load.
    return FileBuffer(static_cast<uint8_t*>(std::malloc(size == 0 ? 1 : size)));
}

// ---- FileSource ----

FileSource::FileSource(FileManager* owner, const WString& name, const uint8_t* data, uint32_t size)
    : data_(data), size_(size), owner_(owner), name_(name) {
    if (owner_) owner_->AddReference(name_);
}

FileSource::FileSource(const FileSource& other)
    : data_(other.data_), size_(other.size_), owner_(other.owner_), name_(other.name_) {
    if (owner_) owner_->AddReference(name_);
}

FileSource& FileSource::operator=(const FileSource& other) {
    if (this == &other) return *this;
    // Take the new reference first: the old and new view may share one entry.
    if (other.owner_) other.owner_->AddReference(other.name_);
    Release();
    data_ = other.data_;
    size_ = other.size_;
    owner_ = other.owner_;
    name_ = other.name_;
    return *this;
}

FileSource::FileSource(FileSource&& other) noexcept
    : data_(other.data_), size_(other.size_), owner_(other.owner_), name_(std::move(other.name_)) {
    // The reference moves over with the name, so the count is not touched. The null owner keeps
    // the other view's destructor from giving that reference back a second time.
    other.data_ = nullptr;
    other.size_ = 0;
    other.owner_ = nullptr;
    other.name_.clear();
}

FileSource& FileSource::operator=(FileSource&& other) noexcept {
    if (this == &other) return *this;
    // Releasing first is fine here even when both views share one entry, because the other view's
    // own reference still keeps it alive.
    Release();
    data_ = other.data_;
    size_ = other.size_;
    owner_ = other.owner_;
    name_ = std::move(other.name_);
    other.data_ = nullptr;
    other.size_ = 0;
    other.owner_ = nullptr;
    other.name_.clear();
    return *this;
}

FileSource::~FileSource() { Release(); }

void FileSource::Release() {
    if (owner_) owner_->ReleaseReference(name_);
    data_ = nullptr;
    size_ = 0;
    owner_ = nullptr;
    name_.clear();
}

// With size 10 and offset 8, a count of 2 passes and 3 is refused. Offset 10 is accepted only with
// a count of 0.
bool FileSource::Read(uint32_t offset, uint32_t count, void* dest) {
    // Compared without forming offset + count, which could wrap past the size.
    if (offset > size_ || count > size_ - offset) return false;
    if (count == 0) return true;
    std::memcpy(dest, data_ + offset, count);
    return true;
}

bool FileSource::Write(uint32_t, uint32_t, const void*) { return false; }

// ---- FileManager ----

FileManager::FileManager() { g_fileManager = this; }

FileManager::~FileManager() {
    for (IFSSource* source : sources_) delete source;
    sources_.clear();
    override_.clear();
    if (g_fileManager == this) g_fileManager = nullptr;
}

FileManager* FileManager::Get() { return g_fileManager; }

bool FileManager::AddSource(IFSSource* source) {
    if (!source) return false;
    if (!source->Open()) {
        delete source;
        return false;
    }
    sources_.push_back(source);
    return true;
}

const std::vector<FileManager::IFSSource*>& FileManager::ActiveSources() const {
    return override_.empty() ? sources_ : override_;
}

FileSource FileManager::Open(const WString& name) {
    auto it = cache_.find(name);
    // Cached files are answered before the override is looked at, so a file with a live view stays
    // reachable under its name after SetOverride.
    if (it != cache_.end()) return FileSource(this, name, it->second.data.get(), it->second.size);

    for (IFSSource* source : ActiveSources()) {
        FileBuffer data;
        uint32_t size = 0;
        if (!source->Load(name, data, size) || !data) continue;
        CacheEntry& entry = cache_[name];
        entry.data = std::move(data);
        entry.size = size;
        // Starts at zero because the view's constructor adds the first reference. The entry must
        // be in the map by then, as AddReference ignores unknown names.
        entry.references = 0;
        return FileSource(this, name, entry.data.get(), entry.size);
    }
    return FileSource();
}

FileStream* FileManager::OpenStream(const WString& name) {
    FileSource view = Open(name);
    if (view.IsEmpty()) return nullptr;
    // The stream copies the view, raising the count by one; the local view then drops its own,
    // which leaves the stream's.
    return new FileStream(view);
}

bool FileManager::Exists(const WString& name) {
    for (IFSSource* source : ActiveSources())
        if (source->Exists(name)) return true;
    return false;
}

uint32_t FileManager::Enumerate(const WString& pattern, std::vector<WString>* files) {
    uint32_t count = 0;
    for (IFSSource* source : ActiveSources()) count += source->Enumerate(pattern, files, nullptr);
    return count;
}

bool FileManager::SetOverride(const WString& library) {
    override_.clear();
    for (IFSSource* source : sources_)
        if (source->Name() == library) override_.push_back(source);
    // False also means that no restriction is in force, since ActiveSources falls back to the full
    // list when the override is empty.
    return !override_.empty();
}

void FileManager::ClearOverride() { override_.clear(); }

bool FileManager::HasSourceNamed(const WString& library) const {
    return std::any_of(sources_.begin(), sources_.end(),
                       [&](const IFSSource* s) { return s->Name() == library; });
}

void FileManager::AddReference(const WString& name) {
    auto it = cache_.find(name);
    if (it != cache_.end()) ++it->second.references;
}

void FileManager::ReleaseReference(const WString& name) {
    auto it = cache_.find(name);
    if (it == cache_.end()) return;
    // Erasing the entry frees the buffer, so the next Open of this name loads it from a source
    // again.
    if (--it->second.references <= 0) cache_.erase(it);
}

}  // namespace ZelvEngine
