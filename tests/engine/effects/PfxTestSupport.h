#pragma once
// Shared pieces of the particle tests: effect files served from memory, a stand-in image
// source and a sink that records what would be drawn.

#include "engine/effects/EffectLibrary.h"
#include "engine/effects/RPfxEffect.h"
#include "engine/files/FileManager.h"
#include "engine/files/XmlCache.h"
#include "engine/files/XmlNode.h"
#include "support/MemorySource.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace PfxTest {

using namespace ZelvEngine;

// Images "img<N>" exist (texture id 100 + N, a 10 x 20 picture at 0, 0); others do not.
class FakeImages : public IPfxImageSource {
public:
    bool MakeImageFrame(const WString& name, RPfxImageFrame& frame) override {
        ++requests;
        if (name.size() < 4 || name.compare(0, 3, u"img") != 0) return false;
        frame.texture = 100 + static_cast<uint32_t>(name[3] - u'0');
        frame.rect[0] = 0.0f;
        frame.rect[1] = 0.0f;
        frame.rect[2] = 0.5f;
        frame.rect[3] = 0.25f;
        frame.textureMatrix.SetRect(10, 20, 0, 0);
        return true;
    }
    int requests = 0;
};

struct Quad {
    Matrix3 matrix;
    uint32_t texture;
    uint32_t colour;
    PfxBlendMode blend;
    float rect[4];
};

class RecordingSink : public IPfxSpriteSink {
public:
    void AddImageQuad(const Matrix3& matrix, const float uvRect[4], uint32_t textureId, uint32_t colour,
                      PfxBlendMode blend) override {
        Quad q{matrix, textureId, colour, blend, {uvRect[0], uvRect[1], uvRect[2], uvRect[3]}};
        quads.push_back(q);
    }
    std::vector<Quad> quads;
};

// A curve with one key: the value for every input.
inline std::string Const(float v) {
    const std::string t = std::to_string(v);
    return "1;linear;0;1;0,1;0," + t + ";0," + t + ",0;";
}

// A file's text: a root element around one "ParticleEffect" holding the templates.
inline std::string EffectFile(const std::string& templates) {
    return "<Root><ParticleEffect>" + templates + "</ParticleEffect></Root>";
}

// One "BehaviorItem" with its action element and parameters (inner XML).
inline std::string Item(const std::string& event, const std::string& action, const std::string& params,
                        int layer = 0, const std::string& label = std::string()) {
    return "<BehaviorItem layer=\"" + std::to_string(layer) + "\" event=\"" + event + "\" label=\"" + label +
           "\"><Action><" + action + ">" + params + "</" + action + "></Action></BehaviorItem>";
}

// Effect files from memory through the file manager and the XML cache, and a library.
class EffectFixture : public ::testing::Test {
protected:
    void SetUp() override {
        source = new ZelvTest::MemorySource(&content);
        ASSERT_TRUE(files.AddSource(source));
    }

    void AddFile(const std::string& name, const std::string& text) {
        content[EffectLibrary::EffectFileName(NarrowToWide(name))] = text;
    }

    // Loads the templates as effect "test" and returns a copy (null on failure).
    std::unique_ptr<RPfxEffect> Make(const std::string& templates, const std::string& name = "test") {
        AddFile(name, EffectFile(templates));
        if (!library.LoadEffect(NarrowToWide(name))) return nullptr;
        return library.CreateEffect(NarrowToWide(name));
    }

    static void Step(RPfxEffect& effect, int steps) {
        for (int i = 0; i < steps; ++i) effect.Update(RPfxEffect::kStep);
    }

    static RPfxParticle* First(RPfxEffect& effect, const char16_t* family) {
        RPfxFamily* f = effect.FindFamily(family);
        if (!f) return nullptr;
        for (const auto& layer : f->GetLayers()) {
            if (!layer->IsEmpty()) return static_cast<RPfxParticle*>(layer->particles.prev);
        }
        return nullptr;
    }

    static size_t Count(RPfxEffect& effect, const char16_t* family) {
        RPfxFamily* f = effect.FindFamily(family);
        return f ? f->CountParticles() : 0;
    }

    std::map<WString, std::string> content;
    XmlCache cache;
    FileManager files;
    ZelvTest::MemorySource* source = nullptr;  // owned by files
    FakeImages images;
    EffectLibrary library{&images};
};

}  // namespace PfxTest
