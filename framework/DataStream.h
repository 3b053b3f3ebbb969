#pragma once
// The game's binary streams: byte interfaces (read or write n bytes, skip n bytes), the
// reference-counted data-stream interfaces that open files, and the value encodings shared by
// every binary file of the game. Everything is little-endian:
//   byte, bool  1 byte (a bool is true when not 0, written as 0 or 1)
//   u16, u32    low byte first
//   raw 4-byte  the value's 4 bytes (floats as IEEE 754 single precision)
//   count       unsigned LEB128: 7 bits a byte, low group first, at most 5 bytes
//   string      count n, then n bytes (narrow, UTF-8) or n UTF-16LE code units (wide)
//
// Reading never reports an error to its caller: past the end, bytes and u32 values read as 0,
// raw destinations stay unchanged and strings come back empty. An input stream keeps a failed
// flag for the readers that want to know. Outside data cannot make a reader allocate more than
// the stream still holds: a string count beyond the bytes left puts the stream in its failed
// state, after which every read yields the end-of-data values.

#include "engine/core/EngineString.h"

#include <cstdint>
#include <string>
#include <vector>

namespace QZ {

class CInputStream {
public:
    virtual ~CInputStream() = default;

    // Reads up to n bytes into buffer and returns n whatever was available; bytes that could
    // not be read leave the buffer unchanged. A short read puts the stream in its failed state.
    virtual uint32_t Read(void* buffer, uint32_t n) = 0;
    // Skips up to n bytes; returns how many were skipped.
    virtual uint32_t Skip(uint32_t n) = 0;

    // Bytes that can still be read (0 once failed).
    virtual uint64_t Remaining() const = 0;
    // True after a read ran past the end or a count was refused.
    bool IsFailed() const { return m_failed; }
    // Gives up on the rest of the stream: every later read yields the end-of-data values.
    void SetFailed() { m_failed = true; }

protected:
    // For a file stream that opens a new file: its reads start afresh.
    void ClearFailed() { m_failed = false; }

private:
    bool m_failed = false;
};

class COutputStream {
public:
    virtual ~COutputStream() = default;

    // Writes n bytes and returns n.
    virtual uint32_t Write(const void* buffer, uint32_t n) = 0;
    // Writes n zero bytes and returns n.
    virtual uint32_t Skip(uint32_t n);

    // True after a write could not reach its destination.
    bool IsFailed() const { return m_failed; }

protected:
    void SetFailed() { m_failed = true; }
    void ClearFailed() { m_failed = false; }

private:
    bool m_failed = false;
};

// Reads from a block of memory: the caller's (kept alive by the caller) or a copy of its own.
class CMemoryInputStream : public CInputStream {
public:
    CMemoryInputStream(const void* data, size_t size);
    explicit CMemoryInputStream(std::vector<uint8_t> bytes);

    uint32_t Read(void* buffer, uint32_t n) override;
    uint32_t Skip(uint32_t n) override;
    uint64_t Remaining() const override;

    size_t Position() const { return m_position; }

private:
    std::vector<uint8_t> m_own;
    const uint8_t* m_data;
    size_t m_size;
    size_t m_position = 0;
};

// Collects what is written in memory.
class CMemoryOutputStream : public COutputStream {
public:
    uint32_t Write(const void* buffer, uint32_t n) override;

    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    std::vector<uint8_t> TakeBytes() { return std::move(m_bytes); }

private:
    std::vector<uint8_t> m_bytes;
};

// Reading; at the end of the data every function yields 0 / empty.
uint8_t ReadByte(CInputStream& in);
bool ReadBool(CInputStream& in);
uint16_t ReadUInt16(CInputStream& in);
uint32_t ReadUInt32(CInputStream& in);
// A raw 4-byte float; value is left unchanged when the stream ends.
void ReadFloat(CInputStream& in, float& value);
// A count. A count longer than five bytes is malformed: the stream fails and 0 is returned.
uint32_t ReadVarUInt(CInputStream& in);
// Narrow and wide strings (cleared first). A count beyond the bytes left fails the stream and
// leaves the string empty.
void ReadString(CInputStream& in, std::string& text);
void ReadWString(CInputStream& in, ZelvEngine::WString& text);

// A table count (a plain u32) of elements that take at least minElementBytes each on disk.
// A count the rest of the stream cannot hold fails the stream and reads as 0, so a broken file
// can neither make a reader allocate nor loop beyond its own size.
uint32_t ReadCount(CInputStream& in, uint32_t minElementBytes);

// Writing.
void WriteByte(COutputStream& out, uint8_t value);
void WriteBool(COutputStream& out, bool value);
void WriteUInt16(COutputStream& out, uint16_t value);
// Low half first, each through WriteUInt16.
void WriteUInt32(COutputStream& out, uint32_t value);
void WriteFloat(COutputStream& out, float value);
void WriteVarUInt(COutputStream& out, uint32_t value);
void WriteString(COutputStream& out, const std::string& text);
void WriteWString(COutputStream& out, const ZelvEngine::WString& text);

}  // namespace QZ
