#include "framework/DataStream.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace QZ {

uint32_t COutputStream::Skip(uint32_t n) {
    static const uint8_t kZeros[256] = {};
    uint32_t left = n;
    while (left > 0) {
        const uint32_t chunk = std::min<uint32_t>(left, sizeof(kZeros));
        Write(kZeros, chunk);
        left -= chunk;
    }
    return n;
}

CMemoryInputStream::CMemoryInputStream(const void* data, size_t size)
    : m_data(static_cast<const uint8_t*>(data)), m_size(data ? size : 0) {}

CMemoryInputStream::CMemoryInputStream(std::vector<uint8_t> bytes)
    : m_own(std::move(bytes)), m_data(m_own.data()), m_size(m_own.size()) {}

uint64_t CMemoryInputStream::Remaining() const { return IsFailed() ? 0 : m_size - m_position; }

uint32_t CMemoryInputStream::Read(void* buffer, uint32_t n) {
    const size_t available = static_cast<size_t>(Remaining());
    const size_t count = std::min<size_t>(n, available);
    if (count > 0) std::memcpy(buffer, m_data + m_position, count);
    m_position += count;
    if (count < n) SetFailed();
    return n;
}

uint32_t CMemoryInputStream::Skip(uint32_t n) {
    const size_t count = std::min<size_t>(n, static_cast<size_t>(Remaining()));
    m_position += count;
    return static_cast<uint32_t>(count);
}

uint32_t CMemoryOutputStream::Write(const void* buffer, uint32_t n) {
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    m_bytes.insert(m_bytes.end(), bytes, bytes + n);
    return n;
}

uint8_t ReadByte(CInputStream& in) {
    uint8_t b = 0;
    in.Read(&b, 1);
    return b;
}

bool ReadBool(CInputStream& in) { return ReadByte(in) != 0; }

uint16_t ReadUInt16(CInputStream& in) {
    uint8_t b[2] = {0, 0};
    in.Read(b, 2);
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

uint32_t ReadUInt32(CInputStream& in) {
    uint8_t b[4] = {0, 0, 0, 0};
    in.Read(b, 4);
    return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}

void ReadFloat(CInputStream& in, float& value) {
    // Bytes past the end keep the destination's own bytes.
    uint32_t bits = std::bit_cast<uint32_t>(value);
    uint8_t b[4] = {uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16), uint8_t(bits >> 24)};
    in.Read(b, 4);
    bits = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
    value = std::bit_cast<float>(bits);
}

uint32_t ReadVarUInt(CInputStream& in) {
    uint32_t result = 0;
    for (int shift = 0; shift < 35; shift += 7) {
        const uint8_t b = ReadByte(in);
        // Groups beyond bit 31 carry nothing a 32-bit count can hold.
        result |= uint32_t(b & 0x7F) << shift;
        if ((b & 0x80) == 0) return result;
    }
    // A sixth byte would follow: not a count this system writes.
    in.SetFailed();
    return 0;
}

uint32_t ReadCount(CInputStream& in, uint32_t minElementBytes) {
    const uint32_t count = ReadUInt32(in);
    if (uint64_t(count) * std::max<uint32_t>(minElementBytes, 1) > in.Remaining()) {
        in.SetFailed();
        return 0;
    }
    return count;
}

void ReadString(CInputStream& in, std::string& text) {
    text.clear();
    const uint32_t n = ReadVarUInt(in);
    if (n == 0) return;
    if (n > in.Remaining()) {
        in.SetFailed();
        return;
    }
    text.resize(n);
    in.Read(text.data(), n);
}

void ReadWString(CInputStream& in, ZelvEngine::WString& text) {
    text.clear();
    const uint32_t n = ReadVarUInt(in);
    if (n == 0) return;
    if (uint64_t(n) * 2 > in.Remaining()) {
        in.SetFailed();
        return;
    }
    text.reserve(n);
    for (uint32_t i = 0; i < n; ++i) text.push_back(static_cast<char16_t>(ReadUInt16(in)));
}

void WriteByte(COutputStream& out, uint8_t value) { out.Write(&value, 1); }

void WriteBool(COutputStream& out, bool value) { WriteByte(out, value ? 1 : 0); }

void WriteUInt16(COutputStream& out, uint16_t value) {
    const uint8_t b[2] = {uint8_t(value), uint8_t(value >> 8)};
    out.Write(b, 2);
}

void WriteUInt32(COutputStream& out, uint32_t value) {
    WriteUInt16(out, static_cast<uint16_t>(value));
    WriteUInt16(out, static_cast<uint16_t>(value >> 16));
}

void WriteFloat(COutputStream& out, float value) { WriteUInt32(out, std::bit_cast<uint32_t>(value)); }

void WriteVarUInt(COutputStream& out, uint32_t value) {
    uint8_t bytes[5];
    int count = 0;
    while (value >= 0x80) {
        bytes[count++] = static_cast<uint8_t>((value & 0x7F) | 0x80);
        value >>= 7;
    }
    bytes[count++] = static_cast<uint8_t>(value);
    out.Write(bytes, static_cast<uint32_t>(count));
}

void WriteString(COutputStream& out, const std::string& text) {
    WriteVarUInt(out, static_cast<uint32_t>(text.size()));
    if (!text.empty()) out.Write(text.data(), static_cast<uint32_t>(text.size()));
}

void WriteWString(COutputStream& out, const ZelvEngine::WString& text) {
    WriteVarUInt(out, static_cast<uint32_t>(text.size()));
    for (char16_t unit : text) WriteUInt16(out, static_cast<uint16_t>(unit));
}

}  // namespace QZ
