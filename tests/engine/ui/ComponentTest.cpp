#include "UiTestSupport.h"

using namespace ZelvEngine;
using namespace uitest;

namespace uitest {

// A widget that takes its container's focus on a left press (as a text field does) and can
// stand in a radio group.
class UiTestField : public Component, public RadioGroupMember {
    ZELV_DECLARE_RINSTANCECLASS(UiTestField)
    void Init(const WString& name) override {
        Component::Init(name);
        SetClipRect(0, 0, 20, 10);
        SetEventHandler(this);
    }
    void OnMouseDown(const Handle_IMovie&, int32_t button) override {
        if (button == 0 && m_parentContainer) m_parentContainer->SetFocus(this);
    }
    void OnFocusChanged(bool focused) override {
        Component::OnFocusChanged(focused);
        if (log) log->push_back(WideToNarrow(GetName()) + (focused ? " focus" : " blur"));
    }
    void OnJoinContainer(Container& container) override {
        if (radio) container.AddToRadioGroup(this, this);
    }
    void SetChecked(bool on) override {
        checked = on;
        if (log) log->push_back(WideToNarrow(GetName()) + (on ? " checked" : " unchecked"));
    }
    bool IsChecked() const override { return checked; }
    void SetGroupIndex(int32_t index) override { groupIndex = index; }

    static bool radio;
    static std::vector<std::string>* log;
    bool checked = false;
    int32_t groupIndex = -1;
};
bool UiTestField::radio = false;
std::vector<std::string>* UiTestField::log = nullptr;

ZELV_DEFINE_RINSTANCECLASS(UiTestField, Component, ZELV_FACTORY(UiTestField), u"UiTestField", nullptr)

}  // namespace uitest

namespace {

// A three-frame widget, one with a "disable_mask" child, and a 64 x 48 hit box.
const char* const kLibrary = R"(<Definitions>
  <Definition type="movie" name="three" length="3" fps="30"/>
  <Definition type="movie" name="mask" length="1" fps="30"/>
  <Definition type="movie" name="box" length="1" fps="30"/>
  <Definition type="movie" name="masked" length="3" fps="30">
    <Instance type="library" instancename="disable_mask" definition="mask" depth="1" create="0" death="3" regx="0" regy="0">
      <Frame transform="1,0,0,1,0,0"/><Frame transform="1,0,0,1,0,0"/><Frame transform="1,0,0,1,0,0"/>
    </Instance>
  </Definition>
</Definitions>)";

const char* const kMeta = R"(<Meta>
  <Definition name="box"><Nuggets><MovieClass><MovieClassName>UiTestBox</MovieClassName></MovieClass></Nuggets></Definition>
  <Definition name="three"><Nuggets><MovieClass><MovieClassName>Component</MovieClassName></MovieClass></Nuggets></Definition>
  <Definition name="masked"><Nuggets><MovieClass><MovieClassName>Component</MovieClassName></MovieClass></Nuggets></Definition>
</Meta>)";

class ComponentTest : public InterfaceTest {
protected:
    void SetUp() override {
        InterfaceTest::SetUp();
        Load(kLibrary, kMeta);
        UiTestField::log = &log;
        UiTestField::radio = false;
    }
    void TearDown() override { UiTestField::log = nullptr; }

    Container* MakeContainer(Instance_Movie* parent, const char16_t* name, float x, float y) {
        auto* c = static_cast<Container*>(parent->CreateEmptyInstance(name, Container::StaticClass()).Get());
        c->SetPosition(x, y);
        return c;
    }
    UiTestField* MakeField(Instance_Movie* parent, const char16_t* name, float x, float y) {
        auto* f =
            static_cast<UiTestField*>(parent->CreateEmptyInstance(name, UiTestField::StaticClass()).Get());
        f->SetPosition(x, y);
        return f;
    }
};

}  // namespace

TEST_F(ComponentTest, ComponentSetEnabledShowsTheStateFrames) {
    struct Case {
        const char* what;
        const char16_t* definition;
        int mouseX, mouseY;  // the widget sits at 100, 100 with a 64 x 48 box
        int32_t disabledFrame, enabledFrame;
        bool maskVisibleWhenDisabled;
        bool centred = false;  // the box spans -32, -24 to 32, 24 around the origin
    };
    const Case cases[] = {
        {"no mask, pointer inside", u"three", 110, 110, 2, 1, false},
        {"no mask, pointer outside", u"three", 10, 10, 2, 0, false},
        {"pointer on the right edge", u"three", 164, 110, 2, 0, false},
        {"pointer on the bottom edge", u"three", 110, 148, 2, 0, false},
        {"pointer on the left edge", u"three", 100, 147, 2, 1, false},
        {"mask", u"masked", 110, 110, 0, 1, true},
        {"centred box, pointer above and left of the origin", u"three", 80, 90, 2, 1, false, true},
        {"centred box, pointer on its top-left corner", u"three", 68, 76, 2, 1, false, true},
        {"centred box, pointer on its right edge", u"three", 132, 110, 2, 0, false, true},
        {"centred box, pointer right of it", u"three", 140, 110, 2, 0, false, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        const WString name = u"w" + NarrowToWide(std::to_string(n++));
        auto* w = static_cast<Component*>(Root()->CreateInstance(c.definition, name).Get());
        ASSERT_NE(w, nullptr) << c.what;
        if (c.centred)
            w->SetClipRect(-32, -24, 64, 48);
        else
            w->SetClipRect(0, 0, 64, 48);
        w->SetPosition(100, 100);
        MoveTo(c.mouseX, c.mouseY);
        w->SetEnabled(false);
        EXPECT_EQ(w->GetFrame(), static_cast<uint32_t>(c.disabledFrame)) << c.what;
        EXPECT_FALSE(w->GetInputEnabled()) << c.what;
        Instance_Base* mask = w->FindChildByPath(u"disable_mask").Get();
        if (mask) {
            EXPECT_EQ(mask->GetVisible(), c.maskVisibleWhenDisabled) << c.what;
        }
        w->SetEnabled(true);
        EXPECT_EQ(w->GetFrame(), static_cast<uint32_t>(c.enabledFrame)) << c.what;
        EXPECT_EQ(w->GetVisualState(), c.enabledFrame) << c.what;
        EXPECT_TRUE(w->GetInputEnabled()) << c.what;
        if (mask) {
            EXPECT_FALSE(mask->GetVisible()) << c.what;
        }
        w->DeleteSelf();
    }
    // A state past the movie's frames is stored but leaves the frame alone.
    auto* w = static_cast<Component*>(Root()->CreateInstance(u"three", u"last").Get());
    w->SetVisualState(1);
    w->SetVisualState(7);
    EXPECT_EQ(w->GetVisualState(), 7);
    EXPECT_EQ(w->GetFrame(), 1u);
}

// Components join their container when they start; a left press on a field keeps the focus it
// took; a press elsewhere on the container clears it, and the ancestors' too.
TEST_F(ComponentTest, ComponentFocusByClick) {
    Container* outer = MakeContainer(Root(), u"outer", 0, 0);
    Movie(outer->CreateInstance(u"box", u"bg"))->SetScale(6.25f, 6.25f);  // 400 x 300
    Container* inner = MakeContainer(outer, u"inner", 100, 100);
    inner->CreateInstance(u"box", u"bg");  // 64 x 48
    inner->SetEatingMouse(false);          // lets the press go on to the outer container
    UiTestField* a = MakeField(inner, u"a", 0, 0);
    UiTestField* b = MakeField(outer, u"b", 200, 0);
    EXPECT_TRUE(inner->GetComponents().empty());  // not yet started
    ui.UpdateRoot();
    EXPECT_EQ(inner->GetComponents(), (std::vector<Component*>{a}));
    EXPECT_EQ(outer->GetComponents(), (std::vector<Component*>{inner, b}));
    EXPECT_EQ(a->GetStoredParentContainer(), inner);
    EXPECT_EQ(outer->FindComponent(u"b"), b);
    EXPECT_EQ(outer->FindComponent(u"a"), nullptr);

    outer->SetFocus(b);
    Take();
    Click(105, 105);  // on a: a takes the inner focus, the outer one (b) is cleared
    EXPECT_EQ(Take(), (std::vector<std::string>{"a focus", "b blur"}));
    EXPECT_EQ(inner->GetFocusedComponent(), a);
    EXPECT_EQ(outer->GetFocusedComponent(), nullptr);
    EXPECT_FALSE(inner->GetFocusTaken());  // reset by the inner container's own press

    Click(300, 200);  // on the outer container only: it clears upward, inner keeps its focus
    EXPECT_EQ(inner->GetFocusedComponent(), a);
    Click(150, 105);  // inside inner, off the field: inner and its ancestors lose the focus
    EXPECT_EQ(Take(), (std::vector<std::string>{"a blur"}));
    EXPECT_EQ(inner->GetFocusedComponent(), nullptr);

    // Setting the focus on the holder again sends false, then true.
    inner->SetFocus(a);
    inner->SetFocus(a);
    EXPECT_EQ(Take(), (std::vector<std::string>{"a focus", "a blur", "a focus"}));

    // A disabled component is input-disabled: nothing inside it is hovered.
    inner->SetEnabled(false);
    MoveTo(105, 105);
    for (const Handle_IMovie& h : ui.GetHoverList()) EXPECT_NE(h.Get(), a);
}

// A container no longer points at a focus holder or a radio member that left the scene, also
// when it left with its handlers cleared (so its removal handler never ran).
TEST_F(ComponentTest, ComponentRemovedFocusHolderAndRadioMembersAreDropped) {
    UiTestField::radio = true;
    Container* box = MakeContainer(Root(), u"box", 0, 0);
    UiTestField* a = MakeField(box, u"a", 0, 0);
    UiTestField* b = MakeField(box, u"b", 0, 20);
    UiTestField* c = MakeField(box, u"c", 0, 40);
    ui.UpdateRoot();
    ASSERT_EQ(box->GetRadioGroupSize(), 3u);
    EXPECT_EQ(b->groupIndex, 1);
    box->SelectRadioButton(b);
    EXPECT_TRUE(b->checked);

    box->SetFocus(a);
    a->RemoveFromParent(true);  // handlers cleared: no removal handler
    b->RemoveFromParent(false);
    ui.UpdateRoot();  // both are deleted now
    EXPECT_EQ(box->GetFocusedComponent(), nullptr);
    EXPECT_EQ(box->GetComponents(), (std::vector<Component*>{c}));
    EXPECT_EQ(box->GetRadioGroup(), (std::vector<RadioGroupMember*>{c}));
    Take();
    box->SelectRadioButton(c);
    box->ClearFocus(false);
    box->SetFocus(c);
    Click(5, 45);
    EXPECT_EQ(Take(), (std::vector<std::string>{"c checked", "c focus", "c blur", "c focus"}));
    EXPECT_EQ(c->groupIndex, 2);  // the others keep their places
}

// A recursive play of an ancestor leaves components alone.
TEST_F(ComponentTest, ComponentIgnoresRecursivePlay) {
    Instance_Movie* holder = Movie(Root()->CreateEmptyInstance(u"holder"));
    auto* w = static_cast<Component*>(holder->CreateInstance(u"three", u"w").Get());
    Instance_Movie* plain = Movie(holder->CreateInstance(u"mask", u"plain"));
    w->SetPlaying(false);
    plain->SetPlaying(false);
    holder->SetPlayingRecursive(true);
    EXPECT_TRUE(plain->GetPlaying());
    EXPECT_FALSE(w->GetPlaying());
}

// The three classes are script classes of their own names, with their parents' methods.
TEST(ComponentScript, ComponentContainerAndScreenAreScriptClasses) {
    LuaMgr2 mgr;
    ASSERT_TRUE(mgr.Init());
    std::string error;
    lua::SetErrorReporter([&](const std::string& m) { error = m; });
    UserInterface ui(nullptr, nullptr);
    ASSERT_TRUE(ui.Init());
    ui.GetRoot()->CreateEmptyInstance(u"c", Container::StaticClass());
    ui.GetRoot()->CreateEmptyInstance(u"s", Screen::StaticClass());
    for (const char16_t* line :
         {u"assert(Make(\"Component\") and Make(\"Container\") and Make(\"Screen\"))",
          u"c = root:GetChildByName(\"c\")", u"s = root:GetChildByName(\"s\")",
          u"assert(getmetatable(c).__parents.Component and not getmetatable(c).__parents.Screen)",
          u"local p = getmetatable(s).__parents assert(p.Container and p.Component and p.Instance_Movie)",
          u"assert(type(s.SetFrame) == \"function\" and type(s.SetPosition) == \"function\")"}) {
        EXPECT_TRUE(mgr.DoString(line)) << WideToNarrow(line) << ": " << error;
    }
    lua::SetErrorReporter(nullptr);
    EXPECT_EQ(instance_cast<RInstanceClass>(Screen::StaticClass())->GetDisplayName(), u"Screen");
    EXPECT_EQ(Container::StaticClass()->GetParent(), Component::StaticClass());
    EXPECT_EQ(Component::StaticClass()->GetParent(), Instance_Movie::StaticClass());
}
