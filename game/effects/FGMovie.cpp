/*
 * Turns the authored frames of a movie into continuous motion, and ties a particle effect to a
 * movie. OnStart prepares everything once: it reads durations from the frame labels and splits
 * each child's poses into separate key lists. From then on OnUpdate only moves the clock of each
 * track, samples its lists and hands changed values to the child. Until OnStart has run there are
 * no tracks, and a step does nothing.
 */
#include "game/effects/FGMovie.h"

#include "engine/scene/DefinitionMovie.h"

#include <algorithm>
#include <charconv>
#include <cmath>

using namespace ZelvEngine;

GAME_DEFINE_CLASS(CFGMovie, Instance_Movie)
GAME_DEFINE_CLASS(CMovieParticle, Instance_Movie)

namespace {

float Lerp(float a, float b, float u) { return a * (1.0f - u) + b * u; }
CFGMovie::Point Lerp(const CFGMovie::Point& a, const CFGMovie::Point& b, float u) {
    return {Lerp(a.x, b.x, u), Lerp(a.y, b.y, u)};
}

}  // namespace

// ---- CFGMovie ----

template <class V>
bool CFGMovie::KeyTrack<V>::Sample(float t, V& current) {
    if (keys.empty()) return false;
    const int32_t n = static_cast<int32_t>(keys.size());
    int32_t k = cursor >= 0 && cursor < n ? cursor : 0;
    while (k > 0 && t < keys[k].time) --k;
    // Onto a later key of the same time, never past a key at the end of the loop.
    while (k + 1 < n && keys[k].time < 1.0f && keys[k + 1].time <= t) ++k;
    V value;
    // With the value 10 at time 0 and 20 at 0.5, t = 0.25 gives u = 0.5 and the value 15. The last
    // key, or a key at 1, is held as it is, and the cursor goes back to none so that the next
    // search starts from the first key.
    if (interpolate && k + 1 < n && keys[k].time < 1.0f) {
        // keys[k].time <= t < keys[k + 1].time here, so the span is never 0.
        const float u = (t - keys[k].time) / (keys[k + 1].time - keys[k].time);
        value = Lerp(keys[k].value, keys[k + 1].value, u);
        cursor = k;
    } else {
        value = keys[k].value;
        cursor = -1;
    }
    // The comparison is with the track's own last value, not the child's, so a pose set from
    // elsewhere stays until the sampled value next changes.
    if (value == current) return false;
    current = value;
    return true;
}

void CFGMovie::Track::Advance(float dt) {
    elapsed += dt;
    float t = total > 0.0f ? elapsed / total : 1.0f;
    // The end pose gets a step of its own at exactly t = 1, and any time beyond the end is
    // dropped. A loop without length stays at t = 1 on every step.
    if (total <= 0.0f || t >= 1.0f) {
        t = 1.0f;
        elapsed = 0.0f;
    }
    Instance_Base* target = child.Get();
    // Sample stands first in these conditions so that the track keeps its values current even
    // without a child to move.
    if (positionKeys.Sample(t, position) && target) target->SetPosition(position.x, position.y);
    if (rotationKeys.Sample(t, rotation) && target) target->SetRotation(rotation);
    if (opacityKeys.Sample(t, opacity) && target) target->SetOpacity(opacity);
    if (scaleKeys.Sample(t, scale) && target) target->SetScale(scale.x, scale.y);
}

void CFGMovie::Init(const WString& name) {
    Instance_Movie::Init(name);
    SetEventHandler(this);
}

float CFGMovie::ParseLabelTime(WStringView label) {
    const size_t underscore = label.find(u'_');
    const std::string text =
        WideToNarrow(underscore == WStringView::npos ? label : label.substr(underscore + 1));
    // from_chars accepts neither leading blanks nor a plus sign, so both are skipped by hand. It
    // stops at the first character that does not fit, so "pose_1.5s" gives 1.5.
    const char* first = text.c_str();
    const char* last = first + text.size();
    while (first < last && (*first == ' ' || *first == '\t')) ++first;
    if (first < last && *first == '+') ++first;
    float value = 0.0f;
    const auto [end, error] = std::from_chars(first, last, value);
    // from_chars also reads "inf" and "nan", and one such label would spoil the sum that all key
    // times are divided by.
    if (error != std::errc() || end == first || !std::isfinite(value)) return 0.0f;
    return value;
}

void CFGMovie::OnStart(const Handle_IMovie& /*movie*/) {
    const Definition_Movie* definition = GetDefinition();
    if (!definition) return;
    const std::vector<MovieTrack>& tracks = definition->GetTracks();
    const uint32_t frames = definition->GetLength();

    // Each frame's label number is how long that frame's pose lasts; a key's time is the sum
    // of the frames before it over the loop, so times ascend and a two-frame movie with "_2"
    // on its first frame takes 2 s from one pose to the other.
    std::vector<float> times(frames, 1.0f);
    float total = 0.0f;
    for (uint32_t k = 0; k < frames; ++k) total += std::max(0.0f, ParseLabelTime(GetFrameLabel(k)));
    if (frames) times[0] = 0.0f;
    // Labels "_1", "_2" and "_1" make a total of 4 and times of 0, 0.25 and 0.75. Negative numbers
    // count as 0, which keeps the times ascending. Without any length, the frames after the first
    // stay at 1.
    if (total > 0.0f) {
        float sum = 0.0f;
        for (uint32_t k = 1; k < frames; ++k) {
            sum += std::max(0.0f, ParseLabelTime(GetFrameLabel(k - 1)));
            times[k] = std::min(1.0f, sum / total);
        }
    }

    m_tracks.assign(tracks.size(), Track{});
    for (size_t i = 0; i < tracks.size(); ++i) {
        Track& track = m_tracks[i];
        track.child = FindChildByPath(tracks[i].instanceName);
        if (Instance_Base* child = track.child.Get()) {
            // Starting from the child's present pose lets the first Sample skip values the child
            // already has.
            track.rotation = child->GetRotation();
            track.opacity = child->GetOpacity();
            track.position = {child->GetX(), child->GetY()};
            track.scale = {child->GetScaleX(), child->GetScaleY()};
        }
        for (uint32_t k = 0; k < frames; ++k) {
            const MovieKey* key = definition->GetKey(static_cast<int32_t>(i), k);
            // A frame without a key for this child adds nothing, so the motion runs straight from
            // the key before it to the key after it.
            if (!key) continue;
            track.positionKeys.keys.push_back({times[k], {key->x, key->y}});
            track.opacityKeys.keys.push_back({times[k], key->opacity});
            track.rotationKeys.keys.push_back({times[k], key->rotation});
            track.scaleKeys.keys.push_back({times[k], {key->scaleX, key->scaleY}});
        }
        // A loop that ends on a pose of its own (the last frame has a number) holds that pose
        // up to the loop's end.
        auto close = [](auto& keyTrack) {
            // This also covers a child that has no key in the last frames: its final pose is held
            // to the end.
            if (!keyTrack.keys.empty() && keyTrack.keys.back().time < 1.0f) {
                auto last = keyTrack.keys.back();
                last.time = 1.0f;
                keyTrack.keys.push_back(last);
            }
        };
        close(track.positionKeys);
        close(track.opacityKeys);
        close(track.rotationKeys);
        close(track.scaleKeys);
        track.total = total;
    }
}

void CFGMovie::OnUpdate(const Handle_IMovie& /*movie*/) {
    // All tracks share the same step and total, so the children stay in time with one another
    // although each track has its own clock.
    for (Track& track : m_tracks) track.Advance(kStep);
}

// ---- CMovieParticle ----

void CMovieParticle::Init(const WString& name) {
    Instance_Movie::Init(name);
    SetEventHandler(this);
}

void CMovieParticle::OnStart(const Handle_IMovie& /*movie*/) {
    m_effect = CreateEffect(u"effect_" + GetName(), WString(), 0.0f, 0.0f);
    // Flags set before the start reached only the movie, as there was no effect yet, so they are
    // copied over here. Later changes go through SetRenderFlags.
    if (Instance_Base* effect = m_effect.Get()) effect->SetRenderFlags(GetRenderFlags());
}

void CMovieParticle::SetRenderFlags(uint32_t flags) {
    Instance_Movie::SetRenderFlags(flags);
    if (Instance_Base* effect = m_effect.Get()) effect->SetRenderFlags(flags);
}
