// JPEG through libjpeg over the file's bytes in memory. libjpeg's standard fatal-error handler
// ends the process; ours jumps back so that a damaged file fails the load. The function that
// calls setjmp holds only plain values; the image it writes is owned by DecodeJpeg.

#include <cstdio>  // jpeglib.h needs FILE and size_t first

#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>

#include "engine/render/ImageDecoders.h"

namespace ZelvEngine {
namespace {

struct JpegErrorJump {
    jpeg_error_mgr manager;  // first, so the library's pointer to it is a pointer to this
    jmp_buf jump;
};

void OnFatalError(j_common_ptr cinfo) { longjmp(reinterpret_cast<JpegErrorJump*>(cinfo->err)->jump, 1); }
void OnMessage(j_common_ptr) {}

struct MemorySource {
    jpeg_source_mgr manager;  // first, as above
    const uint8_t* data;
    size_t size;
    bool handedOver;
};

void InitSource(j_decompress_ptr) {}

// The whole file goes over on the first request. A second request means the data ended
// before the picture did: that fails the decoding rather than leaving rows unwritten.
boolean FillInput(j_decompress_ptr cinfo) {
    auto* src = reinterpret_cast<MemorySource*>(cinfo->src);
    if (src->handedOver) ERREXIT(cinfo, JERR_INPUT_EOF);
    src->handedOver = true;
    src->manager.next_input_byte = src->data;
    src->manager.bytes_in_buffer = src->size;
    return TRUE;
}

void SkipInput(j_decompress_ptr cinfo, long count) {
    if (count <= 0) return;
    jpeg_source_mgr* src = cinfo->src;
    while (static_cast<size_t>(count) > src->bytes_in_buffer) {
        count -= static_cast<long>(src->bytes_in_buffer);
        src->bytes_in_buffer = 0;
        FillInput(cinfo);
    }
    src->next_input_byte += count;
    src->bytes_in_buffer -= static_cast<size_t>(count);
}

void TermSource(j_decompress_ptr) {}

bool Decompress(jpeg_decompress_struct* cinfo, JpegErrorJump* error, MemorySource* source,
                const ImageLimits* limits, DecodedImage* out) {
    cinfo->err = jpeg_std_error(&error->manager);
    error->manager.error_exit = OnFatalError;
    error->manager.output_message = OnMessage;
    if (setjmp(error->jump)) return false;
    jpeg_create_decompress(cinfo);
    source->manager.init_source = InitSource;
    source->manager.fill_input_buffer = FillInput;
    source->manager.skip_input_data = SkipInput;
    source->manager.resync_to_restart = jpeg_resync_to_restart;
    source->manager.term_source = TermSource;
    source->manager.next_input_byte = nullptr;
    source->manager.bytes_in_buffer = 0;
    cinfo->src = &source->manager;

    jpeg_read_header(cinfo, TRUE);
    // Refuse large pictures before the library allocates its buffers for them.
    if (TextureSideFor(cinfo->image_width) > limits->maxTextureSide ||
        TextureSideFor(cinfo->image_height) > limits->maxTextureSide)
        return false;
    jpeg_start_decompress(cinfo);
    if (cinfo->output_components != 3) return false;
    if (!out->Allocate(cinfo->output_width, cinfo->output_height, *limits)) return false;
    const JDIMENSION width = cinfo->output_width;
    JSAMPARRAY line =
        (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, width * 3, 1);
    while (cinfo->output_scanline < cinfo->output_height) {
        const JDIMENSION y = cinfo->output_scanline;
        if (jpeg_read_scanlines(cinfo, line, 1) != 1) return false;
        const JSAMPLE* rgb = line[0];
        uint8_t* dst = out->Row(y);
        for (JDIMENSION x = 0; x < width; ++x, rgb += 3, dst += 4) {
            dst[0] = rgb[2];
            dst[1] = rgb[1];
            dst[2] = rgb[0];
            dst[3] = 0xFF;
        }
    }
    jpeg_finish_decompress(cinfo);
    return true;
}

}  // namespace

bool DecodeJpeg(const uint8_t* data, size_t size, const ImageLimits& limits, DecodedImage& out) {
    out.Reset();
    if (!data || size == 0) return false;
    jpeg_decompress_struct cinfo{};
    JpegErrorJump error{};
    MemorySource source{{}, data, size, false};
    const bool ok = Decompress(&cinfo, &error, &source, &limits, &out);
    jpeg_destroy_decompress(&cinfo);
    if (!ok) out.Reset();
    return ok;
}

}  // namespace ZelvEngine
