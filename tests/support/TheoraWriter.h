#pragma once
// Small Theora clips made with libtheora's encoder for tests and fuzz seeds (link theoraenc).
// Each pixel's Y, Cb and Cr come from a function of the frame number and the position in the
// picture; positions outside the picture (the coded frame's padding) are passed too, with
// coordinates below 0 or beyond the picture.

#include <theora/theoraenc.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/OggWrap.h"

namespace ZelvTest {

struct Yuv {
    uint8_t y, u, v;
};

struct TheoraClipParams {
    uint32_t width = 32, height = 32;      // the picture
    uint32_t picX = 0, picY = 0;           // its offset in the coded frame
    uint32_t padRight = 0, padBottom = 0;  // more coded frame beyond the picture
    uint32_t fpsNumerator = 25, fpsDenominator = 1;
    th_pixel_fmt format = TH_PF_420;
    uint32_t frames = 3;
    std::function<Yuv(uint32_t frame, int x, int y)> pixel = [](uint32_t, int, int) {
        return Yuv{128, 128, 128};
    };
    // Called with the identification header before it is written, to damage it on purpose.
    std::function<void(std::string& header)> patchIdentification;
};

// The clip's packets: three headers, then one packet per frame. Empty when the encoder refuses.
inline std::vector<std::string> EncodeTheoraPackets(const TheoraClipParams& params) {
    th_info info;
    th_info_init(&info);
    info.pic_width = params.width;
    info.pic_height = params.height;
    info.pic_x = params.picX;
    info.pic_y = params.picY;
    info.frame_width = (params.picX + params.width + params.padRight + 15) & ~15u;
    info.frame_height = (params.picY + params.height + params.padBottom + 15) & ~15u;
    info.fps_numerator = params.fpsNumerator;
    info.fps_denominator = params.fpsDenominator;
    info.aspect_numerator = info.aspect_denominator = 1;
    info.colorspace = TH_CS_UNSPECIFIED;
    info.pixel_fmt = params.format;
    info.quality = 63;
    info.keyframe_granule_shift = 6;
    std::vector<std::string> packets;
    th_enc_ctx* enc = th_encode_alloc(&info);
    if (!enc) {
        th_info_clear(&info);
        return packets;
    }
    th_comment comment;
    th_comment_init(&comment);
    ogg_packet op;
    while (th_encode_flushheader(enc, &comment, &op) > 0) {
        packets.emplace_back(reinterpret_cast<const char*>(op.packet), static_cast<size_t>(op.bytes));
    }
    if (!packets.empty() && params.patchIdentification) params.patchIdentification(packets[0]);

    const uint32_t fw = info.frame_width, fh = info.frame_height;
    const uint32_t sx = params.format == TH_PF_444 ? 0 : 1;
    const uint32_t sy = params.format == TH_PF_420 ? 1 : 0;
    std::vector<uint8_t> planes[3];
    planes[0].resize(fw * fh);
    planes[1].resize((fw >> sx) * (fh >> sy));
    planes[2].resize((fw >> sx) * (fh >> sy));
    for (uint32_t f = 0; f < params.frames; ++f) {
        for (uint32_t y = 0; y < fh; ++y) {
            for (uint32_t x = 0; x < fw; ++x) {
                const Yuv c = params.pixel(f, static_cast<int>(x) - static_cast<int>(params.picX),
                                           static_cast<int>(y) - static_cast<int>(params.picY));
                planes[0][y * fw + x] = c.y;
                if ((x & ((1u << sx) - 1)) == 0 && (y & ((1u << sy) - 1)) == 0) {
                    planes[1][(y >> sy) * (fw >> sx) + (x >> sx)] = c.u;
                    planes[2][(y >> sy) * (fw >> sx) + (x >> sx)] = c.v;
                }
            }
        }
        th_ycbcr_buffer buffer;
        for (int i = 0; i < 3; ++i) {
            buffer[i].width = static_cast<int>(i == 0 ? fw : fw >> sx);
            buffer[i].height = static_cast<int>(i == 0 ? fh : fh >> sy);
            buffer[i].stride = buffer[i].width;
            buffer[i].data = planes[i].data();
        }
        th_encode_ycbcr_in(enc, buffer);
        while (th_encode_packetout(enc, f + 1 == params.frames, &op) > 0) {
            packets.emplace_back(reinterpret_cast<const char*>(op.packet), static_cast<size_t>(op.bytes));
        }
    }
    th_encode_free(enc);
    th_comment_clear(&comment);
    th_info_clear(&info);
    return packets;
}

// The clip as an Ogg file; empty when the encoder refuses.
inline std::string WriteTheoraClip(const TheoraClipParams& params, int serial = 1) {
    const std::vector<std::string> packets = EncodeTheoraPackets(params);
    return packets.empty() ? std::string() : OggWrap(packets, serial);
}

}  // namespace ZelvTest
