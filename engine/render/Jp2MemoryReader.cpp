#include "engine/render/Jp2MemoryReader.h"

#include <cstring>

namespace ZelvEngine {

bool Jp2MemoryReader::Open(const WString& name) {
    Close();
    FileManager* files = FileManager::Get();
    if (!files) return false;
    file_ = files->Open(name);
    if (file_.IsEmpty()) return false;
    data_ = file_.Data();
    size_ = file_.Size();
    return true;
}

bool Jp2MemoryReader::OpenMemory(const uint8_t* data, uint32_t size) {
    Close();
    if (!data) return false;
    data_ = data;
    size_ = size;
    return true;
}

void Jp2MemoryReader::Close() {
    file_ = FileSource();
    data_ = nullptr;
    size_ = 0;
    position_ = 0;
}

bool Jp2MemoryReader::Seek(int64_t offset, platform::jpeg2000::SeekOrigin origin) {
    if (!data_) return false;
    int64_t base;
    switch (origin) {
    case platform::jpeg2000::SeekOrigin::Begin: base = 0; break;
    case platform::jpeg2000::SeekOrigin::Current: base = position_; break;
    case platform::jpeg2000::SeekOrigin::End: base = size_; break;
    default: return false;
    }
    if (offset < -base || offset > static_cast<int64_t>(size_) - base) return false;
    position_ = static_cast<uint32_t>(base + offset);
    return true;
}

int64_t Jp2MemoryReader::Tell() { return data_ ? position_ : -1; }

int64_t Jp2MemoryReader::Size() { return data_ ? size_ : -1; }

bool Jp2MemoryReader::Read(void* dest, uint32_t count) {
    if (!data_ || count > size_ - position_) return false;
    if (count) std::memcpy(dest, data_ + position_, count);
    position_ += count;
    return true;
}

}  // namespace ZelvEngine
