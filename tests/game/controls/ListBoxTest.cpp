#include "ControlsTestSupport.h"

#include "game/controls/ListBox.h"

#include <cmath>

using namespace ZelvEngine;
using namespace controlstest;

namespace {

// "PlayerName": a 80 x 40 entry centred on its origin (its text box gives its size); "ListBox":
// 140 high around its centre, which holds six entries overlapping by 20 (6 x 40 - 5 x 20).
const char* const kListLibrary = R"(<Definitions>
  <Definition type="movie" name="PlayerName" length="7" fps="60">
    <Label name="over" frame="1"/><Label name="leave" frame="2"/><Label name="select" frame="3"/>
    <Label name="unselect" frame="5"/>
    <Event frame="1" type="stop"/><Event frame="2" type="stop"/><Event frame="4" type="stop"/>
    <Event frame="6" type="stop"/>
    <Instance type="text" instancename="Text" text="" face="DejaVu Sans" size="12" color="0xFFFFFF" align="left"
              width="79" height="39" depth="1" create="0" death="7" regx="0" regy="0">
      <Frame length="0" alpha="100" transform="1,0,0,1,-38,-18"/>
    </Instance>
  </Definition>
  <Definition type="movie" name="ListBox" length="1" fps="60">
    <Instance type="text" instancename="back" text="" face="DejaVu Sans" size="12" color="0xFFFFFF" align="left"
              width="99" height="139" depth="1" create="0" death="1" regx="0" regy="0">
      <Frame length="0" alpha="100" transform="1,0,0,1,-48,-68"/>
    </Instance>
    <Instance type="library" instancename="Scroll" definition="cvslider" depth="2" create="0" death="1" regx="0" regy="0">
      <Frame transform="1,0,0,1,60,-70"/>
    </Instance>
  </Definition>
</Definitions>)";

const char* const kListMeta = R"(<Meta>
  <Definition name="ListBox"><Nuggets><MovieClass><MovieClassName>CListBoxControl</MovieClassName></MovieClass></Nuggets></Definition>
</Meta>)";

constexpr float kH = 40.0f;

class ListBoxTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        ASSERT_TRUE(ZelvTest::LoadLibraryText(*ui.GetDefinitionLibrary(), kListLibrary, kListMeta));
        list = instance_cast<CListBoxControl>(rec->CreateInstance(u"ListBox", u"list").Get());
        ASSERT_NE(list, nullptr);
        list->SetPosition(500, 300);
        if (Instance_Base* h = list->FindChildByPath(u"Scroll._handle").Get()) h->SetClipRect(0, 0, 20, 20);
        MoveTo(0, 0);
        Step();
        list->animator.spacing = -20.0f;
        list->MeasureItems(-20.0f);
    }
    void Fill(int n) {
        for (int i = 0; i < n; ++i) list->AddItem(NarrowToWide("p" + std::to_string(i)));
        Settle();
    }
    void Settle() {
        for (int i = 0; i < 8; ++i) Step();
    }
    // The indexes of the entries shown (visible and not transparent).
    std::vector<int> Shown() {
        std::vector<int> out;
        for (int i = 0; i < list->GetCount(); ++i) {
            CListBoxItem* item = list->GetItem(i);
            if (item && item->GetVisible() && item->GetOpacity() > 0.0f) out.push_back(i);
        }
        return out;
    }
    // The selected flags must agree with the selected index.
    void ExpectSelectionConsistent() {
        for (int i = 0; i < list->GetCount(); ++i) {
            EXPECT_EQ(list->GetItem(i)->IsSelected(), i == list->selectedIndex) << "entry " << i;
        }
    }
    ISlider* Scroll() { return instance_cast<ISlider>(list->FindChildByPath(u"Scroll").Get()); }

    CListBoxControl* list = nullptr;
};

}  // namespace

TEST_F(ListBoxTest, MeasuredClipAndLayoutOfEntries) {
    EXPECT_FLOAT_EQ(list->animator.clipLength, 6 * kH - 100.0f);
    EXPECT_EQ(list->FindChild(u"PlayerNameSize"), nullptr);  // the sample is gone again
    Fill(7);
    // Centres 20 apart from 20, the 7th past the bottom: transparent and hidden.
    for (int i = 0; i < 7; ++i) {
        CListBoxItem* item = list->GetItem(i);
        ASSERT_NE(item, nullptr);
        EXPECT_NEAR(item->GetY(), -70.0f + 20.0f + 20.0f * i, 1e-3) << i;
        EXPECT_NEAR(item->GetX(), 0.0f, 1e-3);
        EXPECT_EQ(item->GetName(), NarrowToWide(std::to_string(i)));
    }
    EXPECT_EQ(Shown(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_FALSE(list->GetItem(6)->GetVisible());

    // Halfway through a scroll by one the top entry's centre is at 10 of its half 20.
    list->ScrollTo(1);
    list->animator.Advance(0.05f);
    EXPECT_NEAR(list->GetItem(0)->GetOpacity(), 0.5f, 1e-3);
    EXPECT_NEAR(list->GetItem(6)->GetOpacity(), 0.5f, 1e-3);
    list->animator.Advance(0.05f);
    EXPECT_FALSE(list->GetItem(0)->GetVisible());  // its centre reached the top edge
    EXPECT_EQ(Shown(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

TEST_F(ListBoxTest, ScrollBarMovesTheWindowOnlyWhenTheListIsLonger) {
    Fill(6);
    ISlider* scroll = Scroll();
    ASSERT_NE(scroll, nullptr);
    scroll->SetValue(100);
    list->OnSliderChanged(scroll);
    Settle();
    EXPECT_EQ(list->GetFirstVisibleIndex(), 0);
    EXPECT_EQ(Shown(), (std::vector<int>{0, 1, 2, 3, 4, 5}));

    list->AddItem(u"p6");
    Settle();
    list->OnSliderChanged(scroll);
    Settle();
    EXPECT_EQ(Shown(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    scroll->SetValue(0);
    list->OnSliderChanged(scroll);
    Settle();
    EXPECT_EQ(Shown(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST_F(ListBoxTest, SelectionAndDuplicateTexts) {
    Fill(2);
    EXPECT_EQ(list->AddItem(u"p0"), 0);
    EXPECT_EQ(list->GetCount(), 3);
    EXPECT_EQ(list->GetItemText(1), u"p1");
    EXPECT_EQ(list->GetItemText(3), u"");
    EXPECT_EQ(list->GetItemText(-1), u"");
    EXPECT_TRUE(list->ContainsText(u"p1"));
    EXPECT_FALSE(list->ContainsText(u"p"));
    list->SetSelection(1);
    EXPECT_EQ(list->GetItem(1)->GetFrame(), 3u);  // "select"
    list->SetSelection(5);                        // past the end: nothing
    EXPECT_EQ(list->selectedIndex, 1);
    list->SetSelection(-7);
    EXPECT_EQ(list->selectedIndex, -1);
    EXPECT_EQ(list->GetItem(1)->GetFrame(), 5u);  // "unselect"
    ExpectSelectionConsistent();
}

// Removal keeps the selection flags and the index in step, whichever entry goes.
TEST_F(ListBoxTest, RemoveTable) {
    struct Case {
        const char* name;
        int count, selected, remove;
        bool result;
        int selectedAfter;
        int countAfter;
    };
    const Case cases[] = {
        {"the selected last entry", 3, 2, 2, true, 0, 2},
        {"the only entry", 1, 0, 0, true, -1, 0},
        {"the selected middle entry", 3, 1, 1, true, 1, 2},
        {"an earlier entry while the last is selected", 3, 2, 0, true, 0, 2},
        {"outside the list", 3, 1, 3, false, 1, 3},
        {"negative", 3, 1, -1, false, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        while (list->GetCount() > 0) list->RemoveItem(0);
        Settle();
        Fill(c.count);
        list->SetSelection(c.selected);
        EXPECT_EQ(list->RemoveItem(c.remove), c.result);
        EXPECT_EQ(list->selectedIndex, c.selectedAfter);
        EXPECT_EQ(list->GetCount(), c.countAfter);
        ExpectSelectionConsistent();
        Settle();
    }
}

TEST_F(ListBoxTest, RemovedEntryFadesOutAndIsDestroyed) {
    Fill(3);
    const Handle_IMovie gone = list->GetItem(1)->GetHandle();
    list->RemoveItem(1);
    Step();
    ASSERT_NE(gone.Get(), nullptr);
    EXPECT_LT(gone.Get()->GetOpacity(), 1.0f);
    Settle();
    EXPECT_EQ(gone.Get(), nullptr);
    EXPECT_EQ(list->GetItemText(1), u"p2");
    EXPECT_NEAR(list->GetItem(1)->GetY(), -70.0f + 40.0f, 1e-3);
    // Names are never reused.
    list->AddItem(u"p3");
    EXPECT_EQ(list->GetItem(2)->GetName(), u"3");
}

TEST_F(ListBoxTest, ClicksSelectShownEntriesOnly) {
    Fill(7);
    // Text leaves take no input: each entry is hit through an empty child of its size.
    for (int i = 0; i < 7; ++i) {
        if (Instance_Base* face = list->GetItem(i)->CreateEmptyInstance(u"face").Get())
            face->SetClipRect(-40, -20, 80, 40);
    }
    // Entry 0 spans y 230..270 globally, entry 1 250..290; entry 6 (hidden) 350..390.
    Click(500, 235);
    EXPECT_EQ(list->selectedIndex, 0);
    Click(500, 235);  // the selected entry again: nothing changes
    EXPECT_EQ(list->selectedIndex, 0);
    EXPECT_EQ(list->GetItem(0)->GetFrame(), 3u);
    Click(500, 385);
    EXPECT_EQ(list->selectedIndex, 0);
    Click(500, 285);
    EXPECT_EQ(list->selectedIndex, 1);
    ExpectSelectionConsistent();
    list->SetEnabled(false);
    Click(500, 235);
    EXPECT_EQ(list->selectedIndex, 1);
}

// The list brings an entry into view by as little scrolling as it takes, never past the last
// full page, and its scroll bar follows. Entries out of view follow the list's enabled state
// too, or one scrolled in after a popup would stay deaf.
TEST_F(ListBoxTest, ShowEntryScrollsJustEnoughAndTheBarFollows) {
    Fill(8);
    ISlider* scroll = Scroll();
    ASSERT_NE(scroll, nullptr);
    const struct {
        int32_t index;
        int32_t first;
        float bar;
    } steps[] = {{7, 2, 100.0f}, {4, 2, 100.0f}, {1, 1, 50.0f}, {0, 0, 0.0f}, {6, 1, 50.0f}, {-1, 1, 50.0f}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.index);
        list->ShowEntry(s.index);
        Settle();
        EXPECT_EQ(list->GetFirstVisibleIndex(), s.first);
        EXPECT_FLOAT_EQ(scroll->GetValue(), s.bar);
        std::vector<int> expected;
        for (int i = s.first; i < s.first + 6; ++i) expected.push_back(i);
        EXPECT_EQ(Shown(), expected);
    }
    list->SetEnabled(false);
    list->SetEnabled(true);
    for (int i = 0; i < list->GetCount(); ++i) EXPECT_TRUE(list->GetItem(i)->GetEnabled()) << i;
}
