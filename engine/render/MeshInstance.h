#pragma once
// A static 3-D model shown inside a 2-D image: MeshInstance places one MD5 model in a small
// scene of its own (camera on a sphere around the target, field of view, world rotation and
// position) with its own pooled vertex and index buffers, and draws it depth-tested into the
// render target that is set (an image instance's). MeshSet creates and tracks every instance so
// that the renderer can delete their buffers on a lost device and build them again after.
//
// Main thread only.

#include "engine/core/EngineString.h"
#include "engine/core/Math.h"

#include <cstdint>
#include <vector>

namespace ZelvEngine {

class CDynamicVertexBuffer;
class CDynamicIndexBuffer;
class MeshSet;
struct Md5Model;

// Vertex of the mesh buffers (format 0x112: position, normal, one coordinate pair).
struct MeshVertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};
static_assert(sizeof(MeshVertex) == 32);
constexpr uint32_t kMeshVertexFormat = 0x112;

class MeshInstance {
public:
    // resourceId: a loaded mesh resource whose reference the instance takes over. Loads one
    // texture per mesh by its shader name and builds the buffers.
    MeshInstance(int32_t resourceId, MeshSet* set);
    // Deletes the buffers, releases the textures and the mesh resource, leaves the set.
    ~MeshInstance();
    MeshInstance(const MeshInstance&) = delete;
    MeshInstance& operator=(const MeshInstance&) = delete;

    // Puts the camera at `distance` from the origin, looking at it, with the direction and up
    // vector of the rotation about z, then y, then x (degrees).
    void SetOrientation(float distance, float angleZ, float angleY, float angleX);
    // Moves target and eye together: the camera keeps its distance and direction.
    void SetPosition(const Vector3& point);

    // Deletes old buffers and makes and fills new ones. Without a device nothing is made.
    void BuildBuffers();
    void ReleaseBuffers();
    bool HasBuffers() const { return m_vertexBuffer && m_indexBuffer; }
    CDynamicVertexBuffer* GetVertexBuffer() const { return m_vertexBuffer; }
    CDynamicIndexBuffer* GetIndexBuffer() const { return m_indexBuffer; }

    // Draws the model into the current target with aspect = width / height. False without a
    // model or buffers.
    bool Draw(float aspect);
    // Mesh instances cannot be picked.
    bool HitTest(float /*aspect*/, const Vector2& /*point*/) const { return false; }

    const Vector3& Eye() const { return m_eye; }
    const Vector3& Up() const { return m_up; }
    const Vector3& Target() const { return m_target; }
    int32_t ResourceId() const { return m_resourceId; }
    const Md5Model* Model() const { return m_model; }
    // The model's vertices, whose texture coordinates the game rewrites (BuildBuffers then
    // takes them). The model is the resource's, shared by every instance of the file.
    Md5Model* EditModel() { return m_model; }
    uint32_t VertexCount() const { return m_vertexCount; }
    uint32_t IndexCount() const { return m_indexCount; }
    // One texture resource per mesh as loaded (0: none).
    const std::vector<int32_t>& TextureIds() const { return m_textures; }
    // The texture each mesh draws with: the loaded one until the game sets another (not held:
    // its owner keeps it alive while the mesh shows it). Out-of-range meshes are ignored.
    int32_t GetMeshTexture(size_t mesh) const {
        return mesh < m_drawTextures.size() ? m_drawTextures[mesh] : 0;
    }
    void SetMeshTexture(size_t mesh, int32_t textureId) {
        if (mesh < m_drawTextures.size()) m_drawTextures[mesh] = textureId;
    }

    float fieldOfView = 75.0f;
    Vector3 worldPosition;
    float rotationZ = 0.0f, rotationY = 0.0f, rotationX = 0.0f;  // radians

private:
    // Writes every mesh's skinned vertices (and with normals, their face normals) and indices.
    bool Fill(bool withNormals, bool withIndices);

    Vector3 m_eye{0.0f, 0.0f, 1.0f};
    Vector3 m_up{0.0f, 1.0f, 0.0f};
    Vector3 m_target{0.0f, 0.0f, 0.0f};
    Md5Model* m_model = nullptr;                     // the resource's
    CDynamicVertexBuffer* m_vertexBuffer = nullptr;  // owned; in the renderer's pool
    uint32_t m_vertexCount = 0;
    CDynamicIndexBuffer* m_indexBuffer = nullptr;  // owned
    uint32_t m_indexCount = 0;
    std::vector<int32_t> m_textures;      // one texture resource per mesh (0: none), one reference each
    std::vector<int32_t> m_drawTextures;  // in use; not held
    MeshSet* m_set;                       // not owned
    int32_t m_resourceId;
};

class MeshSet {
public:
    static MeshSet& Instance();

    // A new instance of the file's model, or null when the file cannot be loaded. The caller
    // owns (and deletes) it.
    MeshInstance* CreateInstance(const WString& fileName);
    // Device loss: every instance's buffers go; restore builds them again.
    void ReleaseBuffers();
    void RebuildBuffers();

    const std::vector<MeshInstance*>& Instances() const { return m_instances; }

private:
    friend class MeshInstance;
    std::vector<MeshInstance*> m_instances;  // not owned
};

// The rotation of MeshInstance::SetOrientation (radians about z, y and x) as a 4 x 4 matrix.
Matrix4 MeshRotation(float angleZ, float angleY, float angleX);

}  // namespace ZelvEngine
