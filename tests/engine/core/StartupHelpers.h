#pragma once
// Helpers of the start-up and settings tests: reading back the user files the engine stored.

#include "support/EngineStartRig.h"

#include "engine/files/UserData.h"
#include "engine/files/XmlNode.h"
#include "support/FileBytes.h"

#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace startup {

using namespace ZelvTest;

// A user file as the engine stores it: true when its first four bytes are the CRC-32 of the
// rest; then doc is the deciphered tree (key from the record's title), else null.
inline bool ReadEnciphered(const std::string& file, const WString& keyTitle, std::unique_ptr<XmlNode>& doc) {
    const std::string text = ReadFileBytes(file);
    const std::vector<uint8_t> bytes(text.begin(), text.end());
    doc.reset();
    if (bytes.size() <= 4) return false;
    const uint32_t stored = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | uint32_t(bytes[3]) << 24;
    const uint32_t crc =
        static_cast<uint32_t>(crc32(0L, bytes.data() + 4, static_cast<uInt>(bytes.size() - 4)));
    if (stored != crc) return false;
    // Not readable as it lies: it really is enciphered.
    if (ParseUserFile(bytes.data(), bytes.size())) return false;
    uint8_t key[16];
    if (!BuildFileKey(keyTitle, key)) return false;
    doc = ParseStoredUserFile(bytes.data(), bytes.size(), key);
    return doc != nullptr;
}

inline std::string Text(const XmlNode& doc, const char16_t* path) { return WideToNarrow(doc.GetText(path)); }

}  // namespace startup
