#include "LuaTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace luatest;

// The readers on one value each: what qualifies and what comes out.
TEST(LuaBinding, ArgumentReaders) {
    ScriptRig rig;
    lua_State* L = rig.L;
    struct Case {
        const char* name;
        void (*push)(lua_State*);
        bool uintOk;
        uint32_t uintValue;
        bool intOk;
        int32_t intValue;
        bool numberOk;
        bool boolOk;
        bool stringOk;
    };
    // clang-format off
    const Case cases[] = {
        {"4294967295", [](lua_State* s) { lua_pushnumber(s, 4294967295.0); }, true, 4294967295u, false, 0, true, false, true},
        {"-1", [](lua_State* s) { lua_pushnumber(s, -1); }, true, 4294967295u, true, -1, true, false, true},
        {"2.9", [](lua_State* s) { lua_pushnumber(s, 2.9); }, true, 2u, true, 2, true, false, true},
        {"-2.9", [](lua_State* s) { lua_pushnumber(s, -2.9); }, true, 4294967294u, true, -2, true, false, true},
        {"2^32 + 5 keeps the low bits", [](lua_State* s) { lua_pushnumber(s, 4294967301.0); }, true, 5u, false, 0, true, false, true},
        {"numeric string", [](lua_State* s) { lua_pushstring(s, "0x10"); }, true, 16u, true, 16, true, false, true},
        {"2^63 is out of range", [](lua_State* s) { lua_pushnumber(s, 9223372036854775808.0); }, false, 0, false, 0, true, false, true},
        {"NaN", [](lua_State* s) { lua_pushnumber(s, std::nan("")); }, false, 0, false, 0, true, false, true},
        {"huge", [](lua_State* s) { lua_pushnumber(s, 1e300); }, false, 0, false, 0, false, false, true},
        {"infinity", [](lua_State* s) { lua_pushnumber(s, HUGE_VAL); }, false, 0, false, 0, true, false, true},
        {"boolean", [](lua_State* s) { lua_pushboolean(s, 1); }, false, 0, false, 0, false, true, false},
        {"nil", [](lua_State* s) { lua_pushnil(s); }, false, 0, false, 0, false, false, false},
        {"word", [](lua_State* s) { lua_pushstring(s, "abc"); }, false, 0, false, 0, false, false, true},
        {"table", [](lua_State* s) { lua_newtable(s); }, false, 0, false, 0, false, false, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.push(L);
        uint32_t u = 77;
        int32_t i = 77;
        float f = 77.0f;
        bool b = false;
        EXPECT_EQ(lua::GetUIntArg(L, u, -1), c.uintOk);
        EXPECT_EQ(u, c.uintOk ? c.uintValue : 77u);
        EXPECT_EQ(lua::GetIntArg(L, i, -1), c.intOk);
        EXPECT_EQ(i, c.intOk ? c.intValue : 77);
        EXPECT_EQ(lua::GetNumberArg(L, f, -1), c.numberOk);
        if (!c.numberOk) {
            EXPECT_EQ(f, 77.0f);
        }
        EXPECT_EQ(lua::GetBoolArg(L, b, -1), c.boolOk);
        const char* s = nullptr;
        EXPECT_EQ(lua::GetStringArg(L, s, -1), c.stringOk);
        lua_pop(L, 1);
    }
    // A number read as a string becomes its string form in place.
    lua_pushnumber(L, 12);
    const char* s = nullptr;
    ASSERT_TRUE(lua::GetStringArg(L, s, -1));
    EXPECT_STREQ(s, "12");
    EXPECT_EQ(lua_type(L, -1), LUA_TSTRING);
    lua_pop(L, 1);
    EXPECT_EQ(lua_gettop(L), 0);
}

// Every class with a script registration is bound in each new state, parents first; the
// manager's own table is the global "LuaMgr".
TEST(LuaBinding, StartUpBindsClassesAndGlobals) {
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ScriptRig rig;
        ASSERT_TRUE(rig.Run(
            "local r = debug.getregistry()\n"
            "gadget = r.TestGadget.__parents.LuaSubclass == r.LuaSubclass and r.TestGadget.__constructor ~= nil\n"
            "token = r.TestToken.__parents.LuaBaseClass == r.LuaBaseClass\n"
            "mgr = getmetatable(LuaMgr) == r.LuaMgr2 and LuaMgr:IsValid() and r.LuaMgr2.__constructor == nil\n"
            "globals = type(Make) .. type(BuildType) .. type(IncludeScript) .. type(log) .. type(frand)\n"))
            << rig.LastError();
        EXPECT_TRUE(rig.Bool("gadget"));
        EXPECT_TRUE(rig.Bool("token"));
        EXPECT_TRUE(rig.Bool("mgr"));
        EXPECT_EQ(rig.String("globals"), "functionfunctionfunctionfunctionfunction");
        EXPECT_TRUE(TestGadget::StaticClass()->IsScriptClassBound());
    }
}

// "Make" on a name never bound gives nothing and leaves an empty class table behind; a class
// built without parents has no constructor.
TEST(LuaBinding, MakeAndBuildTypeWithoutNativeClass) {
    ScriptRig rig;
    ASSERT_TRUE(rig.Run(
        "local r = debug.getregistry()\n"
        "made = select('#', Make('NeverBound'))\n"
        "local ct = r.NeverBound\n"
        "local n = 0; for k in pairs(ct.__index) do n = n + 1 end\n"
        "fixed = n == 4 and ct.__index.__type == 'NeverBound' and ct.__index.Release ~= nil\n"
        "  and ct.__index.IsValid ~= nil and ct.__index.CallParent ~= nil and next(ct.__parents) == nil\n"
        "nothing = select('#', Make()) + select('#', Make(5))\n"
        "_clType(Loner)\nfunction _clMember(x).Hi() return 1 end\n_clEnd()\n"
        "loner = r.Loner.__constructor == nil and Make('Loner') == nil and r.Loner.__index.Hi ~= nil\n"
        "notable = BuildType(5) == false and BuildType() == false\n"))
        << rig.LastError();
    EXPECT_EQ(rig.Number("made"), 0);
    EXPECT_TRUE(rig.Bool("fixed"));
    EXPECT_EQ(rig.Number("nothing"), 0);
    EXPECT_TRUE(rig.Bool("loner"));
    EXPECT_TRUE(rig.Bool("notable"));
}

TEST(LuaBinding, FrandStaysInTheUnitInterval) {
    ScriptRig rig;
    ASSERT_TRUE(
        rig.Run("ok = true; for i = 1, 2000 do local x = frand() if x < 0 or x > 1 then ok = false end end"));
    EXPECT_TRUE(rig.Bool("ok"));
    EXPECT_EQ(lua::FrandFromWord(0), 0.0f);
    EXPECT_EQ(lua::FrandFromWord(0x80000000u), 0.5f);
    EXPECT_EQ(lua::FrandFromWord(0xFFFFFFFFu), 1.0f);
    EXPECT_LT(lua::FrandFromWord(0xFFFFFF00u), 1.0f);
}

// A method called on something that is not its object, or with arguments that do not qualify,
// does nothing and answers nothing (or its neutral answer); the rest of the script runs on and
// the misfit is reported.
TEST(LuaBinding, MisfitCallsDoNothingAndTheScriptRunsOn) {
    struct Case {
        const char* name;
        const char* call;
        const char* answer;  // the call's results, each as tostring gives it, ";" after each
        const char* report;  // a part of the reported misfit, or null for none
    };
    const Case cases[] = {
        {"method without self", "g.Add()", "", "bad argument #1 to 'Add' (object expected, got no value)"},
        {"method with a plain table", "g.Add({}, 1)", "", "(object expected, got table)"},
        {"method with a number as self", "g.Add(5, 1)", "", "(object expected, got number)"},
        {"method on another class", "g.Add(t, 1)", "",
         "bad argument #1 to 'Add' (TestGadget expected, got TestToken)"},
        {"method on a subclass of another class", "g.Add(LuaMgr, 1)", "", "(TestGadget expected"},
        {"missing argument", "g:Add()", "", "bad argument #2 to 'Add' (number expected, got no value)"},
        {"wrong argument type", "g:Add('x')", "", "bad argument #2 to 'Add' (number expected, got string)"},
        {"integer out of range", "g:Add(2^40)", "", "(32-bit integer expected, got number)"},
        {"timer id of the wrong type", "g:SetTimer('a', 1)", "", "bad argument #2 to 'SetTimer'"},
        {"timer without seconds", "g:SetTimer(1)", "", "bad argument #3 to 'SetTimer'"},
        {"timer seconds beyond a float", "g:SetTimer(1, 1e300)", "", "(number in float range expected"},
        {"timer id beyond 64 bits", "g:SetTimer(2^64, 1)", "", "(number in integer range expected"},
        {"timer repeat flag a number", "g:SetTimer(1, 1, 1)", "",
         "bad argument #4 to 'SetTimer' (boolean expected"},
        {"timer clock out of range", "g:SetTimer(1, 1, false, 2)", "", "clock 2 is neither 0 nor 1"},
        {"remove timer without id", "g:RemoveTimer()", "", "bad argument #2 to 'RemoveTimer'"},
        {"timer on a plain table", "g.SetTimer({}, 1, 1)", "", "(object expected, got table)"},
        {"release without self", "g.Release()", "true;", nullptr},
        {"release of a plain table", "g.Release({})", "true;", nullptr},
        {"validity of a plain table", "g.IsValid({})", "false;", nullptr},
        {"call parent without names", "g:CallParent()", "nil;", nullptr},
        {"call parent with a number", "g:CallParent(5, 'Add')", "nil;", nullptr},
        {"call parent on a plain table", "g.CallParent({}, 'LuaSubclass', 'SetTimer')", "nil;", nullptr},
    };
    ScriptRig rig;
    ASSERT_TRUE(
        rig.Run("g = Make('TestGadget')(); t = Make('TestToken')()\n"
                "function answers(...) local s = '' for i = 1, select('#', ...) do\n"
                "  s = s .. tostring((select(i, ...))) .. ';' end return s end"))
        << rig.LastError();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rig.errors.clear();
        ASSERT_TRUE(rig.Run(std::string("after = nil; out = answers(") + c.call + "); after = true"))
            << rig.LastError();
        EXPECT_TRUE(rig.Bool("after"));
        EXPECT_EQ(rig.String("out"), c.answer);
        if (c.report) {
            EXPECT_NE(rig.LastError().find(c.report), std::string::npos) << rig.LastError();
        } else {
            EXPECT_TRUE(rig.errors.empty()) << rig.LastError();
        }
        EXPECT_EQ(lua_gettop(rig.L), 0);
    }
    // Nothing was added by the misfits, and everything still works.
    ASSERT_TRUE(rig.Run("n = g:Add(4); g:SetTimer(1, 0.5); g:SetTimer(2, 0.5, true, 1); g:RemoveTimer(1)"))
        << rig.LastError();
    EXPECT_EQ(rig.Number("n"), 4);
}

// Descriptions that the class macros would not make are script errors, and leave no class.
TEST(LuaBinding, MalformedTypeDescriptionsRaiseScriptErrors) {
    struct Case {
        const char* name;
        const char* script;
        const char* message;  // a part of the error text
    };
    const Case cases[] = {
        {"unknown parent", "BuildType({ _type = 'X', _parents = { 'NoSuchClass' }, _methods = {} })",
         "unknown parent class 'NoSuchClass'"},
        {"parent that is not a name", "BuildType({ _type = 'X', _parents = { 5 } })",
         "parent 1 is not a class name"},
        {"type name missing", "BuildType({ _parents = {}, _methods = {} })", "'_type' must be a string"},
        {"methods not a table", "BuildType({ _type = 'X', _methods = 5 })", "'_methods' must be a table"},
        {"parents not a table", "BuildType({ _type = 'X', _parents = 'TestGadget' })",
         "'_parents' must be a table"},
        {"macro parent unknown", "_clType(Y)\n_clParent(Nowhere)\n_clEnd()",
         "unknown parent class 'Nowhere'"},
        {"constructor of nothing", "Make('NeverBound')()", "attempt to call a nil value"},
    };
    ScriptRig rig;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rig.errors.clear();
        EXPECT_FALSE(rig.Run(c.script));
        EXPECT_NE(rig.LastError().find(c.message), std::string::npos) << rig.LastError();
        EXPECT_EQ(lua_gettop(rig.L), 0);
    }
    ASSERT_TRUE(rig.Run("x = debug.getregistry().X == nil and debug.getregistry().Y == nil"))
        << rig.LastError();
    EXPECT_TRUE(rig.Bool("x"));
}

// The userdata box holds the full handle, and only boxes of ours are read as handles.
TEST(LuaBinding, ForeignValuesUnderTheBoxKeyAreNoObjects) {
    ScriptRig rig;
    ASSERT_TRUE(
        rig.Run("g = Make('TestGadget')()\n"
                "for k, v in pairs(g) do if type(v) == 'userdata' then key, box = k, v end end\n"
                "boxed = type(box) == 'userdata'\n"
                "fake = setmetatable({ [key] = io.stdout }, getmetatable(g))\n"
                "fakeValid = fake:IsValid()\n"
                "added = select('#', fake:Add(1))\n"
                "getmetatable(box).__gc(io.stdout)\n"))
        << rig.LastError();
    EXPECT_TRUE(rig.Bool("boxed"));
    EXPECT_FALSE(rig.Bool("fakeValid"));
    EXPECT_EQ(rig.Number("added"), 0);
    EXPECT_NE(rig.LastError().find("object expected"), std::string::npos);
    lua_getglobal(rig.L, "box");
    EXPECT_EQ(lua_objlen(rig.L, -1), sizeof(void*));
    lua_pop(rig.L, 1);
    ASSERT_TRUE(rig.Run("n = g:Add(2)"));
    EXPECT_EQ(rig.Number("n"), 2);
}

// A binder whose parent has no class table skips it and binds the rest, leaving the stack.
TEST(LuaBinding, BinderSkipsAParentWithoutClassTable) {
    ScriptRig rig;
    lua::ClassBinder binder(rig.L);
    binder.AddParent("NotBoundAnywhere");
    binder.AddParent("TestGadget");
    binder.AddMethod("Add", [](lua_State* L) -> int {
        lua_pushstring(L, "own");
        return 1;
    });
    binder.SetConstructor(&lua::ScriptConstructor<TestGadget>);
    binder.Register("Direct");
    EXPECT_EQ(lua_gettop(rig.L), 0);
    ASSERT_TRUE(
        rig.Run("local r = debug.getregistry().Direct\n"
                "skipped = r.__parents.NotBoundAnywhere == nil and r.__parents.TestGadget ~= nil\n"
                "  and r.__parents.LuaSubclass ~= nil\n"
                "own, poke = r.__index.Add(), r.__index.Poke ~= nil\n"
                "-- A native constructor without a class name makes an object of its own class.\n"
                "made = getmetatable(Make('Direct')()) == debug.getregistry().TestGadget\n"))
        << rig.LastError();
    EXPECT_TRUE(rig.Bool("skipped"));
    EXPECT_EQ(rig.String("own"), "own");
    EXPECT_TRUE(rig.Bool("poke"));
    EXPECT_TRUE(rig.Bool("made"));
}
