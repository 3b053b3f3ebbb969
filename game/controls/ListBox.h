#pragma once
// CListBoxControl: the scrolling list of names on the player screen. One CListBoxItem movie
// per entry (definition "PlayerName"), a click selects an entry, and entries slide and fade
// into place whenever the list changes or scrolls. Optional children: "UpButton" and
// "DownButton" (their clicks are swallowed; they only follow the list's enabled state) and a
// vertical slider "Scroll".
//
// CListBoxControl::ScrollAnimator lays a row or column of instances out along an axis and fades
// them in, out and at the edges; the jigsaw strip uses it too.

#include "engine/ui/Component.h"
#include "framework/Point.h"
#include "game/core/GameClass.h"

#include <string>
#include <utility>
#include <vector>

class CButtonControl;
class CListBoxItem;

namespace ZelvEngine {
class VSlider;
}

class CListBoxControl : public ZelvEngine::Component,
                        public ZelvEngine::ButtonListener,
                        public ZelvEngine::SliderListener {
    GAME_DECLARE_CLASS(CListBoxControl)

    class ScrollAnimator {
    public:
        struct Entry {
            ZelvEngine::Handle_IMovie handle;
            float offset = 0.0f;  // of the entry's centre along the axis
        };

        // Appends an instance, which slides and fades in (it starts transparent).
        void Add(const ZelvEngine::Handle_IMovie& handle);
        // Takes an instance out; it fades out (and is destroyed at the end with remove faded).
        void Remove(const ZelvEngine::Handle_IMovie& handle);
        // Advances a running animation by seconds.
        void Advance(float seconds);
        // The instance's length along the axis.
        float ExtentAlongAxis(const ZelvEngine::Handle_IMovie& handle) const;

        const std::vector<Entry>& GetEntries() const { return entries; }

        QZ::TPoint<float> axis{1.0f, 0.0f};
        QZ::TPoint<float> origin{400.0f, 300.0f};
        float clipLength = 0.0f;
        bool removeFaded = false;
        bool centred = false;
        float elapsed = 0.0f;
        float duration = 1000.0f;
        float spacing = 0.0f;
        bool animating = false;
        int32_t firstIndex = 0;

    private:
        void Layout(float t);

        std::vector<Entry> entries;
        std::vector<ZelvEngine::Handle_IMovie> appearing;
        std::vector<ZelvEngine::Handle_IMovie> disappearing;
    };

    static constexpr int32_t kVisibleCount = 6;

    CListBoxControl() = default;

    // Movie initialisation; its own event handler.
    void Init(const ZelvEngine::WString& name) override;

    // Appends an entry with the text; the index of the first entry with that text, or -1 when
    // no entry could be created.
    int32_t AddItem(const ZelvEngine::WString& text);
    // False for an index outside the list. The selection stays on the same entry, or moves to
    // the one that takes the removed one's place.
    bool RemoveItem(int32_t index);
    // A negative index clears the selection; an index past the end does nothing.
    void SetSelection(int32_t index);
    ZelvEngine::WString GetItemText(int32_t index) const;
    int32_t IndexOf(const ZelvEngine::WString& text) const;
    bool ContainsText(const ZelvEngine::WString& text) const { return IndexOf(text) >= 0; }
    int32_t GetCount() const { return static_cast<int32_t>(m_items.size()); }
    CListBoxItem* GetItem(int32_t index) const;
    // Clip length for the visible count of entries of the "PlayerName" height.
    void MeasureItems(float spacing);
    void ScrollTo(int32_t first);
    // Scrolls as little as it takes for the entry to be among the visible ones, and never past
    // the last full page; the scroll bar follows. Nothing for an index outside the list.
    void ShowEntry(int32_t index);
    int32_t GetFirstVisibleIndex() const { return m_firstVisible; }
    ZelvEngine::VSlider* GetScrollBar() const;

    void SetEnabled(bool on) override;

    // ---- IInstanceEventHandler ----
    void OnStart(const ZelvEngine::Handle_IMovie& movie) override;
    void OnUpdate(const ZelvEngine::Handle_IMovie& movie) override;

    void OnButtonClick(ZelvEngine::Button* /*button*/) override {}
    void OnSliderChanged(ZelvEngine::ISlider* slider) override;

    // Read and set directly by the player screen and the tests.
    int32_t selectedIndex = -1;
    ScrollAnimator animator;

private:
    struct ItemRef {
        CListBoxItem* item;  // not owned: a child movie of the list
        ZelvEngine::Handle_IMovie handle;
    };

    std::vector<ItemRef> m_items;
    CButtonControl* m_upButton = nullptr;  // children of the list, not owned
    CButtonControl* m_downButton = nullptr;
    ZelvEngine::VSlider* m_scroll = nullptr;
    ZelvEngine::Handle_IMovie m_upHandle, m_downHandle, m_scrollHandle;
    int32_t m_firstVisible = 0;
    int32_t m_nameCounter = 0;
};

class CListBoxItem : public ZelvEngine::Component {
    GAME_DECLARE_CLASS(CListBoxItem)

    CListBoxItem() = default;

    // Movie initialisation; its own event handler.
    void Init(const ZelvEngine::WString& name) override;

    void SetOwner(CListBoxControl* owner) { m_owner = owner; }
    void SetText(const ZelvEngine::WString& text);
    ZelvEngine::WString GetText() const;
    // Plays "select", or "unselect" when cleared; nothing when the flag does not change.
    void SetSelected(bool on);
    bool IsSelected() const { return m_selected; }

    virtual bool PlayLabel(ZelvEngine::WStringView label);
    // True without a "HitBox"; else whether the cursor lies in the hit box's bounds.
    virtual bool IsMouseOver();
    // Stored only.
    void SetVisualState(int32_t state) override { m_visualState = state; }

    void OnStart(const ZelvEngine::Handle_IMovie& movie) override;
    void OnMouseDown(const ZelvEngine::Handle_IMovie& movie, int32_t button) override;
    void OnMouseEnter(const ZelvEngine::Handle_IMovie& movie) override;
    void OnMouseLeave(const ZelvEngine::Handle_IMovie& movie) override;

private:
    CListBoxControl* m_owner = nullptr;  // the list that made it (its parent)
    mutable ZelvEngine::Handle_IMovie m_text;
    ZelvEngine::Handle_IMovie m_hitBox;
    bool m_selected = false;
    bool m_lit = false;  // the hover mark shows
};
