#pragma once
// Helpers for the file tests: a temporary folder, file writing, a small ZIP writer whose records
// can be damaged on purpose, and running the outside archivers.

#include "support/FileBytes.h"

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace filetest {

namespace fs = std::filesystem;

class TempFolder {
public:
    TempFolder() {
        std::random_device rd;
        for (int i = 0; i < 100; ++i) {
            fs::path p =
                fs::temp_directory_path() / ("zelv-files-" + std::to_string(rd()) + "-" + std::to_string(i));
            std::error_code ec;
            if (fs::create_directory(p, ec)) {
                path_ = p;
                break;
            }
        }
    }
    ~TempFolder() {
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const fs::path& Path() const { return path_; }
    std::string operator/(const std::string& rel) const { return (path_ / rel).string(); }

private:
    fs::path path_;
};

using ZelvTest::ReadFileBytes;
using ZelvTest::WriteFileBytes;

// Compressible but not trivial content: words from a small vocabulary picked by a fixed
// generator, so every run writes the same bytes.
inline std::string MakeContent(size_t size, uint32_t seed) {
    static const char* const kWords[] = {"gem ",   "swap ",   "row ",     "column ", "cascade ",
                                         "combo ", "level\n", "<tile/> ", "0x7f ",   "\x01\xfe"};
    std::string out;
    out.reserve(size + 16);
    uint32_t x = seed * 2654435761u + 1;
    while (out.size() < size) {
        x = x * 1103515245u + 12345u;
        out += kWords[(x >> 16) % 10];
        if ((x & 0xff) == 7) out.push_back(char(x >> 24));
    }
    out.resize(size);
    return out;
}

inline std::string RawDeflate(const std::string& data, int level = 6) {
    z_stream zs{};
    deflateInit2(&zs, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&zs, uLong(data.size())), '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = uInt(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = uInt(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

// One member for ZipWriter. Overrides write deliberately wrong values into the records.
struct ZipMember {
    std::string name;
    std::string data;
    uint16_t method = 0;                       // 0 stored, 8 deflated, else stored as-is
    std::optional<std::string> payload;        // bytes written instead of the encoded data
    std::optional<uint32_t> compressedSize;    // directory value instead of the payload's size
    std::optional<uint32_t> uncompressedSize;  // directory value instead of data.size()
    std::optional<uint32_t> localOffset;       // directory value instead of the real offset
    std::string extra;                         // extra field in both headers
    std::string comment;                       // member comment in the directory
    bool badLocalSignature = false;
};

struct ZipLayout {
    std::string archiveComment;
    std::optional<uint16_t> directoryDisk;
    std::optional<uint16_t> entriesOnDisk;
    std::optional<uint16_t> totalEntries;
    std::optional<uint32_t> directoryOffset;
};

inline void Put16(std::string& s, uint32_t v) {
    s.push_back(char(v & 0xff));
    s.push_back(char((v >> 8) & 0xff));
}
inline void Put32(std::string& s, uint32_t v) {
    Put16(s, v & 0xffff);
    Put16(s, v >> 16);
}

inline std::string BuildZip(const std::vector<ZipMember>& members, const ZipLayout& layout = {}) {
    std::string out, directory;
    for (const ZipMember& m : members) {
        const std::string payload = m.payload ? *m.payload : (m.method == 8 ? RawDeflate(m.data) : m.data);
        const uint32_t crc =
            uint32_t(crc32(0, reinterpret_cast<const Bytef*>(m.data.data()), uInt(m.data.size())));
        const uint32_t offset = uint32_t(out.size());
        const uint32_t csize = m.compressedSize.value_or(uint32_t(payload.size()));
        const uint32_t usize = m.uncompressedSize.value_or(uint32_t(m.data.size()));

        // clang-format off
        Put32(out, m.badLocalSignature ? 0x04034B51u : 0x04034B50u);
        Put16(out, 20); Put16(out, 0); Put16(out, m.method); Put16(out, 0); Put16(out, 0x21);
        Put32(out, crc); Put32(out, csize); Put32(out, usize);
        Put16(out, uint32_t(m.name.size())); Put16(out, uint32_t(m.extra.size()));
        // clang-format on
        out += m.name;
        out += m.extra;
        out += payload;

        // clang-format off
        Put32(directory, 0x02014B50u);
        Put16(directory, 20); Put16(directory, 20); Put16(directory, 0); Put16(directory, m.method);
        Put16(directory, 0); Put16(directory, 0x21);
        Put32(directory, crc); Put32(directory, csize); Put32(directory, usize);
        Put16(directory, uint32_t(m.name.size())); Put16(directory, uint32_t(m.extra.size()));
        Put16(directory, uint32_t(m.comment.size()));
        Put16(directory, 0); Put16(directory, 0); Put32(directory, 0);
        Put32(directory, m.localOffset.value_or(offset));
        // clang-format on
        directory += m.name;
        directory += m.extra;
        directory += m.comment;
    }
    const uint32_t dirOffset = uint32_t(out.size());
    out += directory;
    const uint16_t count = uint16_t(members.size());
    Put32(out, 0x06054B50u);
    Put16(out, 0);
    Put16(out, layout.directoryDisk.value_or(0));
    Put16(out, layout.entriesOnDisk.value_or(count));
    Put16(out, layout.totalEntries.value_or(count));
    Put32(out, uint32_t(directory.size()));
    Put32(out, layout.directoryOffset.value_or(dirOffset));
    Put16(out, uint32_t(layout.archiveComment.size()));
    out += layout.archiveComment;
    return out;
}

inline std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Runs a fixed shell command; true when it exits 0.
inline bool RunCommand(const std::string& command) { return std::system(command.c_str()) == 0; }

inline std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'')
            out += "'\\''";
        else
            out.push_back(c);
    }
    return out + "'";
}

}  // namespace filetest
