/*
 * Turns native classes into Lua class tables, gives objects their script tables and carries
 * arguments and results across the boundary. A state is prepared by InstallClassBinding first;
 * then BindRegisteredClasses lets classes fill their tables through ClassBinder, parents before
 * children because methods are copied down, not looked up. PushObjectOfClass later makes such a
 * table the metatable of an object's own table. Binding functions read arguments through ArgCheck,
 * which holds one failure until Finish reports it. Objects from script constructors are also kept
 * as handles in one shared list, which DeleteScriptObjects empties.
 */
#include "engine/script/LuaBinding.h"

#include "engine/core/EngineString.h"
#include "engine/core/RClass.h"
#include "engine/core/Random.h"
#include "engine/script/LuaMgr2.h"

#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace ZelvEngine::lua {

// ---- argument readers ----

bool GetStringArg(lua_State* L, const char*& out, int index) {
    if (!lua_isstring(L, index)) return false;
    // The pointer is good only while the string stays reachable, here as long as the argument
    // keeps its stack slot.
    out = lua_tostring(L, index);
    return out != nullptr;
}

bool GetBoolArg(lua_State* L, bool& out, int index) {
    if (!lua_isboolean(L, index)) return false;
    out = lua_toboolean(L, index) != 0;
    return true;
}

bool GetNumberArg(lua_State* L, float& out, int index) {
    if (!lua_isnumber(L, index)) return false;
    const double d = lua_tonumber(L, index);
    // Casting a finite double beyond the float range is undefined, so 1e39 is turned away here;
    // infinities and NaN have float forms and skip the test.
    if (std::isfinite(d) && std::fabs(d) > static_cast<double>(FLT_MAX)) return false;
    out = static_cast<float>(d);
    return true;
}

bool GetIntArg(lua_State* L, int32_t& out, int index) {
    if (!lua_isnumber(L, index)) return false;
    // Truncation comes before the range test, so 2147483647.9 becomes 2147483647 and still fits.
    const double d = std::trunc(lua_tonumber(L, index));
    if (!(d >= -2147483648.0 && d <= 2147483647.0)) return false;  // NaN fails too
    out = static_cast<int32_t>(d);
    return true;
}

bool GetUIntArg(lua_State* L, uint32_t& out, int index) {
    if (!lua_isnumber(L, index)) return false;
    const double d = std::trunc(lua_tonumber(L, index));
    // [-2^63, 2^63): every double in it converts to int64 exactly.
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return false;
    // Casting a negative double straight to an unsigned type is undefined, hence the step through
    // int64. The last cast keeps the low 32 bits: -2 gives 4294967294 and 4294967297 gives 1.
    out = static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(d)));
    return true;
}

int PushBool(lua_State* L, int value) {
    lua_pushboolean(L, value != 0);
    return 1;
}

int PushUInt(lua_State* L, uint32_t value) {
    // Pushed as a floating-point number because lua_Integer is signed and may be 32 bits wide,
    // which would turn 4294967295 into -1.
    lua_pushnumber(L, static_cast<lua_Number>(value));
    return 1;
}

void RaiseError(lua_State* L, const char* message) {
    // The message is an argument, not the format, so a percent sign in it is printed as it stands.
    luaL_error(L, "%s", message);
    std::abort();  // luaL_error does not return
}

// ---- ArgCheck ----

bool ArgCheck::Misfit(int index, const char* expected) {
    // Later misfits leave the first message in place. An argument that was not passed at all reads
    // "got no value".
    if (!m_failed) {
        std::snprintf(m_message, sizeof m_message, "bad argument #%d to '%s' (%s expected, got %s)", index,
                      m_function, expected, luaL_typename(m_L, index));
        m_failed = true;
    }
    // The constant false lets a reader end with "|| Misfit(...)" and return that result directly.
    return false;
}

void ArgCheck::Fail(const char* format, ...) {
    if (m_failed) return;
    char text[200];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // The text is formatted separately so that the function name can go in front; whatever exceeds
    // either buffer is cut off.
    std::snprintf(m_message, sizeof m_message, "%s: %s", m_function, text);
    m_failed = true;
}

bool ArgCheck::String(int index, const char*& out) {
    return !m_failed && (GetStringArg(m_L, out, index) || Misfit(index, "string"));
}

bool ArgCheck::Bool(int index, bool& out) {
    return !m_failed && (GetBoolArg(m_L, out, index) || Misfit(index, "boolean"));
}

bool ArgCheck::Number(int index, float& out) {
    if (m_failed) return false;
    if (GetNumberArg(m_L, out, index)) return true;
    // A value that converts to a number but failed the reader must be out of range, so the wording
    // names the range; otherwise 1e39 would read "number expected, got number".
    return Misfit(index, lua_isnumber(m_L, index) ? "number in float range" : "number");
}

bool ArgCheck::Int(int index, int32_t& out) {
    if (m_failed) return false;
    if (GetIntArg(m_L, out, index)) return true;
    return Misfit(index, lua_isnumber(m_L, index) ? "32-bit integer" : "number");
}

bool ArgCheck::UInt(int index, uint32_t& out) {
    if (m_failed) return false;
    if (GetUIntArg(m_L, out, index)) return true;
    return Misfit(index, lua_isnumber(m_L, index) ? "number in integer range" : "number");
}

bool ArgCheck::OptNumber(int index, float& out) {
    // An absent argument still answers false after an earlier failure, so a chain of checks joined
    // with && stops either way.
    return lua_isnoneornil(m_L, index) ? !m_failed : Number(index, out);
}
bool ArgCheck::OptUInt(int index, uint32_t& out) {
    return lua_isnoneornil(m_L, index) ? !m_failed : UInt(index, out);
}
bool ArgCheck::OptBool(int index, bool& out) {
    return lua_isnoneornil(m_L, index) ? !m_failed : Bool(index, out);
}

ILuaObject* ArgCheck::AnyObject(int index, LuaHandle& handle) {
    if (m_failed) return nullptr;
    if (!IsObjectTable(m_L, index)) {
        Misfit(index, "object");
        return nullptr;
    }
    // The handle belongs to the caller and outlives this call. Null from Get means the object is
    // gone; no failure is recorded, so Finish then passes the caller's result count through.
    handle = GetHandleAt(m_L, index);
    return handle.Get();
}

void ArgCheck::WrongClass(int index, ILuaObject* object, const RClass* expected) {
    // No test of m_failed is needed: Object gets here only with an object from AnyObject, which
    // returns null once a failure is recorded. The class names are looked up because Lua's own
    // type name would be just "table".
    const RObject* r = object->GetRObject();
    const char* actual = r && r->GetClass() ? r->GetClass()->GetName() : "native object";
    const char* wanted = expected && expected->GetName() ? expected->GetName() : "object";
    std::snprintf(m_message, sizeof m_message, "bad argument #%d to '%s' (%s expected, got %s)", index,
                  m_function, wanted, actual);
    m_failed = true;
}

int ArgCheck::Finish(int results) {
    if (!m_failed) return results;
    // A misfit call does nothing and answers nothing; the script carries on. The message
    // still reaches whoever watches script errors.
    ReportError(m_message);
    // Lua takes only the announced number of values from the top of the stack, so anything the
    // body pushed before failing is dropped.
    return 0;
}

// ---- objects made by scripts ----

namespace {

std::vector<LuaHandle>& ScriptObjects() {
    // Handles are stored instead of pointers so that an object deleted elsewhere reads as null
    // here.
    static std::vector<LuaHandle> objects;
    return objects;
}

}  // namespace

void TrackScriptObject(ILuaObject* object) {
    std::vector<LuaHandle>& objects = ScriptObjects();
    // Drop the handles of objects already gone before the list doubles.
    if (objects.size() == objects.capacity()) {
        // Erasing leaves the capacity unchanged, so the push below reuses a freed slot and
        // reallocates only if nothing was dropped.
        std::erase_if(objects, [](const LuaHandle& h) { return !h.IsValid(); });
    }
    objects.push_back(LuaHandle::FromObject(object));
}

void DeleteScriptObjects() {
    // Deleting one object may run scripts that make or delete others: take the list first.
    std::vector<LuaHandle> objects;
    objects.swap(ScriptObjects());
    // Newest first: an object made later may live inside one made earlier.
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
        // Asked afresh for each entry, since deleting an earlier one may have taken this object
        // with it.
        ILuaObject* object = it->Get();
        if (!object || !object->IsOwnedByScript()) continue;
        object->OnTableDisconnect();
        // Disconnecting can run script code that deletes the object or ends the script's
        // ownership, so both are tested again before the object is touched.
        if ((object = it->Get()) && object->IsOwnedByScript())
            object->GetReferenced()->DeleteIfUnreferenced();
    }
    objects.clear();
    // Objects recorded during the loop went into the emptied shared list; passes repeat until one
    // adds none.
    if (!ScriptObjects().empty()) DeleteScriptObjects();
}

// ---- class tables ----

namespace {

// Pushes t[name] of the table at index t (absolute), raw.
void RawField(lua_State* L, int t, const char* name) {
    // The index must be absolute because the key pushed here would shift a relative one by a slot.
    lua_pushstring(L, name);
    lua_rawget(L, t);
}

}  // namespace

void ClassBinder::Register(const std::string& name) const {
    lua_State* L = m_state;
    if (!L) return;
    const int base = lua_gettop(L);
    GetClassTable(L, name.c_str());
    const int ct = lua_gettop(L);
    RawField(L, ct, "__index");
    const int methods = lua_gettop(L);
    if (!lua_istable(L, methods)) {
        // Without a method table nothing is written, and the stack returns to its height on entry.
        lua_settop(L, base);
        return;
    }
    if (!m_parents.empty()) {
        RawField(L, ct, "__parents");
        const int parents = lua_gettop(L);
        if (lua_istable(L, parents)) {
            for (const std::string& parent : m_parents) {
                // Class tables sit in the registry under their class names; anything but a table
                // there means the parent is skipped.
                lua_pushstring(L, parent.c_str());
                lua_rawget(L, LUA_REGISTRYINDEX);
                const int pc = lua_gettop(L);
                if (lua_istable(L, pc)) {
                    RawField(L, pc, "__index");
                    if (lua_istable(L, -1)) CopyTable(L, lua_gettop(L), methods);
                    lua_pop(L, 1);
                    // The ancestor set is kept flat: the parent's ancestors are copied, then the
                    // parent itself is added under its name. If B derives from A, a class C under
                    // B ends up with both A and B.
                    RawField(L, pc, "__parents");
                    if (lua_istable(L, -1)) CopyTable(L, lua_gettop(L), parents);
                    lua_pop(L, 1);
                    lua_pushstring(L, parent.c_str());
                    lua_pushvalue(L, pc);
                    lua_rawset(L, parents);
                }
                lua_settop(L, parents);
            }
        }
        lua_settop(L, methods);
    }
    // Own methods are written after the copied ones, so a method with the same name as an
    // inherited one replaces it.
    for (const Method& method : m_methods) {
        lua_pushstring(L, method.name.c_str());
        lua_pushcfunction(L, method.function);
        lua_rawset(L, methods);
    }
    // The constructor goes into the class table, not the method table, so instances do not find it
    // through "__index" and the copying above does not pass it to subclasses. It carries no
    // upvalue, which makes ScriptConstructor use T's own class name.
    if (m_constructor) {
        lua_pushstring(L, "__constructor");
        lua_pushcfunction(L, m_constructor);
        lua_rawset(L, ct);
    }
    lua_settop(L, base);
}

// ---- objects ----

lua_State* ScriptManagerState() {
    LuaMgr2* mgr = LuaMgr2::Get();
    return mgr ? mgr->GetState() : nullptr;
}

namespace {
// Registry key of the state's main thread, stored when the state is set up.
char g_mainThreadKey;
}  // namespace

lua_State* ObjectState(lua_State* L) {
    // A coroutine can be collected while objects still name it; the main thread cannot.
    if (lua_pushthread(L) == 1) {
        lua_pop(L, 1);
        return L;
    }
    lua_pop(L, 1);
    // Only the address of g_mainThreadKey matters: it is unique in the process and cannot clash
    // with the string keys in the registry.
    lua_pushlightuserdata(L, &g_mainThreadKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    lua_State* main = lua_tothread(L, -1);
    lua_pop(L, 1);
    // If no main thread was recorded, the coroutine itself is the fallback.
    return main ? main : L;
}

int PushObjectOfClass(lua_State* L, ILuaObject* object, const char* className) {
    lua_newtable(L);
    const int x = lua_gettop(L);
    lua_pushlightuserdata(L, nullptr);
    PushUserdataBox(L, object);
    lua_rawset(L, x);
    GetClassTable(L, className ? className : "");
    lua_setmetatable(L, x);
    // The box and metatable are in place before the object hears of its table, so code run by
    // OnTableConnect can already use the class's methods. A null object gets a table but no
    // connection.
    if (object) object->OnTableConnect(L, x);
    // Drops whatever the connection left behind, so the new table is on top as the one result.
    lua_settop(L, x);
    return 1;
}

// ---- globals ----

void RegisterGlobalFunction(lua_State* L, const char* name, lua_CFunction function) {
    lua_pushstring(L, name);
    lua_pushcfunction(L, function);
    lua_rawset(L, LUA_GLOBALSINDEX);
}

int ScriptMake(lua_State* L) {
    if (lua_type(L, 1) != LUA_TSTRING) return 0;
    GetClassTable(L, lua_tostring(L, 1));
    lua_pushstring(L, "__constructor");
    lua_rawget(L, -2);
    // The result is the constructor, not an object, so scripts write Make("Button")().
    return lua_iscfunction(L, -1) ? 1 : 0;
}

namespace {

// The first fault of a type description that BuildType cannot build, written to message;
// false when the description is sound. Reads only, raw.
bool DescriptionFault(lua_State* L, int d, char* message, size_t size) {
    RawField(L, d, "_type");
    // lua_isstring would also accept a number, so the exact type is compared.
    const bool named = lua_type(L, -1) == LUA_TSTRING;
    lua_pop(L, 1);
    if (!named) {
        std::snprintf(message, size, "BuildType: '_type' must be a string");
        return true;
    }
    RawField(L, d, "_methods");
    const bool methodsOk = lua_isnil(L, -1) || lua_istable(L, -1);
    lua_pop(L, 1);
    if (!methodsOk) {
        std::snprintf(message, size, "BuildType: '_methods' must be a table");
        return true;
    }
    RawField(L, d, "_parents");
    const int parents = lua_gettop(L);
    bool fault = false;
    if (!lua_isnil(L, parents) && !lua_istable(L, parents)) {
        std::snprintf(message, size, "BuildType: '_parents' must be a table");
        fault = true;
    } else if (lua_istable(L, parents)) {
        const int n = static_cast<int>(lua_objlen(L, parents));
        for (int i = 1; i <= n && !fault; ++i) {
            lua_rawgeti(L, parents, i);
            if (lua_type(L, -1) != LUA_TSTRING) {
                std::snprintf(message, size, "BuildType: parent %d is not a class name", i);
                fault = true;
            } else {
                // The lookup replaces its key with the value found, so a copy is used and the name
                // stays below it for the message.
                lua_pushvalue(L, -1);
                lua_rawget(L, LUA_REGISTRYINDEX);
                if (!lua_istable(L, -1)) {
                    std::snprintf(message, size, "BuildType: unknown parent class '%s'", lua_tostring(L, -2));
                    fault = true;
                }
                lua_pop(L, 1);
            }
            lua_pop(L, 1);
        }
    }
    lua_settop(L, parents - 1);
    return fault;
}

}  // namespace

int ScriptBuildType(lua_State* L) {
    if (!lua_istable(L, 1)) {
        lua_pushboolean(L, 0);
        return 1;
    }
    // Extra arguments are dropped, leaving the description alone at index 1.
    lua_settop(L, 1);
    {
        char message[200];
        // The whole description is checked before any class table is touched, so a rejected one
        // leaves no half-built class. Such a fault raises a script error, while an argument that
        // is not a table merely returns false.
        if (DescriptionFault(L, 1, message, sizeof message)) {
            lua_pushstring(L, message);
            return lua_error(L);
        }
    }
    RawField(L, 1, "_type");
    const int name = lua_gettop(L);
    GetClassTable(L, lua_tostring(L, name));
    const int ct = lua_gettop(L);
    RawField(L, ct, "__index");
    const int methods = lua_gettop(L);
    if (!lua_istable(L, methods)) {
        lua_pushstring(L, "BuildType: broken class table");
        return lua_error(L);
    }
    RawField(L, 1, "_parents");
    const int list = lua_gettop(L);
    const int n = lua_istable(L, list) ? static_cast<int>(lua_objlen(L, list)) : 0;
    if (n > 0) {
        RawField(L, ct, "__parents");
        const int parents = lua_gettop(L);
        if (!lua_istable(L, parents)) {
            lua_pushstring(L, "BuildType: broken class table");
            return lua_error(L);
        }
        for (int i = 1; i <= n; ++i) {
            lua_rawgeti(L, list, i);
            const int parentName = lua_gettop(L);
            lua_pushvalue(L, parentName);
            lua_rawget(L, LUA_REGISTRYINDEX);
            const int pa = lua_gettop(L);
            if (lua_type(L, parentName) == LUA_TSTRING && lua_istable(L, pa)) {
                RawField(L, pa, "__index");
                if (lua_istable(L, -1)) CopyTable(L, lua_gettop(L), methods);
                lua_pop(L, 1);
                RawField(L, pa, "__parents");
                if (lua_istable(L, -1)) CopyTable(L, lua_gettop(L), parents);
                lua_pop(L, 1);
                RawField(L, pa, "__constructor");
                if (lua_iscfunction(L, -1)) {
                    // The parent's bare C function is wrapped again with the new class name as
                    // upvalue 1, which ScriptConstructor reads. With "_type" "BigButton" and
                    // parent "Button", Make("BigButton")() creates a native Button whose script
                    // table has class BigButton. Among several parents, the last one with a
                    // constructor wins.
                    lua_CFunction f = lua_tocfunction(L, -1);
                    lua_pushstring(L, "__constructor");
                    lua_pushvalue(L, name);
                    lua_pushcclosure(L, f, 1);
                    lua_rawset(L, ct);
                }
                lua_pop(L, 1);
                lua_pushvalue(L, parentName);
                lua_pushvalue(L, pa);
                lua_rawset(L, parents);
            }
            lua_settop(L, parents);
        }
    }
    // The description's own methods are copied after the inherited ones so that they can override
    // them.
    RawField(L, 1, "_methods");
    if (lua_istable(L, -1)) CopyTable(L, lua_gettop(L), methods);
    lua_settop(L, 0);
    lua_pushboolean(L, 1);
    return 1;
}

int ScriptIncludeScript(lua_State* L) {
    if (lua_type(L, 1) != LUA_TSTRING) return 0;
    // Without a script manager nothing runs. The script gets no result in either case.
    if (LuaMgr2* mgr = LuaMgr2::Get()) mgr->DoFile(NarrowToWide(lua_tostring(L, 1)));
    return 0;
}

int ScriptLog(lua_State* L) {
    const char* text = nullptr;
    GetStringArg(L, text, 1);
    return 0;
}

float FrandFromWord(uint32_t word) {
    // The product is exact in double; rounding happens in the cast. 2147483648 gives 0.5, and
    // words from 4294967168 up round to 1, so callers must not rely on a result below 1.
    return static_cast<float>(static_cast<double>(word) * (1.0 / 4294967296.0));
}

int ScriptFrand(lua_State* L) {
    lua_pushnumber(L, static_cast<lua_Number>(FrandFromWord(EngineRandom::Instance().Next())));
    return 1;
}

void InstallClassBinding(lua_State* L) {
    InstallObjectModel(L);
    // ObjectState hands out the thread stored here, so L must be the main thread; a coroutine
    // could be collected while objects still refer to it.
    lua_pushlightuserdata(L, &g_mainThreadKey);
    lua_pushthread(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
    lua_pushcfunction(L, ScriptBuildType);
    lua_setglobal(L, "BuildType");
    lua_pushcfunction(L, ScriptMake);
    lua_setglobal(L, "Make");
}

void BindRegisteredClasses() {
    const auto& classes = RClassRegistry::GetClasses();
    for (RClass* record : classes) {
        // The flags are cleared in a pass of their own, so no registration below runs while
        // another class still counts as bound from an earlier state. Records that are not instance
        // classes are passed over.
        if (RInstanceClass* cls = instance_cast<RInstanceClass>(record)) cls->ClearScriptClassBound();
    }
    for (RClass* record : classes) {
        if (RInstanceClass* cls = instance_cast<RInstanceClass>(record)) cls->RegisterScriptClass();
    }
}

void RegisterGlobalFunctions(lua_State* L) {
    RegisterGlobalFunction(L, "IncludeScript", ScriptIncludeScript);
    RegisterGlobalFunction(L, "log", ScriptLog);
    RegisterGlobalFunction(L, "frand", ScriptFrand);
}

}  // namespace ZelvEngine::lua
