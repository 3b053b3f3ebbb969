#pragma once
// A render test with a scene: an in-memory content source, a definition library the test
// writes, a root movie and the scene renderer, for tests of image instances drawn by the scene.

#include "RenderTestSupport.h"

#include "ImageFixtures.h"
#include "engine/effects/SceneRenderer.h"
#include "engine/files/FileManager.h"
#include "engine/files/XmlNode.h"
#include "engine/scene/Definition.h"
#include "engine/scene/InstanceImage.h"
#include "engine/scene/InstanceMovie.h"
#include "engine/scene/SceneHost.h"
#include "support/LibraryText.h"
#include "support/MemorySource.h"

#include <map>
#include <memory>
#include <string>

namespace rendertest {

class SceneImageTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        ASSERT_TRUE(fileManager.AddSource(new ZelvTest::MemorySource(&files)));
        ASSERT_TRUE(Start());
        root = std::make_unique<Instance_Movie>();
        root->Init(u"root");
        host.RegisterInstance(root.get());
    }
    void TearDown() override {
        root.reset();
        RenderTest::TearDown();
    }

    // One definitions file and, optionally, a libraries_meta.xml text.
    void Library(const std::string& definitions, const std::string& meta = std::string()) {
        ASSERT_TRUE(ZelvTest::LoadLibraryText(library, "<Definitions>" + definitions + "</Definitions>",
                                              meta.empty() ? std::string() : "<Meta>" + meta + "</Meta>"));
    }
    // A movie with one frame placing one library child at (x, y).
    static std::string MovieWith(const std::string& name, const std::string& child, int x, int y) {
        return "<Definition type=\"movie\" name=\"" + name +
               "\" length=\"1\" fps=\"30\">"
               "<Instance type=\"library\" instancename=\"pic\" definition=\"" +
               child +
               "\" depth=\"1\" create=\"0\" death=\"1\" regx=\"0\" regy=\"0\">"
               "<Frame alpha=\"100\" transform=\"1,0,0,1," +
               std::to_string(x) + "," + std::to_string(y) + "\"/></Instance></Definition>";
    }
    Instance_Image* ChildImage(const Handle_IMovie& movie) {
        auto* m = static_cast<Instance_Movie*>(movie.AsMovie().Get());
        return m ? AsImage(m->FindChild(u"pic")) : nullptr;
    }
    void DrawScene() {
        Frame([&] { SceneRenderer::RenderRoot(*root); });
    }

    std::map<WString, std::string> files;
    FileManager fileManager;
    DefinitionLibrary library;
    BasicSceneHost host{&library};
    SceneRenderer sceneRenderer;
    std::unique_ptr<Instance_Movie> root;
};

}  // namespace rendertest
