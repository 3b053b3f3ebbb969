// The user-file reader on arbitrary bytes: CRC check, decipher and parse, with the plain-text
// fall-back; and the same bytes enciphered the way the store saves them must read back as the
// plain reading does.
#include "engine/files/Stream_Base.h"
#include "engine/files/UserData.h"
#include "engine/files/XmlNode.h"

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace ZelvEngine;

namespace {

std::vector<uint8_t> WithCrc(const uint8_t* payload, size_t size) {
    const uint32_t crc = static_cast<uint32_t>(crc32(0, payload, static_cast<uInt>(size)));
    std::vector<uint8_t> file{uint8_t(crc), uint8_t(crc >> 8), uint8_t(crc >> 16), uint8_t(crc >> 24)};
    file.insert(file.end(), payload, payload + size);
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint8_t key[16];
    if (!BuildFileKey(u"Fuzz Title", key)) std::abort();

    // As it lies on disk.
    ParseStoredUserFile(data, size, key);

    // As a payload whose CRC matches: deciphered garbage must fail quietly.
    const std::vector<uint8_t> matching = WithCrc(data, size);
    ParseStoredUserFile(matching.data(), matching.size(), key);

    // As plain text enciphered by the store: reads back as the plain reading does.
    Stream_Base plain;
    if (size == 0 || !plain.Write(static_cast<uint32_t>(size), data)) return 0;
    plain.Seek(0, 2);
    Stream_Base cipher;
    plain.Seek(0, 0);
    cipher.Append(plain);
    cipher.Encrypt(key);
    const std::vector<uint8_t> stored = WithCrc(cipher.Data(), cipher.Size());
    plain.Encrypt(key);  // pads the same way
    plain.Decrypt(key);
    auto expected = ParseUserFile(plain.Data(), plain.Size());
    if (expected) {
        auto got = ParseStoredUserFile(stored.data(), stored.size(), key);
        if (!got || got->ToString() != expected->ToString()) std::abort();
    }
    return 0;
}
