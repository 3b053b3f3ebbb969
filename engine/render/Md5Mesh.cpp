#include "engine/render/Md5Mesh.h"

#include "engine/files/FileManager.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace ZelvEngine {

namespace {

constexpr size_t kLineBuffer = 512;

// Walks the text line by line; a line is cut at '\n' (a trailing '\r' is kept, sscanf treats
// it as white space).
class LineReader {
public:
    LineReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    // False at the end of the text; tooLong when the next line does not fit the buffer.
    bool Next(char (&line)[kLineBuffer], bool& tooLong) {
        tooLong = false;
        if (m_pos >= m_size) return false;
        size_t end = m_pos;
        while (end < m_size && m_data[end] != '\n') ++end;
        const size_t length = end - m_pos;
        if (length >= kLineBuffer) {
            tooLong = true;
            return true;
        }
        std::memcpy(line, m_data + m_pos, length);
        line[length] = '\0';
        m_pos = end < m_size ? end + 1 : end;
        return true;
    }
    size_t Remaining() const { return m_size - m_pos; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// A declared count: non-positive counts allocate nothing; every record needs a line of its
// own, so a count above the bytes left cannot be honest.
bool AcceptCount(int32_t count, const LineReader& reader) {
    return count <= 0 || size_t(count) <= reader.Remaining();
}

bool InRange(int32_t index, size_t count) { return index >= 0 && size_t(index) < count; }

bool ParseJointLine(const char* line, Md5Joint& joint, bool& nameTooLong) {
    char name[66] = {};
    int32_t parent = 0;
    float px, py, pz, qx, qy, qz;
    nameTooLong = false;
    if (std::sscanf(line, "%65s %d ( %f %f %f ) ( %f %f %f )", name, &parent, &px, &py, &pz, &qx, &qy, &qz) !=
        8)
        return false;
    if (std::strlen(name) >= sizeof joint.name) {
        nameTooLong = true;
        return false;
    }
    std::memcpy(joint.name, name, sizeof joint.name);
    joint.parent = parent;
    joint.position = {px, py, pz};
    const float t = 1.0f - qx * qx - qy * qy - qz * qz;
    joint.orientation = {qx, qy, qz, t < 0.0f ? 0.0f : -std::sqrt(t)};
    return true;
}

// The mesh block's lines up to the closing brace; false for a bad index, count or name.
bool ParseMeshBlock(LineReader& reader, Md5Mesh& mesh) {
    char line[kLineBuffer];
    bool tooLong = false;
    while (reader.Next(line, tooLong)) {
        if (tooLong) return false;
        if (line[0] == '}') break;
        int32_t count = 0, index = 0;
        if (std::strstr(line, "shader ")) {
            mesh.shader.clear();
            const char* open = std::strchr(line, '"');
            const char* close = open ? std::strchr(open + 1, '"') : nullptr;
            if (close) {
                if (close - open - 1 >= 256) return false;
                for (const char* c = open + 1; c < close; ++c) mesh.shader.push_back(char16_t(uint8_t(*c)));
            }
        } else if (std::sscanf(line, " numverts %d", &count) == 1) {
            if (!AcceptCount(count, reader) || size_t(count > 0 ? count : 0) > kMd5MaxVertices) return false;
            mesh.vertices.assign(count > 0 ? size_t(count) : 0, Md5Vertex{});
        } else if (std::sscanf(line, " numtris %d", &count) == 1) {
            if (!AcceptCount(count, reader)) return false;
            mesh.triangles.assign(count > 0 ? size_t(count) : 0, Md5Triangle{});
        } else if (std::sscanf(line, " numweights %d", &count) == 1) {
            if (!AcceptCount(count, reader)) return false;
            mesh.weights.assign(count > 0 ? size_t(count) : 0, Md5Weight{});
        } else {
            Md5Vertex v;
            Md5Triangle t;
            Md5Weight w;
            if (std::sscanf(line, " vert %d ( %f %f ) %d %d", &index, &v.u, &v.v, &v.firstWeight,
                            &v.weightCount) == 5) {
                if (!InRange(index, mesh.vertices.size())) return false;
                mesh.vertices[size_t(index)] = v;
            } else if (std::sscanf(line, " tri %d %d %d %d", &index, &t.index[0], &t.index[1], &t.index[2]) ==
                       4) {
                if (!InRange(index, mesh.triangles.size())) return false;
                mesh.triangles[size_t(index)] = t;
            } else if (std::sscanf(line, " weight %d %d %f ( %f %f %f )", &index, &w.joint, &w.bias,
                                   &w.position.x, &w.position.y, &w.position.z) == 6) {
                if (!InRange(index, mesh.weights.size())) return false;
                mesh.weights[size_t(index)] = w;
            }
        }
    }
    return !tooLong;
}

// What the lines said of each other: weights inside the mesh, joints inside the model,
// triangle corners inside the mesh.
bool CrossCheck(const Md5Model& model) {
    for (const Md5Mesh& mesh : model.meshes) {
        for (const Md5Vertex& v : mesh.vertices) {
            if (v.firstWeight < 0 || v.weightCount < 0 ||
                int64_t(v.firstWeight) + v.weightCount > int64_t(mesh.weights.size()))
                return false;
        }
        for (const Md5Weight& w : mesh.weights)
            if (!InRange(w.joint, model.joints.size())) return false;
        for (const Md5Triangle& t : mesh.triangles)
            for (int32_t i : t.index)
                if (!InRange(i, mesh.vertices.size())) return false;
    }
    return true;
}

}  // namespace

bool ParseMd5Mesh(const uint8_t* data, size_t size, Md5Model& out) {
    out = Md5Model{};
    if (!data && size) return false;
    LineReader reader(data, size);
    char line[kLineBuffer];
    bool tooLong = false;
    size_t meshesSeen = 0;
    while (reader.Next(line, tooLong)) {
        if (tooLong) return false;
        int32_t value = 0;
        if (std::sscanf(line, " MD5Version %d", &value) == 1) {
            if (value != 10) return false;
        } else if (std::sscanf(line, " numJoints %d", &value) == 1) {
            if (!AcceptCount(value, reader)) return false;
            out.joints.assign(value > 0 ? size_t(value) : 0, Md5Joint{});
        } else if (std::sscanf(line, " numMeshes %d", &value) == 1) {
            if (!AcceptCount(value, reader)) return false;
            out.meshes.assign(value > 0 ? size_t(value) : 0, Md5Mesh{});
            meshesSeen = 0;
        } else if (std::strncmp(line, "joints {", 8) == 0) {
            // Each of the next joint-count lines is one joint, whether it reads or not.
            for (Md5Joint& joint : out.joints) {
                if (!reader.Next(line, tooLong)) break;
                if (tooLong) return false;
                bool nameTooLong = false;
                if (!ParseJointLine(line, joint, nameTooLong) && nameTooLong) return false;
            }
        } else if (std::strncmp(line, "mesh {", 6) == 0) {
            if (meshesSeen >= out.meshes.size()) return false;
            if (!ParseMeshBlock(reader, out.meshes[meshesSeen++])) return false;
        }
    }
    return CrossCheck(out);
}

bool LoadMd5Mesh(const WString& fileName, Md5Model& out) {
    FileManager* files = FileManager::Get();
    if (!files) return false;
    FileSource file = files->Open(fileName);
    if (file.IsEmpty()) return false;
    return ParseMd5Mesh(file.Data(), file.Size(), out);
}

namespace {

Quaternion Hamilton(const Quaternion& a, const Quaternion& b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// q p q*, with the conjugate normalised.
Vector3 Rotate(const Quaternion& q, const Vector3& p) {
    Quaternion inverse{-q.x, -q.y, -q.z, q.w};
    const float length = std::sqrt(inverse.x * inverse.x + inverse.y * inverse.y + inverse.z * inverse.z +
                                   inverse.w * inverse.w);
    if (length > 0.0f) {
        inverse.x /= length, inverse.y /= length, inverse.z /= length, inverse.w /= length;
    }
    const Quaternion r = Hamilton(Hamilton(q, Quaternion{p.x, p.y, p.z, 0.0f}), inverse);
    return {r.x, r.y, r.z};
}

}  // namespace

std::vector<Vector3> SkinMd5Mesh(const Md5Model& model, const Md5Mesh& mesh) {
    std::vector<Vector3> positions(mesh.vertices.size());
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
        const Md5Vertex& v = mesh.vertices[i];
        Vector3 p;
        for (int32_t k = 0; k < v.weightCount; ++k) {
            const size_t wi = size_t(v.firstWeight + k);
            if (wi >= mesh.weights.size()) break;
            const Md5Weight& w = mesh.weights[wi];
            if (!InRange(w.joint, model.joints.size())) continue;
            const Md5Joint& joint = model.joints[size_t(w.joint)];
            const Vector3 r = Rotate(joint.orientation, w.position);
            p.x += (joint.position.x + r.x) * w.bias;
            p.y += (joint.position.y + r.y) * w.bias;
            p.z += (joint.position.z + r.z) * w.bias;
        }
        positions[i] = p;
    }
    return positions;
}

ResourceMesh::ResourceMesh(WString fileName)
    : ResourceBase(ResourceType::kMesh), m_fileName(std::move(fileName)) {}

bool ResourceMesh::Load() {
    auto model = std::make_unique<Md5Model>();
    if (!LoadMd5Mesh(m_fileName, *model)) return false;
    m_model = std::move(model);
    return true;
}

int32_t ResourceMesh::GetOrCreate(const WString& fileName) {
    ResourceManager* manager = ResourceManager::Get();
    if (!manager) return 0;
    const WString key = manager->ComposeKey(fileName, u"_mesh");
    if (const int32_t id = manager->FindIdByKey(key)) {
        ResourceBase* resource = manager->GetResource(id, true);
        if (!resource) return 0;
        if (!resource->IsLoaded() && !resource->Load()) return 0;
        resource->AddRef();
        return id;
    }
    auto* resource = new ResourceMesh(fileName);
    resource->SetKey(key);
    int32_t id = 0;
    if (!manager->Register(resource, id)) {
        delete resource;
        return 0;
    }
    return id;
}

}  // namespace ZelvEngine
