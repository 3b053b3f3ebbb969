/*
 * Turns float samples into a complete Ogg Vorbis stream held in a byte vector. Samples go into the
 * analysis state in chunks, come out as Vorbis packets, are gathered into Ogg pages by the stream
 * state, and each finished page is appended to the result. The three header packets go first, and
 * the library states are cleared at the end in the reverse order of their setup.
 */
#pragma once
// Ogg Vorbis encoding in memory with libvorbisenc: the content pack's sounds and the sound
// decoder tests' fixtures.

#include <ogg/ogg.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace content {

// samples: interleaved frames of channels values in -1..1; quality -0.1..1. Empty on an
// encoder failure. serial numbers the Ogg stream: the links of a chain need distinct ones.
inline std::vector<uint8_t> EncodeOggVorbis(const std::vector<float>& samples, int channels, int rate,
                                            float quality, int serial = 1) {
    std::vector<uint8_t> bytes;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, rate, quality) != 0) {
        vorbis_info_clear(&vi);
        return bytes;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, serial);
    ogg_page og;
    ogg_packet op;
    // Copies the page at once, because og points into stream memory that later calls reuse.
    auto page = [&] {
        bytes.insert(bytes.end(), og.header, og.header + og.header_len);
        bytes.insert(bytes.end(), og.body, og.body + og.body_len);
    };
    {
        ogg_packet h0, h1, h2;
        vorbis_analysis_headerout(&vd, &vc, &h0, &h1, &h2);
        ogg_stream_packetin(&os, &h0);
        ogg_stream_packetin(&os, &h1);
        // The flush after the headers makes the audio start on a fresh page, as Vorbis in Ogg
        // requires.
        ogg_stream_packetin(&os, &h2);
        while (ogg_stream_flush(&os, &og)) page();
    }
    const size_t frames = samples.size() / size_t(channels);
    size_t pos = 0;
    bool eos = false;
    while (!eos) {
        const size_t chunk = std::min<size_t>(4096, frames - pos);
        // Writing zero samples marks the end of the input, and the blocks drained below then
        // include the last one. Empty samples come here on the first turn.
        if (chunk == 0) {
            vorbis_analysis_wrote(&vd, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&vd, int(chunk));
            for (size_t i = 0; i < chunk; ++i)
                for (int c = 0; c < channels; ++c)
                    buffer[c][i] = samples[(pos + i) * size_t(channels) + size_t(c)];
            vorbis_analysis_wrote(&vd, int(chunk));
            pos += chunk;
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &og)) {
                    page();
                    if (ogg_page_eos(&og)) eos = true;
                }
            }
        }
        // Ends the loop even when no page carried the end mark.
        if (chunk == 0 && !eos) {
            while (ogg_stream_flush(&os, &og)) page();
            eos = true;
        }
    }
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return bytes;
}

}  // namespace content
