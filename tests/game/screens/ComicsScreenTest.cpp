/*
 * Plays two small made-up comics and checks what a player's clicks do to them. The fixture fills
 * the shared game data with one ordinary upgrade and one always-built location, then loads an
 * island whose art shows its state by its frame. The comic's labels set the picture number and
 * build that island while its timeline runs between the stops. A click at the last stop leaves the
 * comic by a fade, and the screen must keep its end state when that fade is refused.
 */
#include "ScreensTestSupport.h"

#include "game/core/FadeChanger.h"
#include "game/core/GameData.h"
#include "game/screens/ComicsScreen.h"

using namespace ZelvEngine;
using namespace screentest;

namespace {

// Pictures "frame1" (frames 0-1) and "frame2" (2-4) with "mapwupgr" on frame 3; a stop after
// each picture. A hit box takes the clicks.
std::string Comic(const std::string& name) {
    return "<Definition type=\"movie\" name=\"" + name +
           "\" length=\"5\" fps=\"60\">"
           "<Label name=\"frame1\" frame=\"0\"/><Label name=\"frame2\" frame=\"2\"/><Label name=\"mapwupgr\" frame=\"3\"/>"
           "<Event frame=\"1\" type=\"stop\"/><Event frame=\"4\" type=\"stop\"/>" +
           Track("face", "hit", -20, -10, 5, 1) + "</Definition>\n";
}

class ComicsScreenTest : public ScreenTest {
protected:
    // The upgrades must be in the game data before a comic opens, as their element names are what
    // ties them to the island's children "up1", "up1x" and "cond".
    void SetUp() override {
        ScreenTest::SetUp();
        GetGameData().Clear();
        UpgradeDef u;
        u.mainElement.name = u"up1";
        u.extraElements.push_back({u"up1x", 1, 0, 0.0f});
        GetGameData().upgrades[1].upgrades = {u};
        UpgradeDef always;
        always.conditionalElement = u"cond";
        GetGameData().upgrades[6].upgrades = {always};
        Load(Comic("ComicsScreen1") + Comic("ComicsScreen2") + Movie("art", {"show", "hide"}, {}) +
                 Movie("Island", {},
                       {{"up1", "art", 0, 0},
                        {"up1x", "art", 0, 0},
                        {"cond", "art", 0, 0},
                        {"castle", "art", 0, 0}}),
             MetaClass("ComicsScreen1", "ComicsScreen") + MetaClass("ComicsScreen2", "ComicsScreen"));
    }
    // The game data is global, so it is emptied here to keep these upgrades out of other tests.
    void TearDown() override {
        GetGameData().Clear();
        ScreenTest::TearDown();
    }
    void ClickComic(ComicsScreen* comic) { Click(Find<Instance_Base>(*comic, u"face")); }
    Instance_Movie* IslandChild(ComicsScreen* comic, const char16_t* name) {
        return Find<Instance_Movie>(*static_cast<Instance_Movie*>(comic->GetIsland().Get()), name);
    }
};

TEST_F(ComicsScreenTest, PicturesAdvanceByClicksAndTheLabelsBuildTheIsland) {
    auto* comic = Open<ComicsScreen>(u"ComicsScreen1");
    ASSERT_NE(comic, nullptr);
    Step(3);
    EXPECT_EQ(comic->GetPicture(), 1);
    ASSERT_TRUE(comic->GetIsland().IsValid());
    EXPECT_EQ(IslandChild(comic, u"up1")->GetFrame(), 0u);

    // From the stop on frame 1 the click runs the movie on over "frame2" and "mapwupgr" to the
    // stop on frame 4, which the four steps cover.
    ClickComic(comic);
    Step(4);
    EXPECT_EQ(comic->GetPicture(), 2);
    // "mapwupgr": every element built, the always-built location's conditional art inverted.
    EXPECT_EQ(IslandChild(comic, u"up1")->GetFrame(), 4u);
    EXPECT_EQ(IslandChild(comic, u"up1x")->GetFrame(), 4u);
    EXPECT_EQ(IslandChild(comic, u"castle")->GetFrame(), 4u);
    EXPECT_EQ(IslandChild(comic, u"cond")->GetFrame(), 0u);
    EXPECT_TRUE(comic->IsEndReached());
    // The same call undoes the build: ordinary art returns from frame 4 to 0, and the conditional
    // art goes the other way.
    comic->ShowIslandUpgrades(false);
    EXPECT_EQ(IslandChild(comic, u"up1")->GetFrame(), 0u);
    EXPECT_EQ(IslandChild(comic, u"cond")->GetFrame(), 4u);

    ClickComic(comic);  // past the last picture: on to the second comic
    EXPECT_FALSE(comic->IsEndReached());
    Step(20);
    EXPECT_FALSE(IsOpen(u"ComicsScreen1"));
    EXPECT_TRUE(IsOpen(u"ComicsScreen2"));
}

TEST_F(ComicsScreenTest, ARefusedFadeLeavesTheWayOutOpen) {
    auto* comic = Open<ComicsScreen>(u"ComicsScreen2");
    ASSERT_NE(comic, nullptr);
    Step(3);
    ClickComic(comic);
    Step(4);
    ASSERT_TRUE(comic->IsEndReached());
    // A fade that has nothing to do with the comic is started first, so the comic's own request is
    // turned down. The end state has to survive that, or the later click would find no way out.
    ASSERT_NE(FadeChanger::StartScreenChange(u"", u"Elsewhere", nullptr), nullptr);
    ClickComic(comic);  // refused: a fade runs
    EXPECT_TRUE(comic->IsEndReached());
    Step(20);
    ASSERT_FALSE(FadeChanger::IsFading());
    ClickComic(comic);
    EXPECT_FALSE(comic->IsEndReached());
    EXPECT_TRUE(FadeChanger::IsFading());
}

}  // namespace
