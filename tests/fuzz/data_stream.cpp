// The stream decoders on arbitrary bytes, driven by a script of reads that the input chooses
// itself. No read may claim more than the bytes left, and every value read must survive being
// written and read back unchanged. The same bytes then go through the two table readers, whose
// tables must write out and read back equal.
#include "framework/DataStream.h"
#include "game/core/GameData.h"
#include "game/core/LevelData.h"

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace QZ;

namespace {

template <class Tables, class ReadTables, class WriteTables>
void TablesRoundTrip(const uint8_t* data, size_t size, ReadTables read, WriteTables write) {
    CMemoryInputStream in(data, size);
    Tables tables;
    read(in, tables);
    CMemoryOutputStream out;
    write(out, tables);
    // Compared as bytes written, so that NaN floats compare equal.
    CMemoryInputStream back(out.Bytes().data(), out.Bytes().size());
    Tables again;
    if (!read(back, again) || back.Remaining() != 0) std::abort();
    CMemoryOutputStream rewritten;
    write(rewritten, again);
    if (rewritten.Bytes() != out.Bytes()) std::abort();
}

template <class T, class Write, class Read>
void RoundTrip(const T& value, Write write, Read read) {
    CMemoryOutputStream out;
    write(out, value);
    CMemoryInputStream back(out.Bytes().data(), out.Bytes().size());
    T again{};
    read(back, again);
    if (!(again == value) || back.IsFailed() || back.Remaining() != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t opCount = std::min<size_t>(size, 8);
    CMemoryInputStream in(data + opCount, size - opCount);

    for (int round = 0; round < 256 && in.Remaining() > 0; ++round) {
        const uint64_t before = in.Remaining();
        const uint8_t op = data[round % opCount];
        switch (op % 7) {
        case 0:
            RoundTrip(ReadByte(in), WriteByte, [](CInputStream& s, uint8_t& v) { v = ReadByte(s); });
            break;
        case 1:
            RoundTrip(ReadUInt16(in), WriteUInt16, [](CInputStream& s, uint16_t& v) { v = ReadUInt16(s); });
            break;
        case 2:
            RoundTrip(ReadUInt32(in), WriteUInt32, [](CInputStream& s, uint32_t& v) { v = ReadUInt32(s); });
            break;
        case 3: {
            float f = 0.0f;
            ReadFloat(in, f);
            RoundTrip(
                std::bit_cast<uint32_t>(f),
                [](COutputStream& s, uint32_t v) { WriteFloat(s, std::bit_cast<float>(v)); },
                [](CInputStream& s, uint32_t& v) {
                    float g = 0.0f;
                    ReadFloat(s, g);
                    v = std::bit_cast<uint32_t>(g);
                });
            break;
        }
        case 4: {
            std::string s;
            ReadString(in, s);
            if (s.size() > before) std::abort();
            RoundTrip(s, WriteString, [](CInputStream& st, std::string& v) { ReadString(st, v); });
            break;
        }
        case 5: {
            ZelvEngine::WString w;
            ReadWString(in, w);
            if (w.size() * 2 > before) std::abort();
            RoundTrip(w, WriteWString, [](CInputStream& st, ZelvEngine::WString& v) { ReadWString(st, v); });
            break;
        }
        case 6: {
            const uint32_t min = 1 + op / 7 % 64;
            const uint32_t n = ReadCount(in, min);
            if (uint64_t(n) * min > before) std::abort();
            RoundTrip(ReadVarUInt(in), WriteVarUInt,
                      [](CInputStream& s, uint32_t& v) { v = ReadVarUInt(s); });
            break;
        }
        }
        if (in.Remaining() > before) std::abort();
        if (in.IsFailed() && in.Remaining() != 0) std::abort();
    }

    TablesRoundTrip<LevelDataTables>(data, size, ReadLevelData, WriteLevelData);
    TablesRoundTrip<GameDataTables>(data, size, ReadGameData, WriteGameData);
    return 0;
}
