/*
 * Builds a ZIP archive in memory, one member at a time, and packs a whole folder into one. Add
 * appends a local header and the member's body to m_out and records an Entry; Finish turns those
 * entries into the central directory and closes the archive, so it comes after the last Add.
 * PackFolder drives both, passing file names in sorted order. With that order and a fixed
 * timestamp, neither directory order nor file times affect the bytes.
 */
#include "tools/lib/ZipWriter.h"

#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace content {
namespace {

// Low byte first, as ZIP requires: Put32 of 0x04034B50 writes 50 4B 03 04.
void Put16(std::vector<uint8_t>& o, uint32_t v) {
    o.push_back(uint8_t(v));
    o.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& o, uint32_t v) {
    Put16(o, v & 0xFFFF);
    Put16(o, v >> 16);
}

// Packed as years since 1980, month, day in 7, 4 and 5 bits, which gives 33 here.
constexpr uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;  // 1980-01-01
constexpr uint16_t kDosTime = 0;

// Negative window bits give a bare deflate stream without the zlib header, the form ZIP stores.
// The deflateBound buffer lets a single Z_FINISH call complete. An empty result means failure, and
// Add then stores the member uncompressed.
std::vector<uint8_t> RawDeflate(const std::vector<uint8_t>& in) {
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    std::vector<uint8_t> out(deflateBound(&z, uLong(in.size())));
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = uInt(in.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return rc == Z_STREAM_END ? out : std::vector<uint8_t>{};
}

}  // namespace

// Both checks run before anything is written, so a refused member leaves the archive as it was.
bool ZipWriter::Add(const std::string& name, const std::vector<uint8_t>& data, std::string& error) {
    if (name.empty() || name.size() >= 260 || name[0] == '/' ||
        std::any_of(name.begin(), name.end(),
                    [](char c) { return uint8_t(c) < 0x20 || uint8_t(c) > 0x7E || c == '\\'; })) {
        error = "member name \"" + name + "\" is not a plain ASCII path under 260 bytes";
        return false;
    }
    // Counts are 16-bit and offsets 32-bit in the format; stopping at 0xF0000000 leaves room for
    // headers and the central directory below 4 GiB.
    if (m_entries.size() >= 0xFFFF || m_out.size() + data.size() > 0xF0000000u) {
        error = "too many members or bytes for a ZIP archive without ZIP64";
        return false;
    }
    Entry e;
    e.name = name;
    e.size = uint32_t(data.size());
    e.crc = uint32_t(crc32(0, data.data(), uInt(data.size())));
    // Taken before the header is appended, since the central directory must point at the header's
    // first byte.
    e.offset = uint32_t(m_out.size());
    std::vector<uint8_t> packed = data.empty() ? std::vector<uint8_t>{} : RawDeflate(data);
    // Deflate is kept only when it shrinks the data: a one-byte file deflates to three bytes, so
    // it is stored with method 0.
    const bool deflated = !data.empty() && !packed.empty() && packed.size() < data.size();
    e.method = deflated ? 8 : 0;
    const std::vector<uint8_t>& body = deflated ? packed : data;
    e.compressedSize = uint32_t(body.size());

    Put32(m_out, 0x04034B50);
    Put16(m_out, 20);
    Put16(m_out, 0);
    Put16(m_out, e.method);
    Put16(m_out, kDosTime);
    Put16(m_out, kDosDate);
    Put32(m_out, e.crc);
    Put32(m_out, e.compressedSize);
    Put32(m_out, e.size);
    Put16(m_out, uint32_t(name.size()));
    Put16(m_out, 0);
    m_out.insert(m_out.end(), name.begin(), name.end());
    m_out.insert(m_out.end(), body.begin(), body.end());
    m_entries.push_back(std::move(e));
    return true;
}

// For one stored member "a" of one byte, the directory starts at 30 + 1 + 1 = 32, takes 46 + 1 =
// 47 bytes, and the 22-byte end record brings the archive to 101.
std::vector<uint8_t> ZipWriter::Finish() {
    const uint32_t dirStart = uint32_t(m_out.size());
    for (const Entry& e : m_entries) {
        Put32(m_out, 0x02014B50);
        Put16(m_out, 20);
        Put16(m_out, 20);
        Put16(m_out, 0);
        Put16(m_out, e.method);
        Put16(m_out, kDosTime);
        Put16(m_out, kDosDate);
        Put32(m_out, e.crc);
        Put32(m_out, e.compressedSize);
        Put32(m_out, e.size);
        Put16(m_out, uint32_t(e.name.size()));
        Put16(m_out, 0);  // extra
        Put16(m_out, 0);  // comment
        Put16(m_out, 0);  // disk
        Put16(m_out, 0);  // internal attributes
        Put32(m_out, 0);  // external attributes
        Put32(m_out, e.offset);
        m_out.insert(m_out.end(), e.name.begin(), e.name.end());
    }
    const uint32_t dirSize = uint32_t(m_out.size()) - dirStart;
    Put32(m_out, 0x06054B50);
    Put16(m_out, 0);
    Put16(m_out, 0);
    Put16(m_out, uint32_t(m_entries.size()));
    Put16(m_out, uint32_t(m_entries.size()));
    Put32(m_out, dirSize);
    Put32(m_out, dirStart);
    Put16(m_out, 0);
    m_entries.clear();
    // The move leaves m_out empty, so offsets start from 0 again if the writer is reused.
    return std::move(m_out);
}

bool PackFolder(const std::string& folder, std::vector<uint8_t>& archive, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        error = folder + ": not a folder";
        return false;
    }
    std::vector<std::string> names;
    // Only regular files are listed, so empty folders leave no trace. generic_string gives forward
    // slashes, as Add refuses backslashes.
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file()) names.push_back(fs::relative(it->path(), folder).generic_string());
    if (ec) {
        error = folder + ": " + ec.message();
        return false;
    }
    std::sort(names.begin(), names.end());
    ZipWriter zip;
    for (const std::string& name : names) {
        std::ifstream in(fs::path(folder) / name, std::ios::binary);
        std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A file that failed to open has the fail bit set without the end-of-file bit.
        if (!in.good() && !in.eof()) {
            error = folder + "/" + name + ": cannot be read";
            return false;
        }
        if (!zip.Add(name, data, error)) {
            error = folder + ": " + error;
            return false;
        }
    }
    // Assigned only on success; after an error the caller's archive is unchanged.
    archive = zip.Finish();
    return true;
}

}  // namespace content
