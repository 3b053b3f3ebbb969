#pragma once
// Two movie classes the content selects by class name:
// - CFGMovie plays its definition as smooth key-framed motion: at its start the per-frame poses
//   of each child (position, scale, rotation, opacity) become key tracks timed by the numbers
//   in the frame labels, and every step each child is interpolated along its tracks, looping.
// - CMovieParticle attaches the engine particle effect "effect_" + its own name at its start
//   and passes its render flags on to it.

#include "engine/scene/InstanceMovie.h"
#include "game/core/GameClass.h"

#include <cstdint>
#include <vector>

class CFGMovie : public ZelvEngine::Instance_Movie, public ZelvEngine::IInstanceEventHandler {
    GAME_DECLARE_CLASS(CFGMovie)

    static constexpr float kStep = 1.0f / 60.0f;

    // Keys in ascending time (fractions of the loop, 0 to 1) with the key used last.
    template <class V>
    struct KeyTrack {
        struct Key {
            float time;
            V value;
        };
        bool interpolate = true;
        std::vector<Key> keys;
        int32_t cursor = -1;  // none

        // The value at t; false when it is the current one (nothing to change).
        bool Sample(float t, V& current);
    };
    struct Point {
        float x = 0.0f, y = 0.0f;
        bool operator==(const Point&) const = default;
    };

    struct Track {
        float rotation = 0.0f;
        float opacity = 1.0f;
        Point position;
        Point scale{1.0f, 1.0f};
        KeyTrack<float> rotationKeys;
        KeyTrack<float> opacityKeys;
        KeyTrack<Point> positionKeys;
        KeyTrack<Point> scaleKeys;
        ZelvEngine::Handle_IMovie child;
        float elapsed = 0.0f;
        float total = 0.0f;

        void Advance(float dt);
    };

    CFGMovie() = default;

    void Init(const ZelvEngine::WString& name) override;
    void OnStart(const ZelvEngine::Handle_IMovie& movie) override;
    void OnUpdate(const ZelvEngine::Handle_IMovie& movie) override;

    // The number after the first "_" of a label (the whole label without one); 0 when that is
    // not a number.
    static float ParseLabelTime(ZelvEngine::WStringView label);

    const std::vector<Track>& GetTracks() const { return m_tracks; }

private:
    std::vector<Track> m_tracks;
};

class CMovieParticle : public ZelvEngine::Instance_Movie, public ZelvEngine::IInstanceEventHandler {
    GAME_DECLARE_CLASS(CMovieParticle)

    CMovieParticle() = default;

    void Init(const ZelvEngine::WString& name) override;
    void OnStart(const ZelvEngine::Handle_IMovie& movie) override;
    // The movie's flags, then its effect's, so a change of blend mode reaches the effect.
    void SetRenderFlags(uint32_t flags) override;

    const ZelvEngine::Handle_IMovie& GetEffect() const { return m_effect; }

private:
    ZelvEngine::Handle_IMovie m_effect;
};
