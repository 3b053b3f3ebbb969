// Script class "Instance_Effect": the target point and the root particle of a playing effect.
// Parent class "Instance_Base".

#include "engine/effects/InstanceEffect.h"
#include "engine/script/LuaBinding.h"

namespace ZelvEngine {

namespace {

#define ZELV_EFFECT_METHOD(Name, ...) ZELV_SCRIPT_METHOD(Effect, Instance_Effect, Name, __VA_ARGS__)

ZELV_EFFECT_METHOD(SetTargetPosition, {
    float x, y;
    if (args.Number(2, x) && args.Number(3, y)) {
        if (RPfxEffect* e = self->GetEffect()) e->SetTarget(x, y);
    }
})
ZELV_EFFECT_METHOD(SetTargetX, {
    float x;
    if (args.Number(2, x)) {
        if (RPfxEffect* e = self->GetEffect()) e->SetTarget(x, e->GetTargetY());
    }
})
ZELV_EFFECT_METHOD(SetTargetY, {
    float y;
    if (args.Number(2, y)) {
        if (RPfxEffect* e = self->GetEffect()) e->SetTarget(e->GetTargetX(), y);
    }
})
ZELV_EFFECT_METHOD(GetTargetX, {
    const RPfxEffect* e = self->GetEffect();
    lua_pushnumber(L, e ? e->GetTargetX() : 0.0f);
    results = 1;
})
ZELV_EFFECT_METHOD(GetTargetY, {
    const RPfxEffect* e = self->GetEffect();
    lua_pushnumber(L, e ? e->GetTargetY() : 0.0f);
    results = 1;
})
ZELV_EFFECT_METHOD(SelectRootParticle, { results = lua::PushBool(L, self->SelectRootParticle()); })
ZELV_EFFECT_METHOD(SetSelectedParticlePosition, {
    float x, y;
    bool relative;
    if (args.Number(2, x) && args.Number(3, y) && args.Bool(4, relative)) {
        self->SetSelectedParticlePosition(x, y, relative);
    }
})
ZELV_EFFECT_METHOD(SetSelectedParticleVelocity, {
    float vx, vy;
    if (args.Number(2, vx) && args.Number(3, vy)) self->SetSelectedParticleVelocity(vx, vy);
})
ZELV_EFFECT_METHOD(GetLiveParticleCount, {
    lua_pushinteger(L, self->GetLiveParticleCount());
    results = 1;
})

#define ZELV_BIND(Name) ZELV_BIND_SCRIPT_METHOD(binder, Effect, Name)

}  // namespace

void Instance_Effect::BindScriptClass() {
    lua::ClassBinder binder(lua::ScriptManagerState());
    binder.AddParent(Instance_Base::ScriptClassName());
    ZELV_BIND(SetTargetPosition);
    ZELV_BIND(SetTargetX);
    ZELV_BIND(SetTargetY);
    ZELV_BIND(GetTargetX);
    ZELV_BIND(GetTargetY);
    ZELV_BIND(SelectRootParticle);
    ZELV_BIND(SetSelectedParticlePosition);
    ZELV_BIND(SetSelectedParticleVelocity);
    ZELV_BIND(GetLiveParticleCount);
    binder.SetConstructor(&lua::ScriptConstructor<Instance_Effect>);
    binder.Register<Instance_Effect>();
}

}  // namespace ZelvEngine
