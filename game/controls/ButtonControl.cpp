/*
 * Pointer and key events pass one gate, m_enabled, and then run in a fixed order: label and sound
 * where the event has them, the engine button's own handling, and last the event for subscribers.
 * Key clicks join the same path by setting the visual state and calling OnMouseUp, so they end in
 * the same base handler and up event. Init leaves the control disabled, so it ignores input until
 * it is enabled.
 */
#include "game/controls/ButtonControl.h"

#include "game/core/GameServices.h"

using namespace ZelvEngine;

GAME_DEFINE_CLASS(CButtonControl, Button)

bool IsPointInInstance(Instance_Base* instance, float x, float y) {
    if (!instance) return false;
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    instance->GetBounds(left, top, right, bottom);
    return left <= x && x <= right && top <= y && y <= bottom;
}

void CButtonControl::Init(const WString& name) {
    Button::Init(name);
    m_labelsEnabled = true;
    m_enabled = false;
}

bool CButtonControl::PlayLabel(WStringView label) {
    // The flag is tested first, so with labels off the frame is not even looked up and the
    // timeline stays where it was.
    if (!m_labelsEnabled || !SetFrameFromLabel(label)) return false;
    SetPlaying(true);
    return true;
}

void CButtonControl::PlaySound(int32_t kind) {
    if (kind == 1)
        PlaySoundEffect(u"button_enter", false);
    else if (kind == 2)
        PlaySoundEffect(u"button_click", false);
}

void CButtonControl::SetEnabled(bool on) {
    Component::SetEnabled(on);
    const bool played = !on && PlayLabel(u"disabled");
    // PlayLabel also returns false when labels are off, so the flag is tested again to leave the
    // frame alone in that case.
    if (!played && m_labelsEnabled) {
        SetFrame(0);
        SetPlaying(false);
    }
}

void CButtonControl::OnStart(const Handle_IMovie& movie) {
    Button::OnStart(movie);
    AddAsGlobalHandler();
    if (!m_enabled) return;
    const Vector2 p = CursorInRoot(*this);
    if (IsPointInInstance(this, p.x, p.y)) {
        // A cursor already lying on the button changes the look only: no hover sound is played and
        // no enter event fires.
        SetVisualState(1);
        PlayLabel(u"over");
    }
}

void CButtonControl::PressAsClick() {
    SetVisualState(2);
    // OnMouseUp returns at once while the button is disabled, so then only the stored visual state
    // changes.
    OnMouseUp(GetHandle(), kMouseLeft);
}

void CButtonControl::OnKeyDown(const Handle_IMovie& movie, uint32_t key) {
    if (!m_enabled) return;
    if ((key == kKeyEscape && IsCancelButton()) || (key == kKeyEnter && IsOkButton())) {
        SetVisualState(2);
        OnMouseUp(movie, kMouseLeft);
    }
}

void CButtonControl::OnMouseEnter(const Handle_IMovie& movie) {
    if (!m_enabled) return;
    PlayLabel(u"over");
    PlaySound(1);
    Button::OnMouseEnter(movie);
    m_enterEvent.Fire(movie);
}

void CButtonControl::OnMouseLeave(const Handle_IMovie& movie) {
    if (!m_enabled) return;
    PlayLabel(u"leave");
    Button::OnMouseLeave(movie);
    m_leaveEvent.Fire(movie);
}

void CButtonControl::OnMouseDown(const Handle_IMovie& movie, int32_t button) {
    if (button != kMouseLeft || !m_enabled) return;
    PlayLabel(u"down");
    PlaySound(2);
    Button::OnMouseDown(movie, button);
    m_downEvent.Fire(movie, kMouseLeft);
}

void CButtonControl::OnMouseUp(const Handle_IMovie& movie, int32_t button) {
    if (button != kMouseLeft || !m_enabled) return;
    // The listener may close the screen: the control is only detached then, so the event
    // below still reaches a live object.
    Button::OnMouseUp(movie, button);
    m_upEvent.Fire(movie, kMouseLeft);
}

void CButtonControl::OnMouseUpOutside(const Handle_IMovie& movie, int32_t button) {
    if (button != kMouseLeft || !m_enabled) return;
    Button::OnMouseUpOutside(movie, button);
    m_upOutsideEvent.Fire(movie, kMouseLeft);
}

void CButtonControl::OnMouseOver(const Handle_IMovie& movie) {
    if (m_enabled) m_overEvent.Fire(movie);
}
