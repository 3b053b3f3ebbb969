#pragma once
// Component: the base of every interface widget, a movie that is its own event handler, can be
// enabled or disabled, can hold its container's keyboard focus and shows its visual state as a
// frame of its timeline (0 normal, 1 hover, 2 pressed or disabled). Container: a component that
// holds components, wires the widgets that start inside it to its own listener interfaces,
// keeps one focus holder and one radio group, and by default eats the mouse so nothing below
// it receives pointer events.
//
// The container's lists name components that belong to the scene (they are child movies), so
// each entry keeps the component's handle beside its pointer and is used only while the handle
// still resolves to it: a component removed without its removal handler (its handlers cleared
// first) is simply skipped and dropped.

#include "engine/scene/InstanceMovie.h"

#include <cstdint>
#include <vector>

namespace ZelvEngine {

class Button;
class CheckBox;
class Container;
class ISlider;
class RadioButton;

class ButtonListener {
public:
    virtual ~ButtonListener() = default;
    virtual void OnButtonClick(Button* button) = 0;
};

class CheckBoxListener {
public:
    virtual ~CheckBoxListener() = default;
    virtual void OnCheckBoxChanged(CheckBox* checkBox) = 0;
};

class RadioButtonListener {
public:
    virtual ~RadioButtonListener() = default;
    virtual void OnRadioButtonSelected(RadioButton* radioButton) = 0;
};

class SliderListener {
public:
    virtual ~SliderListener() = default;
    virtual void OnSliderChanged(ISlider* slider) = 0;
};

class FocusListener {
public:
    virtual ~FocusListener() = default;
    virtual void OnFocusChanged(bool focused) = 0;
};

// What a container's radio group needs of its members (radio buttons implement it).
class RadioGroupMember {
public:
    virtual ~RadioGroupMember() = default;
    virtual void SetChecked(bool on) = 0;
    virtual bool IsChecked() const = 0;
    // The member's position in its group, given when it joins.
    virtual void SetGroupIndex(int32_t index) = 0;
};

class Component : public Instance_Movie, public IInstanceEventHandler, public FocusListener {
    ZELV_DECLARE_RINSTANCECLASS(Component)

    Component() = default;

    // ---- script ----
    ZELV_DECLARE_SCRIPT_CLASS(Component)

    // A recursive play or stop of an ancestor leaves a component's timeline (and everything
    // below it) alone.
    void SetPlayingRecursive(bool /*on*/) override {}

    // Enabled flag and input flag together. Enabling shows frame 1 when the pointer is over the
    // component (half-open: 0 <= x < width, 0 <= y < height in its own space), else 0, and hides
    // a "disable_mask" child; disabling shows that mask and frame 0, or frame 2 without a mask.
    virtual void SetEnabled(bool on);
    // Stores the state and shows frame number state when the movie has that many frames.
    virtual void SetVisualState(int32_t state);
    virtual void PerformClick(int32_t /*button*/) {}
    // The direct parent when it is a Container, else null.
    virtual Container* GetParentContainer() const;
    // Called by the container the component joins: widgets that report to a listener take the
    // container as their listener here (replacing the one they had), radio buttons also join
    // its radio group.
    virtual void OnJoinContainer(Container& /*container*/) {}

    bool GetEnabled() const { return m_enabled; }
    bool IsFocused() const { return m_focused; }
    int32_t GetVisualState() const { return m_visualState; }
    Container* GetStoredParentContainer() const { return m_parentContainer; }

    // ---- IInstanceEventHandler ----
    bool IsEatingMouse(const Handle_IMovie& /*movie*/) override { return false; }
    // Joins the parent container, then shows state 0 and enables itself (input on, hover state
    // from the pointer).
    void OnStart(const Handle_IMovie& movie) override;
    // Leaves the parent container.
    void OnRemoved(const Handle_IMovie& movie) override;

    // ---- FocusListener ----
    void OnFocusChanged(bool focused) override { m_focused = focused; }

protected:
    bool m_enabled = true;
    bool m_focused = false;
    // The parent when it is a container; set at start and removal. Not owned.
    Container* m_parentContainer = nullptr;
    int32_t m_visualState = 0;
};

class Container : public Component,
                  public ButtonListener,
                  public CheckBoxListener,
                  public RadioButtonListener,
                  public SliderListener {
    ZELV_DECLARE_RINSTANCECLASS(Container)

    Container() = default;

    ZELV_DECLARE_SCRIPT_CLASS(Container)

    // Movie initialisation, then: no focus holder, enabled, focus not taken, eats the mouse (the
    // modal flag: the movie's eats-mouse flag), its own event handler.
    void Init(const WString& name) override;

    // Appends the component (no duplicate check) and lets it wire itself to this container.
    void AddComponent(Component* component);
    // Removes the first equal entry; a removed focus holder stops being the holder (without a
    // call: it is on its way out) and a removed radio member leaves the group (the others keep
    // their indices).
    void RemoveComponent(Component* component);
    // The first live component of that exact instance name, or null.
    Component* FindComponent(WStringView name) const;
    // The member's index becomes the group size; it is appended.
    void AddToRadioGroup(RadioGroupMember* member, Component* component);
    // Unchecks every checked member in group order, then checks the chosen one.
    void SelectRadioButton(RadioGroupMember* member);
    // Null does nothing. Otherwise the holder gets false, the argument becomes the holder and
    // gets true (also when it already held the focus), then OnFocusTaken.
    virtual void SetFocus(Component* component);
    // The holder gets false and is forgotten; then up the chain of parent containers (false)
    // or down through every component that is a container (true).
    void ClearFocus(bool downward);
    // Clears the parent chain's focus and every descendant container's, then marks the focus
    // taken for this click.
    void OnFocusTaken();

    Component* GetFocusedComponent() const;
    bool GetFocusTaken() const { return m_focusTaken; }
    // The live components in start order.
    std::vector<Component*> GetComponents() const;
    // The live radio members in group order.
    std::vector<RadioGroupMember*> GetRadioGroup() const;
    size_t GetRadioGroupSize() const { return m_radioGroup.size(); }

    // ---- IInstanceEventHandler ----
    bool IsEatingMouse(const Handle_IMovie& /*movie*/) override { return GetEatingMouse(); }
    // A left press on an enabled container clears the focus up the chain unless a component
    // took it during this click; the taken mark is reset either way.
    void OnMouseDown(const Handle_IMovie& movie, int32_t button) override;

    // ---- listeners: nothing here ----
    void OnButtonClick(Button* /*button*/) override {}
    void OnCheckBoxChanged(CheckBox* /*checkBox*/) override {}
    void OnRadioButtonSelected(RadioButton* /*radioButton*/) override {}
    void OnSliderChanged(ISlider* /*slider*/) override {}

protected:
    struct Entry {
        Component* component;  // not owned: a child movie of the scene
        Handle_IMovie handle;  // the component is used only while this resolves to it
        bool IsLive() const { return component && handle.Get() == component; }
    };
    struct RadioEntry {
        RadioGroupMember* member;  // not owned
        Entry entry;
    };

    std::vector<RadioEntry> m_radioGroup;
    std::vector<Entry> m_components;
    Entry m_focused{nullptr, Handle_IMovie{}};
    bool m_focusTaken = false;
};

}  // namespace ZelvEngine
