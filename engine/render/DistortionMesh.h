#pragma once
// A grid of textured, coloured vertices drawn through the sprite batch as one coloured quad per
// grid cell. Owners (the game's deform effects) derive from it, call Init once, then move the
// vertices, change their texture coordinates and colours between frames and call Draw.
//
// Positions live in the unit square centred on the origin, like the sprite batch's image quads,
// so the matrix given to Draw maps the grid onto the screen.

#include "engine/core/Math.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ZelvEngine {

struct GridVertex {
    float x, y, u, v;
    uint32_t color;  // ARGB
};
static_assert(sizeof(GridVertex) == 20);

class Distortion_Mesh;

// Called with the mesh before each draw by the image that shows it.
class IDistortionUpdater {
public:
    virtual void Update(Distortion_Mesh& mesh) = 0;

protected:
    ~IDistortionUpdater() = default;
};

struct TextureRect {
    float u0 = 0.0f, v0 = 0.0f, u1 = 1.0f, v1 = 1.0f;
};

class Distortion_Mesh {
public:
    // An image owns the grid it draws and deletes it as this base; owners derive from it.
    virtual ~Distortion_Mesh() = default;

    // Counts below 2 in either direction make an empty grid that draws nothing. Vertex (row i,
    // column j): x = j / (columns - 1) - 0.5, y = i / (rows - 1) - 0.5,
    // u = (u0 + j / (columns - 1)) * (u1 - u0), v = (v0 + i / (rows - 1)) * (v1 - v0), white.
    // The origin is added before scaling, as the effects expect. Clears the updater.
    void Init(const TextureRect& textureRect, int32_t columns, int32_t rows);
    void Init(float u0, float v0, float u1, float v1, int32_t gridColumns, int32_t gridRows) {
        Init(TextureRect{u0, v0, u1, v1}, gridColumns, gridRows);
    }
    // One coloured quad per cell, corners (i-1, j-1), (i-1, j), (i, j), (i, j-1), mapped by matrix.
    // Nothing without a sprite batch or with an empty grid.
    void Draw(const Matrix3& matrix, int32_t textureId, uint32_t blendFlags, bool smooth) const;

    GridVertex& At(int32_t row, int32_t column) {
        return vertices[size_t(row) * size_t(columns) + size_t(column)];
    }
    const GridVertex& At(int32_t row, int32_t column) const {
        return vertices[size_t(row) * size_t(columns) + size_t(column)];
    }
    bool IsEmpty() const { return vertices.empty(); }

    int32_t rows = 0;
    int32_t columns = 0;
    float stepX = 0.0f;
    float stepY = 0.0f;
    float originU = 0.0f;
    float originV = 0.0f;
    std::vector<GridVertex> vertices;       // row by row
    IDistortionUpdater* updater = nullptr;  // not owned
};

}  // namespace ZelvEngine
