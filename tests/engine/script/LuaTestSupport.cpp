/*
 * Gives the Lua tests two bound classes and a rig that runs scripts from memory. BindScriptClass
 * registers a class's parent and constructor, and for the gadget also wrappers that check script
 * arguments before calling the native method. Poke goes the other way, from native code into
 * script. The rig hooks up error and file callbacks before the script state starts, and its
 * getters read back the globals that a script has set.
 */
#include "LuaTestSupport.h"

namespace luatest {

int TestGadget::live = 0;
int TestToken::live = 0;

ZELV_DEFINE_RINSTANCECLASS(TestGadget, LuaStrongSubclass, ZELV_FACTORY(TestGadget), u"TestGadget",
                           &TestGadget::BindScriptClass)
ZELV_DEFINE_RINSTANCECLASS(TestToken, LuaWeakSubclass, ZELV_FACTORY(TestToken), u"TestToken",
                           &TestToken::BindScriptClass)

bool TestGadget::Poke() {
    lua_State* L = GetScriptState();
    if (!L || !PushMethod("OnPoke")) return false;
    lua_pushinteger(L, total);
    // The 2 counts self, which PushMethod left with the function, and total.
    return lua::CallFunction(L, 2);
}

namespace {

// "Add"(self, n) -> the new total
int wrap_TestGadget_Add(lua_State* L) {
    lua::ArgCheck args(L, "Add");
    {
        LuaHandle handle;
        TestGadget* self = args.Self<TestGadget>(handle);
        int32_t n = 0;
        // Index 2, because self is argument 1; a failed check falls through to Finish, after the
        // handle's scope has ended.
        if (args.Int(2, n) && self) {
            lua_pushinteger(L, self->Add(n));
            return 1;
        }
    }
    return args.Finish();
}

// "Poke"(self) -> whether the script callback ran
int wrap_TestGadget_Poke(lua_State* L) {
    lua::ArgCheck args(L, "Poke");
    {
        LuaHandle handle;
        TestGadget* self = args.Self<TestGadget>(handle);
        if (self) return lua::PushBool(L, self->Poke());
    }
    return args.Finish();
}

}  // namespace

void TestGadget::BindScriptClass() {
    lua::ClassBinder binder(lua::ScriptManagerState());
    binder.AddParent(LuaStrongSubclass::ScriptClassName());
    binder.AddMethod("Add", &wrap_TestGadget_Add);
    binder.AddMethod("Poke", &wrap_TestGadget_Poke);
    binder.SetConstructor(&lua::ScriptConstructor<TestGadget>);
    binder.Register<TestGadget>();
}

void TestToken::BindScriptClass() {
    lua::ClassBinder binder(lua::ScriptManagerState());
    binder.AddParent(LuaWeakSubclass::ScriptClassName());
    binder.SetConstructor(&lua::ScriptConstructor<TestToken>);
    binder.Register<TestToken>();
}

ScriptRig::ScriptRig() {
    ScriptPreprocessor::ResetSystemMacrosForTesting();
    // Set before Init, so that errors reported during start-up are collected too.
    lua::SetErrorReporter([this](const std::string& m) { errors.push_back(m); });
    mgr.SetFileReader([this](const WString& path, std::string& bytes) {
        auto it = files.find(path);
        if (it == files.end()) return false;
        bytes = it->second;
        return true;
    });
    mgr.Init();
    L = mgr.GetState();
}

ScriptRig::~ScriptRig() {
    // The reporter holds this, so it has to go before errors is destroyed.
    lua::SetErrorReporter(nullptr);
    ScriptPreprocessor::ResetSystemMacrosForTesting();
}

double ScriptRig::Number(const char* name) {
    lua_getglobal(L, name);
    const double v = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return v;
}

std::string ScriptRig::String(const char* name) {
    lua_getglobal(L, name);
    const char* s = lua_tostring(L, -1);
    // Copied before the pop, since Lua may free the string once it is off the stack; a value that
    // is neither string nor number gives an empty result.
    std::string v = s ? s : "";
    lua_pop(L, 1);
    return v;
}

bool ScriptRig::Bool(const char* name) {
    lua_getglobal(L, name);
    // Lua treats only nil and false as false, so a global 0 reads as true.
    const bool v = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return v;
}

}  // namespace luatest
