#include "engine/scene/Nugget.h"

#include "engine/core/StringUtil.h"
#include "engine/files/XmlNode.h"
#include "engine/render/RenderFlags.h"
#include "engine/scene/TextCompare.h"

#include <utility>

namespace ZelvEngine {

// ---- RNuggetBase ----

ZELV_DEFINE_RCLASS(RNuggetBase, RObject, ZELV_NO_FACTORY)

bool RNuggetBase::Load(const XmlNode&) { return true; }
void RNuggetBase::Apply(Instance_Base*) {}
void RNuggetBase::PostApply(Instance_Base*) {}

// ---- NuggetList ----

NuggetList::~NuggetList() { ClearNuggets(*this); }

NuggetList::NuggetList(NuggetList&& other) noexcept
    : nuggets(std::move(other.nuggets)), movieClass(other.movieClass) {
    other.nuggets.clear();
    other.movieClass = nullptr;
}

NuggetList& NuggetList::operator=(NuggetList&& other) noexcept {
    if (this != &other) {
        ClearNuggets(*this);
        nuggets = std::move(other.nuggets);
        movieClass = other.movieClass;
        other.nuggets.clear();
        other.movieClass = nullptr;
    }
    return *this;
}

bool CreateNuggets(NuggetList& list, const XmlNode* element) {
    if (!element) return false;
    for (const XmlNode* child : element->GetChildren()) {
        // <Material> names RMaterialNugget: the content drops the "R" and the "Nugget".
        const std::string className = "R" + WideToNarrow(child->GetName()) + "Nugget";
        const RClass* cls = RClassRegistry::Find(className);
        if (!cls) continue;
        RObject* object = cls->Create();
        RNuggetBase* nugget = instance_cast<RNuggetBase>(object);
        if (!nugget) {
            RObject::Destroy(object);
            continue;
        }
        nugget->Load(*child);
        list.nuggets.push_back(nugget);
    }
    for (const RNuggetBase* nugget : list.nuggets) {
        if (RClass* cls = nugget->GetMovieClass()) {
            list.movieClass = cls;
            break;
        }
    }
    return true;
}

void ApplyNuggets(const NuggetList& list, Instance_Base* instance) {
    for (RNuggetBase* nugget : list.nuggets) nugget->Apply(instance);
}

void ApplyNuggetsPost(const NuggetList& list, Instance_Base* instance) {
    for (RNuggetBase* nugget : list.nuggets) nugget->PostApply(instance);
}

void ClearNuggets(NuggetList& list) {
    for (RNuggetBase* nugget : list.nuggets) RObject::Destroy(nugget);
    list.nuggets.clear();
    list.movieClass = nullptr;
}

void DestroyNuggets(NuggetList& list) {
    ClearNuggets(list);
    list.nuggets.shrink_to_fit();
}

// ---- RMaterialNugget ----

ZELV_DEFINE_RCLASS(RMaterialNugget, RNuggetBase, ZELV_FACTORY(RMaterialNugget))

bool RMaterialNugget::Load(const XmlNode& element) {
    m_flags = RenderFlags::kAlpha;
    ParseBlendModeName(element.GetText(u"Material"), m_flags);
    const WString& masking = element.GetText(u"Masking");
    if (EqualsIgnoringAsciiCase(masking, u"MaskedIn")) m_flags += RenderFlags::kMaskedIn;
    if (EqualsIgnoringAsciiCase(masking, u"MaskedOut")) m_flags += RenderFlags::kMaskedOut;
    if (EqualsIgnoringAsciiCase(element.GetText(u"MaskClear"), u"true")) m_flags += RenderFlags::kMaskClear;
    m_flags |= RenderFlags::kOwnFlags;
    return true;
}

// ---- RMovieClassNugget ----

ZELV_DEFINE_RCLASS(RMovieClassNugget, RNuggetBase, ZELV_FACTORY(RMovieClassNugget))

bool RMovieClassNugget::Load(const XmlNode& element) {
    const WString& name = element.GetText(u"MovieClassName");
    m_class = name.empty() ? nullptr : RClassRegistry::Find(WStringView(name));
    return name.empty() || m_class != nullptr;
}

// ---- RLuaClassNugget ----

ZELV_DEFINE_RCLASS(RLuaClassNugget, RNuggetBase, ZELV_FACTORY(RLuaClassNugget))

bool RLuaClassNugget::Load(const XmlNode& element) {
    m_className = WideToNarrow(element.GetText(u"LuaClassName"));
    return true;
}

// ---- RHitTestTypeNugget ----

ZELV_DEFINE_RCLASS(RHitTestTypeNugget, RNuggetBase, ZELV_FACTORY(RHitTestTypeNugget))

bool RHitTestTypeNugget::Load(const XmlNode& element) {
    const WString& mode = element.GetText(u"HitTest");
    m_mode = kAll;
    if (EqualsIgnoringAsciiCase(mode, u"NonAlpha")) m_mode = kNonAlpha;
    if (EqualsIgnoringAsciiCase(mode, u"None")) m_mode = kNone;
    m_threshold = StringUtil::ToInt(element.GetText(u"Threshold"));
    return true;
}

// ---- RVideoNugget ----

ZELV_DEFINE_RCLASS(RVideoNugget, RNuggetBase, ZELV_FACTORY(RVideoNugget))

bool RVideoNugget::Load(const XmlNode& element) {
    m_file = element.GetText(u"FileName");
    m_alphaFile = element.GetText(u"FileNameAlpha");
    m_autoPlay = element.GetText(u"AutoPlay") == u"true";
    m_loop = element.GetText(u"Loop") == u"true";
    return true;
}

// ---- RSoundEffectNugget ----

ZELV_DEFINE_RCLASS(RSoundEffectNugget, RNuggetBase, ZELV_FACTORY(RSoundEffectNugget))

bool RSoundEffectNugget::Load(const XmlNode& element) {
    m_event = element.GetText(u"EventName");
    m_sound = element.GetText(u"SoundName");
    return true;
}

const RSoundEffectNugget* FindSoundEffectNugget(const NuggetList& list, WStringView eventName) {
    for (const RNuggetBase* nugget : list.nuggets) {
        const auto* sound = instance_cast<RSoundEffectNugget>(nugget);
        if (sound && EqualsIgnoringAsciiCase(sound->GetEventName(), eventName)) return sound;
    }
    return nullptr;
}

// ---- RImageCachingNugget ----

ZELV_DEFINE_RCLASS(RImageCachingNugget, RNuggetBase, ZELV_FACTORY(RImageCachingNugget))

bool RImageCachingNugget::Load(const XmlNode& element) {
    m_useCache = EqualsIgnoringAsciiCase(element.GetText(u"UseCacheTga"), u"true");
    return true;
}

// ---- REffectNugget ----

ZELV_DEFINE_RCLASS(REffectNugget, RNuggetBase, ZELV_FACTORY(REffectNugget))

bool REffectNugget::Load(const XmlNode& element) {
    m_effect = element.GetText(u"EffectName");
    m_instance = element.GetText(u"InstanceName");
    m_autoPlay = element.GetText(u"AutoPlay") == u"true";
    m_x = StringUtil::ToFloat(element.GetText(u"EffectX"));
    m_y = StringUtil::ToFloat(element.GetText(u"EffectY"));
    return true;
}

}  // namespace ZelvEngine
