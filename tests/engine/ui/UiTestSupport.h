/*
 * Drives a live UserInterface from tests and turns what comes out into strings that can be
 * compared whole. Tests feed pointer and key input to ui; Recorder and LogListener hold a
 * reference to a string log, and a test that hands them the fixture's own log sees both kinds of
 * entry in the order they came. Take hands that log over and empties it. Script callbacks travel
 * separately: Script installs Lua functions that append to a global table, and Calls reads and
 * resets it. Load a library before creating instances from its definitions.
 */
#pragma once
// Shared by the interface tests: an interface with its root and definition library, a fixture
// library loaded from a few XML lines, movie classes with a fixed hit box, a recording event
// handler and a script manager for the script callbacks.

#include "engine/core/Console.h"
#include "engine/files/XmlNode.h"
#include "engine/scene/Definition.h"
#include "engine/scene/InstanceMovie.h"
#include "engine/script/LuaCall.h"
#include "engine/script/LuaMgr2.h"
#include "engine/ui/Component.h"
#include "engine/ui/Screen.h"
#include "engine/ui/UserInterface.h"
#include "support/LibraryText.h"
#include "support/ScreenRig.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace uitest {

using namespace ZelvEngine;

// A childless movie hit by a fixed box (0, 0) to (size, size) of its own space.
class UiTestBox : public Instance_Movie {
    ZELV_DECLARE_RINSTANCECLASS(UiTestBox)
    void Init(const WString& name) override {
        Instance_Movie::Init(name);
        // With this box a button scaled by 0.25 covers 16 x 12, so at 10, 10 in a panel at 100,
        // 100 it is hit from 110 to 126 across and 110 to 122 down.
        SetClipRect(0, 0, 64, 48);
    }
};

// Records what reaches it, as "<movie name> <event>".
class Recorder : public IInstanceEventHandler {
public:
    explicit Recorder(std::vector<std::string>& events) : log(events) {}
    void Add(const Handle_IMovie& h, const std::string& what) {
        // A handle that no longer resolves is logged as "?", so an event on a dead movie still
        // leaves an entry.
        Instance_Base* i = h.Get();
        log.push_back((i ? WideToNarrow(i->GetName()) : std::string("?")) + " " + what);
    }
    bool IsEatingMouse(const Handle_IMovie& h) override {
        // The flag can only add eating: when it is false the base class still decides, so a
        // movie's own setting keeps working.
        return eats || IInstanceEventHandler::IsEatingMouse(h);
    }
    void OnMouseEnter(const Handle_IMovie& h) override { Add(h, "enter"); }
    void OnMouseLeave(const Handle_IMovie& h) override { Add(h, "leave"); }
    void OnMouseDown(const Handle_IMovie& h, int32_t b) override {
        Add(h, "down" + std::to_string(b));
        // The hook runs after the entry is written, so it may delete the movie and the log still
        // carries its name.
        if (onDown) onDown(h);
    }
    void OnMouseUp(const Handle_IMovie& h, int32_t b) override { Add(h, "up" + std::to_string(b)); }
    void OnMouseUpOutside(const Handle_IMovie& h, int32_t b) override {
        Add(h, "upoutside" + std::to_string(b));
    }
    void OnKeyDown(const Handle_IMovie& h, uint32_t k) override {
        Add(h, "key" + std::to_string(k));
        if (onKey) onKey(h);
    }
    void OnKeyUp(const Handle_IMovie& h, uint32_t k) override { Add(h, "keyup" + std::to_string(k)); }
    void OnChar(const Handle_IMovie& h, char16_t c) override { Add(h, "char" + std::to_string(int(c))); }
    std::vector<std::string>& log;
    bool eats = false;
    std::function<void(const Handle_IMovie&)> onDown;
    std::function<void(const Handle_IMovie&)> onKey;
};

class LogListener : public IEventListener {
public:
    explicit LogListener(std::vector<std::string>& events) : log(events) {}
    void OnEvent(const Event_Base* e) override {
        // The casts rest on the order of the event types: those up to kEventMouseUp are read as
        // Event_Mouse, the rest as Event_Key. A left press at 115, 115 with Shift gives "listener
        // down0 at 115,115 shift".
        if (e->type <= kEventMouseUp) {
            const auto* m = static_cast<const Event_Mouse*>(e);
            log.push_back("listener " + std::string(e->type == kEventMouseDown ? "down" : "up") +
                          std::to_string(m->button) + " at " + std::to_string(m->x) + "," +
                          std::to_string(m->y) + (m->ctrl ? " ctrl" : "") + (m->shift ? " shift" : ""));
        } else {
            log.push_back("listener key" + std::string(e->type == kEventKeyDown ? "down " : "up ") +
                          std::to_string(static_cast<const Event_Key*>(e)->key));
        }
        if (then) then();
    }
    std::vector<std::string>& log;
    std::function<void()> then;
};

class InterfaceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(rig.Start()); }
    void Load(const std::string& definitions, const std::string& meta = std::string()) {
        // A fatal assertion leaves only this helper, so the calling test runs on after a failed
        // load, though it is marked as failed.
        ASSERT_TRUE(ZelvTest::LoadLibraryText(*ui.GetDefinitionLibrary(), definitions, meta));
    }
    Instance_Movie* Movie(const Handle_IMovie& h) { return static_cast<Instance_Movie*>(h.AsMovie().Get()); }
    Instance_Movie* Root() { return ui.GetRoot(); }
    void MoveTo(int x, int y) { ui.OnMouseMove(static_cast<int16_t>(x), static_cast<int16_t>(y)); }
    void Click(int x, int y, int button = 0) {
        // Moving first puts the pointer at the target before the press; both button events carry
        // no modifier flags.
        MoveTo(x, y);
        ui.OnMouseDown(button, 0);
        ui.OnMouseUp(button, 0);
    }
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        // Swapping empties the same vector object the recorders refer to, so they go on logging
        // into it.
        out.swap(log);
        return out;
    }

    ZelvTest::ScreenRig rig;
    // Bound to a member of rig, so rig has to be declared before it.
    UserInterface& ui = rig.ui;
    std::vector<std::string> log;
};

// A script manager whose script callbacks append to the global table "calls".
class ScriptedInterfaceTest : public InterfaceTest {
protected:
    // The script manager is initialised before the interface starts, and the calls table exists
    // before a test can install callbacks that write to it.
    void SetUp() override {
        ASSERT_TRUE(mgr.Init());
        InterfaceTest::SetUp();
        ASSERT_TRUE(Run("calls = {}"));
    }
    bool Run(const std::string& text) { return mgr.DoString(NarrowToWide(text)); }
    // Gives the movie at path (from the root) a script table whose callbacks log "<name> <callback>"
    // (with their argument, when any) for every callback name listed.
    void Script(const std::string& path, const std::vector<std::string>& callbacks) {
        std::string text = "local t = root:GetChildByName(\"" + path + "\")\n";
        for (const std::string& c : callbacks) {
            text += "function t:" + c + "(a) calls[#calls + 1] = \"" + path + " " + c +
                    "\" .. (a ~= nil and (\" \" .. tostring(a)) or \"\") end\n";
        }
        ASSERT_TRUE(Run(text)) << text;
    }
    std::vector<std::string> Calls() {
        lua_State* L = mgr.GetState();
        std::vector<std::string> out;
        lua_getglobal(L, "calls");
        for (int i = 1;; ++i) {
            // Each pass pops the value it pushed, so the table is back at index -1 here. The first
            // nil ends the walk.
            lua_rawgeti(L, -1, i);
            if (lua_isnil(L, -1)) {
                lua_pop(L, 1);
                break;
            }
            // The text is copied into the vector before the pop, after which Lua may free it.
            out.push_back(lua_tostring(L, -1));
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        // The callbacks look up calls by its global name on each run, so they write to this new
        // table without being installed again.
        Run("calls = {}");
        return out;
    }

    LuaMgr2 mgr;
};

}  // namespace uitest
