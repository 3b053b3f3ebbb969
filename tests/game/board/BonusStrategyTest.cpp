/*
 * Drives the bonus strategy and its icon panel on a real board, from a breaking tile to a fired
 * icon. BuildBoard puts slot movies under the host and then builds the board with the strategy; a
 * TileBroken value either sends an icon flying to the panel or pays out resources. Presses go
 * straight to the panel, while cell clicks and misses arrive as board values, and a probe records
 * the values that pass. Flights take time, so a test steps the board before it relies on a landed
 * icon.
 */
#include "BoardFixture.h"

#include "engine/scene/InstanceMovie.h"
#include "game/board/BonusStrategy.h"
#include "game/board/PowerUps.h"

#include <gtest/gtest.h>

namespace BoardTest {
namespace {

// Indexes into tileDefs, which SetUp grows to seven entries. The same numbers travel as the
// integer of a TileBroken value.
constexpr uint32_t kTileBonus = 5, kTileExtra = 6;

class BonusTest : public BoardTestBase {
protected:
    void SetUp() override {
        BoardTestBase::SetUp();
        // The icon movie stops on each of its four frames, so a jump to a label holds that frame
        // instead of running on.
        Load(R"(<Definitions>
<Definition type="movie" name="icon" length="4" fps="60">
  <Label name="down" frame="1"/><Label name="over" frame="2"/><Label name="leave" frame="3"/>
  <Event frame="0" type="stop"/><Event frame="1" type="stop"/><Event frame="2" type="stop"/><Event frame="3" type="stop"/>
</Definition>
<Definition type="movie" name="icon_t" length="1" fps="60"/>
<Definition type="movie" name="keyicon" length="1" fps="60"/>
<Definition type="movie" name="coins" length="3" fps="60"><Event frame="2" type="stop"/></Definition>
</Definitions>)");
        auto& items = GetGameData().items;
        items.clear();
        // Item 77 has no entry here; the tests for an unknown item depend on that gap.
        for (uint32_t id : {1u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 13u, 14u}) {
            ItemDef item;
            item.itemId = id;
            item.firstName = u"icon";
            // An instant item fires on the press itself. The others are armed by the press and
            // wait for a click on a cell.
            item.instant = id == 4 || id == 6 || id == 7 || id == 8 || id == 9 || id == 11;
            items[id] = item;
        }
        LevelDataTables& t = GetLevelData();
        t.tileDefs.resize(7);
        // Both tiles are copies of tile 2 that differ in bonusKind alone: kind 1 gives what lies
        // under the tile, kind 3 pays extra resources.
        t.tileDefs[kTileBonus] = t.tileDefs[2];
        t.tileDefs[kTileBonus].bonusKind = 1;
        t.tileDefs[kTileExtra] = t.tileDefs[2];
        t.tileDefs[kTileExtra].bonusKind = 3;
        // Bonus objects: 0 an earthquake, 1 a key of kind 2 (raft), 2 a freeze, 3 an unknown item.
        t.gameObjectDefs.resize(4);
        t.gameObjectDefs[0].attributes = {6};
        t.gameObjectDefs[0].bonusItemId = 5;
        t.gameObjectDefs[1].attributes = {6, 10};
        t.gameObjectDefs[1].bonusItemId = 13;
        t.gameObjectDefs[1].kind = 2;
        t.gameObjectDefs[1].movieName = u"keyicon";
        t.gameObjectDefs[2].attributes = {6};
        t.gameObjectDefs[2].bonusItemId = 4;
        t.gameObjectDefs[3].attributes = {6};
        t.gameObjectDefs[3].bonusItemId = 77;
    }
    // The item table and the running power-ups outlive a fixture, so both are emptied here or they
    // would leak into the next test.
    void TearDown() override {
        GetGameData().items.clear();
        BoardTestBase::TearDown();
        ResetPowerUpLevelState();
    }

    // A host with a left panel of `slots` slot movies, a board with the bonus strategy.
    void BuildBoard(int slots, std::vector<PlacementDef> placements = {},
                    std::vector<std::string> rows = {"ABABA", "BABAB", "ABABA", "BABAB", "ABABA"}) {
        // The slot names count from 1 while the panel's indexes count from 0: PowerUp2 is slot 1
        // and stands at y = 50 * 2 = 100. The movies are in place before the board is built, ready
        // for the strategy to find.
        Instance_Movie* h = LiveMovie(host);
        const Handle_IMovie panel = h->CreateEmptyInstance(u"LeftPanel");
        for (int n = 1; n <= slots; ++n) {
            const Handle_IMovie slot = LiveMovie(panel)->CreateEmptyInstance(u"PowerUp" + IntToWString(n));
            LiveInstance(slot)->SetPosition(20.0f, 50.0f * static_cast<float>(n));
        }
        // The test keeps its own holder on the strategy it hands to the board, which is how
        // Panel() reaches the icons later. A second BuildBoard replaces it.
        bonus = CDefaultBonusStrategy::Create();
        Build(rows, std::move(placements), {bonus}, true);
        Settle();
    }
    // Makes an icon under the host without giving it to the panel. A failed creation is reported
    // but still returned, so the caller gets an empty holder.
    IconHolder NewIcon(int32_t item, int32_t index = -1) {
        IconHolder icon = CPowerUpIcon::Create(index, host, item);
        EXPECT_TRUE(icon);
        return icon;
    }
    // Puts an icon in the panel and lets it land.
    IconHolder Slot(int32_t item, int32_t index = -1) {
        // At 60 steps a second, 62 steps are just over one second, which is enough for the flight
        // to end; until then the panel counts as busy and refuses presses.
        IconHolder icon = NewIcon(item, index);
        Panel().AddIcon(icon);
        Step(62);
        return icon;
    }
    CPowerUpPanel& Panel() { return bonus->GetPanel(); }
    // The order matters: the miss arrives when the icon is already armed, and the panel has to let
    // this first one pass. A further BoardMissed sends the icon back.
    void Press(const IconHolder& icon) {
        Panel().OnMouseDown(icon->movie, 0);
        // The same press reaches the level screen beside the board.
        board->SetValue(BoardMissed, 0, 0.0f);
    }
    // Counts the recorded values with this id, whatever number they carried, since the probe's
    // list was last cleared.
    int Count(int32_t id) const {
        int n = 0;
        for (const auto& v : probe->values) n += v.first == id;
        return n;
    }
    // Places object definition def on the cell at column c, row r; At(1, 1, 0) puts the key object
    // under column 1 of the top row.
    static PlacementDef At(uint32_t def, uint32_t c, uint32_t r) {
        PlacementDef p;
        p.definitionIndex = def;
        p.position = {true, c, r};
        p.extraPair = {true, 1, 1};
        return p;
    }

    THolder<CDefaultBonusStrategy> bonus;
};

TEST_F(BonusTest, PanelFindsItsSlotsAndChoosesOneForEachIcon) {
    BuildBoard(3);
    ASSERT_EQ(Panel().GetSlotCount(), 3);
    EXPECT_FLOAT_EQ(Panel().GetSlotPositions()[1].y, 100.0f);
    // The three declarators are evaluated from left to right, so the icons take slots 0, 1 and 2
    // in that order.
    const IconHolder a = Slot(kPowerUpEarthquake), b = Slot(kPowerUpKey), c = Slot(kPowerUpLightning);
    EXPECT_FALSE(Panel().IsBusy());
    EXPECT_FLOAT_EQ(LiveInstance(c->movie)->GetY(), 150.0f);  // flown into the third slot
    // Full: the last slot that holds no key gives way.
    const IconHolder d = Slot(kPowerUpTornado);
    EXPECT_EQ(Panel().GetSlots()[2], d);
    EXPECT_FALSE(LiveInstance(c->movie));
    // The same slot gives way again: slot 1 holds a key and is passed over, so the search from the
    // end stops at slot 2 before it reaches the earthquake in slot 0.
    const IconHolder e = Slot(kPowerUpTornado);
    EXPECT_EQ(Panel().GetSlots()[2], e);
    EXPECT_EQ(Panel().GetSlots()[0], a);
    EXPECT_EQ(Panel().GetSlots()[1], b);
}

TEST_F(BonusTest, APanelOfKeysGivesSlotZeroAndAPanelWithoutSlotsDropsTheIcon) {
    BuildBoard(2);
    Slot(kPowerUpKey);
    Slot(kPowerUpKey);
    // With keys in both slots there is no other icon to replace, so the choice falls back to slot
    // 0.
    const IconHolder c = Slot(kPowerUpKey);
    EXPECT_EQ(Panel().GetSlots()[0], c);
    board->Clear();
    // A new host is needed because the old one still carries a LeftPanel with two slots.
    host = root->CreateEmptyInstance(u"Bare");
    BuildBoard(0);
    const IconHolder lost = NewIcon(kPowerUpKey);
    // With no slot to fly to, the panel does not keep the icon and its movie is removed at once,
    // without a step.
    Panel().AddIcon(lost);
    EXPECT_EQ(Panel().GetIconCount(), 0);
    EXPECT_FALSE(LiveInstance(lost->movie));
    EXPECT_FALSE(CPowerUpIcon::Create(-1, host, 77));  // an item the tables lack
}

TEST_F(BonusTest, PressesArmFireAndReturnIcons) {
    BuildBoard(4);
    const IconHolder quake = Slot(kPowerUpEarthquake), bolt = Slot(kPowerUpLightning);
    Press(quake);
    EXPECT_EQ(Panel().GetArmedIcon(), quake);  // the press's own miss keeps it armed
    EXPECT_FALSE(Panel().GetSlots()[0]);
    // A second icon pressed: the armed one goes back, the pressed one stays.
    Press(bolt);
    EXPECT_FALSE(Panel().GetArmedIcon());
    // The returned icon flies back to its slot, and the panel takes no press before it has landed.
    Step(62);
    EXPECT_EQ(Panel().GetSlots()[1], bolt);
    EXPECT_EQ(Panel().GetIconCount(), 2);
    // Armed, then a later press beside the board returns it.
    Press(bolt);
    EXPECT_EQ(Panel().GetArmedIcon(), bolt);
    // This miss does not belong to the press that armed the icon, so it counts as a click
    // elsewhere and disarms it.
    board->SetValue(BoardMissed, 0, 0.0f);
    EXPECT_FALSE(Panel().GetArmedIcon());
    Step(62);
    // Busy or paused boards take no presses.
    board->SetMenuLock(kPauseResolve);
    Press(bolt);
    EXPECT_FALSE(Panel().GetArmedIcon());
    board->SetMenuLock(kPauseNone);
    // No step follows, so the icon is still in flight and keeps the panel busy for the next press.
    Panel().AddIcon(NewIcon(kPowerUpTornado));
    EXPECT_TRUE(Panel().IsBusy());
    Press(bolt);
    EXPECT_FALSE(Panel().GetArmedIcon());
}

// The level screen holds an ended level's board only at its next update: a press on an icon
// in between neither arms it nor fires an instant one.
TEST_F(BonusTest, AnIconPressedOnceTheLevelIsOverStaysInItsSlot) {
    // The two ways a level can end: 1 is lost, 2 is won.
    for (int32_t state : {1, 2}) {
        SCOPED_TRACE(state);
        BuildBoard(4);
        const IconHolder quake = Slot(kPowerUpEarthquake), soil = Slot(kPowerUpFertileSoil);
        board->SetLevelOver(state);
        // The board is not paused, so the refusals below can come from the level's end alone and
        // not from a menu lock.
        ASSERT_EQ(board->GetPauseType(), kPauseNone);
        Press(soil);
        EXPECT_EQ(Panel().GetSlots()[1], soil);
        EXPECT_TRUE(LiveInstance(soil->movie));
        EXPECT_TRUE(ActivePowerUps.empty());
        Press(quake);
        EXPECT_FALSE(Panel().GetArmedIcon());
        EXPECT_EQ(Panel().GetSlots()[0], quake);
        // The next round gets an empty board and a host of its own, so its slots do not join those
        // of the round before.
        board->Clear();
        host = root->CreateEmptyInstance(u"Host" + IntToWString(state));
    }
}

TEST_F(BonusTest, ACellClickFiresTheArmedIconOrSendsItBack) {
    BuildBoard(4);
    const IconHolder quake = Slot(kPowerUpEarthquake);
    // An earthquake needs a chip on the clicked cell. Emptying this one makes the first click a
    // refusal, which must cost the player nothing: the icon returns to the panel.
    Cell(2, 2)->SetChip(nullptr);
    Press(quake);
    board->SetValue(CellClicked, 0, 0.0f, CellPair(2, 2));  // no chip there: refused
    EXPECT_FALSE(Panel().GetArmedIcon());
    EXPECT_TRUE(LiveInstance(quake->movie));
    Step(62);
    EXPECT_EQ(Panel().GetIconCount(), 1);
    Press(quake);
    board->SetValue(CellClicked, 0, 0.0f, CellPair(0, 0));
    EXPECT_FALSE(LiveInstance(quake->movie));
    EXPECT_EQ(Panel().GetIconCount(), 0);
    EXPECT_EQ(board->GetPauseType(), kPauseResolve);  // the earthquake runs
    // An instant icon fires on its press.
    Settle();
    // Half full leaves room to see the effect: the fertile soil lifts the meter from 0.5 to 1.0
    // within 30 steps.
    board->SetValue(MeterFill, 0, 0.5f);
    const IconHolder soil = Slot(kPowerUpFertileSoil);
    Press(soil);
    EXPECT_FALSE(Panel().GetArmedIcon());
    EXPECT_FALSE(LiveInstance(soil->movie));
    Step(30);
    EXPECT_FLOAT_EQ(board->GetValue(MeterFill), 1.0f);
}

TEST_F(BonusTest, TooltipShowsHalfASecondAfterTheEnterAndFadesIn) {
    BuildBoard(2);
    const IconHolder bolt = Slot(kPowerUpLightning);
    Panel().OnMouseEnter(bolt->movie);
    // 29 steps are about 0.48 s, still short of the delay; two more make about 0.52 s. The margin
    // on both sides keeps float rounding out of the result.
    Step(29);
    EXPECT_FALSE(LiveInstance(Panel().GetTooltip()));
    Step(2);
    Instance_Base* tip = LiveInstance(Panel().GetTooltip());
    ASSERT_TRUE(tip);
    // The tooltip's movie is named after the item's first name with "_t" added, here icon and
    // icon_t.
    EXPECT_EQ(tip->GetDefinitionName(), u"icon_t");
    EXPECT_LT(tip->GetOpacity(), 0.2f);
    Step(30);
    EXPECT_FLOAT_EQ(tip->GetOpacity(), 1.0f);
    // Leaving removes the tooltip immediately; there is no fade out to step through.
    Panel().OnMouseLeave(bolt->movie);
    EXPECT_FALSE(LiveInstance(Panel().GetTooltip()));
}

TEST_F(BonusTest, BrokenTilesPayTheirBonuses) {
    // Row 0: an earthquake under a bonus tile, a freeze, a bonus tile with nothing under it, an
    // extra-resources tile, an unknown item.
    BuildBoard(4, {At(0, 0, 0), At(2, 1, 0), At(3, 4, 0)}, {"ABABA", "BABAB", "ABABA"});
    // Breaks the tile in row 0 of the given column. The cell decides which object is found, the
    // tile index which kind of bonus is paid.
    auto breakTile = [&](int32_t column, uint32_t tile) {
        board->SetValue(TileBroken, static_cast<int32_t>(tile), 0.0f, CellPair(column, 0));
    };
    breakTile(0, kTileBonus);
    EXPECT_EQ(Count(PowerUpCollected), 1);
    EXPECT_EQ(Count(BonusShown), 1);
    // The flag is raised for this one tile only; the other payouts are checked in timed play.
    GetCurrentProfile().untimed = true;
    breakTile(1, kTileBonus);  // a freeze in untimed play pays resources instead
    GetCurrentProfile().untimed = false;
    breakTile(2, kTileBonus);
    breakTile(3, kTileExtra);
    breakTile(4, kTileBonus);  // an unknown item: resources
    EXPECT_EQ(Count(PowerUpCollected), 1);
    // Columns 1 to 4 paid resources, column 0 gave the icon.
    EXPECT_EQ(Count(ExtraResourcesDone), 4);
    // The payouts run as actions over the next seconds. Clearing the record first keeps what was
    // sent while the tiles broke out of the counts below.
    probe->values.clear();
    Step(60 * 12);
    // The earthquake's icon reached the panel; each payout granted 30 x 5.0 with the meter off.
    EXPECT_EQ(Panel().GetIconCount(), 1);
    int grants = 0;
    float meter = -1.0f;
    for (const auto& v : probe->values) {
        // The -1 means that no value has been seen yet, so this keeps the first MeterEnabled after
        // the clear and ignores the later one that restores it.
        if (v.first == MeterEnabled && meter < 0.0f) meter = v.second;
        if (v.first == ResourceCollected) {
            ++grants;
            EXPECT_FLOAT_EQ(v.second, 5.0f);
        }
    }
    EXPECT_EQ(grants, 4 * 30);
    EXPECT_FLOAT_EQ(meter, 0.0f);
    EXPECT_FLOAT_EQ(board->GetValue(MeterEnabled), 0.0f);  // put back as it was
}

TEST_F(BonusTest, KeysAlwaysFindRoomAndTheLevelEndFinishesListedPowerUps) {
    BuildBoard(1, {At(0, 0, 0), At(1, 1, 0)});
    // One slot less the key still lying under a tile leaves 1 - 1 = 0 places for other icons. Once
    // the key is collected, the reserve is lifted and the limit is 1.
    EXPECT_EQ(bonus->GetMaxIcons(), 0);  // the one slot is kept for the key
    board->SetValue(TileBroken, static_cast<int32_t>(kTileBonus), 0.0f, CellPair(0, 0));
    EXPECT_EQ(Count(PowerUpCollected), 0);  // no room: resources
    board->SetValue(TileBroken, static_cast<int32_t>(kTileBonus), 0.0f, CellPair(1, 0));
    EXPECT_EQ(Count(KeyItemCollected), 1);
    EXPECT_EQ(bonus->GetMaxIcons(), 1);
    Step(60 * 6);
    ASSERT_EQ(Panel().GetIconCount(), 1);
    EXPECT_EQ(Panel().GetSlots()[0]->ItemId(), kPowerUpKey);

    const THolder<CPowerUpsBase> freeze = CPowerUpsBase::Create(kPowerUpFreeze, 0, 0, board, -1);
    const THolder<CPowerUpsBase> quake = CPowerUpsBase::Create(kPowerUpEarthquake, 2, 2, board, -1);
    board->StartAction(freeze);
    board->StartAction(quake);
    // The level's end finishes the freeze on the spot, without a step, but lets the earthquake run
    // on to its own end.
    board->SetValue(LevelOver, 0, 0.0f);
    EXPECT_TRUE(freeze->IsFinished());
    EXPECT_FALSE(quake->IsFinished());
}

// Every kind found under a tile, flown into the panel and fired from it once, then the level's
// end finishing what still runs.
TEST_F(BonusTest, EveryKindFoundUnderATileFiresFromThePanel) {
    const std::vector<int32_t> kinds = {1, 4, 5, 6, 7, 8, 9, 10, 11, 13};
    LevelDataTables& t = GetLevelData();
    t.gameObjectDefs.resize(kinds.size() + 1);
    std::vector<PlacementDef> placements;
    for (size_t i = 0; i < kinds.size(); ++i) {
        // A fresh definition drops what SetUp stored at this index, such as the key's second
        // attribute and its movie name.
        t.gameObjectDefs[i] = ObjectDef();
        t.gameObjectDefs[i].attributes = {6};
        t.gameObjectDefs[i].bonusItemId = static_cast<uint32_t>(kinds[i]);
        placements.push_back(At(static_cast<uint32_t>(i), static_cast<uint32_t>(i), 0));
    }
    // Entry 9 of kinds is 13, the key. Its kind must equal that of the bur below, or the click on
    // (3, 3) could not use it.
    t.gameObjectDefs[9].kind = 1;  // a machete
    const size_t lock = kinds.size();
    t.gameObjectDefs[lock].attributes = {11};
    t.gameObjectDefs[lock].kind = 1;  // a bur
    placements.push_back(At(static_cast<uint32_t>(lock), 3, 3));
    std::vector<std::string> rows;
    // Alternating letters leave no three alike in a line, so no match starts by itself while the
    // icons are flying.
    for (int r = 0; r < 6; ++r) rows.push_back(r % 2 ? "BABABABABA" : "ABABABABAB");
    BuildBoard(14, placements, rows);
    for (int32_t c = 0; c < 10; ++c) {
        board->SetValue(TileBroken, static_cast<int32_t>(kTileBonus), 0.0f, CellPair(c, 0));
    }
    Step(60 * 15);
    ASSERT_EQ(Panel().GetIconCount(), 10);
    board->SetValue(MeterFill, 0, 0.0f);
    // Walks over a copy, because firing an icon empties its place in the panel's own list. Four of
    // the fourteen slots hold nothing and are skipped.
    for (const IconHolder& icon : std::vector<IconHolder>(Panel().GetSlots())) {
        if (!icon) continue;
        SCOPED_TRACE(icon->ItemId());
        // A press during a running power-up or a flight is refused, so this waits up to 900 steps,
        // 15 seconds, for both to end.
        for (int i = 0; i < 900 && (!board->IsPlayable() || Panel().IsBusy()); ++i) Step();
        ASSERT_TRUE(board->IsPlayable());
        Press(icon);
        if (!icon->item->instant)
            board->SetValue(CellClicked, 0, 0.0f, icon->ItemId() == 13 ? CellPair(3, 3) : CellPair(2, 2));
        EXPECT_FALSE(LiveInstance(icon->movie));  // fired, not sent back
        Step(2);
    }
    EXPECT_EQ(Panel().GetIconCount(), 0);
    for (const char* name :
         {"Power up-Tornado", "Power up-Freeze 2", "Power up-Earthquake 2", "Power up-Fertile Soil",
          "Power up-Vantage Point", "Power up-Hurricane", "Power up-Lightning", "Power up-Wind Storm"}) {
        // Exactly one sound proves that a power-up started once and was not fired again by the
        // miss that follows a press. The key is checked by its KeyUsed value instead.
        EXPECT_EQ(std::count(sound.played.begin(), sound.played.end(), name), 1) << name;
    }
    EXPECT_EQ(Count(KeyUsed), 1);
    board->SetValue(LevelOver, 0, 0.0f);
    // The level's end does not stop every power-up at once, so the rest gets time to play out
    // before the globals are checked.
    Settle(4000);
    EXPECT_TRUE(ActivePowerUps.empty());
    EXPECT_EQ(CurrentFreeze, nullptr);
    EXPECT_EQ(CurrentVantagePoint, nullptr);
    EXPECT_EQ(board->GetPauseType(), kPauseNone);
}

}  // namespace
}  // namespace BoardTest
