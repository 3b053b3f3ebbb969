#pragma once
// The script object model: every script-visible engine object is paired with one Lua table,
// its script table, held by the object strongly (in the registry) or weakly (in the weak-valued
// registry table "__wrt").
//
// - ILuaObject: the script-object interface (connect, disconnect, validity, push, release).
// - LuaTableBase<Policy>: the reference from an object to its table; the key is the address
//   of the reference itself, as a light userdata. Policies LuaStrongRef and LuaWeakRef.
// - LuaObjectBaseImpl<Ref>: implements ILuaObject over one table reference.
// - LuaTimer<Owner>: script timers; each firing calls the owner's script "OnTimer"(self, id).
// - LuaBaseSubclass<Impl>: a reflected object (RObject) with a script table and script timers.
//   LuaStrongSubclass (script class "LuaSubclass") is the base of scene instances, widgets,
//   screens, the user interface and the script manager; LuaWeakSubclass (script class
//   "LuaBaseClass") is owned by its script and deleted when the script drops its table.
//
// An object's script table holds, under the light userdata null, the object's userdata box (a
// LuaHandle to the object, with the shared metatable registry["__udmt"] whose "__gc" is
// lua::FinalizeUserdata); every other key is the scripts'. Its metatable is the class table
// registry[script class name]: "__index" (the flattened method table), "__parents" (every
// ancestor's name -> its class table) and optionally "__constructor".
//
// Main thread only. Native code never raises a Lua error here: every table access is raw.

#include "engine/core/RClass.h"
#include "engine/core/Timer2.h"
#include "engine/script/LuaCall.h"
#include "engine/script/Referenced.h"

#include <lua.hpp>

#include <cstdint>
#include <string>

// The script class name of a bound class, the one place it is written: the default class of
// its objects and the parent its subclasses name.
#define ZELV_SCRIPT_CLASS_NAME(name) \
    static constexpr const char* ScriptClassName() { return name; }

// What a class bound to a script class of its own name declares (in its public part): the
// name, the binding run when the script manager starts, and the table maker (its .cpp defines
// both with lua::BindPlainClass or a ClassBinder, and lua::CreateScriptTableFor).
#define ZELV_DECLARE_SCRIPT_CLASS(Class) \
    ZELV_SCRIPT_CLASS_NAME(#Class)       \
    static void BindScriptClass();       \
    void CreateScriptTable(const char* className) override;

namespace ZelvEngine {

class ILuaObject {
public:
    // Records L's state (its main thread when L is a coroutine, which may be collected first)
    // and stores the table at index of L's stack under the object's key (clearing an earlier
    // connection first), then calls the table's script "OnTableConnect" on L. Answers whether
    // that call ran and succeeded.
    virtual bool OnTableConnect(lua_State* L, int index) = 0;
    // Calls the script "OnTableDisconnect" when the table is still reachable, then clears the
    // stored table and forgets the state.
    virtual void OnTableDisconnect() = 0;
    // True while a state is recorded.
    virtual bool IsValid() const = 0;
    // Pushes the script table and answers true; false (nothing pushed) when not connected or
    // the table is gone.
    virtual bool PushTable() = 0;
    // Strong objects: false, nothing done. Weak objects: deletes the object when no native
    // reference is held, answering whether it did.
    virtual bool Release() = 0;

    // The object's reference-counted part (for weak references).
    virtual Referenced* GetReferenced() = 0;
    // The object's reflected part, for class tests; null for objects that are not reflected.
    virtual RObject* GetRObject() { return nullptr; }
    // The recorded state, or null.
    virtual lua_State* GetScriptState() const = 0;
    // Made by a script constructor and so owned by nobody on the native side: the state's
    // close deletes it (weak objects go with their table anyway). Native code that takes
    // ownership of such an object (adding it to a scene, say) clears the flag.
    virtual bool IsOwnedByScript() const = 0;
    virtual void SetOwnedByScript(bool owned) = 0;

protected:
    ~ILuaObject() = default;
};

class LuaObjectBase : public ILuaObject, public Referenced {
public:
    Referenced* GetReferenced() override { return this; }
};

// Storage of an object's table in the registry: the table lives while the entry does.
struct LuaStrongRef {
    static void Push(lua_State* L, void* key);
    static void Set(lua_State* L, int index, void* key);
    static void Clear(lua_State* L, void* key);
};

// Storage in registry["__wrt"] (weak values): the entry does not keep the table alive.
struct LuaWeakRef {
    static void Push(lua_State* L, void* key);
    static void Set(lua_State* L, int index, void* key);
    static void Clear(lua_State* L, void* key);
};

template <class Policy>
class LuaTableBase {
public:
    LuaTableBase() = default;
    LuaTableBase(const LuaTableBase&) = delete;
    LuaTableBase& operator=(const LuaTableBase&) = delete;
    // Clears the stored table when connected.
    ~LuaTableBase() { Disconnect(); }

    lua_State* GetState() const { return m_state; }
    void* Key() const { return const_cast<lua_State**>(&m_state); }

    // Pushes the stored value (nil when absent).
    void Push(lua_State* L) const { Policy::Push(L, Key()); }
    // Stores the value at index (negative indices allowed).
    void Set(lua_State* L, int index) const {
        if (index < 0 && index > LUA_REGISTRYINDEX) index = lua_gettop(L) + index + 1;
        Policy::Set(L, index, Key());
    }
    void Clear(lua_State* L) const { Policy::Clear(L, Key()); }

    // Records the state (no table is stored yet).
    void SetState(lua_State* L) { m_state = L; }
    // Clears the entry in the recorded state and forgets it.
    void Disconnect() {
        if (!m_state) return;
        lua_State* L = m_state;
        m_state = nullptr;
        Clear(L);
    }

    // Pushes the table and answers true; false and nothing pushed when not connected or the
    // stored value is not a table.
    bool PushTable() const { return m_state && PushTableOn(m_state); }
    // When the table has a function name (its own field or its class method), pushes the
    // function and then the table (self) and answers true; else nothing pushed, false.
    bool PushMethod(const char* name) const { return m_state && PushMethodOn(m_state, name); }
    // The same on the stack of L, a thread of the recorded state (or the state itself).
    bool PushTableOn(lua_State* L) const;
    bool PushMethodOn(lua_State* L, const char* name) const;

private:
    lua_State* m_state = nullptr;  // the state the table lives in; null = not connected
};

template <class Ref>
class LuaObjectBaseImpl : public LuaObjectBase {
public:
    bool OnTableConnect(lua_State* L, int index) override;
    void OnTableDisconnect() override;
    bool IsValid() const override { return m_table.GetState() != nullptr; }
    bool PushTable() override { return m_table.PushTable(); }
    bool Release() override;
    lua_State* GetScriptState() const override { return m_table.GetState(); }
    bool IsOwnedByScript() const override { return m_ownedByScript; }
    void SetOwnedByScript(bool owned) override { m_ownedByScript = owned; }

    // Pushes function and self for a call of the script function name (see LuaTableBase).
    bool PushMethod(const char* name) const { return m_table.PushMethod(name); }

private:
    LuaTableBase<Ref> m_table;
    bool m_ownedByScript = false;
};

// Script timers of one object: ids of the script's choosing on the engine's Timer2 scheduler.
template <class Owner>
class LuaTimer : public Timer2 {
public:
    explicit LuaTimer(Owner* owner) : m_owner(owner) {}

    // Calls owner's script "OnTimer"(self, id), the id as the unsigned number the script gave.
    void OnTimer(int id) override {
        lua_State* L = m_owner->GetScriptState();
        if (!L || !m_owner->PushMethod("OnTimer")) return;
        lua_pushnumber(L, static_cast<lua_Number>(static_cast<uint32_t>(id)));
        // The call may destroy the owner and with it this timer: nothing follows it.
        lua::CallFunction(L, 2);
    }

private:
    Owner* m_owner;  // the object that holds this timer as a member; not owned
};

template <class Impl>
class LuaBaseSubclass : public RObject, public Impl {
public:
    static RInstanceClass* StaticClass();
    RClass* GetClass() const override { return StaticClass(); }

    LuaBaseSubclass() : m_timer(this) {}

    // Connects the object to a new script table of class className (null: the object's own
    // script class) in the script manager's state. Nothing when already connected or when
    // there is no state. Each bound class overrides it with lua::CreateScriptTableFor.
    virtual void CreateScriptTable(const char* className);

    RObject* GetRObject() override { return this; }
    Timer2& GetScriptTimer() { return m_timer; }

    // "LuaSubclass" (strong) or "LuaBaseClass" (weak).
    static const char* ScriptClassName();

private:
    // Declared last, destroyed first: its timers are cancelled before the table goes.
    LuaTimer<LuaBaseSubclass> m_timer;
};

using LuaStrongSubclass = LuaBaseSubclass<LuaObjectBaseImpl<LuaStrongRef>>;
using LuaWeakSubclass = LuaBaseSubclass<LuaObjectBaseImpl<LuaWeakRef>>;

// Both records are named "LuaBaseSubclass<LuaObjectType>", parent RObject, no factory.
template <>
RInstanceClass* LuaStrongSubclass::StaticClass();
template <>
RInstanceClass* LuaWeakSubclass::StaticClass();
template <>
const char* LuaStrongSubclass::ScriptClassName();
template <>
const char* LuaWeakSubclass::ScriptClassName();

extern template class LuaTableBase<LuaStrongRef>;
extern template class LuaTableBase<LuaWeakRef>;
extern template class LuaObjectBaseImpl<LuaStrongRef>;
extern template class LuaObjectBaseImpl<LuaWeakRef>;
extern template class LuaBaseSubclass<LuaObjectBaseImpl<LuaStrongRef>>;
extern template class LuaBaseSubclass<LuaObjectBaseImpl<LuaWeakRef>>;

namespace lua {

// Pushes registry[name] when it is a table and answers false; otherwise creates the class
// table (CreateClassTable), leaves it pushed and answers true.
bool GetClassTable(lua_State* L, const char* name);
// Creates registry[name] = {"__parents" = {}, "__index" = {Release, IsValid, CallParent,
// "__type" = name}} and leaves it pushed.
void CreateClassTable(lua_State* L, const char* name);

// Copies every key and value of the table at source into the table at destination (raw sets,
// keys already there are replaced). Nothing when either index holds no table.
void CopyTable(lua_State* L, int source, int destination);
// Pushes registry["__udmt"] (nil when a script replaced it with a non-table).
void PushUserdataMetatable(lua_State* L);
// Pushes a new userdata box holding a handle to object (empty for null), with its metatable.
void PushUserdataBox(lua_State* L, ILuaObject* object);
// Gives "__udmt" its "__gc" (done by InstallClassBinding).
void InstallObjectModel(lua_State* L);

// A new counted handle to the object behind the object table at index: empty when the value
// is not a table, has no box of ours, or its object is gone.
LuaHandle GetHandleAt(lua_State* L, int index);
// The same for argument 1 (self).
inline LuaHandle GetSelfHandle(lua_State* L) { return GetHandleAt(L, 1); }
// Whether the value at index is an object table (a table holding a box of ours), live or not.
bool IsObjectTable(lua_State* L, int index);

// "__gc" of every box: disconnects and releases a live object (deleting a script-owned one),
// then releases the box's handle.
int FinalizeUserdata(lua_State* L);

// The functions in every method table.
int ScriptRelease(lua_State* L);     // "Release"(self) -> boolean
int ScriptIsValid(lua_State* L);     // "IsValid"(self) -> boolean
int ScriptCallParent(lua_State* L);  // "CallParent"(self, ancestor, method) -> the method

}  // namespace lua

}  // namespace ZelvEngine
