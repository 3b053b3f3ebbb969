/*
 * Checks the pieces a board is made of: cells, chips, placed objects and generated movie names.
 * Each test creates them directly through their Create functions under bare parent movies, without
 * building a board, and then looks at the resulting fields and at the live movies behind the
 * handles. Chip and object definitions come from the shared level data, so a test that needs a
 * special definition edits that table before creating anything from it.
 */
#include "BoardFixture.h"

#include <numbers>

using namespace BoardTest;

namespace {

class BoardObjects : public BoardTestBase {};

TEST_F(BoardObjects, CellsFromLayoutEntries) {
    // Each entry pairs a tile kind with a chip kind, 0 meaning none. An unknown kind costs only
    // its own part: a chip kind beyond the table leaves an active floor without a chip, and a tile
    // kind beyond the table loses the tile's movie but keeps the cell active and its chip in
    // place.
    struct Case {
        const char* name;
        LayoutCell entry;
        bool active;
        int32_t marker;
        bool tileMovie;
        int32_t chipKind;  // -1: no chip
    };
    const Case cases[] = {
        {"hole", {0, 0}, false, -1, false, -1},
        {"empty floor", {kTileFloor, 0}, true, 1, true, -1},
        {"chip on sand", {kTileSand, 3}, true, 1, true, 3},
        {"chip kind beyond the table", {kTileFloor, 500}, true, 1, true, -1},
        {"tile kind beyond the table", {77, 2}, true, 1, false, 2},
    };
    const Handle_IMovie parent = root->CreateEmptyInstance(u"Board");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CellHolder cell = CCellBase::Create(parent, parent, c.entry, 10, 20, 1, 2);
        EXPECT_EQ(cell->IsActive(), c.active);
        EXPECT_EQ(cell->floorMarker, c.marker);
        // Even a hole holds one tile entry, so tiles[0] can be read for every case; only its movie
        // may be absent.
        ASSERT_EQ(cell->tiles.size(), 1u);
        EXPECT_EQ(LiveInstance(cell->tiles[0]->movie) != nullptr, c.tileMovie);
        EXPECT_EQ(cell->HasChip() ? cell->GetChip()->kind : -1, c.chipKind);
        if (Instance_Base* m = LiveInstance(cell->tiles[0]->movie)) {
            EXPECT_EQ(m->GetX(), 10.0f);
        }
    }
}

TEST_F(BoardObjects, InPlayAndVisibilityFollowTheCell) {
    const Handle_IMovie parent = root->CreateEmptyInstance(u"Board");
    const CellHolder hole = CCellBase::Create(parent, parent, {0, 0}, 0, 0, 0, 0);
    hole->SetInPlay(false);
    EXPECT_TRUE(hole->inPlay);  // a hole has nothing to take out of play

    const CellHolder cell = CCellBase::Create(parent, parent, {kTileFloor, 1}, 0, 0, 0, 0);
    const Handle_IMovie overlay = root->CreateEmptyInstance(u"overlay");
    cell->AddOverlay(overlay);
    cell->SetInPlay(false);
    EXPECT_FALSE(cell->IsActive());
    EXPECT_FALSE(LiveInstance(cell->GetChip()->movie)->GetVisible());
    EXPECT_TRUE(LiveInstance(overlay)->GetVisible());  // overlays follow visibility only
    // Put back in play first, so that the inactive state checked next can only come from the cell
    // being invisible.
    cell->SetInPlay(true);
    cell->SetVisible(false);
    EXPECT_FALSE(cell->IsActive());
    EXPECT_FALSE(LiveInstance(overlay)->GetVisible());
    EXPECT_FALSE(LiveInstance(cell->tiles[0]->movie)->GetVisible());
    // The overlay is already on the cell, so this adds it a second time; a single removal must
    // still leave the list empty.
    cell->AddOverlay(overlay);
    cell->RemoveOverlay(overlay);
    EXPECT_TRUE(cell->overlays.empty());
}

TEST_F(BoardObjects, ChipsOfAKindShareAContainerAndKeyChipsDoNotSplitThem) {
    // Set before any chip is created, so that kind 7 gets its container under the effect movie
    // instead of the board movie.
    GetLevelData().chipDefs[7].attributes = {kAttrEffectLayer};
    const Handle_IMovie boardMovie = root->CreateEmptyInstance(u"Board");
    const Handle_IMovie effects = root->CreateEmptyInstance(u"EffectAnim");
    // Follows the movie without a null check, so it may be used only on chips whose movie is live.
    auto parentOf = [](const THolder<CChipBase>& chip) { return LiveInstance(chip->movie)->GetParent(); };
    const auto a1 = CChipBase::Create(boardMovie, effects, 1);
    // Created between the two chips of kind 1 on purpose: the second one must still find the first
    // one's container afterwards.
    const auto key = CChipBase::Create(boardMovie, effects, 7);
    const auto a2 = CChipBase::Create(boardMovie, effects, 1);
    const auto b = CChipBase::Create(boardMovie, effects, 2);
    EXPECT_EQ(parentOf(a1), parentOf(a2));
    EXPECT_NE(parentOf(a1), parentOf(b));
    EXPECT_EQ(parentOf(key)->GetParent(), LiveMovie(effects));
    EXPECT_EQ(parentOf(a1)->GetParent(), LiveMovie(boardMovie));
    std::vector<Handle_IMovie> children;
    LiveMovie(boardMovie)->GetChildHandles(children, true);
    EXPECT_EQ(children.size(), 2u);  // one container per kind

    // The chip's movie goes with the last holder.
    const Handle_IMovie movie = b->movie;
    const_cast<THolder<CChipBase>&>(b).Reset();
    EXPECT_EQ(LiveInstance(movie), nullptr);

    // A chip without a movie name has no movie; placing it does nothing.
    GetLevelData().chipDefs[3].movieName.clear();
    // The cell still holds a chip, only with an invalid movie handle. The two calls that end the
    // test have no expectation of their own; they pass by running through.
    const CellHolder cell = CCellBase::Create(boardMovie, effects, {kTileFloor, 3}, 5, 5, 0, 0);
    EXPECT_FALSE(cell->GetChip()->movie.IsValid());
    cell->SetPosition(9, 9);
    cell->SetVisible(false);
}

TEST_F(BoardObjects, GameObjectsTurnByQuarterTurnsAndScaleOnlyAcross) {
    GetLevelData().gameObjectDefs.resize(2);
    GetLevelData().gameObjectDefs[1].movieName = u"floor";
    GetLevelData().gameObjectDefs[1].attributes = {kAttrVine};
    const Handle_IMovie boardMovie = root->CreateEmptyInstance(u"Board");
    PlacementDef p;
    p.definitionIndex = 1;
    // The object's attributes are the union of both sources: this one comes from the placement and
    // kAttrVine from the definition, and both must be found.
    p.attributes = {kAttrGrowingVine};
    p.position = {true, 3, 4};
    p.extraPair = {true, 7, 8};
    p.x = 11;
    p.y = 12;
    // Rotation counts quarter turns, so 2 becomes 2 * 90 degrees, which is pi in the movie's
    // radians.
    p.rotation = 2;
    p.scale = 1;
    auto object = CGameObjectBase::Create(boardMovie, p);
    Instance_Base* movie = LiveInstance(object->movie);
    ASSERT_NE(movie, nullptr);
    EXPECT_FLOAT_EQ(movie->GetRotation(), std::numbers::pi_v<float>);
    EXPECT_FLOAT_EQ(movie->GetScaleX(), 1.0f);
    EXPECT_EQ(movie->GetX(), 11.0f);
    EXPECT_TRUE(object->HasAttribute(kAttrVine));
    EXPECT_TRUE(object->HasAttribute(kAttrGrowingVine));
    EXPECT_EQ(object->column, 3);
    EXPECT_EQ(object->row, 4);
    EXPECT_EQ(object->extra1, 7);
    // The same placement is reused with a scale of 2, which must double the width and leave the
    // height at 1.
    p.scale = 2;
    p.rotation = 0;
    auto wide = CGameObjectBase::Create(boardMovie, p);
    EXPECT_FLOAT_EQ(LiveInstance(wide->movie)->GetScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(LiveInstance(wide->movie)->GetScaleY(), 1.0f);
    EXPECT_FLOAT_EQ(LiveInstance(wide->movie)->GetRotation(), 0.0f);
    // The table was resized to two entries, so index 9 has no definition; Create still returns an
    // object, just without a movie.
    p.definitionIndex = 9;  // not in the table
    EXPECT_FALSE(CGameObjectBase::Create(boardMovie, p)->movie.IsValid());
}

// Locks, fire places, map pieces and hint anchors all read an object's cells through its span,
// so a pair left 0 covers the object's own cell for every one of them alike.
TEST_F(BoardObjects, AnObjectSpansItsExtraPairAndAtLeastItsOwnCell) {
    struct Case {
        int32_t extra1, extra2;
        float column, row;
        bool covered;
    };
    // From cell (5, 6) a span of 2 by 3 covers columns 5 and 6 and rows 6 to 8. The far edges are
    // exclusive at 7 and 9, so the fractional point (6.5, 8.5) is inside while column 7 and row 9
    // are not. Spans of 0 or below count as 1.
    const Case cases[] = {
        {2, 3, 5, 6, true},  {2, 3, 6, 8, true},  {2, 3, 7, 6, false},
        {2, 3, 5, 9, false}, {2, 3, 4, 6, false}, {0, 0, 5, 6, true},
        {0, 0, 6, 6, false}, {-4, 1, 5, 6, true}, {2, 3, 6.5f, 8.5f, true},
    };
    PlacementDef p;
    p.position = {true, 5, 6};
    for (const Case& c : cases) {
        // The pair is stored unsigned, so -4 passes through as a huge value and must come back as
        // a negative number to be raised to 1; read as unsigned it would span almost everything.
        p.extraPair = {true, static_cast<uint32_t>(c.extra1), static_cast<uint32_t>(c.extra2)};
        // Spans depend on the placement alone, so an empty parent handle is enough here.
        const auto object = CGameObjectBase::Create(Handle_IMovie(), p);
        EXPECT_EQ(object->SpanWidth(), std::max(1, c.extra1));
        EXPECT_EQ(object->SpanHeight(), std::max(1, c.extra2));
        EXPECT_EQ(object->Covers(c.column, c.row), c.covered)
            << c.extra1 << "x" << c.extra2 << " at " << c.column << "," << c.row;
    }
}

TEST(BoardNames, AnimNamesCountUp) {
    const std::string a = WideToNarrow(MakeAnimName());
    const std::string b = WideToNarrow(MakeAnimName());
    // The names start with a decimal counter, and stoi stops at the first character that is not a
    // digit. Only the difference is compared, as other tests in the same run may already have
    // moved the counter on.
    EXPECT_EQ(std::stoi(b), std::stoi(a) + 1);
    EXPECT_EQ(a.substr(a.size() - 4), "Anim");
    EXPECT_EQ(WideToNarrow(IntToWString(-42)), "-42");
}

}  // namespace
