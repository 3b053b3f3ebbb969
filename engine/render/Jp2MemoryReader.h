#pragma once
// The JPEG 2000 kit's input stream over a file's bytes in memory.

#include <cstdint>

#include "engine/files/FileManager.h"
#include "platform/jpeg2000/Jpeg2000.h"

namespace ZelvEngine {

class Jp2MemoryReader : public platform::jpeg2000::InputStream {
public:
    // Opens the content file through the file manager and keeps its view until Close; false
    // when there is no manager or the file has no data.
    bool Open(const WString& name);
    // Reads from bytes the caller keeps alive until Close; false for null data.
    bool OpenMemory(const uint8_t* data, uint32_t size);
    void Close();

    bool Seek(int64_t offset, platform::jpeg2000::SeekOrigin origin) override;
    int64_t Tell() override;
    int64_t Size() override;
    bool Read(void* dest, uint32_t count) override;

private:
    FileSource file_;
    const uint8_t* data_ = nullptr;  // into file_ or the caller's bytes
    uint32_t size_ = 0;
    uint32_t position_ = 0;
};

}  // namespace ZelvEngine
