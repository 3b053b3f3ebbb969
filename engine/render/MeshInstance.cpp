#include "engine/render/MeshInstance.h"

#include "engine/render/DynamicBuffers.h"
#include "engine/render/Md5Mesh.h"
#include "engine/render/RenderManager.h"
#include "engine/render/RenderManagerContext.h"
#include "engine/render/ResourceTexture.h"
#include "engine/render/SpriteBatch.h"
#include "engine/render/TextureLoader.h"

#include <algorithm>
#include <cstring>

namespace ZelvEngine {

namespace {

constexpr float kDegrees = 0.017453292f;

gpu::Matrix ToDevice(const Matrix4& m) {
    gpu::Matrix out;
    std::memcpy(out.m, m.m, sizeof out.m);
    return out;
}

gpu::Texture* TextureOf(int32_t id) {
    ResourceManager* manager = ResourceManager::Get();
    if (!manager || id == 0) return nullptr;
    auto* texture = dynamic_cast<ResourceTexture*>(manager->GetResource(id));
    return texture ? texture->GetTexture() : nullptr;
}

}  // namespace

Matrix4 MeshRotation(float angleZ, float angleY, float angleX) {
    const Quaternion qz = Quaternion::FromMatrix(Matrix3::FromAxisAngle({0.0f, 0.0f, 1.0f}, angleZ));
    const Quaternion qy = Quaternion::FromMatrix(Matrix3::FromAxisAngle({0.0f, 1.0f, 0.0f}, angleY));
    const Quaternion qx = Quaternion::FromMatrix(Matrix3::FromAxisAngle({1.0f, 0.0f, 0.0f}, angleX));
    const Quaternion q = Quaternion::Multiply(qz, Quaternion::Multiply(qy, qx));
    Matrix4 r;
    r.SetIdentity();
    q.ToMatrix(r);
    return r;
}

MeshInstance::MeshInstance(int32_t resourceId, MeshSet* set) : m_set(set), m_resourceId(resourceId) {
    ResourceManager* manager = ResourceManager::Get();
    auto* resource = manager ? dynamic_cast<ResourceMesh*>(manager->GetResource(resourceId, true)) : nullptr;
    m_model = resource ? resource->GetModel() : nullptr;
    if (!m_model || m_model->meshes.empty()) return;
    for (const Md5Mesh& mesh : m_model->meshes) {
        m_vertexCount += uint32_t(mesh.vertices.size());
        m_indexCount += uint32_t(mesh.triangles.size() * 3);
        // A mesh without a shader has no texture to look for.
        m_textures.push_back(mesh.shader.empty() ? 0
                                                 : TextureLoader::LoadTexture(mesh.shader, manager, false));
    }
    m_drawTextures = m_textures;
    BuildBuffers();
}

MeshInstance::~MeshInstance() {
    ReleaseBuffers();
    if (ResourceManager* manager = ResourceManager::Get()) {
        for (int32_t id : m_textures)
            if (id) manager->Release(id);
        manager->Release(m_resourceId);
    }
    if (m_set) {
        auto& list = m_set->m_instances;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

void MeshInstance::SetOrientation(float distance, float angleZ, float angleY, float angleX) {
    m_target = {0.0f, 0.0f, 0.0f};
    const Matrix4 r = MeshRotation(angleZ * kDegrees, angleY * kDegrees, angleX * kDegrees);
    const Vector4 eye = Vector4::Transform({1.0f, 0.0f, 0.0f, 1.0f}, r);
    const Vector4 up = Vector4::Transform({0.0f, 0.0f, 1.0f, 1.0f}, r);
    m_eye = {eye.x / eye.w * distance, eye.y / eye.w * distance, eye.z / eye.w * distance};
    m_up = {up.x / up.w, up.y / up.w, up.z / up.w};
}

void MeshInstance::SetPosition(const Vector3& point) {
    m_eye = {m_eye.x + point.x - m_target.x, m_eye.y + point.y - m_target.y, m_eye.z + point.z - m_target.z};
    m_target = point;
}

void MeshInstance::ReleaseBuffers() {
    delete m_vertexBuffer;
    m_vertexBuffer = nullptr;
    delete m_indexBuffer;
    m_indexBuffer = nullptr;
}

void MeshInstance::BuildBuffers() {
    ReleaseBuffers();
    RenderManager* render = RenderManager::Instance();
    if (!render || !render->GetDevice() || !m_model || m_vertexCount == 0 || m_indexCount == 0) return;
    m_vertexBuffer = render->CreateVertexBuffer(m_vertexCount, sizeof(MeshVertex), kMeshVertexFormat);
    m_indexBuffer = render->CreateIndexBuffer(m_indexCount);
    if (!m_vertexBuffer->GetDeviceBuffer() || !m_indexBuffer->GetDeviceBuffer() || !Fill(true, true))
        ReleaseBuffers();
}

bool MeshInstance::Fill(bool withNormals, bool withIndices) {
    void* vertexData = nullptr;
    void* indexData = nullptr;
    if (!m_vertexBuffer->Lock(&vertexData, false)) return false;
    if (withIndices && !m_indexBuffer->Lock(&indexData, false)) {
        m_vertexBuffer->Unlock();
        return false;
    }
    auto* vertices = static_cast<MeshVertex*>(vertexData);
    auto* indices = static_cast<uint16_t*>(indexData);
    for (const Md5Mesh& mesh : m_model->meshes) {
        const std::vector<Vector3> positions = SkinMd5Mesh(*m_model, mesh);
        for (size_t i = 0; i < positions.size(); ++i) {
            MeshVertex& out = vertices[i];
            out.x = positions[i].x, out.y = -positions[i].y, out.z = positions[i].z;
            if (withNormals) out.nx = 0.0f, out.ny = 0.0f, out.nz = 1.0f;
            out.u = mesh.vertices[i].u;
            out.v = 1.0f - mesh.vertices[i].v;
        }
        for (const Md5Triangle& t : mesh.triangles) {
            if (withIndices) {
                *indices++ = uint16_t(t.index[2]);
                *indices++ = uint16_t(t.index[1]);
                *indices++ = uint16_t(t.index[0]);
            }
            if (!withNormals) continue;
            MeshVertex& a = vertices[t.index[0]];
            MeshVertex& b = vertices[t.index[1]];
            MeshVertex& c = vertices[t.index[2]];
            const Vector3 n =
                Vector3::Cross({a.x - c.x, a.y - c.y, a.z - c.z}, {a.x - b.x, a.y - b.y, a.z - b.z});
            for (MeshVertex* v : {&a, &b, &c}) v->nx += n.x, v->ny += n.y, v->nz += n.z;
        }
        if (withNormals)
            for (size_t i = 0; i < positions.size(); ++i) {
                const Vector3 n = Vector3::Normalize({vertices[i].nx, vertices[i].ny, vertices[i].nz});
                vertices[i].nx = n.x, vertices[i].ny = n.y, vertices[i].nz = n.z;
            }
        vertices += positions.size();
    }
    m_vertexBuffer->Unlock();
    if (withIndices) m_indexBuffer->Unlock();
    return true;
}

bool MeshInstance::Draw(float aspect) {
    if (!m_model) return false;
    RenderManager* render = RenderManager::Instance();
    if (!render || !render->GetDevice() || !render->GetContext() || !HasBuffers()) return false;
    gpu::Device* device = render->GetDevice();
    CRenderManagerContext* context = render->GetContext();
    if (SpriteBatch* batch = render->GetSpriteBatch()) {
        batch->Flush();
        batch->SetBlendMode(Alpha, true, true);
    }
    // Positions again (the light list is always empty, so the normals stay).
    if (!Fill(false, false)) return false;

    Matrix4 world = MeshRotation(rotationZ, rotationY, rotationX);
    world.m[3][0] = worldPosition.x, world.m[3][1] = worldPosition.y, world.m[3][2] = worldPosition.z;
    const gpu::Matrix w = ToDevice(world);
    const gpu::Matrix v = ToDevice(Matrix4::LookAt(m_target, m_eye, m_up));
    const gpu::Matrix p = ToDevice(Matrix4::PerspectiveFov(fieldOfView, aspect, 1.0f, 1500.0f));
    device->SetTransform(gpu::kTsWorld, &w);
    device->SetTransform(gpu::kTsView, &v);
    device->SetTransform(gpu::kTsProjection, &p);

    DeviceStateBlock saved;
    saved.Save(kStateTexture0 | kStateDepthStates);
    m_vertexBuffer->Bind(*context, 0);
    m_indexBuffer->Bind(*context);
    context->SetRenderState(gpu::kRsZEnable, 1);
    context->SetRenderState(gpu::kRsZWriteEnable, 1);
    context->SetRenderState(gpu::kRsZFunc, gpu::kCmpLess);

    uint32_t verticesBefore = 0, trianglesBefore = 0;
    for (size_t m = 0; m < m_model->meshes.size(); ++m) {
        const Md5Mesh& mesh = m_model->meshes[m];
        context->SetTexture(0, TextureOf(m < m_drawTextures.size() ? m_drawTextures[m] : 0));
        // The base vertex goes straight to the device; the cache only knows base 0.
        device->SetIndices(m_indexBuffer->GetDeviceBuffer(), verticesBefore);
        if (!mesh.triangles.empty())
            device->DrawIndexedPrimitive(gpu::kPtTriangleList, 0, uint32_t(mesh.vertices.size()),
                                         trianglesBefore * 3, uint32_t(mesh.triangles.size()));
        device->SetIndices(m_indexBuffer->GetDeviceBuffer(), 0);
        context->SetTexture(0, nullptr);
        verticesBefore += uint32_t(mesh.vertices.size());
        trianglesBefore += uint32_t(mesh.triangles.size());
    }
    context->ForgetIndices();
    saved.Restore(kStateTexture0 | kStateDepthStates);
    return true;
}

MeshSet& MeshSet::Instance() {
    static MeshSet set;
    return set;
}

MeshInstance* MeshSet::CreateInstance(const WString& fileName) {
    const int32_t id = ResourceMesh::GetOrCreate(fileName);
    if (!id) return nullptr;
    auto* instance = new MeshInstance(id, this);
    m_instances.push_back(instance);
    return instance;
}

void MeshSet::ReleaseBuffers() {
    for (MeshInstance* instance : m_instances) instance->ReleaseBuffers();
}

void MeshSet::RebuildBuffers() {
    for (MeshInstance* instance : m_instances) instance->BuildBuffers();
}

}  // namespace ZelvEngine
