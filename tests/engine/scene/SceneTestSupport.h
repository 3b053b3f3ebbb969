#pragma once
// Shared pieces of the scene tests: a scene with a root movie over a definition library written
// by the test, instance kinds that stand in for images and effects, and a recording handler.

#include "engine/files/XmlNode.h"
#include "engine/scene/Definition.h"
#include "engine/scene/DefinitionMovie.h"
#include "engine/scene/Instance.h"
#include "engine/scene/InstanceMovie.h"
#include "engine/scene/SceneHost.h"
#include "support/LibraryText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ZelvTest {

using namespace ZelvEngine;

// An image-like leaf: a fixed picture rectangle, and a pixel test of the test's choosing.
class TestLeaf : public Instance_Base {
    ZELV_DECLARE_RINSTANCECLASS(TestLeaf)
    TestLeaf() { SetKind(InstanceKind::Image); }
    void Init(const WString& name) override {
        Instance_Base::Init(name);
        SetKind(InstanceKind::Image);
    }
    bool UpdateBounds(float c[8]) override {
        const float r[8] = {0, 0, 0, height, width, 0, width, height};
        std::copy(r, r + 8, c);
        return true;
    }
    bool HitTestPixel(float x, float y) const override { return !opaque || opaque(x, y); }
    void SetSize(float w, float h) {
        width = w;
        height = h;
        InvalidateTransform(false);
    }
    float width = 10.0f;
    float height = 10.0f;
    std::function<bool(float, float)> opaque;
};

// An effect-like leaf that finishes after a number of steps.
class TestEffect : public Instance_Base {
    ZELV_DECLARE_RINSTANCECLASS(TestEffect)
    TestEffect() { SetKind(InstanceKind::Effect); }
    void Init(const WString& name) override {
        Instance_Base::Init(name);
        SetKind(InstanceKind::Effect);
    }
    bool AdvanceEffect(float) override { return ++steps >= lifeSteps; }
    int steps = 0;
    int lifeSteps = 1000000;
};

// Records a movie's events as words: "start", "frame", "label:<text>", "update", "stop",
// "removed", "create".
class RecordingHandler : public IInstanceEventHandler {
public:
    void OnStart(const Handle_IMovie&) override { events.push_back("start"); }
    void OnFrameChanged(const Handle_IMovie&) override { events.push_back("frame"); }
    void OnLabel(const Handle_IMovie&, const WString& label) override {
        events.push_back("label:" + WideToNarrow(label));
    }
    void OnUpdate(const Handle_IMovie&) override { events.push_back("update"); }
    void OnTimelineStop(const Handle_IMovie&) override { events.push_back("stop"); }
    void OnRemoved(const Handle_IMovie& movie) override {
        events.push_back("removed");
        if (onRemoved) onRemoved(movie);
    }
    void OnCreate(const Handle_IMovie&) override { events.push_back("create"); }
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(events);
        return out;
    }
    std::vector<std::string> events;
    std::function<void(const Handle_IMovie&)> onRemoved;
};

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override { MakeRoot(); }
    void TearDown() override { root.reset(); }

    void MakeRoot() {
        root = std::make_unique<Instance_Movie>();
        root->Init(u"root");
        host.RegisterInstance(root.get());
    }
    // Loads one definitions file's text and, when given, its meta text into the library.
    void Load(const std::string& xml, const std::string& meta = std::string()) {
        ASSERT_TRUE(LoadLibraryText(library, xml, meta));
    }
    template <class T = Instance_Movie>
    T* Get(const Handle_IMovie& h) {
        return static_cast<T*>(h.Get());
    }
    Instance_Movie* Movie(const Handle_IMovie& h) { return static_cast<Instance_Movie*>(h.AsMovie().Get()); }
    TestLeaf* AddLeaf(Instance_Movie* parent, const char16_t* name, float w, float h) {
        Instance_Base* made = nullptr;
        parent->CreateChild(WString(), name, true, TestLeaf::StaticClass(), &made);
        auto* leaf = static_cast<TestLeaf*>(made);
        if (leaf) leaf->SetSize(w, h);
        return leaf;
    }

    DefinitionLibrary library;
    BasicSceneHost host{&library};
    std::unique_ptr<Instance_Movie> root;
};

}  // namespace ZelvTest
