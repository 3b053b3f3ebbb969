// One step of a full 9 x 9 level (resolve pass, match rules, strategies, cell actions) while the
// player keeps swapping: whenever the board has settled, the first possible move is played, so
// collects, falls, refills and cascades run all the time. Goal: under 1 ms a step.
#include "engine/core/Random.h"
#include "engine/files/XmlNode.h"
#include "engine/scene/Definition.h"
#include "engine/scene/InstanceMovie.h"
#include "engine/scene/SceneHost.h"
#include "game/board/DefaultMatchStrategy.h"
#include "game/board/MatchBoard.h"
#include "game/core/LevelData.h"
#include "game/core/Settings.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

using namespace ZelvEngine;

namespace {

// A strategy that reads what a statistics strategy reads: every collected resource.
class Tally : public IBoardStrategy {
public:
    void OnValueChanged(CMatchBoard&, int32_t id, int32_t, float value, const CellPair&) override {
        if (id == ResourceCollected) total += value;
    }
    float total = 0.0f;
};

void BM_BoardStep(benchmark::State& state) {
    std::string xml = "<Definitions><Definition type=\"movie\" name=\"floor\" length=\"1\" fps=\"60\"/>";
    for (int k = 1; k <= 5; ++k) {
        xml += "<Definition type=\"movie\" name=\"chip" + std::to_string(k) + "\" length=\"1\" fps=\"60\"/>";
    }
    xml += "</Definitions>";
    DefinitionLibrary library;
    auto doc = ParseXmlText(xml);
    if (!doc || !library.LoadDefinitionsFile(*doc)) {
        state.SkipWithError("library did not load");
        return;
    }
    BasicSceneHost host(&library);
    auto root = std::make_unique<Instance_Movie>();
    root->Init(u"root");
    host.RegisterInstance(root.get());

    LevelDataTables& tables = GetLevelData();
    tables.tileDefs.resize(2);
    tables.tileDefs[1].movieName = u"floor";
    tables.chipDefs.resize(6);
    for (int k = 1; k <= 5; ++k) {
        tables.chipDefs[k].movieName = NarrowToWide("chip" + std::to_string(k));
        tables.chipDefs[k].kind = static_cast<uint32_t>(k % 3);
        tables.chipDefs[k].amount = 1.0f;
    }
    GetCurrentProfile().chipKinds = {1, 2, 3, 4, 5};
    Random::Instance().Seed(7);

    LevelDef level;
    level.name = "Stage1_1";
    level.rows = level.columns = 9;
    level.spacing.rowSpacing = level.spacing.columnSpacing = 64.0f;
    level.cellWidth = level.cellHeight = 64.0f;
    level.layout.assign(81, LayoutCell{1, 0});

    const Handle_IMovie screen = root->CreateEmptyInstance(u"GameScreen");
    QZ::THolder<CMatchBoard> board = CMatchBoard::Create(screen);
    QZ::THolder<CDefaultMatchStrategy> rules = CDefaultMatchStrategy::Create();
    board->SetMatchStrategy(rules);
    QZ::THolder<Tally> tally(new Tally());
    board->AddStrategy(tally);
    board->Build(level);

    int64_t swaps = 0;
    for (auto _ : state) {
        float step = 1.0f / 60.0f;
        board->Update(step);
        if (board->IsIdle() && !board->IsChanged()) {
            CellList moves;
            rules->FindPossibleMoves(*board, moves);
            if (moves.size() >= 2 && board->TrySwap(moves[0], moves[1])) ++swaps;
        }
    }
    state.counters["swaps"] = static_cast<double>(swaps);
    state.counters["collected"] = tally->total;
    board->Clear();
    board.Reset();
    tables.Clear();
}
BENCHMARK(BM_BoardStep)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
