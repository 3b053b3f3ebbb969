#pragma once
// Decoders of the sound layer: PCM WAV (8 and 16 bits) read by our own parser, and Ogg Vorbis
// through libvorbisfile over memory. Both read the file's bytes in place and produce 16-bit
// frames of at most two channels: a WAV keeps its first two, an Ogg Vorbis file of three to
// eight channels is mixed down to stereo by the Vorbis channel order. A chained Ogg plays its
// links while they keep the first link's rate and channels, and ends at the first that does not.
//
// Outside data is bounded: a header whose sizes reach past the bytes there, a channel count
// beyond 8 or a rate outside 1,000 to 384,000 Hz is refused, and a whole decode stops with a
// failure before it holds more than kMaxDecodedBytes.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform::sound {

constexpr size_t kMaxDecodedBytes = size_t(256) << 20;

class Decoder {
public:
    virtual ~Decoder() = default;
    // 1 or 2, as decoded.
    int32_t Channels() const { return m_channels; }
    int32_t SampleRate() const { return m_rate; }
    // Frames the file says it holds; 0 when it does not say.
    uint64_t DeclaredFrames() const { return m_declaredFrames; }
    // Up to frames frames into out (Channels() values each). The count read; 0 at the end;
    // -1 on damaged data.
    virtual int64_t Read(int16_t* out, uint32_t frames) = 0;
    // Moves to a frame from the start; false when that cannot be done.
    virtual bool Seek(uint64_t frame) = 0;

protected:
    int32_t m_channels = 0;
    int32_t m_rate = 0;
    uint64_t m_declaredFrames = 0;
};

// A decoder over data, chosen by content ("RIFF"/"WAVE" or "OggS"); null when the data is not a
// sound it can read. data must outlive the decoder.
std::unique_ptr<Decoder> OpenDecoder(const uint8_t* data, size_t size);

struct PcmData {
    int32_t channels = 0;
    int32_t rate = 0;
    uint64_t frames = 0;
    std::vector<int16_t> samples;  // frames * channels, interleaved
};

// Decodes the whole file; false (out left empty) on any failure of OpenDecoder or Read, or when
// the result would pass kMaxDecodedBytes.
bool DecodeAll(const uint8_t* data, size_t size, PcmData& out);

}  // namespace platform::sound
