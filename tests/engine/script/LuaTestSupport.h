#pragma once
// Shared by the script object and binding tests: two small bound classes registered by the
// test program only, and a running script manager with scripts held in memory.

#include "engine/script/LuaBinding.h"
#include "engine/script/LuaCall.h"
#include "engine/script/LuaMgr2.h"

#include <lua.hpp>

#include <map>
#include <string>
#include <vector>

namespace luatest {

using namespace ZelvEngine;

// A strong script-visible class with native methods "Add"(self, n) -> total and
// "Poke"(self) -> boolean, and a native callback into script ("OnPoke"(self, total)).
class TestGadget : public LuaStrongSubclass {
    ZELV_DECLARE_RINSTANCECLASS(TestGadget)
public:
    TestGadget() { ++live; }
    ~TestGadget() override { --live; }

    ZELV_SCRIPT_CLASS_NAME("TestGadget")
    static void BindScriptClass();
    void CreateScriptTable(const char* className) override { lua::CreateScriptTableFor(this, className); }

    int32_t Add(int32_t n) { return total += n; }
    // Calls the script's "OnPoke"(self, total); false when there is none or it failed.
    bool Poke();

    int32_t total = 0;
    static int live;
};

// A weak script-visible class (owned by its script), without methods of its own.
class TestToken : public LuaWeakSubclass {
    ZELV_DECLARE_RINSTANCECLASS(TestToken)
public:
    TestToken() { ++live; }
    ~TestToken() override { --live; }

    ZELV_SCRIPT_CLASS_NAME("TestToken")
    static void BindScriptClass();

    static int live;
};

// A script manager with its state up, scripts read from files, errors collected.
class ScriptRig {
public:
    ScriptRig();
    ~ScriptRig();

    // Runs script text; false on any error (preprocessing, compiling or running).
    bool Run(const std::string& text) { return mgr.DoString(NarrowToWide(text)); }
    // The last error message, or empty.
    std::string LastError() const { return errors.empty() ? std::string() : errors.back(); }

    // Global values.
    double Number(const char* name);
    std::string String(const char* name);
    bool Bool(const char* name);
    // The native object behind the object table in global name, as a T; null otherwise.
    template <class T>
    T* Object(const char* name) {
        lua_getglobal(L, name);
        LuaHandle handle = lua::GetHandleAt(L, -1);
        lua_pop(L, 1);
        return lua::ObjectAs<T>(handle);
    }

    std::map<std::u16string, std::string> files;
    std::vector<std::string> errors;
    LuaMgr2 mgr;
    lua_State* L = nullptr;
};

}  // namespace luatest
