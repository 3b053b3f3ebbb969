#include "UiTestSupport.h"

#include "engine/core/ClientInputForwarder.h"
#include "engine/core/Logger.h"

#include <algorithm>

using namespace ZelvEngine;
using namespace uitest;

namespace uitest {
ZELV_DEFINE_RINSTANCECLASS(UiTestBox, Instance_Movie, ZELV_FACTORY(UiTestBox), u"UiTestBox", nullptr)
}  // namespace uitest

namespace {

// A panel (64 x 48 box at 100, 100) holding a button (a 64 x 48 box scaled by 0.25 at 10, 10
// of the panel) and, beside it, a movie whose input is off; a second panel elsewhere.
const char* const kLibrary = R"(<Definitions>
  <Definition type="movie" name="box" length="1" fps="30"/>
  <Definition type="movie" name="panel" length="1" fps="30">
    <Instance type="library" instancename="bg" definition="box" depth="1" create="0" death="1" regx="0" regy="0">
      <Frame transform="1,0,0,1,0,0"/>
    </Instance>
    <Instance type="library" instancename="button" definition="box" depth="2" create="0" death="1" regx="0" regy="0">
      <Frame transform="0.25,0,0,0.25,10,10"/>
    </Instance>
    <Instance type="library" instancename="off" definition="box" depth="3" create="0" death="1" regx="0" regy="0">
      <Frame transform="0.25,0,0,0.25,40,10"/>
    </Instance>
  </Definition>
</Definitions>)";

const char* const kMeta = R"(<Meta>
  <Definition name="box"><Nuggets><MovieClass><MovieClassName>UiTestBox</MovieClassName></MovieClass></Nuggets></Definition>
</Meta>)";

class DispatchTest : public ScriptedInterfaceTest {
protected:
    void SetUp() override {
        ScriptedInterfaceTest::SetUp();
        Load(kLibrary, kMeta);
        panel = Movie(Root()->CreateInstance(u"panel", u"panel"));
        ASSERT_NE(panel, nullptr);
        panel->SetPosition(100, 100);
        other = Movie(Root()->CreateInstance(u"panel", u"other"));
        ASSERT_NE(other, nullptr);
        other->SetPosition(500, 500);
        button = Movie(panel->FindChildByPath(u"button"));
        bg = Movie(panel->FindChildByPath(u"bg"));
        off = Movie(panel->FindChildByPath(u"off"));
        ASSERT_TRUE(button && bg && off);
        off->SetInputEnabled(false);
        for (Instance_Movie* m : {panel, button, bg, off, other}) m->SetEventHandler(&recorder);
        ui.AddInputListener(&listener);
    }

    Recorder recorder{log};
    LogListener listener{log};
    Instance_Movie* panel = nullptr;
    Instance_Movie* other = nullptr;
    Instance_Movie* button = nullptr;
    Instance_Movie* bg = nullptr;
    Instance_Movie* off = nullptr;
};

std::vector<std::string> Names(const std::vector<Handle_IMovie>& list) {
    std::vector<std::string> out;
    for (const Handle_IMovie& h : list) out.push_back(h.Get() ? WideToNarrow(h.Get()->GetName()) : "dead");
    return out;
}

}  // namespace

// A left click on the button reaches, in hit order, every live, input-enabled movie under the
// pointer: the handler slot first, then the script callback; the listener sees the event first.
TEST_F(DispatchTest, UserInterfaceLeftClickReachesEveryMovieUnderThePointer) {
    Script("panel", {"OnMouseEnter", "OnLeftMouseDown", "OnLeftMouseUp"});
    Script("panel.button",
           {"OnMouseEnter", "OnMouseLeave", "OnLeftMouseDown", "OnRightMouseDown", "OnLeftMouseUp"});
    Script("panel.bg", {"OnLeftMouseDown"});

    MoveTo(115, 115);  // the button (110..126) over the panel's background
    EXPECT_EQ(Names(ui.GetHoverList()), (std::vector<std::string>{"button", "bg", "panel", "root"}));
    EXPECT_EQ(Take(), (std::vector<std::string>{"button enter", "bg enter", "panel enter"}));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"panel.button OnMouseEnter", "panel OnMouseEnter"}));

    ui.OnMouseDown(0, 4);
    EXPECT_EQ(Take(), (std::vector<std::string>{"listener down0 at 115,115 shift", "button down0", "bg down0",
                                                "panel down0"}));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"panel.button OnLeftMouseDown", "panel.bg OnLeftMouseDown",
                                                 "panel OnLeftMouseDown"}));
    // With the left button held, a right press gives both down callbacks.
    ui.OnMouseDown(1, 0);
    EXPECT_EQ(Calls(),
              (std::vector<std::string>{"panel.button OnLeftMouseDown", "panel.button OnRightMouseDown",
                                        "panel.bg OnLeftMouseDown", "panel OnLeftMouseDown"}));
    Take();
    ui.OnMouseUp(1, 0);
    ui.OnMouseUp(0, 0);
    EXPECT_EQ(Take(),
              (std::vector<std::string>{"listener up1 at 115,115", "button up1", "bg up1", "panel up1",
                                        "listener up0 at 115,115", "button up0", "bg up0", "panel up0"}));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"panel.button OnLeftMouseUp", "panel OnLeftMouseUp"}));

    // Over the input-disabled movie only the panel's background is hit.
    MoveTo(142, 112);
    EXPECT_EQ(Names(ui.GetHoverList()), (std::vector<std::string>{"bg", "panel", "root"}));
    EXPECT_EQ(Take(), (std::vector<std::string>{"button leave"}));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"panel.button OnMouseLeave"}));
}

// Press, move off, release: leave on the move and "up outside" on the release; moving back on
// before the release gives a plain release only.
TEST_F(DispatchTest, UserInterfaceReleaseOutsideAfterLeaving) {
    MoveTo(115, 115);
    ui.OnMouseDown(0, 0);
    MoveTo(140, 140);
    EXPECT_EQ(Names(ui.GetOutsideList(0)), (std::vector<std::string>{"button"}));
    Take();
    ui.OnMouseUp(0, 0);
    EXPECT_EQ(Take(), (std::vector<std::string>{"listener up0 at 140,140", "bg up0", "panel up0",
                                                "button upoutside0"}));
    EXPECT_TRUE(ui.GetOutsideList(0).empty());

    MoveTo(115, 115);
    ui.OnMouseDown(0, 0);
    MoveTo(140, 140);
    MoveTo(115, 115);
    EXPECT_TRUE(ui.GetOutsideList(0).empty());
    Take();
    ui.OnMouseUp(0, 0);
    EXPECT_EQ(Take(),
              (std::vector<std::string>{"listener up0 at 115,115", "button up0", "bg up0", "panel up0"}));

    // The pointer leaving the window with a button held: everything is left, and goes to the
    // button's outside list.
    ui.OnMouseDown(2, 0);
    Take();
    ui.UpdateHover(true);
    EXPECT_TRUE(ui.GetHoverList().empty());
    EXPECT_EQ(Names(ui.GetOutsideList(2)), (std::vector<std::string>{"button", "bg", "panel", "root"}));
    EXPECT_EQ(Take(), (std::vector<std::string>{"button leave", "bg leave", "panel leave"}));
}

// A repeated press and a release without a press only refresh the hover list.
TEST_F(DispatchTest, UserInterfaceIgnoresRepeatedPressAndUnmatchedRelease) {
    MoveTo(115, 115);
    ui.OnMouseUp(0, 0);
    ui.OnMouseUp(2, 8);
    Take();
    ui.OnMouseDown(0, 0);
    EXPECT_EQ(Take().size(), 4u);
    ui.OnMouseDown(0, 0);
    EXPECT_TRUE(Take().empty());
    EXPECT_TRUE(ui.IsButtonDown(0));
    EXPECT_FALSE(ui.IsButtonDown(1));
}

// A movie that eats the mouse cuts the hover list after itself.
TEST_F(DispatchTest, UserInterfaceEatingMovieHidesWhatLiesBelow) {
    recorder.eats = true;  // every recorded movie eats: the first hit one stops the pointer
    MoveTo(115, 115);
    EXPECT_EQ(Names(ui.GetHoverList()), (std::vector<std::string>{"button"}));
    recorder.eats = false;
    panel->SetEatingMouse(true);  // handlers ask the movie's own flag by default
    MoveTo(115, 116);
    EXPECT_EQ(Names(ui.GetHoverList()), (std::vector<std::string>{"button", "bg", "panel"}));
    // An input-disabled movie hides its whole subtree; a hidden one is still hit.
    panel->SetVisible(false);
    MoveTo(115, 117);
    EXPECT_EQ(ui.GetHoverList().size(), 3u);
    panel->SetInputEnabled(false);
    MoveTo(115, 118);
    EXPECT_TRUE(ui.GetHoverList().empty());  // the root is listed only above a hit
}

// Keys go to the listeners, then to the global handlers only: "OnCharDown" and "OnKeyDown" for
// codes below 128, "OnKeyUp" for every key, the handler slot after the script.
TEST_F(DispatchTest, UserInterfaceKeysReachGlobalHandlers) {
    Script("panel", {"OnCharDown", "OnKeyDown", "OnKeyUp"});
    ui.AddGlobalHandler(panel->GetHandle());
    ui.AddGlobalHandler(panel->GetHandle());
    EXPECT_EQ(ui.GetGlobalHandlers().size(), 1u);
    struct Case {
        uint16_t key;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {65, {"panel OnCharDown A", "panel OnKeyDown 65", "panel OnKeyUp A"}},
        {127, {"panel OnCharDown \x7f", "panel OnKeyDown 127", "panel OnKeyUp \x7f"}},
        {186, {"panel OnKeyUp \xba"}},
        {300, {"panel OnKeyUp "}},  // no narrow character: the empty string
    };
    for (const Case& c : cases) {
        Take();
        ui.OnKeyDown(c.key);
        ui.OnKeyUp(c.key);
        const std::string k = std::to_string(c.key);
        EXPECT_EQ(Take(), (std::vector<std::string>{"listener keydown " + k, "panel key" + k,
                                                    "listener keyup " + k, "panel keyup" + k}))
            << c.key;
        EXPECT_EQ(Calls(), c.calls) << c.key;
    }
    ui.OnChar(u'x');
    EXPECT_EQ(Take(), (std::vector<std::string>{"panel char120"}));
    // A handler that registers more global handlers during the dispatch (the list grows under
    // the walk); the new ones get the key too.
    recorder.onKey = [&](const Handle_IMovie&) {
        recorder.onKey = nullptr;
        for (int i = 0; i < 40; ++i) {
            Instance_Movie* m = Movie(Root()->CreateEmptyInstance(u"late" + NarrowToWide(std::to_string(i))));
            m->SetEventHandler(&recorder);
            ui.AddGlobalHandler(m->GetHandle());
        }
    };
    Take();
    ui.OnKeyDown(32);
    EXPECT_EQ(Take().size(), 42u);  // the listener, the panel and the 40 new handlers
    for (int i = 0; i < 40; ++i)
        Movie(Root()->FindChildByPath(u"late" + NarrowToWide(std::to_string(i))))->SetEventHandler(nullptr);
    // A dead global handler is dropped when met.
    panel->DeleteSelf();
    ui.OnKeyDown(13);
    EXPECT_EQ(ui.GetGlobalHandlers().size(), 40u);
    EXPECT_EQ(std::find(ui.GetGlobalHandlers().begin(), ui.GetGlobalHandlers().end(), panel->GetHandle()),
              ui.GetGlobalHandlers().end());
}

// Handlers and listeners that remove instances (their own movie, a sibling still to be called,
// a whole subtree) or listeners during the dispatch: it goes on with whatever still lives.
TEST_F(DispatchTest, UserInterfaceDispatchSurvivesRemovalsDuringTheCalls) {
    MoveTo(115, 115);
    Take();
    panel->SetFrozen(true);  // timeline children may be removed only while it is frozen
    recorder.onDown = [&](const Handle_IMovie& h) {
        if (h == button->GetHandle()) {
            button->DeleteSelf();  // itself
            bg->DeleteSelf();      // the next one in the hover list
        }
    };
    LogListener second(log);
    listener.then = [&] {
        ui.RemoveInputListener(&second);  // removed before its turn: not called
        listener.then = nullptr;
    };
    ui.AddInputListener(&second);
    ui.OnMouseDown(0, 0);
    EXPECT_EQ(Take(), (std::vector<std::string>{"listener down0 at 115,115", "button down0", "panel down0"}));
    // Nothing the pointer could hit is left in the panel: it is left while the button is held.
    ui.OnMouseUp(0, 0);
    EXPECT_EQ(Take(),
              (std::vector<std::string>{"panel leave", "listener up0 at 115,115", "panel upoutside0"}));
    ui.UpdateRoot();  // the removed movies are deleted now

    // A handler that removes the whole panel, with everything below it and its handlers.
    Instance_Movie* o = other;
    recorder.onDown = [&](const Handle_IMovie&) { o->RemoveFromParent(true); };
    MoveTo(515, 515);
    Take();
    ui.OnMouseDown(0, 0);
    ui.OnMouseUp(0, 0);
    ui.UpdateRoot();
    EXPECT_EQ(Take(), (std::vector<std::string>{"listener down0 at 515,515", "other down0",
                                                "listener up0 at 515,515"}));
    MoveTo(516, 516);
    EXPECT_TRUE(ui.GetHoverList().empty());
}

// A real right press with Ctrl prints each hovered movie's debug lines to the interface's
// console, and nothing else reaches the movies.
TEST_F(DispatchTest, UserInterfaceCtrlRightClickDumpsToTheConsole) {
    MoveTo(115, 115);
    const size_t before = ui.GetConsole()->GetPrintBuffer().size();
    Take();
    ui.OnMouseDown(1, 8);
    ui.OnMouseUp(1, 8);
    EXPECT_EQ(Take(),
              (std::vector<std::string>{"listener down1 at 115,115 ctrl", "listener up1 at 115,115 ctrl"}));
    const std::vector<WString>& lines = ui.GetConsole()->GetPrintBuffer();
    ASSERT_GT(lines.size(), before);
    EXPECT_EQ(WideToNarrow(lines[before]).rfind("-={root.panel.button}=-", 0), 0u)
        << WideToNarrow(lines[before]);
}

TEST_F(InterfaceTest, UserInterfaceOwnsRootHandlesAndConsole) {
    Instance_Movie* root = ui.GetRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetName(), u"root");
    EXPECT_EQ(ui.GetRootHandle().Get(), root);
    EXPECT_EQ(ui.GetRootHandle().table, &ui.GetHandleTable());
    EXPECT_EQ(ui.GetBookmarks(), (std::vector<Handle_IMovie>{ui.GetRootHandle()}));
    EXPECT_EQ(GetSceneHost(), &ui);
    EXPECT_EQ(UserInterface::Instance(), &ui);
    const int32_t live = ui.GetLiveInstanceCount();
    Instance_Movie* m = Movie(root->CreateEmptyInstance(u"m"));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(ui.GetLiveInstanceCount(), live + 1);
    m->DeleteSelf();
    EXPECT_EQ(ui.GetLiveInstanceCount(), live);
}

TEST(UserInterface, RootClassThatIsNoMovieFallsBackToTheMovieClass) {
    UserInterface ui(nullptr, static_cast<RInstanceClass*>(Instance_Base::StaticClass()));
    EXPECT_EQ(ui.GetRootClass(), Instance_Movie::StaticClass());
    ASSERT_TRUE(ui.Init());
    EXPECT_EQ(ui.GetRoot()->GetClass(), Instance_Movie::StaticClass());
}

// Console functions registered through the interface run through its console; what the scene
// prints lands in the same buffer.
TEST_F(InterfaceTest, UserInterfaceConsoleRunsRegisteredCommands) {
    Logger logger;
    for (const Logger::Command& c : Logger::Commands())
        ui.RegisterConsoleFunction(c.name, c.argCount, logger);
    Console* console = ui.GetConsole();
    ASSERT_NE(console, nullptr);
    console->Execute(u"log.disableall");
    EXPECT_EQ(logger.GetChannelMask(), 0u);
    console->Execute(u"log.enable ui");
    EXPECT_EQ(logger.GetChannelMask(), Logger::kUi);
    console->Execute(u"echo  hello world");
    EXPECT_EQ(WideToNarrow(console->GetPrintBuffer().back()), "hello world");
    ui.Print(u"from the scene");
    EXPECT_EQ(WideToNarrow(console->GetPrintBuffer().back()), "from the scene");
}

// "/" lines go to the script manager.
TEST_F(ScriptedInterfaceTest, UserInterfaceConsoleSlashLinesRunScript) {
    ui.GetConsole()->Execute(u"/calls[1] = \"ran\"");
    EXPECT_EQ(Calls(), (std::vector<std::string>{"ran"}));
}

// The cursor movie follows the root-relative pointer and shows only while the pointer is
// inside and the game enabled it.
TEST_F(InterfaceTest, UserInterfaceRenderPlacesTheCustomCursor) {
    Instance_Movie* cursor = Movie(Root()->CreateEmptyInstance(u"cursor"));
    ASSERT_NE(cursor, nullptr);
    ui.SetCustomCursor(cursor->GetHandle());
    Root()->SetPosition(4, 2);
    MoveTo(30, 40);
    ui.Render();
    EXPECT_FALSE(cursor->GetVisible());
    ui.SetCustomCursorEnabled(true);
    ui.Render();
    EXPECT_TRUE(cursor->GetVisible());
    EXPECT_EQ(cursor->GetX(), 26.0f);
    EXPECT_EQ(cursor->GetY(), 38.0f);
    ui.SetMouseInside(false);
    ui.Render();
    EXPECT_FALSE(cursor->GetVisible());
}

// The publisher client's forwarder becomes one more input listener; listeners are not doubled.
TEST_F(InterfaceTest, UserInterfaceInputForwarderIsAListener) {
    LogListener first(log);
    ui.AddInputListener(&first);
    ui.AddInputListener(&first);
    ui.AddInputForwarder(ClientInputForwarder::Instance());
    ASSERT_EQ(ui.GetInputListeners().size(), 2u);
    EXPECT_EQ(ui.GetInputListeners()[0], &first);
    Click(3, 4);
    ui.OnKeyDown(65);
    ui.OnKeyUp(65);
    EXPECT_EQ(Take(), (std::vector<std::string>{"listener down0 at 3,4", "listener up0 at 3,4",
                                                "listener keydown 65", "listener keyup 65"}));
    ui.RemoveInputListener(&first);
    EXPECT_EQ(ui.GetInputListeners().size(), 1u);
}
