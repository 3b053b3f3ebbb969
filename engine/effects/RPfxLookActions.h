#pragma once
// Actions that set how a particle looks: rotation, scale, opacity, colour and image frame,
// and the family action that replaces a family's image frames.

#include "engine/effects/RPfxActionBase.h"

#include <unordered_map>
#include <vector>

namespace ZelvEngine {
namespace Effects {

struct PfxSetRotationParams {
    PfxParam angle, angleRand;
    bool relative = false;
};

// a = (Angle +- AngleRand) degrees; rotation += a with "RelativeRotation", else = a.
class RPfxSetRotationAction : public RPfxParamsAction<RPfxSetRotationAction, PfxSetRotationParams> {
    ZELV_DECLARE_RCLASS(RPfxSetRotationAction)

public:
    bool Load(const XmlNode& element) override;
    void Update(RPfxParticle& p, float time, float dt) override;
};

struct PfxSpinRotationParams {
    PfxParam spin, spinRand;
    float spinInitRand = 0.0f;
};

// rotation += ((Spin + o) x dt + (0 +- SpinRand)) degrees, where o is a per-record random
// offset of +- SpinInitRand drawn once (kept while the action lives, also when the record is
// reused) and 0 when SpinInitRand is 0.
class RPfxSpinRotationAction : public RPfxParamsAction<RPfxSpinRotationAction, PfxSpinRotationParams> {
    ZELV_DECLARE_RCLASS(RPfxSpinRotationAction)

public:
    bool Load(const XmlNode& element) override;
    void Update(RPfxParticle& p, float time, float dt) override;

private:
    std::unordered_map<const RPfxParticle*, float> m_offsets;  // run-time cache
};

// rotation = the direction of the velocity (0 up); unchanged while the particle is at rest.
class RPfxAlignRotationToVelocityAction : public RPfxActionBase {
    ZELV_DECLARE_RCLASS(RPfxAlignRotationToVelocityAction)

public:
    void Update(RPfxParticle& p, float time, float dt) override;
};

class RPfxSetScaleAction : public RPfxActionBase {
    ZELV_DECLARE_RCLASS(RPfxSetScaleAction)

public:
    bool Load(const XmlNode& element) override;
    void Update(RPfxParticle& p, float time, float dt) override;
    void CopyTo(RPfxActionBase& target) const override;
    PfxParam& GetScale() { return m_scale; }

private:
    PfxParam m_scale;
};

enum class PfxScaleInversion : int32_t { Never, WhenPositive, WhenNegative, Always };

struct PfxSetScaleFromVelocityParams {
    PfxParam xScale, yScale;
    PfxScaleInversion xInversion = PfxScaleInversion::Never;
    PfxScaleInversion yInversion = PfxScaleInversion::Never;
};

// scale = (XScaleForSpeed(speed), YScaleForSpeed(speed)), each sign flipped by its inversion
// mode against the velocity's sign on its axis.
class RPfxSetScaleFromVelocityAction
    : public RPfxParamsAction<RPfxSetScaleFromVelocityAction, PfxSetScaleFromVelocityParams> {
    ZELV_DECLARE_RCLASS(RPfxSetScaleFromVelocityAction)

public:
    using Inversion = PfxScaleInversion;

    bool Load(const XmlNode& element) override;
    void Update(RPfxParticle& p, float time, float dt) override;
};

struct PfxSetOpacityParams {
    PfxParam opacity;
    float range = 1.0f;
};

// alpha = Opacity / Range (Range above 0), else Opacity.
class RPfxSetOpacityAction : public RPfxParamsAction<RPfxSetOpacityAction, PfxSetOpacityParams> {
    ZELV_DECLARE_RCLASS(RPfxSetOpacityAction)

public:
    bool Load(const XmlNode& element) override;
    void Update(RPfxParticle& p, float time, float dt) override;
};

struct PfxSetColorRGBParams {
    PfxParam red, green, blue;
    float range = 1.0f;
};

// red, green, blue = each curve / Range (Range above 0), else each curve.
class RPfxSetColorRGBAction : public RPfxParamsAction<RPfxSetColorRGBAction, PfxSetColorRGBParams> {
    ZELV_DECLARE_RCLASS(RPfxSetColorRGBAction)

public:
    bool Load(const XmlNode& element) override;
    void Update(RPfxParticle& p, float time, float dt) override;
};

struct PfxSetImageListFrameParams {
    std::vector<uint32_t> sequence;
    PfxParam rate;
};

// Steps the particle's frame through "FrameSequence" at "Rate" frames per second, at most
// one step per update, the first on the first update.
class RPfxSetImageListFrameAction
    : public RPfxParamsAction<RPfxSetImageListFrameAction, PfxSetImageListFrameParams> {
    ZELV_DECLARE_RCLASS(RPfxSetImageListFrameAction)

public:
    bool Load(const XmlNode& element) override;
    void Update(RPfxParticle& p, float time, float dt) override;
};

// A family action: at load it replaces the family's image frames by the images named in
// "ImageNames" ("ImageName" children with an "Image" child each), skipping names without a
// frame.
class RPfxSetFamilyImageListAction : public RPfxActionBase {
    ZELV_DECLARE_RCLASS(RPfxSetFamilyImageListAction)

public:
    bool Load(const XmlNode& element) override;
    void CopyTo(RPfxActionBase& target) const override;
    bool IsFamilyAction() const override { return true; }
    void ApplyToFamily() override;
    const std::vector<WString>& GetImageNames() const { return m_names; }

private:
    std::vector<WString> m_names;
};

}  // namespace Effects
}  // namespace ZelvEngine
