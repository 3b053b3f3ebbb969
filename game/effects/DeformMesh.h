#pragma once
// Movies that draw a texture through a vertex grid instead of as a flat quad:
// - CDeformGrid stretches a texture over a grid of points from a layer set of the game data and
//   draws it with wrapping texture coordinates; the water and waterfall layers are such grids
//   whose texture coordinates scroll and ripple every step (WaterfallLayers).
// - CDeformLoft draws a textured ribbon of fixed width that sweeps along a path strategy over a
//   given time (the trail of a flying resource, a lightning bolt, an upgrade burst).

#include "engine/render/DistortionMesh.h"
#include "engine/scene/InstanceMovie.h"
#include "game/core/FlyAction.h"
#include "game/core/GameClass.h"
#include "game/core/GameData.h"

#include <cstdint>
#include <vector>

class CDeformGrid : public ZelvEngine::Instance_Movie,
                    public ZelvEngine::IInstanceEventHandler,
                    public ZelvEngine::Distortion_Mesh {
    GAME_DECLARE_CLASS(CDeformGrid)

    CDeformGrid() = default;
    ~CDeformGrid() override;

    void Init(const ZelvEngine::WString& name) override;
    // The mesh with wrapping texture coordinates, in the movie's place.
    void Render(const ZelvEngine::Matrix3& parentWorld, float parentOpacity) override;

    // Rebuilds the vertices from a layer-set mesh: positions and colours column by column,
    // u = (j / (columns - 1) + uA) (uB - uA), v = (i / (rows - 1) + vA) (vB - vA); the clip
    // rectangle becomes the vertices' bounding box. A texture that is not found keeps the
    // previous one. Rows and columns are cut to what the mesh's lists hold.
    void Build(const MeshDef& mesh, const ZelvEngine::WString& textureName, float uA, float vA, float uB,
               float vB);

    int32_t GetTextureId() const { return m_textureId; }
    // Shows another loaded texture resource, taking a reference of its own (an unknown id
    // changes nothing).
    void SetTextureId(int32_t id);

private:
    int32_t m_textureId = 0;  // one reference on the resource, 0 for none
};

class CDeformLoft : public ZelvEngine::Instance_Movie,
                    public ZelvEngine::IInstanceEventHandler,
                    public ZelvEngine::Distortion_Mesh {
    GAME_DECLARE_CLASS(CDeformLoft)

    static constexpr float kStep = 1.0f / 60.0f;

    CDeformLoft() = default;
    ~CDeformLoft() override;

    void Init(const ZelvEngine::WString& name) override;
    // The ribbon reaches wherever its path goes: never culled.
    bool IsCullable() const override { return false; }
    void Render(const ZelvEngine::Matrix3& parentWorld, float parentOpacity) override;
    // One step of the sweep; at its end the ribbon starts again or, with remove at end, goes.
    void OnUpdate(const ZelvEngine::Handle_IMovie& movie) override;

    // A ribbon of `segments` points (2 rows), every vertex of one colour, texture coordinates
    // u = (j / (segments - 1) + uA) (uB - uA), v = (i + vA) (vB - vA). Fewer than 2 segments make
    // no ribbon.
    void Build(float duration, const ZelvEngine::WString& textureName, uint32_t color, float uA, float vA,
               float uB, float vB, int32_t segments);
    void SetPathStrategy(QZ::THolder<PointStrategy> path) { m_path = std::move(path); }
    // Lays the ribbon out for sweep progress t: it enters at the path's start, runs along it and
    // leaves at its end, covering `trail` of the path parameter.
    void Layout(float t);

    float GetElapsed() const { return m_elapsed; }
    int32_t GetSegments() const { return m_segments; }

    // Set directly by the owners.
    float width = 40.0f;
    bool removeAtEnd = false;
    float trail = 0.1f;

private:
    float m_elapsed = 0.0f;
    float m_duration = 1.0f;
    QZ::THolder<PointStrategy> m_path;
    int32_t m_textureId = 0;  // one reference on the resource, 0 for none
    int32_t m_segments = 0;
};

// One water or waterfall layer: which texture, and how its coordinates move.
struct WaterfallLayer {
    static constexpr int32_t kScroll = 1;
    static constexpr int32_t kRipple = 2;

    WaterfallLayer() = default;
    WaterfallLayer(ZelvEngine::WString textureName, int32_t layerFlags, float su, float sv, float tiles,
                   float u1, float opacity, uint32_t drawFlags, float phase, float speed, float au, float av,
                   float u2)
        : texture(std::move(textureName)), flags(layerFlags), scrollU(su), scrollV(sv), tile(tiles),
          unused1(u1), alpha(opacity), renderFlags(drawFlags), ripplePhase(phase), rippleSpeed(speed),
          unused2(u2), amplitudeU(au), amplitudeV(av) {}

    // The grid's texture coordinates at time T (seconds); positions and colours stay.
    void Apply(ZelvEngine::Distortion_Mesh& grid, float time) const;

    ZelvEngine::WString texture;
    int32_t flags = 0;
    float scrollU = 0.0f, scrollV = 0.0f;  // texture units per second
    float tile = 1.0f;                     // repeats across the mesh
    float unused1 = 0.0f;
    float alpha = 1.0f;  // applied once to every vertex alpha
    uint32_t renderFlags = 1;
    float ripplePhase = 0.0f;
    float rippleSpeed = 0.0f;  // radians per second
    float unused2 = 0.0f;
    float amplitudeU = 0.0f, amplitudeV = 0.0f;
};

// The water layers of one background or screen: each description with its grid, index-aligned.
// Grids are reached through their handles, so one removed by someone else is skipped.
struct WaterfallLayers {
    float time = 0.0f;
    std::vector<ZelvEngine::Handle_IMovie> grids;
    std::vector<WaterfallLayer> layers;

    void Advance(float seconds);
};

// One CDeformGrid "WaterLayer<n>" under parent per description, built from the layer set's
// first mesh (n counts on for the whole run, so no two layers share a name); a description
// whose grid cannot be made is left out. Nothing without a parent or a mesh.
void CreateWaterLayers(WaterfallLayers& water, const std::vector<WaterfallLayer>& descriptions,
                       const ZelvEngine::Handle_IMovie& parent, const LayerSetDef* layerSet);
