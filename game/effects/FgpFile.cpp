#include "game/effects/FgpFile.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace QZ::HGENS {

static_assert(std::endian::native == std::endian::little, "the records are copied as they lie in the file");

namespace {

// Reads one list that the file declares `declared` records long. The records present (the
// declared count as far as the bytes go) are stepped over in full, so the next list starts
// where the file puts it; only the first 40 of them are kept.
template <class T>
int32_t ReadList(const uint8_t*& at, size_t& remaining, int32_t declared, std::vector<T>& out) {
    const size_t present =
        std::min<size_t>(static_cast<size_t>(std::max(declared, 0)), remaining / sizeof(T));
    const size_t kept = std::min<size_t>(present, static_cast<size_t>(kFgpMaxRecords));
    out.resize(kept);
    if (kept) std::memcpy(out.data(), at, sizeof(T) * kept);
    at += sizeof(T) * present;
    remaining -= sizeof(T) * present;
    return static_cast<int32_t>(kept);
}

template <class T>
void AppendList(const std::vector<T>& list, std::vector<uint8_t>& out) {
    const size_t at = out.size();
    out.resize(at + sizeof(T) * list.size());
    if (!list.empty()) std::memcpy(out.data() + at, list.data(), sizeof(T) * list.size());
}

}  // namespace

bool ReadFgp(const uint8_t* data, size_t size, FgpFile& out) {
    if (!data || size < kFgpParamsSize) return false;
    FgpFile file;
    std::memcpy(&file.params, data, kFgpParamsSize);
    FgpParams& p = file.params;
    const uint8_t* at = data + kFgpParamsSize;
    size_t remaining = size - kFgpParamsSize;
    p.emitterCount = ReadList(at, remaining, p.emitterCount, file.emitters);
    p.deflectorCount = ReadList(at, remaining, p.deflectorCount, file.deflectors);
    p.keyCount = ReadList(at, remaining, p.keyCount, file.keys);
    out = std::move(file);
    return true;
}

bool WriteFgp(const FgpFile& file, std::vector<uint8_t>& out) {
    out.clear();
    if (file.emitters.size() > size_t(kFgpMaxRecords) || file.deflectors.size() > size_t(kFgpMaxRecords) ||
        file.keys.size() > size_t(kFgpMaxRecords))
        return false;
    FgpParams p = file.params;
    p.emitterCount = static_cast<int32_t>(file.emitters.size());
    p.deflectorCount = static_cast<int32_t>(file.deflectors.size());
    p.keyCount = static_cast<int32_t>(file.keys.size());
    out.resize(kFgpParamsSize);
    std::memcpy(out.data(), &p, kFgpParamsSize);
    AppendList(file.emitters, out);
    AppendList(file.deflectors, out);
    AppendList(file.keys, out);
    return true;
}

}  // namespace QZ::HGENS
