/*
 * The list keeps its entries in two parallel sequences: m_items for text and selection, and the
 * animator's entries for placing and fading. Adding, removing or scrolling only changes these and
 * restarts the animation; OnUpdate then moves the movies step by step until the time is up. A
 * click goes from the item to its owner's SetSelection, which calls back into the items to change
 * their look. Child movies are held as a raw pointer with a handle, and the pointer is used only
 * while the handle still yields it.
 */
#include "game/controls/ListBox.h"

#include "engine/scene/TextInstance.h"
#include "engine/ui/Slider.h"
#include "game/controls/ButtonControl.h"

#include <algorithm>
#include <cmath>

using namespace ZelvEngine;

GAME_DEFINE_CLASS(CListBoxControl, Component)
GAME_DEFINE_CLASS(CListBoxItem, Component)

namespace {

// OnUpdate advances by this fixed step, so animation time counts updates and not real time: the
// list's 0.1 second duration takes about six of them.
constexpr float kStep = 1.0f / 60.0f;
constexpr float kOpacityEpsilon = 1e-4f;
constexpr const char16_t* kItemDefinition = u"PlayerName";

}  // namespace

// ---- ScrollAnimator ----

float CListBoxControl::ScrollAnimator::ExtentAlongAxis(const Handle_IMovie& handle) const {
    Instance_Base* i = handle.Get();
    if (!i) return 0.0f;
    // The axis components act as weights: {0, 1} yields the height and {1, 0} the width. A dead
    // handle has length 0, though Layout still adds the spacing for it.
    return axis.x * i->GetWidth() + axis.y * i->GetHeight();
}

void CListBoxControl::ScrollAnimator::Add(const Handle_IMovie& handle) {
    // Only a starting point for the slide: Layout blends it towards the real place, which it works
    // out from the order of the entries.
    const float offset = entries.empty() ? 0.0f : entries.back().offset + ExtentAlongAxis(handle);
    entries.push_back(Entry{handle, offset});
    appearing.push_back(handle);
    // Until the first layout it stands where it was made: keep it from flashing there.
    if (Instance_Base* i = handle.Get()) i->SetOpacity(0.0f);
    elapsed = 0.0f;
    animating = true;
}

void CListBoxControl::ScrollAnimator::Remove(const Handle_IMovie& handle) {
    // The entry leaves the layout at once, so the others close the gap while it is still fading
    // out through the disappearing list.
    std::erase_if(entries, [&](const Entry& e) { return e.handle == handle; });
    disappearing.push_back(handle);
    const auto count = static_cast<int32_t>(entries.size());
    // Emptying the list leaves -1 here, which Layout treats like 0 because its first loop then
    // does not run.
    if (firstIndex >= count) firstIndex = count - 1;
    elapsed = 0.0f;
    animating = true;
}

void CListBoxControl::ScrollAnimator::Layout(float t) {
    // Entries before firstIndex push the start below zero. With length 20, no spacing and
    // firstIndex 2, pos starts at -40, so the centres aim at -30, -10 and then 10 for the first
    // shown entry.
    float pos = 0.0f;
    for (int32_t i = 0; i < firstIndex && i < static_cast<int32_t>(entries.size()); ++i) {
        pos -= ExtentAlongAxis(entries[static_cast<size_t>(i)].handle) + spacing;
    }
    if (centred) {
        float total = 0.0f;
        for (const Entry& e : entries) total += ExtentAlongAxis(e.handle) + spacing;
        // The sum holds one spacing too many, after the last entry. Three entries of 20 with
        // spacing 5 total 75, so the row starts 35 before the origin.
        pos -= (total - spacing) * 0.5f;
    }
    for (Entry& entry : entries) {
        const float e = ExtentAlongAxis(entry.handle);
        const float half = e * 0.5f;
        const float target = pos + half;
        pos += e + spacing;
        // Blends from the offset left by the previous call, not from where the slide began, so a
        // restarted animation goes on from the current place; t = 1 lands on the target.
        entry.offset = t * target + (1.0f - t) * entry.offset;
        Instance_Base* i = entry.handle.Get();
        if (!i) continue;
        i->SetPosition(origin.x + entry.offset * axis.x, origin.y + entry.offset * axis.y);
        // A centred row is not clipped: its opacity and visibility are left alone here.
        if (centred) continue;
        float opacity = 1.0f;
        // Fades by how far the entry sticks out. With half = 10, a centre at 5 gives 0.5, and a
        // centre at 0 or before gives nothing. The far edge mirrors this: clipLength 120 and a
        // centre at 115 give 0.5. A clipLength of 0 turns the far edge off.
        if (entry.offset - half < 0.0f && e != 0.0f) opacity = entry.offset / half;
        if (clipLength != 0.0f && e != 0.0f && entry.offset + half > clipLength) {
            opacity = (clipLength - entry.offset) / half;
        }
        // Extents come from global bounds and carry rounding errors: an entry that ends exactly at
        // an edge must still count as outside, or it stays visible (and clickable) at ~0 opacity.
        if (opacity < kOpacityEpsilon) opacity = 0.0f;
        i->SetOpacity(opacity);
        if (opacity == 0.0f) {
            i->SetVisible(false);
        } else if (!i->GetVisible()) {
            i->SetVisible(true);
        }
    }
}

void CListBoxControl::ScrollAnimator::Advance(float seconds) {
    if (!animating) return;
    elapsed += seconds;
    float t = duration > 0.0f ? elapsed / duration : 1.0f;
    // The negated test also ends the animation on a NaN. Setting t to exactly 1 gives a final
    // layout on the targets and lets the removal test below compare with zero.
    if (!(t < 1.0f)) {
        t = 1.0f;
        animating = false;
    }
    Layout(t);
    for (const Handle_IMovie& h : disappearing) {
        Instance_Base* i = h.Get();
        if (!i) continue;
        i->SetOpacity(1.0f - t);
        if (removeFaded && 1.0f - t == 0.0f) i->RemoveFromParent(true);
    }
    for (const Handle_IMovie& h : appearing) {
        // Must follow Layout, whose opacity it replaces for new entries while they fade in.
        if (Instance_Base* i = h.Get()) i->SetOpacity(t);
    }
    // Both lists are kept until the end because each step walks them again to set the opacity.
    if (!animating) {
        appearing.clear();
        disappearing.clear();
    }
}

// ---- CListBoxControl ----

void CListBoxControl::Init(const WString& name) {
    Component::Init(name);
    SetEventHandler(this);
}

CListBoxItem* CListBoxControl::GetItem(int32_t index) const {
    if (index < 0 || index >= GetCount()) return nullptr;
    const ItemRef& ref = m_items[static_cast<size_t>(index)];
    // Null for a bad index or for a movie that is gone or replaced, so callers have to test the
    // result even when the index is in range.
    return ref.handle.Get() == ref.item ? ref.item : nullptr;
}

int32_t CListBoxControl::AddItem(const WString& text) {
    // The counter only grows, so an entry added after a removal does not reuse an earlier instance
    // name.
    const WString name = NarrowToWide(std::to_string(m_nameCounter++));
    auto* item =
        instance_cast<CListBoxItem>(CreateInstance(kItemDefinition, name, CListBoxItem::StaticClass()).Get());
    if (!item) return -1;
    item->SetText(text);
    item->SetOwner(this);
    // The animator and m_items are appended to together here and erased from together in
    // RemoveItem, so one index means the same entry in both.
    animator.Add(item->GetHandle());
    m_items.push_back(ItemRef{item, item->GetHandle()});
    return IndexOf(text);
}

bool CListBoxControl::RemoveItem(int32_t index) {
    if (index < 0 || index >= GetCount()) return false;
    // Has to come before the erase, which drops the handle it needs.
    animator.Remove(m_items[static_cast<size_t>(index)].handle);
    m_items.erase(m_items.begin() + index);
    if (index == selectedIndex) {
        // Cleared so that SetSelection below does not see the index as already selected and
        // return. Removing selected entry 1 of three then selects the entry that moved into place
        // 1.
        selectedIndex = -1;
    } else if (index < selectedIndex) {
        // The selected entry moved up one place; the index must follow it.
        --selectedIndex;
    }
    // An index equal to the new count means the last entry went, and 0 is tried instead; in an
    // emptied list that is out of range too, and nothing is selected.
    SetSelection(index == GetCount() ? 0 : index);
    return true;
}

void CListBoxControl::SetSelection(int32_t index) {
    if (index == selectedIndex || index >= GetCount()) return;
    // Looked up before selectedIndex changes. With no selection the index is -1 and GetItem
    // returns null.
    if (CListBoxItem* previous = GetItem(selectedIndex)) previous->SetSelected(false);
    selectedIndex = index < 0 ? -1 : index;
    if (CListBoxItem* item = GetItem(selectedIndex)) item->SetSelected(true);
}

WString CListBoxControl::GetItemText(int32_t index) const {
    CListBoxItem* item = GetItem(index);
    return item ? item->GetText() : WString();
}

int32_t CListBoxControl::IndexOf(const WString& text) const {
    for (int32_t i = 0; i < GetCount(); ++i) {
        if (CListBoxItem* item = GetItem(i); item && item->GetText() == text) return i;
    }
    return -1;
}

void CListBoxControl::MeasureItems(float spacing) {
    Instance_Base* sample =
        CreateInstance(kItemDefinition, u"PlayerNameSize", CListBoxItem::StaticClass()).Get();
    if (!sample) return;
    const float h = sample->GetHeight();
    // A temporary sample supplies the height: 20 with spacing 5 gives 6 * 20 + 5 * 5 = 145. The
    // spacing goes into this length only; animator.spacing keeps its value. OnStart overwrites
    // clipLength, so measure after it.
    animator.clipLength = h * kVisibleCount + spacing * (kVisibleCount - 1);
    sample->RemoveFromParent(true);
}

void CListBoxControl::ScrollTo(int32_t first) {
    // Runs a pending animation to its end first, so fades finish and removed movies are destroyed
    // before the clock restarts.
    if (animator.animating) animator.Advance(animator.duration);
    m_firstVisible = first;
    animator.firstIndex = first;
    animator.elapsed = 0.0f;
    animator.animating = true;
}

void CListBoxControl::ShowEntry(int32_t index) {
    const int32_t count = GetCount();
    if (index < 0 || index >= count) return;
    const int32_t last = std::max(0, count - kVisibleCount);
    int32_t first = std::clamp(m_firstVisible, 0, last);
    // With ten entries last is 4. Showing entry 7 from first = 0 gives 7 - 6 + 1 = 2, and the bar
    // goes to 2 * 100 / 4 = 50.
    if (index < first) first = index;
    if (index >= first + kVisibleCount) first = index - kVisibleCount + 1;
    first = std::clamp(first, 0, last);
    // Both are compared because removing entries can lower the animator's index while
    // m_firstVisible keeps the old one.
    if (first != m_firstVisible || first != animator.firstIndex) ScrollTo(first);
    if (VSlider* bar = GetScrollBar())
        bar->SetValue(last > 0 ? static_cast<float>(first) * 100.0f / static_cast<float>(last) : 0.0f);
}

VSlider* CListBoxControl::GetScrollBar() const {
    return m_scroll && m_scrollHandle.Get() == m_scroll ? m_scroll : nullptr;
}

void CListBoxControl::SetEnabled(bool on) {
    Component::SetEnabled(on);
    auto* up = m_upHandle.Get() == m_upButton ? m_upButton : nullptr;
    auto* down = m_downHandle.Get() == m_downButton ? m_downButton : nullptr;
    if (up && down) {
        up->SetEnabled(on);
        down->SetEnabled(on);
    }
    if (VSlider* bar = GetScrollBar()) bar->SetEnabled(on);
    // Every entry, not only those shown now: one scrolled into view later must answer too
    // (a hidden entry ignores clicks by itself).
    for (int32_t i = 0; i < GetCount(); ++i) {
        if (CListBoxItem* item = GetItem(i)) item->Component::SetEnabled(on);
    }
}

void CListBoxControl::OnStart(const Handle_IMovie& movie) {
    if (movie.Get() != this) return;
    Component::OnStart(movie);
    m_upButton = instance_cast<CButtonControl>(FindChildByPath(u"UpButton").Get());
    m_downButton = instance_cast<CButtonControl>(FindChildByPath(u"DownButton").Get());
    for (CButtonControl* b : {m_upButton, m_downButton}) {
        if (b) b->SetListener(this);
    }
    m_upHandle = m_upButton ? m_upButton->GetHandle() : Handle_IMovie{};
    m_downHandle = m_downButton ? m_downButton->GetHandle() : Handle_IMovie{};
    m_scroll = instance_cast<VSlider>(FindChildByPath(u"Scroll").Get());
    if (m_scroll) m_scroll->SetListener(this);
    m_scrollHandle = m_scroll ? m_scroll->GetHandle() : Handle_IMovie{};
    const float height = GetHeight();
    animator.axis = {0.0f, 1.0f};
    // Offset 0 lies half the list's height before its local zero, and clipLength spans the full
    // height from there.
    animator.origin = {0.0f, -height / 2.0f};
    animator.clipLength = height;
    animator.removeFaded = true;
    animator.duration = 0.1f;
    animator.elapsed = 0.0f;
    // Starts an animation without any change to the list, so that the first updates lay out what
    // is there.
    animator.animating = true;
}

void CListBoxControl::OnUpdate(const Handle_IMovie& movie) {
    if (movie.Get() == this) animator.Advance(kStep);
}

void CListBoxControl::OnSliderChanged(ISlider* slider) {
    // With six entries or fewer they all fit, and the slider has nothing to scroll.
    if (!slider || GetCount() <= kVisibleCount) return;
    // Maps 0 to 100 onto the first index and drops the fraction: with ten entries, 60 gives 2.4
    // and so 2, and the last page, 4, needs the full 100.
    ScrollTo(static_cast<int32_t>(
        std::trunc(slider->GetValue() * static_cast<float>(GetCount() - kVisibleCount) / 100.0f)));
}

// ---- CListBoxItem ----

void CListBoxItem::Init(const WString& name) {
    Component::Init(name);
    m_selected = false;
    m_lit = false;
    SetEventHandler(this);
}

void CListBoxItem::SetText(const WString& text) {
    // AddItem sets the text right after creating the movie, so the child is looked up here on
    // demand and does not depend on OnStart having run.
    if (!m_text.Get()) m_text = FindChildByPath(u"Text").AsText();
    if (auto* t = static_cast<Instance_Text*>(m_text.Get())) t->SetText(text);
}

WString CListBoxItem::GetText() const {
    if (!m_text.Get()) m_text = FindChildByPath(u"Text").AsText();
    auto* t = static_cast<Instance_Text*>(m_text.Get());
    return t ? t->GetText() : WString();
}

void CListBoxItem::SetSelected(bool on) {
    if (on == m_selected) return;
    m_selected = on;
    // Both labels play past the hover mark's frames: it is gone either way.
    m_lit = false;
    PlayLabel(on ? u"select" : u"unselect");
}

bool CListBoxItem::PlayLabel(WStringView label) {
    if (!SetFrameFromLabel(label)) return false;
    SetPlaying(true);
    return true;
}

bool CListBoxItem::IsMouseOver() {
    Instance_Base* hit = m_hitBox.Get();
    if (!hit) return true;
    const Vector2 p = CursorInRoot(*this);
    return IsPointInInstance(hit, p.x, p.y);
}

void CListBoxItem::OnStart(const Handle_IMovie& movie) {
    if (movie.Get() != this) return;
    Component::OnStart(movie);
    m_text = FindChildByPath(u"Text").AsText();
    m_hitBox = FindChildByPath(u"HitBox").AsMovie();
}

void CListBoxItem::OnMouseDown(const Handle_IMovie& /*movie*/, int32_t /*button*/) {
    if (!GetVisible() || !m_enabled || m_selected || !m_owner || !IsMouseOver()) return;
    // The item stores no index, since removals shift them; its place is searched for at the click.
    // SetSelection then calls SetSelected on this item.
    for (int32_t i = 0; i < m_owner->GetCount(); ++i) {
        if (m_owner->GetItem(i) == this) {
            m_owner->SetSelection(i);
            return;
        }
    }
}

void CListBoxItem::OnMouseEnter(const Handle_IMovie& /*movie*/) {
    // Takes the result of PlayLabel: if the movie has no "over" label nothing was lit, and
    // OnMouseLeave then plays nothing.
    if (m_enabled && !m_selected && IsMouseOver()) m_lit = PlayLabel(u"over");
}

void CListBoxItem::OnMouseLeave(const Handle_IMovie& /*movie*/) {
    // The pointer is outside by now: the mark it lit goes, whatever the list's state.
    if (!m_lit || m_selected) return;
    m_lit = false;
    PlayLabel(u"leave");
}
