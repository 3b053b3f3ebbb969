/*
 * Keeps bytes in a growable buffer with one position shared by reading and writing, and can run
 * XXTEA over the whole content in place. The position never passes the size, nor the size the
 * capacity; Read, SubStream and Append subtract on the strength of that. Write grows the buffer
 * through Reserve and extends the size only when it ends beyond it. Encrypt and Decrypt both go
 * through Cipher, which leaves the position at the end, so seek back before reading.
 */
#include "engine/files/Stream_Base.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace ZelvEngine {

namespace {

constexpr uint32_t kDelta = 0x9E3779B9u;

// Mixes the two neighbours y and z of word p with the round sum and one key word. The index (p &
// 3) ^ e stays within 0 to 3.
inline uint32_t Mx(uint32_t sum, uint32_t y, uint32_t z, uint32_t p, uint32_t e, const uint32_t k[4]) {
    return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (k[(p & 3) ^ e] ^ z));
}

void LoadKey(const uint8_t key[16], uint32_t k[4]) {
    for (int i = 0; i < 4; ++i)
        k[i] = uint32_t(key[4 * i]) | uint32_t(key[4 * i + 1]) << 8 | uint32_t(key[4 * i + 2]) << 16 |
               uint32_t(key[4 * i + 3]) << 24;
}

}  // namespace

void XxteaEncipher(uint32_t* v, uint32_t n, const uint32_t k[4]) {
    // Each word is mixed with its neighbours, so a block needs two words; a shorter one is left
    // unchanged.
    if (n < 2) return;
    // Short blocks get more rounds: 2 words take 32, 13 take 10, and more than 52 take 6.
    uint32_t rounds = 6 + 52 / n;
    uint32_t sum = 0;
    uint32_t z = v[n - 1];
    while (rounds-- > 0) {
        sum += kDelta;
        const uint32_t e = (sum >> 2) & 3;
        for (uint32_t p = 0; p < n; ++p) {
            // The block is treated as a ring: the last word's right neighbour is v[0], already
            // changed in this round. XxteaDecipher relies on that order.
            const uint32_t y = v[(p + 1) % n];
            v[p] += Mx(sum, y, z, p, e, k);
            z = v[p];
        }
    }
}

void XxteaDecipher(uint32_t* v, uint32_t n, const uint32_t k[4]) {
    if (n < 2) return;
    uint32_t rounds = 6 + 52 / n;
    // Starts from the sum the enciphering ended with, modulo 2^32, and steps back to zero. Words
    // are undone from last to first, so each sees the neighbours it was enciphered with.
    uint32_t sum = rounds * kDelta;
    uint32_t y = v[0];
    while (rounds-- > 0) {
        const uint32_t e = (sum >> 2) & 3;
        for (uint32_t p = n; p-- > 0;) {
            const uint32_t z = v[(p + n - 1) % n];
            v[p] -= Mx(sum, y, z, p, e, k);
            y = v[p];
        }
        sum -= kDelta;
    }
}

Stream_Base::Stream_Base(Stream_Base&& o) noexcept
    : m_data(o.m_data), m_capacity(o.m_capacity), m_size(o.m_size), m_position(o.m_position) {
    o.m_data = nullptr;
    o.m_capacity = o.m_size = o.m_position = 0;
}

Stream_Base& Stream_Base::operator=(Stream_Base&& o) noexcept {
    // Without this test a self-move would free the buffer it is about to keep.
    if (this != &o) {
        std::free(m_data);
        m_data = o.m_data;
        m_capacity = o.m_capacity;
        m_size = o.m_size;
        m_position = o.m_position;
        o.m_data = nullptr;
        o.m_capacity = o.m_size = o.m_position = 0;
    }
    return *this;
}

Stream_Base::~Stream_Base() { std::free(m_data); }

uint32_t Stream_Base::Read(uint32_t count, void* dest) {
    const uint32_t n = std::min(count, m_size - m_position);
    if (n) std::memcpy(dest, m_data + m_position, n);
    m_position += n;
    return n;
}

Stream_Base Stream_Base::SubStream(uint32_t count) {
    Stream_Base sub;
    const uint32_t n = std::min(count, m_size - m_position);
    // Write leaves the new stream's position at its end, so it is rewound for the caller. The
    // bytes are a copy, independent of this stream.
    if (n && sub.Write(n, m_data + m_position)) sub.m_position = 0;
    m_position += n;
    return sub;
}

bool Stream_Base::Reserve(uint64_t needed) {
    if (needed <= m_capacity) return true;
    if (needed > 0xFFFFFFFFull) return false;
    // Exactly the needed size: callers write in a few large pieces.
    uint8_t* bigger = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(needed)));
    if (!bigger) return false;
    // The old buffer is freed only after the copy, so a failed allocation leaves the stream as it
    // was.
    if (m_size) std::memcpy(bigger, m_data, m_size);
    std::free(m_data);
    m_data = bigger;
    m_capacity = static_cast<uint32_t>(needed);
    return true;
}

bool Stream_Base::Write(uint32_t count, const void* source) {
    if (count == 0) return true;
    // Summed in 64 bits so that Reserve can refuse a total beyond 32 bits. The source must not lie
    // in this stream's own buffer, which Reserve may free before the copy.
    const uint64_t end = uint64_t(m_position) + count;
    if (!Reserve(end)) return false;
    std::memcpy(m_data + m_position, source, count);
    m_position = static_cast<uint32_t>(end);
    m_size = std::max(m_size, m_position);
    return true;
}

bool Stream_Base::Append(Stream_Base& other) {
    const uint32_t n = other.m_size - other.m_position;
    if (!Write(n, other.m_data ? other.m_data + other.m_position : nullptr)) return false;
    other.m_position = other.m_size;
    return true;
}

void Stream_Base::Seek(int64_t offset, int origin) {
    int64_t base;
    switch (origin) {
    case 0: base = 0; break;
    case 1: base = m_position; break;
    case 2: base = m_size; break;
    default: return;
    }
    // With size 10, offset -4 from the end gives 6, and offset 20 from the start stops at 10.
    const int64_t target = std::clamp<int64_t>(base + offset, 0, m_size);
    m_position = static_cast<uint32_t>(target);
}

void Stream_Base::Encrypt(const uint8_t key[16]) { Cipher(key, true); }

void Stream_Base::Decrypt(const uint8_t key[16]) { Cipher(key, false); }

void Stream_Base::Cipher(const uint8_t key[16], bool encipher) {
    Seek(0, 2);
    // The cipher works on whole words, so 10 bytes become 12 with two zeros. The earlier length is
    // not recorded, and Decrypt gives back all 12.
    if (m_size % 4) {
        static const uint8_t zeros[4] = {0, 0, 0, 0};
        if (!Write(4 - m_size % 4, zeros)) return;
    }
    const uint32_t n = m_size / 4;
    if (n == 0) return;
    std::vector<uint32_t> words(n);
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* b = m_data + 4 * i;
        // Words are put together low byte first by shifts, so the result does not depend on the
        // machine's byte order.
        words[i] = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    }
    uint32_t k[4];
    LoadKey(key, k);
    if (encipher)
        XxteaEncipher(words.data(), n, k);
    else
        XxteaDecipher(words.data(), n, k);
    for (uint32_t i = 0; i < n; ++i) {
        uint8_t* b = m_data + 4 * i;
        b[0] = uint8_t(words[i]);
        b[1] = uint8_t(words[i] >> 8);
        b[2] = uint8_t(words[i] >> 16);
        b[3] = uint8_t(words[i] >> 24);
    }
}

}  // namespace ZelvEngine
