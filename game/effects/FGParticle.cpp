/*
 * Simulates a fixed pool of particles on the CPU, draws them as point sprites and wraps the
 * simulation in a scene movie. Each step ages the live slots, moves their particles or spawns into
 * dead ones, and packs one vertex per survivor into a dense array that is drawn in one call. The
 * movie steps the system from OnUpdate, while Render places the emitter, maps the vertices if
 * needed, looks up the texture and draws. Stepping waits for the first Render, which gives the
 * emitter its place. Mapping changes the vertex array in place, so a flag tracks whether it is
 * fresh.
 */
#include "game/effects/FGParticle.h"

#include "engine/core/Random.h"
#include "engine/core/ResourceManager.h"
#include "engine/files/FileManager.h"
#include "engine/render/RenderManager.h"
#include "engine/render/RenderManagerContext.h"
#include "engine/render/ResourceTexture.h"
#include "engine/render/SpriteBatch.h"
#include "engine/render/TextureLoader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

using namespace ZelvEngine;

GAME_DEFINE_CLASS(CFGParticle, Instance_Movie)

namespace QZ::HGENS {

namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

// A colour channel or size as a vertex takes it: NaN and values out of range are clamped, since
// a float outside a byte's range has no defined conversion.
uint32_t Channel(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 255.0f) return 255;
    return static_cast<uint32_t>(v);
}

}  // namespace

float RandomRange(float a, float b) {
    // The absolute difference makes argument order matter: (1, 6) spans 1 to 6, while (6, 1) spans
    // 6 to 11.
    const float r = static_cast<float>(Rand15::EffectsInstance().Next()) / static_cast<float>(Rand15::kMax);
    return a + r * std::fabs(a - b);
}

CFGParticleImpl::CFGParticleImpl() {
    keys[0].duration = 0.1f;
    // PointVertex has no member initialisers, so without this the array would hold indeterminate
    // values.
    std::memset(vertices, 0, sizeof vertices);
}

// Resets the parameter block alone. The simulation loops over the separate count members, so
// loaded segments and keys stay in force, as do live particles.
void CFGParticleImpl::ResetParams() { params = Params{}; }

bool CFGParticleImpl::LoadFromMemory(const uint8_t* data, size_t size) {
    FgpFile file;
    if (!ReadFgp(data, size, file)) return false;
    params = file.params;
    emitterCount = params.emitterCount;
    deflectorCount = params.deflectorCount;
    keyCount = params.keyCount;
    // ReadFgp keeps at most kFgpMaxRecords of each list, the size of these arrays, so the copies
    // fit. Entries beyond the new counts keep old data, but the counts keep the loops away from
    // them.
    std::copy(file.emitters.begin(), file.emitters.end(), emitters);
    std::copy(file.deflectors.begin(), file.deflectors.end(), deflectors);
    std::copy(file.keys.begin(), file.keys.end(), keys);
    return true;
}

void CFGParticleImpl::SetPosition(float x, float y) {
    // A move from 10 to 12.7 shifts the deflectors by 2, while the emitter itself takes the exact
    // position. Particles already alive are not moved.
    const float dx = std::trunc(x - emitterX), dy = std::trunc(y - emitterY);
    if (deflectorsFollow && (dx != 0.0f || dy != 0.0f)) {
        for (int32_t i = 0; i < deflectorCount; ++i) {
            deflectors[i].x1 += dx, deflectors[i].y1 += dy;
            deflectors[i].x2 += dx, deflectors[i].y2 += dy;
        }
    }
    emitterX = x;
    emitterY = y;
}

// Packs the float channels as ARGB: alpha 255, red 128 and no green or blue give 0xFF800000.
CFGParticleImpl::PointVertex CFGParticleImpl::MakeVertex(const Particle& p) {
    const uint32_t color =
        Channel(p.alpha) << 24 | Channel(p.red) << 16 | Channel(p.green) << 8 | Channel(p.blue);
    const float size = p.size > 0.0f ? p.size : 0.0f;  // NaN too
    return PointVertex{p.x, p.y, 0.5f, 0.5f, size, color};
}

void CFGParticleImpl::Update(float dt) {
    if (!active) return;
    int32_t owed = 0;
    if (emitting) {
        // Fractions carry over between steps: at a rate of 10 and steps of 1/60 s, each step adds
        // about 0.167, so a particle falls due about every sixth step.
        emissionAccumulator += params.rate * dt;
        if (emissionAccumulator >= 1.0f) {
            // A rate beyond the pool's size cannot place more than the pool holds.
            const float whole = std::min(std::floor(emissionAccumulator), float(kMaxParticles));
            owed = static_cast<int32_t>(whole);
            // The full whole part is taken off, not the capped one, so births beyond the pool's
            // size are dropped instead of piling up for later steps.
            emissionAccumulator -= std::floor(emissionAccumulator);
        }
    }
    bool turbulence = false;
    turbulenceTimer += dt;
    // Turbulence runs on a timer instead of every step, which at 1/60 s means every sixth or
    // seventh one. The timer never stays above the period, so a rebuild with dt 0 cannot set it
    // off.
    if (turbulenceTimer > kTurbulencePeriod) {
        turbulenceTimer = 0.0f;
        turbulence = true;
    }
    const int32_t liveAtStart = liveCount;
    int32_t seen = 0, written = 0;
    // Stops early once every particle alive at the start has been met and none is owed: with live
    // slots 0, 1 and 5, the scan ends after slot 5. New particles are not counted in seen.
    for (int32_t slot = 0; slot < kMaxParticles && (seen < liveAtStart || owed > 0); ++slot) {
        Particle& p = pool[slot];
        if (p.alive) {
            ++seen;
            p.age += dt;
            if (p.age >= p.lifetime) {
                // The continue leaves the slot empty for the rest of this step, so it can be
                // reused from the next step on.
                p.alive = false;
                continue;
            }
            if (turbulence) Turbulence(p);
            MoveParticle(p, dt);
            vertices[written++] = MakeVertex(p);
        } else if (owed > 0) {
            --owed;
            // A new particle gets its vertex at the birth position and first moves on the next
            // step.
            SpawnParticle(p);
            vertices[written++] = MakeVertex(p);
        }
    }
    // Each slot writes at most one vertex, so the count fits the array, and the vertices lie
    // without gaps in slot order.
    liveCount = written;
}

void CFGParticleImpl::SpawnParticle(Particle& p) {
    p.alive = true;
    // Lifetime is drawn first because the size and colour rates below divide by it.
    p.lifetime = RandomRange(params.lifeBase, params.lifeOther);
    p.vx = params.velocityX;
    p.vy = params.velocityY;
    SpreadVelocity(p);
    p.size = RandomRange(params.sizeBase, params.sizeOther);
    // Change per second that reaches the end size as the lifetime runs out: from 32 to 0 in 4 s is
    // -8.
    p.sizeRate = (params.sizeEnd - p.size) / p.lifetime;
    float x = 0.0f, y = 0.0f;
    EmitPosition(x, y);
    p.x = x + emitterX;
    p.y = y + emitterY;
    p.red = params.startRed, p.green = params.startGreen, p.blue = params.startBlue,
    p.alpha = params.startAlpha;
    if (params.colorVariation != 0.0f) {
        const float v = params.colorVariation;
        p.red = std::clamp(p.red + RandomRange(-v, v), 0.0f, 255.0f);
        p.green = std::clamp(p.green + RandomRange(-v, v), 0.0f, 255.0f);
        p.blue = std::clamp(p.blue + RandomRange(-v, v), 0.0f, 255.0f);
    }
    // Worked out after the colour variation, so a varied particle still heads for the common end
    // colour.
    p.redRate = (params.endRed - p.red) / p.lifetime;
    p.greenRate = (params.endGreen - p.green) / p.lifetime;
    p.blueRate = (params.endBlue - p.blue) / p.lifetime;
    p.alphaRate = (params.endAlpha - p.alpha) / p.lifetime;
    p.age = 0.0f;
}

// Adds a random part to the start velocity. With the default box spread of 100 on y and a start of
// -200, vy falls between -300 and -100.
void CFGParticleImpl::SpreadVelocity(Particle& p) {
    const float sx = params.spreadX, sy = params.spreadY;
    switch (params.spreadShape) {
    case 0:
        p.vx += RandomRange(-sx, sx);
        p.vy += RandomRange(-sy, sy);
        break;
    case 1: {
        const float a = RandomRange(0.0f, kTwoPi);
        // A uniform radius makes small deviations more frequent per area than large ones; case 2
        // keeps the full radius and so lands on the outline.
        const float r = RandomRange(0.0f, 1.0f);
        p.vx += sx * std::sin(a) * r;
        p.vy += sy * std::cos(a) * r;
        break;
    }
    case 2: {
        const float a = RandomRange(0.0f, kTwoPi);
        p.vx += sx * std::sin(a);
        p.vy += sy * std::cos(a);
        break;
    }
    default: break;
    }
}

// Yields an offset from the emitter, to which SpawnParticle adds the emitter position.
void CFGParticleImpl::EmitPosition(float& x, float& y) {
    const float ex = params.extentX, ey = params.extentY;
    auto box = [&](float& bx, float& by) {
        // A zero extent draws no number, so the extents affect which random values later calls
        // receive.
        bx = ex != 0.0f ? RandomRange(-ex, ex) : 0.0f;
        by = ey != 0.0f ? RandomRange(-ey, ey) : 0.0f;
    };
    x = y = 0.0f;
    switch (params.shape) {
    case 0: box(x, y); break;
    case 1: {
        const float a = RandomRange(0.0f, kTwoPi);
        const float r = RandomRange(0.0f, 1.0f);
        x = ex * std::sin(a) * r;
        y = ey * std::cos(a) * r;
        break;
    }
    case 2: {
        const float a = RandomRange(0.0f, kTwoPi);
        x = ex * std::sin(a);
        y = ey * std::cos(a);
        break;
    }
    case 3:
        // Without segments the offset stays at the origin, and the modulo below never divides by
        // zero.
        if (emitterCount > 0) {
            const float t = RandomRange(0.0f, 1.0f);
            const Segment& s = emitters[Rand15::EffectsInstance().Next() % emitterCount];
            float bx = 0.0f, by = 0.0f;
            box(bx, by);
            // A random point between the segment's ends, widened by the box: ends at 0 and 100
            // with t = 0.25 give 75 before widening.
            x = t * s.x1 + (1.0f - t) * s.x2 + bx;
            y = t * s.y1 + (1.0f - t) * s.y2 + by;
        }
        break;
    default: break;
    }
    // Rotation comes last, so it turns any shape, segments included, about the emitter: (10, 0)
    // turned by a quarter circle becomes (0, 10).
    if (params.rotation != 0.0f) {
        const float c = std::cos(params.rotation), s = std::sin(params.rotation);
        const float rx = x * c - y * s, ry = x * s + y * c;
        x = rx;
        y = ry;
    }
}

void CFGParticleImpl::Turbulence(Particle& p) {
    // Both components are computed from the old velocity before either is stored. The default
    // factors leave it unchanged.
    const float vx = params.m0 * p.vx + params.m4 * p.vy + params.m8;
    const float vy = params.m12 * p.vx + params.m16 * p.vy + params.m20;
    p.vx = vx;
    p.vy = vy;
    if (params.jitterX != 0.0f) p.vx += RandomRange(-params.jitterX, params.jitterX);
    if (params.jitterY != 0.0f) p.vy += RandomRange(-params.jitterY, params.jitterY);
    if (params.jitterSize != 0.0f) p.size += RandomRange(-params.jitterSize, params.jitterSize);
}

void CFGParticleImpl::MoveParticle(Particle& p, float dt) {
    const float vx0 = p.vx, vy0 = p.vy;
    float vx = vx0, vy = vy0;
    // Finds the key in force by taking durations off the age, starting at entry 1. With keys 1 and
    // 2 lasting 1 s and 2 s, an age of 2.5 leaves 1.5, then -0.5, so key 2 applies. Past the last
    // key the velocity is left alone.
    float remaining = p.age;
    for (int32_t i = 1; i < keyCount; ++i) {
        const VelocityKey& key = keys[i];
        remaining -= key.duration;
        if (remaining <= 0.0f) {
            // A key of no duration is reached at once, and a step longer than its key stops at
            // the target instead of overshooting it; a step of no time changes nothing.
            if (dt > 0.0f) {
                // The blend starts from the current velocity each step, so it eases towards the
                // target: dt 0.01 with a duration of 1 moves it a tenth of the way.
                const float t = key.duration > 0.0f ? std::min(1.0f, std::sqrt(dt / key.duration)) : 1.0f;
                vx = t * key.velocityX + (1.0f - t) * vx;
                vy = t * key.velocityY + (1.0f - t) * vy;
            }
            break;
        }
    }
    const float px = p.x, py = p.y;
    const float dx = vx * dt, dy = vy * dt;
    float nx = px + dx, ny = py + dy;
    for (int32_t i = 0; i < deflectorCount; ++i) {
        const Segment& s = deflectors[i];
        const float den = (s.y2 - s.y1) * dx - (s.x2 - s.x1) * dy;
        // Zero when the path is parallel to the segment or the particle does not move, so a
        // rebuild with dt 0 never bounces.
        if (den == 0.0f) continue;
        // ua is the position of the crossing along this step's path and ub along the segment; both
        // must lie in 0..1 for a hit. A path from (0, 0) to (0, 10) meets the segment (-5, 5) to
        // (5, 5) at 0.5 on both.
        const float ua = ((s.x2 - s.x1) * (py - s.y1) - (px - s.x1) * (s.y2 - s.y1)) / den;
        const float ub = ((py - s.y1) * dx - (px - s.x1) * dy) / den;
        if (ua < 0.0f || ua > 1.0f || ub < 0.0f || ub > 1.0f) continue;
        // With normal (0, -1), velocity (50, 200) and bounce 2, along is -400 and the result (50,
        // -200). A bounce of 1 would leave (50, 0), a slide along the segment.
        const float along = (s.normalX * vx0 + s.normalY * vy0) * params.bounce;
        vx -= s.normalX * along;
        vy -= s.normalY * along;
        // The particle stays where it was for this step, so it does not cross the line. The first
        // hit in list order ends the search.
        nx = px;
        ny = py;
        break;
    }
    p.vx = vx;
    p.vy = vy;
    p.x = nx;
    p.y = ny;
    if (params.twinkle != 0.0f) {
        // Alpha swings between 0 and 240, and the lifetime term puts particles out of phase. Red,
        // green and blue keep their birth values in this mode.
        p.alpha = (std::sin(p.age * params.twinkle + p.lifetime * 10.0f) + 1.0f) * 120.0f;
    } else {
        p.alpha += p.alphaRate * dt;
        p.red += p.redRate * dt;
        p.green += p.greenRate * dt;
        p.blue += p.blueRate * dt;
    }
    p.size += p.sizeRate * dt;
}

// Works in place and leaves the pool untouched, so it must run once per rebuild of the vertices.
void CFGParticleImpl::TransformVertices(const Matrix3& matrix) {
    for (int32_t i = 0; i < liveCount; ++i) {
        const Vector2 q = Matrix3::TransformPoint(matrix, Vector2{vertices[i].x, vertices[i].y});
        vertices[i].x = q.x;
        vertices[i].y = q.y;
    }
}

void CFGParticleImpl::Draw() {
    if (!active || liveCount <= 0 || !texture) return;
    RenderManager* render = RenderManager::Instance();
    if (!render || (render->State() & 0x100) || !render->GetDevice() || !render->GetContext()) return;
    gpu::Device* device = render->GetDevice();
    CRenderManagerContext* context = render->GetContext();
    // Saving flushes the batch, so quads queued before the particles stay behind them; the
    // user-pointer draw unbinds stream 0, which the restore gives back to device and cache.
    DeviceStateBlock saved;
    saved.Save(kStateStream0 | kStateVertexShader);
    if (SpriteBatch* batch = render->GetSpriteBatch()) {
        batch->SetBlendMode(params.blending == 0 ? RenderFlags::kAdditive : RenderFlags::kAlpha,
                            blendFiltering, true);
    }
    context->SetTexture(0, texture);
    context->SetVertexShader(kPointVertexFormat);
    context->SetRenderState(gpu::kRsPointSpriteEnable, 1);
    device->DrawPrimitiveUP(gpu::kPtPointList, static_cast<uint32_t>(liveCount), vertices,
                            sizeof(PointVertex));
    // The saved block is asked for stream 0 and the vertex shader only, so this state is switched
    // off by hand.
    context->SetRenderState(gpu::kRsPointSpriteEnable, 0);
    saved.Restore(kStateStream0 | kStateVertexShader);
}

}  // namespace QZ::HGENS

// ---- CFGParticle ----

CFGParticle::~CFGParticle() {
    if (m_textureId != 0) {
        if (ResourceManager* resources = ResourceManager::Get()) resources->Release(m_textureId);
    }
}

void CFGParticle::Init(const WString& name) {
    Instance_Movie::Init(name);
    // The movie is its own event handler, which is how OnUpdate reaches it.
    SetEventHandler(this);
}

bool CFGParticle::Load(const WString& fileName) {
    FileManager* files = FileManager::Get();
    if (!files) return false;
    const FileSource file = files->Open(fileName);
    if (file.IsEmpty() || file.Size() == 0) return false;
    // The system copies what it needs, so the file data may go when this returns.
    return m_system.LoadFromMemory(file.Data(), file.Size());
}

void CFGParticle::SetTexture(const WString& imageName) {
    ResourceManager* resources = ResourceManager::Get();
    // The new texture is loaded before the old one is released, so setting the same image again
    // does not drop its last reference in between. A failed load keeps the old texture.
    const int32_t id = TextureLoader::LoadTexture(imageName, resources, true);
    if (id == 0) return;
    if (m_textureId != 0 && resources) resources->Release(m_textureId);
    m_textureId = id;
}

// With a longest lifetime of 6 s and 2 s asked for, the timer starts at 8; OnUpdate stops emission
// at 6, leaving the last particles time to die. Load the effect first, since its lifetimes are
// read here.
void CFGParticle::SetEmitTime(float seconds) { m_timeLeft = m_system.LongestLifetime() + seconds; }

void CFGParticle::SetActive(bool on) {
    // Switches births only: live particles go on moving and fading. Clearing the accumulator drops
    // any fraction of a particle due.
    m_system.emitting = on;
    m_system.emissionAccumulator = 0.0f;
}

void CFGParticle::Render(const Matrix3& parentWorld, float parentOpacity) {
    if (!m_visible) return;
    if (drawChildren) {
        Instance_Movie::Render(parentWorld, parentOpacity);
    } else {
        GetLocalMatrix();
    }
    const Matrix3 world = WorldMatrix(parentWorld);
    // In local space particles are simulated around the origin and the whole cloud follows the
    // movie. Otherwise they are born at its world position and stay behind when it moves.
    if (localSpace) {
        m_system.SetPosition(0.0f, 0.0f);
    } else {
        const Vector2 origin = Matrix3::TransformPoint(world, Vector2{0.0f, 0.0f});
        m_system.SetPosition(origin.x, origin.y);
    }
    // The vertices were mapped to the screen at the last draw: without a step since, they are
    // rebuilt from the particles rather than mapped twice.
    if (!m_updatedSinceDrawn) m_system.Update(0.0f);
    m_drawnOnce = true;
    if (localSpace) {
        m_system.TransformVertices(world);
        // Cleared only here, because world-space vertices are not altered by drawing and stay
        // valid.
        m_updatedSinceDrawn = false;
    }
    ResourceManager* resources = ResourceManager::Get();
    auto* texture = dynamic_cast<ResourceTexture*>(
        resources && m_textureId ? resources->GetResource(m_textureId) : nullptr);
    m_system.texture = texture ? texture->GetTexture() : nullptr;
    m_system.blendFiltering = m_allowFiltering;
    m_system.Draw();
    // The pointer is not owned, so it is not kept beyond the draw, when the resource could go
    // away.
    m_system.texture = nullptr;
}

void CFGParticle::OnUpdate(const Handle_IMovie& /*movie*/) {
    if (m_drawnOnce) {
        m_system.Update(kStep);
        m_updatedSinceDrawn = true;
    }
    // A timer of 0 means no time limit, so the movie stays until its owner removes it.
    if (m_timeLeft > 0.0f) {
        m_timeLeft -= kStep;
        if (m_timeLeft <= m_system.LongestLifetime()) {
            m_system.emitting = false;
            m_system.emissionAccumulator = 0.0f;
        }
        // Comes last so that no member is touched after the removal.
        if (m_timeLeft <= 0.0f) RemoveFromParent(false);
    }
}
