#pragma once
// A page of the console overlay: drawn over the scene on the canvas of its own page movie,
// given the presses that the overlay's tab hot spots do not take, and the keys of the overlay.
// Pages are single objects that live for the whole run; the console does not own them.
// Main thread only.

#include "engine/core/EngineString.h"
#include "engine/core/HandleTable.h"

#include <cstdint>

namespace ZelvEngine {

class UserInterface;

// The area a page draws in, in the page movie's space.
struct OverlayRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

class IConsoleOverlay {
public:
    virtual ~IConsoleOverlay() = default;

    // The page's title.
    virtual WString GetName() const = 0;
    // Draws the page afresh on the page movie's canvas.
    virtual void Draw(UserInterface& owner, const Handle_IMovie& pageMovie, const OverlayRect& rect) = 0;
    // A press (button 0 left, 1 right, 2 middle; flags the key-state bits of the message);
    // true when the page took it.
    virtual bool OnMouseDown(UserInterface& owner, const Handle_IMovie& pageMovie, int32_t button,
                             uint32_t flags, uint32_t extra) = 0;
    // A key (virtual-key code); true when the page took it.
    virtual bool OnKeyDown(UserInterface& owner, const Handle_IMovie& pageMovie, uint32_t key) = 0;
    // The page became the current one, or stopped being it.
    virtual void OnShow(UserInterface& /*owner*/, const Handle_IMovie& /*pageMovie*/) {}
    virtual void OnHide(UserInterface& /*owner*/, const Handle_IMovie& /*pageMovie*/) {}
};

// The overlay as the console sees it: the scene side (its movie, canvases and pages) lives
// with the user interface.
class IConsoleOverlayHost {
public:
    virtual ~IConsoleOverlayHost() = default;
    // The overlay movie is live and visible.
    virtual bool IsOpen() const = 0;
    // A press while open: tab hot spots switch pages, anything else goes to the current page.
    // True when taken.
    virtual bool OnMouseDown(int32_t button, uint32_t flags, uint32_t extra) = 0;
};

}  // namespace ZelvEngine
