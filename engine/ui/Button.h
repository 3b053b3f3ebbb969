#pragma once
// The clickable widgets: Button, CheckBox and RadioButton. Each takes its look from its
// definition (the frames show the visual states 0 normal, 1 hover, 2 pressed; an optional
// "_check" child shows the checked mark, else checked widgets show frame state + 3), is its own
// event handler, reports to one listener (its container unless game code sets another after
// the start) and plays the named sound events of its definition. Only the left button (0)
// operates them.

#include "engine/ui/Component.h"

namespace ZelvEngine {

// Pointer handlers shared by the clickable widgets (and the text field's enter).
namespace widget {
// Enabled: hover state.
void OnMouseEnter(Component& c);
// Enabled and hovering: normal state (a pressed widget keeps its state while the pointer is away).
void OnMouseLeave(Component& c);
// Enabled, left button: normal state.
void OnMouseUpOutside(Component& c, int32_t button);
}  // namespace widget

// A widget that takes hover from the pointer: the three pointer handlers above as its own.
class ClickableComponent : public Component {
public:
    void OnMouseEnter(const Handle_IMovie&) override { widget::OnMouseEnter(*this); }
    void OnMouseLeave(const Handle_IMovie&) override { widget::OnMouseLeave(*this); }
    void OnMouseUpOutside(const Handle_IMovie&, int32_t button) override {
        widget::OnMouseUpOutside(*this, button);
    }
};

class Button : public ClickableComponent {
    ZELV_DECLARE_RINSTANCECLASS(Button)

    static constexpr uint32_t kKeyEnter = 13;
    static constexpr uint32_t kKeyEscape = 27;

    Button() = default;

    ZELV_DECLARE_SCRIPT_CLASS(Button)

    // Movie initialisation; no listener; neither OK nor cancel; enabled; its own event handler.
    void Init(const WString& name) override;

    void SetListener(ButtonListener* listener) { m_listener = listener; }
    ButtonListener* GetListener() const { return m_listener; }
    bool IsOkButton() const { return m_isOk; }
    bool IsCancelButton() const { return m_isCancel; }

    void OnJoinContainer(Container& container) override { m_listener = &container; }

    // ---- IInstanceEventHandler ----
    // Joins the container; "okButton" and "cancelButton" become global key handlers.
    void OnStart(const Handle_IMovie& movie) override;
    // Enter on an OK button, Escape on a cancel button, while the button's container is the
    // topmost modal screen (no container and no modal screen count as the same): pressed state,
    // then the button's own release, which clicks it when it is enabled.
    void OnKeyDown(const Handle_IMovie& movie, uint32_t key) override;
    void OnMouseDown(const Handle_IMovie& movie, int32_t button) override;
    // The click: a left release over the pressed button shows hover, tells the listener and
    // plays "bttn_click".
    void OnMouseUp(const Handle_IMovie& movie, int32_t button) override;

private:
    ButtonListener* m_listener = nullptr;  // not owned
    bool m_isOk = false;
    bool m_isCancel = false;
};

// What check boxes and radio buttons share: the checked flag and its look.
class CheckableComponent : public ClickableComponent {
public:
    bool IsCheckedFlag() const { return m_checked; }
    // Frame = state, or state + 3 while checked without a "_check" child; frames the movie lacks
    // are not shown.
    void SetVisualState(int32_t state) override;

protected:
    // Stores the flag, shows or hides a live check mark and applies the visual state again.
    void ApplyChecked(bool on);
    void FindCheckMark() { m_check = FindChildByPath(u"_check").AsMovie(); }

    bool m_checked = false;
    Handle_IMovie m_check;
};

class CheckBox : public CheckableComponent {
    ZELV_DECLARE_RINSTANCECLASS(CheckBox)

    CheckBox() = default;

    ZELV_DECLARE_SCRIPT_CLASS(CheckBox)

    void Init(const WString& name) override;

    // Nobody is told.
    void SetChecked(bool on) { ApplyChecked(on); }
    bool IsChecked() const { return m_checked; }
    void SetListener(CheckBoxListener* listener) { m_listener = listener; }
    CheckBoxListener* GetListener() const { return m_listener; }

    void OnJoinContainer(Container& container) override { m_listener = &container; }

    // ---- IInstanceEventHandler ----
    // Finds "_check", joins the container and starts unchecked.
    void OnStart(const Handle_IMovie& movie) override;
    // A left release over it in the hover state toggles it, tells the listener, plays "cb_click".
    void OnMouseUp(const Handle_IMovie& movie, int32_t button) override;

private:
    CheckBoxListener* m_listener = nullptr;  // not owned
};

class RadioButton : public CheckableComponent, public RadioGroupMember {
    ZELV_DECLARE_RINSTANCECLASS(RadioButton)

    RadioButton() = default;

    ZELV_DECLARE_SCRIPT_CLASS(RadioButton)

    void Init(const WString& name) override;

    // ---- RadioGroupMember ----
    void SetChecked(bool on) override { ApplyChecked(on); }
    bool IsChecked() const override { return m_checked; }
    void SetGroupIndex(int32_t index) override { m_groupIndex = index; }

    int32_t GetGroupIndex() const { return m_groupIndex; }
    void SetListener(RadioButtonListener* listener) { m_listener = listener; }
    RadioButtonListener* GetListener() const { return m_listener; }

    // Takes the container as listener and joins its radio group.
    void OnJoinContainer(Container& container) override;
    // Chooses it without the pointer: pressed state, its own release, then the state it had.
    void PerformClick(int32_t button) override;

    // ---- IInstanceEventHandler ----
    void OnStart(const Handle_IMovie& movie) override;
    void OnMouseDown(const Handle_IMovie& movie, int32_t button) override;
    // A left release over it while pressed and unchecked: hover state, the listener (still
    // unchecked), the container's selection, then "rb_click".
    void OnMouseUp(const Handle_IMovie& movie, int32_t button) override;

private:
    RadioButtonListener* m_listener = nullptr;  // not owned
    int32_t m_groupIndex = 0;
};

}  // namespace ZelvEngine
