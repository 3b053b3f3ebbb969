/*
 * Highlights a set of scene instances with a flag-chosen mix of pulsing, bobbing, tinting, glowing
 * overlays and particle stars. Start records each target's scale, position and captions and
 * creates the extras; Update then advances the time and lets Apply set the look for that moment.
 * Values are computed from the recorded state, not the current one, so nothing drifts. Stop writes
 * the base state back and removes the extras. Targets are held by handle and looked up at each
 * use, so they may vanish while the animation runs.
 */
#include "game/effects/HightLightAnim.h"

#include "engine/core/Math.h"
#include "engine/scene/InstanceMovie.h"
#include "engine/scene/TextInstance.h"
#include "game/core/GameServices.h"
#include "game/effects/FGParticle.h"

#include <cmath>
#include <cstdio>
#include <numbers>

using ZelvEngine::Handle_IMovie;
using ZelvEngine::Instance_Base;
using ZelvEngine::Instance_Movie;
using ZelvEngine::WString;

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kBlack = 0xFF000000;
constexpr uint32_t kOverlayColor = 0xFFFFAA99;
constexpr float kPulseScale = 0.1f;

// Every text under the instance (itself included).
void CollectTexts(Instance_Base& instance, std::vector<ZelvEngine::Instance_Text*>& out) {
    if (auto* text = ZelvEngine::instance_cast<ZelvEngine::Instance_Text>(&instance)) out.push_back(text);
    // Only movies have children to descend into; a text is collected before anything below it.
    if (auto* movie = ZelvEngine::instance_cast<Instance_Movie>(&instance))
        for (Instance_Base* child : movie->GetChildren()) CollectTexts(*child, out);
}

}  // namespace

// Only stores the request; no target is touched until Start.
CHightLightAnim::CHightLightAnim(std::vector<Handle_IMovie> targets, float duration, int32_t flags,
                                 Handle_IMovie particleParent, WString effectName)
    : m_requested(std::move(targets)), m_particleParent(particleParent), m_effectName(std::move(effectName)),
      m_flags(flags), m_duration(duration) {}

QZ::THolder<CHightLightAnim> CHightLightAnim::Create(std::vector<Handle_IMovie> targets, float duration,
                                                     int32_t flags, Handle_IMovie particleParent,
                                                     WString effectName) {
    return QZ::THolder<CHightLightAnim>(
        new CHightLightAnim(std::move(targets), duration, flags, particleParent, std::move(effectName)));
}

QZ::THolder<CHightLightAnim> CHightLightAnim::CreateForOne(Handle_IMovie target, float duration,
                                                           Handle_IMovie particleParent, WString effectName) {
    return Create({target}, duration, kTint, particleParent, std::move(effectName));
}

void CHightLightAnim::Start() {
    m_time = 0.0f;
    m_targets.clear();
    for (const Handle_IMovie& handle : m_requested) {
        Instance_Base* target = handle.Get();
        if (!target) continue;
        // Recorded before any effect is applied, as this is the base for Apply and Stop.
        m_targets.push_back(
            {handle, {target->GetScaleX(), target->GetScaleY()}, {target->GetX(), target->GetY()}, {}});
        if (m_flags & kTint) {
            // Added to a glyph's white, any colour draws it white: a caption would go pale on
            // a lightened skin. Texts keep their own look.
            std::vector<ZelvEngine::Instance_Text*> texts;
            CollectTexts(*target, texts);
            for (ZelvEngine::Instance_Text* text : texts)
                m_targets.back().captions.push_back(
                    {text->GetHandle(), text->GetColor(), text->GetRenderFlags()});
            // Black adds nothing, so the tint starts from the target's normal look.
            target->SetRenderFlags(ZelvEngine::RenderFlags::kAddColor);
            target->SetColor(kBlack);
            // The target may itself be a text and so be in its own caption list; this undoes the
            // two calls above for it.
            RestoreCaptions(m_targets.back());
        }
        if (m_flags & kOverlay) {
            if (auto* movie = handle.GetMovie()) {
                Handle_IMovie overlay = movie->CreateInstance(kOverlayDefinition, m_effectName);
                if (Instance_Base* o = overlay.Get()) {
                    const float w = o->GetWidth(), h = o->GetHeight();
                    // Centred registration makes the overlay scale about its middle. Art 50 wide
                    // over a target 100 wide gets a scale of 2.
                    o->SetRegistrationPoint(w / 2.0f, h / 2.0f);
                    // Empty art has no size: it keeps its own scale on that axis.
                    o->SetScale(w > 0.0f ? target->GetWidth() / w : 1.0f,
                                h > 0.0f ? target->GetHeight() / h : 1.0f);
                    o->SetRenderFlags(ZelvEngine::RenderFlags::kAdditive);
                    o->SetColor(kOverlayColor);
                    // Kept in two lists: m_overlays for the opacity wave, m_extras for removal in
                    // Stop.
                    m_overlays.push_back(overlay);
                    m_extras.push_back(overlay);
                }
            }
        }
        if (m_flags & kStars) AddStars(*target);
    }
}

void CHightLightAnim::AddStars(Instance_Base& target) {
    Instance_Movie* parent = m_particleParent.GetMovie();
    // Stars go into the shared parent if there is one, otherwise into the target itself; a target
    // that is not a movie then gets none.
    Instance_Movie* holder = parent ? parent : target.GetHandle().GetMovie();
    if (!holder) return;
    char name[32];
    std::snprintf(name, sizeof name, "Hiparticle%u", NextParticleNameNumber());
    Handle_IMovie h = holder->CreateEmptyInstanceOfClass(ZelvEngine::NarrowToWide(name), "CFGParticle");
    auto* stars = dynamic_cast<CFGParticle*>(h.Get());
    if (!stars) return;
    stars->Load(m_effectName);
    stars->SetTexture(kStarTexture);
    if (parent) {
        ZelvEngine::Vector2 at{target.GetRegistrationX(), target.GetRegistrationY()};
        // The registration point goes through global space into the parent's, so the stars sit on
        // the target even when it lies in another branch of the scene.
        target.LocalToGlobal(at);
        parent->GlobalToLocal(at);
        stars->GetSystem().SetPosition(0.0f, 0.0f);
        stars->SetPosition(at.x, at.y);
    }
    m_extras.push_back(h);
}

// Gives texts back their recorded flags and colour; must follow each change of the target's tint.
void CHightLightAnim::RestoreCaptions(const Target& target) {
    for (const Caption& caption : target.captions) {
        Instance_Base* text = caption.handle.Get();
        if (!text) continue;
        text->SetRenderFlags(caption.renderFlags);
        text->SetColor(caption.color);
    }
}

void CHightLightAnim::Update(float elapsed) {
    m_time += elapsed;
    // A duration of 0 or less sets no time limit. The step that ends the animation still applies
    // its look.
    if (m_duration > 0.0f && m_time > m_duration) SetFinished(true);
    if (!Apply(speed * m_time)) SetFinished(true);
}

// Sets the look for one phase. Returns false once no target is left, which ends the animation.
bool CHightLightAnim::Apply(float phase) {
    float p = phase;
    float s = 0.0f;
    bool any = false;
    for (const Target& t : m_targets) {
        Instance_Base* target = t.handle.Get();
        if (!target) continue;
        any = true;
        // Each live target is a step further on, so the effect runs through the list as a wave.
        p += phaseStep;
        // Shifted sine in 0..1: 0 at p = 0, 0.5 at a quarter turn and 1 at half a turn.
        s = std::sin(p - std::numbers::pi_v<float> / 2.0f) * 0.5f + 0.5f;
        // A target recorded at scale 1.0 swings between 1.0 and 1.1.
        if (m_flags & kPulse) target->SetScale(t.scale.x + kPulseScale * s, t.scale.y + kPulseScale * s);
        if (m_flags & kBob) {
            // The same offset on both axes moves the target along a diagonal, to either side of
            // its recorded position.
            const float d = bobAmplitude * std::sin(p);
            target->SetPosition(t.position.x + d, t.position.y + d);
        }
        if (m_flags & kTint) {
            const auto c = [&](int shift) {
                // The shift binds before the mask, picking one byte of the peak colour: a byte of
                // 128 at s = 0.5 gives 64.
                return static_cast<uint32_t>(float(kTintPeak >> shift & 0xFF) * s);
            };
            target->SetColor(0xFF000000u | (c(16) << 16) | (c(8) << 8) | c(0));
            RestoreCaptions(t);
        }
    }
    if (!any) return false;
    // Restarts the phase so overlays run in step with their targets while none of either is
    // missing.
    p = phase;
    for (const Handle_IMovie& h : m_overlays) {
        Instance_Base* overlay = h.Get();
        if (!overlay) continue;
        p += phaseStep;
        s = std::sin(p - std::numbers::pi_v<float> / 2.0f) * 0.5f + 0.5f;
        // Opacity stays between 0.3 and 0.8, so an overlay never fades out fully.
        overlay->SetOpacity(0.3f + 0.5f * s);
    }
    return true;
}

void CHightLightAnim::Stop() {
    Apply(0.0f);
    for (const Handle_IMovie& h : m_extras) {
        if (Instance_Base* extra = h.Get()) extra->RemoveFromParent(true);
    }
    for (const Target& t : m_targets) {
        Instance_Base* target = t.handle.Get();
        if (!target) continue;
        if (m_flags & kTint) {
            // The target ends in plain alpha and white whatever it had before Start; its captions
            // then get their recorded look back.
            target->SetRenderFlags(ZelvEngine::RenderFlags::kAlpha);
            target->SetColor(kWhite);
            RestoreCaptions(t);
        }
        // Scale and position are written back only if their effect was on, so changes made
        // elsewhere survive otherwise.
        if (m_flags & kPulse) target->SetScale(t.scale.x, t.scale.y);
        if (m_flags & kBob) target->SetPosition(t.position.x, t.position.y);
        if (removeTargets) target->RemoveFromParent(true);
    }
    // With the lists empty, a second Stop does nothing.
    m_targets.clear();
    m_overlays.clear();
    m_extras.clear();
}
