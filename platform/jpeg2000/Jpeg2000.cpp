#include "platform/jpeg2000/Jpeg2000.h"

#include <openjpeg.h>

#include <algorithm>
#include <cstring>

namespace platform::jpeg2000 {
namespace {

bool g_started = false;

OPJ_SIZE_T StreamRead(void* buffer, OPJ_SIZE_T count, void* user) {
    auto* in = static_cast<InputStream*>(user);
    const int64_t size = in->Size(), position = in->Tell();
    if (size < 0 || position < 0 || position >= size) return static_cast<OPJ_SIZE_T>(-1);
    const uint64_t n = std::min<uint64_t>({count, static_cast<uint64_t>(size - position), 0x40000000u});
    if (!in->Read(buffer, static_cast<uint32_t>(n))) return static_cast<OPJ_SIZE_T>(-1);
    return static_cast<OPJ_SIZE_T>(n);
}

OPJ_OFF_T StreamSkip(OPJ_OFF_T count, void* user) {
    auto* in = static_cast<InputStream*>(user);
    const int64_t size = in->Size(), position = in->Tell();
    if (size < 0 || position < 0) return -1;
    // A skip past the end stops at the end; the next read then reports it.
    const int64_t target = std::clamp<int64_t>(count > size ? size : position + count, 0, size);
    if (!in->Seek(target, SeekOrigin::Begin)) return -1;
    return target - position;
}

OPJ_BOOL StreamSeek(OPJ_OFF_T offset, void* user) {
    auto* in = static_cast<InputStream*>(user);
    return in->Seek(offset, SeekOrigin::Begin) ? OPJ_TRUE : OPJ_FALSE;
}

void Quiet(const char*, void*) {}

constexpr uint8_t kJp2Signature[12] = {0, 0, 0, 12, 'j', 'P', ' ', ' ', '\r', '\n', 0x87, '\n'};
constexpr uint8_t kCodestreamStart[4] = {0xFF, 0x4F, 0xFF, 0x51};

// One sample of a component as 0..255.
inline uint8_t Sample(const opj_image_comp_t& c, uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
    uint64_t index;
    if (c.w == width && c.h == height) {
        index = static_cast<uint64_t>(y) * width + x;
    } else {  // a subsampled band: stretched over the picture
        const uint64_t cx = static_cast<uint64_t>(x) * c.w / width;
        const uint64_t cy = static_cast<uint64_t>(y) * c.h / height;
        index = cy * c.w + cx;
    }
    int64_t v = c.data[index];
    const uint32_t prec = c.prec;
    if (c.sgnd) v += int64_t{1} << (prec - 1);
    if (prec > 8) {
        v >>= (prec - 8);
    } else if (prec < 8) {
        v = v * 255 / ((int64_t{1} << prec) - 1);
    }
    return static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255));
}

// Headers may ask the decoder for structures per tile and component before any picture data
// is read. Every tile needs a tile-part of at least a start-of-tile and a start-of-data marker
// in the file; beyond that, tiles x components is capped near what large sound pictures use
// (4096 x 4096 in 64 x 64 tiles with four bands).
constexpr uint64_t kMinBytesPerTile = 14;
constexpr uint64_t kMaxTileComponents = 16384;

uint32_t Be32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

bool ReadAt(InputStream& in, int64_t offset, void* dest, uint32_t count) {
    return in.Seek(offset, SeekOrigin::Begin) && in.Read(dest, count);
}

// The offset of the codestream: 0 for a bare codestream, the contents of the "jp2c" box of a
// JP2 file. -1 when there is none.
int64_t FindCodestream(InputStream& in, int64_t size, bool jp2) {
    if (!jp2) return 0;
    int64_t position = 0;
    while (position + 8 <= size) {
        uint8_t box[16];
        if (!ReadAt(in, position, box, 8)) return -1;
        uint64_t length = Be32(box);
        int64_t header = 8;
        if (length == 1) {
            if (position + 16 > size || !ReadAt(in, position + 8, box + 8, 8)) return -1;
            length = static_cast<uint64_t>(Be32(box + 8)) << 32 | Be32(box + 12);
            header = 16;
        } else if (length == 0) {
            length = static_cast<uint64_t>(size - position);
        }
        // A cut codestream box still counts: its picture then fails to decode, not to open.
        if (std::memcmp(box + 4, "jp2c", 4) == 0) return position + header;
        if (length < static_cast<uint64_t>(header) || length > static_cast<uint64_t>(size - position))
            return -1;
        position += static_cast<int64_t>(length);
    }
    return -1;
}

// Checks the image and tile size marker against the limits before the decoder sees it.
bool SizeMarkerFits(InputStream& in, int64_t size, bool jp2, uint32_t maxWidth, uint32_t maxHeight) {
    const int64_t start = FindCodestream(in, size, jp2);
    uint8_t m[42];
    if (start < 0 || start + 42 > size || !ReadAt(in, start, m, sizeof m)) return false;
    if (std::memcmp(m, kCodestreamStart, 4) != 0) return false;
    const uint64_t x1 = Be32(m + 8), y1 = Be32(m + 12), x0 = Be32(m + 16), y0 = Be32(m + 20);
    const uint64_t tw = Be32(m + 24), th = Be32(m + 28), tx0 = Be32(m + 32), ty0 = Be32(m + 36);
    const uint64_t components = static_cast<uint64_t>(m[40]) << 8 | m[41];
    if (x1 <= x0 || y1 <= y0 || x1 - x0 > maxWidth || y1 - y0 > maxHeight) return false;
    if (tw == 0 || th == 0 || tx0 > x0 || ty0 > y0 || components == 0) return false;
    const uint64_t across = (x1 - tx0 + tw - 1) / tw, down = (y1 - ty0 + th - 1) / th;
    if (across > kMaxTileComponents || down > kMaxTileComponents) return false;
    const uint64_t tiles = across * down;
    return tiles <= static_cast<uint64_t>(size - start) / kMinBytesPerTile &&
           tiles * components <= kMaxTileComponents;
}

}  // namespace

void Startup() { g_started = true; }
void Shutdown() { g_started = false; }
bool IsStarted() { return g_started; }

struct View::State {
    opj_stream_t* stream = nullptr;
    opj_codec_t* codec = nullptr;
    opj_image_t* image = nullptr;
    ~State() {
        if (image) opj_image_destroy(image);
        if (codec) opj_destroy_codec(codec);
        if (stream) opj_stream_destroy(stream);
    }
};

View::View() = default;
View::~View() = default;

void View::Close() {
    state_.reset();
    width_ = height_ = bands_ = 0;
}

bool View::Open(InputStream& in, uint32_t maxWidth, uint32_t maxHeight) {
    Close();
    const int64_t size = in.Size();
    uint8_t magic[12];
    if (size < 12 || !in.Seek(0, SeekOrigin::Begin) || !in.Read(magic, sizeof magic) ||
        !in.Seek(0, SeekOrigin::Begin))
        return false;
    OPJ_CODEC_FORMAT format;
    if (std::memcmp(magic, kJp2Signature, sizeof kJp2Signature) == 0) {
        format = OPJ_CODEC_JP2;
    } else if (std::memcmp(magic, kCodestreamStart, sizeof kCodestreamStart) == 0) {
        format = OPJ_CODEC_J2K;
    } else {
        return false;
    }

    if (!SizeMarkerFits(in, size, format == OPJ_CODEC_JP2, maxWidth, maxHeight) ||
        !in.Seek(0, SeekOrigin::Begin))
        return false;

    auto state = std::make_unique<State>();
    state->stream = opj_stream_create(64 * 1024, OPJ_TRUE);
    state->codec = opj_create_decompress(format);
    if (!state->stream || !state->codec) return false;
    opj_stream_set_user_data(state->stream, &in, nullptr);
    opj_stream_set_user_data_length(state->stream, static_cast<OPJ_UINT64>(size));
    opj_stream_set_read_function(state->stream, StreamRead);
    opj_stream_set_skip_function(state->stream, StreamSkip);
    opj_stream_set_seek_function(state->stream, StreamSeek);
    opj_set_error_handler(state->codec, Quiet, nullptr);
    opj_set_warning_handler(state->codec, Quiet, nullptr);
    opj_set_info_handler(state->codec, Quiet, nullptr);

    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(state->codec, &parameters)) return false;
    // A codestream that ends early is an error, not a picture with its last layers missing.
    opj_decoder_set_strict_mode(state->codec, OPJ_TRUE);
    if (!opj_read_header(state->stream, state->codec, &state->image) || !state->image) return false;

    const opj_image_t& image = *state->image;
    if (image.x1 <= image.x0 || image.y1 <= image.y0 || image.numcomps == 0) return false;
    const uint32_t width = image.x1 - image.x0, height = image.y1 - image.y0;
    if (width > maxWidth || height > maxHeight) return false;
    if (image.numcomps > 4) {
        const OPJ_UINT32 first[4] = {0, 1, 2, 3};
        if (!opj_set_decoded_components(state->codec, 4, first, OPJ_FALSE)) return false;
    }
    width_ = width;
    height_ = height;
    bands_ = image.numcomps;
    state_ = std::move(state);
    return true;
}

bool View::ReadBgra(uint8_t* rows, size_t pitch) {
    if (!state_ || !rows) return false;
    State& s = *state_;
    if (!opj_decode(s.codec, s.stream, s.image) || !opj_end_decompress(s.codec, s.stream)) {
        Close();
        return false;
    }
    const opj_image_t& image = *s.image;
    const uint32_t bands = std::min<uint32_t>(image.numcomps, 4);
    for (uint32_t i = 0; i < bands; ++i) {
        const opj_image_comp_t& c = image.comps[i];
        if (!c.data || c.w == 0 || c.h == 0 || c.prec == 0 || c.prec > 31) {
            Close();
            return false;
        }
    }
    if (bands == 0) {
        Close();
        return false;
    }
    const opj_image_comp_t* c = image.comps;
    for (uint32_t y = 0; y < height_; ++y) {
        uint8_t* p = rows + y * pitch;
        for (uint32_t x = 0; x < width_; ++x, p += 4) {
            if (bands >= 3) {
                p[2] = Sample(c[0], x, y, width_, height_);
                p[1] = Sample(c[1], x, y, width_, height_);
                p[0] = Sample(c[2], x, y, width_, height_);
                if (bands == 4) p[3] = Sample(c[3], x, y, width_, height_);
            } else {
                p[0] = p[1] = p[2] = Sample(c[0], x, y, width_, height_);
                if (bands == 2) p[3] = Sample(c[1], x, y, width_, height_);
            }
        }
    }
    return true;
}

}  // namespace platform::jpeg2000
