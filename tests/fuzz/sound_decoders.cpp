// Fuzz target: the sound layer's WAV and Ogg Vorbis decoders, whole and incremental.

#include "platform/sound/Decoder.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::sound::PcmData pcm;
    if (platform::sound::DecodeAll(data, size, pcm) &&
        pcm.samples.size() != pcm.frames * size_t(pcm.channels))
        __builtin_trap();

    std::unique_ptr<platform::sound::Decoder> decoder = platform::sound::OpenDecoder(data, size);
    if (!decoder) return 0;
    if (decoder->Channels() < 1 || decoder->Channels() > 2) __builtin_trap();
    std::vector<int16_t> block(size_t(333) * 2);
    // Read a little, rewind as a looping stream does, read on to the end.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < 4096; ++i) {
            const int64_t got = decoder->Read(block.data(), 333);
            if (got <= 0) break;
            if (got > 333) __builtin_trap();
            if (pass == 0 && i == 2) break;
        }
        if (!decoder->Seek(0)) break;
    }
    return 0;
}
