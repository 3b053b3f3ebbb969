#pragma once
// Sliders: a value in percent (0 to 100) set by dragging the child "_handle" along the slider's
// track, horizontally (Slider) or vertically (VSlider). The visual state is shown on the
// handle's frames. While a drag lasts the value follows the pointer every fixed step; the
// listener hears once, at the release, when the press began in the hover state.
//
// Track and handle lengths are measured once, when the slider starts. A track not longer than
// its handle has no range: the handle stays at the start and dragging leaves the value alone.
// Any left release ends a drag, also on a disabled slider, and disabling a slider ends its drag.

#include "engine/ui/Component.h"

namespace ZelvEngine {

class ISlider : public Component {
public:
    ISlider() = default;

    // Movie initialisation; no listener; value and lengths 0; enabled; not dragging; its own
    // event handler.
    void Init(const WString& name) override;

    // Values outside 0..100 are ignored.
    void SetValue(float value);
    float GetValue() const { return m_value; }
    void SetListener(SliderListener* listener) { m_listener = listener; }
    SliderListener* GetListener() const { return m_listener; }
    bool IsDragging() const { return m_dragging; }
    float GetTrackLength() const { return m_trackLength; }
    float GetHandleLength() const { return m_handleLength; }
    const Handle_IMovie& GetSliderHandle() const { return m_handle; }

    // The state shows as the handle's frame; the slider movie keeps its own.
    void SetVisualState(int32_t state) override;
    void SetEnabled(bool on) override;
    void OnJoinContainer(Container& container) override { m_listener = &container; }

    // Pointer position along the axis, less half the handle.
    virtual float GetPointerPosition() = 0;
    virtual void MeasureTrack() = 0;
    virtual void SetHandlePosition(float position) = 0;
    virtual void MeasureHandle() = 0;

    // ---- IInstanceEventHandler ----
    // Finds "_handle", joins the container, measures, value 0.
    void OnStart(const Handle_IMovie& movie) override;
    void OnMouseDown(const Handle_IMovie& movie, int32_t button) override;
    void OnMouseUp(const Handle_IMovie& movie, int32_t button) override;
    void OnMouseUpOutside(const Handle_IMovie& movie, int32_t button) override;
    void OnMouseEnter(const Handle_IMovie& movie) override;
    void OnMouseLeave(const Handle_IMovie& movie) override;
    void OnUpdate(const Handle_IMovie& movie) override;

protected:
    float Range() const { return m_trackLength - m_handleLength; }

    float m_value = 0.0f;
    SliderListener* m_listener = nullptr;  // not owned
    Handle_IMovie m_handle;
    bool m_dragging = false;
    float m_trackLength = 0.0f;
    float m_handleLength = 0.0f;
    bool m_pressed = false;
};

class Slider : public ISlider {
    ZELV_DECLARE_RINSTANCECLASS(Slider)

    Slider() = default;

    ZELV_DECLARE_SCRIPT_CLASS(Slider)

    float GetPointerPosition() override;
    void MeasureTrack() override;
    void SetHandlePosition(float position) override;
    void MeasureHandle() override;
};

class VSlider : public ISlider {
    ZELV_DECLARE_RINSTANCECLASS(VSlider)

    VSlider() = default;

    ZELV_DECLARE_SCRIPT_CLASS(VSlider)

    float GetPointerPosition() override;
    void MeasureTrack() override;
    void SetHandlePosition(float position) override;
    void MeasureHandle() override;
};

}  // namespace ZelvEngine
