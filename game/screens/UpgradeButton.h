#pragma once
// An island upgrade button: it glows while the balance rule lets its location take the next
// upgrade, sparkles while that upgrade is also affordable, previews the upgrade on the map
// while the pointer rests on it, and blinks on the tutorial's request.

#include "game/controls/ButtonControl.h"
#include "game/core/Action.h"

class CUpgradeButton : public CButtonControl, public CActionWorker {
    GAME_DECLARE_CLASS(CUpgradeButton)

    CUpgradeButton() = default;

    void Init(const ZelvEngine::WString& name) override;
    // The button's start, then "ColorObject" taken as the glow.
    void OnStart(const ZelvEngine::Handle_IMovie& movie) override;
    void OnMouseEnter(const ZelvEngine::Handle_IMovie& movie) override;
    void OnMouseLeave(const ZelvEngine::Handle_IMovie& movie) override;
    void OnUpdate(const ZelvEngine::Handle_IMovie& movie) override;
    // Only the pointer's entry sounds ("button_enter_island").
    void PlaySound(int32_t kind) override;

    // "place1" and "place2" of the sibling named after the button with "efect" appended.
    void InitPlaces();
    // Also shows the upgrade offered (ShowOffered).
    void UpdateGlow(bool off);
    // The medallion's picture is the upgrade it offers, its location's next one (the last once
    // all are bought), laid over the content's own "picture", which it hides.
    void ShowOffered();
    const ZelvEngine::Handle_IMovie& GetOffered() const { return m_offered; }
    void UpdateSparkles(bool off);
    // Plays "blink" after delay seconds, again every period seconds while on; hover and press
    // labels stay off while it blinks.
    void Blink(bool on, float delay, float period);

    bool IsGlowShown() const { return m_glowShown; }
    bool IsBlinking() const { return m_blinking; }
    const ZelvEngine::Handle_IMovie& GetPreview() const { return m_preview; }
    const ZelvEngine::Handle_IMovie& GetSparkle(int n) const { return n == 0 ? m_sparkle1 : m_sparkle2; }

    int32_t location = 0;  // 1 to 4, set by the island

private:
    void BlinkStep();
    void PreviewIn();
    void PreviewOut();
    void StopPreviewFade();

    ZelvEngine::Handle_IMovie m_glow;
    ZelvEngine::Handle_IMovie m_preview;
    ZelvEngine::Handle_IMovie m_offered;
    ZelvEngine::Handle_IMovie m_place1, m_place2;
    ZelvEngine::Handle_IMovie m_sparkle1, m_sparkle2;
    QZ::THolder<CActionBase> m_previewFade;
    bool m_blinking = false;
    bool m_glowShown = false;
    float m_blinkPeriod = 0.0f;
};
