#include "engine/effects/InstanceEffect.h"

#include "engine/scene/SceneHost.h"
#include "engine/script/LuaBinding.h"

namespace ZelvEngine {

ZELV_DEFINE_RINSTANCECLASS(Instance_Effect, Instance_Base, ZELV_FACTORY(Instance_Effect), u"Effect",
                           &Instance_Effect::BindScriptClass)

Instance_Effect::Instance_Effect() { SetKind(InstanceKind::Effect); }

Instance_Effect::~Instance_Effect() {
    if (m_effect) m_effect->Destroy();
}

void Instance_Effect::CreateScriptTable(const char* className) {
    lua::CreateScriptTableFor<Instance_Effect>(this, className);
}

void Instance_Effect::Init(const WString& name) {
    Instance_Base::Init(name);
    SetKind(InstanceKind::Effect);
}

bool Instance_Effect::UpdateBounds(float corners[8]) {
    constexpr float kFar = 1000000.0f;
    const float square[8] = {-kFar, -kFar, -kFar, kFar, kFar, -kFar, kFar, kFar};
    for (int i = 0; i < 8; ++i) corners[i] = square[i];
    return true;
}

void Instance_Effect::Render(const Matrix3& parentWorld, float parentOpacity) {
    if (!m_visible || !m_effect) return;
    const float opacity = m_opacity * parentOpacity;
    const Matrix3 world = WorldMatrix(parentWorld);
    IInstanceRenderer* renderer = GetInstanceRenderer();
    if (!renderer) return;
    const bool canvas = m_canvas && m_canvas->GetVisible();
    if (canvas && m_canvas->HasDrawings(0)) {
        renderer->FlushSprites();
        renderer->DrawCanvas(*m_canvas, world, 0);
    }
    if (IPfxSpriteSink* sink = renderer->GetSpriteSink()) m_effect->Draw(world, opacity, *sink);
    if (canvas && m_canvas->HasDrawings(1)) {
        renderer->FlushSprites();
        renderer->DrawCanvas(*m_canvas, world, 1);
    }
}

void Instance_Effect::CopyFrom(const Instance_Base& source) {
    Instance_Base::CopyFrom(source);
    const auto* s = dynamic_cast<const Instance_Effect*>(&source);
    if (!s || s == this || !s->m_effect) return;
    SetEffect(s->m_effect->Clone());
    // Bound here, not left at 0, 0: a copied effect plays where its instance stands.
    BindEffectOwner();
}

bool Instance_Effect::AdvanceEffect(float seconds) {
    if (Update(seconds)) return false;
    if (!m_deathTold) {
        m_deathTold = true;
        if (m_deathHandler) m_deathHandler->OnEffectDeath(this);
    }
    return true;
}

bool Instance_Effect::Update(float dt) {
    if (m_held) return true;
    if (!m_effect) return false;
    return m_effect->Update(dt);
}

void Instance_Effect::SetEffect(std::unique_ptr<RPfxEffect> effect) {
    if (m_effect) m_effect->Destroy();
    m_effect = std::move(effect);
    m_selected = RPfxParticleRef{};
    m_deathTold = false;
}

void Instance_Effect::BindEffectOwner() {
    if (m_effect) m_effect->SetOwner(m_handle.AsEffect(), this);
}

bool Instance_Effect::DestroyRootParticle(WStringView familyName) {
    if (!m_effect) return false;
    RPfxFamily* family = m_effect->FindFamily(familyName);
    if (!family) return false;
    RPfxParticle* root = family->GetSelectedParticle();
    if (!root) return false;
    family->DestroyParticle(root);
    return true;
}

bool Instance_Effect::SelectRootParticle() {
    m_selected = RPfxParticleRef{};
    if (!m_effect) return false;
    for (const auto& family : m_effect->GetFamilies()) {
        if (!family->IsAutoEmit()) continue;
        m_selected = RPfxParticleRef::Of(family->GetSelectedParticle());
        break;
    }
    return m_selected.Get() != nullptr;
}

void Instance_Effect::SetSelectedParticlePosition(float x, float y, bool relative) {
    RPfxParticle* p = m_selected.Get();
    if (!p) return;
    if (relative) {
        const Matrix3& local = GetLocalMatrix();
        x -= local.m[2][0];
        y -= local.m[2][1];
    }
    p->x = x;
    p->y = y;
}

void Instance_Effect::SetSelectedParticleVelocity(float vx, float vy) {
    if (RPfxParticle* p = m_selected.Get()) {
        p->vx = vx;
        p->vy = vy;
    }
}

}  // namespace ZelvEngine
