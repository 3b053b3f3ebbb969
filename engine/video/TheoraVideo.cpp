#include "engine/video/TheoraVideo.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include <ogg/ogg.h>
#include <theora/theoradec.h>

#include "engine/core/FrameClock.h"
#include "engine/files/FileManager.h"
#include "engine/files/FileStream.h"
#include "engine/video/VideoConvert.h"

namespace ZelvEngine {

namespace {
constexpr uint32_t kReadSize = 8192;
}

// libogg and libtheora state of one open video.
struct aTheoraVideo::Decoder {
    ogg_sync_state sync{};
    bool syncReady = false;
    ogg_stream_state stream{};
    bool streamReady = false;
    th_info info{};
    th_comment comment{};
    bool infoReady = false;
    th_setup_info* setup = nullptr;
    th_dec_ctx* context = nullptr;

    void Clear() {
        if (context) th_decode_free(context);
        context = nullptr;
        if (setup) th_setup_free(setup);
        setup = nullptr;
        if (infoReady) {
            th_comment_clear(&comment);
            th_info_clear(&info);
            infoReady = false;
        }
        if (streamReady) ogg_stream_clear(&stream);
        streamReady = false;
        if (syncReady) ogg_sync_clear(&sync);
        syncReady = false;
    }
    ~Decoder() { Clear(); }
};

void aTheoraVideo::FreeFrame::operator()(uint32_t* p) const noexcept { std::free(p); }

aTheoraVideo::aTheoraVideo(IVideoImage* image, const WString& fileName, bool flag)
    : aTheoraVideo(image, fileName, flag, flag) {}

aTheoraVideo::aTheoraVideo(IVideoImage* image, const WString& fileName, bool lumaOnly, bool alphaOnly)
    : m_lumaOnly(lumaOnly), m_decoder(std::make_unique<Decoder>()), m_alphaOnly(alphaOnly),
      m_fileName(fileName), m_image(image) {}

aTheoraVideo::~aTheoraVideo() { Close(); }

double aTheoraVideo::NowMs() {
    const FrameClock* clock = FrameClock::Instance();
    return clock ? clock->GameTimeSeconds() * 1000.0 : 0.0;
}

bool aTheoraVideo::Open(bool loop) {
    Close();
    FileManager* files = FileManager::Get();
    m_stream = files ? files->OpenStream(m_fileName) : nullptr;
    if (m_stream) {
        if (ReadHeaders() && PrepareFrame()) {
            m_loop = loop;
            m_frameDuration = static_cast<double>(m_decoder->info.fps_denominator) /
                              static_cast<double>(m_decoder->info.fps_numerator);
        } else {
            ShutdownDecoder();
            ReleaseStream();
        }
    }
    if (!m_stream) m_width = m_height = 0;
    m_nextFrameTime = NowMs();
    return IsOpen();
}

void aTheoraVideo::Close() {
    ShutdownDecoder();
    ReleaseStream();
}

void aTheoraVideo::ShutdownDecoder() { m_decoder->Clear(); }

void aTheoraVideo::ReleaseStream() {
    if (m_stream) m_stream->Release();
    m_stream = nullptr;
}

uint32_t aTheoraVideo::ReadData() {
    char* buffer = ogg_sync_buffer(&m_decoder->sync, kReadSize);
    if (!buffer) return 0;
    uint32_t count = 0;
    m_stream->Read(buffer, kReadSize, &count);
    if (count > kReadSize) count = 0;
    ogg_sync_wrote(&m_decoder->sync, static_cast<long>(count));
    return count;
}

bool aTheoraVideo::TakePages() {
    Decoder& d = *m_decoder;
    bool fed = false;
    ogg_page page;
    int taken;
    while ((taken = ogg_sync_pageout(&d.sync, &page)) != 0) {
        // Pages of other streams are refused by the stream state.
        if (taken > 0 && ogg_stream_pagein(&d.stream, &page) == 0) fed = true;
    }
    return fed;
}

bool aTheoraVideo::ReadHeaders() {
    Decoder& d = *m_decoder;
    d.Clear();
    ogg_sync_init(&d.sync);
    d.syncReady = true;
    th_info_init(&d.info);
    th_comment_init(&d.comment);
    d.infoReady = true;

    // The stream-beginning pages come first; the first whose first packet is a Theora
    // identification header is the video.
    int headers = 0;
    bool beginningDone = false;
    ogg_page page;
    while (!beginningDone) {
        if (ReadData() == 0) return false;
        int taken;
        while ((taken = ogg_sync_pageout(&d.sync, &page)) != 0) {
            if (taken < 0) continue;  // bytes skipped to the next page
            if (!ogg_page_bos(&page)) {
                if (d.streamReady) ogg_stream_pagein(&d.stream, &page);
                beginningDone = true;
                break;
            }
            ogg_stream_state test;
            ogg_stream_init(&test, ogg_page_serialno(&page));
            ogg_stream_pagein(&test, &page);
            ogg_packet packet;
            if (!d.streamReady && ogg_stream_packetout(&test, &packet) == 1 &&
                th_decode_headerin(&d.info, &d.comment, &d.setup, &packet) > 0) {
                d.stream = test;  // the state moves over; `test` is not cleared
                d.streamReady = true;
                headers = 1;
            } else {
                ogg_stream_clear(&test);
            }
        }
    }
    if (!d.streamReady) return false;

    while (headers < 3) {
        ogg_packet packet;
        const int got = ogg_stream_packetout(&d.stream, &packet);
        if (got < 0) return false;
        if (got > 0) {
            if (th_decode_headerin(&d.info, &d.comment, &d.setup, &packet) <= 0) return false;
            ++headers;
            continue;
        }
        if (!TakePages() && ReadData() == 0) return false;
    }

    // The decoder allocates for the coded frame: refuse sizes beyond the largest texture
    // before it does, and frame rates that make no schedule.
    const th_info& info = d.info;
    const uint32_t limit = m_limits.maxTextureSide;
    if (info.frame_width == 0 || info.frame_height == 0 || info.frame_width > limit + 15 ||
        info.frame_height > limit + 15 || info.pic_width == 0 || info.pic_height == 0 ||
        info.pic_width > limit || info.pic_height > limit ||
        static_cast<uint64_t>(info.pic_x) + info.pic_width > info.frame_width ||
        static_cast<uint64_t>(info.pic_y) + info.pic_height > info.frame_height) {
        return false;
    }
    if (info.fps_numerator == 0 || info.fps_denominator == 0) return false;
    if (info.pixel_fmt != TH_PF_420 && info.pixel_fmt != TH_PF_422 && info.pixel_fmt != TH_PF_444) {
        return false;
    }
    d.context = th_decode_alloc(&d.info, d.setup);
    th_setup_free(d.setup);
    d.setup = nullptr;
    if (!d.context) return false;
    m_width = info.pic_width;
    m_height = info.pic_height;
    return true;
}

bool aTheoraVideo::PrepareFrame() {
    if (!m_frame || m_frameWidth != m_width || m_frameHeight != m_height) {
        m_frame.reset();
        const size_t bytes = static_cast<size_t>(m_width) * m_height * 4u;
        m_frame.reset(static_cast<uint32_t*>(std::calloc(bytes, 1)));
        if (!m_frame) return false;
        m_frameWidth = m_width;
        m_frameHeight = m_height;
    }
    if (m_alphaOnly && m_image) {
        // The image may be larger or smaller than the video: copy what overlaps.
        std::vector<uint32_t> pixels;
        uint32_t w = 0, h = 0;
        if (m_image->ReadPixels(pixels, w, h) && pixels.size() >= static_cast<size_t>(w) * h) {
            const uint32_t rows = h < m_height ? h : m_height;
            const uint32_t columns = w < m_width ? w : m_width;
            for (uint32_t y = 0; y < rows; ++y) {
                std::memcpy(m_frame.get() + static_cast<size_t>(y) * m_width,
                            pixels.data() + static_cast<size_t>(y) * w, columns * 4u);
            }
        }
    }
    return true;
}

bool aTheoraVideo::Update() {
    if (!m_stream) return false;
    const double now = NowMs();
    const double late = now - m_nextFrameTime;
    if (late < 0) return false;
    const double period = m_frameDuration * 1000.0;
    m_nextFrameTime += period * (std::floor(late / period) + 1.0);
    if (!DecodeFrame()) return false;
    if (m_image) m_image->WritePixels(m_frame.get(), m_width, m_height);
    return true;
}

bool aTheoraVideo::DecodeFrame() {
    Decoder& d = *m_decoder;
    ogg_packet packet;
    bool restarted = false;
    for (;;) {
        const int got = ogg_stream_packetout(&d.stream, &packet);
        if (got > 0) break;
        if (got < 0) continue;  // a gap in the data; the next packet follows
        // Pages already in the sync buffer come first, then more of the file.
        if (TakePages() || ReadData() > 0) continue;
        // End of the file. A looping video that reaches it again straight after restarting
        // holds no frame at all, and closes instead of spinning.
        if (!m_loop || restarted) {
            Close();
            return false;
        }
        ShutdownDecoder();
        if (m_stream->Seek(0, STREAM_SEEK_SET, nullptr) != StreamResult::S_OK || !ReadHeaders() ||
            m_width != m_frameWidth || m_height != m_frameHeight) {
            Close();
            return false;
        }
        restarted = true;
    }

    if (th_decode_packetin(d.context, &packet, nullptr) < 0) return false;  // damaged: no frame
    th_ycbcr_buffer buffer;
    if (th_decode_ycbcr_out(d.context, buffer) != 0) return false;

    VideoPicture picture;
    for (int i = 0; i < 3; ++i) {
        picture.planes[i].data = buffer[i].data;
        picture.planes[i].stride = buffer[i].stride;
        picture.planes[i].width = buffer[i].width > 0 ? static_cast<uint32_t>(buffer[i].width) : 0;
        picture.planes[i].height = buffer[i].height > 0 ? static_cast<uint32_t>(buffer[i].height) : 0;
    }
    picture.chromaShiftX = d.info.pixel_fmt == TH_PF_444 ? 0 : 1;
    picture.chromaShiftY = d.info.pixel_fmt == TH_PF_420 ? 1 : 0;
    picture.picX = d.info.pic_x;
    picture.picY = d.info.pic_y;
    picture.width = m_width;
    picture.height = m_height;
    return m_lumaOnly ? ConvertVideoLuma(picture, m_alphaOnly, m_frame.get())
                      : ConvertVideoColour(picture, m_frame.get());
}

}  // namespace ZelvEngine
