/*
 * Checks what dresses a board: the background picture and its night, the sounds of a cascade and
 * the pieces around bordered tiles. The first two tests feed tables of cases to static functions
 * and need no board. The others fill the global level tables or the profile where the case needs
 * it, create a strategy and hand it to Build. Results are read from the live scene, the strategy's
 * getters or the recorded sound names.
 */
#include "BoardFixture.h"

#include "game/board/BoardDressing.h"

#include <cmath>

using namespace BoardTest;

namespace {

// The rows fit 1 + draw % n, with n growing by level: 1 at level 1, 2 at 2, 3 at 11 and 12, 4 at
// 16, 5 at 31. So level 31 gives 5 for draw 4 and wraps to 1 for draw 5. The rows with 12 and 13
// artefacts give 6 whatever the level and draw.
TEST(BoardBackChoice, IndexFollowsProgressAndArtefactsForceTheLast) {
    struct Case {
        uint32_t level, artefacts;
        int draw;
        int32_t index;
    };
    const Case cases[] = {
        {1, 0, 32767, 1}, {2, 0, 0, 1},  {2, 0, 1, 2},  {11, 0, 2, 3}, {12, 0, 5, 3},
        {16, 0, 3, 4},    {31, 0, 4, 5}, {31, 0, 5, 1}, {1, 12, 0, 6}, {40, 13, 4, 6},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CBoardBackStrategy::PickIndex(c.level, c.artefacts, c.draw), c.index)
            << "level " << c.level << " draw " << c.draw;
    }
}

// Timed, 75 of 100 is halfway through the second half, (75 - 50) / 50 = 0.5, and past the limit
// the value stays at 1. The untimed rows fit a rise to 1 at 160 and a fall back to 0 at 320, with
// or without a limit.
TEST(BoardBackNight, TimedPlayDarkensFromHalfTheLimitUntimedCycles) {
    struct Case {
        float time;
        bool untimed;
        float limit, opacity;
    };
    // clang-format off
    const Case cases[] = {
        {50, false, 100, 0.0f}, {75, false, 100, 0.5f}, {100, false, 100, 1.0f}, {150, false, 100, 1.0f},
        {160, true, 100, 1.0f}, {320, true, 100, 0.0f}, {80, true, 0, 0.5f},
        // No limit: never dark, rather than dark at once.
        {10, false, 0, 0.0f},
    };
    // clang-format on
    for (const Case& c : cases) {
        EXPECT_NEAR(CBoardBackStrategy::NightOpacity(c.time, c.untimed, c.limit), c.opacity, 1e-4f)
            << "time " << c.time << " untimed " << c.untimed;
    }
}

class BoardDressingTest : public BoardTestBase {
protected:
    void SetUp() override {
        BoardTestBase::SetUp();
        // A landscape (its clip makes it screen-sized) and its night, the highlight, border pieces "<n>rim".
        Load(R"(<Definitions>
<Definition type="movie" name="land" length="1" fps="60"/>
<Definition type="movie" name="night2" length="1" fps="60"/>
<Definition type="movie" name="1rim" length="1" fps="60"/><Definition type="movie" name="2rim" length="1" fps="60"/>
<Definition type="movie" name="3rim" length="1" fps="60"/><Definition type="movie" name="4rim" length="1" fps="60"/>
</Definitions>)");
        // The profile is global, so a level or artefact count left by another test would steer the
        // choice of background.
        GetCurrentProfile() = PlayerProfile();
    }
};

TEST_F(BoardDressingTest, BackgroundFromTheListWithItsNightAndNoneForAMissingEntry) {
    LevelDataTables& t = GetLevelData();
    // Only entry 2 gets a movie name. Entry 1 stays blank, which is why an even draw must leave no
    // picture.
    t.backgroundObjects.resize(3);
    t.backgroundObjects[2].movieName = u"land";
    GetCurrentProfile().levelNumber = 2;
    // Level 2 picks 1 or 2: find a seed that draws an odd number (index 2).
    ZelvEngine::Rand15::ThreadInstance().Seed(2);
    // A second generator with the same seed foretells the strategy's draw without using it up.
    // This holds only while that draw is the first one taken from the thread's generator after
    // Seed.
    ZelvEngine::Rand15 dealer(2);
    const bool odd = dealer.Next() % 2 == 1;
    const THolder<CBoardBackStrategy> back = CBoardBackStrategy::Create();
    Build({"ABC", "BCA"}, {}, {back});
    if (odd) {
        Instance_Base* picture = LiveInstance(back->GetBack());
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->GetName(), u"back");
        // Draw index 0 puts the picture behind its siblings under the host; 512 is the middle of
        // the 1024 wide screen.
        EXPECT_EQ(LiveMovie(host)->DrawIndexOf(picture), 0);
        EXPECT_EQ(picture->GetX(), 512.0f);
        ASSERT_NE(LiveInstance(back->GetNight()), nullptr);
        EXPECT_EQ(LiveInstance(back->GetNight())->GetOpacity(), 0.0f);
    } else {
        EXPECT_FALSE(LiveInstance(back->GetBack()));
    }

    // Index past the end of the list: no background, no night, and updates do nothing.
    board->Clear();
    t.backgroundObjects.resize(1);
    // Twelve artefacts force index 6, far past the one entry left in the list.
    GetCurrentProfile().artefactsFound = 12;
    const THolder<CBoardBackStrategy> none = CBoardBackStrategy::Create();
    Build({"ABC", "BCA"}, {}, {none});
    EXPECT_FALSE(LiveInstance(none->GetBack()));
    EXPECT_FALSE(LiveInstance(none->GetNight()));
    Step(3);
}

// Level 1 has a single choice, index 1, so no seed is needed. Moving the board movie's
// registration point from left to right moves the view, and the picture's own point must grow at
// each stop.
TEST_F(BoardDressingTest, ParallaxFollowsTheViewWithinTheBackgroundsEdges) {
    LevelDataTables& t = GetLevelData();
    t.backgroundObjects.resize(2);
    t.backgroundObjects[1].movieName = u"land";
    GetCurrentProfile().levelNumber = 1;
    const THolder<CBoardBackStrategy> back = CBoardBackStrategy::Create();
    Build({"ABCAB", "BCABC", "CABCA"}, {}, {back});
    Instance_Base* picture = LiveInstance(back->GetBack());
    ASSERT_NE(picture, nullptr);
    Instance_Base* boardMovie = LiveInstance(board->GetBoardMovie());
    const QZ::TPoint<float> extent = board->GetBoardExtent();
    float lastX = -1.0f;
    for (float rx : {0.0f, extent.x * 0.5f, extent.x}) {
        boardMovie->SetRegistrationPoint(rx, extent.y * 0.5f);
        Step();
        EXPECT_NEAR(picture->GetScaleX(), 1.4f, 1e-4f);
        EXPECT_GT(picture->GetRegistrationX(), lastX);
        // The screen never shows past the picture's edge.
        const float a = (picture->GetWidth() - 1024.0f) * 0.5f / 1.4f;
        // For a scaled width of 1433.6 (1024 x 1.4), a is 409.6 / 2 / 1.4, about 146.3, so the
        // point may lie between about 365.7 and 658.3.
        EXPECT_GE(picture->GetRegistrationX(), 512.0f - a - 1e-3f);
        EXPECT_LE(picture->GetRegistrationX(), 512.0f + a + 1e-3f);
        lastX = picture->GetRegistrationX();
    }
}

// The swap and the five cell actions are six events and must give six match sounds, the last two
// both 7 because the number is capped. The events carry no cells, so the count of events alone
// drives the rise. A new swap starts the cascade again from 0.
TEST_F(BoardDressingTest, CascadeSoundsRiseFromThreeToSeven) {
    const THolder<CBoardEffectStrategy> effect = CBoardEffectStrategy::Create();
    Build({"ABC", "BCA"}, {}, {effect});
    const CellList none;
    effect->OnCellsEvent(*board, kStateSwap, 0, 0, none);
    for (int i = 0; i < 5; ++i) effect->OnCellsEvent(*board, kStateCellAction, 0, 0, none);
    std::vector<std::string> matches;
    for (const std::string& s : sound.played) {
        if (s.rfind("Match ", 0) == 0) matches.push_back(s);
        if (s.rfind("Resource fly ", 0) == 0) {
            const int n = std::stoi(s.substr(13));
            EXPECT_TRUE(n >= 1 && n <= 3) << s;
        }
    }
    EXPECT_EQ(matches,
              (std::vector<std::string>{"Match 3", "Match 4", "Match 5", "Match 6", "Match 7", "Match 7"}));
    effect->OnCellsEvent(*board, kStateSwap, 0, 0, none);
    EXPECT_EQ(effect->GetCascade(), 0);
}

TEST_F(BoardDressingTest, BorderedTilesGetPiecesOnTheirOpenSidesOnly) {
    LevelDataTables& t = GetLevelData();
    // InstallTables made kinds 0 to 4; kind 5 needs its slot before the build looks it up.
    t.tileDefs.resize(6);
    t.tileDefs[5].movieName = u"sand";
    t.tileDefs[5].secondName = u"rim";
    t.tileDefs[5].attributes = {kAttrBorderedTile};
    // The layout is a flat list, row by row, so entries 1 and 2 changed below are cells (1,0) and
    // (2,0).
    LevelDef def = MakeLevel({"ABC", "B#A", "CAB"});
    // (1,0) bordered: left (0,0) plain, up none, right (2,0) bordered too, down a hole.
    // (2,0) bordered: left is bordered, down (2,1) plain.
    def.layout[1].tileKind = 5;
    def.layout[2].tileKind = 5;
    BuildBoard(std::move(def), {CBoardEffectStrategy::Create()});
    auto pieces = [&](int32_t column) {
        std::vector<std::u16string> names;
        const Instance_Movie* tile = LiveMovie(board->GetCell(column, 0)->TopTile()->movie);
        for (const Instance_Base* child : tile->GetChildren()) names.push_back(child->GetDefinitionName());
        return names;
    };
    EXPECT_EQ(pieces(1), (std::vector<std::u16string>{u"3rim"}));
    EXPECT_EQ(pieces(2), (std::vector<std::u16string>{u"2rim"}));
}

}  // namespace
