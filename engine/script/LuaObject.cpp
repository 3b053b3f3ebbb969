#include "engine/script/LuaObject.h"

#include "engine/script/LuaBinding.h"

#include <type_traits>

namespace ZelvEngine {

// ---- storage policies ----

void LuaStrongRef::Push(lua_State* L, void* key) {
    lua_pushlightuserdata(L, key);
    lua_rawget(L, LUA_REGISTRYINDEX);
}

void LuaStrongRef::Set(lua_State* L, int index, void* key) {
    lua_pushlightuserdata(L, key);
    lua_pushvalue(L, index);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

void LuaStrongRef::Clear(lua_State* L, void* key) {
    lua_pushlightuserdata(L, key);
    lua_pushnil(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

namespace {
// Pushes registry["__wrt"] and answers true when it is a table; otherwise pushes nothing.
bool PushWeakStore(lua_State* L) {
    lua_pushstring(L, "__wrt");
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) return true;
    lua_pop(L, 1);
    return false;
}
}  // namespace

void LuaWeakRef::Push(lua_State* L, void* key) {
    if (!PushWeakStore(L)) {
        lua_pushnil(L);
        return;
    }
    lua_pushlightuserdata(L, key);
    lua_rawget(L, -2);
    lua_remove(L, -2);
}

void LuaWeakRef::Set(lua_State* L, int index, void* key) {
    if (!PushWeakStore(L)) return;
    lua_pushlightuserdata(L, key);
    lua_pushvalue(L, index);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

void LuaWeakRef::Clear(lua_State* L, void* key) {
    if (!PushWeakStore(L)) return;
    lua_pushlightuserdata(L, key);
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

// ---- LuaTableBase ----

template <class Policy>
bool LuaTableBase<Policy>::PushTableOn(lua_State* L) const {
    Push(L);
    if (lua_istable(L, -1)) return true;
    lua_pop(L, 1);
    return false;
}

template <class Policy>
bool LuaTableBase<Policy>::PushMethodOn(lua_State* L, const char* name) const {
    if (!PushTableOn(L)) return false;
    if (lua::PushMethod(L, -1, name)) {
        lua_remove(L, -3);  // table, function, self -> function, self
        return true;
    }
    lua_pop(L, 1);
    return false;
}

template class LuaTableBase<LuaStrongRef>;
template class LuaTableBase<LuaWeakRef>;

// ---- LuaObjectBaseImpl ----

template <class Ref>
bool LuaObjectBaseImpl<Ref>::OnTableConnect(lua_State* L, int index) {
    if (L && index < 0 && index > LUA_REGISTRYINDEX) index = lua_gettop(L) + index + 1;
    m_table.Disconnect();
    if (!L) return false;
    m_table.SetState(lua::ObjectState(L));
    if (lua_istable(L, index)) m_table.Set(L, index);
    if (!m_table.PushMethodOn(L, "OnTableConnect")) return false;
    return lua::CallFunction(L, 1);
}

template <class Ref>
void LuaObjectBaseImpl<Ref>::OnTableDisconnect() {
    if (lua_State* L = m_table.GetState()) {
        if (m_table.PushMethod("OnTableDisconnect")) lua::CallFunction(L, 1);
    }
    m_table.Disconnect();
}

template <class Ref>
bool LuaObjectBaseImpl<Ref>::Release() {
    // Strong objects belong to native code; a weak one belongs to its script.
    if constexpr (std::is_same_v<Ref, LuaWeakRef>) {
        return DeleteIfUnreferenced();
    } else {
        return false;
    }
}

template class LuaObjectBaseImpl<LuaStrongRef>;
template class LuaObjectBaseImpl<LuaWeakRef>;

// ---- LuaBaseSubclass ----

template <class Impl>
void LuaBaseSubclass<Impl>::CreateScriptTable(const char* className) {
    lua::CreateScriptTableFor(this, className);
}

template class LuaBaseSubclass<LuaObjectBaseImpl<LuaStrongRef>>;
template class LuaBaseSubclass<LuaObjectBaseImpl<LuaWeakRef>>;

namespace lua {

// ---- class tables ----

void CreateClassTable(lua_State* L, const char* name) {
    lua_newtable(L);  // class table
    lua_pushstring(L, "__parents");
    lua_newtable(L);
    lua_rawset(L, -3);

    lua_pushstring(L, "__index");
    lua_newtable(L);
    lua_pushstring(L, "Release");
    lua_pushcfunction(L, ScriptRelease);
    lua_rawset(L, -3);
    lua_pushstring(L, "IsValid");
    lua_pushcfunction(L, ScriptIsValid);
    lua_rawset(L, -3);
    lua_pushstring(L, "CallParent");
    lua_pushcfunction(L, ScriptCallParent);
    lua_rawset(L, -3);
    lua_pushstring(L, "__type");
    lua_pushstring(L, name);
    lua_rawset(L, -3);
    lua_rawset(L, -3);

    lua_pushstring(L, name);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

bool GetClassTable(lua_State* L, const char* name) {
    lua_pushstring(L, name);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) return false;
    lua_pop(L, 1);
    CreateClassTable(L, name);
    return true;
}

// ---- userdata boxes ----

void CopyTable(lua_State* L, int source, int destination) {
    // Relative indices move as keys and values are pushed.
    const int top = lua_gettop(L);
    if (source < 0 && source > LUA_REGISTRYINDEX) source = top + source + 1;
    if (destination < 0 && destination > LUA_REGISTRYINDEX) destination = top + destination + 1;
    if (!lua_istable(L, source) || !lua_istable(L, destination)) return;
    lua_pushnil(L);
    while (lua_next(L, source) != 0) {
        lua_pushvalue(L, -2);
        lua_insert(L, -2);
        lua_rawset(L, destination);
    }
}

void PushUserdataMetatable(lua_State* L) {
    lua_pushstring(L, "__udmt");
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_pushnil(L);
    }
}

void PushUserdataBox(lua_State* L, ILuaObject* object) {
    // Sized for the handle (a pointer here), built in place.
    void* memory = lua_newuserdata(L, sizeof(LuaHandle));
    new (memory) LuaHandle(LuaHandle::FromObject(object));
    PushUserdataMetatable(L);
    lua_setmetatable(L, -2);
}

void InstallObjectModel(lua_State* L) {
    PushUserdataMetatable(L);
    if (lua_istable(L, -1)) {
        lua_pushstring(L, "__gc");
        lua_pushcfunction(L, FinalizeUserdata);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}

namespace {

// The handle inside the box at index, or null when the value is not a box of ours (a script
// can put any value under the box's key, or hand any userdata to "__gc").
LuaHandle* BoxAt(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index)) return nullptr;
    PushUserdataMetatable(L);
    const bool ours = lua_rawequal(L, -1, -2) != 0 && lua_istable(L, -1);
    lua_pop(L, 2);
    return ours ? static_cast<LuaHandle*>(lua_touserdata(L, index)) : nullptr;
}

// Pushes table[lightuserdata null] of the table at index.
void PushBoxOf(lua_State* L, int index) {
    lua_pushlightuserdata(L, nullptr);
    lua_rawget(L, index < 0 && index > LUA_REGISTRYINDEX ? index - 1 : index);
}

}  // namespace

LuaHandle GetHandleAt(lua_State* L, int index) {
    if (!lua_istable(L, index)) return LuaHandle();
    PushBoxOf(L, index);
    LuaHandle* box = BoxAt(L, -1);
    LuaHandle handle = box ? *box : LuaHandle();
    lua_pop(L, 1);
    if (!handle.IsValid()) handle.Release();
    return handle;
}

bool IsObjectTable(lua_State* L, int index) {
    if (!lua_istable(L, index)) return false;
    PushBoxOf(L, index);
    const bool box = BoxAt(L, -1) != nullptr;
    lua_pop(L, 1);
    return box;
}

int FinalizeUserdata(lua_State* L) {
    LuaHandle* box = BoxAt(L, 1);
    if (!box) return 0;
    if (ILuaObject* object = box->Get()) {
        // A box left behind by a reconnection belongs to a table the object no longer uses:
        // its collection must not cut the object off its current table.
        bool stale = false;
        if (object->PushTable()) {
            PushBoxOf(L, -1);
            stale = lua_touserdata(L, -1) != static_cast<void*>(box);
            lua_pop(L, 2);
        }
        if (!stale) {
            object->OnTableDisconnect();
            if ((object = box->Get())) {
                object->Release();
                // Strong objects made by a script constructor have no other owner; they are
                // only finalised live when the state closes.
                if ((object = box->Get()) && object->IsOwnedByScript()) {
                    object->GetReferenced()->DeleteIfUnreferenced();
                }
            }
        }
    }
    // The box's memory goes with the userdata; its handle only has to give its count back.
    box->Release();
    return 0;
}

// ---- functions of every method table ----

int ScriptRelease(lua_State* L) {
    // A self that is no object has no live object behind it: the answer for a gone one.
    bool result = true;
    {
        LuaHandle handle = GetSelfHandle(L);
        if (ILuaObject* object = handle.Get()) result = object->Release();
    }
    lua_pushboolean(L, result);
    return 1;
}

int ScriptIsValid(lua_State* L) {
    bool valid = false;
    {
        LuaHandle handle = GetSelfHandle(L);
        valid = handle.IsValid();
    }
    lua_pushboolean(L, valid);
    return 1;
}

int ScriptCallParent(lua_State* L) {
    // Names that are not strings, or a self without a class: no method to give, nil.
    lua_settop(L, 3);
    if (lua_type(L, 2) != LUA_TSTRING || lua_type(L, 3) != LUA_TSTRING || !lua_getmetatable(L, 1)) {
        lua_pushnil(L);
        return 1;
    }
    lua_pushstring(L, "__parents");
    lua_rawget(L, -2);
    if (!lua_istable(L, -1)) {
        lua_pushnil(L);
        return 1;
    }
    lua_pushvalue(L, 2);
    lua_rawget(L, -2);  // the ancestor's class table, or what else stands there
    if (!lua_istable(L, -1)) return 1;
    lua_pushstring(L, "__index");
    lua_rawget(L, -2);
    if (!lua_istable(L, -1)) {
        lua_pushnil(L);
        return 1;
    }
    lua_pushvalue(L, 3);
    lua_rawget(L, -2);
    return 1;
}

}  // namespace lua

}  // namespace ZelvEngine
