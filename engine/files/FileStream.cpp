/*
 * Gives a FileSource view a read position and a reference count, so decoders can consume a cached
 * file as a stream. The stream's copy of the view keeps the buffer alive until the last Release
 * deletes the stream. Read and Seek share position_, which stays at or below the file size;
 * operations that would change or duplicate the stream answer E_NOTIMPL.
 */
#include "engine/files/FileStream.h"

#include <cstring>

namespace ZelvEngine {

FileStream::FileStream(const FileSource& view) : view_(view) {}

StreamResult FileStream::QueryInterface(StreamInterfaceId iid, void** out) {
    if (!out) return StreamResult::E_INVALIDARG;
    if (iid == StreamInterfaceId::Stream || iid == StreamInterfaceId::Unknown) {
        AddRef();
        *out = this;
        return StreamResult::S_OK;
    }
    *out = nullptr;
    return StreamResult::E_NOINTERFACE;
}

uint32_t FileStream::AddRef() { return references_.fetch_add(1) + 1; }

uint32_t FileStream::Release() {
    // The new count is kept in a local because no member may be touched after the delete. That
    // last call also drops the view's cache reference, so it belongs on the manager's thread.
    uint32_t left = references_.fetch_sub(1) - 1;
    if (left == 0) delete this;
    return left;
}

StreamResult FileStream::Read(void* buffer, uint32_t count, uint32_t* countRead) {
    if (view_.IsEmpty()) return StreamResult::E_UNEXPECTED;
    const uint32_t size = view_.Size();
    if (position_ >= size) {
        if (countRead) *countRead = 0;
        return StreamResult::S_FALSE;
    }
    uint32_t n = size - position_;
    // Size 10 at position 8 with a count of 5 copies 2 bytes and still answers S_OK; the next call
    // answers S_FALSE.
    if (count < n) n = count;
    if (n) std::memcpy(buffer, view_.Data() + position_, n);
    position_ += n;
    if (countRead) *countRead = n;
    return StreamResult::S_OK;
}

StreamResult FileStream::Seek(int64_t offset, uint32_t origin, uint64_t* newPosition) {
    if (view_.IsEmpty()) return StreamResult::E_UNEXPECTED;
    // Negative offsets work through unsigned wrap-around: -4 becomes 0xFFFFFFFC, and added to
    // position 10 gives 6.
    const uint32_t low = static_cast<uint32_t>(static_cast<uint64_t>(offset));
    uint32_t target;
    switch (origin) {
    case STREAM_SEEK_SET: target = low; break;
    case STREAM_SEEK_CUR: target = position_ + low; break;
    case STREAM_SEEK_END: target = view_.Size() + low; break;
    default: return StreamResult::E_INVALIDARG;
    }
    // The end itself is refused: for 100 bytes, offset -1 from the end gives 99, while offset 0
    // fails. A zero-byte file therefore accepts no seek.
    if (target >= view_.Size()) return StreamResult::E_INVALIDARG;
    position_ = target;
    if (newPosition) *newPosition = target;
    return StreamResult::S_OK;
}

StreamResult FileStream::Stat(StreamStat* stat, uint32_t flag) {
    if (!stat || flag != STATFLAG_NONAME) return StreamResult::E_INVALIDARG;
    if (view_.IsEmpty()) return StreamResult::E_UNEXPECTED;
    std::memset(stat, 0, sizeof(*stat));
    stat->type = STGTY_STREAM;
    stat->size = view_.Size();
    return StreamResult::S_OK;
}

StreamResult FileStream::Write(const void*, uint32_t, uint32_t*) { return StreamResult::E_NOTIMPL; }
StreamResult FileStream::SetSize(uint64_t) { return StreamResult::E_NOTIMPL; }
StreamResult FileStream::CopyTo(FileStream*, uint64_t, uint64_t*, uint64_t*) {
    return StreamResult::E_NOTIMPL;
}
StreamResult FileStream::Commit(uint32_t) { return StreamResult::E_NOTIMPL; }
StreamResult FileStream::Revert() { return StreamResult::E_NOTIMPL; }
StreamResult FileStream::LockRegion(uint64_t, uint64_t, uint32_t) { return StreamResult::E_NOTIMPL; }
StreamResult FileStream::UnlockRegion(uint64_t, uint64_t, uint32_t) { return StreamResult::E_NOTIMPL; }
StreamResult FileStream::Clone(FileStream** out) {
    if (out) *out = nullptr;
    return StreamResult::E_NOTIMPL;
}

}  // namespace ZelvEngine
