#include "LuaTestSupport.h"

#include "engine/core/Timer2.h"
#include "support/EngineRig.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace luatest;

namespace {

// A reference-counted script object outside any state.
class Plain : public LuaObjectBaseImpl<LuaWeakRef> {
public:
    explicit Plain(int* destroyed = nullptr) : m_destroyed(destroyed) {}
    ~Plain() override {
        if (m_destroyed) ++*m_destroyed;
    }

private:
    int* m_destroyed;
};

}  // namespace

// lua::CopyTable copies every pair, replacing keys the destination already has.
TEST(LuaObject, CopyTableCopiesEveryPair) {
    lua_State* L = luaL_newstate();
    ASSERT_NE(L, nullptr);
    ASSERT_EQ(luaL_dostring(L, "src = {1, 2, x = 'a', y = {}}; dst = {x = 'old', z = 3}"), 0);
    lua_getglobal(L, "src");
    lua_getglobal(L, "dst");
    lua::CopyTable(L, -2, -1);
    EXPECT_EQ(lua_gettop(L), 2) << "the stack is as it was";
    lua_pushnumber(L, 7);
    lua::CopyTable(L, -3, -1);  // not a table: nothing
    lua_settop(L, 0);
    ASSERT_EQ(luaL_dostring(
                  L, "return dst[1] == 1 and dst[2] == 2 and dst.x == 'a' and dst.y == src.y and dst.z == 3"),
              0);
    EXPECT_TRUE(lua_toboolean(L, -1));
    lua_close(L);
}

// Weak references: handles never keep the object, copies count, and the shared block goes
// with whichever of object and last handle goes last (ASan checks the frees).
TEST(LuaObject, HandlesCountAndOutliveTheirObject) {
    int destroyed = 0;
    Plain* object = new Plain(&destroyed);
    EXPECT_EQ(object->GetWeakRefBlock()->weakCount, 0);
    LuaHandle a = LuaHandle::FromObject(object);
    LuaHandle b = a;
    LuaHandle c = std::move(b);
    WeakRefBlock* block = object->GetWeakRefBlock();
    EXPECT_EQ(block->weakCount, 2);
    EXPECT_FALSE(b.IsValid());
    EXPECT_EQ(lua::GetNativeObject(c), object);

    object->AddReference();
    EXPECT_FALSE(object->DeleteIfUnreferenced());
    EXPECT_FALSE(object->Release()) << "a native count keeps a weak object";
    object->RemoveReference();
    EXPECT_TRUE(object->Release());
    EXPECT_EQ(destroyed, 1);
    EXPECT_FALSE(a.IsValid());
    EXPECT_EQ(lua::GetNativeObject(c), nullptr);
    a.Release();
    a.Release();  // a second release of an empty handle is harmless
    // c frees the block when it goes.

    // Object last: the handle is gone first, the object frees the block.
    Plain* other = new Plain();
    { LuaHandle h = LuaHandle::FromObject(other); }
    EXPECT_EQ(other->GetWeakRefBlock()->weakCount, 0);
    delete other;
    EXPECT_FALSE(LuaHandle::FromObject(nullptr).IsValid());
}

// A strong object outlives its script's references and the script outlives the object: a
// destroyed object leaves a usable table whose "IsValid" is false and "Release" true.
TEST(LuaObject, StrongObjectStaysAndLeavesADeadTable) {
    ScriptRig rig;
    const int before = TestGadget::live;
    {
        TestGadget gadget;
        gadget.CreateScriptTable(nullptr);
        ASSERT_TRUE(gadget.IsValid());
        ASSERT_TRUE(gadget.PushTable());
        lua_setglobal(rig.L, "g");
        ASSERT_TRUE(rig.Run("released = g:Release(); valid = g:IsValid(); g.note = 'kept'"));
        EXPECT_FALSE(rig.Bool("released"));
        EXPECT_TRUE(rig.Bool("valid"));
        EXPECT_EQ(TestGadget::live, before + 1);
        // A field under a method's name overrides it for this object only.
        ASSERT_TRUE(
            rig.Run("g.Add = function(self, n) return -n end\n"
                    "other = Make('TestGadget')()\n"
                    "mine, theirs = g:Add(5), other:Add(5)"));
        EXPECT_EQ(rig.Number("mine"), -5);
        EXPECT_EQ(rig.Number("theirs"), 5);
        EXPECT_EQ(gadget.total, 0);
    }
    ASSERT_TRUE(
        rig.Run("valid = g:IsValid(); released = g:Release(); g.Add = nil; added = g:Add(1); note = g.note"));
    EXPECT_FALSE(rig.Bool("valid"));
    EXPECT_TRUE(rig.Bool("released"));
    EXPECT_EQ(rig.String("note"), "kept");
    EXPECT_TRUE(rig.Bool("added") == false) << "a method of a destroyed object does nothing";
    EXPECT_EQ(lua_gettop(rig.L), 0);
}

// The script owns weak objects: one it drops is deleted by the next full collection, unless
// native code holds a count. Strong objects stay until the state closes.
TEST(LuaObject, WeakObjectIsCollectedStrongIsNot) {
    const int gadgets = TestGadget::live;
    const int tokens = TestToken::live;
    {
        ScriptRig rig;
        ASSERT_TRUE(
            rig.Run("t = Make('TestToken')(); g = Make('TestGadget')(); plain = Make('LuaBaseClass')()"));
        EXPECT_EQ(TestToken::live, tokens + 1);
        EXPECT_EQ(TestGadget::live, gadgets + 1);
        ASSERT_TRUE(
            rig.Run("t, g, plain = nil, nil, nil; collectgarbage('collect'); collectgarbage('collect')"));
        EXPECT_EQ(TestToken::live, tokens);
        EXPECT_EQ(TestGadget::live, gadgets + 1);

        // Held natively: the collection only cuts it off its table.
        ASSERT_TRUE(rig.Run("held = Make('TestToken')()"));
        TestToken* held = rig.Object<TestToken>("held");
        ASSERT_NE(held, nullptr);
        held->AddReference();
        ASSERT_TRUE(rig.Run("held = nil; collectgarbage('collect')"));
        EXPECT_EQ(TestToken::live, tokens + 1);
        EXPECT_FALSE(held->IsValid());
        held->RemoveReference();
        EXPECT_TRUE(held->DeleteIfUnreferenced());

        // "Release" deletes a weak object at once and leaves a dead table.
        ASSERT_TRUE(rig.Run("r = Make('TestToken')(); released = r:Release(); valid = r:IsValid()"));
        EXPECT_TRUE(rig.Bool("released"));
        EXPECT_FALSE(rig.Bool("valid"));
        EXPECT_EQ(TestToken::live, tokens);
    }
    // Closing the state deletes the strong objects that scripts made and nobody else owns.
    EXPECT_EQ(TestGadget::live, gadgets);
}

// Connecting: "OnTableConnect" on every connection, a reconnection replaces the old table
// (whose collection later leaves the object alone), and closing the state disconnects every
// object once.
TEST(LuaObject, ConnectReconnectAndDisconnectAtClose) {
    static int disconnects = 0;
    disconnects = 0;
    TestGadget gadget;  // outlives the state
    {
        ScriptRig rig;
        lua::RegisterGlobalFunction(rig.L, "NoteDisconnect", [](lua_State*) -> int {
            ++disconnects;
            return 0;
        });
        ASSERT_TRUE(rig.Run(
            "_clType(Watched)\n_clParent(TestGadget)\n"
            "function _clMember(x).OnTableConnect(self) connects = (connects or 0) + 1; self.tag = connects end\n"
            "function _clMember(x).OnTableDisconnect(self) NoteDisconnect() end\n"
            "_clEnd()\n"));
        gadget.CreateScriptTable("Watched");
        EXPECT_EQ(rig.Number("connects"), 1);
        gadget.CreateScriptTable("Watched");  // already connected: nothing
        EXPECT_EQ(rig.Number("connects"), 1);

        ASSERT_TRUE(gadget.PushTable());
        lua_setglobal(rig.L, "first");
        lua::PushObject(rig.L, &gadget, "Watched");
        lua_setglobal(rig.L, "second");
        EXPECT_EQ(rig.Number("connects"), 2);
        ASSERT_TRUE(gadget.PushTable());
        lua_getfield(rig.L, -1, "tag");
        EXPECT_EQ(lua_tointeger(rig.L, -1), 2);
        lua_pop(rig.L, 2);

        ASSERT_TRUE(rig.Run("first = nil; collectgarbage('collect'); collectgarbage('collect')"));
        EXPECT_TRUE(gadget.IsValid()) << "the old table's box must not disconnect the object";
        EXPECT_EQ(disconnects, 0);
        ASSERT_TRUE(rig.Run("n = second:Add(3)"));
        EXPECT_EQ(rig.Number("n"), 3);
        EXPECT_EQ(lua_gettop(rig.L), 0);
    }
    EXPECT_EQ(disconnects, 1);
    EXPECT_FALSE(gadget.IsValid());
    EXPECT_FALSE(gadget.PushTable());
}

// Script classes declared with the system macros on a bound engine class: constructed from
// script, own methods over inherited ones, native methods and native callbacks.
TEST(LuaObject, ScriptSubclassOfABoundClass) {
    ScriptRig rig;
    rig.files[u"\\script\\widgets\\fancy.lua"] =
        "_clType(FancyGadget)\n"
        "_clParent(TestGadget)\n"
        "function _clMember(x).Add(self, n) return self:CallParent('TestGadget', 'Add')(self, n * 10) end\n"
        "function _clMember(x).OnPoke(self, total) self.seen = total; pokes = (pokes or 0) + 1 end\n"
        "_clEnd()\n";
    ASSERT_TRUE(
        rig.Run("IncludeScript('widgets/fancy.lua')\n"
                "log('built')\n"
                "f = Make('FancyGadget')()\n"
                "a = f:Add(2)\n"
                "b = f:Add(1)\n"
                "poked = f:Poke()\n"
                "seen = f.seen\n"
                "valid = f:IsValid()\n"
                "timers = type(f.SetTimer) == 'function' and type(f.RemoveTimer) == 'function'\n"
                "own = getmetatable(f) == debug.getregistry().FancyGadget\n"))
        << rig.LastError();
    EXPECT_EQ(rig.Number("a"), 20);
    EXPECT_EQ(rig.Number("b"), 30);
    EXPECT_TRUE(rig.Bool("poked"));
    EXPECT_EQ(rig.Number("seen"), 30);
    EXPECT_TRUE(rig.Bool("valid"));
    EXPECT_TRUE(rig.Bool("timers"));
    EXPECT_TRUE(rig.Bool("own"));

    TestGadget* f = rig.Object<TestGadget>("f");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->total, 30);
    // The callback from native code, and a missing callback is no error.
    EXPECT_TRUE(f->Poke());
    EXPECT_EQ(rig.Number("pokes"), 2);
    ASSERT_TRUE(rig.Run("plain = Make('TestGadget')()"));
    EXPECT_FALSE(rig.Object<TestGadget>("plain")->Poke());
    EXPECT_TRUE(rig.errors.empty()) << rig.LastError();
    EXPECT_EQ(lua_gettop(rig.L), 0);
}

// Script timers run on the main loop's timer scheduler and hand "OnTimer" the id unchanged.
TEST(LuaObject, ScriptTimersFireThroughTheMainLoop) {
    ZelvTest::EngineRig engineRig;
    engineRig.StartClocks(true);
    ScriptRig rig;
    ASSERT_TRUE(
        rig.Run("_clType(Ticker)\n_clParent(LuaSubclass)\n"
                "function _clMember(x).OnTimer(self, id) fired[#fired + 1] = id end\n"
                "_clEnd()\n"
                "fired = {}\n"
                "tk = Make('Ticker')()\n"
                "tk:SetTimer(0, 0.05, false)\n"
                "tk:SetTimer(4294967295, 0.03, true, 1)\n"
                "tk:SetTimer(7, 0.02, true)\n"
                "tk:RemoveTimer(7)\n"))
        << rig.LastError();
    for (int i = 0; i < 7; ++i) {  // 119 ms
        engineRig.TickAfter(17);
    }
    // About 119 ms of clock time: the one-shot once, the 30 ms repeater three or four times, the
    // removed timer never.
    ASSERT_TRUE(
        rig.Run("counts = {}; for _, id in ipairs(fired) do counts[id] = (counts[id] or 0) + 1 end\n"
                "once, removed, repeats = counts[0], counts[7], counts[4294967295]\n"
                "first = fired[1]"));
    EXPECT_EQ(rig.Number("once"), 1);
    EXPECT_EQ(rig.Number("removed"), 0);
    EXPECT_GE(rig.Number("repeats"), 3);
    EXPECT_LE(rig.Number("repeats"), 4);
    EXPECT_EQ(rig.Number("first"), 4294967295.0);

    // A weak timer owner that its script drops takes its timers with it.
    ASSERT_TRUE(
        rig.Run("fired = {}; tk:RemoveTimer(4294967295)\n"
                "_clType(WeakTicker)\n_clParent(LuaBaseClass)\n"
                "function _clMember(x).OnTimer(self, id) fired[#fired + 1] = id end\n"
                "_clEnd()\n"
                "w = Make('WeakTicker')(); w:SetTimer(5, 0, true); w = nil; collectgarbage('collect')"));
    for (int i = 0; i < 3; ++i) {
        engineRig.TickAfter(17);
    }
    ASSERT_TRUE(rig.Run("count = #fired"));
    EXPECT_EQ(rig.Number("count"), 0);
    EXPECT_TRUE(rig.errors.empty()) << rig.LastError();
}

// "CallParent" reaches any ancestor; a name that is no ancestor gives nil.
TEST(LuaObject, CallParentFindsAncestors) {
    ScriptRig rig;
    ASSERT_TRUE(
        rig.Run("_clType(Mid)\n_clParent(TestGadget)\n"
                "function _clMember(x).Who(self) return 'mid' end\n_clEnd()\n"
                "_clType(Leaf)\n_clParent(Mid)\n"
                "function _clMember(x).Who(self) return 'leaf' end\n_clEnd()\n"
                "o = Make('Leaf')()\n"
                "leaf, mid = o:Who(), o:CallParent('Mid', 'Who')(o)\n"
                "grand = o:CallParent('TestGadget', 'Add') == debug.getregistry().TestGadget.__index.Add\n"
                "root = o:CallParent('LuaSubclass', 'SetTimer') ~= nil\n"
                "none = o:CallParent('TestToken', 'Who') == nil and o:CallParent('Mid', 'Nope') == nil\n"))
        << rig.LastError();
    EXPECT_EQ(rig.String("leaf"), "leaf");
    EXPECT_EQ(rig.String("mid"), "mid");
    EXPECT_TRUE(rig.Bool("grand"));
    EXPECT_TRUE(rig.Bool("root"));
    EXPECT_TRUE(rig.Bool("none"));
}

// Objects made inside a coroutine belong to the main state: the coroutine may be collected
// long before the object's last callback.
TEST(LuaObject, ObjectsMadeInACoroutineOutliveIt) {
    ScriptRig rig;
    ASSERT_TRUE(
        rig.Run("co = coroutine.create(function() cg = Make('TestGadget')(); coroutine.yield() end)\n"
                "coroutine.resume(co); co = nil; collectgarbage('collect'); collectgarbage('collect')\n"
                "cg.OnPoke = function(self, total) poked = total end\n"))
        << rig.LastError();
    TestGadget* g = rig.Object<TestGadget>("cg");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->GetScriptState(), rig.L);
    g->total = 9;
    EXPECT_TRUE(g->Poke()) << rig.LastError();
    EXPECT_EQ(rig.Number("poked"), 9);
}

// A script that includes itself ends in an error, not in a stack overflow.
TEST(LuaObject, SelfIncludingScriptEnds) {
    ScriptRig rig;
    rig.files[u"\\script\\loop.lua"] = "depth = (depth or 0) + 1\nIncludeScript('loop.lua')\n";
    EXPECT_TRUE(rig.mgr.DoFile(u"loop.lua"));
    EXPECT_GT(rig.Number("depth"), 1);
    EXPECT_EQ(lua_gettop(rig.L), 0);
}
