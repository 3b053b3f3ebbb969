// The readable table sources: what they write is what the game reads back, byte for byte
// where a record is small enough to spell out.

#include "tools/lib/TableSource.h"
#include "tools/lib/ToolFiles.h"

#include "framework/DataStream.h"
#include "game/core/GameServices.h"
#include "game/core/Settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <set>
#include <sstream>
#include <string>
#include <utility>

namespace {

// Two lower-case digits per byte with nothing between them, so the expected strings below can be
// split into literals field by field. The width lasts for one insertion only and is set again for
// every byte, and int(b) keeps the stream from writing the byte as a character.
std::string Hex(const std::vector<uint8_t>& bytes) {
    std::ostringstream out;
    for (uint8_t b : bytes) out << std::hex << std::setw(2) << std::setfill('0') << int(b);
    return out.str();
}

// EXPECT rather than ASSERT, since ASSERT's bare return can't be used in a function that returns a
// value. After a failed read the caller goes on with whatever the reader left in t, so the first
// message, with the reader's error, is the one to look at.
GameDataTables ReadGame(const std::string& xml) {
    GameDataTables t;
    std::string error;
    EXPECT_TRUE(content::ReadGameDataSource(xml, "g.xml", t, error)) << error;
    return t;
}

// Works as ReadGame does, for a <LevelData> root. The name "l.xml" is what the reader puts in its
// messages.
LevelDataTables ReadLevel(const std::string& xml) {
    LevelDataTables t;
    std::string error;
    EXPECT_TRUE(content::ReadLevelDataSource(xml, "l.xml", t, error)) << error;
    return t;
}

constexpr const char* kEmptyGameTail = "00000000";  // one empty table
// The bytes that follow the eight game tables. The round trip test reads the same stretch with
// CSettings::Read and gets no profiles from it.
const std::string kSettings =
    "00000000"
    "00000000"
    "00"
    "00000000";

TEST(ContentTables, GoldenBytesOfOneSmallRecordPerGameTable) {
    const std::string empty(kEmptyGameTail);
    // Builds the whole expected output around one filled table. With index 4 that is four empty
    // tables, the given bytes, three more empty tables and then the settings, so a record written
    // into the wrong table fails as surely as a wrong byte.
    auto tables = [&](int index, const std::string& bytes) {
        std::string out;
        for (int i = 0; i < 8; ++i) out += i == index ? bytes : empty;
        return out + kSettings;
    };
    // clang-format off
    struct Case {
        // Only the inside of the document; the loop puts the <GameData> root around it.
        const char* source;
        // The table's place in the written bytes, from 0 to 7.
        int table;
        // Starts with the record count. Numbers have their lowest byte first: 05000000 is 5,
        // ffffffff is -1 and 0000003f is the float 0.5. Text has its length in front, and a wide
        // name takes two bytes a character, so 'ab' becomes 02 61006200.
        std::string bytes;
    } cases[] = {
        {"<Animals><Animal name='ab' coverable='1'/></Animals>", 0, "01000000" "02" "61006200" "01"},
        {"<Items><Item id='21' chipIndex='5' firstName='r' instant='1' number='2'/></Items>", 4,
         "01000000" "05000000" "01" "7200" "00" "00" "02000000" "01" "15000000"},
        {"<Items><Item id='1' firstName=''/></Items>", 4,  // no chip: -1
         "01000000" "ffffffff" "00" "00" "00" "00000000" "00" "01000000"},
        {"<Decorations><Decoration artefact='1' decoration='a_1' upgradeSet='2'/></Decorations>", 5,
         "01000000" "01" "03" "61005f003100" "02000000"},
        {"<Upgrades><Location id='1'><Upgrade name='u' cost0='3' cost1='1' cost2='2'><Main name='e'/></Upgrade>"
         "</Location></Upgrades>",
         6,
         "01000000" "01000000"                        // one location, one upgrade:
         "00000000" "00000000" "01000000"             //   no extra elements, no animals, cost 1
         "016500" "00000000" "00000000" "00000000"    //   main element "e", shown, a movie, no pre-roll
         "017500" "00000000" "00" "00"                //   name "u", value 6, no conditional element or key
         "00000000" "00000000" "00000000"             //   value 9, condition mode and kind
         "02000000" "03000000" "01000000"},           //   costs 2 and 0; location 1
        {"<Paths><Path name='p' points='0,0 1,0.5'/></Paths>", 7,
         "01000000" "02000000" "00" "00000000" "00000000" "00" "0000803f" "0000003f" "01" "70"},
    };
    // clang-format on
    for (const Case& c : cases) {
        const GameDataTables t = ReadGame(std::string("<GameData>") + c.source + "</GameData>");
        // Compared as hex text, so a failure shows both byte strings and the source that gave
        // them.
        EXPECT_EQ(Hex(content::GameDataBytes(t)), tables(c.table, c.bytes)) << c.source;
    }
}

TEST(ContentTables, GoldenBytesOfOneSmallRecordPerLevelTable) {
    // Tiles, then an empty table each for the rest; the puzzle and the override text last.
    // clang-format off
    const LevelDataTables tiles = ReadLevel(
        "<LevelData><Tiles><Object movie='m' strength='2' third='e' attributes='4' extra='1 2'/></Tiles></LevelData>");
    // The one tile sits between the empty backgrounds and six more zero counts. Strength is a
    // float here, so 2 is written as 00000040.
    EXPECT_EQ(Hex(content::LevelDataBytes(tiles)),
              "00000000"                                  // backgrounds
              "01000000"                                  // one tile:
              "01000000" "04000000"                       //   attributes {4}
              "016d00" "00" "00000040" "00000000"         //   movie "m", no edge name, strength 2, bonus 0
              "016500" "00000000" "00" "00"               //   break effect "e", value 7, front, particle
              "00000000" "00000000"                       //   bonus item, amount
              "00000000" "01" "01000000" "02000000"       //   kind, extra {set, 1, 2}
              "00000000" "00000000" "00000000" "00000000" "00000000" "00000000"
              "00");
    // Puzzles are the seventh table, so six zero counts come before the record. Its name is wide
    // text (01 7000) but its habitat is one byte a character (01 53), and the habitat stands
    // between the rows and the columns.
    const LevelDataTables puzzle =
        ReadLevel("<LevelData><Puzzles><Puzzle habitat='S' name='p' rows='4' columns='5'/></Puzzles></LevelData>");
    EXPECT_EQ(Hex(content::LevelDataBytes(puzzle)),
              "00000000" "00000000" "00000000" "00000000" "00000000" "00000000"
              "01000000" "00000000" "017000" "04000000" "0153" "05000000"
              "00000000" "00");
    // clang-format on
}

// Goes the full way round: source to tables, tables to bytes, bytes back through ReadGameData. The
// checks before the writing pin down what the source reader fills in by itself, which a round trip
// alone would not notice if it were wrong.
TEST(ContentTables, EverySourceFieldReadsBackThroughTheGameReaders) {
    const GameDataTables game = ReadGame(R"(<GameData>
      <Animals><AnimalFamily prefix="an" habitats="2" perHabitat="3" coverable="2"/></Animals>
      <LayerSets><LayerSet name="water"><Mesh rows="2" columns="3" width="300" height="80" colour="0x80FFFFFF"/></LayerSet></LayerSets>
      <Hints><Hint name="tutorial1" trigger="15" group="MENU" pause="4" x="10" y="20" delay="0.5">
        <Step kind="2" name="m" x="1" y="2"/><Rect rows="1" columns="2" leftColumn="3" topRow="4"/>
        <Marker id="7" argument="-1" value="2.5"/></Hint></Hints>
      <Upgrades><Location id="4"><Upgrade name="u" cost0="0" cost1="12" value9="3">
        <Main name="el" hidden="1"/><Extra name="x" kind="1" preRoll="0.5"/>
        <Animal animal="an_1_01" location="4"/></Upgrade></Location></Upgrades>
    </GameData>)");
    // Two habitats of three animals each. It must hold before the animals are indexed, hence
    // ASSERT.
    ASSERT_EQ(game.animals.size(), 6u);
    // The habitat is the outer count and the animal the inner one, both from 1: index 1 is an_1_02
    // and index 3 is an_2_01.
    EXPECT_EQ(game.animals[1].name, u"an_1_02");
    EXPECT_TRUE(game.animals[1].coverable);
    EXPECT_EQ(game.animals[3].name, u"an_2_01");
    const MeshDef& mesh = game.layerSets.at("water").meshes.at(0);
    EXPECT_TRUE(mesh.IsConsistent());
    // Points are indexed by column, then row. The last of 3 columns lies at the full width of 300
    // and the last of 2 rows at the full height of 80, so rows and columns count points, not the
    // cells between them.
    EXPECT_FLOAT_EQ(mesh.points[2][1].x, 300.0f);
    EXPECT_FLOAT_EQ(mesh.points[2][1].y, 80.0f);
    EXPECT_EQ(mesh.colours[0][0], 0x80FFFFFFu);
    const TutorialHintDef& hint = game.hints.at(0);
    EXPECT_TRUE(hint.enabled);  // on unless said
    // The source gives neither this nor the argument filter, so -1 is what the reader sets when
    // they are left out.
    EXPECT_EQ(hint.next, -1);
    EXPECT_EQ(hint.argumentFilter, -1);
    EXPECT_EQ(hint.markers.at(0).id, 7u);
    // Upgrades are keyed by the location's id, 4 here, not by its place in the source.
    EXPECT_EQ(game.upgrades.at(4).upgrades.at(0).mainElement.hidden, 1u);

    const std::vector<uint8_t> bytes = content::GameDataBytes(game);
    QZ::CMemoryInputStream in(bytes.data(), bytes.size());
    GameDataTables back;
    CSettings settings;
    // The settings are read from where the tables end in the same stream, so nothing after this
    // means much if the tables can't be read.
    ASSERT_TRUE(ReadGameData(in, back));
    EXPECT_EQ(back, game);
    EXPECT_TRUE(settings.Read(in));
    EXPECT_TRUE(settings.profiles.empty());
    // Nothing may be left over: a surplus byte at the end would pass all the comparisons above.
    EXPECT_EQ(in.Remaining(), 0u);
}

// The grid is four cells wide and three high, and GetCell takes the column first. The legend is
// checked through single cells: 's' is tile kind 2, 'o' is 3 and '#' is 0.
TEST(ContentTables, LevelGridsAndPiecesBecomeLayoutsAndPlacements) {
    const LevelDataTables t = ReadLevel(R"(<LevelData><Levels cellSize="57">
      <Level name="Stage1_1" time="80">
        <Row>. s . #</Row>
        <Row>s . o #</Row>
        <Row># # # #</Row>
        <Piece col="1" row="0"/>
        <Piece col="0" row="0" w="2" h="2" def="7"/>
        <Chip col="2" row="1" kind="5"/>
      </Level></Levels></LevelData>)");
    const LevelDef& l = t.levels.at("Stage1_1");
    EXPECT_EQ(l.columns, 4u);
    EXPECT_EQ(l.rows, 3u);
    EXPECT_EQ(l.GetCell(1, 0).tileKind, 2);
    EXPECT_EQ(l.GetCell(2, 1).tileKind, 3);
    // The chip comes from its own element and is laid over the cell that the row text describes,
    // leaving the tile kind as it was.
    EXPECT_EQ(l.GetCell(2, 1).chipKind, 5);
    EXPECT_EQ(l.GetCell(3, 0).tileKind, 0);
    EXPECT_EQ(l.goals.size(), 3u);  // three goals when none are given
    EXPECT_FLOAT_EQ(l.cellWidth, 57.0f);
    EXPECT_FLOAT_EQ(l.spacing.columnSpacing, 57.0f);
    ASSERT_EQ(l.placements.size(), 2u);
    // Column 1 times the cell size of 57. Positions are measured from the centre of cell 0, not
    // from its edge.
    EXPECT_FLOAT_EQ(l.placements[0].x, 57.0f);  // the cell's centre
    EXPECT_EQ(l.placements[0].definitionIndex, 0u);
    // The centres of columns 0 and 1 are at 0 and 57, and a piece two cells wide sits midway
    // between them, at 28.5.
    EXPECT_FLOAT_EQ(l.placements[1].x, 28.5f);  // halfway across a two-cell piece
    EXPECT_FLOAT_EQ(l.placements[1].y, 28.5f);
    EXPECT_EQ(l.placements[1].definitionIndex, 7u);
    EXPECT_EQ(l.placements[1].extraPair.first, 2u);
    EXPECT_FLOAT_EQ(l.placements[1].scale, 1.0f);

    const std::vector<uint8_t> bytes = content::LevelDataBytes(t);
    QZ::CMemoryInputStream in(bytes.data(), bytes.size());
    LevelDataTables back;
    ASSERT_TRUE(ReadLevelData(in, back));
    // The derived values, such as centres, spacing and the three default goals, must also survive
    // being written and read.
    EXPECT_EQ(back, t);
}

TEST(ContentTables, ASeriesGivesTheSameLevelsEveryTime) {
    const std::string src = R"(<LevelData><Levels>
      <LevelSeries first="2" last="9" columns="11 20" rows="9 12" time="100 200" pieces="2 6" sand="0.1 0.3"
                   stone="0.05 0.2" widePiecesFrom="4" bigPiecesFrom="6"/></Levels></LevelData>)";
    // Two reads in one process: if the scattering of tiles and pieces drew on anything but the
    // source, such as state kept from the first read, the second would differ.
    const LevelDataTables a = ReadLevel(src), b = ReadLevel(src);
    EXPECT_EQ(content::LevelDataBytes(a), content::LevelDataBytes(b));
    // Both ends of the series are included, so 2 to 9 makes eight levels. Each pair of values runs
    // from the first level to the last: level 2 has 11 columns and level 9 has 20.
    ASSERT_EQ(a.levels.size(), 8u);
    EXPECT_EQ(a.levels.at("Stage1_2").columns, 11u);
    EXPECT_EQ(a.levels.at("Stage1_9").columns, 20u);
    EXPECT_EQ(a.levels.at("Stage1_9").rows, 12u);
    EXPECT_FLOAT_EQ(a.levels.at("Stage1_9").timeLimit, 200.0f);
    EXPECT_EQ(a.levels.at("Stage1_9").placements.size(), 6u);
}

// An upgrade series: costs rise over the purchases in turn across the locations, two
// resources a record (the second at half), each scaled by its resource's weight; the free
// location's first record costs nothing.
TEST(ContentTables, AnUpgradeSeriesRaisesWeightedCostsOverThePurchases) {
    const GameDataTables t = ReadGame(R"(<GameData><Upgrades>
      <UpgradeSeries locations="1 2" perLocation="2" costFrom="100" costTo="400" weights="1 1 2" freeLocation="2"/>
      </Upgrades></GameData>)");
    auto costs = [&](uint32_t location, size_t i) {
        const UpgradeDef& u = t.upgrades.at(location).upgrades.at(i);
        return std::vector<uint32_t>{u.cost0, u.cost1, u.cost2};
    };
    // Purchases 0..3 cost 100, 200, 300, 400: location 1 takes 0 and 2, location 2 takes 1 and 3.
    EXPECT_EQ(costs(1, 0), (std::vector<uint32_t>{100, 50, 0}));
    // Purchase 1 would cost 200, but a free first record still takes its turn: the next purchase,
    // in location 1, is at 300 and not at 200.
    EXPECT_EQ(costs(2, 0), (std::vector<uint32_t>{0, 0, 0}));
    // Purchase 2 costs 300. Its main resource is the third, 300 times weight 2 making 600; the
    // second resource wraps round to the first, at half of 300 times weight 1, which is 150.
    EXPECT_EQ(costs(1, 1), (std::vector<uint32_t>{150, 0, 600}));  // resource 3 weighs double
    // Purchase 3 is back at the first resource, with 400, and the second takes half. Only the
    // first record of the free location is free.
    EXPECT_EQ(costs(2, 1), (std::vector<uint32_t>{400, 200, 0}));
}

// A margin keeps every piece's ring off the board's outer cells; a small board still gets its piece.
TEST(ContentTables, ASeriesPieceMarginKeepsRingsOffTheEdge) {
    const LevelDataTables t = ReadLevel(R"(<LevelData><Levels>
      <LevelSeries first="2" last="21" columns="8 16" rows="7 11" time="100 200" pieces="1 2" sand="0.1 0.3"
                   widePiecesFrom="4" bigPiecesFrom="12" pieceMargin="1"/></Levels></LevelData>)");
    ASSERT_EQ(t.levels.size(), 20u);
    for (const auto& [name, l] : t.levels) {
        SCOPED_TRACE(name);
        // The last column and row are not part of the playable board, so playable cells run from 0
        // to C - 1 and 0 to R - 1.
        const uint32_t C = l.columns - 1, R = l.rows - 1;  // playable part
        ASSERT_FALSE(l.placements.empty());
        // This series asks for no bonuses, vines or start view, so every placement can be checked
        // as a piece.
        for (const PlacementDef& p : l.placements) {
            const uint32_t c = p.position.first, r = p.position.second;
            // The ring's left column is c - 1, and it must stay off column 0.
            EXPECT_GE(c, 2u);
            EXPECT_GE(r, 2u);
            // The ring's right column is c plus the width, and it must stay off column C - 1. On a
            // board of 8 columns C is 7, so a piece one cell wide may stand in columns 2 to 4.
            EXPECT_LE(c + p.extraPair.first + 1, C - 1) << c << "," << r;
            EXPECT_LE(r + p.extraPair.second + 1, R - 1) << c << "," << r;
        }
    }
}

TEST(ContentTables, ASeriesAddsBonusTilesVinesOnRingsAndAStartViewFromTheirLevels) {
    const LevelDataTables t = ReadLevel(R"(<LevelData><Levels>
      <LevelSeries first="2" last="9" columns="11 20" rows="9 12" time="100 200" pieces="2 4" sand="0.1 0.3"
                   bonusFrom="5" bonus="0.02 0.04" bonusObjects="17 18" vinesFrom="7" vines="2 2" startView="16"/>
      </Levels></LevelData>)");
    for (const auto& [name, l] : t.levels) {
        SCOPED_TRACE(name);
        // The number follows the seven characters of "Stage1_".
        const int n = std::stoi(name.substr(7));
        int bonuses = 0, vines = 0, views = 0;
        for (const PlacementDef& p : l.placements) {
            const uint32_t c = p.position.first, r = p.position.second;
            // Placements are told apart by definition index alone: 17 and 18 are the bonusObjects
            // of the source, 3 is a vine, 16 is the startView, and up to 2 are pieces.
            if (p.definitionIndex == 17 || p.definitionIndex == 18) {
                ++bonuses;
                // A bonus needs its own tile kind underneath, so the grid and the placement list
                // have to agree.
                EXPECT_EQ(l.GetCell(c, r).tileKind, 5u) << "bonus at " << c << "," << r;
            } else if (p.definitionIndex == 3) {
                ++vines;
                // On the top row of a piece's ring.
                bool ring = false;
                // A ring reaches one cell past the piece on each side: for a piece at column 4,
                // two wide, the vine may be in columns 3 to 6, in the row just above. The 1 is
                // added to c and r rather than taken from the piece's position, because these are
                // unsigned and 0 - 1 would wrap.
                for (const PlacementDef& piece : l.placements)
                    ring = ring || (piece.definitionIndex <= 2 && r + 1 == piece.position.second &&
                                    c + 1 >= piece.position.first &&
                                    c <= piece.position.first + piece.extraPair.first);
                EXPECT_TRUE(ring) << "vine at " << c << "," << r;
            } else if (p.definitionIndex == 16) {
                ++views;
            }
        }
        // Compares two truths, so it fails both when a level from 5 on has no bonus and when an
        // earlier one has any.
        EXPECT_EQ(bonuses > 0, n >= 5);
        EXPECT_EQ(vines > 0, n >= 7);
        // Exactly one start view when the playable board is over 15 columns wide or over 10 rows
        // high, otherwise none. Level 9 has 20 columns, 19 of them playable, and gets one; level
        // 2, with 10 by 8 playable, gets none.
        EXPECT_EQ(views, l.columns - 1 > 15 || l.rows - 1 > 10 ? 1 : 0);
    }
}

// However crowded the board, every level gets the pieces its number asks for, never fewer than
// the level before; its time is so many seconds for each hit its rings need (a stone two), and
// never less than the time range gives.
TEST(ContentTables, ASeriesGivesEveryLevelItsPiecesAndTimeForTheHitsItsRingsNeed) {
    // Counted from 0, the third and fourth tiles have strengths 1 and 2, which match the one and
    // two hits counted for kinds 2 and 3 further down. Changing one means changing the other.
    const LevelDataTables t = ReadLevel(R"(<LevelData><Tiles><Object/><Object movie="f"/>
      <Object movie="s" strength="1"/><Object movie="o" strength="2"/></Tiles><Levels>
      <LevelSeries first="2" last="40" columns="11 16" rows="9 11" time="80 120" timePerHit="5.5 3.9" pieces="2 6"
                   sand="0.12 0.3" stone="0.04 0.18" widePiecesFrom="8" bigPiecesFrom="16" pieceMargin="1"/>
      </Levels></LevelData>)");
    ASSERT_EQ(t.levels.size(), 39u);
    for (uint32_t n = 2; n <= 40; ++n) {
        const LevelDef& l = t.levels.at("Stage1_" + std::to_string(n));
        SCOPED_TRACE(l.name);
        // How far the level is along the series, 0 for level 2 and 1 for level 40. Every expected
        // value below is interpolated with it.
        const float u = float(n - 2) / 38.0f;
        // A set, because the rings of neighbouring pieces can share a tile, and a shared tile is
        // cleared only once.
        std::set<std::pair<uint32_t, uint32_t>> ring;
        size_t pieces = 0;
        for (const PlacementDef& p : l.placements) {
            if (p.definitionIndex > 2) continue;
            ++pieces;
            const uint32_t c0 = p.position.first, r0 = p.position.second;
            // Walks the box of the piece and one cell around it, 3 by 3 for a single cell and 4 by
            // 4 for a piece of two by two. Only tile kinds above 1 count. The unsigned r0 - 1
            // relies on the margin in the source keeping pieces away from row and column 0.
            for (uint32_t r = r0 - 1; r <= r0 + p.extraPair.second; ++r)
                for (uint32_t c = c0 - 1; c <= c0 + p.extraPair.first; ++c)
                    if (!(c == c0 && r == r0) && l.GetCell(c, r).tileKind > 1) ring.insert({c, r});
        }
        // Level 21 is halfway, u = 0.5, and must have 2 + 4 * 0.5 = 4 pieces.
        EXPECT_EQ(pieces, size_t(std::lround(2.0f + 4.0f * u)));
        uint32_t hits = 0;
        for (const auto& [c, r] : ring) hits += l.GetCell(c, r).tileKind == 3 ? 2 : 1;
        // At level 21 the range gives 100 seconds and each hit is worth 5.5 - 0.8 = 4.7. With 20
        // hits that is 94, so the 100 stands; with 30 hits the limit is 141.
        EXPECT_FLOAT_EQ(l.timeLimit,
                        std::max(std::round(80.0f + 40.0f * u), std::round(float(hits) * (5.5f - 1.6f * u))));
    }
}

TEST(ContentTables, MistakesInASourceNameTheFileTheLineAndTheAttribute) {
    struct Case {
        const char* source;
        // A part of the message, not the whole of it, so the wording around it may change. The
        // unclosed document asks only for the file and the word "line", leaving the reason to the
        // parser.
        const char* expected;
    } cases[] = {
        {"<LevelData><Tiles>\n<Object strength='x'/></Tiles></LevelData>",
         "l.xml: line 2, <Object>: attribute \"strength\""},
        {"<LevelData><Chips><Object kind='-1'/></Chips></LevelData>",
         "attribute \"kind\" is not a whole number in range"},
        {"<LevelData><Tiles><Object extra='1'/></Tiles></LevelData>", "\"extra\" needs two numbers"},
        {"<LevelData><Levels><Level name='a' time='1'><Row>..</Row><Row>...</Row></Level></Levels></LevelData>",
         "every <Row> needs the same number of cells"},
        {"<LevelData><Levels><Level name='a' time='1'><Row>.?</Row></Level></Levels></LevelData>",
         "cell '?' is not in the legend"},
        {"<LevelData><Levels><Bogus/></Levels></LevelData>", "<Bogus>: unknown element"},
        {"<LevelData><Levels><LevelSeries first='2' last='2' columns='5' rows='5' pieces='6'/></Levels></LevelData>",
         "level Stage1_2: only 1 of its 6 pieces fit on the board"},
        {"<GameData/>", "the root element must be <LevelData>"},
        {"<LevelData><Tiles>", "l.xml: line"},
    };
    for (const Case& c : cases) {
        LevelDataTables t;
        std::string error;
        // The read has to fail as well as explain itself: a message along with a true result would
        // let a faulty source through.
        EXPECT_FALSE(content::ReadLevelDataSource(c.source, "l.xml", t, error)) << c.source;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
    GameDataTables g;
    std::string error;
    // The game reader reports in the same way; three numbers can't be split into x,y pairs.
    EXPECT_FALSE(content::ReadGameDataSource(
        "<GameData><Paths><Path name='p' points='1 2 3'/></Paths></GameData>", "g.xml", g, error));
    EXPECT_NE(error.find("\"points\" needs x,y pairs"), std::string::npos) << error;
}

}  // namespace

namespace {

// Animals in the names file carry no id and are matched by order, Fox to the first and Owl to the
// second, while upgrades are matched by id. An upgrade without an entry gets its own id as its
// name.
TEST(ContentTables, DescriptionsKeyEveryAnimalAndUpgradeAsTheGameLooksThemUp) {
    const GameDataTables t = ReadGame(R"(<GameData>
      <Animals><AnimalFamily prefix="an" habitats="1" perHabitat="2"/></Animals>
      <Upgrades><Location id="1"><Upgrade name="sp_upg_1_1"/><Upgrade name="sp_upg_1_2"/></Location></Upgrades>
    </GameData>)");
    std::string xml, error;
    ASSERT_TRUE(content::DescriptionsXml(
        t,
        "<Names><Animal name='Fox &amp; cub' description='Red.'/><Animal name='Owl'/><Upgrade id='sp_upg_1_1' name='Hut'/></Names>",
        "names.xml", xml, error))
        << error;
    // The ampersand is decoded on reading and has to be escaped again on writing. The part for Owl
    // stops after the name, so it leaves open what is written for a missing description.
    for (const char* part :
         {"<Upgrade id=\"sp_upg_1_1\" name=\"Hut\"/>", "<Upgrade id=\"sp_upg_1_2\" name=\"sp_upg_1_2\"/>",
          "<Animal id=\"idan_1_01\" name=\"Fox &amp; cub\" description=\"Red.\"/>",
          "<Animal id=\"idan_1_02\" name=\"Owl\"", "<AnimalNotifications/>"})
        EXPECT_NE(xml.find(part), std::string::npos) << part << "\n" << xml;

    // Matching by order only works if the counts agree, so one name for two animals is refused
    // rather than leaving the second unnamed.
    EXPECT_FALSE(content::DescriptionsXml(t, "<Names><Animal name='Fox'/></Names>", "names.xml", xml, error));
    EXPECT_NE(error.find("names.xml: 2 animals need names, 1 are given"), std::string::npos) << error;
}

// content/README.md's offers by round and its list of the purchases that bring an artefact are
// those of the shipped tables: the test fails, printing how they must read, when they are not.
TEST(ContentTables, TheEconomyDocumentedIsTheShippedTables) {
    const char* source = std::getenv("ZELV_CONTENT_SOURCE");
    // Must stop the test here, because a std::string can't be built from a null pointer.
    ASSERT_NE(source, nullptr);
    std::string xml, readme;
    ASSERT_TRUE(content::ReadText(std::string(source) + "/data/gamedata.xml", xml));
    ASSERT_TRUE(content::ReadText(std::string(source) + "/README.md", readme));
    const GameDataTables t = ReadGame(xml);
    // Writes one table cell: the three costs with slashes between them, or "free" when they add up
    // to nothing.
    const auto cost = [&](uint32_t location, size_t n) {
        const UpgradeDef& u = t.upgrades.at(location).upgrades.at(n);
        if (u.cost0 + u.cost1 + u.cost2 == 0) return std::string("free");
        return std::to_string(u.cost0) + " / " + std::to_string(u.cost1) + " / " + std::to_string(u.cost2);
    };
    std::string rounds;
    for (size_t n = 0; n < 4; ++n) {
        rounds += "| " + std::to_string(n + 1) + " |";
        for (uint32_t location = 1; location <= 4; ++location) rounds += " " + cost(location, n) + " |";
        rounds += "\n";
    }
    // Location 1 sets the length for all four; at() throws if another location has fewer records.
    // With 15 records the closing row begins "| 5-15 |".
    const size_t last = t.upgrades.at(1).upgrades.size() - 1;
    rounds += "| 5-" + std::to_string(last + 1) + " |";
    for (uint32_t location = 1; location <= 4; ++location)
        rounds += " rising to " + cost(location, last) + " |";
    rounds += "\n";
    // Searched in the text as it stands, line breaks included, so the five rows must follow one
    // another with exactly this spacing.
    EXPECT_NE(readme.find(rounds), std::string::npos) << "content/README.md's offers must read:\n" << rounds;

    // "the 3rd, the 5th to 13th and the 15th": the purchases whose step brings one of the
    // artefacts that the third level's first leaves to find.
    std::vector<std::pair<size_t, size_t>> runs;
    // Starts at 1 for the artefact that the level itself gives, so the loop stops after
    // kArtefactCount - 1 decorations with an artefact.
    size_t found = 1;
    for (size_t i = 0; i < t.decorations.size() && found < kArtefactCount; ++i) {
        if (!t.decorations[i].artefact) continue;
        ++found;
        // Runs hold purchase numbers from 1 while i counts from 0, so an end equal to i means that
        // the purchase just before belongs to the run. Artefacts at indices 2, 4 and 5 give the
        // runs 3 to 3 and 5 to 6.
        if (!runs.empty() && runs.back().second == i) {
            runs.back().second = i + 1;
        } else {
            runs.push_back({i + 1, i + 1});
        }
    }
    // 11, 12 and 13 take "th" in spite of their last digit, as do 111 and the like, while 21
    // becomes "21st".
    const auto nth = [](size_t n) {
        const char* suffix = n % 10 == 1 && n % 100 != 11   ? "st"
                             : n % 10 == 2 && n % 100 != 12 ? "nd"
                             : n % 10 == 3 && n % 100 != 13 ? "rd"
                                                            : "th";
        return std::to_string(n) + suffix;
    };
    std::string purchases;
    for (size_t i = 0; i < runs.size(); ++i) {
        // The first run is tested before the last, so a single run reads "the 3rd" with no "and"
        // in front.
        purchases += i == 0 ? "the " : i + 1 == runs.size() ? " and the " : ", the ";
        purchases += nth(runs[i].first);
        if (runs[i].second != runs[i].first) purchases += " to " + nth(runs[i].second);
    }
    purchases += " purchases the rest";
    // The prose is wrapped: compare it with its line breaks as blanks.
    std::string flat = readme;
    // Each break becomes exactly one blank, so a wrapped line with an indent or a trailing blank
    // would not match.
    std::replace(flat.begin(), flat.end(), '\n', ' ');
    EXPECT_NE(flat.find(purchases), std::string::npos) << "content/README.md must say: " << purchases;
}

}  // namespace
