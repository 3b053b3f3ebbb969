#pragma once
// The game's sliders: the engine sliders with a thumb ("_handle") that plays the labels
// "over", "down" and "leave" instead of showing state frames, a listener told on every step in
// which the value changed (not only at the release), and for the horizontal one a "_progress"
// movie whose frame follows the value and the sound "slider_changed" on release.
//
// The slider is the event handler of its thumb and progress movies too; it acts only on events
// of itself and of its thumb.

#include "engine/ui/Slider.h"
#include "game/core/GameClass.h"

#include <string>

class CSliderControl : public ZelvEngine::Slider {
    GAME_DECLARE_CLASS(CSliderControl)

    CSliderControl() = default;

    // The cursor's local x, without the half-thumb offset of the engine slider.
    float GetPointerPosition() override;
    void SetVisualState(int32_t state) override { m_visualState = state; }
    // "_progress" frame = value / 100 x (frames - 1), truncated; nothing without the child.
    void UpdateProgress();
    const ZelvEngine::Handle_IMovie& GetProgress() const { return m_progress; }

    void OnStart(const ZelvEngine::Handle_IMovie& movie) override;
    void OnMouseDown(const ZelvEngine::Handle_IMovie& movie, int32_t button) override;
    void OnMouseUp(const ZelvEngine::Handle_IMovie& movie, int32_t button) override;
    void OnMouseUpOutside(const ZelvEngine::Handle_IMovie& movie, int32_t button) override;
    void OnMouseEnter(const ZelvEngine::Handle_IMovie& movie) override;
    void OnMouseLeave(const ZelvEngine::Handle_IMovie& movie) override;
    void OnUpdate(const ZelvEngine::Handle_IMovie& movie) override;
    // The thumb and the progress movie report their removal here too: only the slider's own
    // leaves the container.
    void OnRemoved(const ZelvEngine::Handle_IMovie& movie) override;

private:
    ZelvEngine::Handle_IMovie m_progress;
};

class CVSliderControl : public ZelvEngine::VSlider {
    GAME_DECLARE_CLASS(CVSliderControl)

    CVSliderControl() = default;

    // The cursor's local y, without the half-thumb offset.
    float GetPointerPosition() override;
    void SetVisualState(int32_t state) override { m_visualState = state; }

    void OnStart(const ZelvEngine::Handle_IMovie& movie) override;
    void OnMouseDown(const ZelvEngine::Handle_IMovie& movie, int32_t button) override;
    void OnMouseUp(const ZelvEngine::Handle_IMovie& movie, int32_t button) override;
    void OnMouseUpOutside(const ZelvEngine::Handle_IMovie& movie, int32_t button) override;
    void OnMouseEnter(const ZelvEngine::Handle_IMovie& movie) override;
    void OnMouseLeave(const ZelvEngine::Handle_IMovie& movie) override;
    void OnUpdate(const ZelvEngine::Handle_IMovie& movie) override;
    void OnRemoved(const ZelvEngine::Handle_IMovie& movie) override;
};
