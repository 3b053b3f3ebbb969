#include "engine/video/TheoraAVideo.h"

#include <cstddef>

namespace ZelvEngine {

aTheoraAVideo::aTheoraAVideo(IVideoImage* image, const WString& colourFile, const WString& alphaFile)
    : m_colour(nullptr, colourFile, false, false), m_alpha(nullptr, alphaFile, true, false), m_image(image) {}

aTheoraAVideo::~aTheoraAVideo() = default;

bool aTheoraAVideo::Open(bool loop) {
    const bool colourOpen = m_colour.Open(loop);
    const bool alphaOpen = m_alpha.Open(loop);
    if (!colourOpen || !alphaOpen) return false;
    // The alpha frame is read pixel for pixel alongside the colour frame.
    if (m_alpha.GetWidth() != m_colour.GetWidth() || m_alpha.GetHeight() != m_colour.GetHeight()) {
        Close();
        return false;
    }
    m_frame.assign(static_cast<size_t>(m_colour.GetWidth()) * m_colour.GetHeight(), 0u);
    return true;
}

void aTheoraAVideo::Close() {
    m_colour.Close();
    m_alpha.Close();
}

bool aTheoraAVideo::IsOpen() const { return m_colour.IsOpen(); }
uint32_t aTheoraAVideo::GetWidth() const { return m_colour.GetWidth(); }
uint32_t aTheoraAVideo::GetHeight() const { return m_colour.GetHeight(); }

bool aTheoraAVideo::Update() {
    const bool colourFrame = m_colour.Update();
    const bool alphaFrame = m_alpha.Update();
    if (!colourFrame || !alphaFrame) return false;
    const size_t count = static_cast<size_t>(m_colour.GetWidth()) * m_colour.GetHeight();
    if (count != m_frame.size() || !m_colour.Frame() || !m_alpha.Frame()) return false;
    const uint32_t* colour = m_colour.Frame();
    const uint32_t* alpha = m_alpha.Frame();
    for (size_t i = 0; i < count; ++i) m_frame[i] = (colour[i] & 0x00FFFFFFu) | (alpha[i] & 0xFFu) << 24;
    if (m_image) m_image->WritePixels(m_frame.data(), m_colour.GetWidth(), m_colour.GetHeight());
    return true;
}

}  // namespace ZelvEngine
