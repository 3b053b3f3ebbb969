#pragma once
// A growable memory byte stream: carries user files on their way to and from disk and holds
// the XXTEA cipher used for enciphered user files. Sizes and the position are 32-bit; the
// position always lies between 0 and the size.

#include <cstdint>

namespace ZelvEngine {

// XXTEA on n little-endian words in place, key k[0..3]. Blocks of fewer than two words are
// left unchanged: the cipher is not invertible on one word and undefined on none.
void XxteaEncipher(uint32_t* v, uint32_t n, const uint32_t k[4]);
void XxteaDecipher(uint32_t* v, uint32_t n, const uint32_t k[4]);

class Stream_Base {
public:
    Stream_Base() = default;
    Stream_Base(Stream_Base&& other) noexcept;
    Stream_Base& operator=(Stream_Base&& other) noexcept;
    Stream_Base(const Stream_Base&) = delete;
    Stream_Base& operator=(const Stream_Base&) = delete;
    virtual ~Stream_Base();

    // Copies min(count, Size() - Position()) bytes to dest and advances; answers the count.
    uint32_t Read(uint32_t count, void* dest);
    // A new stream holding a copy of the next min(count, remaining) bytes (position 0); this
    // stream's position moves past them.
    Stream_Base SubStream(uint32_t count);
    // Writes count bytes at the position, growing the buffer to exactly the needed size, and
    // advances. False only when the memory is not there (or the size would pass 4 GiB).
    bool Write(uint32_t count, const void* source);
    // Writes the other stream's unread bytes here as Write does; the other's position moves
    // to its end.
    bool Append(Stream_Base& other);
    // origin 0 from the start, 1 from the position, 2 from the end; the result is clamped to
    // [0, Size()]. Any other origin changes nothing.
    void Seek(int64_t offset, int origin);
    // Pads with zero bytes to a multiple of 4 (the padding stays in the stream), then
    // enciphers or deciphers the whole buffer as one XXTEA block; the position ends at the
    // end. key is four little-endian 32-bit words (16 bytes).
    void Encrypt(const uint8_t key[16]);
    void Decrypt(const uint8_t key[16]);

    const uint8_t* Data() const { return m_data; }
    uint32_t Size() const { return m_size; }
    uint32_t Position() const { return m_position; }
    uint32_t Capacity() const { return m_capacity; }

private:
    bool Reserve(uint64_t needed);
    void Cipher(const uint8_t key[16], bool encipher);

    uint8_t* m_data = nullptr;  // owned (malloc), null while nothing was written
    uint32_t m_capacity = 0;
    uint32_t m_size = 0;
    uint32_t m_position = 0;
};

}  // namespace ZelvEngine
