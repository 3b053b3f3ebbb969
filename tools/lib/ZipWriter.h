#pragma once
// A plain ZIP archive as the engine's archive source reads it: local headers, a central
// directory and its end record with no comment, one disk, no ZIP64, names with "/"
// separators. Members are deflated unless that makes them larger. Fixed dates, so the same
// input always gives the same bytes.

#include <cstdint>
#include <string>
#include <vector>

namespace content {

class ZipWriter {
public:
    // False (with the reason) for a name the archive cannot hold: empty, 260 bytes or more,
    // not ASCII, leading "/", or past 65,535 members.
    bool Add(const std::string& name, const std::vector<uint8_t>& data, std::string& error);
    std::vector<uint8_t> Finish();

private:
    struct Entry {
        std::string name;
        uint32_t crc = 0, compressedSize = 0, size = 0, offset = 0;
        uint16_t method = 0;
    };
    std::vector<uint8_t> m_out;
    std::vector<Entry> m_entries;
};

// Every file under folder (recursively, in name order) as a member named by its relative
// path. False with the reason when a file cannot be read or named.
bool PackFolder(const std::string& folder, std::vector<uint8_t>& archive, std::string& error);

}  // namespace content
