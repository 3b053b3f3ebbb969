#pragma once
// The base of the particle actions: one behaviour of a particle family, created by class name
// from the effect file (the action element X names the class "RPfx" + X), loaded from the
// element's children and run on one particle at a time.
//
// time, as Update receives it: for a timed action, the particle's age minus the action's
// start time (Self) or the parent's age while the parent is alive, else 0 (Emitter); for the
// creation and destruction blocks and for the first layer at creation, the parent's age
// (Emitter, with a parent) or 0. dt is the step in seconds.

#include "engine/core/EngineString.h"
#include "engine/core/Math.h"
#include "engine/core/RClass.h"
#include "engine/effects/PfxParam.h"

#include <cstdint>
#include <utility>

namespace ZelvEngine {

class RPfxEffect;
class RPfxFamily;
class XmlNode;
struct RPfxParticle;

namespace Effects {

class RPfxActionBase : public RObject {
    ZELV_DECLARE_RCLASS(RPfxActionBase)

public:
    enum TimeSource : int32_t { kSelf = 0, kEmitter = 1 };

    RPfxActionBase() = default;
    ~RPfxActionBase() override = default;

    // Reads the parameters from the action element's children. The base reads "TimeSource"
    // ("Self" or "Emitter", any case; other texts keep Self). Every action answers true.
    virtual bool Load(const XmlNode& element);
    // Runs the action on p.
    virtual void Update(RPfxParticle& /*p*/, float /*time*/, float /*dt*/) {}
    // Copies the base fields and every parameter into target, an action of the same class.
    // Run-time caches are not copied.
    virtual void CopyTo(RPfxActionBase& target) const;
    // True for actions that change the family once at load instead of running on particles.
    virtual bool IsFamilyAction() const { return false; }
    virtual void ApplyToFamily() {}

    RPfxFamily* GetFamily() const { return m_family; }  // owner
    void SetFamily(RPfxFamily* family) { m_family = family; }
    RPfxEffect* GetEffect() const;
    int32_t GetIndex() const { return m_index; }
    void SetIndex(int32_t index) { m_index = index; }
    float GetStartTime() const { return m_startTime; }
    void SetStartTime(float seconds) { m_startTime = seconds; }
    const WString& GetLabel() const { return m_label; }
    void SetLabel(WString label) { m_label = std::move(label); }
    TimeSource GetTimeSource() const { return m_timeSource; }
    void SetTimeSource(TimeSource source) { m_timeSource = source; }

    // Reads a curve's text form into param; false (param unchanged) when it is not a curve.
    static bool ParseParameter(WStringView text, PfxParam& param);

protected:
    // Parameter readers: the text of the child element of that name; a missing or empty
    // element leaves the value as it is.
    static void ReadCurve(const XmlNode& element, const char16_t* name, PfxParam& param);
    static void ReadText(const XmlNode& element, const char16_t* name, WString& value);
    static void ReadInt(const XmlNode& element, const char16_t* name, int32_t& value);
    static void ReadFloat(const XmlNode& element, const char16_t* name, float& value);
    static void ReadBool(const XmlNode& element, const char16_t* name, bool& value);

private:
    RPfxFamily* m_family = nullptr;
    int32_t m_index = -1;
    float m_startTime = 0.0f;
    WString m_label;
    TimeSource m_timeSource = kSelf;
};

// Base of an action whose state beyond the base fields is one record of parameters, as its
// file gives them: copies carry the base fields and that record.
template <class Derived, class ParamsRecord>
class RPfxParamsAction : public RPfxActionBase {
public:
    using Params = ParamsRecord;

    void CopyTo(RPfxActionBase& target) const override {
        RPfxActionBase::CopyTo(target);
        if (auto* t = instance_cast<Derived>(&target)) t->m_params = m_params;
    }
    Params& GetParams() { return m_params; }

protected:
    Params m_params;
};

// Per-particle values of actions.
struct RPfxAction {
    // p's value record for the action and key, added with defaultValue when there is none.
    // The reference stays valid until the particle's record is reused.
    static float& FindParameter(RPfxParticle& p, RPfxEffect& effect, const RPfxActionBase* action,
                                int32_t key, float defaultValue);
};

// Random values from the engine's 32-bit generator, r fresh on every call.
namespace PfxRandom {
// r / 2^32: uniform in [0, 1).
double Unit();
// x * r / 2^32: uniform in [0, x).
float Scale(float x);
// a + (b - a) * r / 2^32.
float Range(float a, float b);
// truncate(Scale(n)): 0 to n - 1 for n > 0.
int32_t Int(int32_t n);
// x plus or minus spread: x + Scale(2 * spread) - spread.
float Jitter(float x, float spread);
}  // namespace PfxRandom

// Degrees to radians with the constant the content was tuned with.
inline float PfxRadians(float degrees) { return degrees * 3.1415925f / 180.0f; }
// The direction of an angle: (0, -1) turned by it; 0 points up, positive turns clockwise.
Vector2 PfxDirection(float radians);

// Where a point given by an action lies.
enum class PfxOriginFrame : int32_t { Screen, Effect, Emitter, Self, Target };
// "screen", "effect", "emitter", "self", "target" (any case); other texts give fallback.
PfxOriginFrame ParseOriginFrame(WStringView text, PfxOriginFrame fallback, bool allowSelf);

}  // namespace Effects
}  // namespace ZelvEngine
