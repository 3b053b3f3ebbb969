// Effect loading and playing on arbitrary documents: the bytes are parsed as a content
// document, its "ParticleEffect" child is built into a prototype, and a copy is played for
// two seconds and drawn after every step.
#include "engine/effects/RPfxEffect.h"
#include "engine/files/XmlNode.h"

#include <cstdint>
#include <cstdlib>

using namespace ZelvEngine;

namespace {

class Images : public IPfxImageSource {
public:
    bool MakeImageFrame(const WString& name, RPfxImageFrame& frame) override {
        if (name.empty() || name[0] != u'i') return false;
        frame.texture = static_cast<uint32_t>(name.size());
        frame.textureMatrix.SetRect(8, 8, 0, 0);
        return true;
    }
};

class Sink : public IPfxSpriteSink {
public:
    void AddImageQuad(const Matrix3& matrix, const float uvRect[4], uint32_t textureId, uint32_t colour,
                      PfxBlendMode blend) override {
        checksum += colour ^ textureId;
    }
    uint32_t checksum = 0;
};

class Owner : public IPfxOwner {
public:
    Vector2 GetEffectOwnerPosition() const override { return Vector2{12.0f, -7.0f}; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto root = ParseXmlDocument(data, size, false);
    if (!root) return 0;
    const XmlNode* element = root->FindElement(u"ParticleEffect");
    if (!element) return 0;
    Images images;
    auto prototype = RPfxEffect::Load(*element, u"fuzz", &images);
    auto effect = prototype->Clone();
    if (!effect) return 0;
    Owner owner;
    effect->SetOwner(Handle_IMovie{}, &owner);
    effect->SetTarget(40.0f, 30.0f);
    Sink sink;
    Matrix3 world;
    world.SetIdentity();
    for (int step = 0; step < 120 && effect->Update(RPfxEffect::kStep); ++step)
        effect->Draw(world, 0.8f, sink);
    for (const auto& family : effect->GetFamilies()) {
        if (RPfxParticle* p = family->GetSelectedParticle()) family->DestroyParticle(p);
    }
    return 0;
}
