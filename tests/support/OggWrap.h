#pragma once
// Wraps packets into Ogg pages with valid checksums, as a muxer would: the first packet alone on
// the stream's first page, the next `headerPackets - 1` flushed onto their own pages, the rest
// paged normally.

#include <ogg/ogg.h>

#include <string>
#include <vector>

namespace ZelvTest {

inline void AppendOggPage(std::string& out, const ogg_page& page) {
    out.append(reinterpret_cast<const char*>(page.header), static_cast<size_t>(page.header_len));
    out.append(reinterpret_cast<const char*>(page.body), static_cast<size_t>(page.body_len));
}

inline std::string OggWrap(const std::vector<std::string>& packets, int serial = 1,
                           size_t headerPackets = 3) {
    ogg_stream_state stream;
    ogg_stream_init(&stream, serial);
    std::string out;
    ogg_page page;
    for (size_t i = 0; i < packets.size(); ++i) {
        ogg_packet p{};
        p.packet = reinterpret_cast<unsigned char*>(const_cast<char*>(packets[i].data()));
        p.bytes = static_cast<long>(packets[i].size());
        p.b_o_s = i == 0;
        p.e_o_s = i + 1 == packets.size();
        p.granulepos = i < headerPackets ? 0 : static_cast<ogg_int64_t>(i - headerPackets + 1);
        p.packetno = static_cast<ogg_int64_t>(i);
        ogg_stream_packetin(&stream, &p);
        if (i < headerPackets) {
            while (ogg_stream_flush(&stream, &page) > 0) AppendOggPage(out, page);
        } else {
            while (ogg_stream_pageout(&stream, &page) > 0) AppendOggPage(out, page);
        }
    }
    while (ogg_stream_flush(&stream, &page) > 0) AppendOggPage(out, page);
    ogg_stream_clear(&stream);
    return out;
}

}  // namespace ZelvTest
