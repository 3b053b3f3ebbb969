#include "engine/effects/EmitterManager.h"

#include <algorithm>

namespace ZelvEngine {

namespace {
EmitterManager* g_emitterManager = nullptr;
}

EmitterManager::EmitterManager() { g_emitterManager = this; }

EmitterManager::~EmitterManager() {
    // Emitters still held by movies go too: their handles stop resolving with the table.
    for (auto& emitter : m_emitters) m_table.Remove(emitter->GetHandle());
    m_emitters.clear();
    m_definitions.clear();
    if (g_emitterManager == this) g_emitterManager = nullptr;
}

EmitterManager* EmitterManager::Get() { return g_emitterManager; }

void EmitterManager::AddDefinition(const WString& name, std::unique_ptr<EmitterDefinition> definition) {
    if (definition) m_definitions[name] = std::move(definition);
}

const EmitterDefinition* EmitterManager::FindDefinition(WStringView name) const {
    auto it = m_definitions.find(name);
    return it == m_definitions.end() ? nullptr : it->second.get();
}

Handle_IMovie EmitterManager::CreateEmitter(const EmitterDefinition& definition) {
    auto emitter = std::make_unique<MovieParticleEmitter>(this, definition);
    const Handle_IMovie handle = m_table.Add(emitter.get(), kKindEmitter);
    emitter->SetHandle(handle);
    m_emitters.push_back(std::move(emitter));
    return handle;
}

Handle_IMovie EmitterManager::CreateEmitter(WStringView definitionName) {
    const EmitterDefinition* definition = FindDefinition(definitionName);
    return definition ? CreateEmitter(*definition) : Handle_IMovie{};
}

MovieParticleEmitter* EmitterManager::Resolve(const Handle_IMovie& handle) const {
    if (handle.table != &m_table) return nullptr;
    return static_cast<MovieParticleEmitter*>(m_table.Get(handle.index, handle.serial));
}

bool EmitterManager::UpdateEmitter(const Handle_IMovie& handle, float dt) {
    MovieParticleEmitter* emitter = Resolve(handle);
    return emitter && emitter->Update(dt);
}

bool EmitterManager::DrawEmitter(const Handle_IMovie& handle, const Matrix3& world, float opacity,
                                 IPfxSpriteSink& sink) const {
    const MovieParticleEmitter* emitter = Resolve(handle);
    if (!emitter) return false;
    emitter->Draw(world, opacity, sink);
    return true;
}

void EmitterManager::DestroyEmitter(const Handle_IMovie& handle) {
    if (MovieParticleEmitter* emitter = Resolve(handle)) emitter->Destroy();
}

void EmitterManager::Remove(MovieParticleEmitter* emitter) {
    auto it = std::find_if(m_emitters.begin(), m_emitters.end(),
                           [emitter](const auto& e) { return e.get() == emitter; });
    if (it == m_emitters.end()) return;
    m_table.Remove(emitter->GetHandle());
    m_emitters.erase(it);
}

}  // namespace ZelvEngine
