#pragma once
// CButtonControl: the game's button. The engine button logic keeps its visual state, but the
// look comes only from the timeline labels "over", "down", "leave" and "disabled"; it plays the
// game's hover and click sounds and lets any object subscribe to its pointer events.
//
// IsPointInInstance: the inclusive hit test of a global point against an instance's global
// bounds, used wherever the game tests the cursor against a movie.

#include "engine/ui/Button.h"
#include "framework/Delegate.h"
#include "game/core/GameClass.h"
#include "game/core/SceneRoots.h"

#include <string>

// Mouse button numbers as the events carry them; the controls report only the left one.
enum MouseButtons : int32_t { kMouseLeft = 0, kMouseRight = 1, kMouseMiddle = 2 };

// True when left <= x <= right and top <= y <= bottom of the instance's global bounds; false
// for a null instance.
bool IsPointInInstance(ZelvEngine::Instance_Base* instance, float x, float y);

class CButtonControl : public ZelvEngine::Button {
    GAME_DECLARE_CLASS(CButtonControl)

    using HandleEvent = QZ::CEvent1<ZelvEngine::Handle_IMovie>;
    using ButtonEvent = QZ::CEvent2<ZelvEngine::Handle_IMovie, MouseButtons>;

    CButtonControl() = default;

    // The engine button's initialisation, then disabled until the start event.
    void Init(const ZelvEngine::WString& name) override;
    // Disabling plays "disabled"; without it (or when enabling) the control shows frame 0,
    // stopped. With labels disabled the frame is left alone.
    void SetEnabled(bool on) override;
    // Stored only: the frames never show the state.
    void SetVisualState(int32_t state) override { m_visualState = state; }
    // Jumps to the label and plays; false (and nothing done) with labels disabled or no label.
    virtual bool PlayLabel(ZelvEngine::WStringView label);
    // 1 "button_enter", 2 "button_click", anything else nothing.
    virtual void PlaySound(int32_t kind);
    // Pressed, then released over it: a click by a key (labels, sound and the listener as a
    // press gives).
    void PressAsClick();

    void SetLabelsEnabled(bool on) { m_labelsEnabled = on; }
    bool GetLabelsEnabled() const { return m_labelsEnabled; }

    HandleEvent& MouseEnterEvent() { return m_enterEvent; }
    HandleEvent& MouseLeaveEvent() { return m_leaveEvent; }
    HandleEvent& MouseOverEvent() { return m_overEvent; }
    ButtonEvent& MouseDownEvent() { return m_downEvent; }
    ButtonEvent& MouseUpEvent() { return m_upEvent; }
    ButtonEvent& MouseUpOutsideEvent() { return m_upOutsideEvent; }

    // ---- IInstanceEventHandler ----
    // Escape on the cancel button or Enter on the OK button clicks it, whichever screen is on top.
    void OnKeyDown(const ZelvEngine::Handle_IMovie& movie, uint32_t key) override;
    // The engine start, then a global key handler; "over" when the cursor already lies on it.
    void OnStart(const ZelvEngine::Handle_IMovie& movie) override;
    void OnMouseDown(const ZelvEngine::Handle_IMovie& movie, int32_t button) override;
    void OnMouseEnter(const ZelvEngine::Handle_IMovie& movie) override;
    void OnMouseLeave(const ZelvEngine::Handle_IMovie& movie) override;
    void OnMouseUp(const ZelvEngine::Handle_IMovie& movie, int32_t button) override;
    void OnMouseUpOutside(const ZelvEngine::Handle_IMovie& movie, int32_t button) override;
    void OnMouseOver(const ZelvEngine::Handle_IMovie& movie) override;

private:
    bool m_labelsEnabled = true;
    HandleEvent m_enterEvent;
    HandleEvent m_leaveEvent;
    HandleEvent m_overEvent;
    ButtonEvent m_downEvent;
    ButtonEvent m_upEvent;
    ButtonEvent m_upOutsideEvent;
};
