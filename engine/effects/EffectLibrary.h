#pragma once
// The library of particle effects: each effect file ("effects\" + name + ".xml", read through
// the XML cache) is loaded once into a prototype, and callers get independent copies.
// Effect names are compared without regard to case. A singleton: the constructor sets the
// global pointer and the destructor clears it, destroying every prototype. Main thread only.

#include "engine/core/EngineString.h"
#include "engine/effects/RPfxEffect.h"

#include <map>
#include <memory>

namespace ZelvEngine {

class EffectLibrary {
public:
    // images (not owned, may be null; must outlive the library or be replaced first) turns
    // the image names of effect files into frames.
    explicit EffectLibrary(IPfxImageSource* images = nullptr);
    ~EffectLibrary();
    EffectLibrary(const EffectLibrary&) = delete;
    EffectLibrary& operator=(const EffectLibrary&) = delete;

    // The live library, or null.
    static EffectLibrary* Get();

    // Drops any cached copy of the file from the XML cache, reads it afresh and stores the new
    // prototype under the lower-case name, replacing one stored there (copies made earlier
    // are unaffected). False, with the library unchanged, when there is no XML cache, the
    // file is missing or malformed, or its root has no "ParticleEffect" child.
    bool LoadEffect(WStringView name);
    // Whether a prototype is stored under the name.
    bool IsLoaded(WStringView name) const;
    // A new copy of the prototype, owned by the caller; null when none is stored under the
    // name (or an action of it cannot be created).
    std::unique_ptr<RPfxEffect> CreateEffect(WStringView name) const;
    // The stored prototype, or null (for inspection; copies are what play).
    const RPfxEffect* FindPrototype(WStringView name) const;
    size_t GetEffectCount() const { return m_prototypes.size(); }

    void SetImageSource(IPfxImageSource* images) { m_images = images; }
    IPfxImageSource* GetImageSource() const { return m_images; }

    // Set while the renderer runs on a software device: stream emitters then scale their
    // rates by their "SoftwareRateMultiplier".
    void SetSoftwareRendering(bool on) { m_softwareRendering = on; }
    bool IsSoftwareRendering() const { return m_softwareRendering; }

    // The content name of an effect's file.
    static WString EffectFileName(WStringView name);
    // ASCII letters in lower case.
    static WString LowerName(WStringView name);

private:
    std::map<WString, std::unique_ptr<RPfxEffect>, std::less<>> m_prototypes;
    IPfxImageSource* m_images;
    bool m_softwareRendering = false;
};

}  // namespace ZelvEngine
