/*
 * Turns a picture function into the bytes of a TGA, PNG, JPEG, JPEG 2000 or BMP file held in a
 * std::string. The makers ask the function for pixels, split each colour into channels and either
 * append the bytes themselves (TGA, BMP) or feed an encoder library. libpng and OpenJPEG hand
 * their output to small callbacks that write into a string owned by the maker, while libjpeg fills
 * a buffer that is copied and freed. No state outlives a call. MakePng and MakeJp2 return an empty
 * string when the encoder reports an error, so a caller can tell failure from a file.
 */
#pragma once
// Small image files made in the test with the libraries' own encoders, so no tool or stored
// binary is needed. Pictures are given as a function (x, y) -> 0xAARRGGBB with row 0 at the top.

#include <cstdio>

#include <jpeglib.h>
#include <openjpeg.h>
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace ZelvTest {

using PixelFn = std::function<uint32_t(uint32_t x, uint32_t y)>;

// The cast keeps the low eight bits after the shift, so no mask is needed: for 0x11223344 these
// give R 0x22, G 0x33, B 0x44 and A 0x11.
inline uint8_t R(uint32_t c) { return static_cast<uint8_t>(c >> 16); }
inline uint8_t G(uint32_t c) { return static_cast<uint8_t>(c >> 8); }
inline uint8_t B(uint32_t c) { return static_cast<uint8_t>(c); }
inline uint8_t A(uint32_t c) { return static_cast<uint8_t>(c >> 24); }

// A pattern whose every pixel differs from its neighbours and from its mirror image.
inline uint32_t Pattern(uint32_t x, uint32_t y) {
    // Alpha runs from 101 to 200 and so is never zero, which lets a test tell a decoded pixel from
    // a blank one. Pattern(0, 0) is 0xC8010203.
    return (200u - (x + y) % 100u) << 24 | ((x * 7 + 1) & 0xFF) << 16 | ((y * 5 + 2) & 0xFF) << 8 |
           ((x * 3 + y * 11 + 3) & 0xFF);
}

// Low byte first whatever the host's byte order, as TGA and BMP want it: 0x1234 is stored as 34
// 12. Higher bits are dropped.
inline void Put16(std::string& s, uint32_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
inline void Put32(std::string& s, uint32_t v) {
    // The low half goes first, so 0x11223344 becomes 44 33 22 11.
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

// Uncompressed TGA with rows in file order = top first (as content TGAs are read).
inline std::string MakeTga(uint32_t w, uint32_t h, const PixelFn& px, uint8_t bpp = 32,
                           const std::string& id = "") {
    std::string s;
    // The length field is a single byte, so an id may have at most 255 characters. Its text
    // follows the 18-byte header.
    s.push_back(static_cast<char>(id.size()));
    s.push_back(0);
    // Type 2 is uncompressed true colour. The colour map fields after it stay zero because there
    // is no map.
    s.push_back(2);
    s.append(5, '\0');
    Put16(s, 0);
    Put16(s, 0);
    Put16(s, w);
    Put16(s, h);
    s.push_back(static_cast<char>(bpp));
    // The low four bits give the number of alpha bits. The row-order bit (0x20) stays clear, so a
    // reader must take the first stored row as the top by itself.
    s.push_back(8);
    s += id;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t c = px(x, y);
            // TGA stores blue first. The alpha byte is written for 32 bits only, which leaves
            // three bytes a pixel for 24.
            s.push_back(static_cast<char>(B(c)));
            s.push_back(static_cast<char>(G(c)));
            s.push_back(static_cast<char>(R(c)));
            if (bpp == 32) s.push_back(static_cast<char>(A(c)));
        }
    return s;
}

// libpng calls this for each piece of output. The io pointer is the string that MakePng
// registered, which must live until the write struct is destroyed.
inline void PngAppend(png_structp png, png_bytep data, png_size_t n) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), n);
}
inline void PngFlush(png_structp) {}

// colorType: PNG_COLOR_TYPE_*; bitDepth 8 or 16. Palette pictures use the low bits of blue
// as the index into a four-entry palette.
inline std::string MakePng(uint32_t w, uint32_t h, const PixelFn& px, int colorType = PNG_COLOR_TYPE_RGBA,
                           int bitDepth = 8, bool interlaced = false) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Without handlers of our own, a libpng error jumps back to this point with a non-zero value,
    // so the jump target is set before the first call that writes.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return std::string();
    }
    png_set_write_fn(png, &out, PngAppend, PngFlush);
    png_set_IHDR(png, info, w, h, bitDepth, colorType, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        png_color palette[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
        // The palette belongs to the header chunks and must be set before png_write_info. A pixel
        // whose blue is 1 or 5 gets index 1, which is red.
        png_set_PLTE(png, info, palette, 4);
    }
    png_write_info(png, info);
    // Palette and plain grey both fall to one channel: an index or a grey value.
    const int channels = colorType == PNG_COLOR_TYPE_RGBA         ? 4
                         : colorType == PNG_COLOR_TYPE_RGB        ? 3
                         : colorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                  : 1;
    const int bytes = bitDepth / 8;
    std::vector<std::vector<uint8_t>> rows(h, std::vector<uint8_t>(w * channels * bytes));
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t c = px(x, y);
            uint8_t v[4];
            if (colorType == PNG_COLOR_TYPE_PALETTE) {
                v[0] = B(c) & 3;
            } else if (channels >= 3) {
                // Alpha is filled in for RGB too, but the copy below takes only `channels` values.
                v[0] = R(c), v[1] = G(c), v[2] = B(c), v[3] = A(c);
            } else {
                v[0] = G(c), v[1] = A(c);
            }
            // For 16 bits the same byte is written twice, so 0x12 becomes 0x1212. That is the
            // exact 8-to-16-bit scaling and reads the same in either byte order.
            for (int k = 0; k < channels; ++k)
                for (int b = 0; b < bytes; ++b) rows[y][(x * channels + k) * bytes + b] = v[k];
        }
    std::vector<png_bytep> pointers(h);
    for (uint32_t y = 0; y < h; ++y) pointers[y] = rows[y].data();
    // png_write_image takes the whole picture as row pointers and runs the Adam7 passes itself, so
    // interlaced files need no extra loop.
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// JPEG at quality 95 with three (RGB) or one (grey) component, baseline or progressive.
inline std::string MakeJpeg(uint32_t w, uint32_t h, const PixelFn& px, int components = 3,
                            bool progressive = false) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    // The error manager must be in place before the compressor is created, as creation can already
    // report errors. The standard one ends the process on a fatal error.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Starting from a null buffer, libjpeg allocates the memory and grows it as needed. Pointer
    // and size are final only after jpeg_finish_compress.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = w;
    cinfo.image_height = h;
    cinfo.input_components = components;
    cinfo.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    // The defaults are derived from in_color_space, so that is set first. Quality and progression
    // change the defaults and must come after.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 95, TRUE);
    if (progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8_t> row(w * components);
    // jpeg_write_scanlines advances next_scanline, which serves as the row counter here.
    while (cinfo.next_scanline < h) {
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t c = px(x, cinfo.next_scanline);
            if (components == 3) {
                row[x * 3] = R(c), row[x * 3 + 1] = G(c), row[x * 3 + 2] = B(c);
            } else {
                row[x] = G(c);
            }
        }
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&cinfo, &p, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::string out(reinterpret_cast<char*>(buffer), size);
    jpeg_destroy_compress(&cinfo);
    // Destroying the compressor does not free the memory destination's buffer. It is released
    // here, after the copy into `out`.
    std::free(buffer);
    return out;
}

// A growing file in memory with a write position. The position can move back, so a later write may
// replace bytes already stored.
struct OpjOut {
    std::string data;
    size_t position = 0;
};
inline OPJ_SIZE_T OpjWrite(void* b, OPJ_SIZE_T n, void* u) {
    auto* o = static_cast<OpjOut*>(u);
    // Grows only by what is missing: at position 10 of 12 bytes, writing 4 replaces two bytes and
    // extends the string to 14.
    if (o->position + n > o->data.size()) o->data.resize(o->position + n);
    std::memcpy(&o->data[o->position], b, n);
    o->position += n;
    return n;
}
inline OPJ_OFF_T OpjSkip(OPJ_OFF_T n, void* u) {
    auto* o = static_cast<OpjOut*>(u);
    o->position += n;
    // Skipping past the end fills the gap with zero bytes, so data never ends before the position.
    if (o->position > o->data.size()) o->data.resize(o->position);
    return n;
}
inline OPJ_BOOL OpjSeek(OPJ_OFF_T n, void* u) {
    auto* o = static_cast<OpjOut*>(u);
    o->position = n;
    if (o->position > o->data.size()) o->data.resize(o->position);
    return OPJ_TRUE;
}

// Lossless JPEG 2000 with 1 (grey), 2 (grey, alpha), 3 (RGB) or 4 (RGBA) bands; a JP2 file,
// or a bare codestream with `codestream`; `tile` > 0 splits it into tiles of that side;
// `subsample` stores every band after the first at half width and height.
inline std::string MakeJp2(uint32_t w, uint32_t h, const PixelFn& px, int bands = 3, bool codestream = false,
                           int tile = 0, bool subsample = false) {
    opj_cparameters_t p;
    opj_set_default_encoder_parameters(&p);
    p.tcp_numlayers = 1;
    // Rate 0 means no compression target for the single layer, which keeps it lossless.
    p.tcp_rates[0] = 0;
    p.cp_disto_alloc = 1;
    if (tile > 0) {
        p.tile_size_on = OPJ_TRUE;
        p.cp_tdx = p.cp_tdy = tile;
    }
    const uint32_t side = tile > 0 ? std::min<uint32_t>({w, h, static_cast<uint32_t>(tile)}) : std::min(w, h);
    // Each further resolution halves the picture, so the count is limited by the shorter side of
    // the picture or tile: side 3 gives 2, side 8 gives 4, and 32 or more gives 6.
    int resolutions = 1;
    while (resolutions < 6 && (1u << resolutions) <= side) ++resolutions;
    p.numresolution = resolutions;
    // The colour transform mixes the first three bands sample by sample, so they must be of equal
    // size. Subsampling rules it out.
    p.tcp_mct = bands >= 3 && !subsample ? 1 : 0;
    opj_image_cmptparm_t cmpt[4]{};
    for (int i = 0; i < bands; ++i) {
        const uint32_t d = subsample && i > 0 ? 2 : 1;
        cmpt[i].dx = cmpt[i].dy = d;
        // Rounds up so that an odd last column keeps a sample: width 5 at half size gives 3.
        cmpt[i].w = (w + d - 1) / d;
        cmpt[i].h = (h + d - 1) / d;
        cmpt[i].prec = 8;
        cmpt[i].sgnd = 0;
    }
    opj_image_t* image = opj_image_create(bands, cmpt, bands >= 3 ? OPJ_CLRSPC_SRGB : OPJ_CLRSPC_GRAY);
    image->x0 = image->y0 = 0;
    // The image area is given in full-size pixels, even when some bands hold fewer samples.
    image->x1 = w;
    image->y1 = h;
    if (bands == 2 || bands == 4) image->comps[bands - 1].alpha = 1;
    for (int k = 0; k < bands; ++k) {
        const opj_image_comp_t& comp = image->comps[k];
        for (uint32_t y = 0; y < comp.h; ++y)
            for (uint32_t x = 0; x < comp.w; ++x) {
                // A subsampled band takes the top left pixel of each 2 x 2 block without
                // averaging: sample (1, 1) reads pixel (2, 2).
                const uint32_t c = px(x * comp.dx, y * comp.dy);
                const uint8_t v = bands >= 3 ? (k == 0   ? R(c)
                                                : k == 1 ? G(c)
                                                : k == 2 ? B(c)
                                                         : A(c))
                                             : (k == 0 ? G(c) : A(c));
                comp.data[y * comp.w + x] = v;
            }
    }
    opj_codec_t* codec = opj_create_compress(codestream ? OPJ_CODEC_J2K : OPJ_CODEC_JP2);
    OpjOut out;
    bool ok = opj_setup_encoder(codec, &p, image);
    opj_stream_t* stream = opj_stream_create(1 << 16, OPJ_FALSE);
    // The null free function leaves `out` owned by this function, so destroying the stream does
    // not touch it.
    opj_stream_set_user_data(stream, &out, nullptr);
    opj_stream_set_write_function(stream, OpjWrite);
    opj_stream_set_skip_function(stream, OpjSkip);
    opj_stream_set_seek_function(stream, OpjSeek);
    ok = ok && opj_start_compress(codec, image, stream) && opj_encode(codec, stream) &&
         opj_end_compress(codec, stream);
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    opj_image_destroy(image);
    return ok ? out.data : std::string();
}

// 8-bit BMP with a grey palette, stored bottom-up; mask(x, y) is the value at row y from the
// top. `bits` other than 8 only changes the header field (to make refused files).
inline std::string MakeBmp8(uint32_t w, uint32_t h, const std::function<uint8_t(uint32_t, uint32_t)>& mask,
                            uint16_t bits = 8) {
    // BMP rows are padded to a multiple of four bytes: width 6 takes 8 bytes, width 8 stays at 8.
    const uint32_t stride = (w + 3) & ~3u;
    const uint32_t offset = 14 + 40 + 256 * 4;
    const uint32_t fileSize = offset + stride * h;
    std::string s = "BM";
    Put32(s, fileSize);
    Put32(s, 0);
    Put32(s, offset);
    Put32(s, 40);
    Put32(s, w);
    // A positive height marks the rows as stored from the bottom up.
    Put32(s, h);
    Put16(s, 1);
    Put16(s, bits);
    Put32(s, 0);
    Put32(s, stride * h);
    Put32(s, 2835);
    Put32(s, 2835);
    Put32(s, 256);
    Put32(s, 0);
    for (uint32_t i = 0; i < 256; ++i) Put32(s, i * 0x010101u);
    for (uint32_t row = 0; row < h; ++row) {
        // The first stored row is the bottom one: with h = 4, row 0 holds y = 3. The mask is not
        // asked for padding columns, which are zero.
        const uint32_t y = h - 1 - row;
        for (uint32_t x = 0; x < stride; ++x) s.push_back(static_cast<char>(x < w ? mask(x, y) : 0));
    }
    return s;
}

}  // namespace ZelvTest
