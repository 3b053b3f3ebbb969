#include "engine/scene/SceneHost.h"

#include "engine/scene/Instance.h"
#include "engine/scene/InstanceMovie.h"

#include <algorithm>

namespace ZelvEngine {

namespace {
ISceneHost* g_host = nullptr;
}  // namespace

RClass* ISceneHost::GetDefaultInstanceClass() { return Instance_Movie::StaticClass(); }

namespace {
// Set during static initialisation by engine/effects: a plain pointer, zero before any of it.
ISceneEffects* g_effects = nullptr;
}  // namespace

ISceneEffects* GetSceneEffects() { return g_effects; }
void SetSceneEffects(ISceneEffects* effects) { g_effects = effects; }

bool ISceneHost::HasEffect(const WString& effectName) {
    return g_effects && g_effects->HasEffect(effectName);
}

void* ISceneHost::CreateEffectObject(const WString& effectName) {
    return g_effects ? g_effects->CreateEffectObject(effectName) : nullptr;
}

void ISceneHost::DestroyEffectObject(void* effect) {
    if (g_effects) g_effects->DestroyEffectObject(effect);
}

RClass* ISceneHost::GetEffectInstanceClass() {
    return g_effects ? g_effects->GetEffectInstanceClass() : nullptr;
}

void ISceneHost::AttachEffectObject(Instance_Base* instance, void* effect, bool play) {
    if (g_effects) g_effects->AttachEffectObject(instance, effect, play);
}

void ISceneHost::UpdateEmitter(const Handle_IMovie& emitter, float seconds) {
    if (g_effects) g_effects->UpdateEmitter(emitter, seconds);
}

void ISceneHost::DestroyEmitter(const Handle_IMovie& emitter) {
    if (g_effects) g_effects->DestroyEmitter(emitter);
}

ISceneHost* GetSceneHost() { return g_host; }
void SetSceneHost(ISceneHost* host) { g_host = host; }

BasicSceneHost::BasicSceneHost(DefinitionLibrary* library) : m_previous(g_host), m_library(library) {
    g_host = this;
}

BasicSceneHost::~BasicSceneHost() {
    if (g_host == this) g_host = m_previous;
}

void BasicSceneHost::RegisterInstance(Instance_Base* instance) {
    if (!instance) return;
    instance->SetOwnHandle(m_table.Add(instance, HandleTable::kKindInstance));
    ++m_live;
}

void BasicSceneHost::UnregisterInstance(const Handle_IMovie& handle) {
    if (handle.table != &m_table || !handle.IsValid()) return;
    m_table.Remove(handle);
    --m_live;
}

void BasicSceneHost::SetBookmarked(const Handle_IMovie& handle, bool on) {
    auto it = std::find(m_bookmarks.begin(), m_bookmarks.end(), handle);
    if (on && it == m_bookmarks.end()) m_bookmarks.push_back(handle);
    if (!on && it != m_bookmarks.end()) m_bookmarks.erase(it);
}

}  // namespace ZelvEngine
