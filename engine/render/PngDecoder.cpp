// PNG through libpng with a read callback over the file's bytes. libpng reports errors by
// longjmp: each function that calls setjmp holds only plain values, so nothing with a
// destructor is skipped; the image and the row table live in DecodePng.

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

#include "engine/render/ImageDecoders.h"

namespace ZelvEngine {
namespace {

struct PngInput {
    const uint8_t* data;
    size_t size;
    size_t position;
};

void ReadFromMemory(png_structp png, png_bytep dest, png_size_t count) {
    auto* in = static_cast<PngInput*>(png_get_io_ptr(png));
    if (count > in->size - in->position) png_error(png, "file ends early");
    std::memcpy(dest, in->data + in->position, count);
    in->position += count;
}

void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

struct PngHeader {
    png_uint_32 width;
    png_uint_32 height;
    int bitDepth;
    int colorType;
};

// Reads the chunks up to the pixel data and sets the transforms: red and blue swapped, and an
// opaque alpha byte after each RGB pixel, so that both accepted layouts arrive as BGRA.
bool ReadHeader(png_structp png, png_infop info, PngHeader* header) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    png_get_IHDR(png, info, &header->width, &header->height, &header->bitDepth, &header->colorType, nullptr,
                 nullptr, nullptr);
    if (header->bitDepth != 8 ||
        (header->colorType != PNG_COLOR_TYPE_RGB && header->colorType != PNG_COLOR_TYPE_RGBA))
        return true;  // the caller refuses the layout
    png_set_bgr(png);
    if (header->colorType == PNG_COLOR_TYPE_RGB) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    return true;
}

bool ReadPixels(png_structp png, png_infop /*info*/, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    return true;
}

}  // namespace

bool DecodePng(const uint8_t* data, size_t size, const ImageLimits& limits, DecodedImage& out) {
    out.Reset();
    if (!data || size < 8 || png_sig_cmp(data, 0, 8) != 0) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    PngInput input{data, size, 0};
    png_set_read_fn(png, &input, ReadFromMemory);
    // libpng itself refuses larger pictures before it allocates anything for them.
    png_set_user_limits(png, limits.maxTextureSide, limits.maxTextureSide);

    bool ok = false;
    PngHeader header{};
    if (ReadHeader(png, info, &header) && header.bitDepth == 8 &&
        (header.colorType == PNG_COLOR_TYPE_RGB || header.colorType == PNG_COLOR_TYPE_RGBA) &&
        png_get_rowbytes(png, info) == static_cast<size_t>(header.width) * 4u &&
        out.Allocate(header.width, header.height, limits)) {
        std::vector<png_bytep> rows(header.height);
        for (png_uint_32 y = 0; y < header.height; ++y) rows[y] = out.Row(y);
        ok = ReadPixels(png, info, rows.data());
    }
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) out.Reset();
    return ok;
}

}  // namespace ZelvEngine
