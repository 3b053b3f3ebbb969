// Script class "Instance_Movie": children, removal and the timeline from script. Parent class
// "Instance_Base", whose methods movies have as well.

#include "engine/scene/InstanceMovie.h"
#include "engine/scene/InstanceScriptSupport.h"
#include "engine/script/LuaBinding.h"

namespace ZelvEngine {

namespace {

#define ZELV_MOVIE_METHOD(Name, ...) ZELV_SCRIPT_METHOD(Movie, Instance_Movie, Name, __VA_ARGS__)

ZELV_MOVIE_METHOD(CreateInstance, {
    const char* definition = nullptr;
    const char* name = nullptr;
    if (args.String(2, definition) && args.String(3, name)) {
        const Handle_IMovie child = self->CreateInstance(NarrowToWide(definition), NarrowToWide(name));
        results = PushInstanceTable(L, child.Get());
    }
})
ZELV_MOVIE_METHOD(CreateInstanceCustom, {
    const char* definition = nullptr;
    const char* name = nullptr;
    const char* cls = nullptr;
    if (args.String(2, definition) && args.String(3, name) && args.String(4, cls)) {
        const Handle_IMovie child =
            self->CreateInstanceCustom(NarrowToWide(definition), NarrowToWide(name), cls);
        results = PushInstanceTable(L, child.Get());
    }
})
ZELV_MOVIE_METHOD(CreateInstanceCustomEx, {
    const char* definition = nullptr;
    const char* name = nullptr;
    const char* cls = nullptr;
    const char* scriptClass = nullptr;
    if (args.String(2, definition) && args.String(3, name) && args.String(4, cls) &&
        args.String(5, scriptClass)) {
        const Handle_IMovie child =
            *cls ? self->CreateInstanceCustom(NarrowToWide(definition), NarrowToWide(name), cls)
                 : self->CreateInstance(NarrowToWide(definition), NarrowToWide(name));
        results = PushInstanceTable(L, child.Get(), *scriptClass ? scriptClass : nullptr);
    }
})
ZELV_MOVIE_METHOD(CreateCloneInstance, {
    LuaHandle sourceHandle;
    Instance_Base* source = args.Object<Instance_Base>(2, sourceHandle);
    const char* name = nullptr;
    if (args.String(3, name) && source) {
        const Handle_IMovie child = self->CreateCloneInstance(source->GetHandle(), NarrowToWide(name));
        results = PushInstanceTable(L, child.Get());
    }
})
// clang-format off
ZELV_MOVIE_METHOD(DeleteAllParticles, { self->DeleteAllParticles(); })
ZELV_MOVIE_METHOD(AddAsGlobalHandler, { self->AddAsGlobalHandler(); })
ZELV_MOVIE_METHOD(DeleteSelf, { self->DeleteSelf(); })
ZELV_MOVIE_METHOD(SetFrame, { uint32_t f; if (args.UInt(2, f)) self->SetFrame(f); })
ZELV_MOVIE_METHOD(SetFrameFromLabel, {
    const char* label = nullptr;
    if (args.String(2, label)) results = lua::PushBool(L, self->SetFrameFromLabel(NarrowToWide(label)));
})
ZELV_MOVIE_METHOD(SetPlaying, { bool on; if (args.Bool(2, on)) self->SetPlaying(on); })
ZELV_MOVIE_METHOD(GetPlaying, { results = lua::PushBool(L, self->GetPlaying()); })
ZELV_MOVIE_METHOD(SetPlayingRecursive, { bool on; if (args.Bool(2, on)) self->SetPlayingRecursive(on); })
ZELV_MOVIE_METHOD(SetPaused, { bool on; if (args.Bool(2, on)) self->SetPaused(on); })
ZELV_MOVIE_METHOD(SetPausedRecursive, { bool on; if (args.Bool(2, on)) self->SetPausedRecursive(on); })
ZELV_MOVIE_METHOD(SetEatingMouse, { bool on; if (args.Bool(2, on)) self->SetEatingMouse(on); })
ZELV_MOVIE_METHOD(SetReverse, { bool on; if (args.Bool(2, on)) self->SetReverse(on); })
ZELV_MOVIE_METHOD(SetReverseRecursive, { bool on; if (args.Bool(2, on)) self->SetReverseRecursive(on); })
ZELV_MOVIE_METHOD(SetFrozen, { bool on; if (args.Bool(2, on)) self->SetFrozen(on); })
ZELV_MOVIE_METHOD(SetFrameMultiplier, { float m; if (args.Number(2, m)) self->SetFrameMultiplier(m); })
ZELV_MOVIE_METHOD(FindFrameFromLabel, {
    const char* label = nullptr;
    if (args.String(2, label)) {
        lua_pushnumber(L, static_cast<lua_Number>(self->FindFrameFromLabel(NarrowToWide(label))));
        results = 1;
    }
})
ZELV_MOVIE_METHOD(GetFrame, { results = lua::PushUInt(L, self->GetFrame()); })
ZELV_MOVIE_METHOD(GetChildByName, {
    const char* path = nullptr;
    if (args.String(2, path)) results = PushInstanceTable(L, self->FindChildByPath(NarrowToWide(path)).Get());
})
ZELV_MOVIE_METHOD(GetNumFrames, { results = lua::PushUInt(L, self->GetNumFrames()); })
ZELV_MOVIE_METHOD(SetOnUpdateEnabled, { bool on; if (args.Bool(2, on)) self->SetOnUpdateEnabled(on); })
ZELV_MOVIE_METHOD(GetOnUpdateEnabled, { results = lua::PushBool(L, self->GetOnUpdateEnabled()); })
// clang-format on

#define ZELV_BIND(Name) ZELV_BIND_SCRIPT_METHOD(binder, Movie, Name)

}  // namespace

void Instance_Movie::BindScriptClass() {
    lua::ClassBinder binder(lua::ScriptManagerState());
    binder.AddParent(Instance_Base::ScriptClassName());
    ZELV_BIND(CreateInstance);
    ZELV_BIND(CreateInstanceCustom);
    ZELV_BIND(CreateInstanceCustomEx);
    ZELV_BIND(CreateCloneInstance);
    ZELV_BIND(DeleteAllParticles);
    binder.AddMethod("DeleteAllParticleEmitters", &wrap_Movie_DeleteAllParticles);
    ZELV_BIND(AddAsGlobalHandler);
    ZELV_BIND(DeleteSelf);
    ZELV_BIND(SetFrame);
    ZELV_BIND(SetFrameFromLabel);
    ZELV_BIND(SetPlaying);
    ZELV_BIND(GetPlaying);
    ZELV_BIND(SetPlayingRecursive);
    ZELV_BIND(SetPaused);
    ZELV_BIND(SetPausedRecursive);
    ZELV_BIND(SetEatingMouse);
    ZELV_BIND(SetReverse);
    ZELV_BIND(SetReverseRecursive);
    ZELV_BIND(SetFrozen);
    ZELV_BIND(SetFrameMultiplier);
    ZELV_BIND(FindFrameFromLabel);
    ZELV_BIND(GetFrame);
    ZELV_BIND(GetChildByName);
    ZELV_BIND(GetNumFrames);
    ZELV_BIND(SetOnUpdateEnabled);
    ZELV_BIND(GetOnUpdateEnabled);
    binder.SetConstructor(&lua::ScriptConstructor<Instance_Movie>);
    binder.Register<Instance_Movie>();
}

}  // namespace ZelvEngine
