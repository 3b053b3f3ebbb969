// The habitat scenes: the mask, the decorations bought (shown, or revealed with their bursts),
// the animals of the island walking their paths, and each scene's water, caustics, particles
// and smoke, including scenes whose content lacks the holders they need.

#include "game/effects/AlphaWildlife.h"

#include "SceneTestSupport.h"
#include "engine/core/ResourceManager.h"
#include "engine/files/FileManager.h"
#include "engine/files/XmlNode.h"
#include "engine/scene/Definition.h"
#include "engine/scene/InstanceImage.h"
#include "engine/scene/SceneHost.h"
#include "game/RecordingGameSound.h"
#include "game/TestEffectHost.h"
#include "game/board/GameScreen.h"
#include "game/core/GameData.h"
#include "game/core/Settings.h"
#include "game/effects/FGParticle.h"
#include "support/MemorySource.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace ZelvEngine;

namespace {

std::string Track(const std::string& name, const std::string& def, int x, int y, int length, int depth) {
    return "<Instance type=\"library\" instancename=\"" + name + "\" definition=\"" + def + "\" depth=\"" +
           std::to_string(depth) + "\" create=\"0\" death=\"" + std::to_string(length) +
           "\" regx=\"0\" regy=\"0\"><Frame length=\"0\" alpha=\"100\" transform=\"1,0,0,1," +
           std::to_string(x) + "," + std::to_string(y) + "\"/></Instance>";
}

// A scene of one frame: "Mask" first, the children given, each at (10 i, 0).
std::string Scene(const std::string& name, const std::vector<std::pair<std::string, std::string>>& children) {
    std::string s = "<Definition type=\"movie\" name=\"" + name + "\" length=\"1\" fps=\"60\">";
    int depth = 1;
    for (const auto& [child, def] : children) s += Track(child, def, 10 * depth, 0, 1, depth), ++depth;
    return s + "</Definition>";
}

// Decoration layers: five frames, a stop on the first and on the last, burst places inside.
const char kLibrary[] = R"(<Definitions>
  <Definition type="movie" name="dot" length="1" fps="60"/>
  <Definition type="image" name="pic" src="images\water.png"/>
  <Definition type="movie" name="layer" length="5" fps="60">
    <Event frame="0" type="stop"/><Event frame="4" type="stop"/>
    <Instance type="library" instancename="place1" definition="dot" depth="1" create="0" death="5" regx="0" regy="0"><Frame length="0" alpha="100" transform="1,0,0,1,0,0"/></Instance>
    <Instance type="library" instancename="place2" definition="dot" depth="2" create="0" death="5" regx="0" regy="0"><Frame length="0" alpha="100" transform="1,0,0,1,5,0"/></Instance>
  </Definition>
  <Definition type="movie" name="water" length="1" fps="60">
    <Instance type="library" instancename="surface" definition="pic" depth="1" create="0" death="1" regx="0" regy="0"><Frame length="0" alpha="100" transform="1,0,0,1,0,0"/></Instance>
  </Definition>
  <Definition type="movie" name="dry" length="1" fps="60">
    <Instance type="library" instancename="stone" definition="dot" depth="1" create="0" death="1" regx="0" regy="0"><Frame length="0" alpha="100" transform="1,0,0,1,0,0"/></Instance>
  </Definition>
)";

MeshDef Grid(uint32_t columns, uint32_t rows) {
    MeshDef m;
    m.columns = columns;
    m.rows = rows;
    for (uint32_t j = 0; j < columns; ++j) {
        m.points.emplace_back();
        m.colours.emplace_back();
        for (uint32_t i = 0; i < rows; ++i) {
            m.points.back().push_back({100.0f * float(j), 50.0f * float(i)});
            m.colours.back().push_back(0xFFFFFFFFu);
        }
    }
    return m;
}

size_t EffectsIn(Instance_Movie* movie) {
    size_t n = 0;
    if (movie)
        for (Instance_Base* child : movie->GetChildren()) n += child->GetKind() == InstanceKind::Effect;
    return n;
}

class AlphaWildlifeTest : public ::testing::Test {
protected:
    void SetUp() override {
        SceneryUpdatesEnabled = true;
        SetGameSound(&sound);
        GetSettings() = CSettings{};
        GetSettings().currentProfileName = u"P";
        GetGameData().Clear();
        for (int h = 0; h < 5; ++h)
            for (int i = 0; i < 15; ++i)
                GetGameData().animals.push_back(
                    {NarrowToWide("an_" + std::to_string(h) + "_" + std::to_string(i)), false});
        for (const char* set : {"water_back1", "waterfall_back1", "waterfall_back5", "water_back2", "grid"}) {
            LayerSetDef layers;
            layers.name = set;
            layers.meshes.push_back(Grid(3, 2));
            GetGameData().layerSets[set] = layers;
        }
        files.AddSource(new ZelvTest::MemorySource(&content));
    }
    void TearDown() override {
        root.reset();
        GetGameData().Clear();
        GetSettings() = CSettings{};
        SetGameSound(nullptr);
        SceneryUpdatesEnabled = true;
    }
    void Load(const std::string& scenes) {
        auto doc = ParseXmlText(kLibrary + scenes + "</Definitions>");
        ASSERT_NE(doc, nullptr);
        ASSERT_TRUE(library.LoadDefinitionsFile(*doc));
        root = std::make_unique<Instance_Movie>();
        root->Init(u"root");
        host.RegisterInstance(root.get());
    }
    template <class T>
    T* Open(const char16_t* definition) {
        auto* scene = dynamic_cast<T*>(root->CreateInstance(definition, definition, T::StaticClass()).Get());
        EXPECT_NE(scene, nullptr);
        Step();
        return scene;
    }
    void Step(int n = 1) {
        for (int i = 0; i < n; ++i) root->Update();
    }
    static Instance_Movie* Child(Instance_Movie* in, const char16_t* path) {
        return dynamic_cast<Instance_Movie*>(in->FindChildByPath(path).Get());
    }
    void Decorations(std::vector<const char16_t*> names) {
        for (const char16_t* n : names) GetGameData().decorations.push_back({false, n, 1});
    }

    std::map<WString, std::string> content;
    FileManager files;
    ResourceManager resources;
    DefinitionLibrary library;
    gametest::TestEffectHost host{&library, {u"alfa_upgr", u"smoke"}};
    std::unique_ptr<Instance_Movie> root;
    gametest::RecordingGameSound sound;
};

TEST_F(AlphaWildlifeTest, ADecorationBelongsToTheSceneNamedAfterItsUnderscore) {
    Decorations({u"a_2", u"a_3", u"a", u"a_b_2", u" b _ 2 ", u"", u"_2"});
    Load(Scene("back_2",
               {{"Mask", "dot"}, {"Upgradea", "layer"}, {"Upgradeb", "layer"}, {"Upgradea_b", "layer"}}));
    auto* scene = Open<CBack2>(u"back_2");
    ASSERT_NE(scene, nullptr);
    const struct {
        int32_t index;
        const char16_t* layer;  // null: none
    } cases[] = {{0, u"Upgradea"}, {1, nullptr}, {2, nullptr},  {3, nullptr}, {4, u"Upgradeb"},
                 {5, nullptr},     {6, nullptr}, {-1, nullptr}, {7, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        Instance_Base* expected = c.layer ? scene->FindChild(c.layer) : nullptr;
        EXPECT_EQ(scene->GetUpgradeLayer(c.index).Get(), expected);
    }
}

TEST_F(AlphaWildlifeTest, BoughtDecorationsStandBuiltAndNewOnesAreRevealedOneASecond) {
    Decorations({u"hut_3", u"tree_3", u"rock_2", u"well_3", u"pond_3"});
    Load(Scene("back_3", {{"Mask", "dot"},
                          {"Upgradehut", "layer"},
                          {"Upgradetree", "layer"},
                          {"Upgradewell", "layer"},
                          {"Upgradepond", "layer"}}));
    PlayerProfile& p = GetCurrentProfile();
    p.upgrades = {{1, 2}, {2, 1}, {3, 1}};  // four bought over the island
    p.progressGroups[4] = {1, 2, 3};        // tree and well of this scene, rock of another
    auto* scene = Open<CBack3>(u"back_3");
    ASSERT_NE(scene, nullptr);
    Instance_Movie* hut = Child(scene, u"Upgradehut");
    Instance_Movie* tree = Child(scene, u"Upgradetree");
    Instance_Movie* well = Child(scene, u"Upgradewell");
    Instance_Movie* pond = Child(scene, u"Upgradepond");
    EXPECT_EQ(hut->GetFrame(), 4u) << "bought and seen";
    EXPECT_EQ(tree->GetFrame(), 0u) << "bought, not yet revealed";
    EXPECT_EQ(well->GetFrame(), 0u);
    EXPECT_EQ(pond->GetFrame(), 0u) << "not bought";

    EXPECT_EQ(scene->RevealNewUpgrades(), 2);
    EXPECT_EQ(p.progressGroups[4], (std::set<uint32_t>{2})) << "the other scene's mark waits for it";
    sound.Take();
    auto bursts = [&](Instance_Movie* layer) {
        return EffectsIn(Child(layer, u"place1")) + EffectsIn(Child(layer, u"place2"));
    };
    Step(16);  // 0.27 s
    EXPECT_EQ(bursts(tree), 0u);
    Step(4);  // 0.33 s
    EXPECT_EQ(bursts(tree), 2u);
    EXPECT_EQ(sound.Take(), (std::vector<std::string>{"Art Layer"}));
    EXPECT_EQ(bursts(well), 0u);
    Step(56);  // 1.27 s
    EXPECT_EQ(bursts(well), 0u);
    Step(4);  // 1.33 s
    EXPECT_EQ(bursts(well), 2u);
    Step(10);
    EXPECT_EQ(tree->GetFrame(), 4u) << "the revealed layer plays on to its end";
    EXPECT_EQ(well->GetFrame(), 4u);

    // Nothing new: the wait still runs, nothing is revealed.
    Step(60);
    ASSERT_TRUE(scene->GetWorker().IsIdle());
    EXPECT_EQ(scene->RevealNewUpgrades(), 0);
    EXPECT_FALSE(scene->GetWorker().IsIdle());
    Step(20);
    EXPECT_TRUE(scene->GetWorker().IsIdle());
}

TEST_F(AlphaWildlifeTest, AnimalsOfTheIslandWalkTheirPathsOrStandAndTheOthersHide) {
    Load(
        Scene("back_3",
              {{"Mask", "dot"}, {"an_2_0", "dot"}, {"an_2_1", "dot"}, {"an_2_2", "dot"}, {"an_1_0", "dot"}}));
    PathDef walk;
    walk.name = "an_2_0";
    walk.points = {{0, 0}, {100, 50}, {200, 0}};
    GetGameData().paths[walk.name] = walk;
    PlayerProfile& p = GetCurrentProfile();
    p.photos[u"an_2_0"].available = true;
    p.photos[u"an_2_1"].available = true;
    p.photos[u"an_1_0"].available = false;  // another habitat's animal: not this scene's business
    auto* scene = Open<CBack3>(u"back_3");
    ASSERT_NE(scene, nullptr);
    Instance_Base* walker = scene->FindChild(u"an_2_0");
    Instance_Base* stander = scene->FindChild(u"an_2_1");
    Step(60 * 15);
    EXPECT_NEAR(walker->GetX(), 100.0f, 15.0f) << "half way along its 30 s walk";
    EXPECT_EQ(stander->GetX(), 20.0f + 10.0f);
    EXPECT_TRUE(stander->GetVisible());
    EXPECT_FALSE(scene->FindChild(u"an_2_2")->GetVisible());
    EXPECT_TRUE(scene->FindChild(u"an_1_0")->GetVisible());
    Step(60 * 16);  // the next walk has begun
    EXPECT_LT(walker->GetX(), 40.0f);
}

TEST_F(AlphaWildlifeTest, TheMaskClipsEveryOtherChildOnlyWhileNoLevelIsOpen) {
    Load(Scene("back_6", {{"Mask", "dot"}, {"hut", "dot"}, {"Upgradehut", "layer"}}) +
         Scene("back_4", {{"hut", "dot"}}));
    Decorations({u"hut_6"});
    GetCurrentProfile().upgrades = {{1, 1}};
    for (const bool levelOpen : {false, true}) {
        SCOPED_TRACE(levelOpen);
        SceneryUpdatesEnabled = !levelOpen;
        auto* scene = Open<CBack6>(u"back_6");
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(scene->FindChild(u"Mask")->GetRenderFlags(), levelOpen ? 1u : 4u);
        EXPECT_EQ(scene->FindChild(u"hut")->GetRenderFlags(), levelOpen ? 1u : 0x10001u);
        EXPECT_EQ(Child(scene, u"Upgradehut.place1")->GetRenderFlags(), levelOpen ? 1u : 0x10001u);
        EXPECT_EQ(Child(scene, u"Upgradehut")->GetFrame(), 0u) << "the castle's scene shows no decorations";
        scene->DeleteSelf();
        Step();
    }
    SceneryUpdatesEnabled = true;
    auto* bare = Open<CBack4>(u"back_4");
    ASSERT_NE(bare, nullptr);
    EXPECT_FALSE(bare->GetMask().IsValid());
    EXPECT_EQ(bare->FindChild(u"hut")->GetRenderFlags(), 1u) << "without a mask nothing is masked";
}

TEST_F(AlphaWildlifeTest, TheFirstHabitatLaysItsWaterAndNeedlesOverItsWaterPlace) {
    Load(Scene("back_1", {{"Mask", "dot"}, {"WaterPlace", "dot"}}) + Scene("back_1dry", {{"Mask", "dot"}}));
    for (const bool levelOpen : {false, true}) {
        SCOPED_TRACE(levelOpen);
        SceneryUpdatesEnabled = !levelOpen;
        auto* scene = Open<CBack1>(u"back_1");
        ASSERT_NE(scene, nullptr);
        ASSERT_EQ(scene->GetWater().grids.size(), 2u);
        ASSERT_EQ(scene->GetWaterfall().grids.size(), 3u);
        const uint32_t masked = levelOpen ? 0 : 0x10000;
        EXPECT_EQ(scene->GetWater().grids[0].Get()->GetRenderFlags(), masked | 1);
        EXPECT_EQ(scene->GetWater().grids[1].Get()->GetRenderFlags(), masked | 2);
        EXPECT_EQ(scene->GetWaterfall().grids[2].Get()->GetRenderFlags(), masked | 2);
        Instance_Movie* place = Child(scene, u"WaterPlace");
        EXPECT_EQ(scene->GetWaterfall().grids[0].Get()->GetParent(), place);
        // The waterfall lies over the water.
        EXPECT_LT(place->DrawIndexOf(scene->GetWater().grids[1].Get()),
                  place->DrawIndexOf(scene->GetWaterfall().grids[0].Get()));
        Instance_Base* pine = scene->GetPineParticle().Get();
        ASSERT_NE(pine, nullptr);
        EXPECT_EQ(pine->GetParent(), place);
        EXPECT_EQ(pine->GetX(), 850.0f);
        EXPECT_EQ(pine->GetY(), 487.0f);
        const float v = dynamic_cast<CDeformGrid*>(scene->GetWaterfall().grids[0].Get())->At(0, 0).v;
        Step(30);
        EXPECT_NE(dynamic_cast<CDeformGrid*>(scene->GetWaterfall().grids[0].Get())->At(0, 0).v, v)
            << "the fall scrolls";
        scene->OnLeave();
        Step();
        EXPECT_FALSE(scene->GetPineParticle().IsValid());
        scene->DeleteSelf();
        Step();
    }
    // Without its holder the scene still opens, without water.
    auto* dry = Open<CBack1>(u"back_1dry");
    ASSERT_NE(dry, nullptr);
    EXPECT_TRUE(dry->GetWater().grids.empty());
    EXPECT_FALSE(dry->GetPineParticle().IsValid());
    Step(5);
    dry->OnLeave();
}

TEST_F(AlphaWildlifeTest, UnderWaterTheCausticsCycleEverySecondStepAndTheSurfaceRipples) {
    for (int i : {1, 2, 5}) content[NarrowToWide("images\\caust0" + std::to_string(i) + ".png")] = "x";
    Load(Scene("back_2", {{"Mask", "dot"}, {"water", "water"}}) +
         Scene("back_2dry", {{"Mask", "dot"}, {"water", "dry"}}));
    auto* scene = Open<CBack2>(u"back_2");
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->GetCaustics().size(), 3u) << "only the frames found";
    CDeformGrid* grid = scene->GetCausticGrid();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetParent(), scene);
    EXPECT_EQ(grid->GetRenderFlags(), 0x10002u);
    EXPECT_FLOAT_EQ(grid->At(1, 2).u, 5.0f) << "the light repeats five times across";
    EXPECT_FLOAT_EQ(grid->GetOpacity(), 0.3f);
    EXPECT_GT(scene->DrawIndexOf(grid), scene->DrawIndexOf(scene->FindChild(u"water")))
        << "over the scene's art";

    std::vector<int32_t> frames;
    for (int i = 0; i < 8; ++i) {
        Step();
        frames.push_back(scene->GetFrameIndex());
    }
    // The first step came with the opening.
    EXPECT_EQ(frames, (std::vector<int32_t>{1, 1, 2, 2, 0, 0, 1, 1}));
    EXPECT_EQ(grid->GetTextureId(), scene->GetCaustics()[1]);

    auto* image = AsImage(scene->GetWaterImage().Get());
    ASSERT_NE(image, nullptr);
    Distortion_Mesh* mesh = image->GetDistortionMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->columns, 20);
    EXPECT_EQ(mesh->rows, 2);
    EXPECT_FLOAT_EQ(image->GetOpacity(), 0.7f);
    const float y = mesh->At(1, 3).y;
    EXPECT_GE(y, 0.5f);
    EXPECT_LE(y, 0.62f);
    EXPECT_FLOAT_EQ(mesh->At(0, 3).y, -0.5f) << "the upper edge stays";
    Step(7);
    EXPECT_NE(mesh->At(1, 3).y, y);

    ASSERT_NE(scene->FindChild(u"NukeBubles"), nullptr);
    scene->OnLeave();
    Step();
    EXPECT_EQ(scene->FindChild(u"NukeBubles"), nullptr);

    // A "water" whose first child is no image leaves the surface alone.
    auto* dry = Open<CBack2>(u"back_2dry");
    ASSERT_NE(dry, nullptr);
    EXPECT_FALSE(dry->GetWaterImage().IsValid());
    Step(3);
}

TEST_F(AlphaWildlifeTest, TheFifthHabitatSmokesAtEachRevealUntilTheTwentySeventhUpgrade) {
    Load(Scene("back_5", {{"Mask", "dot"}, {"WaterPlace", "dot"}, {"smoke", "dot"}}) +
         Scene("back_5dry", {{"Mask", "dot"}}));
    PlayerProfile& p = GetCurrentProfile();
    auto* scene = Open<CBack5>(u"back_5");
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->GetWaterfall().grids.size(), 2u);
    ASSERT_EQ(scene->GetWater().grids.size(), 2u);
    Instance_Movie* place = Child(scene, u"WaterPlace");
    EXPECT_GT(place->DrawIndexOf(scene->GetWater().grids[0].Get()),
              place->DrawIndexOf(scene->GetWaterfall().grids[1].Get()))
        << "the water lies over the fall";
    Instance_Movie* smoke = Child(scene, u"smoke");
    p.upgrades = {{1, 8}, {2, 8}, {3, 8}, {4, 2}};  // 26
    scene->RevealNewUpgrades();
    EXPECT_EQ(EffectsIn(smoke), 1u);
    p.upgrades[4] = 3;  // 27
    scene->RevealNewUpgrades();
    EXPECT_EQ(EffectsIn(smoke), 1u);
    scene->OnLeave();
    Step();
    EXPECT_EQ(EffectsIn(smoke), 0u);

    auto* dry = Open<CBack5>(u"back_5dry");
    ASSERT_NE(dry, nullptr);
    EXPECT_TRUE(dry->GetWater().grids.empty());
    p.upgrades = {};
    EXPECT_EQ(dry->RevealNewUpgrades(), 0);
    dry->OnLeave();
    Step(3);
}

}  // namespace
