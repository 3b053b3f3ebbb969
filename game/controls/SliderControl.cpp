/*
 * Each slider is the event handler of its own movie and of its thumb, so a callback first finds
 * out which movie it is about. Events of the slider go on to the engine's ISlider, pointer events
 * of the thumb at most play a label on it, and the rest are dropped. The two classes differ in the
 * pointer coordinate they report; the horizontal one also drives a progress movie and plays a
 * sound on release. Listeners are told of a change from OnUpdate, after the engine step.
 */
#include "game/controls/SliderControl.h"

#include "game/core/GameServices.h"

using namespace ZelvEngine;

GAME_DEFINE_CLASS(CSliderControl, Slider)
GAME_DEFINE_CLASS(CVSliderControl, VSlider)

namespace {

constexpr int32_t kLeft = 0;

enum class Target { kSlider, kThumb, kOther };

Target Classify(const ISlider& slider, const Handle_IMovie& movie) {
    Instance_Base* i = movie.Get();
    // Tested first: a slider without a thumb has a null handle as well, and a null movie would
    // otherwise pass for the thumb.
    if (!i) return Target::kOther;
    if (i == &slider) return Target::kSlider;
    if (i == slider.GetSliderHandle().Get()) return Target::kThumb;
    return Target::kOther;
}

// The thumb runs on from the label; the slider movie itself keeps still.
void PlayThumbLabel(const ISlider& slider, WStringView label) {
    auto* thumb = slider.GetSliderHandle().GetMovie();
    if (thumb && thumb->SetFrameFromLabel(label)) thumb->SetPlaying(true);
}

// A pointer event of the slider goes to the engine slider; one of its thumb plays the label.
template <class F>
void Route(const ISlider& slider, const Handle_IMovie& movie, WStringView thumbLabel, F&& toSlider) {
    switch (Classify(slider, movie)) {
    // The callable runs before Route returns, so the callers' lambdas can capture their arguments
    // by reference.
    case Target::kSlider: toSlider(); break;
    case Target::kThumb: PlayThumbLabel(slider, thumbLabel); break;
    default: break;
    }
}

void HandleThumbToo(ISlider& slider) {
    if (auto* thumb = slider.GetSliderHandle().GetMovie()) {
        // Brings the thumb's events to the slider's handlers, where Classify tells them apart from
        // the slider's own.
        thumb->SetEventHandler(&slider);
    }
}

}  // namespace

// ---- CSliderControl ----

float CSliderControl::GetPointerPosition() { return GetLocalMousePosition().x; }

void CSliderControl::UpdateProgress() {
    auto* progress = m_progress.GetMovie();
    if (!progress) return;
    const uint32_t frames = progress->GetNumFrames();
    // Also keeps frames - 1 below from wrapping round, as the count is unsigned.
    if (frames == 0) return;
    // The fraction is dropped: with 11 frames, 55 gives 5.5 and so frame 5, while 100 gives frame
    // 10, the last. The clamp on the next line covers values above 100.
    const auto frame = static_cast<uint32_t>(m_value / 100.0f * static_cast<float>(frames - 1));
    progress->SetFrame(frame < frames ? frame : frames - 1);
}

void CSliderControl::OnStart(const Handle_IMovie& movie) {
    if (Classify(*this, movie) != Target::kSlider) return;
    ISlider::OnStart(movie);
    HandleThumbToo(*this);
    m_progress = FindChildByPath(u"_progress").AsMovie();
    // Its events then arrive here too; Classify calls them kOther, so they have no effect.
    if (auto* progress = m_progress.GetMovie()) progress->SetEventHandler(this);
}

void CSliderControl::OnMouseDown(const Handle_IMovie& movie, int32_t button) {
    Route(*this, movie, u"down", [&] { ISlider::OnMouseDown(movie, button); });
}

void CSliderControl::OnMouseUp(const Handle_IMovie& movie, int32_t button) {
    if (Classify(*this, movie) != Target::kSlider) return;
    ISlider::OnMouseUp(movie, button);
    // Only a left release over the slider sounds; one outside goes through OnMouseUpOutside, which
    // plays nothing.
    if (button == kLeft) PlaySoundEffect(u"slider_changed", false);
}

void CSliderControl::OnMouseUpOutside(const Handle_IMovie& movie, int32_t button) {
    if (Classify(*this, movie) == Target::kSlider) ISlider::OnMouseUpOutside(movie, button);
}

void CSliderControl::OnMouseEnter(const Handle_IMovie& movie) {
    Route(*this, movie, u"over", [&] { ISlider::OnMouseEnter(movie); });
}

void CSliderControl::OnMouseLeave(const Handle_IMovie& movie) {
    Route(*this, movie, u"leave", [&] { ISlider::OnMouseLeave(movie); });
}

void CSliderControl::OnUpdate(const Handle_IMovie& movie) {
    if (Classify(*this, movie) != Target::kSlider) return;
    // The value is compared around the engine's step, so the listener hears at most once per
    // update, and a change made between two updates is not reported from here.
    const float before = m_value;
    ISlider::OnUpdate(movie);
    // Runs on each update, changed or not, so a value set from code shows as well, and before the
    // listener, which then finds the bar in step with the value.
    UpdateProgress();
    if (m_value != before && m_listener) m_listener->OnSliderChanged(this);
}

void CSliderControl::OnRemoved(const Handle_IMovie& movie) {
    // Removal of the thumb or the progress movie must not be taken for the removal of the slider.
    if (Classify(*this, movie) == Target::kSlider) ISlider::OnRemoved(movie);
}

// ---- CVSliderControl ----

float CVSliderControl::GetPointerPosition() { return GetLocalMousePosition().y; }

void CVSliderControl::OnStart(const Handle_IMovie& movie) {
    if (Classify(*this, movie) != Target::kSlider) return;
    ISlider::OnStart(movie);
    // Follows the engine's start as in the horizontal slider, but there is no progress movie to
    // look up.
    HandleThumbToo(*this);
}

void CVSliderControl::OnMouseDown(const Handle_IMovie& movie, int32_t button) {
    Route(*this, movie, u"down", [&] { ISlider::OnMouseDown(movie, button); });
}

void CVSliderControl::OnMouseUp(const Handle_IMovie& movie, int32_t button) {
    // A release on the thumb itself is ignored; unlike pressing or hovering, it has no label to
    // play.
    if (Classify(*this, movie) == Target::kSlider) ISlider::OnMouseUp(movie, button);
}

void CVSliderControl::OnMouseUpOutside(const Handle_IMovie& movie, int32_t button) {
    if (Classify(*this, movie) == Target::kSlider) ISlider::OnMouseUpOutside(movie, button);
}

void CVSliderControl::OnMouseEnter(const Handle_IMovie& movie) {
    Route(*this, movie, u"over", [&] { ISlider::OnMouseEnter(movie); });
}

void CVSliderControl::OnMouseLeave(const Handle_IMovie& movie) {
    Route(*this, movie, u"leave", [&] { ISlider::OnMouseLeave(movie); });
}

void CVSliderControl::OnUpdate(const Handle_IMovie& movie) {
    if (Classify(*this, movie) != Target::kSlider) return;
    const float before = m_value;
    ISlider::OnUpdate(movie);
    // The same before-and-after comparison as in CSliderControl, with no progress movie to bring
    // up to date first.
    if (m_value != before && m_listener) m_listener->OnSliderChanged(this);
}

void CVSliderControl::OnRemoved(const Handle_IMovie& movie) {
    if (Classify(*this, movie) == Target::kSlider) ISlider::OnRemoved(movie);
}
