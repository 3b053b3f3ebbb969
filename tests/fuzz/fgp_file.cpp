// ".fgp" particle files from arbitrary bytes: read, written back and read again unchanged,
// then loaded into a particle system that is played for two seconds, with the vertices mapped
// as a turned and scaled movie would map them.
#include "engine/core/Random.h"
#include "game/effects/FGParticle.h"
#include "game/effects/FgpFile.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

using namespace QZ::HGENS;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FgpFile file;
    if (!ReadFgp(data, size, file)) return 0;
    if (file.emitters.size() > 40 || file.deflectors.size() > 40 || file.keys.size() > 40) std::abort();
    std::vector<uint8_t> bytes;
    if (!WriteFgp(file, bytes)) std::abort();
    FgpFile again;
    if (!ReadFgp(bytes.data(), bytes.size(), again) || again.keys.size() != file.keys.size() ||
        std::memcmp(&again.params, &file.params, sizeof file.params) != 0)
        std::abort();

    ZelvEngine::Rand15::EffectsInstance().Seed(1);
    auto system = std::make_unique<CFGParticleImpl>();
    if (!system->LoadFromMemory(data, size)) std::abort();
    ZelvEngine::Matrix3 m;
    m.SetRotation(0.5f);
    m.m[0][0] *= 2.0f;
    m.m[2][0] = 100.0f;
    m.m[2][2] = 1.0f;
    for (int step = 0; step < 120; ++step) {
        system->SetPosition(float(step), float(-step));
        system->Update(1.0f / 60.0f);
        if (step % 30 == 0) {
            system->Update(0.0f);
            system->TransformVertices(m);
        }
        if (system->GetLiveCount() < 0 || system->GetLiveCount() > CFGParticleImpl::kMaxParticles)
            std::abort();
    }
    return 0;
}
