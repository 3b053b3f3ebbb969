/*
 * Runs pointer and key input through a small state machine kept in the visual state. Hover sets 1,
 * a left press moves buttons and unchecked radio buttons on to 2, and a release acts only from the
 * state its widget expects. Starting a widget goes through Component::OnStart, which joins the
 * container and thereby sets the listener, so the start handlers do their own work around that
 * call. Check boxes and radio buttons pass each change of their flag through ApplyChecked, which
 * also redraws the current state.
 */
#include "engine/ui/Button.h"

#include "engine/script/LuaBinding.h"
#include "engine/ui/Screen.h"

namespace ZelvEngine {

ZELV_DEFINE_RINSTANCECLASS(Button, Component, ZELV_FACTORY(Button), u"Button", &Button::BindScriptClass)
ZELV_DEFINE_RINSTANCECLASS(CheckBox, Component, ZELV_FACTORY(CheckBox), u"CheckBox",
                           &CheckBox::BindScriptClass)
ZELV_DEFINE_RINSTANCECLASS(RadioButton, Component, ZELV_FACTORY(RadioButton), u"RadioButton",
                           &RadioButton::BindScriptClass)

namespace {

constexpr int32_t kLeft = 0;

}  // namespace

// ---- shared pointer handlers ----

namespace widget {

void OnMouseEnter(Component& c) {
    if (c.GetEnabled()) c.SetVisualState(1);
}

void OnMouseLeave(Component& c) {
    // State 2 is left alone, so a pressed widget is reset by OnMouseUpOutside instead.
    if (c.GetEnabled() && c.GetVisualState() == 1) c.SetVisualState(0);
}

void OnMouseUpOutside(Component& c, int32_t button) {
    if (c.GetEnabled() && button == kLeft) c.SetVisualState(0);
}

}  // namespace widget

// ---- Button ----

void Button::BindScriptClass() { lua::BindPlainClass<Button, Component>(); }

void Button::CreateScriptTable(const char* className) { lua::CreateScriptTableFor<Button>(this, className); }

void Button::Init(const WString& name) {
    Component::Init(name);
    m_listener = nullptr;
    m_isOk = false;
    m_isCancel = false;
    m_enabled = true;
    SetEventHandler(this);
}

void Button::OnStart(const Handle_IMovie& movie) {
    Component::OnStart(movie);
    // The roles are read from the name once, here, and OnKeyDown later goes by the flags.
    m_isOk = GetName() == u"okButton";
    m_isCancel = GetName() == u"cancelButton";
    if (m_isOk || m_isCancel) AddAsGlobalHandler();
}

void Button::OnKeyDown(const Handle_IMovie& movie, uint32_t key) {
    if (key != kKeyEscape && key != kKeyEnter) return;
    _ScreenMgr* screens = _ScreenMgr::Instance();
    Screen* top = screens ? screens->GetTopModalScreen() : nullptr;
    if (static_cast<Container*>(top) != GetParentContainer()) return;
    if ((m_isCancel && key == kKeyEscape) || (m_isOk && key == kKeyEnter)) {
        // OnMouseUp accepts nothing but state 2, so the key press has to set it first.
        SetVisualState(2);
        OnMouseUp(movie, kLeft);
    }
}

void Button::OnMouseDown(const Handle_IMovie& /*movie*/, int32_t button) {
    if (m_enabled && button == kLeft && m_visualState == 1) SetVisualState(2);
}

void Button::OnMouseUp(const Handle_IMovie& /*movie*/, int32_t button) {
    if (!m_enabled || button != kLeft || m_visualState != 2) return;
    // The state changes before the listener runs, so a state the listener sets, for instance by
    // disabling the button, is not overwritten.
    SetVisualState(1);
    // A listener that removes the button only detaches it: it is deleted on a later update.
    if (m_listener) m_listener->OnButtonClick(this);
    PlaySoundEvent(u"bttn_click");
}

// ---- CheckableComponent ----

void CheckableComponent::SetVisualState(int32_t state) {
    m_visualState = state;
    // A checked widget in state 1 without a mark asks for frame 4; a movie of three frames keeps
    // the frame it has, while m_visualState still holds 1 for the handlers.
    const int32_t frame = (m_checked && !m_check.Get()) ? state + 3 : state;
    if (frame >= 0 && static_cast<uint32_t>(frame) < GetNumFrames()) SetFrame(static_cast<uint32_t>(frame));
}

void CheckableComponent::ApplyChecked(bool on) {
    m_checked = on;
    if (Instance_Base* mark = m_check.Get()) mark->SetVisible(on);
    // The flag can change the frame for the same state: unchecking in state 1 without a mark goes
    // from frame 4 to 1.
    SetVisualState(m_visualState);
}

// ---- CheckBox ----

void CheckBox::BindScriptClass() { lua::BindPlainClass<CheckBox, Component>(); }

void CheckBox::CreateScriptTable(const char* className) {
    lua::CreateScriptTableFor<CheckBox>(this, className);
}

void CheckBox::Init(const WString& name) {
    Component::Init(name);
    m_listener = nullptr;
    m_enabled = true;
    m_checked = false;
    SetEventHandler(this);
}

void CheckBox::OnStart(const Handle_IMovie& movie) {
    // The mark must be known before SetChecked(false) below, which hides it.
    FindCheckMark();
    Component::OnStart(movie);
    SetChecked(false);
}

void CheckBox::OnMouseUp(const Handle_IMovie& /*movie*/, int32_t button) {
    // No press handler here sets state 2, so the release is tested against hover.
    if (!m_enabled || button != kLeft || m_visualState != 1) return;
    // Toggled first, so the listener reads the new value.
    SetChecked(!m_checked);
    if (m_listener) m_listener->OnCheckBoxChanged(this);
    PlaySoundEvent(u"cb_click");
}

// ---- RadioButton ----

void RadioButton::BindScriptClass() { lua::BindPlainClass<RadioButton, Component>(); }

void RadioButton::CreateScriptTable(const char* className) {
    lua::CreateScriptTableFor<RadioButton>(this, className);
}

void RadioButton::Init(const WString& name) {
    Component::Init(name);
    m_listener = nullptr;
    m_enabled = true;
    m_checked = false;
    SetEventHandler(this);
}

void RadioButton::OnJoinContainer(Container& container) {
    m_listener = &container;
    // Passed once as group member and once as component, whose handle tells whether the entry is
    // live.
    container.AddToRadioGroup(this, this);
}

void RadioButton::OnStart(const Handle_IMovie& movie) {
    FindCheckMark();
    Component::OnStart(movie);
    SetChecked(false);
}

void RadioButton::OnMouseDown(const Handle_IMovie& /*movie*/, int32_t button) {
    // A checked radio button ignores the press, so clicking it again cannot uncheck it.
    if (m_enabled && button == kLeft && !m_checked && m_visualState == 1) SetVisualState(2);
}

void RadioButton::OnMouseUp(const Handle_IMovie& /*movie*/, int32_t button) {
    if (!m_enabled || button != kLeft || m_checked || m_visualState != 2) return;
    SetVisualState(1);
    // At this point the previous choice is still checked; the container switches both afterwards.
    if (m_listener) m_listener->OnRadioButtonSelected(this);
    if (Container* container = GetParentContainer()) container->SelectRadioButton(this);
    PlaySoundEvent(u"rb_click");
}

void RadioButton::PerformClick(int32_t button) {
    // OnMouseUp leaves state 1 after a click, so the old state is put back: from 0 it runs 2, 1,
    // 0, and the last step shows frame 3 if the button is now checked without a mark.
    const int32_t state = m_visualState;
    SetVisualState(2);
    OnMouseUp(GetHandle(), button);
    SetVisualState(state);
}

}  // namespace ZelvEngine
