#include "engine/render/DistortionMesh.h"

#include "engine/render/RenderManager.h"
#include "engine/render/SpriteBatch.h"

namespace ZelvEngine {

void Distortion_Mesh::Init(const TextureRect& rect, int32_t columnCount, int32_t rowCount) {
    updater = nullptr;
    originU = rect.u0;
    originV = rect.v0;
    vertices.clear();
    // A single row or column would divide by zero; no row or column at all has no grid.
    if (columnCount < 2 || rowCount < 2) {
        rows = columns = 0;
        stepX = stepY = 0.0f;
        return;
    }
    rows = rowCount;
    columns = columnCount;
    stepX = 1.0f / float(columns - 1);
    stepY = 1.0f / float(rows - 1);
    vertices.resize(size_t(rows) * size_t(columns));
    for (int32_t i = 0; i < rows; ++i)
        for (int32_t j = 0; j < columns; ++j) {
            GridVertex& v = At(i, j);
            v.x = float(j) * stepX - 0.5f;
            v.y = float(i) * stepY - 0.5f;
            v.u = (rect.u0 + float(j) * stepX) * (rect.u1 - rect.u0);
            v.v = (rect.v0 + float(i) * stepY) * (rect.v1 - rect.v0);
            v.color = 0xFFFFFFFFu;
        }
}

void Distortion_Mesh::Draw(const Matrix3& matrix, int32_t textureId, uint32_t blendFlags, bool smooth) const {
    RenderManager* render = RenderManager::Instance();
    SpriteBatch* batch = render ? render->GetSpriteBatch() : nullptr;
    if (!batch || IsEmpty()) return;
    for (int32_t i = 1; i < rows; ++i)
        for (int32_t j = 1; j < columns; ++j) {
            const GridVertex* corner[4] = {&At(i - 1, j - 1), &At(i - 1, j), &At(i, j), &At(i, j - 1)};
            Vector2 positions[4], uvs[4];
            uint32_t colors[4];
            for (int k = 0; k < 4; ++k) {
                positions[k] = {corner[k]->x, corner[k]->y};
                uvs[k] = {corner[k]->u, corner[k]->v};
                colors[k] = corner[k]->color;
            }
            batch->AddColoredQuad(positions, matrix, uvs, textureId, colors, blendFlags, smooth);
        }
}

}  // namespace ZelvEngine
