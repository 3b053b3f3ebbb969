/*
 * Turns mouse input on a slider into a percentage and a handle position. A left press starts the
 * drag, the update reads the pointer and passes a clamped percentage to SetValue, and the release
 * ends the drag and may notify the listener. ISlider holds that path, while Slider and VSlider
 * supply the axis to measure and move along. The handle must be found before measuring, since
 * later conversions rest on both lengths.
 */
#include "engine/ui/Slider.h"

#include "engine/script/LuaBinding.h"

namespace ZelvEngine {

ZELV_DEFINE_RINSTANCECLASS(Slider, Component, ZELV_FACTORY(Slider), u"Slider", &Slider::BindScriptClass)
ZELV_DEFINE_RINSTANCECLASS(VSlider, Component, ZELV_FACTORY(VSlider), u"VSlider", &VSlider::BindScriptClass)

namespace {

constexpr int32_t kLeft = 0;

}  // namespace

// ---- ISlider ----

void ISlider::Init(const WString& name) {
    Component::Init(name);
    m_listener = nullptr;
    m_value = 0.0f;
    m_trackLength = 0.0f;
    m_handleLength = 0.0f;
    m_enabled = true;
    m_dragging = false;
    SetEventHandler(this);
}

void ISlider::SetValue(float value) {
    // NaN fails this test too. Positions scale with the range, not the track: a track of 210 and a
    // handle of 10 leave 200, so 25 percent puts the handle at 50.
    if (!(value >= 0.0f && value <= 100.0f)) return;
    m_value = value;
    // Without a range the handle has nowhere to go but the start.
    const float range = Range();
    SetHandlePosition(range > 0.0f ? value * range / 100.0f : 0.0f);
}

void ISlider::SetVisualState(int32_t state) {
    // Kept even when the handle lacks such a frame, because the mouse handlers decide by it.
    m_visualState = state;
    Instance_Base* handle = m_handle.Get();
    auto* movie = m_handle.GetMovie();
    if (handle && movie && state >= 0 && static_cast<uint32_t>(state) < movie->GetNumFrames()) {
        movie->SetFrame(static_cast<uint32_t>(state));
    }
}

void ISlider::SetEnabled(bool on) {
    // A disabled slider hears no release, so a drag must not outlive the enabled state.
    if (!on) {
        m_dragging = false;
        m_pressed = false;
    }
    Component::SetEnabled(on);
}

void ISlider::OnStart(const Handle_IMovie& movie) {
    m_handle = FindChildByPath(u"_handle");
    Component::OnStart(movie);
    MeasureTrack();
    MeasureHandle();
    // Needs both lengths, and replaces a value set before the start.
    SetValue(0.0f);
}

void ISlider::OnMouseDown(const Handle_IMovie& /*movie*/, int32_t button) {
    if (!m_enabled || button != kLeft) return;
    m_dragging = true;
    // A press in another state still drags, but without the click sound and the pressed mark.
    if (m_visualState == 1) {
        m_pressed = true;
        SetVisualState(2);
        PlaySoundEvent(u"slider_click");
    }
}

void ISlider::OnMouseUp(const Handle_IMovie& /*movie*/, int32_t button) {
    if (button != kLeft) return;
    // Any left release ends the drag; only an enabled slider reports.
    m_dragging = false;
    m_pressed = false;
    if (!m_enabled || m_visualState != 2) return;
    SetVisualState(1);
    if (m_listener) m_listener->OnSliderChanged(this);
    PlaySoundEvent(u"slider_click");
}

void ISlider::OnMouseUpOutside(const Handle_IMovie& movie, int32_t button) {
    if (button != kLeft) return;
    if (m_enabled && m_pressed) {
        OnMouseUp(movie, kLeft);
        // The release has just set state 1, so state 0 must come after it.
        SetVisualState(0);
        return;
    }
    m_dragging = false;
    m_pressed = false;
}

void ISlider::OnMouseEnter(const Handle_IMovie& /*movie*/) {
    if (m_enabled && !m_pressed) SetVisualState(1);
}

void ISlider::OnMouseLeave(const Handle_IMovie& /*movie*/) {
    // While pressed, state 2 stays wherever the pointer goes; the release reports only from that
    // state.
    if (m_enabled && !m_pressed && m_visualState == 1) SetVisualState(0);
}

void ISlider::OnUpdate(const Handle_IMovie& /*movie*/) {
    if (!m_dragging) return;
    const float range = Range();
    if (!(range > 0.0f)) return;
    float p = GetPointerPosition();
    if (p > range) p = range;
    if (p < 0.0f) p = 0.0f;
    // With a range of 200, position 50 gives 25. The result is clamped again because SetValue
    // would drop a value that rounding pushed past 100; the negated test also turns NaN into 0.
    float value = p * 100.0f / range;
    if (value > 100.0f) value = 100.0f;
    if (!(value >= 0.0f)) value = 0.0f;
    SetValue(value);
}

// ---- Slider ----

void Slider::BindScriptClass() { lua::BindPlainClass<Slider, Component>(); }

void Slider::CreateScriptTable(const char* className) { lua::CreateScriptTableFor<Slider>(this, className); }

// Half the handle comes off so that its middle follows the pointer: x 70 with a handle of 20 gives
// 60.
float Slider::GetPointerPosition() { return GetLocalMousePosition().x - m_handleLength * 0.5f; }

void Slider::MeasureTrack() { m_trackLength = GetWidth(); }

void Slider::SetHandlePosition(float position) {
    if (Instance_Base* handle = m_handle.Get()) handle->SetX(position);
}

void Slider::MeasureHandle() {
    Instance_Base* handle = m_handle.Get();
    // Without a handle the range is the whole track, and dragging still changes the value.
    m_handleLength = handle ? handle->GetWidth() : 0.0f;
}

// ---- VSlider ----

void VSlider::BindScriptClass() { lua::BindPlainClass<VSlider, Component>(); }

void VSlider::CreateScriptTable(const char* className) {
    lua::CreateScriptTableFor<VSlider>(this, className);
}

float VSlider::GetPointerPosition() { return GetLocalMousePosition().y - m_handleLength * 0.5f; }

void VSlider::MeasureTrack() { m_trackLength = GetHeight(); }

void VSlider::SetHandlePosition(float position) {
    if (Instance_Base* handle = m_handle.Get()) handle->SetY(position);
}

void VSlider::MeasureHandle() {
    Instance_Base* handle = m_handle.Get();
    m_handleLength = handle ? handle->GetHeight() : 0.0f;
}

}  // namespace ZelvEngine
