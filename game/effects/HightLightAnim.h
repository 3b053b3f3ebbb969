#pragma once
// An action that draws the player's eye to scene instances: each bit of its flags adds one
// effect (tint, scale pulse, glowing overlay, star particles, bob) for a duration or until it
// is stopped. Targets keep their own saved scale and position, so one that disappears changes
// nothing for the others; everything is restored at Stop. The tint adds a warm colour to the
// target's pictures and leaves its texts as they are: a caption keeps its own colour, and the
// content checker measures it against its button's pictures lightened by the tint's peak.

#include "engine/core/EngineString.h"
#include "engine/core/HandleTable.h"
#include "framework/Point.h"
#include "game/core/Action.h"

#include <cstdint>
#include <vector>

class CHightLightAnim : public CActionBase {
public:
    enum Flags : int32_t {
        kTint = 1 << 0,
        kPulse = 1 << 1,
        kOverlay = 1 << 2,
        kStars = 1 << 3,
        kBob = 1 << 4,
    };
    // The colour the tint adds at the top of its blink (0xRRGGBB); it blinks from none to this.
    static constexpr uint32_t kTintPeak = 0x805A40;
    // The overlay definition and the star texture.
    static constexpr char16_t kOverlayDefinition[] = u"HightLightAnim";
    static constexpr char16_t kStarTexture[] = u"images\\Particles_Star_Thin_Wht.png";

    // duration 0 or below: until stopped. effectName: the stars' particle file and the
    // overlays' instance name.
    static QZ::THolder<CHightLightAnim> Create(std::vector<ZelvEngine::Handle_IMovie> targets, float duration,
                                               int32_t flags, ZelvEngine::Handle_IMovie particleParent,
                                               ZelvEngine::WString effectName);
    // One target, tinted.
    static QZ::THolder<CHightLightAnim> CreateForOne(ZelvEngine::Handle_IMovie target, float duration,
                                                     ZelvEngine::Handle_IMovie particleParent,
                                                     ZelvEngine::WString effectName);

    void Start() override;
    void Update(float elapsed) override;
    void Stop() override;

    bool removeTargets = false;
    float bobAmplitude = 4.0f;
    float phaseStep = 0.0f;  // added to the phase of each following target
    float speed = 3.0f;      // radians per second

    float GetTime() const { return m_time; }

private:
    // A text inside a tinted target, with what it showed before.
    struct Caption {
        ZelvEngine::Handle_IMovie handle;
        uint32_t color = 0;
        uint32_t renderFlags = 0;
    };
    struct Target {
        ZelvEngine::Handle_IMovie handle;
        QZ::TPoint<float> scale;
        QZ::TPoint<float> position;
        std::vector<Caption> captions;
    };

    CHightLightAnim(std::vector<ZelvEngine::Handle_IMovie> targets, float duration, int32_t flags,
                    ZelvEngine::Handle_IMovie particleParent, ZelvEngine::WString effectName);
    // The effects at phase p; false when no target is left.
    bool Apply(float phase);
    void AddStars(ZelvEngine::Instance_Base& target);
    // A colour given to a movie reaches every text in it: the texts get theirs back.
    static void RestoreCaptions(const Target& target);

    std::vector<ZelvEngine::Handle_IMovie> m_requested;
    ZelvEngine::Handle_IMovie m_particleParent;
    ZelvEngine::WString m_effectName;
    int32_t m_flags;
    std::vector<Target> m_targets;
    std::vector<ZelvEngine::Handle_IMovie> m_overlays;
    std::vector<ZelvEngine::Handle_IMovie> m_extras;
    float m_time = 0.0f;
    float m_duration;
};
