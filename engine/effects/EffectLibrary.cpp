#include "engine/effects/EffectLibrary.h"

#include "engine/files/XmlCache.h"
#include "engine/files/XmlNode.h"

namespace ZelvEngine {

namespace {
EffectLibrary* g_library = nullptr;
}

EffectLibrary::EffectLibrary(IPfxImageSource* images) : m_images(images) { g_library = this; }

EffectLibrary::~EffectLibrary() {
    m_prototypes.clear();
    if (g_library == this) g_library = nullptr;
}

EffectLibrary* EffectLibrary::Get() { return g_library; }

WString EffectLibrary::EffectFileName(WStringView name) {
    WString file(u"effects\\");
    file += name;
    file += u".xml";
    return file;
}

WString EffectLibrary::LowerName(WStringView name) {
    WString lower(name);
    for (WChar& c : lower)
        if (c >= u'A' && c <= u'Z') c = WChar(c - u'A' + u'a');
    return lower;
}

bool EffectLibrary::LoadEffect(WStringView name) {
    XmlCache* cache = XmlCache::Get();
    if (!cache) return false;
    const WString file = EffectFileName(name);
    cache->RemoveDocument(file);
    const XmlNode* root = cache->GetDocument(file);
    if (!root) return false;
    const XmlNode* element = root->FindElement(u"ParticleEffect");
    if (!element) return false;
    WString key = LowerName(name);
    auto effect = RPfxEffect::Load(*element, key, m_images);
    m_prototypes[std::move(key)] = std::move(effect);
    return true;
}

bool EffectLibrary::IsLoaded(WStringView name) const {
    return m_prototypes.find(LowerName(name)) != m_prototypes.end();
}

const RPfxEffect* EffectLibrary::FindPrototype(WStringView name) const {
    auto it = m_prototypes.find(LowerName(name));
    return it == m_prototypes.end() ? nullptr : it->second.get();
}

std::unique_ptr<RPfxEffect> EffectLibrary::CreateEffect(WStringView name) const {
    const RPfxEffect* prototype = FindPrototype(name);
    return prototype ? prototype->Clone() : nullptr;
}

}  // namespace ZelvEngine
