#pragma once
// The EmitterManager singleton: owns every movie particle emitter and the handle table they are
// entered in, a table of named emitter definitions and the paused switch (while set, neither
// emitters nor their particles advance). The constructor sets the global pointer and the
// destructor clears it, destroying the emitters still alive and the definitions.
// Main thread only.

#include "engine/effects/MovieParticleEmitter.h"

#include <memory>

namespace ZelvEngine {

class EmitterManager {
public:
    static constexpr int32_t kKindEmitter = 4;  // slot kind in the emitter table

    EmitterManager();
    ~EmitterManager();
    EmitterManager(const EmitterManager&) = delete;
    EmitterManager& operator=(const EmitterManager&) = delete;

    // The live manager, or null.
    static EmitterManager* Get();

    HandleTable& GetHandleTable() { return m_table; }

    // Stores a definition under the name, replacing one stored there.
    void AddDefinition(const WString& name, std::unique_ptr<EmitterDefinition> definition);
    const EmitterDefinition* FindDefinition(WStringView name) const;

    // A new emitter from a definition, entered in the table; hand its handle to a movie
    // (Instance_Movie::AttachEmitter). The named variant: the empty handle when no definition
    // is stored under the name.
    Handle_IMovie CreateEmitter(const EmitterDefinition& definition);
    Handle_IMovie CreateEmitter(WStringView definitionName);

    // The emitter, or null when the handle no longer resolves.
    MovieParticleEmitter* Resolve(const Handle_IMovie& handle) const;
    // One step of the emitter; false when it has finished (and is gone) or does not resolve.
    bool UpdateEmitter(const Handle_IMovie& handle, float dt);
    // False when the handle does not resolve; otherwise draws it into the sink.
    bool DrawEmitter(const Handle_IMovie& handle, const Matrix3& world, float opacity,
                     IPfxSpriteSink& sink) const;
    // Removes and frees the emitter; nothing when the handle does not resolve.
    void DestroyEmitter(const Handle_IMovie& handle);
    size_t GetEmitterCount() const { return m_emitters.size(); }

    void SetPaused(bool on) { m_paused = on; }
    bool IsPaused() const { return m_paused; }

private:
    friend class MovieParticleEmitter;
    void Remove(MovieParticleEmitter* emitter);

    HandleTable m_table;
    std::map<WString, std::unique_ptr<EmitterDefinition>, std::less<>> m_definitions;
    std::vector<std::unique_ptr<MovieParticleEmitter>> m_emitters;
    bool m_paused = false;
};

}  // namespace ZelvEngine
