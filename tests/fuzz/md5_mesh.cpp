// MD5 mesh parsing on arbitrary bytes; a model that parses is skinned, which reads every index
// the parser let through.
#include "engine/render/Md5Mesh.h"

#include <cstddef>
#include <cstdint>

using namespace ZelvEngine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Md5Model model;
    if (!ParseMd5Mesh(data, size, model)) return 0;
    float sum = 0.0f;
    for (const Md5Mesh& mesh : model.meshes) {
        const std::vector<Vector3> positions = SkinMd5Mesh(model, mesh);
        for (const Md5Triangle& t : mesh.triangles)
            for (int32_t i : t.index) sum += positions.at(size_t(i)).x;
    }
    return sum == 12345.0f ? 0 : 0;
}
