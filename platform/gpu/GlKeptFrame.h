#pragma once
// The frame kept in the back buffer (GlKeptFrame.cpp). The back buffer (the window's
// framebuffer or the off-screen texture) keeps its pixels from one frame to the next, so the
// frame's clears and draws into it are recorded, not issued. Present compares them with the last
// frame's: when the frame starts over by covering the whole target, only the boxes of what
// differs are drawn again (none for a frame alike), since everywhere else the back buffer holds
// those pixels already. Whatever else reads or writes pixels (another target, a copy, a read, a
// texture upload or release, a placement change) first issues what was recorded, and that frame
// is drawn whole. Here: the record of one clear or draw, the kept frame itself, and the merging of
// damage boxes.

#include "platform/gpu/GpuTypes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace platform::gpu {

class GlTexture;
class GlVertexBuffer;
class GlIndexBuffer;
struct FvfLayout;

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

// This frame's records and the last frame's, the boxes the two differ in, and the order a frame
// is drawn again in. Owned by the device, which records into it and draws its records.
class KeptFrame {
public:
    // What drawing records again takes from the device, which keeps the states and the GL side.
    class Painter {
    public:
        // Draws record `c`, inside the kept frame's scissor where it has one.
        virtual void Replay(const Recorded& c) = 0;
        // Where the frame's cover (record `cover`) is a backdrop its picture holds already, the
        // picture's pixels in each of `parts`, copied into the target ahead of the rest; false,
        // with nothing done, where it is not.
        virtual bool CopyBackdropFirst(const std::vector<Recorded>& frame, size_t cover,
                                       const std::vector<Rect>& parts) = 0;
        // Where record `c`, inside `box`, samples texels of alpha 0 that its blend leaves out in
        // enough of it: the few boxes that hold the rest, to draw it in instead (none: nothing).
        virtual bool PartsNotClear(const Recorded& c, const Rect& box, std::vector<Rect>& parts) = 0;
        // Record `c` paints every pixel of `r`, whatever was there. May leave the record's states set.
        virtual bool PaintsOver(const Recorded& c, const Rect& r) = 0;
        // How far past the pixel centre of `vertex` a primitive of `type` reaches: a point, by the
        // size it is drawn at.
        virtual float Reach(PrimitiveType type, const std::array<uint32_t, kRenderStateCount>& rs,
                            const FvfLayout& l, const uint8_t* vertex) const = 0;

    protected:
        ~Painter() = default;
    };

    // ---- Recording ----
    // This frame's commands went out as they came: nothing more is recorded until Present.
    bool Issued() const { return issued_; }
    void Add(Recorded c) { frame_.push_back(std::move(c)); }
    Recorded& Newest() { return frame_.back(); }
    const std::vector<Recorded>& records() const { return frame_; }
    // A record of this frame reads `resource`.
    bool Uses(const void* resource) const;
    // What this frame recorded so far, to be issued whole: the rest of the frame goes out as it
    // comes, and the back buffer no longer holds the last frame as recorded. Empty: nothing.
    std::vector<Recorded> TakeToIssue();
    // The back buffer no longer holds the last frame as recorded.
    void LastNotShown() { lastShown_ = false; }
    // This frame draws nothing (a lost device).
    void DropFrame() {
        frame_.clear();
        lastShown_ = false;
    }
    // Both frames forgotten (a new back buffer).
    void Forget() {
        frame_.clear();
        last_.clear();
        lastShown_ = false;
        issued_ = false;
    }

    // ---- The frame at Present ----
    // True when this frame's records are yet to be drawn; else (drawn as it came, or nothing
    // drawn: an empty frame leaves the back buffer as it was, and is a repaint) the frame is over,
    // changed anywhere.
    bool StartFinish();
    // The boxes this frame differs from the last one in, and their area; false when it is to be
    // drawn whole, in a back buffer of `fullArea` pixels. Leaves the device's states as
    // `painter` leaves them.
    bool FrameDamage(Painter& painter, uint64_t fullArea, std::vector<Rect>& damage, uint64_t& area);
    // The frame drawn as StartFinish found it: whole, or only inside `damage` (null: whole). It
    // becomes the last frame, which the back buffer holds.
    void Finish(std::vector<Rect>* damage);
    // What the frame shown last changed, in boxes; null when it may have changed anywhere.
    const std::vector<Rect>* Damage() const { return damageWhole_ ? nullptr : &damage_; }

    // ---- Drawing records again ----
    // The frame's records drawn again, inside each of `parts` in turn when given. Under the
    // frame's last cover only depth is drawn: the colour there is painted over.
    void ReplayFrame(Painter& painter, const std::vector<Recorded>& frame,
                     const std::vector<Rect>* parts = nullptr);
    // While a frame is drawn again in part: where. Exchanged for a draw that must go whole.
    const Rect* scissor() const { return scissor_; }
    const Rect* ExchangeScissor(const Rect* scissor) { return std::exchange(scissor_, scissor); }
    // No draw of the frame tests depth.
    static bool TestsNoDepth(const std::vector<Recorded>& frame);

private:
    static bool Same(const Recorded& a, const Recorded& b);
    // Where `a` (this frame's) and `b` (the last frame's), which differ, draw differently.
    static std::vector<Rect> ChangedBoxes(const Painter& painter, const Recorded& a, const Recorded& b);
    void ReplayRecords(Painter& painter, const std::vector<Recorded>& frame, size_t cover, bool coverCopied);

    std::vector<Recorded> frame_, last_;
    bool lastShown_ = false;  // last_ is what the back buffer holds
    // The pixels of the back buffer the frame shown last changed, unless it may have changed anywhere.
    std::vector<Rect> damage_;
    bool damageWhole_ = true;
    bool issued_ = false;            // this frame's commands went out as they came
    const Rect* scissor_ = nullptr;  // while a frame is drawn again in part: where
};

}  // namespace platform::gpu
