// The scene update of one fixed step for a scene of about 5,000 instances in nested movies:
// 50 groups of 20 playing movies, each with 4 timeline children whose keys change every frame,
// every playing movie with an event handler. The step must stay well inside a 1/60 s frame
// (goal: under 10%, 1667 us).
#include "engine/files/XmlNode.h"
#include "engine/scene/Definition.h"
#include "engine/scene/InstanceMovie.h"
#include "engine/scene/SceneHost.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

using namespace ZelvEngine;

namespace {

// Builds the definitions as XML text: an empty one-frame "dot" and a 30-frame "cell" that holds
// four of them, each alive from frame 0 to 30 at its own depth.
std::string Library() {
    std::string cell = R"(<Definition type="movie" name="cell" length="30" fps="30">
      <Label name="half" frame="15"/><Event frame="0" type="play"/>)";
    for (int t = 0; t < 4; ++t) {
        cell += "<Instance type=\"library\" instancename=\"d" + std::to_string(t) +
                "\" definition=\"dot\" depth=\"" + std::to_string(t) +
                "\" create=\"0\" death=\"30\" regx=\"1\" regy=\"1\">";
        for (int f = 0; f < 30; ++f) {
            // Alpha and both offsets differ from one key to the next, so no two neighbouring
            // frames are alike: child t = 2 at f = 3 gets alpha 53 and the transform 1,0,0,1,5,6.
            cell += "<Frame alpha=\"" + std::to_string(50 + f) + "\" transform=\"1,0,0,1," +
                    std::to_string(f + t) + "," + std::to_string(2 * f) + "\"/>";
        }
        cell += "</Instance>";
    }
    cell += "</Definition>";
    return "<Definitions><Definition type=\"movie\" name=\"dot\" length=\"1\" fps=\"30\"/>" + cell +
           "</Definitions>";
}

// Adds nothing to the interface, so what it brings to the measured step is the dispatch of events,
// not work done in answer to them.
class NullHandler : public IInstanceEventHandler {};

void BM_SceneUpdate(benchmark::State& state) {
    DefinitionLibrary library;
    auto doc = ParseXmlText(Library());
    if (!doc || !library.LoadDefinitionsFile(*doc)) {
        state.SkipWithError("library did not load");
        return;
    }
    // The host keeps to this library by pointer, and the cells below are created by name from it,
    // so loading has to succeed first.
    BasicSceneHost host(&library);
    NullHandler handler;
    auto root = std::make_unique<Instance_Movie>();
    root->Init(u"root");
    host.RegisterInstance(root.get());
    for (int g = 0; g < 50; ++g) {
        auto* group = static_cast<Instance_Movie*>(
            root->CreateEmptyInstance(u"g" + NarrowToWide(std::to_string(g))).Get());
        group->SetPosition(static_cast<float>(g * 20), 0.0f);
        for (int c = 0; c < 20; ++c) {
            auto* cell = static_cast<Instance_Movie*>(
                group->CreateInstance(u"cell", u"c" + NarrowToWide(std::to_string(c))).Get());
            cell->SetEventHandler(&handler);
            // Staggers the cells of a group over start frames 0 to 19, so they do not all reach
            // the frame 0 event in the same step.
            cell->SetFrame(static_cast<uint32_t>(c % 30));
        }
    }
    // With all four dots of every cell live this is 1 + 50 + 1000 + 4000 = 5051.
    const int32_t instances = host.GetLiveInstanceCount();
    // Only the root is updated here, and the scene carries over between iterations, so successive
    // steps measure different points of the timelines.
    for (auto _ : state) root->Update();
    state.counters["instances"] = instances;
    std::printf("scene_update: %d instances\n", instances);
    // Ends the tree while the handler, host and library it was set up with still exist.
    root.reset();
}
BENCHMARK(BM_SceneUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
