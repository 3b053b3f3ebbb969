#pragma once
// Builds file bytes field by field, independently of the readers, for golden-byte tests.

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

class Bytes {
public:
    Bytes& u8(uint8_t v) {
        m_b.push_back(v);
        return *this;
    }
    Bytes& u16(uint16_t v) { return u8(uint8_t(v)).u8(uint8_t(v >> 8)); }
    Bytes& u32(uint32_t v) { return u16(uint16_t(v)).u16(uint16_t(v >> 16)); }
    Bytes& f32(float v) { return u32(std::bit_cast<uint32_t>(v)); }
    // Short strings only: a one-byte count.
    Bytes& str(const std::string& s) {
        u8(uint8_t(s.size()));
        for (char c : s) u8(uint8_t(c));
        return *this;
    }
    Bytes& wstr(const std::u16string& s) {
        u8(uint8_t(s.size()));
        for (char16_t c : s) u16(uint16_t(c));
        return *this;
    }
    const std::vector<uint8_t>& get() const { return m_b; }

private:
    std::vector<uint8_t> m_b;
};
