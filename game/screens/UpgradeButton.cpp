/*
 * Shows on an island location's button which upgrade comes next, whether it is allowed and whether
 * it can be paid for, and previews it in the scene on hover. The location number must be set after
 * Init, which resets it to 0, meaning none. UpdateGlow records its result in m_glowShown, which
 * UpdateSparkles and the hover handlers read, so it has to run before them. Blinking and preview
 * fades are actions on the button's own worker and move only through OnUpdate.
 */
#include "game/screens/UpgradeButton.h"

#include "engine/effects/InstanceEffect.h"
#include "game/core/FlyAction.h"
#include "game/core/GameData.h"
#include "game/core/GameServices.h"
#include "game/core/Settings.h"
#include "game/screens/ScreenSupport.h"

#include <algorithm>

using namespace ZelvEngine;

GAME_DEFINE_CLASS(CUpgradeButton, CButtonControl)

namespace {

// The particle-effect upgrades: their preview is the effect itself, not a faded picture.
bool IsEffectUpgrade(const WString& name) { return name == u"upgrade31" || name == u"upgrade32"; }

}  // namespace

void CUpgradeButton::Init(const WString& name) {
    CButtonControl::Init(name);
    // Stops a blink chain or fade left from earlier use before the handles it works on are
    // cleared.
    StopAll();
    m_glow = m_preview = m_offered = m_place1 = m_place2 = m_sparkle1 = m_sparkle2 = Handle_IMovie();
    m_previewFade = {};
    m_blinking = m_glowShown = false;
    m_blinkPeriod = 0.0f;
    location = 0;
}

void CUpgradeButton::OnStart(const Handle_IMovie& movie) {
    CButtonControl::OnStart(movie);
    if (movie.Get() != this) return;
    if (Instance_Base* glow = FindChild(u"ColorObject")) m_glow = glow->GetHandle();
}

void CUpgradeButton::OnUpdate(const Handle_IMovie& movie) {
    CButtonControl::OnUpdate(movie);
    // Only the button's own update advances the worker; updates of other movies would make its
    // actions run too fast.
    if (movie.Get() == this) CActionWorker::Update(kScreenStep);
}

void CUpgradeButton::PlaySound(int32_t kind) {
    // Every other kind is silent, as the base class is not called.
    if (kind == 1) PlaySoundEffect(u"button_enter_island", false);
}

void CUpgradeButton::InitPlaces() {
    // Cleared first, so a failed lookup leaves no old place behind. The holder is a sibling named
    // after the button: for "b1" it is "b1efect".
    m_place1 = m_place2 = Handle_IMovie();
    Instance_Movie* parent = GetParent();
    if (!parent) return;
    auto* holder = instance_cast<Instance_Movie>(parent->FindChild(GetName() + u"efect"));
    if (!holder) return;
    if (Instance_Base* p = holder->FindChild(u"place1")) m_place1 = p->GetHandle();
    if (Instance_Base* p = holder->FindChild(u"place2")) m_place2 = p->GetHandle();
}

void CUpgradeButton::ShowOffered() {
    if (location < 1) return;
    const LocationUpgrades* list = GetGameData().FindUpgrades(static_cast<uint32_t>(location));
    if (!list || list->upgrades.empty()) return;
    // The number bought is also the index of the next upgrade: with 2 of 4 bought it is index 2.
    // With all 4 bought the limit keeps it at 3, so the last one stays on show. The test for an
    // empty list above keeps size() - 1 from wrapping.
    const size_t next =
        std::min<size_t>(BoughtAt(static_cast<uint32_t>(location)), list->upgrades.size() - 1);
    const WString& element = list->upgrades[next].mainElement.name;
    if (Instance_Base* shown = m_offered.Get()) {
        // UpdateGlow calls this each time, so a picture that is still right is kept and not
        // rebuilt.
        if (shown->GetDefinitionName() == element) return;
        shown->RemoveFromParent(true);
    }
    m_offered = CreateInstance(element, u"offered");
    Instance_Base* made = m_offered.Get();
    Instance_Base* picture = FindChild(u"picture");
    if (!made) {
        // An earlier success may have hidden the plain picture, so it is brought back when the new
        // one cannot be made.
        if (picture) picture->SetVisible(true);
        return;
    }
    // The upgrades' pictures are 64 pixels, the medallion's face 44.
    constexpr float kScale = 44.0f / 64.0f;
    made->SetScale(kScale, kScale);
    if (picture) {
        made->SetPosition(picture->GetX(), picture->GetY());
        // The new picture takes over the plain one's position and depth before that one is hidden.
        made->MoveInFrontOf(picture->GetHandle());
        picture->SetVisible(false);
    }
}

void CUpgradeButton::UpdateGlow(bool off) {
    ShowOffered();
    const bool shown = !off && location > 0 && IsUpgradeAllowed(static_cast<uint32_t>(location));
    // Acts on changes only; otherwise repeated calls would keep restarting the "show" or "hide"
    // animation.
    if (shown == m_glowShown) return;
    // Recorded even when there is no glow movie, because the sparkles and the preview depend on
    // it.
    m_glowShown = shown;
    if (Instance_Movie* glow = m_glow.GetMovie()) {
        glow->SetFrameFromLabel(shown ? u"show" : u"hide");
        glow->SetPlaying(true);
    }
}

void CUpgradeButton::UpdateSparkles(bool off) {
    const bool affordable = location > 0 && CanAffordUpgrade(static_cast<uint32_t>(location));
    if (!affordable || off) {
        // Emptying the handles is what lets a later call create the sparkles anew.
        for (Handle_IMovie* sparkle : {&m_sparkle1, &m_sparkle2}) {
            if (auto* effect = instance_cast<Instance_Effect>(sparkle->Get()))
                effect->DestroyRootParticle(u"main");
            *sparkle = Handle_IMovie();
        }
        return;
    }
    // Sparkles need the glow, and a running first sparkle means there is nothing to do, so the
    // method can be called repeatedly.
    if (!m_glowShown || m_sparkle1.Get()) return;
    Instance_Movie* place1 = m_place1.GetMovie();
    Instance_Movie* place2 = m_place2.GetMovie();
    // Particles left from an earlier effect are cleared so that they do not mix with the new one.
    if (place1) place1->DeleteAllParticles();
    if (place2) place2->DeleteAllParticles();
    m_sparkle1 = place1 ? place1->CreateEffect(u"map_upgr", u"map_upgr", 0.0f, 0.0f) : Handle_IMovie();
    m_sparkle2 = place2 ? place2->CreateEffect(u"map_upgr", u"map_upgr", 0.0f, 0.0f) : Handle_IMovie();
}

void CUpgradeButton::Blink(bool on, float delay, float period) {
    m_blinking = on;
    // Labels are off for as long as the button blinks and come back when blinking is turned off.
    SetLabelsEnabled(!on);
    if (!on) return;
    m_blinkPeriod = period;
    // The first blink follows the delay, so buttons started together can blink in turn.
    if (delay > 0.0f) {
        AddAction(CWaitAction::Create(delay));
        AddAction(Call(this, &CUpgradeButton::BlinkStep));
        return;
    }
    BlinkStep();
}

void CUpgradeButton::BlinkStep() {
    auto blink = StartAction(CAnimationWaitAction::Create(GetHandle(), u"blink"));
    // The flag is read once the blink has started, so Blink(false) ends the chain without cutting
    // a blink short.
    if (!m_blinking) return;
    // The period counts from the end of a blink: with a blink of 0.5 seconds and a period of 3,
    // blinks start 3.5 seconds apart.
    blink->AddNextAction(QZ::THolder<CActionBase>(CWaitAction::Create(m_blinkPeriod)))
        ->AddNextAction(Call(this, &CUpgradeButton::BlinkStep));
}

void CUpgradeButton::StopPreviewFade() {
    // The running fade is finished before another starts, so two fades never set the same opacity.
    if (m_previewFade) m_previewFade->SetFinished(true);
    m_previewFade = {};
}

void CUpgradeButton::OnMouseEnter(const Handle_IMovie& movie) {
    CButtonControl::OnMouseEnter(movie);
    if (movie.Get() != this || !m_glowShown || location < 1 || location > 4) return;
    const LocationUpgrades* list = GetGameData().FindUpgrades(static_cast<uint32_t>(location));
    const auto& counts = GetCurrentProfile().upgrades;
    // Looked up with find, so a location with no entry counts as 0 bought and none is added to the
    // profile.
    const auto it = counts.find(static_cast<uint32_t>(location));
    const uint32_t bought = it == counts.end() ? 0 : it->second;
    Instance_Movie* parent = GetParent();
    if (list && parent && bought < list->upgrades.size()) {
        // The preview is the upgrade's own art in the scene, a sibling of this button, and not a
        // copy.
        Instance_Base* art = parent->FindChild(list->upgrades[bought].mainElement.name);
        m_preview = art ? art->GetHandle() : Handle_IMovie();
    }
    Instance_Movie* preview = m_preview.GetMovie();
    if (!preview) return;
    const uint32_t frames = preview->GetNumFrames();
    // The art is shown in its final frame; all but the effect upgrades start transparent, so the
    // fade always begins at 0.
    preview->SetFrame(frames == 0 ? 0 : frames - 1);
    if (!IsEffectUpgrade(preview->GetName())) preview->SetOpacity(0.0f);
    StopPreviewFade();
    PreviewIn();
}

void CUpgradeButton::OnMouseLeave(const Handle_IMovie& movie) {
    CButtonControl::OnMouseLeave(movie);
    // Without the glow no preview was started by OnMouseEnter, so there is none to take back.
    if (movie.Get() != this || !m_glowShown || !m_preview.GetMovie()) return;
    StopPreviewFade();
    PreviewOut();
}

void CUpgradeButton::PreviewIn() {
    Instance_Movie* preview = m_preview.GetMovie();
    if (!preview) return;
    if (IsEffectUpgrade(preview->GetName())) {
        preview->CreateEffect(preview->GetName(), preview->GetName(), 0.0f, 0.0f);
        return;
    }
    // Opacity changes by 1 per second, so the time is the distance left: from 0.25 the fade takes
    // 0.75 seconds.
    const float o = preview->GetOpacity();
    m_previewFade = StartAction(QZ::THolder<CActionBase>(
        CFlyAction::Create(m_preview, 1.0f - o, {}, {}, {}, DoLineStrategy<float>::Create(o, 1.0f))));
}

void CUpgradeButton::PreviewOut() {
    Instance_Movie* preview = m_preview.GetMovie();
    if (!preview) return;
    if (IsEffectUpgrade(preview->GetName())) {
        preview->DeleteAllParticles();
        return;
    }
    // The same rate downwards: a preview left at 0.4 fades out in 0.4 seconds, starting from the
    // opacity it has now.
    const float o = preview->GetOpacity();
    m_previewFade = StartAction(QZ::THolder<CActionBase>(
        CFlyAction::Create(m_preview, o, {}, {}, {}, DoLineStrategy<float>::Create(o, 0.0f))));
}
