#pragma once
// The console overlay's "Instance Tree" page: a developer browser of the scene graph from the
// root movie. It shows the selected instance, its children (23 a page, with buttons that move a
// child up or down in the draw order), the first image of its subtree and its render
// properties, which buttons toggle; and it has a tweak mode in which the arrow keys move,
// scale, rotate or resize the selected instance. Leaving tweak mode appends what changed to an
// XML record saved as "tweaks.xml" in the saved-games folder, so that the values can be carried
// back into the content.
//
// Everything is drawn immediate-mode on the page movie's canvas each Draw: rectangles, text
// lines of size 10 and hot rectangles whose codes are (kind, 0) and whose first value names
// what a press does. Handles are resolved against the owner's handle table only, so a handle
// kept from an interface that is gone resolves to nothing. Main thread only.

#include "engine/core/IConsoleOverlay.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace ZelvEngine {

class CRenderCanvas;
class Instance_Base;
class Instance_Movie;
class XmlNode;

// The tweakable values of one instance; the box is 0 x 0 unless it is a text instance.
struct TweakSnapshot {
    float x = 0.0f;
    float y = 0.0f;
    float scaleX = 0.0f;
    float scaleY = 0.0f;
    float rotation = 0.0f;  // radians
    int32_t width = 0;
    int32_t height = 0;

    bool operator==(const TweakSnapshot&) const = default;
};

class CConsoleOverlayInstanceTree : public IConsoleOverlay {
public:
    static constexpr uint32_t kChildrenPerPage = 23;
    static constexpr uint32_t kDimColor = 0xA0000000u;

    // Hot spot kinds (code 1; code 2 is always 0). Kinds 0 to 2 carry a draw-order index.
    enum HotKind : uint32_t {
        kHotSelectChild = 0,
        kHotChildUp = 1,
        kHotChildDown = 2,
        kHotButton = 3,
    };
    // Values of kind kHotButton.
    enum ButtonValue : uint32_t {
        kDimBackground = 0,
        kSelectParent = 1,
        kToggleVisible = 2,
        kToggleInput = 3,
        kCycleBlendMode = 4,
        kCycleMask = 5,
        kToggleMaskClear = 6,
        kToggleLocate = 7,
        kPreviousPage = 8,
        kNextPage = 9,
        kToggleTweak = 10,
        kCycleMoveStep = 11,
        kSnapToPixel = 12,
        kCycleScaleStep = 13,
        kResetScale = 14,
        kCycleRotationStep = 15,
        kResetRotation = 16,
        kToggleSizeStep = 17,
        kNextBookmark = 18,
    };
    enum Key : uint32_t { kKeyLeft = 37, kKeyUp = 38, kKeyRight = 39, kKeyDown = 40 };

    CConsoleOverlayInstanceTree();
    ~CConsoleOverlayInstanceTree() override;
    CConsoleOverlayInstanceTree(const CConsoleOverlayInstanceTree&) = delete;
    CConsoleOverlayInstanceTree& operator=(const CConsoleOverlayInstanceTree&) = delete;

    // The one page of the run.
    static CConsoleOverlayInstanceTree& Page();

    // "Instance Tree".
    WString GetName() const override;
    // Clears the page movie's canvas and draws the panels for the selected instance (a dead
    // selection falls back to the root; the root forces tweak mode off). Without a page canvas
    // only the selection is updated.
    void Draw(UserInterface& owner, const Handle_IMovie& pageMovie, const OverlayRect& rect) override;
    // A left press is always taken: the pointer is hit-tested against the page canvas's hot
    // spots and a spot of kind 0 to 3 (code 2 = 0) acts. Other buttons: false.
    bool OnMouseDown(UserInterface& owner, const Handle_IMovie& pageMovie, int32_t button, uint32_t flags,
                     uint32_t extra) override;
    // Tweak mode only: the arrow keys with Shift and Ctrl as the platform reports them held.
    bool OnKeyDown(UserInterface& owner, const Handle_IMovie& pageMovie, uint32_t key) override;

    // What a press on a hot spot of this kind and value does. The root is never hidden: the
    // console is drawn under it.
    void Press(UserInterface& owner, uint32_t kind, uint32_t value);
    // An arrow key in tweak mode with the given modifiers: no modifier moves, Shift scales, Ctrl
    // rotates (left and right only), Ctrl+Shift resizes a text box. False outside tweak mode,
    // for other keys and for Ctrl with up or down.
    bool OnTweakKey(UserInterface& owner, uint32_t key, bool shift, bool ctrl);

    // The values of an instance; all zero for a dead handle.
    static TweakSnapshot TakeSnapshot(const Handle_IMovie& instance);
    // end = the target's values now. Appends to document a "tweak" element (attributes
    // "instance" = path, "sourcedefinition" = definition name) with a child for each group
    // that differs between start and end ("position", "scale", "rotation", "size"), each with
    // "from" and "to". True when an element was appended. A dead target appends nothing: its
    // values would all read as zero.
    static bool WriteTweakRecord(const Handle_IMovie& target, const TweakSnapshot& start, TweakSnapshot& end,
                                 XmlNode& document);

    // ---- state ----
    const Handle_IMovie& GetCurrent() const { return m_current; }
    void SetCurrent(const Handle_IMovie& handle) { m_current = handle; }
    uint32_t GetListPage() const { return m_listPage; }
    bool GetDimBackground() const { return m_dimBackground; }
    bool GetLocate() const { return m_locate; }
    bool GetTweakMode() const { return m_tweakMode; }
    float GetMoveStep() const { return m_moveStep; }
    float GetScaleStep() const { return m_scaleStep; }
    float GetRotationStep() const { return m_rotationStep; }
    int32_t GetSizeStep() const { return m_sizeStep; }
    const Handle_IMovie& GetTweakTarget() const { return m_tweakTarget; }
    const TweakSnapshot& GetStartValues() const { return m_start; }
    const TweakSnapshot& GetEndValues() const { return m_end; }
    // Null until tweak mode was left once.
    const XmlNode* GetTweakDocument() const { return m_document.get(); }
    int32_t GetBookmarkIndex() const { return m_bookmarkIndex; }

    // The clock of the locate blink, in seconds (default: the frame clock's game time, 0
    // without one).
    void SetClock(std::function<double()> clock) { m_clock = std::move(clock); }

private:
    // The selection resolved in owner's table; a dead one falls back to the root.
    Instance_Base* Current(UserInterface& owner);
    void LeaveTweakMode(UserInterface& owner);
    void DrawCurrentPanel(CRenderCanvas& canvas, Instance_Base& current);
    void DrawChildPanel(CRenderCanvas& canvas, Instance_Base& current, const OverlayRect& rect);
    void DrawImagePanel(CRenderCanvas& canvas, Instance_Base& current);
    void DrawTweakPanel(CRenderCanvas& canvas);
    void DrawPropertiesPanel(CRenderCanvas& canvas, Instance_Base& current, const OverlayRect& rect);

    Handle_IMovie m_current;
    uint32_t m_listPage = 0;
    bool m_dimBackground = true;
    bool m_locate = false;
    bool m_tweakMode = false;
    float m_moveStep = 1.0f;
    float m_scaleStep = 1.0f;
    float m_rotationStep = 1.0f;  // degrees
    int32_t m_sizeStep = 1;
    Handle_IMovie m_tweakTarget;
    TweakSnapshot m_start;
    TweakSnapshot m_end;
    std::unique_ptr<XmlNode> m_document;  // root element "root"
    int32_t m_bookmarkIndex = 0;
    std::function<double()> m_clock;
};

}  // namespace ZelvEngine
