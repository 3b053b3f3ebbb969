#include "UiTestSupport.h"

#include "engine/ui/Button.h"

using namespace ZelvEngine;
using namespace uitest;

namespace uitest {

// A screen that records what it is told and may run something on a message.
class UiTestScreen : public Screen {
    ZELV_DECLARE_RINSTANCECLASS(UiTestScreen)
    void OnShow() override { record("show"); }
    void OnMessage(const WString& name, const WString& value) override {
        record("message " + WideToNarrow(name) + " " + WideToNarrow(value));
        if (onMessage) onMessage();
    }
    void record(const std::string& what) {
        if (log) log->push_back(WideToNarrow(GetName()) + " " + what);
    }
    void Close(bool okButton) override {
        closeCalls.push_back(okButton);
        Screen::Close(okButton);
    }
    static std::vector<std::string>* log;
    std::function<void()> onMessage;
    std::vector<bool> closeCalls;
};
std::vector<std::string>* UiTestScreen::log = nullptr;

ZELV_DEFINE_RINSTANCECLASS(UiTestScreen, Screen, ZELV_FACTORY(UiTestScreen), u"UiTestScreen", nullptr)

}  // namespace uitest

namespace {

// "BlackBack" is a 64 x 48 box; "dialog" a screen class over a 64 x 48 box of its own.
const char* const kLibrary = R"(<Definitions>
  <Definition type="movie" name="box" length="1" fps="30"/>
  <Definition type="movie" name="BlackBack" length="1" fps="30"/>
  <Definition type="movie" name="dialog" length="1" fps="30">
    <Instance type="library" instancename="face" definition="box" depth="1" create="0" death="1" regx="0" regy="0">
      <Frame transform="1,0,0,1,0,0"/>
    </Instance>
  </Definition>
  <Definition type="movie" name="plain" length="1" fps="30"/>
</Definitions>)";

const char* const kMeta = R"(<Meta>
  <Definition name="box"><Nuggets><MovieClass><MovieClassName>UiTestBox</MovieClassName></MovieClass></Nuggets></Definition>
  <Definition name="BlackBack"><Nuggets><MovieClass><MovieClassName>UiTestBox</MovieClassName></MovieClass></Nuggets></Definition>
  <Definition name="dialog"><Nuggets><MovieClass><MovieClassName>UiTestScreen</MovieClassName></MovieClass></Nuggets></Definition>
</Meta>)";

class ScreenTest : public InterfaceTest {
protected:
    void SetUp() override {
        InterfaceTest::SetUp();
        Load(kLibrary, kMeta);
        UiTestScreen::log = &log;
        rig.screens = std::make_unique<_ScreenMgr>(ui);
        EXPECT_EQ(_ScreenMgr::Instance(), screens.get());
        EXPECT_FALSE(screens->CreateScreen(u"dialog", u"early", true, true).IsValid());  // no layer yet
        ui.UpdateRoot();                                                                 // the layer starts
        ASSERT_TRUE(screens->IsLayerLive());
    }
    void TearDown() override { UiTestScreen::log = nullptr; }

    UiTestScreen* Open(const char16_t* name, bool modal = true) {
        return static_cast<UiTestScreen*>(
            instance_cast<Screen>(screens->CreateScreen(u"dialog", name, true, modal).Get()));
    }
    // One fixed step as the main loop runs it: the scene, then the screens.
    void Step() { rig.Step(); }
    std::vector<std::string> OpenNames() {
        std::vector<std::string> out;
        for (Screen* s : screens->GetOpenScreens()) out.push_back(WideToNarrow(s->GetName()));
        return out;
    }

    std::unique_ptr<_ScreenMgr>& screens = rig.screens;
};

}  // namespace

TEST(ScreenStateMachine, ScreenStateChangesDuringAnUpdateApplyAfterIt) {
    struct Machine : StateMachine {
        void OnEnter(int32_t s) override { log.push_back("enter " + std::to_string(s)); }
        void OnExit(int32_t s) override { log.push_back("exit " + std::to_string(s)); }
        void OnUpdate(int32_t s) override {
            log.push_back("update " + std::to_string(s));
            for (int32_t r : requests) SetState(r);
        }
        std::vector<int32_t> requests;
        std::vector<std::string> log;
    } m;
    m.SetState(0);  // the current state again, outside an update: exit and enter run
    m.requests = {3, 5};
    m.Update();  // only the last request counts
    m.requests = {2, 5};
    m.Update();  // the last request is the current state: dropped
    EXPECT_EQ(m.log,
              (std::vector<std::string>{"exit 0", "enter 0", "update 0", "exit 0", "enter 5", "update 5"}));
    EXPECT_EQ(m.GetState(), 5);
    EXPECT_EQ(m.GetPreviousState(), 0);
}

// A modal screen opened by name: dims the window behind it, fades in over ten steps of 0.1,
// is shown on the twelfth step, gets broadcasts, fades out on close and is destroyed one step
// after it is removed.
TEST_F(ScreenTest, ScreenModalFadesInDimsAndFadesOut) {
    Instance_Movie* below = Movie(Root()->CreateInstance(u"box", u"below"));
    below->MoveToBack();
    UiTestScreen* s = Open(u"dlg");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetName(), u"dlg");
    EXPECT_EQ(screens->FindScreen(u"dlg"), s);
    EXPECT_EQ(screens->CreateScreen(u"dialog", u"dlg", true, true), s->GetHandle());  // no second one
    EXPECT_TRUE(s->IsModal());
    EXPECT_EQ(screens->GetTopModalScreen(), s);
    EXPECT_FALSE(s->GetVisible());
    EXPECT_EQ(s->GetOpacity(), 0.0f);
    // Centred: 1024 / 2 - 64 / 2, 768 / 2 - 48 / 2.
    EXPECT_EQ(s->GetX(), 480.0f);
    EXPECT_EQ(s->GetY(), 360.0f);
    Instance_Movie* back = Movie(s->GetBackground());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetName(), u"__UIScreenBack");
    EXPECT_EQ(back->GetOpacity(), 0.5f);
    EXPECT_FLOAT_EQ(back->GetScaleX(), 1025.0f / 64.0f);
    EXPECT_FLOAT_EQ(back->GetScaleY(), 769.0f / 48.0f);
    EXPECT_EQ(back->GetX(), -480.0f);
    EXPECT_EQ(s->GetDrawList().front(), back);  // behind the screen's content
    EXPECT_FALSE(back->GetAllowFiltering());

    Step();
    EXPECT_EQ(s->GetState(), Screen::kFadingIn);
    EXPECT_TRUE(s->GetVisible());
    EXPECT_EQ(Take(), (std::vector<std::string>{"dlg show"}));
    for (int i = 1; i <= 10; ++i) {
        Step();
        EXPECT_NEAR(s->GetOpacity(), 0.1f * static_cast<float>(i), 1e-5f) << i;
        EXPECT_EQ(s->GetState(), Screen::kFadingIn) << i;
    }
    EXPECT_EQ(s->GetOpacity(), 1.0f);
    Step();
    EXPECT_EQ(s->GetState(), Screen::kShown);

    // What lies behind gets no pointer: the background's handler is the screen, which eats
    // the mouse.
    MoveTo(5, 5);
    EXPECT_EQ(ui.GetHoverList(), (std::vector<Handle_IMovie>{back->GetHandle()}));

    screens->BroadcastMessage(u"GamePause", u"On");
    EXPECT_EQ(Take(), (std::vector<std::string>{"dlg message GamePause On"}));

    EXPECT_TRUE(screens->CloseScreen(u"dlg", false));
    EXPECT_FALSE(screens->CloseScreen(u"nothing", false));
    for (int i = 1; i <= 10; ++i) {
        Step();
        EXPECT_EQ(s->GetState(), Screen::kFadingOut) << i;
        EXPECT_NEAR(s->GetOpacity(), 1.0f - 0.1f * static_cast<float>(i), 1e-5f) << i;
    }
    screens->BroadcastMessage(u"GamePause", u"Off");  // still open while it fades out
    EXPECT_EQ(Take(), (std::vector<std::string>{"dlg message GamePause Off"}));
    Step();
    EXPECT_EQ(s->GetState(), Screen::kRemoved);
    EXPECT_EQ(screens->FindScreen(u"dlg"), nullptr);
    EXPECT_EQ(screens->GetRemovals(), (std::vector<Screen*>{s}));
    screens->BroadcastMessage(u"GamePause", u"On");  // not to screens waiting for destruction
    EXPECT_TRUE(Take().empty());
    const Handle_IMovie handle = s->GetHandle();
    Step();
    EXPECT_FALSE(handle.IsValid());
    EXPECT_TRUE(screens->GetRemovals().empty());
    Step();  // deleted with the layer's update
    EXPECT_EQ(screens->GetTopModalScreen(), nullptr);
}

// A screen opened under the name of one closed and waiting for its destruction is a new one:
// the closed one goes at once instead of taking what is meant for the new one with it.
TEST_F(ScreenTest, ScreenOpenedUnderAClosedOnesNameIsNew) {
    UiTestScreen* old = Open(u"dlg", false);
    ASSERT_NE(old, nullptr);
    Step();
    old->Close(false);
    ASSERT_EQ(screens->GetRemovals(), (std::vector<Screen*>{old}));
    const Handle_IMovie oldHandle = old->GetHandle();
    UiTestScreen* fresh = Open(u"dlg", false);
    ASSERT_NE(fresh, nullptr);
    ASSERT_NE(fresh->GetHandle(), oldHandle);
    EXPECT_TRUE(screens->GetRemovals().empty());
    EXPECT_EQ(screens->FindScreen(u"dlg"), fresh);
    Step();
    Step();
    EXPECT_FALSE(oldHandle.IsValid());
    EXPECT_EQ(screens->FindScreen(u"dlg"), fresh);
    EXPECT_EQ(fresh->GetState(), Screen::kShown);
}

// A screen without a background is shown after its second update; closing removes it at once.
TEST_F(ScreenTest, ScreenWithoutBackground) {
    UiTestScreen* s = Open(u"quick", false);
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->IsModal());
    EXPECT_FALSE(s->GetBackground().IsValid());
    Step();
    EXPECT_TRUE(s->GetVisible());
    Step();
    EXPECT_EQ(s->GetState(), Screen::kShown);
    s->Close(true);
    EXPECT_EQ(s->GetState(), Screen::kRemoved);
    EXPECT_TRUE(screens->GetOpenScreens().empty());
    Step();
    EXPECT_TRUE(screens->GetRemovals().empty());

    // Created without background: not open until its own code asks for one.
    const Handle_IMovie h = screens->CreateScreen(u"dialog", u"later", false, false);
    ASSERT_TRUE(h.IsValid());
    EXPECT_EQ(screens->FindScreen(u"later"), nullptr);
    instance_cast<Screen>(h.Get())->CreateBackground(false);
    EXPECT_NE(screens->FindScreen(u"later"), nullptr);
}

// Stacked modal dialogs darken the picture once; bringing the bottom of three to the front
// swaps it with the top.
TEST_F(ScreenTest, ScreenStackingAndBringToFront) {
    UiTestScreen* a = Open(u"a");
    UiTestScreen* b = Open(u"b");
    Open(u"c", false);
    EXPECT_EQ(Movie(a->GetBackground())->GetOpacity(), 0.5f);
    EXPECT_EQ(Movie(b->GetBackground())->GetOpacity(), 0.0f);
    EXPECT_EQ(OpenNames(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(screens->GetTopModalScreen(), b);
    screens->BringToFront(a);
    EXPECT_EQ(OpenNames(), (std::vector<std::string>{"c", "b", "a"}));
    Instance_Movie* layer = Movie(screens->GetLayer());
    EXPECT_EQ(layer->GetDrawList().back(), a);
    EXPECT_EQ(Root()->GetDrawList().back(), layer);
    a->Close(false);
    for (int i = 0; i < 13; ++i) Step();
    EXPECT_EQ(OpenNames(), (std::vector<std::string>{"c", "b"}));
    EXPECT_EQ(Movie(b->GetBackground())->GetOpacity(), 0.0f);  // stays transparent
}

// Screens that leave the scene other than through Close (a script's DeleteSelf, a removal of
// their parent) are dropped from the manager's lists, not touched after they are gone.
TEST_F(ScreenTest, ScreenRemovedOtherwiseIsDroppedFromTheLists) {
    UiTestScreen* a = Open(u"a");
    UiTestScreen* b = Open(u"b");
    UiTestScreen* c = Open(u"c", false);
    Step();
    a->DeleteSelf();
    c->Close(false);            // in the removal list ...
    c->RemoveFromParent(true);  // ... and gone before its destruction pass
    ui.UpdateRoot();            // both are deleted here
    screens->Update();
    EXPECT_EQ(OpenNames(), (std::vector<std::string>{"b"}));
    EXPECT_EQ(screens->FindScreen(u"a"), nullptr);
    EXPECT_TRUE(screens->GetRemovals().empty());
    screens->BroadcastMessage(u"x", u"y");
    screens->BringToFront(b);
    EXPECT_EQ(screens->GetTopModalScreen(), b);
    EXPECT_EQ(Take(), (std::vector<std::string>{"a show", "b show", "c show", "b message x y"}));
}

// Screens that open and close screens while they are updated or messaged: every open screen
// is updated once per step, newcomers included, and none after it is gone.
TEST_F(ScreenTest, ScreenDispatchSurvivesScreensOpeningAndClosingScreens) {
    UiTestScreen* a = Open(u"a", false);
    UiTestScreen* b = Open(u"b", false);
    Step();
    Step();
    Take();
    a->onMessage = [&] {
        b->Close(false);       // the next one to be messaged
        Open(u"late", false);  // opened during the broadcast: not messaged now
        a->DeleteSelf();       // itself
    };
    screens->BroadcastMessage(u"m", u"1");
    EXPECT_EQ(Take(), (std::vector<std::string>{"a message m 1"}));
    Step();
    EXPECT_EQ(OpenNames(), (std::vector<std::string>{"late"}));
    EXPECT_EQ(Take(), (std::vector<std::string>{"late show"}));

    // A click on a screen's content whose handler closes the screen and opens another.
    UiTestScreen* late = static_cast<UiTestScreen*>(screens->FindScreen(u"late"));
    Recorder recorder(log);
    Instance_Movie* face = Movie(late->FindChildByPath(u"face"));
    face->SetEventHandler(&recorder);
    recorder.onDown = [&](const Handle_IMovie&) {
        face->SetEventHandler(nullptr);
        late->Close(false);
        late->RemoveFromParent(true);
        Open(u"next");
    };
    MoveTo(static_cast<int>(late->GetX()) + 2, static_cast<int>(late->GetY()) + 2);
    Take();
    ui.OnMouseDown(0, 0);
    ui.OnMouseUp(0, 0);
    Step();
    EXPECT_EQ(OpenNames(), (std::vector<std::string>{"next"}));
    EXPECT_EQ(Take(), (std::vector<std::string>{"face down0", "next show"}));
}

// Any button reporting to the screen closes it, telling whether it was the "okButton".
TEST_F(ScreenTest, ScreenButtonsCloseItAndTellTheOkButton) {
    UiTestScreen* s = Open(u"d1");
    ASSERT_NE(s, nullptr);
    auto* ok = instance_cast<Button>(s->CreateInstance(u"box", u"okButton", Button::StaticClass()).Get());
    auto* other = instance_cast<Button>(s->CreateInstance(u"box", u"other", Button::StaticClass()).Get());
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(other, nullptr);
    Step();
    s->OnButtonClick(other);
    s->OnButtonClick(ok);
    s->OnButtonClick(nullptr);
    EXPECT_EQ(s->closeCalls, (std::vector<bool>{false, true, false}));
}
