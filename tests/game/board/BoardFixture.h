#pragma once
// Boards built from small ASCII levels. One character a cell: 'A'..'T' a chip of kind 1..20 on
// plain floor, 'a'..'t' the same chip on a breakable tile (kind 2), '#' a hole, '.' an empty
// floor cell (a chip that the build removes). Chips and tiles have movies from a tiny library;
// refills draw from a script of kinds, then kinds of their own that never match ('+').

#include "SceneTestSupport.h"

#include "engine/core/Random.h"
#include "engine/ui/UserInterface.h"
#include "game/board/CellActions.h"
#include "game/board/DefaultMatchStrategy.h"
#include "game/board/MatchBoard.h"
#include "game/core/GameServices.h"
#include "game/core/LevelData.h"
#include "game/core/Settings.h"

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

namespace BoardTest {

using namespace ZelvEngine;
using QZ::THolder;

constexpr int kChipKinds = 21;  // 0..20
constexpr int kEmptyKind = 21;  // removed at build
constexpr int kUniqueKinds = 1000;
constexpr int kTileFloor = 1, kTileSand = 2, kTilePinned = 3, kTileFramed = 4;

// Movies for chips "chip1".."chip21", tiles "floor", "sand" (3 frames), a break effect that
// stops after two frames and the "no more moves" letters that stop after three.
std::string BoardLibraryXml();

// The tables: tile 0 none, 1 floor, 2 sand (strength 1, break effect "tile_3"), 3 a pinned tile
// (attribute 4, strength 1), 4 a framed tile of strength 3 with two frames. Chip k has
// resource type k % 3 and amount k; kind 21 has attribute 5.
void InstallTables();

LevelDef MakeLevel(const std::vector<std::string>& rows, float spacing = 64.0f);

// An object of the level data's definition over width x height cells from (column, row), placed
// where MakeLevel's cells stand.
PlacementDef Placement(uint32_t definition, uint32_t column, uint32_t row, uint32_t width = 1,
                       uint32_t height = 1, float spacing = 64.0f);

// Rows of five kinds in turn, each row shifted by two: no run anywhere.
std::vector<std::string> Pattern(int width, int height);

// The interface started at 1024 x 768 on the definitions of an XML text, and on its meta when
// one is given.
::testing::AssertionResult StartInterface(UserInterface& ui, const std::string& definitions,
                                          const std::string& meta = {});

// Chip kinds come from a queue, then from kinds of their own (without a definition).
class ScriptedRules : public CDefaultMatchStrategy {
public:
    static THolder<ScriptedRules> Create() { return THolder<ScriptedRules>(new ScriptedRules()); }
    std::deque<int32_t> next;
    bool useProfile = false;  // draw as the real rules do

protected:
    int32_t RandomKind() override;

private:
    int32_t m_cycle = 0;
};

// Records every board event in order, as words: "cells:<state>:<count>", "value:<id>:<arg>".
class ProbeStrategy : public IBoardStrategy {
public:
    explicit ProbeStrategy(std::vector<std::string>* log, std::string tag = "")
        : m_log(log), m_tag(std::move(tag)) {}
    void OnCellsEvent(CMatchBoard&, int32_t state, int32_t, int32_t, const CellList& cells) override;
    void Update(CMatchBoard&, float&) override { ++updates; }
    void Start(CMatchBoard&) override { m_log->push_back(m_tag + "start"); }
    void OnValueChanged(CMatchBoard&, int32_t id, int32_t arg, float value, const CellPair& extra) override;
    std::vector<std::vector<CellPair>> batches;
    std::vector<std::pair<int32_t, float>> values;
    std::vector<CellPair> extras;
    int updates = 0;

private:
    std::vector<std::string>* m_log;
    std::string m_tag;
};

class RecordingSound : public IGameSound {
public:
    int32_t PlayingChannelCount() override { return 0; }
    bool HasSound(const WString&) override { return true; }
    bool IsSoundPlaying(const WString& name) override {
        return std::find(played.begin(), played.end(), WideToNarrow(name)) != played.end();
    }
    void StartSound(const WString& name, bool) override { played.push_back(WideToNarrow(name)); }
    void FadeIn(const WString&, float, float, float, bool) override {}
    void FadeOut(const WString&, float, float, float) override {}
    bool StopSound(const WString&) override { return false; }
    bool HasChannel(const WString& name) override { return IsSoundPlaying(name); }
    std::vector<std::string> played;
};

// What both board fixtures hold: the board a test builds, its rules and probe, the host it
// stands under, and the sound the game plays through.
struct BoardParts {
    // The tables installed, the chip cache and the cell-action count cleared, the game sound set
    // and the host "GameScreen" made under the root.
    void PrepareBoard(Instance_Movie& root);
    // Builds the level on a new board with scripted rules and one probe strategy. The strategies
    // join the board before the probe (after it with probeFirst), in their order.
    void BuildBoard(LevelDef def, const std::vector<THolder<IBoardStrategy>>& strategies = {},
                    bool probeFirst = false);
    // One step of the board.
    void StepBoard();
    // Clears and drops the board, its rules and probe (their handles belong to the fixture's
    // interface, which goes next), and lets the game sound and the level data go.
    void ReleaseBoard();

    LevelDef level;
    THolder<CMatchBoard> board;
    THolder<ScriptedRules> rules;
    THolder<ProbeStrategy> probe;
    std::vector<std::string> log;
    RecordingSound sound;
    Handle_IMovie host;
};

class BoardTestBase : public ZelvTest::SceneTest, protected BoardParts {
protected:
    using BoardParts::host;  // the board's host; the scene's is SceneTest::host
    void SetUp() override;
    void TearDown() override;

    // BuildBoard on the rows' level, with the placements on it.
    void Build(const std::vector<std::string>& rows, std::vector<PlacementDef> placements = {},
               const std::vector<THolder<IBoardStrategy>>& strategies = {}, bool probeFirst = false);
    void Step(int count = 1);
    // Steps until no action runs and no pass is due (at most limit steps); the steps taken.
    int Settle(int limit = 2000);
    // The grid as rows of characters as MakeLevel reads them ('.' for no chip, '#' a hole).
    std::vector<std::string> Grid() const;
    CellHolder Cell(int32_t column, int32_t row) const { return board->GetCell(column, row); }
    int CellsEvents() const { return static_cast<int>(probe->batches.size()); }
};

// A board under a real interface, so that the pointer's cell and what the strategies place are
// the interface's own. The host "GameScreen" stands under the interface's root; each test's
// fixture builds its board on it.
class InterfaceBoardTest : public ::testing::Test, protected BoardParts {
protected:
    // The interface on the definitions (and meta), the tables installed, the host made. A fatal
    // failure when the library cannot be read.
    void StartBoardInterface(const std::string& definitions, const std::string& meta = {});
    void TearDown() override;
    // Steps the interface and the board together.
    void Step(int count = 1);

    UserInterface ui{nullptr, nullptr};
};

}  // namespace BoardTest
