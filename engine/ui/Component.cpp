/*
 * Ties widgets to their containers and moves keyboard focus through nested containers. A component
 * adds itself to its parent container when it starts and takes itself out when it is removed;
 * containers inherit this, so they appear in their parent's list and the downward focus walk can
 * find them. Lookups go through entries whose handle still resolves, and loops that call into
 * components work on copied lists, because such calls may change the originals.
 */
#include "engine/ui/Component.h"

#include "engine/script/LuaBinding.h"

#include <algorithm>

namespace ZelvEngine {

ZELV_DEFINE_RINSTANCECLASS(Component, Instance_Movie, ZELV_FACTORY(Component), u"Component",
                           &Component::BindScriptClass)
ZELV_DEFINE_RINSTANCECLASS(Container, Component, ZELV_FACTORY(Container), u"Container",
                           &Container::BindScriptClass)

// ---- Component ----

void Component::BindScriptClass() { lua::BindPlainClass<Component, Instance_Movie>(); }

void Component::CreateScriptTable(const char* className) {
    lua::CreateScriptTableFor<Component>(this, className);
}

Container* Component::GetParentContainer() const { return instance_cast<Container>(GetParent()); }

void Component::SetEnabled(bool on) {
    // An unchanged flag skips everything below, including the hover test; OnStart has to work
    // around this.
    if (on == m_enabled) return;
    m_enabled = on;
    SetInputEnabled(on);
    Instance_Base* mask = FindChildByPath(u"disable_mask").Get();
    if (on) {
        if (mask) mask->SetVisible(false);
        // Against the component's own box: widgets centred on their origin reach left and
        // above it. Half-open, so a pointer on the right or bottom edge is outside.
        const Vector2 p = GetLocalMousePosition();
        // With bounds from -50 to 50, x = -50 is inside and x = 50 is not. When no bounds are
        // available, over is false and state 0 is shown.
        float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
        const bool over = GetLocalBounds(left, top, right, bottom) && p.x >= left && p.x < right &&
                          p.y >= top && p.y < bottom;
        SetVisualState(over ? 1 : 0);
    } else if (mask) {
        mask->SetVisible(true);
        SetVisualState(0);
    } else {
        SetVisualState(2);
    }
}

void Component::SetVisualState(int32_t state) {
    m_visualState = state;
    // The state is stored even when the frame is missing, so a movie with one frame still passes
    // through hover and pressed for the pointer handlers.
    if (state >= 0 && static_cast<uint32_t>(state) < GetNumFrames()) SetFrame(static_cast<uint32_t>(state));
}

void Component::OnStart(const Handle_IMovie& /*movie*/) {
    m_parentContainer = GetParentContainer();
    if (m_parentContainer) m_parentContainer->AddComponent(this);
    SetVisualState(0);
    // Init may have left the flag true, and SetEnabled(true) would then return at once. Clearing
    // it first makes the call set the input flag, hide the mask and pick the hover state.
    m_enabled = false;
    SetEnabled(true);
}

void Component::OnRemoved(const Handle_IMovie& /*movie*/) {
    // The parent is looked up again, so the component leaves the container it is in now, not the
    // one stored at start.
    m_parentContainer = GetParentContainer();
    if (m_parentContainer) m_parentContainer->RemoveComponent(this);
}

// ---- Container ----

void Container::BindScriptClass() { lua::BindPlainClass<Container, Component>(); }

void Container::CreateScriptTable(const char* className) {
    lua::CreateScriptTableFor<Container>(this, className);
}

void Container::Init(const WString& name) {
    Instance_Movie::Init(name);
    m_focused = Entry{nullptr, Handle_IMovie{}};
    m_enabled = true;
    m_focusTaken = false;
    SetEatingMouse(true);
    SetEventHandler(this);
}

void Container::AddComponent(Component* component) {
    if (!component) return;
    // Listed before the join call, so the container already finds the component while it wires
    // itself up.
    m_components.push_back(Entry{component, component->GetHandle()});
    component->OnJoinContainer(*this);
}

void Container::RemoveComponent(Component* component) {
    // Matched by pointer alone, without asking whether the entry is live, so an entry whose handle
    // no longer resolves can still be removed.
    auto it = std::find_if(m_components.begin(), m_components.end(),
                           [&](const Entry& e) { return e.component == component; });
    if (it != m_components.end()) m_components.erase(it);
    // The container must not keep pointing at a component that is about to be deleted.
    if (m_focused.component == component) m_focused = Entry{nullptr, Handle_IMovie{}};
    m_radioGroup.erase(std::remove_if(m_radioGroup.begin(), m_radioGroup.end(),
                                      [&](const RadioEntry& r) { return r.entry.component == component; }),
                       m_radioGroup.end());
}

Component* Container::FindComponent(WStringView name) const {
    for (const Entry& e : m_components) {
        // The live test must come first, since the pointer may be used only while the handle
        // resolves to it.
        if (e.IsLive() && e.component->GetName() == name) return e.component;
    }
    return nullptr;
}

std::vector<Component*> Container::GetComponents() const {
    std::vector<Component*> out;
    for (const Entry& e : m_components) {
        if (e.IsLive()) out.push_back(e.component);
    }
    return out;
}

std::vector<RadioGroupMember*> Container::GetRadioGroup() const {
    std::vector<RadioGroupMember*> out;
    for (const RadioEntry& r : m_radioGroup) {
        if (r.entry.IsLive()) out.push_back(r.member);
    }
    return out;
}

void Container::AddToRadioGroup(RadioGroupMember* member, Component* component) {
    if (!member || !component) return;
    // The index is taken before the append, so the first member gets 0 and the third gets 2.
    member->SetGroupIndex(static_cast<int32_t>(m_radioGroup.size()));
    m_radioGroup.push_back(RadioEntry{member, Entry{component, component->GetHandle()}});
}

void Container::SelectRadioButton(RadioGroupMember* member) {
    // Members may be removed by the calls: walk the live ones as they stand now.
    for (RadioGroupMember* m : GetRadioGroup()) {
        // The loop runs over a copy, so each member is looked up in the current group before it is
        // called; an earlier SetChecked may have removed it.
        bool stillMember = false;
        for (const RadioEntry& r : m_radioGroup) {
            if (r.member == m && r.entry.IsLive()) stillMember = true;
        }
        if (stillMember && m->IsChecked()) m->SetChecked(false);
    }
    for (const RadioEntry& r : m_radioGroup) {
        // A member that is not in the group is never called, though the others have been unchecked
        // by then.
        if (r.member == member && r.entry.IsLive()) {
            member->SetChecked(true);
            // SetChecked may have changed m_radioGroup, so the loop must not go on with its
            // iterators.
            break;
        }
    }
}

Component* Container::GetFocusedComponent() const {
    return m_focused.IsLive() ? m_focused.component : nullptr;
}

void Container::SetFocus(Component* component) {
    if (!component) return;
    // The old holder is told first. If the same component takes the focus again, it gets false and
    // then true, and ends up focused.
    if (Component* holder = GetFocusedComponent()) holder->OnFocusChanged(false);
    // Stored before the call, so GetFocusedComponent already returns the new holder inside
    // OnFocusChanged.
    m_focused = Entry{component, component->GetHandle()};
    component->OnFocusChanged(true);
    OnFocusTaken();
}

void Container::ClearFocus(bool downward) {
    if (Component* holder = GetFocusedComponent()) holder->OnFocusChanged(false);
    m_focused = Entry{nullptr, Handle_IMovie{}};
    // With A holding B and B holding C, a call with false on C clears C, B and A, while a call
    // with true on A clears A, B and C. Neither direction turns round, so the recursion ends.
    if (!downward) {
        if (Container* parent = GetParentContainer()) parent->ClearFocus(false);
        return;
    }
    for (Component* c : GetComponents()) {
        if (Container* inner = instance_cast<Container>(c)) {
            if (inner->GetHandle().Get() == inner) inner->ClearFocus(true);
        }
    }
}

void Container::OnFocusTaken() {
    // The clearing starts at the parent and at the inner containers, never at this one, so the
    // holder SetFocus has just stored keeps the focus.
    if (Container* parent = GetParentContainer()) parent->ClearFocus(false);
    for (Component* c : GetComponents()) {
        if (Container* inner = instance_cast<Container>(c)) {
            if (inner->GetHandle().Get() == inner) inner->ClearFocus(true);
        }
    }
    m_focusTaken = true;
}

void Container::OnMouseDown(const Handle_IMovie& /*movie*/, int32_t button) {
    if (!m_enabled || button != 0) return;
    // The mark works for one press: a component that called SetFocus during this click has set it,
    // so its focus survives here, and the next press on empty space clears it.
    if (!m_focusTaken) ClearFocus(false);
    m_focusTaken = false;
}

}  // namespace ZelvEngine
