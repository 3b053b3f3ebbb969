#include "platform/sound/Decoder.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace platform::sound {

namespace {

constexpr int32_t kMaxFileChannels = 8;
constexpr int32_t kMinRate = 1000;
constexpr int32_t kMaxRate = 384000;

uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

bool RateAndChannelsOk(int64_t channels, int64_t rate) {
    return channels >= 1 && channels <= kMaxFileChannels && rate >= kMinRate && rate <= kMaxRate;
}

class WavDecoder final : public Decoder {
public:
    // Parses the chunk list; false for anything but well-formed PCM whose chunks lie inside
    // the bytes given.
    bool Open(const uint8_t* data, size_t size) {
        if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
            return false;
        const uint64_t riffEnd = uint64_t(Le32(data + 4)) + 8;
        if (riffEnd > size) return false;
        bool haveFormat = false;
        bool haveData = false;
        uint64_t pos = 12;
        while (pos + 8 <= riffEnd) {
            const uint8_t* chunk = data + pos;
            const uint64_t chunkSize = Le32(chunk + 4);
            const uint64_t body = pos + 8;
            if (chunkSize > riffEnd - body) return false;
            if (std::memcmp(chunk, "fmt ", 4) == 0 && !haveFormat) {
                if (!ReadFormat(data + body, chunkSize)) return false;
                haveFormat = true;
            } else if (std::memcmp(chunk, "data", 4) == 0 && !haveData) {
                m_dataOffset = body;
                m_dataSize = chunkSize;
                haveData = true;
            }
            pos = body + chunkSize + (chunkSize & 1);  // chunks are padded to even sizes
        }
        if (!haveFormat || !haveData) return false;
        m_data = data;
        m_frames = m_dataSize / m_blockAlign;
        m_declaredFrames = m_frames;
        return true;
    }

    int64_t Read(int16_t* out, uint32_t frames) override {
        const uint64_t count = std::min<uint64_t>(frames, m_frames - m_frame);
        const uint8_t* src = m_data + m_dataOffset + m_frame * m_blockAlign;
        for (uint64_t f = 0; f < count; ++f, src += m_blockAlign) {
            for (int32_t c = 0; c < m_channels; ++c) {
                *out++ = m_bits == 8 ? int16_t((int32_t(src[c]) - 128) * 256) : int16_t(Le16(src + 2 * c));
            }
        }
        m_frame += count;
        return int64_t(count);
    }

    bool Seek(uint64_t frame) override {
        if (frame > m_frames) return false;
        m_frame = frame;
        return true;
    }

private:
    bool ReadFormat(const uint8_t* p, uint64_t size) {
        if (size < 16) return false;
        const uint16_t tag = Le16(p);
        const uint16_t channels = Le16(p + 2);
        const uint32_t rate = Le32(p + 4);
        const uint16_t blockAlign = Le16(p + 12);
        const uint16_t bits = Le16(p + 14);
        if (tag == 0xFFFE) {
            // Extensible format: the sub-format's first two bytes carry the plain format tag.
            if (size < 40 || Le16(p + 24) != 1) return false;
        } else if (tag != 1) {
            return false;
        }
        if (!RateAndChannelsOk(channels, rate) || (bits != 8 && bits != 16)) return false;
        if (blockAlign != channels * (bits / 8)) return false;
        m_fileChannels = channels;
        m_channels = std::min<int32_t>(channels, 2);
        m_rate = int32_t(rate);
        m_bits = bits;
        m_blockAlign = blockAlign;
        return true;
    }

    const uint8_t* m_data = nullptr;
    uint64_t m_dataOffset = 0;
    uint64_t m_dataSize = 0;
    uint64_t m_frames = 0;
    uint64_t m_frame = 0;
    int32_t m_fileChannels = 0;
    uint32_t m_bits = 0;
    uint32_t m_blockAlign = 1;
};

// libvorbisfile over a memory buffer.
class VorbisDecoder final : public Decoder {
public:
    ~VorbisDecoder() override {
        if (m_open) ov_clear(&m_file);
    }

    bool Open(const uint8_t* data, size_t size) {
        m_data = data;
        m_size = size;
        m_pos = 0;
        ov_callbacks callbacks{&ReadCb, &SeekCb, nullptr, &TellCb};
        if (ov_open_callbacks(this, &m_file, nullptr, 0, callbacks) != 0) return false;
        m_open = true;
        const vorbis_info* info = ov_info(&m_file, 0);
        if (!info || !RateAndChannelsOk(info->channels, info->rate)) return false;
        m_fileChannels = info->channels;
        m_channels = std::min(info->channels, 2);
        m_rate = int32_t(info->rate);
        // A chain plays on through the links that keep the first one's rate and channels and
        // ends where one changes them: resampling a link is more than a sound's decoder does.
        const long links = std::max(1L, ov_streams(&m_file));
        uint64_t frames = 0;
        bool known = true;
        for (m_links = 0; m_links < links; ++m_links) {
            const vorbis_info* link = ov_info(&m_file, int(m_links));
            if (!link || link->channels != m_fileChannels || link->rate != m_rate) break;
            const ogg_int64_t total = ov_pcm_total(&m_file, int(m_links));
            if (total > 0)
                frames += uint64_t(total);
            else
                known = false;
        }
        m_declaredFrames = known ? frames : 0;
        m_playableFrames = known ? frames : UINT64_MAX;
        // Opening a chain can leave the reader in a later link: start from the first.
        return links == 1 || ov_raw_seek(&m_file, 0) == 0;
    }

    int64_t Read(int16_t* out, uint32_t frames) override {
        int64_t done = 0;
        while (done < int64_t(frames) && !m_linkEnd) {
            const uint32_t want = std::min<uint32_t>(uint32_t(frames - done), kChunkFrames);
            int bitstream = 0;
            const long got = ov_read(&m_file, reinterpret_cast<char*>(m_scratch),
                                     int(want * m_fileChannels * 2), 0, 2, 1, &bitstream);
            if (got == OV_HOLE) continue;  // a gap in the data: decoding goes on after it
            if (got < 0) return -1;
            if (got == 0) break;
            const vorbis_info* info = ov_info(&m_file, bitstream);
            if (bitstream < 0 || bitstream >= m_links || !info || info->channels != m_fileChannels ||
                info->rate != m_rate) {
                m_linkEnd = true;  // what was read belongs to a link that is not played
                break;
            }
            const int64_t gotFrames = got / (2 * m_fileChannels);
            if (m_fileChannels <= 2) {
                for (int64_t f = 0; f < gotFrames * m_fileChannels; ++f) *out++ = m_scratch[f];
            } else {
                DownMix(m_scratch, gotFrames, out);
                out += gotFrames * 2;
            }
            done += gotFrames;
        }
        return done;
    }

    bool Seek(uint64_t frame) override {
        if (frame > m_playableFrames) return false;
        const bool done =
            (frame == 0 && ov_raw_seek(&m_file, 0) == 0) || ov_pcm_seek(&m_file, ogg_int64_t(frame)) == 0;
        if (done) m_linkEnd = false;
        return done;
    }

private:
    static constexpr uint32_t kChunkFrames = 1024;

    // Three to eight channels in the Vorbis order, folded into left and right: the centre and
    // each surround or rear channel at -3 dB into its side (a rear centre into both), the LFE
    // left out, each side scaled by the sum of its weights so that no full-scale file clips.
    void DownMix(const int16_t* in, int64_t frames, int16_t* out) const {
        constexpr float h = 0.70710678f;
        // Left and right weights of each channel, per channel count.
        static const float kWeights[9][8][2] = {
            {},
            {},
            {},
            {{1, 0}, {h, h}, {0, 1}},                                          // L C R
            {{1, 0}, {0, 1}, {h, 0}, {0, h}},                                  // FL FR RL RR
            {{1, 0}, {h, h}, {0, 1}, {h, 0}, {0, h}},                          // FL C FR RL RR
            {{1, 0}, {h, h}, {0, 1}, {h, 0}, {0, h}, {0, 0}},                  // FL C FR RL RR LFE
            {{1, 0}, {h, h}, {0, 1}, {h, 0}, {0, h}, {h, h}, {0, 0}},          // FL C FR SL SR RC LFE
            {{1, 0}, {h, h}, {0, 1}, {h, 0}, {0, h}, {h, 0}, {0, h}, {0, 0}},  // FL C FR SL SR RL RR LFE
        };
        const auto& w = kWeights[m_fileChannels];
        float sum[2] = {0, 0};
        for (int32_t c = 0; c < m_fileChannels; ++c) {
            sum[0] += w[c][0];
            sum[1] += w[c][1];
        }
        for (int64_t f = 0; f < frames; ++f, in += m_fileChannels) {
            for (int side = 0; side < 2; ++side) {
                float v = 0;
                for (int32_t c = 0; c < m_fileChannels; ++c) v += float(in[c]) * w[c][side];
                *out++ = int16_t(std::lrint(std::clamp(v / sum[side], -32768.0f, 32767.0f)));
            }
        }
    }

    static size_t ReadCb(void* dest, size_t size, size_t count, void* self) {
        auto* d = static_cast<VorbisDecoder*>(self);
        if (size == 0) return 0;
        const size_t items = std::min(count, (d->m_size - d->m_pos) / size);
        if (items) std::memcpy(dest, d->m_data + d->m_pos, items * size);
        d->m_pos += items * size;
        return items;
    }
    static int SeekCb(void* self, ogg_int64_t offset, int whence) {
        auto* d = static_cast<VorbisDecoder*>(self);
        int64_t base = 0;
        if (whence == SEEK_CUR)
            base = int64_t(d->m_pos);
        else if (whence == SEEK_END)
            base = int64_t(d->m_size);
        else if (whence != SEEK_SET)
            return -1;
        if (offset < -base || offset > int64_t(d->m_size) - base) return -1;
        d->m_pos = size_t(base + offset);
        return 0;
    }
    static long TellCb(void* self) { return long(static_cast<VorbisDecoder*>(self)->m_pos); }

    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
    size_t m_pos = 0;
    OggVorbis_File m_file{};
    bool m_open = false;
    int32_t m_fileChannels = 0;
    long m_links = 1;                        // leading links of the chain that are played
    uint64_t m_playableFrames = UINT64_MAX;  // their length, where the file tells it
    bool m_linkEnd = false;                  // decoding reached a link that is not played
    int16_t m_scratch[kChunkFrames * kMaxFileChannels];
};

}  // namespace

std::unique_ptr<Decoder> OpenDecoder(const uint8_t* data, size_t size) {
    if (!data || size < 12) return nullptr;
    if (std::memcmp(data, "RIFF", 4) == 0) {
        auto wav = std::make_unique<WavDecoder>();
        if (wav->Open(data, size)) return wav;
        return nullptr;
    }
    if (std::memcmp(data, "OggS", 4) == 0) {
        auto ogg = std::make_unique<VorbisDecoder>();
        if (ogg->Open(data, size)) return ogg;
    }
    return nullptr;
}

bool DecodeAll(const uint8_t* data, size_t size, PcmData& out) {
    out = PcmData{};
    std::unique_ptr<Decoder> decoder = OpenDecoder(data, size);
    if (!decoder) return false;
    const size_t frameBytes = size_t(decoder->Channels()) * 2;
    const size_t maxFrames = kMaxDecodedBytes / frameBytes;
    // The declared length only sizes the first reservation, and never beyond what the file
    // could plausibly hold; the decode itself decides the length.
    std::vector<int16_t> samples;
    const uint64_t hint =
        std::min<uint64_t>(decoder->DeclaredFrames(), std::min<uint64_t>(maxFrames, size * 16));
    samples.reserve(size_t(hint) * decoder->Channels());
    constexpr uint32_t kBlock = 4096;
    std::vector<int16_t> block(kBlock * decoder->Channels());
    uint64_t frames = 0;
    for (;;) {
        const int64_t got = decoder->Read(block.data(), kBlock);
        if (got < 0) return false;
        if (got == 0) break;
        if (frames + uint64_t(got) > maxFrames) return false;
        samples.insert(samples.end(), block.begin(), block.begin() + got * decoder->Channels());
        frames += uint64_t(got);
    }
    out.channels = decoder->Channels();
    out.rate = decoder->SampleRate();
    out.frames = frames;
    out.samples = std::move(samples);
    return true;
}

}  // namespace platform::sound
