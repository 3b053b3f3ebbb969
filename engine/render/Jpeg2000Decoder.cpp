// JPEG 2000 pictures through the kit's view, written straight into the image's rows.

#include <cstring>

#include "engine/render/ImageDecoders.h"
#include "engine/render/Jp2MemoryReader.h"
#include "platform/jpeg2000/Jpeg2000.h"

namespace ZelvEngine {

Jpeg2000Result DecodeJpeg2000(const uint8_t* data, size_t size, const ImageLimits& limits,
                              DecodedImage& out) {
    out.Reset();
    if (!data || size > UINT32_MAX) return Jpeg2000Result::Failed;
    Jp2MemoryReader reader;
    if (!reader.OpenMemory(data, static_cast<uint32_t>(size))) return Jpeg2000Result::Failed;
    platform::jpeg2000::View view;
    if (!view.Open(reader, limits.maxTextureSide, limits.maxTextureSide)) return Jpeg2000Result::Failed;
    if (!out.Allocate(view.Width(), view.Height(), limits, 0xFF)) return Jpeg2000Result::Failed;
    if (!view.ReadBgra(out.Rows(), out.Pitch())) {
        std::memset(out.Rows(), 0, static_cast<size_t>(out.Pitch()) * out.TextureHeight());
        return Jpeg2000Result::Blank;
    }
    return Jpeg2000Result::Decoded;
}

}  // namespace ZelvEngine
