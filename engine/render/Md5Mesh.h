#pragma once
// Static 3-D models from MD5 mesh text files (".md5mesh", version 10): joints in their bind
// pose and meshes whose vertices are weighted joint-space positions. ResourceMesh loads a file
// once through the file manager and keeps it in the resource manager under name + "_mesh".
//
// The parser is line based and bounded: every index must lie inside the count its block
// declared, counts cannot exceed what the remaining bytes could describe, names must fit their
// records and lines must be shorter than 512 characters. Anything else fails the whole load.

#include "engine/core/EngineString.h"
#include "engine/core/Math.h"
#include "engine/core/ResourceManager.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace ZelvEngine {

struct Md5Joint {
    char name[64] = {};  // as read, quotes included
    int32_t parent = 0;
    Vector3 position;
    Quaternion orientation{0.0f, 0.0f, 0.0f, 0.0f};
};

struct Md5Vertex {
    float u = 0.0f, v = 0.0f;
    int32_t firstWeight = 0;
    int32_t weightCount = 0;
};

struct Md5Triangle {
    int32_t index[3] = {0, 0, 0};
};

struct Md5Weight {
    int32_t joint = 0;
    float bias = 0.0f;
    Vector3 position;
};

struct Md5Mesh {
    std::vector<Md5Vertex> vertices;
    std::vector<Md5Triangle> triangles;
    std::vector<Md5Weight> weights;
    WString shader;  // at most 255 characters
};

struct Md5Model {
    std::vector<Md5Joint> joints;
    std::vector<Md5Mesh> meshes;
};

// Meshes index their vertices with 16 bits.
constexpr size_t kMd5MaxVertices = 65535;

// Parses the text of a whole file. False for a version other than 10, a line of 512 or more
// characters, an index or count out of bounds or an over-long name; out is then unspecified.
bool ParseMd5Mesh(const uint8_t* data, size_t size, Md5Model& out);
// Reads the file through the file manager and parses it; false for a missing file too.
bool LoadMd5Mesh(const WString& fileName, Md5Model& out);

// Positions of a mesh in its bind pose: for each vertex the sum over its weights of (joint
// position + weight position rotated by the joint's orientation) times the bias.
std::vector<Vector3> SkinMd5Mesh(const Md5Model& model, const Md5Mesh& mesh);

class ResourceMesh final : public ResourceBase {
public:
    static constexpr uint32_t kTimeout = 61453;

    explicit ResourceMesh(WString fileName);
    ~ResourceMesh() override = default;

    // The id of the mesh resource of a file name: a known one is loaded if needed and gets one
    // more reference; a new one is registered (and so loaded). 0 when there is no resource
    // manager or the file cannot be loaded.
    static int32_t GetOrCreate(const WString& fileName);

    uint32_t GetMemorySize() const override { return 0; }
    bool IsLoaded() const override { return m_model != nullptr; }
    uint32_t GetTimeout() const override { return kTimeout; }
    bool IsTimed() const override { return false; }
    void Unload() override { m_model.reset(); }
    bool Load() override;

    Md5Model* GetModel() const { return m_model.get(); }
    const WString& FileName() const { return m_fileName; }

private:
    std::unique_ptr<Md5Model> m_model;
    WString m_fileName;
};

}  // namespace ZelvEngine
