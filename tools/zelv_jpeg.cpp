// Turns drawn PNG pictures into colour JPEG files (the wallpapers the game hands to the
// player's pictures folder).
//
//   zelv_jpeg IN.png OUT.jpg [QUALITY]

#include "tools/lib/ToolFiles.h"

#include <jpeglib.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: zelv_jpeg IN.png OUT.jpg [QUALITY]\n");
        return 1;
    }
    png_image image{};
    // libpng checks the version before it reads, and the rest of the structure must start zeroed.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, argv[1])) {
        std::fprintf(stderr, "zelv_jpeg: %s: %s\n", argv[1], image.message);
        return 1;
    }
    // The format must be set before the buffer is sized, since PNG_IMAGE_SIZE depends on it. With
    // three bytes a pixel, 100 by 50 needs 15,000 bytes.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        std::fprintf(stderr, "zelv_jpeg: %s: %s\n", argv[1], image.message);
        return 1;
    }

    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    // The error handler must be in place before jpeg_create_compress, which may already report
    // through it. The standard one prints its message and ends the process, so no call below
    // returns a failure to test.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    // Starting from null and 0 makes libjpeg allocate the buffer and grow it as needed. The buffer
    // outlives jpeg_destroy_compress, so it is freed separately after writing.
    jpeg_mem_dest(&c, &out, &outSize);
    c.image_width = image.width;
    c.image_height = image.height;
    c.input_components = 3;  // the engine's decoder takes colour JPEGs only
    c.in_color_space = JCS_RGB;
    // Defaults depend on the input colour space, so that is set first. They also reset the
    // quality, so jpeg_set_quality has to follow.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, argc == 4 ? std::atoi(argv[3]) : 88, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        // jpeg_write_scanlines advances next_scanline, which ends the loop. Rows are packed
        // without padding: at width 100, row 2 starts at byte 600.
        JSAMPROW row = rgb.data() + size_t(c.next_scanline) * image.width * 3;
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    const bool ok = content::WriteBytes(argv[2], out, outSize);
    std::free(out);
    if (!ok) {
        std::fprintf(stderr, "zelv_jpeg: %s: cannot be written\n", argv[2]);
        return 1;
    }
    return 0;
}
