#pragma once
// The class binding: native classes become script classes, objects get their script tables,
// and binding functions read their arguments through the helpers below.
//
// Binding a class (one registration callback per class, run once, parents first, when the
// script manager starts):
//
//   class Button : public Component {
//   public:
//       ZELV_DECLARE_SCRIPT_CLASS(Button)      // script class "Button"
//       ...
//   };
//
//   void Button::BindScriptClass() {
//       lua::ClassBinder binder(LuaMgr2::Get()->GetState());
//       binder.AddParent(Component::ScriptClassName());
//       binder.AddMethod("SetText", &wrap_Button_SetText);   // where the class has methods
//       binder.SetConstructor(&lua::ScriptConstructor<Button>);
//       binder.Register<Button>();
//   }
//
// A binding function reads its arguments through an ArgCheck, which records the first misfit
// (a self that is not an object of the class, an argument of the wrong type): the method then
// does nothing and ArgCheck::Finish answers no results, reporting the misfit to the script
// error reporter without stopping the script.
//
//   int wrap_Button_SetText(lua_State* L) {
//       lua::ArgCheck args(L, "SetText");
//       {
//           LuaHandle handle;
//           const char* text = nullptr;
//           Button* self = args.Self<Button>(handle);        // wrong class or gone: null
//           if (self && args.String(2, text)) self->SetText(text);
//       }
//       return args.Finish();                                 // 0 results
//   }
//
// Narrow strings at the boundary are UTF-8.

#include "engine/script/LuaObject.h"

#include <lua.hpp>

#include <cstdint>
#include <new>
#include <string>
#include <vector>

namespace ZelvEngine::lua {

// ---- argument readers (false and out untouched when the argument does not qualify) ----

// A string, or a number (converted to its string form in place). The text belongs to the state.
bool GetStringArg(lua_State* L, const char*& out, int index);
// A boolean only (no conversion from numbers or nil).
bool GetBoolArg(lua_State* L, bool& out, int index);
// A number, or a string that converts to one, within the range of a float (infinities and NaN
// pass through; a finite value beyond the float range does not qualify).
bool GetNumberArg(lua_State* L, float& out, int index);
// A number or numeric string, truncated toward zero; it must fit a signed 32-bit integer.
bool GetIntArg(lua_State* L, int32_t& out, int index);
// A number or numeric string, truncated toward zero to a 64-bit integer whose low 32 bits are
// kept (-1 gives 4294967295, for colours 0xAARRGGBB); NaN, infinities and values beyond the
// 64-bit range do not qualify.
bool GetUIntArg(lua_State* L, uint32_t& out, int index);

// A new counted handle to the object behind the object table at index (empty otherwise).
inline void GetObjectArg(lua_State* L, LuaHandle& out, int index) { out = GetHandleAt(L, index); }
inline void GetSelfObject(lua_State* L, LuaHandle& out) { out = GetHandleAt(L, 1); }

// The object behind handle as a T (T derived from RObject), or null when it is gone or of
// another class.
template <class T>
T* ObjectAs(const LuaHandle& handle) {
    ILuaObject* object = handle.Get();
    return object ? instance_cast<T>(object->GetRObject()) : nullptr;
}

// Results; each returns 1, the count of results.
int PushBool(lua_State* L, int value);  // any non-zero value is true
int PushUInt(lua_State* L, uint32_t value);

// ---- checked arguments for binding functions ----

// Checks the arguments of one call of a binding function and records the first misfit
// ("bad argument #2 to 'SetTimer' (number expected, got string)").
class ArgCheck {
public:
    ArgCheck(lua_State* L, const char* function) : m_L(L), m_function(function) {}

    // Each reads argument index into out and answers true; on a misfit records the error and
    // answers false. Nothing is read once an error is recorded.
    bool String(int index, const char*& out);
    bool Number(int index, float& out);
    bool Int(int index, int32_t& out);
    bool UInt(int index, uint32_t& out);
    bool Bool(int index, bool& out);
    // As above, but an absent or nil argument leaves out at its default and answers true.
    bool OptNumber(int index, float& out);
    bool OptUInt(int index, uint32_t& out);
    bool OptBool(int index, bool& out);

    // The object behind argument index as a T. A value that is not an object table, or a live
    // object of another class: a misfit, null. An object table whose object is gone: null
    // without a misfit (methods of destroyed objects do nothing). handle keeps the weak count
    // meanwhile.
    template <class T>
    T* Object(int index, LuaHandle& handle) {
        ILuaObject* object = AnyObject(index, handle);
        if (!object) return nullptr;
        T* typed = instance_cast<T>(object->GetRObject());
        if (!typed) WrongClass(index, object, T::StaticClass());
        return typed;
    }
    template <class T>
    T* Self(LuaHandle& handle) {
        return Object<T>(1, handle);
    }
    // Any live script object, without a class test.
    ILuaObject* AnyObject(int index, LuaHandle& handle);

    // Records an error of the call's own making (printf format).
    void Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool Failed() const { return m_failed; }
    const char* Message() const { return m_message; }

    // results when every argument fitted; otherwise reports the misfit and answers 0.
    int Finish(int results = 0);

private:
    bool Misfit(int index, const char* expected);
    void WrongClass(int index, ILuaObject* object, const RClass* expected);

    lua_State* m_L;
    const char* m_function;
    bool m_failed = false;
    char m_message[256] = {};
};

// Raises a script error with message; for binding functions that hold no C++ objects.
[[noreturn]] void RaiseError(lua_State* L, const char* message);

// ---- class tables ----

class ClassBinder {
public:
    explicit ClassBinder(lua_State* L) : m_state(L) {}

    void AddParent(const std::string& scriptClassName) { m_parents.push_back(scriptClassName); }
    void AddMethod(const char* name, lua_CFunction function) { m_methods.push_back({name, function}); }
    void SetConstructor(lua_CFunction constructor) { m_constructor = constructor; }

    // Writes the binder into the class table of name: the parents' methods and ancestors
    // (raw copies, in order; a parent without a class table is skipped), then its own methods,
    // then the constructor. The stack is left as it was; nothing without a state.
    void Register(const std::string& name) const;
    template <class T>
    void Register() const {
        Register(T::ScriptClassName());
    }

private:
    struct Method {
        std::string name;
        lua_CFunction function;
    };
    std::vector<std::string> m_parents;
    std::vector<Method> m_methods;
    lua_CFunction m_constructor = nullptr;
    lua_State* m_state;  // the script manager's; not owned
};

// The state objects are recorded in: L itself, unless L is a coroutine, whose main thread
// (stored by InstallClassBinding) outlives it.
lua_State* ObjectState(lua_State* L);

// Creates the script table of object (class className, null = T's script class), connects
// the object to it and leaves it pushed. Returns 1.
int PushObjectOfClass(lua_State* L, ILuaObject* object, const char* className);
template <class T>
int PushObject(lua_State* L, T* object, const char* className) {
    if (!className) className = T::ScriptClassName();
    return PushObjectOfClass(L, object, className);
}

// The body of T::CreateScriptTable: nothing when already connected or there is no script
// manager state; otherwise connects the object to a new table (popped again).
lua_State* ScriptManagerState();
template <class T>
void CreateScriptTableFor(T* object, const char* className) {
    if (object->GetScriptState()) return;
    lua_State* L = ScriptManagerState();
    if (!L) return;
    PushObject<T>(L, object, className);
    lua_pop(L, 1);
}

// The script constructor of T: a new default-constructed T outside any scene, owned by the
// script, with the class named by upvalue 1 (none: T's own). One result, its table; none when
// memory runs out.
// Records an object made by a script constructor for DeleteScriptObjects.
void TrackScriptObject(ILuaObject* object);
// Deletes every recorded object that is still owned by its script and held by no native
// reference, disconnecting its table first ("OnTableDisconnect" runs). The engine calls it while
// the scene is still whole: a script-made movie's children unregister from the scene's handle
// table when the movie goes.
void DeleteScriptObjects();

template <class T>
int ScriptConstructor(lua_State* L) {
    const char* className =
        lua_type(L, lua_upvalueindex(1)) == LUA_TSTRING ? lua_tostring(L, lua_upvalueindex(1)) : nullptr;
    T* object = new (std::nothrow) T();
    if (!object) return 0;
    object->SetOwnedByScript(true);
    TrackScriptObject(object);
    return PushObject<T>(L, object, className);
}

// The whole BindScriptClass of a class without script methods of its own: T bound under
// Parent's script class, with T's script constructor.
template <class T, class Parent>
void BindPlainClass() {
    ClassBinder binder(ScriptManagerState());
    binder.AddParent(Parent::ScriptClassName());
    binder.SetConstructor(&ScriptConstructor<T>);
    binder.Register<T>();
}

// ---- globals ----

// Sets _G[name] = function (raw).
void RegisterGlobalFunction(lua_State* L, const char* name, lua_CFunction function);

int ScriptMake(lua_State* L);           // "Make"(class name) -> its constructor, or nothing
int ScriptBuildType(lua_State* L);      // "BuildType"(description) -> boolean
int ScriptIncludeScript(lua_State* L);  // "IncludeScript"(name): runs the script file
int ScriptLog(lua_State* L);            // "log"(text): accepted, nothing done
int ScriptFrand(lua_State* L);          // "frand"() -> [0, 1] from EngineRandom
// A generator output as "frand" gives it: word * 2^-32, rounded to single precision (so the
// largest words give exactly 1).
float FrandFromWord(uint32_t word);

// Sets the state (a main thread) up for objects and classes: the box finaliser, the record
// of the main thread, "BuildType" and "Make".
void InstallClassBinding(lua_State* L);
// Binds every registered instance class (list order, parents first) into the script manager's
// state; a new state rebinds every class.
void BindRegisteredClasses();
// "IncludeScript", "log" and "frand".
void RegisterGlobalFunctions(lua_State* L);

}  // namespace ZelvEngine::lua

// Defines int wrap_<Prefix>_<Name>(lua_State* L), a binding function whose body runs with self
// (a Class*) and args in scope when self is a live object of the class; the body sets results
// to the count of what it pushed. A misfit does nothing and answers no results.
//
//   ZELV_SCRIPT_METHOD(Movie, Instance_Movie, Play, { self->Play(); })
//   binder.AddMethod("Play", &wrap_Movie_Play);   // or ZELV_BIND_SCRIPT_METHOD(binder, Movie, Play)
#define ZELV_SCRIPT_METHOD(Prefix, Class, Name, ...) \
    int wrap_##Prefix##_##Name(lua_State* L) {       \
        ::ZelvEngine::lua::ArgCheck args(L, #Name);  \
        int results = 0;                             \
        {                                            \
            ::ZelvEngine::LuaHandle handle;          \
            Class* self = args.Self<Class>(handle);  \
            if (self) {                              \
                __VA_ARGS__                          \
            }                                        \
        }                                            \
        return args.Finish(results);                 \
    }
#define ZELV_BIND_SCRIPT_METHOD(binder, Prefix, Name) (binder).AddMethod(#Name, &wrap_##Prefix##_##Name)
