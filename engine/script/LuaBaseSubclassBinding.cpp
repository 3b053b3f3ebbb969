// Script classes "LuaSubclass" (strong LuaBaseSubclass) and "LuaBaseClass" (weak): the plain
// script objects, and the timer methods every class below them inherits.

#include "engine/script/LuaBinding.h"
#include "engine/script/LuaMgr2.h"

namespace ZelvEngine {

namespace {

// The script timers of either kind of LuaBaseSubclass behind handle; null for other objects.
Timer2* ScriptTimerOf(lua::ArgCheck& args, LuaHandle& handle) {
    ILuaObject* object = args.AnyObject(1, handle);
    if (!object) return nullptr;
    RObject* r = object->GetRObject();
    if (LuaStrongSubclass* strong = instance_cast<LuaStrongSubclass>(r)) return &strong->GetScriptTimer();
    if (LuaWeakSubclass* weak = instance_cast<LuaWeakSubclass>(r)) return &weak->GetScriptTimer();
    args.Fail("object without script timers");
    return nullptr;
}

// "SetTimer"(self, id, seconds, repeat = false, clock = 0)
int wrap_LuaSubclass_SetTimer(lua_State* L) {
    lua::ArgCheck args(L, "SetTimer");
    {
        LuaHandle handle;
        Timer2* timers = ScriptTimerOf(args, handle);
        uint32_t id = 0;
        float seconds = 0.0f;
        bool repeat = false;
        uint32_t clock = 0;
        if (args.UInt(2, id) && args.Number(3, seconds) && args.OptBool(4, repeat) &&
            args.OptUInt(5, clock)) {
            if (clock > 1) {
                args.Fail("clock %u is neither 0 nor 1", clock);
            } else if (timers) {
                timers->SetTimer(static_cast<int>(id), seconds, repeat, static_cast<int>(clock));
            }
        }
    }
    return args.Finish();
}

// "RemoveTimer"(self, id)
int wrap_LuaSubclass_RemoveTimer(lua_State* L) {
    lua::ArgCheck args(L, "RemoveTimer");
    {
        LuaHandle handle;
        Timer2* timers = ScriptTimerOf(args, handle);
        uint32_t id = 0;
        if (args.UInt(2, id) && timers) timers->KillTimer(static_cast<int>(id));
    }
    return args.Finish();
}

void AddTimerMethods(lua::ClassBinder& binder) {
    binder.AddMethod("RemoveTimer", &wrap_LuaSubclass_RemoveTimer);
    binder.AddMethod("SetTimer", &wrap_LuaSubclass_SetTimer);
}

void BindLuaSubclass() {
    lua::ClassBinder binder(lua::ScriptManagerState());
    AddTimerMethods(binder);
    binder.SetConstructor(&lua::ScriptConstructor<LuaStrongSubclass>);
    binder.Register<LuaStrongSubclass>();
}

void BindLuaBaseClass() {
    lua::ClassBinder binder(lua::ScriptManagerState());
    AddTimerMethods(binder);
    binder.SetConstructor(&lua::ScriptConstructor<LuaWeakSubclass>);
    binder.Register<LuaWeakSubclass>();
}

}  // namespace

// The two records of the class template, written out as members of templates need.
template <>
RInstanceClass* LuaStrongSubclass::StaticClass() {
    static RInstanceClass* record = nullptr;
    return GetOrRegisterInstanceClass(
        record, "LuaBaseSubclass<LuaObjectType>", []() -> RClass* { return RObject::StaticClass(); },
        ZELV_NO_FACTORY, u"LuaBaseSubclass", &BindLuaSubclass);
}
template <>
RInstanceClass* LuaWeakSubclass::StaticClass() {
    static RInstanceClass* record = nullptr;
    return GetOrRegisterInstanceClass(
        record, "LuaBaseSubclass<LuaObjectType>", []() -> RClass* { return RObject::StaticClass(); },
        ZELV_NO_FACTORY, u"LuaBaseSubclass", &BindLuaBaseClass);
}
template <>
const char* LuaStrongSubclass::ScriptClassName() {
    return "LuaSubclass";
}
template <>
const char* LuaWeakSubclass::ScriptClassName() {
    return "LuaBaseClass";
}
ZELV_REGISTER_CLASS_AT_STARTUP(LuaStrongSubclass)
ZELV_REGISTER_CLASS_AT_STARTUP(LuaWeakSubclass)

}  // namespace ZelvEngine
