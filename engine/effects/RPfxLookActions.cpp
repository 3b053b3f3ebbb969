/*
 * Turns content elements into changes of how particles look: rotation, scale, opacity, colour and
 * the image frame shown. Load reads an action's curves and settings from its element; Update then
 * evaluates them and writes the result straight into the particle's fields, so of two actions
 * setting the same field the one that runs later wins. The rotation and scale actions that follow
 * velocity read whatever vx and vy hold at that moment, which makes their order relative to
 * velocity-changing actions matter. State that must outlast one update is held per particle
 * record, in a map for spin and in the particle's values for frame stepping. The image list action
 * works on the family instead, through ApplyToFamily while the effect is built.
 */
#include "engine/effects/RPfxLookActions.h"

#include "engine/core/StringUtil.h"
#include "engine/effects/RPfxEffect.h"
#include "engine/files/XmlNode.h"
#include "engine/scene/TextCompare.h"

#include <cmath>
#include <limits>

namespace ZelvEngine {
namespace Effects {

// The loader finds an action by putting "RPfx" before the element name, so an element
// SetScaleAction needs a class named RPfxSetScaleAction. Renaming a class therefore breaks content
// that uses it.
ZELV_DEFINE_RCLASS(RPfxSetRotationAction, RPfxActionBase, ZELV_FACTORY(RPfxSetRotationAction))
ZELV_DEFINE_RCLASS(RPfxSpinRotationAction, RPfxActionBase, ZELV_FACTORY(RPfxSpinRotationAction))
ZELV_DEFINE_RCLASS(RPfxAlignRotationToVelocityAction, RPfxActionBase,
                   ZELV_FACTORY(RPfxAlignRotationToVelocityAction))
ZELV_DEFINE_RCLASS(RPfxSetScaleAction, RPfxActionBase, ZELV_FACTORY(RPfxSetScaleAction))
ZELV_DEFINE_RCLASS(RPfxSetScaleFromVelocityAction, RPfxActionBase,
                   ZELV_FACTORY(RPfxSetScaleFromVelocityAction))
ZELV_DEFINE_RCLASS(RPfxSetOpacityAction, RPfxActionBase, ZELV_FACTORY(RPfxSetOpacityAction))
ZELV_DEFINE_RCLASS(RPfxSetColorRGBAction, RPfxActionBase, ZELV_FACTORY(RPfxSetColorRGBAction))
ZELV_DEFINE_RCLASS(RPfxSetImageListFrameAction, RPfxActionBase, ZELV_FACTORY(RPfxSetImageListFrameAction))
ZELV_DEFINE_RCLASS(RPfxSetFamilyImageListAction, RPfxActionBase, ZELV_FACTORY(RPfxSetFamilyImageListAction))

namespace {

using Inversion = RPfxSetScaleFromVelocityAction::Inversion;

// Empty text keeps the fallback, but unrecognised text gives Never even when the fallback is
// something else.
Inversion ParseInversion(const WString& text, Inversion fallback) {
    if (text.empty()) return fallback;
    if (EqualsIgnoringAsciiCase(text, u"whenpositive")) return Inversion::WhenPositive;
    if (EqualsIgnoringAsciiCase(text, u"whennegative")) return Inversion::WhenNegative;
    if (EqualsIgnoringAsciiCase(text, u"always")) return Inversion::Always;
    return Inversion::Never;
}

// A velocity of exactly 0 counts as both positive and negative, so every mode except Never negates
// the scale of an axis at rest.
float Invert(float scale, float velocity, Inversion mode) {
    const bool onPositive = mode == Inversion::WhenPositive || mode == Inversion::Always;
    const bool onNegative = mode == Inversion::WhenNegative || mode == Inversion::Always;
    if ((velocity >= 0.0f && onPositive) || (velocity <= 0.0f && onNegative)) return -scale;
    return scale;
}

// Lets content state values on its own scale: 128 with a range of 255 gives about 0.502. A range
// of 0, below 0 or NaN leaves the value undivided, and nothing is clamped here.
float OverRange(float value, float range) { return range > 0.0f ? value / range : value; }

}  // namespace

// ---- rotation ----

bool RPfxSetRotationAction::Load(const XmlNode& element) {
    RPfxActionBase::Load(element);
    ReadCurve(element, u"Angle", m_params.angle);
    ReadCurve(element, u"AngleRand", m_params.angleRand);
    ReadBool(element, u"RelativeRotation", m_params.relative);
    return true;
}

// The jitter is drawn anew on each call, so a non-zero AngleRand in a timed layer makes the
// rotation jump at every step. With RelativeRotation the angle is added per call without regard to
// dt: an angle of 2 over 30 updates turns the particle by 60 in the curve's units.
void RPfxSetRotationAction::Update(RPfxParticle& p, float time, float /*dt*/) {
    const float a =
        PfxRadians(PfxRandom::Jitter(m_params.angle.Evaluate(time), m_params.angleRand.Evaluate(time)));
    p.rotation = m_params.relative ? p.rotation + a : a;
}

bool RPfxSpinRotationAction::Load(const XmlNode& element) {
    RPfxActionBase::Load(element);
    ReadCurve(element, u"Spin", m_params.spin);
    ReadCurve(element, u"SpinRand", m_params.spinRand);
    ReadFloat(element, u"SpinInitRand", m_params.spinInitRand);
    return true;
}

void RPfxSpinRotationAction::Update(RPfxParticle& p, float time, float dt) {
    float offset = 0.0f;
    if (m_params.spinInitRand != 0.0f) {
        // The offset is drawn when this record has no entry yet and reused afterwards, which keeps
        // the particle's spin rate steady instead of changing it at each step.
        auto it = m_offsets.find(&p);
        if (it == m_offsets.end())
            it = m_offsets.emplace(&p, PfxRandom::Jitter(0.0f, m_params.spinInitRand)).first;
        offset = it->second;
    }
    // Spin and offset are rates and are multiplied by dt, while this jitter is an angle added
    // whole at each update. A spin of 90 with no offset or jitter adds 1.5 per 1/60 s step before
    // conversion.
    const float jitter = PfxRandom::Jitter(0.0f, m_params.spinRand.Evaluate(time));
    p.rotation += PfxRadians((m_params.spin.Evaluate(time) + offset) * dt + jitter);
}

void RPfxAlignRotationToVelocityAction::Update(RPfxParticle& p, float /*time*/, float /*dt*/) {
    const float length = std::sqrt(p.vx * p.vx + p.vy * p.vy);
    // At rest there is no direction: keep the rotation rather than make it NaN.
    if (!(length > 0.0f) || !std::isfinite(length)) return;
    // The quarter turn makes a picture drawn pointing up face its motion: moving up the screen (0,
    // -1) gives -pi/2 + pi/2 = 0, moving right gives pi/2.
    p.rotation = std::atan2(p.vy / length, p.vx / length) + 1.5707963f;
}

// ---- scale ----

bool RPfxSetScaleAction::Load(const XmlNode& element) {
    RPfxActionBase::Load(element);
    ReadCurve(element, u"Scale", m_scale);
    return true;
}

void RPfxSetScaleAction::CopyTo(RPfxActionBase& target) const {
    RPfxActionBase::CopyTo(target);
    if (auto* t = instance_cast<RPfxSetScaleAction>(&target)) t->m_scale = m_scale;
}

void RPfxSetScaleAction::Update(RPfxParticle& p, float time, float /*dt*/) {
    p.scaleX = p.scaleY = m_scale.Evaluate(time);
}

bool RPfxSetScaleFromVelocityAction::Load(const XmlNode& element) {
    RPfxActionBase::Load(element);
    ReadCurve(element, u"XScaleForSpeed", m_params.xScale);
    ReadCurve(element, u"YScaleForSpeed", m_params.yScale);
    m_params.xInversion = ParseInversion(element.GetText(u"XInversion"), m_params.xInversion);
    m_params.yInversion = ParseInversion(element.GetText(u"YInversion"), m_params.yInversion);
    return true;
}

// The curves are read at the speed, not at the time, and both axes use the same speed; only the
// sign comes from the axis's own component. Velocity (3, -4) reads both curves at 5, and with
// WhenNegative on both only scaleY is negated.
void RPfxSetScaleFromVelocityAction::Update(RPfxParticle& p, float /*time*/, float /*dt*/) {
    const float speed = std::sqrt(p.vx * p.vx + p.vy * p.vy);
    p.scaleX = Invert(m_params.xScale.Evaluate(speed), p.vx, m_params.xInversion);
    p.scaleY = Invert(m_params.yScale.Evaluate(speed), p.vy, m_params.yInversion);
}

// ---- opacity and colour ----

bool RPfxSetOpacityAction::Load(const XmlNode& element) {
    RPfxActionBase::Load(element);
    ReadCurve(element, u"Opacity", m_params.opacity);
    ReadFloat(element, u"Range", m_params.range);
    return true;
}

void RPfxSetOpacityAction::Update(RPfxParticle& p, float time, float /*dt*/) {
    p.alpha = OverRange(m_params.opacity.Evaluate(time), m_params.range);
}

bool RPfxSetColorRGBAction::Load(const XmlNode& element) {
    RPfxActionBase::Load(element);
    ReadCurve(element, u"Red", m_params.red);
    ReadCurve(element, u"Green", m_params.green);
    ReadCurve(element, u"Blue", m_params.blue);
    ReadFloat(element, u"Range", m_params.range);
    return true;
}

void RPfxSetColorRGBAction::Update(RPfxParticle& p, float time, float /*dt*/) {
    p.red = OverRange(m_params.red.Evaluate(time), m_params.range);
    p.green = OverRange(m_params.green.Evaluate(time), m_params.range);
    p.blue = OverRange(m_params.blue.Evaluate(time), m_params.range);
}

// ---- image frames ----

bool RPfxSetImageListFrameAction::Load(const XmlNode& element) {
    RPfxActionBase::Load(element);
    const WString& text = element.GetText(u"FrameSequence");
    if (!text.empty()) {
        std::vector<WString> parts;
        StringUtil::Split(text, parts, u',', /*trim=*/true);
        // A given sequence replaces the one already held; empty text leaves that one in place.
        m_params.sequence.clear();
        m_params.sequence.reserve(parts.size());
        for (const WString& part : parts) m_params.sequence.push_back(StringUtil::ToUInt(part));
    }
    ReadCurve(element, u"Rate", m_params.rate);
    return true;
}

void RPfxSetImageListFrameAction::Update(RPfxParticle& p, float time, float /*dt*/) {
    const auto& sequence = m_params.sequence;
    if (sequence.empty()) return;
    RPfxEffect& effect = *GetEffect();
    // Value 0 is the age at which the next frame is due and value 1 the position in the sequence.
    // Starting the first at the current age shows the first entry on the first update.
    float& next = RPfxAction::FindParameter(p, effect, this, 0, p.age);
    float& counter = RPfxAction::FindParameter(p, effect, this, 1, 0.0f);
    if (!(next <= p.age)) return;
    // The counter is kept modulo the sequence length, so it stays exact in a float.
    const auto n = static_cast<uint32_t>(sequence.size());
    // The range test comes before the cast because converting a negative or too large float to an
    // unsigned integer is undefined; such a counter restarts at 0.
    const uint32_t index =
        counter >= 0.0f && counter < static_cast<float>(n) ? static_cast<uint32_t>(counter) : 0;
    p.frame = static_cast<int32_t>(sequence[index]);
    counter = static_cast<float>((index + 1) % n);
    // A rate of 0 never steps again; a negative one steps on every update.
    const float rate = m_params.rate.Evaluate(time);
    // Counted from the current age, so at most one frame passes per update and lateness is not
    // made up. A rate of 25 asks for 0.04 s, but with 1/60 s steps the frame changes on every
    // third update, 20 times a second.
    next = rate != 0.0f ? p.age + 1.0f / rate : std::numeric_limits<float>::infinity();
}

bool RPfxSetFamilyImageListAction::Load(const XmlNode& element) {
    RPfxActionBase::Load(element);
    std::vector<XmlNode*> entries;
    element.GetElements(u"ImageNames/ImageName", entries);
    for (const XmlNode* entry : entries) {
        const WString& name = entry->GetText(u"Image");
        m_names.push_back(name);
    }
    return true;
}

void RPfxSetFamilyImageListAction::CopyTo(RPfxActionBase& target) const {
    RPfxActionBase::CopyTo(target);
    if (auto* t = instance_cast<RPfxSetFamilyImageListAction>(&target)) t->m_names = m_names;
}

// Runs after the template's attributes are read, so the list replaces the frame from "image", and
// a later list replaces an earlier one. A name that yields no frame adds nothing and moves the
// following ones down: if the second of three names fails, the third becomes frame 1.
void RPfxSetFamilyImageListAction::ApplyToFamily() {
    RPfxFamily* family = GetFamily();
    if (!family) return;
    family->ImageFrames().clear();
    for (const WString& name : m_names) family->AddImageFrame(name);
}

}  // namespace Effects
}  // namespace ZelvEngine
