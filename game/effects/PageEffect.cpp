/*
 * Curls a page over like paper: the page is drawn once into a texture, the texture is laid on a
 * grid of vertices, and the grid is bent anew for each turn position. SetPage makes the capture
 * and hands sizes and textures to BuildGrid, which fixes the texture coordinates; UpdateCurl then
 * rewrites positions and shades alone, and Render draws the grid once per face. A zero front
 * texture or an empty grid means there is nothing to curl, and both UpdateCurl and Render stop on
 * it.
 */
#include "game/effects/PageEffect.h"

#include "engine/render/RenderManager.h"
#include "engine/render/RenderManagerContext.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/SpriteBatch.h"
#include "engine/scene/InstanceImage.h"
#include "engine/ui/UserInterface.h"
#include "game/core/CaptureTargets.h"

#include <algorithm>
#include <cmath>

using namespace ZelvEngine;

GAME_DEFINE_CLASS(CPageEffect, Instance_Movie)

namespace {

void SetCullMode(uint32_t mode) {
    RenderManager* render = RenderManager::Instance();
    if (CRenderManagerContext* context = render ? render->GetContext() : nullptr)
        context->SetRenderState(gpu::kRsCullMode, mode);
}

}  // namespace

bool CPageEffect::RenderPageToImage(const Handle_IMovie& image, const Handle_IMovie& page) {
    RenderManager* render = RenderManager::Instance();
    if (!render) return false;
    // A reference to the shared holder, so creating or resetting the target here changes it for
    // its other users too.
    std::unique_ptr<RenderTarget>& target = PageCaptureTarget();
    if (!target) target = std::make_unique<RenderTarget>();
    if (!target->Resize(kCaptureSize, kCaptureSize)) {
        target.reset();
        return false;
    }
    const Matrix3 identity = Matrix3::Identity();
    if (!render->RenderToTarget(target.get(), page, &identity)) return false;
    target->CopyToImage(image);
    return true;
}

// The old grid and textures are cleared first, so each early return leaves an effect that draws
// nothing.
void CPageEffect::SetPage(const Handle_IMovie& page) {
    vertices.clear();
    rows = columns = 0;
    m_page = page;
    m_frontTexture = m_backTexture = 0;
    Instance_Base* live = page.Get();
    if (!live) return;
    const float regX = live->GetRegistrationX();
    const float regY = live->GetRegistrationY();
    const float width = live->GetWidth();
    const float height = live->GetHeight();
    // The page is centred on its origin: its top-left corner goes to the capture's.
    live->SetRegistrationPoint(-width / 2.0f, -height / 2.0f);
    const Handle_IMovie front = CreateInstance(u"texture1024.png", u"renderTexture1");
    const Handle_IMovie back = CreateInstance(u"listok.png", u"renderTexture2");
    SetCullMode(gpu::kCullNone);

    UserInterface* ui = UserInterface::Instance();
    const int32_t screenW = ui ? ui->GetScreenWidth() : 0;
    const int32_t screenH = ui ? ui->GetScreenHeight() : 0;
    // Nothing of the page may be culled as off screen while it is drawn into the capture.
    if (ui) ui->SetSize(3000, 3000);
    // Screen size and registration point are put back before the result is looked at, so a failed
    // capture leaves neither changed.
    const bool captured = AsImage(front.Get()) && RenderPageToImage(front, page);
    if (ui) ui->SetSize(screenW, screenH);
    live->SetRegistrationPoint(regX, regY);
    if (!captured) return;

    // Not null here, since the capture needed it. A missing paper image just gives texture 0.
    Instance_Image* frontImage = AsImage(front.Get());
    Instance_Image* backImage = AsImage(back.Get());
    frontImage->SetVisible(false);
    if (backImage) backImage->SetVisible(false);
    BuildGrid(width, height, frontImage->GetTexture(), backImage ? backImage->GetTexture() : 0);
}

void CPageEffect::BuildGrid(float width, float height, int32_t frontTexture, int32_t backTexture) {
    m_left = m_top = 0.0f;
    m_right = width;
    m_bottom = height;
    m_frontTexture = frontTexture;
    m_backTexture = backTexture;
    columns = kColumns;
    rows = kRows;
    stepX = 1.0f / static_cast<float>(kColumns - 1);
    stepY = 1.0f / static_cast<float>(kRows - 1);
    originU = originV = 0.0f;
    // The page fills only part of the square capture, so the texture coordinates stop where it
    // ends: a page 512 wide has scale 512 / 1024 = 0.5, and column 15 gets u = 15 * (1 / 15) * 0.5
    // = 0.5.
    m_frontScaleX = m_backScaleX = width / static_cast<float>(kCaptureSize);
    m_frontScaleY = m_backScaleY = height / static_cast<float>(kCaptureSize);
    vertices.assign(static_cast<size_t>(kColumns * kRows), GridVertex{0.0f, 0.0f, 0.0f, 0.0f, 0xFFFFFFFFu});
    for (int32_t b = 0; b < kRows; ++b)
        for (int32_t a = 0; a < kColumns; ++a) {
            GridVertex& v = At(b, a);
            v.u = static_cast<float>(a) * stepX * m_frontScaleX;
            v.v = static_cast<float>(b) * stepY * m_frontScaleY;
        }
    // The positions are still zero; bending at t = 0 lays them out flat. The front texture must be
    // set by now, or UpdateCurl refuses.
    UpdateCurl(0.0f);
}

bool CPageEffect::UpdateCurl(float t) {
    if (m_frontTexture == 0 || vertices.empty()) return false;
    t = std::clamp(t, 0.0f, 1.0f);
    const double W = m_right - m_left;
    const double H = m_bottom - m_top;
    // Worked in double: in float cos(pi / 2) is slightly negative and would flip the corner.
    const double gx = (1.0 - t) * std::sin(0.5) + t * 1.0;
    const double gy = (1.0 - t) * std::cos(0.5) + t * 0.0;
    const double len = std::sqrt(gx * gx + gy * gy);
    // (dx, dy) is the unit direction across the fold line, towards the part being lifted; (nx, ny)
    // runs along the line.
    const double dx = gx / len, dy = gy / len;
    const double nx = -dy, ny = dx;
    // The corner farthest in that direction. At t = 0 the line passes through it and nothing lies
    // past it; at t = 1 the line has moved back by W to the left edge, and the whole page is
    // mirrored over.
    const double kx = dx < 0.0 ? -W / 2.0 : W / 2.0;
    const double ky = dy < 0.0 ? -H / 2.0 : H / 2.0;
    const double px = kx - dx * t * W;
    const double py = ky - dy * t * W;
    // Shrinks to 0 at t = 1. No vertex with dist >= 0 then enters the curl branch, which divides
    // by curl.
    const double curl = std::min(px + W / 2.0, static_cast<double>(kCurlLimit));
    const double s = std::sqrt(1.0 - t);
    constexpr double kPi = 3.14159265358979323846;
    for (int32_t b = 0; b < kRows; ++b)
        for (int32_t a = 0; a < kColumns; ++a) {
            GridVertex& out = At(b, a);
            const double vx = static_cast<double>(a) / (kColumns - 1) * W - W / 2.0;
            const double vy = static_cast<double>(b) / (kRows - 1) * H - H / 2.0;
            const double dist = (vx - px) * dx + (vy - py) * dy;
            double x = vx, y = vy;
            uint32_t colour = 0xFFFFFFFFu;
            if (dist >= 0.0) {
                // Splits the vertex into its foot (fx, fy) on the fold line and its distance from
                // it; only the distance is bent.
                const double along = (vx - px) * nx + (vy - py) * ny;
                const double fx = px + nx * along, fy = py + ny * along;
                if (dist < curl) {
                    // A strip of length curl is wound over half a circle of radius curl / pi,
                    // flattened by s. With curl = 100 pi and t = 0.75, s is 0.5: the middle (dist
                    // = 50 pi) gets k = 0.5, lies 50 units past the line and has grey 255 * (1 -
                    // 0.99 * 0.25) = 191.
                    const double k = std::sin(kPi * dist / curl) * s;
                    x = fx + dx * (k * curl / kPi);
                    y = fy + dy * (k * curl / kPi);
                    const auto grey = static_cast<uint32_t>(255.0 * (1.0 - 0.99 * k * k));
                    colour = 0xFF000000u | grey << 16 | grey << 8 | grey;
                } else {
                    // The roll has used up its length; the rest runs back from the line, mirrored.
                    x = fx - dx * (dist - curl);
                    y = fy - dy * (dist - curl);
                }
            }
            // The rotation stays (cos 0, sin 0): the page is never turned as a whole.
            out.x = static_cast<float>(x);
            out.y = static_cast<float>(y);
            out.color = colour;
        }
    return true;
}

void CPageEffect::Render(const Matrix3& parentWorld, float parentOpacity) {
    if (!m_visible || m_frontTexture == 0 || vertices.empty()) return;
    Instance_Movie::Render(parentWorld, parentOpacity);
    RenderManager* render = RenderManager::Instance();
    SpriteBatch* batch = render ? render->GetSpriteBatch() : nullptr;
    if (!batch) return;
    const Matrix3 world = WorldMatrix(parentWorld);
    // Queued sprites must go out before the cull mode changes, here and after each pass, or they
    // would be drawn with the wrong faces removed.
    batch->Flush();
    // Front: the cells still lying flat turn clockwise on screen.
    SetCullMode(gpu::kCullCcw);
    Draw(world, m_frontTexture, m_renderFlags, true);
    batch->Flush();
    // Back: the cells folded over are mirrored and show the paper.
    SetCullMode(gpu::kCullCw);
    if (m_backTexture != 0) Draw(world, m_backTexture, m_renderFlags, true);
    batch->Flush();
    SetCullMode(gpu::kCullNone);
}
