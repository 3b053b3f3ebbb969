#pragma once
// File streams of the game's binary files. They go straight to the file system, not through
// the engine's file manager. Paths are the game's own: Windows-style, "\" or "/" separated,
// relative to the working folder or absolute; each component is matched without regard to
// A-Z case, as the game's files were named for a case-insensitive file system.

#include "engine/core/EngineString.h"
#include "framework/DataStream.h"
#include "framework/RefCount.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::os {
class DiskFile;
class ReadOnlyFile;
}  // namespace platform::os

namespace QZ {

class IDataInputStream : public CRefCount {
public:
    // Opens a file for binary reading; the narrow form takes UTF-8. False when the file cannot
    // be opened: the stream then reads as an empty, failed stream.
    virtual bool Open(const std::string& path) = 0;
    virtual bool Open(const ZelvEngine::WString& path) = 0;
};

class IDataOutputStream : public CRefCount {
public:
    // Finishes the file; false when not every byte written reached it.
    virtual bool Close() = 0;
    // Opens a file for binary writing, creating or replacing it. False when it cannot be made.
    virtual bool Open(const ZelvEngine::WString& path) = 0;
};

namespace HGENS {

// Input file stream, read through a buffer. Made only by Create.
class CDataInputStream final : public IDataInputStream, public CInputStream {
public:
    static THolder<CDataInputStream> Create();

    bool Open(const std::string& path) override;
    bool Open(const ZelvEngine::WString& path) override;
    bool IsOpen() const;
    void Close();

    uint32_t Read(void* buffer, uint32_t n) override;
    uint32_t Skip(uint32_t n) override;
    uint64_t Remaining() const override;

private:
    CDataInputStream();
    ~CDataInputStream() override;
    bool Fill();

    std::unique_ptr<platform::os::ReadOnlyFile> m_file;
    uint64_t m_size = 0;
    uint64_t m_fileOffset = 0;  // file offset of the first byte after the buffer
    std::vector<uint8_t> m_buffer;
    size_t m_bufferPos = 0;
    size_t m_bufferEnd = 0;
};

// Output file stream. The bytes go to a temporary file beside the target (its name plus
// ".sxs"), which replaces the target when the stream is closed, so an interrupted save never
// leaves a cut file behind. Made only by Create; destroying the stream closes it.
class CDataOutputStream final : public IDataOutputStream, public COutputStream {
public:
    static THolder<CDataOutputStream> Create();

    bool Close() override;
    bool Open(const ZelvEngine::WString& path) override;
    bool IsOpen() const;

    uint32_t Write(const void* buffer, uint32_t n) override;

private:
    CDataOutputStream();
    ~CDataOutputStream() override;
    bool Flush();

    std::unique_ptr<platform::os::DiskFile> m_file;
    std::string m_target;
    std::string m_temp;
    std::vector<uint8_t> m_buffer;
    bool m_writeFailed = false;
};

}  // namespace HGENS

// The local path of a game path: "\" turned into "/", UTF-16 into UTF-8, each existing
// component matched without regard to case. For a file that does not exist yet, the folder part
// is resolved and the name kept as given. False when the folder part does not exist.
bool ResolveGamePath(const ZelvEngine::WString& path, std::string& resolved);

}  // namespace QZ
