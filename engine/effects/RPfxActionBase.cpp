#include "engine/effects/RPfxActionBase.h"

#include "engine/core/Random.h"
#include "engine/core/StringUtil.h"
#include "engine/effects/RPfxEffect.h"
#include "engine/files/XmlNode.h"
#include "engine/scene/TextCompare.h"

#include <cmath>

namespace ZelvEngine {
namespace Effects {

ZELV_DEFINE_RCLASS(RPfxActionBase, RObject, ZELV_NO_FACTORY)

RPfxEffect* RPfxActionBase::GetEffect() const { return m_family ? m_family->GetEffect() : nullptr; }

bool RPfxActionBase::Load(const XmlNode& element) {
    const WString& source = element.GetText(u"TimeSource");
    if (EqualsIgnoringAsciiCase(source, u"Self"))
        m_timeSource = kSelf;
    else if (EqualsIgnoringAsciiCase(source, u"Emitter"))
        m_timeSource = kEmitter;
    return true;
}

void RPfxActionBase::CopyTo(RPfxActionBase& target) const {
    target.m_index = m_index;
    target.m_label = m_label;
    target.m_startTime = m_startTime;
    target.m_timeSource = m_timeSource;
}

bool RPfxActionBase::ParseParameter(WStringView text, PfxParam& param) { return param.Parse(text); }

void RPfxActionBase::ReadCurve(const XmlNode& element, const char16_t* name, PfxParam& param) {
    const WString& text = element.GetText(name);
    if (!text.empty()) ParseParameter(text, param);
}

void RPfxActionBase::ReadText(const XmlNode& element, const char16_t* name, WString& value) {
    const WString& text = element.GetText(name);
    if (!text.empty()) value = text;
}

void RPfxActionBase::ReadInt(const XmlNode& element, const char16_t* name, int32_t& value) {
    const WString& text = element.GetText(name);
    if (!text.empty()) value = StringUtil::ToInt(text);
}

void RPfxActionBase::ReadFloat(const XmlNode& element, const char16_t* name, float& value) {
    const WString& text = element.GetText(name);
    if (!text.empty()) value = StringUtil::ToFloat(text);
}

void RPfxActionBase::ReadBool(const XmlNode& element, const char16_t* name, bool& value) {
    const WString& text = element.GetText(name);
    if (EqualsIgnoringAsciiCase(text, u"true"))
        value = true;
    else if (EqualsIgnoringAsciiCase(text, u"false"))
        value = false;
}

float& RPfxAction::FindParameter(RPfxParticle& p, RPfxEffect& effect, const RPfxActionBase* action,
                                 int32_t key, float defaultValue) {
    for (RPfxParticleValue* v = p.values; v; v = v->next) {
        if (v->action == action && v->key == key) return v->value;
    }
    RPfxParticleValue* v = effect.AcquireValue();
    v->action = action;
    v->key = key;
    v->value = defaultValue;
    v->next = p.values;
    p.values = v;
    return v->value;
}

namespace PfxRandom {

double Unit() { return static_cast<double>(EngineRandom::Instance().Next()) / 4294967296.0; }

float Scale(float x) { return static_cast<float>(x * Unit()); }

float Range(float a, float b) { return static_cast<float>(a + (double(b) - a) * Unit()); }

int32_t Int(int32_t n) {
    if (n <= 0) return 0;
    return static_cast<int32_t>(n * Unit());
}

float Jitter(float x, float spread) { return x + Scale(2.0f * spread) - spread; }

}  // namespace PfxRandom

Vector2 PfxDirection(float radians) { return Vector2{std::sin(radians), -std::cos(radians)}; }

PfxOriginFrame ParseOriginFrame(WStringView text, PfxOriginFrame fallback, bool allowSelf) {
    if (EqualsIgnoringAsciiCase(text, u"screen")) return PfxOriginFrame::Screen;
    if (EqualsIgnoringAsciiCase(text, u"effect")) return PfxOriginFrame::Effect;
    if (EqualsIgnoringAsciiCase(text, u"emitter")) return PfxOriginFrame::Emitter;
    if (EqualsIgnoringAsciiCase(text, u"target")) return PfxOriginFrame::Target;
    if (allowSelf && EqualsIgnoringAsciiCase(text, u"self")) return PfxOriginFrame::Self;
    return fallback;
}

}  // namespace Effects
}  // namespace ZelvEngine
