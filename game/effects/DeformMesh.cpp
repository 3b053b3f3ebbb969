/*
 * Draws textures through vertex grids and keeps those grids moving. A water grid is built once
 * from game data; after that WaterfallLayers::Advance rewrites its texture coordinates from the
 * running time, while positions and colours stay as built. A ribbon works the other way round:
 * Build fixes its texture coordinates and colour, and OnUpdate lays its positions out anew along
 * the path. Both classes own one reference on their texture, exchanged through the local helpers
 * and given back in the destructor. Build has to come before drawing, since an empty mesh draws
 * nothing.
 */
#include "game/effects/DeformMesh.h"

#include "engine/core/ResourceManager.h"
#include "engine/render/RenderManager.h"
#include "engine/render/RenderManagerContext.h"
#include "engine/render/SpriteBatch.h"
#include "engine/render/TextureLoader.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

using namespace ZelvEngine;
using QZ::TPoint;

GAME_DEFINE_CLASS(CDeformGrid, Instance_Movie)
GAME_DEFINE_CLASS(CDeformLoft, Instance_Movie)

namespace {

// A texture by name into a resource id slot, keeping the old one when none is found.
void ReplaceTexture(int32_t& slot, const WString& name) {
    // The new texture is loaded before the old one is let go, so asking again for the texture
    // already shown does not drop its last reference in between. The slot takes over the reference
    // that comes with the load.
    ResourceManager* resources = ResourceManager::Get();
    const int32_t id = TextureLoader::LoadTexture(name, resources, true);
    if (id == 0) return;
    if (slot != 0 && resources) resources->Release(slot);
    slot = id;
}

void ReleaseTexture(int32_t id) {
    // 0 stands for no texture. Without a resource manager there is nothing left to release to, so
    // a destructor that runs after it has gone can still call this.
    if (id == 0) return;
    if (ResourceManager* resources = ResourceManager::Get()) resources->Release(id);
}

// 1 / (count - 1), or 0 for a single row or column (which has no extent to divide).
float StepOf(int32_t count) { return count > 1 ? 1.0f / static_cast<float>(count - 1) : 0.0f; }

}  // namespace

// ---- CDeformGrid ----

CDeformGrid::~CDeformGrid() { ReleaseTexture(m_textureId); }

void CDeformGrid::Init(const WString& name) {
    Instance_Movie::Init(name);
    SetEventHandler(this);
}

void CDeformGrid::SetTextureId(int32_t id) {
    if (id == m_textureId) return;
    ResourceManager* resources = ResourceManager::Get();
    ResourceBase* resource = resources ? resources->GetResource(id, true) : nullptr;
    if (!resource) return;
    // The new reference is taken before the old one is given up. The caller keeps its own
    // reference and stays responsible for it.
    resource->AddRef();
    ReleaseTexture(m_textureId);
    m_textureId = id;
}

void CDeformGrid::Build(const MeshDef& mesh, const WString& textureName, float uA, float vA, float uB,
                        float vB) {
    ReplaceTexture(m_textureId, textureName);
    // The counts come from the game data: never index past the lists they describe.
    size_t columnCount = std::min<size_t>({mesh.columns, mesh.colours.size(), mesh.points.size()});
    // One short column shortens the whole grid: columns holding 5, 5 and 3 points under a row
    // count of 5 give 3 rows. If either count ends at 0 the other is set to 0 too, so the two
    // never describe a grid without vertices.
    size_t rowCount = mesh.rows;
    for (size_t j = 0; j < columnCount; ++j)
        rowCount = std::min({rowCount, mesh.colours[j].size(), mesh.points[j].size()});
    if (rowCount == 0) columnCount = 0;
    if (columnCount == 0) rowCount = 0;

    rows = static_cast<int32_t>(rowCount);
    columns = static_cast<int32_t>(columnCount);
    stepX = StepOf(columns);
    stepY = StepOf(rows);
    originU = uA;
    originV = vA;
    updater = nullptr;
    vertices.assign(rowCount * columnCount, GridVertex{});
    float minX = std::numeric_limits<float>::max(), minY = minX;
    float maxX = std::numeric_limits<float>::lowest(), maxY = maxX;
    for (int32_t i = 0; i < rows; ++i)
        for (int32_t j = 0; j < columns; ++j) {
            GridVertex& v = At(i, j);
            // The game data lists its points by column first, while At takes the row first, hence
            // the swapped indices.
            const TPoint<float>& p = mesh.points[size_t(j)][size_t(i)];
            v.x = p.x;
            v.y = p.y;
            v.u = (float(j) * stepX + uA) * (uB - uA);
            v.v = (float(i) * stepY + vA) * (vB - vA);
            v.color = mesh.colours[size_t(j)][size_t(i)];
            minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
        }
    // Without vertices the bounds still hold the far ends of the float range, so the old clip
    // rectangle is kept instead.
    if (!vertices.empty()) SetClipRect(minX, minY, maxX - minX, maxY - minY);
}

void CDeformGrid::Render(const Matrix3& parentWorld, float parentOpacity) {
    if (!m_visible || IsEmpty()) return;
    const Matrix3 world = WorldMatrix(parentWorld);
    RenderManager* render = RenderManager::Instance();
    SpriteBatch* batch = render ? render->GetSpriteBatch() : nullptr;
    CRenderManagerContext* context = render ? render->GetContext() : nullptr;
    if (!batch || !context) return;
    // The grid fades with its movie and parents, as every other instance does; its own
    // colours are put back after the draw.
    const float opacity = std::clamp(m_opacity * parentOpacity, 0.0f, 1.0f);
    std::vector<GridVertex> own;
    // Only the top byte, the alpha, is scaled, and fractions are cut off: alpha 200 at opacity 0.5
    // becomes 100. The saved copy is needed because scaling the stored colours for good would fade
    // the grid further with each draw.
    if (opacity < 1.0f) {
        own = vertices;
        for (GridVertex& v : vertices)
            v.color = (v.color & 0x00FFFFFFu) | (static_cast<uint32_t>(float(v.color >> 24) * opacity) << 24);
    }
    // Quads queued before must not be drawn wrapping, nor the grid's quads clamped.
    batch->Flush();
    context->SetTextureStageState(0, gpu::kTssAddressU, gpu::kTaddressWrap);
    context->SetTextureStageState(0, gpu::kTssAddressV, gpu::kTaddressWrap);
    Draw(world, m_textureId, m_renderFlags, m_allowFiltering);
    batch->Flush();
    context->SetTextureStageState(0, gpu::kTssAddressU, gpu::kTaddressClamp);
    context->SetTextureStageState(0, gpu::kTssAddressV, gpu::kTaddressClamp);
    // The copy was filled only if the colours were changed; at full opacity there is nothing to
    // put back.
    if (!own.empty()) vertices.swap(own);
}

// ---- CDeformLoft ----

CDeformLoft::~CDeformLoft() { ReleaseTexture(m_textureId); }

void CDeformLoft::Init(const WString& name) {
    Instance_Movie::Init(name);
    SetEventHandler(this);
}

void CDeformLoft::Build(float duration, const WString& textureName, uint32_t color, float uA, float vA,
                        float uB, float vB, int32_t segments) {
    // Path, elapsed time and trail are left as they are, and positions are not set here but by
    // Layout. Texture and duration are taken over even when too few segments leave the mesh empty.
    m_segments = segments;
    ReplaceTexture(m_textureId, textureName);
    m_duration = duration;
    updater = nullptr;
    originU = uA;
    originV = vA;
    if (segments < 2) {
        rows = columns = 0;
        stepX = stepY = 0.0f;
        vertices.clear();
        return;
    }
    rows = 2;
    columns = segments;
    stepX = StepOf(columns);
    stepY = 1.0f;
    vertices.assign(size_t(rows) * size_t(columns), GridVertex{});
    for (int32_t i = 0; i < rows; ++i)
        for (int32_t j = 0; j < columns; ++j) {
            GridVertex& v = At(i, j);
            v.u = (float(j) * stepX + uA) * (uB - uA);
            v.v = (float(i) + vA) * (vB - vA);
            v.color = color;
        }
}

void CDeformLoft::Layout(float t) {
    if (!m_path || IsEmpty()) return;
    // x runs up to trail + 1 so that the tail reaches the path's end as well. With trail 0.1, t =
    // 0.5 gives x = 0.55, the head at 0.55 and the tail at 0.45. Both are 0 at t = 0 and 1 at t =
    // 1, so the ribbon grows in at the start and shrinks away at the end.
    const float x = (trail + 1.0f) * t;
    const float head = std::min(x, 1.0f);
    const float tail = std::max(x - trail, 0.0f);
    const int32_t n = columns;
    for (int32_t k = 0; k < n; ++k) {
        const float f = float(k) / float(n);
        float s = (1.0f - f) * tail + f * head;
        TPoint<float> p, q;
        m_path->Compute(p, s);
        // Near the end the direction is taken backwards; the offset turns with it at the same
        // place, so the two rows never swap sides.
        const bool backwards = s > 0.98f;
        // The second point lies 0.02 further along, or 0.02 back once s is past 0.98, which keeps
        // the path parameter from going beyond 1.
        float qs = backwards ? s - 0.02f : s + 0.02f;
        m_path->Compute(q, qs);
        TPoint<float> direction(p.x - q.x, p.y - q.y);
        direction.Normalize();
        // The unit direction turned by a right angle and scaled to half the width: a width of 40
        // puts the two rows 20 to either side of the path.
        TPoint<float> h(direction.y * width / 2.0f, -direction.x * width / 2.0f);
        if (backwards) h = TPoint<float>(-h.x, -h.y);
        GridVertex& a = At(0, k);
        GridVertex& b = At(1, k);
        a.x = p.x - h.x, a.y = p.y - h.y;
        b.x = p.x + h.x, b.y = p.y + h.y;
    }
}

void CDeformLoft::OnUpdate(const Handle_IMovie& /*movie*/) {
    m_elapsed += kStep;
    // A duration of 0 or less ends the sweep in a single step; one of 0.5 s takes about 30.
    float t = m_duration > 0.0f ? m_elapsed / m_duration : 1.0f;
    // A repeating ribbon is laid out at exactly t = 1 and starts over from 0 with the next step.
    // One that removes itself returns before Layout, as it is no longer shown.
    if (t >= 1.0f) {
        m_elapsed = 0.0f;
        t = 1.0f;
        if (removeAtEnd) {
            RemoveFromParent(false);
            return;
        }
    }
    Layout(t);
}

void CDeformLoft::Render(const Matrix3& parentWorld, float /*parentOpacity*/) {
    if (!m_visible || IsEmpty()) return;
    Draw(WorldMatrix(parentWorld), m_textureId, m_renderFlags, m_allowFiltering);
}

// ---- water layers ----

void WaterfallLayer::Apply(Distortion_Mesh& grid, float time) const {
    // Coordinates are worked out afresh from the total time, not added to the previous ones, so
    // rounding does not pile up in the vertices. They replace those from Build and may leave the
    // range 0 to 1, which is why CDeformGrid draws with wrapping.
    const float su = (flags & kScroll) ? scrollU * time : 0.0f;
    const float sv = (flags & kScroll) ? scrollV * time : 0.0f;
    const float du = grid.columns > 1 ? 1.0f / float(grid.columns - 1) : 0.0f;
    const float dv = grid.rows > 1 ? 1.0f / float(grid.rows - 1) : 0.0f;
    for (int32_t i = 0; i < grid.rows; ++i)
        for (int32_t j = 0; j < grid.columns; ++j) {
            // With tile 2 and 5 columns the unscrolled u is 0, 0.5, 1, 1.5 and 2; a scrollU of 0.1
            // adds 0.3 to each after 3 s.
            float u = su + tile * float(j) * du;
            float v = sv + tile * float(i) * dv;
            if (flags & kRipple) {
                // Taken before u and v are displaced, so both waves use the same angle. It depends
                // on the place in the mesh, which makes the ripple travel instead of shifting the
                // whole texture at once.
                const float r = (u + v) * 10.0f + ripplePhase;
                u += amplitudeU * std::sin(time * rippleSpeed + r);
                v += amplitudeV * std::cos(r + time * rippleSpeed);
            }
            GridVertex& vertex = grid.At(i, j);
            vertex.u = u;
            vertex.v = v;
        }
}

void WaterfallLayers::Advance(float seconds) {
    time += seconds;
    // The smaller size keeps the index valid for both lists should their lengths ever differ.
    const size_t n = std::min(grids.size(), layers.size());
    for (size_t i = 0; i < n; ++i) {
        if (auto* grid = dynamic_cast<CDeformGrid*>(grids[i].Get())) layers[i].Apply(*grid, time);
    }
}

void CreateWaterLayers(WaterfallLayers& water, const std::vector<WaterfallLayer>& descriptions,
                       const Handle_IMovie& parent, const LayerSetDef* layerSet) {
    static uint32_t s_counter = 0;
    auto* host = parent.GetMovie();
    // Layers are appended and water.time is left alone, so a second call adds to the layers
    // already moving.
    if (!host || !layerSet || layerSet->meshes.empty()) return;
    for (const WaterfallLayer& layer : descriptions) {
        const WString name = u"WaterLayer" + NarrowToWide(std::to_string(s_counter++));
        const Handle_IMovie handle = host->CreateEmptyInstanceOfClass(name, "CDeformGrid");
        auto* grid = dynamic_cast<CDeformGrid*>(handle.Get());
        if (!grid) continue;
        grid->Build(layerSet->meshes.front(), layer.texture, 0.0f, 0.0f, 1.0f, 1.0f);
        // Grid and description are stored together, and only once the grid exists, because Advance
        // pairs them by index.
        water.grids.push_back(handle);
        water.layers.push_back(layer);
        grid->SetRenderFlags(layer.renderFlags);
        if (layer.alpha != 1.0f) {
            for (GridVertex& v : grid->vertices) {
                // Done once, after Build has written the mesh colours, since Apply leaves them
                // alone. Alpha 255 at 0.5 gives 127.5, cut to 127, and a factor above 1 stops at
                // 255. The limits come before the cast because converting an out-of-range float to
                // an integer is undefined.
                float a = std::trunc(float(v.color >> 24) * layer.alpha);
                a = a > 0.0f ? std::min(a, 255.0f) : 0.0f;  // NaN too
                v.color = (v.color & 0x00FFFFFFu) | (static_cast<uint32_t>(a) << 24);
            }
        }
    }
}
