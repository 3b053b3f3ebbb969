/*
 * Builds small boards from rows of characters and drives them step by step for the board tests.
 * PrepareBoard fills the global tables and makes the host, BuildBoard puts scripted rules, the
 * test's strategies and a probe on a new board, and ReleaseBoard undoes both. Two fixtures wrap
 * these parts: one on the bare scene, one under a real interface that is updated before the board
 * in each step. The level tables, the chip cache, the action count and the game sound are global,
 * so a test must end with ReleaseBoard.
 */
#include "BoardFixture.h"

#include "support/LibraryText.h"

namespace BoardTest {

// Other tests extend this text by inserting their definitions before the closing Definitions tag,
// so it must stay the last element. Every chip kind from 1 to 21 gets a movie, even the one
// removed at build.
std::string BoardLibraryXml() {
    std::string xml = "<Definitions>\n";
    for (int k = 1; k <= kEmptyKind; ++k) {
        xml +=
            "<Definition type=\"movie\" name=\"chip" + std::to_string(k) + "\" length=\"1\" fps=\"60\"/>\n";
    }
    xml += R"(<Definition type="movie" name="floor" length="1" fps="60"/>
<Definition type="movie" name="sand" length="3" fps="60"/>
<Definition type="movie" name="framed" length="2" fps="60"/>
<Definition type="movie" name="1edge" length="1" fps="60"/><Definition type="movie" name="2edge" length="1" fps="60"/>
<Definition type="movie" name="3edge" length="1" fps="60"/><Definition type="movie" name="4edge" length="1" fps="60"/>
<Definition type="movie" name="tile_3" length="3" fps="60"><Event frame="2" type="stop"/></Definition>
<Definition type="movie" name="NoMoreMoves_letters" length="4" fps="60"><Event frame="3" type="stop"/></Definition>
</Definitions>)";
    return xml;
}

void InstallTables() {
    LevelDataTables& t = GetLevelData();
    t.Clear();
    // The index in this table is the tile kind. Entry 0 stays blank for holes, and the order must
    // match the kTile constants.
    t.tileDefs.resize(5);
    t.tileDefs[1].movieName = u"floor";
    t.tileDefs[2].movieName = u"sand";
    t.tileDefs[2].strength = 1.0f;
    t.tileDefs[2].thirdName = u"tile_3";
    t.tileDefs[3].movieName = u"sand";
    t.tileDefs[3].strength = 1.0f;
    t.tileDefs[3].attributes = {kAttrPinned};
    t.tileDefs[4].movieName = u"framed";
    t.tileDefs[4].strength = 3.0f;
    // One slot more than the highest kind, so that kEmptyKind itself is a valid index. Chip 4, for
    // example, gets resource type 4 % 3 = 1 and amount 4.
    t.chipDefs.resize(kEmptyKind + 1);
    for (int k = 1; k <= kEmptyKind; ++k) {
        t.chipDefs[k].movieName = ZelvEngine::NarrowToWide("chip" + std::to_string(k));
        t.chipDefs[k].kind = static_cast<uint32_t>(k % 3);
        t.chipDefs[k].amount = static_cast<float>(k);
    }
    t.chipDefs[kEmptyKind].attributes = {kAttrRemovedAtBuild};
}

// Row 0 starts ABCDE, row 1 CDEAB, row 2 EABCD. Neighbours differ by 1 along a row and by 2 down a
// column, and cells two apart by 2 and 4, never 0 modulo 5. So swapping two neighbours cannot line
// up three either: the pattern is a board without moves.
std::vector<std::string> Pattern(int width, int height) {
    std::vector<std::string> rows;
    for (int r = 0; r < height; ++r) {
        std::string row;
        for (int c = 0; c < width; ++c) row += static_cast<char>('A' + (c + 2 * r) % 5);
        rows.push_back(row);
    }
    return rows;
}

::testing::AssertionResult StartInterface(UserInterface& ui, const std::string& definitions,
                                          const std::string& meta) {
    // Init comes first: the size and the definition library are used only on an interface that has
    // started.
    if (!ui.Init()) return ::testing::AssertionFailure() << "the interface does not start";
    ui.SetSize(1024, 768);
    return ZelvTest::LoadLibraryText(*ui.GetDefinitionLibrary(), definitions, meta);
}

// The column count comes from the first row alone, while the cells go into one flat list. All rows
// must therefore be equally long, or the later cells shift. 'C' becomes chip 3 on floor and 'c'
// chip 3 on sand; a character outside the known set leaves the cell at its defaults.
LevelDef MakeLevel(const std::vector<std::string>& rows, float spacing) {
    LevelDef level;
    level.name = "Stage1_1";
    level.rows = static_cast<uint32_t>(rows.size());
    level.columns = rows.empty() ? 0 : static_cast<uint32_t>(rows[0].size());
    level.spacing.columnSpacing = level.spacing.rowSpacing = spacing;
    level.cellWidth = level.cellHeight = spacing;
    for (const std::string& row : rows) {
        for (char c : row) {
            LayoutCell cell;
            if (c == '#') {
                cell = {0, 0};
            } else if (c == '.') {
                cell = {kTileFloor, kEmptyKind};
            } else if (c >= 'A' && c <= 'T') {
                cell = {kTileFloor, static_cast<uint16_t>(c - 'A' + 1)};
            } else if (c >= 'a' && c <= 't') {
                cell = {kTileSand, static_cast<uint16_t>(c - 'a' + 1)};
            }
            level.layout.push_back(cell);
        }
    }
    return level;
}

// Sizes are in cells, x and y in scene units: column 3 at spacing 64 gives x = 192. The spacing
// must equal the one given to MakeLevel, or the object stands off its cells.
PlacementDef Placement(uint32_t definition, uint32_t column, uint32_t row, uint32_t width, uint32_t height,
                       float spacing) {
    PlacementDef p;
    p.definitionIndex = definition;
    p.position.first = column;
    p.position.second = row;
    p.extraPair.first = width;
    p.extraPair.second = height;
    p.x = static_cast<float>(column) * spacing;
    p.y = static_cast<float>(row) * spacing;
    return p;
}

// Scripted kinds are used up front to back, then come 1000, 1001 and so on. BuildBoard makes new
// rules each time, so a test fills the queue after the build, and the count starts again at 1000.
int32_t ScriptedRules::RandomKind() {
    if (useProfile) return CDefaultMatchStrategy::RandomKind();
    if (!next.empty()) {
        const int32_t k = next.front();
        next.pop_front();
        return k;
    }
    // Kinds of their own, one per chip: refills never line up.
    return kUniqueKinds + m_cycle++;
}

// Only coordinates are kept, so a batch still tells where the cells were after the board has
// changed.
void ProbeStrategy::OnCellsEvent(CMatchBoard&, int32_t state, int32_t, int32_t, const CellList& cells) {
    std::vector<CellPair> batch;
    for (const auto& c : cells) batch.emplace_back(c->column, c->row);
    batches.push_back(batch);
    m_log->push_back(m_tag + "cells:" + std::to_string(state) + ":" + std::to_string(cells.size()));
}

void ProbeStrategy::OnValueChanged(CMatchBoard&, int32_t id, int32_t arg, float value,
                                   const CellPair& extra) {
    // Both lists grow together: entry i of extras belongs to entry i of values, and tests look one
    // up by the other's index.
    values.emplace_back(id, value);
    extras.push_back(extra);
    m_log->push_back(m_tag + "value:" + std::to_string(id) + ":" + std::to_string(arg));
}

void BoardParts::PrepareBoard(Instance_Movie& root) {
    InstallTables();
    ClearChipContainerCache();
    ActiveCellActionCount = 0;
    // The game keeps a pointer to this fixture's member, which ReleaseBoard takes back before the
    // fixture goes.
    SetGameSound(&sound);
    host = root.CreateEmptyInstance(u"GameScreen");
}

// The rules and strategies join before Build, so they are there when the board starts. A second
// call replaces board, rules and probe, but the log is the fixture's own and keeps its earlier
// words.
void BoardParts::BuildBoard(LevelDef def, const std::vector<THolder<IBoardStrategy>>& strategies,
                            bool probeFirst) {
    level = std::move(def);
    board = CMatchBoard::Create(host);
    rules = ScriptedRules::Create();
    board->SetMatchStrategy(rules);
    probe = THolder<ProbeStrategy>(new ProbeStrategy(&log));
    if (probeFirst) board->AddStrategy(probe);
    for (const THolder<IBoardStrategy>& s : strategies) board->AddStrategy(s);
    if (!probeFirst) board->AddStrategy(probe);
    board->Build(level);
}

void BoardParts::StepBoard() {
    float step = CActionBase::kStep;
    board->Update(step);
}

void BoardParts::ReleaseBoard() {
    // There may be no board: a start that failed, or a test that dropped its own, still comes
    // through here.
    if (board) board->Clear();
    board.Reset();
    rules.Reset();
    probe.Reset();
    ClearChipContainerCache();
    SetGameSound(nullptr);
    GetLevelData().Clear();
}

void BoardTestBase::SetUp() {
    // The scene comes first, since the library text is loaded into it and the host is made under
    // its root. The fixed seed makes random draws repeat from run to run.
    SceneTest::SetUp();
    Load(BoardLibraryXml());
    PrepareBoard(*root);
    ZelvEngine::Random::Instance().Seed(1234);
}

void BoardTestBase::TearDown() {
    ReleaseBoard();
    SceneTest::TearDown();
}

void BoardTestBase::Build(const std::vector<std::string>& rows, std::vector<PlacementDef> placements,
                          const std::vector<THolder<IBoardStrategy>>& strategies, bool probeFirst) {
    LevelDef def = MakeLevel(rows);
    def.placements = std::move(placements);
    BuildBoard(std::move(def), strategies, probeFirst);
}

void BoardTestBase::Step(int count) {
    for (int i = 0; i < count; ++i) StepBoard();
}

// An idle board that is marked changed still has a pass to make, so both conditions count. A
// result equal to limit can mean that the board never came to rest.
int BoardTestBase::Settle(int limit) {
    int steps = 0;
    while (steps < limit && (!board->IsIdle() || board->IsChanged())) {
        Step();
        ++steps;
    }
    return steps;
}

// Holes are tested first, then missing chips, then the unique refill kinds, so the letter sum only
// sees ordinary kinds: kind 3 gives 'C', or 'c' on sand. Only tile kind 2 gives small letters; a
// pinned tile shows a capital although it uses the same movie.
std::vector<std::string> BoardTestBase::Grid() const {
    std::vector<std::string> out;
    for (int32_t r = 0; r < board->GetHeight(); ++r) {
        std::string row;
        for (int32_t c = 0; c < board->GetWidth(); ++c) {
            const CellHolder cell = board->GetCell(c, r);
            const int32_t k = board->GetChipKind(c, r);
            if (!cell->IsActive()) {
                row += '#';
            } else if (k <= 0) {
                row += '.';
            } else if (k >= kUniqueKinds) {
                row += '+';
            } else {
                const CTileBase* top = cell->TopTile();
                const bool sand = top && top->kind == kTileSand;
                row += static_cast<char>((sand ? 'a' : 'A') + k - 1);
            }
        }
        out.push_back(row);
    }
    return out;
}

void InterfaceBoardTest::StartBoardInterface(const std::string& definitions, const std::string& meta) {
    // A failed assertion leaves only this function, so callers need ASSERT_NO_FATAL_FAILURE to
    // stop as well.
    ASSERT_TRUE(StartInterface(ui, definitions, meta));
    ui.UpdateRoot();
    PrepareBoard(*ui.GetRoot());
}

void InterfaceBoardTest::TearDown() { ReleaseBoard(); }

void InterfaceBoardTest::Step(int count) {
    for (int i = 0; i < count; ++i) {
        ui.UpdateRoot();
        StepBoard();
    }
}

}  // namespace BoardTest
