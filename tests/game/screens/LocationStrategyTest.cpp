#include "SceneTestSupport.h"
#include "ScreensTestSupport.h"

#include "game/core/GameData.h"
#include "game/core/GameServices.h"
#include "game/core/LevelData.h"
#include "game/core/Settings.h"
#include "game/screens/LocationStrategy.h"

#include <cmath>
#include <limits>

using namespace ZelvEngine;
using namespace ZelvTest;

namespace {

using screentest::MetaClass;
using screentest::Movie;

// The island: six borders unless told otherwise, five letter places, two upgrade elements per
// location 1 and 5 ("show" on frames 1-2, "hide" on 3-4) and a letter with a 40 x 20 face.
std::string IslandDefinitions(const std::vector<int>& borders) {
    std::vector<screentest::Child> children;
    for (int n : borders) children.push_back({"border" + std::to_string(n), "border", 0, 0});
    for (int n = 1; n <= 5; ++n) children.push_back({"TextPlace" + std::to_string(n), "place", 100 * n, 300});
    for (const char* e : {"up1", "up1x", "up2", "auto1", "cond"})
        children.push_back({e, "element", 500, 100});
    return "<Definitions>" +
           std::string("<Definition type=\"movie\" name=\"hit\" length=\"1\" fps=\"60\"/>\n") +
           Movie("border", {"show", "hide"}, {}) +
           Movie("element", {"show", "hide"}, {{"face", "hit", 0, 0}}) + Movie("place", {}, {}) +
           Movie("NewWildlife_letter", {"show"}, {{"face", "hit", 0, 0}}) +
           Movie("NewHabitat_letter", {"show"}, {{"face", "hit", 0, 0}}) + Movie("Island", {}, children) +
           "</Definitions>";
}

UpgradeDef Upgrade(const char16_t* main, uint32_t c0, uint32_t c1, uint32_t c2) {
    UpgradeDef u;
    u.mainElement.name = main;
    u.name = main;
    u.cost0 = c0;
    u.cost1 = c1;
    u.cost2 = c2;
    return u;
}

class LocationStrategyTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        GetSettings() = CSettings{};
        GetSettings().currentProfileName = u"P";
        GetGameData().Clear();
        GetLevelData().puzzles.assign(5, HabitatPuzzleDef{});
        PlayerProfile& p = GetCurrentProfile();
        p.puzzles.assign(5, HabitatPuzzleDef{});
        for (auto& puzzle : p.puzzles) puzzle.pieces.push_back({u"piece", 0, 0, true, false, 0, 0});
        p.resources = {100.0f, 100.0f, 100.0f};
        for (uint32_t l = 1; l <= 6; ++l) p.upgrades[l] = 0;
        for (int i = 0; i < 15; ++i)
            GetGameData().animals.push_back({u"animal" + NarrowToWide(std::to_string(i)), false});

        auto& up = GetGameData().upgrades;
        up[1].locationId = 1;
        up[1].upgrades = {Upgrade(u"up1", 10, 5, 0), Upgrade(u"up2", 1, 1, 1), Upgrade(u"upgrade31", 0, 0, 0),
                          Upgrade(u"upgrade32", 0, 0, 0), Upgrade(u"none", 0, 0, 0)};
        up[1].upgrades[0].extraElements.push_back({u"up1x", 1, 0, 0.0f});
        up[1].upgrades[0].animals = {{u"animal0", u"", 1}, {u"animal1", u"up2", 1}, {u"animal2", u"up1", 1}};
        up[5].locationId = 5;
        up[5].upgrades = {Upgrade(u"auto1", 0, 0, 0)};
        GetGameData().decorations = {{true, u"deco_1", 1}, {false, u"", 1}};
    }
    void TearDown() override {
        strategy = {};
        GetSettings() = CSettings{};
        GetGameData().Clear();
        GetLevelData().puzzles.clear();
        SceneTest::TearDown();
    }
    void CompletePuzzle(int n) {
        GetCurrentProfile().puzzles[static_cast<size_t>(n)].pieces[0].placed = true;
    }

    // A hit map whose column x holds location value x / 100 (0 to 6) in every row.
    void Make(const std::vector<int>& borders = {1, 2, 3, 4, 5, 6}) {
        Load(IslandDefinitions(borders));
        auto meta = ParseXmlText("<Meta>" + MetaClass("border", "CLocationBorder") +
                                 MetaClass("hit", "TestHitBox") + "</Meta>");
        ASSERT_NE(meta, nullptr);
        library.LoadMeta(*meta);
        map = Movie(root->CreateInstance(u"Island", u"map"));
        ASSERT_NE(map, nullptr);
        root->Update();
        LocationHitMap hit;
        const auto bytes = LocationHitMap::Build([](int x, int) { return std::min(x / 100, 6); });
        hit.Assign(bytes.data(), bytes.size());
        strategy = CLocationStrategy::Create(map->GetHandle(), std::move(hit));
    }
    // Steps the scene and the strategy with the pointer at x, y.
    void Hover(int x, int y, int steps = 1) {
        host.SetMousePosition(x, y);
        for (int i = 0; i < steps; ++i) {
            root->Update();
            strategy->Update(CLocationStrategy::kStep);
        }
    }
    Instance_Movie* Child(const char16_t* name) { return static_cast<Instance_Movie*>(map->FindChild(name)); }

    Instance_Movie* map = nullptr;
    QZ::THolder<CLocationStrategy> strategy;
};

TEST(LocationHitMapTest, EachCoordinateIsBoundedOnItsOwn) {
    LocationHitMap hit;
    auto bytes = LocationHitMap::Build(
        [](int x, int y) { return x == 0 && y == 767 ? 3 : (x == 1 && y == 0 ? 6 : 1); });
    hit.Assign(bytes.data(), bytes.size());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // clang-format off
    const struct {
        float x, y;
        std::optional<int32_t> location;
    } cases[] = {
        {0, 767, 2}, {1, 0, 5}, {10, 10, 0}, {1023.9f, 767.9f, 0},
        // Off the screen: a row past the bottom must not read the next column.
        {0, 768, std::nullopt}, {1024, 0, std::nullopt}, {5, -1, std::nullopt}, {-0.5f, 3, std::nullopt},
        {nan, 3, std::nullopt},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(hit.LocationAt(c.x, c.y), c.location);
    }
    const uint8_t zero = 0;
    hit.Assign(&zero, 1);
    EXPECT_EQ(hit.LocationAt(0, 0), -1);
    EXPECT_EQ(hit.LocationAt(0, 1), std::nullopt);  // past a short map's bytes
}

TEST(LocationHitMapTest, PreRollCountsWholeStepsWithACap) {
    EXPECT_EQ(PreRollSteps(0.5f), 30);
    EXPECT_EQ(PreRollSteps(1.0f / 60.0f), 1);
    EXPECT_EQ(PreRollSteps(0.0f), 0);
    EXPECT_EQ(PreRollSteps(-3.0f), 0);
    EXPECT_EQ(PreRollSteps(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(PreRollSteps(1e9f), kMaxPreRollSteps);
    EXPECT_EQ(PreRollSteps(std::numeric_limits<float>::infinity()), kMaxPreRollSteps);
}

TEST_F(LocationStrategyTest, HoverLightsOnlyCompletedHabitatsAndTheCastleWithEveryArtefact) {
    CompletePuzzle(1);
    Make();
    for (int n = 0; n < 6; ++n) {
        ASSERT_NE(strategy->GetBorder(n), nullptr);
        EXPECT_EQ(strategy->GetBorder(n)->GetOpacity(), 0.0f);
    }
    Hover(250, 10);  // byte 2: habitat 1, complete
    EXPECT_EQ(strategy->currentLocation, 1);
    EXPECT_EQ(strategy->GetHighlightedLocation(), 1);
    Hover(250, 10, 70);
    EXPECT_FLOAT_EQ(strategy->GetBorder(1)->GetOpacity(), 1.0f);

    Hover(350, 10);  // habitat 2, incomplete: the lit border fades out, nothing else lights
    EXPECT_EQ(strategy->currentLocation, 2);
    EXPECT_EQ(strategy->GetHighlightedLocation(), -1);
    Hover(350, 10, 70);
    EXPECT_FLOAT_EQ(strategy->GetBorder(1)->GetOpacity(), 0.0f);
    EXPECT_FLOAT_EQ(strategy->GetBorder(2)->GetOpacity(), 0.0f);

    Hover(650, 10);  // byte 6: the castle, not yet with 11 artefacts
    GetCurrentProfile().artefactsFound = 11;
    strategy->SetHoveredLocation(-1);
    Hover(650, 10);
    EXPECT_EQ(strategy->currentLocation, 5);
    EXPECT_EQ(strategy->GetHighlightedLocation(), -1);
    GetCurrentProfile().artefactsFound = 12;
    Hover(50, 10);
    EXPECT_EQ(strategy->currentLocation, -1);  // byte 0
    Hover(650, 10);
    EXPECT_EQ(strategy->GetHighlightedLocation(), 5);

    // Paused: the pointer still moves the current location but not the highlight.
    strategy->paused = true;
    Hover(250, 10);
    EXPECT_EQ(strategy->currentLocation, 1);
    EXPECT_EQ(strategy->GetHighlightedLocation(), 5);
    // Off the map: the current location stays.
    strategy->paused = false;
    Hover(250, 900);
    EXPECT_EQ(strategy->currentLocation, 1);
}

TEST_F(LocationStrategyTest, BordersKeepTheirLocationWhenSomeAreMissing) {
    CompletePuzzle(0);
    CompletePuzzle(2);
    Make({1, 3});
    EXPECT_NE(strategy->GetBorder(0), nullptr);
    EXPECT_EQ(strategy->GetBorder(1), nullptr);
    EXPECT_NE(strategy->GetBorder(2), nullptr);
    EXPECT_EQ(strategy->GetBorder(5), nullptr);
    Hover(350, 10, 70);  // habitat 2 lights "border3", not a shifted one
    EXPECT_FLOAT_EQ(strategy->GetBorder(2)->GetOpacity(), 1.0f);
    EXPECT_FLOAT_EQ(strategy->GetBorder(0)->GetOpacity(), 0.0f);
    GetCurrentProfile().artefactsFound = 12;
    Hover(650, 10, 2);  // the castle has no border: nothing to light, nothing read past the slots
    EXPECT_EQ(strategy->GetHighlightedLocation(), 5);
}

TEST_F(LocationStrategyTest, PurchasePaysCountsUnlocksAndBuildsAfterASecond) {
    Make();
    const auto rect = strategy->BuyUpgrade(1);
    PlayerProfile& p = GetCurrentProfile();
    EXPECT_EQ(p.resources, (std::vector<float>{90.0f, 95.0f, 100.0f}));
    EXPECT_EQ(p.upgrades[1], 1u);
    EXPECT_EQ(rect, (std::array<float, 4>{500.0f, 100.0f, 540.0f, 120.0f}));
    // Unconditional animal and one whose upgrade is bought (up1, just now); up2 is not yet.
    EXPECT_TRUE(p.photos[u"animal0"].available);
    EXPECT_TRUE(p.photos[u"animal2"].available);
    EXPECT_FALSE(p.photos[u"animal1"].available);
    // The first step's decoration and artefact.
    EXPECT_EQ(p.progressGroups[4], (std::set<uint32_t>{0}));
    EXPECT_EQ(p.pendingArtefactTiles, 1u);

    Instance_Movie* up1 = Child(u"up1");
    EXPECT_EQ(up1->GetFrame(), 0u);
    Hover(0, 0, 59);
    EXPECT_TRUE(p.seenNames.empty());
    Hover(0, 0, 3);  // the build: "show" of the main element, "hide" of the hidden extra one
    EXPECT_EQ(p.seenNames, (std::set<WString>{u"up1", u"up1x"}));
    Hover(0, 0, 5);
    EXPECT_EQ(up1->GetFrame(), 2u);  // "show" played to its stop
    EXPECT_EQ(Child(u"up1x")->GetFrame(), 4u);

    strategy->BuyUpgrade(1);
    EXPECT_EQ(p.pendingArtefactTiles, 1u);  // the second step brings no artefact
    EXPECT_EQ(p.progressGroups[4].size(), 1u);
    EXPECT_EQ(strategy->BuyUpgrade(1), (std::array<float, 4>{100.0f, 450.0f, 200.0f, 550.0f}));
    EXPECT_EQ(strategy->BuyUpgrade(1), (std::array<float, 4>{180.0f, 475.0f, 420.0f, 525.0f}));
    Hover(0, 0, 200);
    // The fourth purchase also builds the first automatic upgrade.
    EXPECT_EQ(p.upgrades[5], 1u);
    EXPECT_EQ(Child(u"auto1")->GetFrame(), 2u);

    // Past the last record nothing changes.
    strategy->BuyUpgrade(1);
    const auto before = p;
    EXPECT_EQ(strategy->BuyUpgrade(1), (std::array<float, 4>{0, 0, 0, 0}));
    EXPECT_EQ(strategy->BuyUpgrade(9), (std::array<float, 4>{0, 0, 0, 0}));
    EXPECT_EQ(p, before);
}

TEST_F(LocationStrategyTest, BuiltUpgradesShowAtOnceFromTheProfile) {
    PlayerProfile& p = GetCurrentProfile();
    p.upgrades[1] = 1;
    p.seenNames.insert(u"key");
    GetGameData().upgrades[1].upgrades[0].conditionalElement = u"cond";
    GetGameData().upgrades[1].upgrades[0].conditionKey = u"key";
    Make();
    EXPECT_EQ(Child(u"up1")->GetFrame(), 4u);    // shown: last frame
    EXPECT_EQ(Child(u"up1x")->GetFrame(), 0u);   // hidden when built
    EXPECT_EQ(Child(u"up2")->GetFrame(), 0u);    // not bought
    EXPECT_EQ(Child(u"auto1")->GetFrame(), 0u);  // one purchase in all: no automatic upgrade
    EXPECT_EQ(Child(u"cond")->GetFrame(), 4u);   // its key was seen
    EXPECT_TRUE(strategy->GetWorker().IsIdle());
}

TEST_F(LocationStrategyTest, HabitatsWithNewsGetLettersAndAPulsingBorder) {
    CompletePuzzle(0);
    GetCurrentProfile().photos[u"animal3"] = {std::string(), true, 0, u"animal3", 0};
    GetCurrentProfile().progressGroups[2] = {0, 3};
    Make();
    CLocationBorder* border = strategy->GetBorder(0);
    EXPECT_TRUE(border->persistent);
    auto* letter = static_cast<Instance_Movie*>(strategy->GetLetter(0).Get());
    ASSERT_NE(letter, nullptr);
    EXPECT_EQ(letter->GetName(), u"letter");
    EXPECT_FLOAT_EQ(letter->GetY(), -20.0f);
    auto* below = static_cast<Instance_Movie*>(strategy->GetLetter(5).Get());
    ASSERT_NE(below, nullptr);
    EXPECT_FLOAT_EQ(below->GetY(), 20.0f);
    EXPECT_TRUE(strategy->GetLetter(8).IsValid());   // habitat 3's new-habitat letter
    EXPECT_FALSE(strategy->GetLetter(3).IsValid());  // nothing to photograph there
    EXPECT_FALSE(strategy->GetLetter(10).IsValid());

    // The border pulses: up to 1, back to 0, up again; hovering away does not stop it.
    Hover(10, 10, 61);
    EXPECT_FLOAT_EQ(border->GetOpacity(), 1.0f);
    Hover(150, 10, 30);
    Hover(150, 10, 31);
    EXPECT_FLOAT_EQ(border->GetOpacity(), 0.0f);
    Hover(350, 10, 30);
    EXPECT_GT(border->GetOpacity(), 0.3f);

    // Letters are never placed twice.
    strategy->UpdateLetters();
    EXPECT_EQ(Child(u"TextPlace1")->GetChildren().size(), 2u);
}

TEST_F(LocationStrategyTest, FewerBordersStillTakeEveryLetter) {
    CompletePuzzle(4);
    GetCurrentProfile().progressGroups[2] = {4};
    GetGameData().animals.resize(75);
    GetCurrentProfile().photos[GetGameData().animals[60].name = u"late"] = {std::string(), true, 0, u"late",
                                                                            0};
    Make({1});
    EXPECT_TRUE(strategy->GetLetter(4).IsValid());
    EXPECT_TRUE(strategy->GetLetter(9).IsValid());
}

}  // namespace
