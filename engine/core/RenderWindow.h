#pragma once
// The engine's one top-level window and its message map. Every message of the window reaches
// ProcessWindowMessage (as platform::os::Message values, so tests can feed synthetic ones) and
// is handled under the engine lock, so input never interleaves with a tick.

#include "platform/os/Messages.h"
#include "platform/os/NativeWindow.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ZelvEngine {

class EngineManager;

class RenderWindow {
public:
    explicit RenderWindow(EngineManager& owner);
    // Destroys the window (WM_DESTROY reaches the map first).
    virtual ~RenderWindow();
    RenderWindow(const RenderWindow&) = delete;
    RenderWindow& operator=(const RenderWindow&) = delete;

    // Creates the window through the engine's platform and places it (WM_CREATE). False when
    // the window system refuses.
    bool Create(const platform::os::WindowDesc& desc);
    // Test hook: binds an already made window and runs the WM_CREATE placement.
    void Attach(std::unique_ptr<platform::os::NativeWindow> window);

    // The message map. Returns true when handled; result is the answer to the system. A non-zero
    // map id is never handled.
    virtual bool ProcessWindowMessage(const platform::os::Message& msg, int64_t& result, uint32_t mapId = 0);

    // Default placement: centred in the work area of the first usable monitor (at least
    // 800 x 600; the primary first), measured from the screen origin. False when no monitor
    // qualifies.
    bool GetCenteredWindowPos(int32_t& x, int32_t& y) const;

    platform::os::NativeWindow* Native() const { return m_handle.get(); }
    bool HasFrame() const;

    bool CtrlRightClick() const { return m_ctrlRightClick; }
    int32_t CaptureCount() const { return m_captureCount; }
    bool TrackingLeave() const { return m_trackingLeave; }
    bool Active() const { return m_active; }

private:
    void InitialPlacement();
    void ButtonDown(int32_t button, uint32_t flags);
    void ButtonUp(int32_t button, uint32_t flags);
    void ReleaseCapture();
    bool CloseRequest();

    EngineManager& m_owner;
    std::unique_ptr<platform::os::NativeWindow> m_handle;
    bool m_ctrlRightClick = false;
    int32_t m_captureCount = 0;
    bool m_trackingLeave = false;
    bool m_active = false;
    bool m_createSeen = false;  // WM_CREATE arrived before the window object was bound
};

}  // namespace ZelvEngine
