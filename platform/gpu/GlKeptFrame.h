#pragma once
// The frame kept in the back buffer (GlKeptFrame.cpp). The back buffer (the window's
// framebuffer or the off-screen texture) keeps its pixels from one frame to the next, so the
// frame's clears and draws into it are recorded, not issued. Present compares them with the last
// frame's: when the frame starts over by covering the whole target, only the boxes of what
// differs are drawn again (none for a frame alike), since everywhere else the back buffer holds
// those pixels already. Whatever else reads or writes pixels (another target, a copy, a read, a
// texture upload or release, a placement change) first issues what was recorded, and that frame
// is drawn whole. Here: the record of one clear or draw, and the merging of damage boxes.

#include "platform/gpu/GpuTypes.h"

#include <array>
#include <cstdint>
#include <vector>

namespace platform::gpu {

class GlTexture;
class GlVertexBuffer;
class GlIndexBuffer;

// One clear or draw of a recorded frame, with all it read.
struct Recorded {
    bool clear = false;
    std::vector<Rect> rects;  // clears
    uint32_t flags = 0, color = 0, stencil = 0;
    float z = 0;
    std::array<uint32_t, kRenderStateCount> rs{};  // draws
    std::array<uint32_t, kStageStateCount> tss{};
    GlTexture* texture = nullptr;  // not owned: its release issues the frame first
    uint64_t serial = 0;
    uint32_t fvf = 0, stride = 0;
    PrimitiveType type{};
    uint32_t count = 0;
    std::vector<uint8_t> vertices;  // those the draw reads, the first at 0
    std::vector<uint32_t> indices;  // into them; empty when the draw has none
    // A draw from buffers, drawn from them again while they are as they were: vertex
    // `first` of `source` is vertices[0]; an indexed one reads its indices of `indexSource`
    // from `startIndex` with `baseVertex`, else it starts at `first`.
    GlVertexBuffer* source = nullptr;  // not owned: its release issues the frame first
    GlIndexBuffer* indexSource = nullptr;
    uint64_t sourceGeneration = 0, indexGeneration = 0;
    uint32_t first = 0, startIndex = 0, indexSize = 0, baseVertex = 0;
    Matrix world{}, view{}, proj{};
    bool writesSource = false, wholeTexels = false;
    Viewport viewport;    // both
    Rect box{};           // the pixels it can change
    bool covers = false;  // it paints every pixel of the target, whatever was there
};

// Makes one box of every two whose box around both costs about what the two cost apart.
void MergeClose(std::vector<Rect>& boxes);
// MergeClose, then box by box around the closest, until at most `most` are left.
void MergeDownTo(std::vector<Rect>& boxes, size_t most);
// The same pixels in boxes that do not overlap: no pixel is drawn again twice.
std::vector<Rect> CutApart(const std::vector<Rect>& boxes);

}  // namespace platform::gpu
