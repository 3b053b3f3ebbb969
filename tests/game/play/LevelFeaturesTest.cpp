// The shipped levels of the board's features, each started as a developer start on its name and
// played to a win through the window's queue: bonus tiles, a gate opened by a key from the
// panel, key chips falling onto their locks, vines, a board larger than the view, and a level
// whose bonuses hold every power-up, each fired once from the panel.

#include "MoveFinder.h"
#include "PlayRun.h"

#include "engine/ui/Button.h"
#include "game/board/BoardHelpStrategy.h"
#include "game/board/BoardMapStrategy.h"
#include "game/board/BoardObjects.h"
#include "game/board/BonusStrategy.h"
#include "game/board/FireStrategy.h"
#include "game/board/GameScreen.h"
#include "game/board/KeyLockStrategy.h"
#include "game/board/MatchBoard.h"
#include "game/board/PowerUps.h"
#include "game/board/StatisticStrategy.h"
#include "game/board/WinesStrategy.h"
#include "game/core/GameData.h"
#include "game/core/GameServices.h"
#include "game/core/LevelData.h"
#include "game/core/SceneActions.h"
#include "game/core/Settings.h"
#include "game/screens/LevelResultsScreens.h"
#include "game/screens/LocationStrategy.h"
#include "support/FileBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

using namespace PlayTest;

namespace {

template <class T>
T* Strategy(CMatchBoard& board) {
    for (const auto& s : board.GetStrategies()) {
        if (auto* found = dynamic_cast<T*>(s.Get())) return found;
    }
    return nullptr;
}

class LevelFeatures : public PlayFixture {
protected:
    void Start(const char* level) {
        startLevel = level;
        PlayFixture::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(run->StepUntil(
            [&] { return Level() && Level()->GetBoard() && run->Settled(u"GameScreen"); }, 900));
        ASSERT_EQ(Level()->GetStageName(), level);
        // A developer start plays on a fresh profile, whose first level keeps the view still;
        // the player who reached this level sees it drift towards their matches.
        if (std::string_view(level) != "Stage1_1") Level()->GetBoard()->SetValue(MoveSpeedFactor, 0, 1.0f);
    }
    void SetUp() override {}  // each test starts its own level
    // The program closed and started again on a level, in the same user folder.
    void StartAgain(const char* level) {
        run.reset();
        GetSettings() = CSettings();
        run = std::make_unique<PlayRun>(pack, level);
        ASSERT_TRUE(run->started);
        ASSERT_TRUE(run->StepUntil(
            [&] { return Level() && Level()->GetBoard() && run->Settled(u"GameScreen"); }, 900));
        hintsAnswered.clear();
        fired.clear();
        tried.clear();
        movesPlayed = 0;
    }

    GameScreen* Level() { return instance_cast<GameScreen>(run->Find(u"GameScreen")); }
    static std::pair<int, int> At(CMatchBoard& board, const CCellBase& cell) {
        return MoveFinder::At(board, cell);
    }
    bool PlayAMove(CMatchBoard& board) {
        // Bonuses first: the goals wait, where another match is there, until every bonus tile is
        // broken and its icon has left the panel.
        bool keepGoals = false;
        if (bonusFirst) {
            CDefaultBonusStrategy* bonus = Strategy<CDefaultBonusStrategy>(board);
            keepGoals =
                !MoveFinder::BonusTiles(board).empty() || (bonus && bonus->GetPanel().GetIconCount() > 0);
        }
        if (!finder.PlayAMove(*run, board, bonusFirst, keepGoals)) return false;
        ++movesPlayed;
        return true;
    }

    // The cell an armed icon is fired at: a closed lock of the key's kind for a key, else the
    // target nearest the board's middle that holds a chip.
    CellHolder AimFor(CMatchBoard& board, const CPowerUpIcon& icon) {
        // Only where a press reaches the board: off it, a press may land on a panel's button.
        const auto shown = [&](const CellHolder& cell) {
            return cell && MoveFinder::OnScreen(board, *cell) ? cell : CellHolder();
        };
        if (icon.ItemId() == kPowerUpKey) {
            const auto& defs = GetLevelData().gameObjectDefs;
            const uint32_t kind = defs.at(static_cast<size_t>(icon.definitionIndex)).kind;
            for (const auto& lock : Strategy<CKeyLockStrategy>(board)->GetLocks()) {
                if (lock->definition && lock->definition->kind == kind)
                    return shown(board.GetCell(lock->column, lock->row));
            }
            return {};
        }
        // Bonuses first: while other icons wait in the panel or are still on their way to it
        // (each broken bonus's icon comes after the one before), a kind that clears cells is
        // fired as far from the pieces as the view allows, so as not to end the level before them.
        CDefaultBonusStrategy* bonus = Strategy<CDefaultBonusStrategy>(board);
        const bool others = bonus && (bonus->GetPanel().GetIconCount() > 0 || IconsOnTheirWay());
        if (bonusFirst && others && MoveFinder::BonusTiles(board).empty()) {
            const std::vector<BoardCell> goals = MoveFinder::Goals(board);
            CellHolder best;
            int bestDistance = -1;
            for (const CellHolder& cell : board.GetCells()) {
                if (!shown(cell) || !cell->HasChip()) continue;
                int distance = 1 << 20;
                for (const BoardCell& g : goals)
                    distance =
                        std::min(distance, std::abs(g.column - cell->column) + std::abs(g.row - cell->row));
                if (distance > bestDistance) best = cell, bestDistance = distance;
            }
            if (best) return best;
        }
        for (const BoardCell& t : MoveFinder::Targets(board, bonusFirst)) {
            const CellHolder cell = shown(board.GetCell(t.column, t.row));
            if (cell && cell->HasChip()) return cell;
        }
        const auto& w = board.ActiveWindow;
        return shown(board.GetCell((w[0] + w[2]) / 2, (w[1] + w[3]) / 2));
    }

    // Fires the first icon of the panel: a press on it, and for a kind that is aimed a press on
    // its cell. Kinds whose icon left the panel for good are counted as fired.
    // Icons that may be fired now: each refused one waits ten seconds before it is tried again
    // (a second fertile soil on a full meter, say).
    bool Ready(const CPowerUpIcon* icon) const {
        const auto it = tried.find(Name(*icon));
        return it == tried.end() || run->steps - it->second > 600;
    }
    bool IconsOnTheirWay() const {
        auto* level = instance_cast<GameScreen>(run->Find(u"GameScreen"));
        CMatchBoard* board = level ? level->GetBoard() : nullptr;
        CDefaultBonusStrategy* bonus = board ? Strategy<CDefaultBonusStrategy>(*board) : nullptr;
        if (!bonus) return false;
        std::set<int32_t> come(fired);
        for (const IconHolder& icon : bonus->GetPanel().GetSlots())
            if (icon) come.insert(icon->ItemId());
        if (const IconHolder armed = bonus->GetPanel().GetArmedIcon()) come.insert(armed->ItemId());
        for (const auto& object : board->GetObjectsWithAttribute(kAttrBonus)) {
            const CellHolder cell = board->GetCell(object->column, object->row);
            const int32_t kind = object->definition ? int32_t(object->definition->bonusItemId) : 0;
            const bool panelKind = kind != 0 && kind != kItemExtraResources && kind != kItemSpecialBonus;
            if (panelKind && cell && cell->floorMarker != MoveFinder::kBonusHidden && !come.count(kind))
                return true;
        }
        return false;
    }
    // An icon is known by its movie's name, which no later icon shares: a gone icon's address
    // may be taken by a new one, which then waited as if it had been refused.
    static WString Name(const CPowerUpIcon& icon) {
        const Instance_Base* movie = LiveInstance(icon.movie);
        return movie ? movie->GetName() : WString();
    }
    bool AnyReady(CPowerUpPanel& panel) const {
        return std::any_of(panel.GetSlots().begin(), panel.GetSlots().end(), [&](const IconHolder& i) {
            return i && LiveInstance(i->movie) && Ready(i.Get());
        });
    }
    // Kinds that clear cells may free the last piece and end the level: the others go first.
    static bool Clears(int32_t kind) {
        return kind != kPowerUpFreeze && kind != kPowerUpVantagePoint && kind != kPowerUpFertileSoil &&
               kind != kPowerUpWindStorm;
    }
    void FireAnIcon(CMatchBoard& board, CPowerUpPanel& panel) {
        const auto& all = panel.GetSlots();
        const bool gentleReady = std::any_of(all.begin(), all.end(), [&](const IconHolder& i) {
            return i && LiveInstance(i->movie) && Ready(i.Get()) && !Clears(i->ItemId());
        });
        for (const IconHolder& icon : all) {
            if (!icon || !LiveInstance(icon->movie) || !Ready(icon.Get())) continue;
            if (gentleReady && Clears(icon->ItemId())) continue;
            const IconHolder held = icon;
            tried[Name(*held)] = run->steps;
            run->Click(LiveInstance(held->movie));
            if (panel.GetArmedIcon() == held) {
                const CellHolder cell = AimFor(board, *held);
                if (!cell) return;
                const auto [x, y] = At(board, *cell);
                run->Press(x, y);
                run->Step(2);
                // The press also selected the cell: one beside the board lets it go.
                run->Press(70, 740);
                run->Step(2);
            }
            const auto& slots = panel.GetSlots();
            const bool back =
                panel.GetArmedIcon() == held || std::find(slots.begin(), slots.end(), held) != slots.end();
            if (!back) fired.insert(held->ItemId());
            return;
        }
    }

    // A tutorial hint up and waiting for its "Ok" (the board waits with it) is answered as a
    // player would; true when one was.
    Instance_Movie* WaitingOk(CMatchBoard& board) {
        CBoardHelpStrategy* help = Strategy<CBoardHelpStrategy>(board);
        auto* hint = help ? LiveMovie(help->GetHintMovie()) : nullptr;
        auto* ok = hint ? instance_cast<Instance_Movie>(hint->FindChild(u"Ok")) : nullptr;
        return ok && dynamic_cast<CWaitMouseAction*>(ok->GetEventHandler()) ? ok : nullptr;
    }
    bool AnswerHint(CMatchBoard& board) {
        Instance_Movie* ok = WaitingOk(board);
        if (!ok) return false;
        const std::string name = WideToNarrow(ok->GetParent()->GetName());
        if (hintPatience > 0) {
            // A player who reads slowly: the hint stays open a while, and he tries to play under it.
            if (name != hintWaiting) {
                hintWaiting = name;
                hintSince = run->steps;
            }
            if (run->steps - hintSince < hintPatience) return false;
            hintWaiting.clear();
        }
        hintsAnswered.push_back(name);
        if (const char* shots = std::getenv("ZELV_PLAY_SHOTS"); shots && *shots)
            run->Draw().SaveIfAsked("hint_" + name);
        run->Click(ok);
        return true;
    }

    // Plays until the results open (or until stop answers true); the results screen or null.
    Screen* PlayToTheEnd(int limit, const std::function<bool()>& stop = {}) {
        GameScreen* level = Level();
        for (int i = 0; i < limit && !LiveInstance(level->GetResultsScreen()) && !(stop && stop()); ++i) {
            CMatchBoard* board = level->GetBoard();
            if (board && AnswerHint(*board)) continue;
            const bool free = board && board->GetLevelOver() == 0 &&
                              (board->GetPauseType() == kPauseNone || hintPatience > 0) &&
                              !board->IsChanged() && ActiveCellActionCount == 0 && !FadeChanger::IsFading();
            if (free) {
                CDefaultBonusStrategy* bonus = Strategy<CDefaultBonusStrategy>(*board);
                if (board->GetSelectedCell()) {
                    // A press that made no swap left its cell selected.
                    run->Press(70, 740);
                } else if (bonus && !bonus->GetPanel().IsBusy() && AnyReady(bonus->GetPanel())) {
                    FireAnIcon(*board, bonus->GetPanel());
                } else {
                    PlayAMove(*board);
                }
            }
            if (!run->Step()) break;
        }
        return instance_cast<Screen>(LiveInstance(level->GetResultsScreen()));
    }

    static bool HintShown(const std::string& name) { return TimesShown(name) == 1; }
    static std::vector<std::string> Without(std::vector<std::string> names, const std::string& name) {
        names.erase(std::remove(names.begin(), names.end(), name), names.end());
        return names;
    }

    void ExpectWon(Screen* results) {
        ASSERT_NE(instance_cast<LevelStatisticsScreen>(results), nullptr) << movesPlayed << " moves";
        EXPECT_EQ(Level()->GetBoard()->GetLevelOver(), 2);
    }

    // Ends this level's run and forgets what the bot played, for the next level of one test.
    void EndLevelRun() {
        TearDown();
        finder = MoveFinder();
        hintsAnswered.clear();
        movesPlayed = 0;
        fired.clear();
        tried.clear();
    }

    bool bonusFirst = false;
    int hintPatience = 0;  // steps a hint stays unanswered while the player tries to play under it
    std::string hintWaiting;
    long hintSince = 0;
    MoveFinder finder;
    int movesPlayed = 0;
    std::vector<std::string> hintsAnswered;
    std::set<int32_t> fired;
    std::map<WString, long> tried;  // the step each icon was last pressed, by its movie's name
};

TEST_F(LevelFeatures, BonusTilesPayTheirPowerUpsAndTheLevelIsWon) {
    ASSERT_NO_FATAL_FAILURE(Start("Stage1_2"));
    if (IsSkipped()) return;
    bonusFirst = true;
    ExpectWon(PlayToTheEnd(60 * 60 * 3));
    EXPECT_EQ(fired, (std::set<int32_t>{kPowerUpEarthquake, kPowerUpLightning}));
}

TEST_F(LevelFeatures, AnArmedIconHighlightsWhatItWouldTakeUnderThePointer) {
    ASSERT_NO_FATAL_FAILURE(Start("Stage1_2"));
    if (IsSkipped()) return;
    bonusFirst = true;
    CMatchBoard* board = Level()->GetBoard();
    CPowerUpPanel& panel = Strategy<CDefaultBonusStrategy>(*board)->GetPanel();
    // No icon is fired on the way: the first one to land is armed by a press.
    auto landed = [&] { return panel.GetIconCount() > 0 && !panel.IsBusy() && ActiveCellActionCount == 0; };
    PlayToTheEnd(60 * 60, [&] { return landed(); });
    ASSERT_TRUE(landed());
    IconHolder icon;
    for (const IconHolder& i : panel.GetSlots()) {
        if (i) icon = i;
    }
    // Resting on the icon shows its tooltip from the pack.
    float l = 0, t = 0, r = 0, b = 0;
    LiveInstance(icon->movie)->GetBounds(l, t, r, b);
    run->MoveTo(static_cast<int>((l + r) / 2), static_cast<int>((t + b) / 2));
    run->Step(70);
    Instance_Base* tip = LiveInstance(panel.GetTooltip());
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->GetDefinitionName(), LiveInstance(icon->movie)->GetDefinitionName() + u"_t");
    EXPECT_GT(tip->GetOpacity(), 0.5f);
    run->Draw().SaveIfAsked("power_up_tooltip");
    ASSERT_TRUE(run->StepUntil([&] { return !panel.IsBusy(); }));  // another icon may fly in meanwhile
    run->Click(LiveInstance(icon->movie));
    ASSERT_EQ(panel.GetArmedIcon(), icon);
    EXPECT_FALSE(LiveInstance(panel.GetTooltip()));
    for (const auto& [column, row] : {std::pair(4, 4), std::pair(7, 6)}) {
        const CellHolder cell = board->GetCell(column, row);
        const auto [x, y] = At(*board, *cell);
        run->MoveTo(x, y);
        run->Step(3);
        ASSERT_EQ(board->GetHoveredCell(), cell);
        const CellList expected =
            CPowerUpsBase::GetTargetCells(icon->ItemId(), *board, float(column), float(row));
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(panel.GetHighlightedCells(), expected) << column << "," << row;
        EXPECT_NE(panel.GetHighlight(), nullptr);
        // The icon follows the pointer.
        EXPECT_NEAR(LiveInstance(icon->movie)->GetX(), float(x), 1.0f);
        run->Draw().SaveIfAsked("power_up_armed");
    }
    // A press beside the board sends it back, and the highlight ends with it.
    run->Press(70, 740);
    run->Step(3);
    EXPECT_FALSE(panel.GetArmedIcon());
    EXPECT_TRUE(panel.GetHighlightedCells().empty());
    EXPECT_EQ(panel.GetHighlight(), nullptr);
}

TEST_F(LevelFeatures, AKeyFromTheBonusOpensTheGateOverAPieceAndTheLevelIsWon) {
    ASSERT_NO_FATAL_FAILURE(Start("Stage1_5"));
    if (IsSkipped()) return;
    CMatchBoard* board = Level()->GetBoard();
    ASSERT_EQ(Strategy<CKeyLockStrategy>(*board)->GetLocks().size(), 1u);
    run->Step(150);
    run->Draw().SaveIfAsked("stage1_5");
    ExpectWon(PlayToTheEnd(60 * 60 * 4));
    EXPECT_EQ(fired, std::set<int32_t>{kPowerUpKey});
    EXPECT_TRUE(Strategy<CKeyLockStrategy>(*Level()->GetBoard())->GetLocks().empty());
    // The gate explained at the start, the key when it comes, then its icon in the panel (and,
    // for this new player, the first piece he digs out).
    EXPECT_EQ(Without(hintsAnswered, "tutorial9"),
              (std::vector<std::string>{"tutorial29", "tutorial30", "tutorial31"}));
    EXPECT_TRUE(HintShown("tutorial9"));
}

// The tiles' features on one board: bordered tiles with their border pieces on their
// neighbours, ice pinning its chip, glinting tiles whose break bursts into particles, the map
// pieces' hint at the start and the first piece found bringing its own.
TEST_F(LevelFeatures, TheTilesFeaturesAreShownAndExplainedOnTheWayToAWin) {
    ASSERT_NO_FATAL_FAILURE(Start("Stage1_4"));
    if (IsSkipped()) return;
    CMatchBoard* board = Level()->GetBoard();
    int bordered = 0, pinned = 0;
    for (const CellHolder& cell : board->GetCells()) {
        const CTileBase* top = cell->TopTile();
        if (!top || !top->definition) continue;
        if (top->HasAttribute(9)) {
            ++bordered;
            auto* movie = LiveMovie(top->movie);
            int pieces = 0;
            for (Instance_Base* child : movie ? movie->GetChildren() : std::vector<Instance_Base*>())
                pieces += WideToNarrow(child->GetDefinitionName()).find("sprim") != std::string::npos;
            // A border piece on each side that faces a plain cell.
            EXPECT_GT(pieces, 0) << "no border piece at " << cell->column << ", " << cell->row;
        }
        if (top->HasAttribute(4) && cell->HasChip()) ++pinned;
    }
    EXPECT_EQ(bordered, 6);
    EXPECT_EQ(pinned, 4);
    run->Step(60);
    run->Draw().SaveIfAsked("tile_features");
    bool glinted = false;
    auto watch = [&] {
        if (Instance_Movie* layer = LiveMovie(board->GetEffectLayer()))
            for (Instance_Base* effect : layer->GetChildren())
                if (auto* e = instance_cast<Instance_Movie>(effect); e && e->FindChild(u"I am particle"))
                    glinted = true;
        return false;
    };
    ExpectWon(PlayToTheEnd(60 * 60 * 4, watch));
    EXPECT_TRUE(glinted) << "no glinting tile's particles";
    ASSERT_FALSE(hintsAnswered.empty());
    EXPECT_EQ(hintsAnswered.front(), "tutorial15");
    EXPECT_TRUE(HintShown("tutorial9") || HintShown("tutorial9b"));
}

// Each resource has one picture: its counter shows the same one on every board, and every chip
// on the board that pays the resource carries it, and no other resource's.
TEST_F(LevelFeatures, EachResourceHasOnePictureOnItsCounterAndOnEveryChipThatPaysIt) {
    std::vector<std::string> first;
    for (const char* level : {"Stage1_1", "Stage1_2"}) {
        SCOPED_TRACE(level);
        ASSERT_NO_FATAL_FAILURE(Start(level));
        if (IsSkipped()) return;
        std::vector<std::string> pictures;
        for (int32_t k = 1; k <= 3; ++k) pictures.push_back(CounterPicture(Level(), k));
        EXPECT_EQ(std::set<std::string>(pictures.begin(), pictures.end()).size(), 3u);
        if (first.empty()) first = pictures;
        EXPECT_EQ(pictures, first) << "a counter's picture changes from board to board";
        int chips = 0;
        for (const CellHolder& cell : Level()->GetBoard()->GetCells()) {
            const ObjectDef* def =
                cell->HasChip() ? GetLevelData().GetChipDef(cell->GetChip()->kind) : nullptr;
            Instance_Movie* movie = def ? LiveMovie(cell->GetChip()->movie) : nullptr;
            if (!movie || def->amount == 0) continue;
            ++chips;
            for (int32_t r = 0; r < 3; ++r) {
                bool carries = false;
                for (Instance_Base* child : movie->GetChildren())
                    carries = carries || (child->GetVisible() &&
                                          WideToNarrow(child->GetDefinitionName()) == pictures[size_t(r)]);
                EXPECT_EQ(carries, r == int32_t(def->kind))
                    << "chip " << cell->GetChip()->kind << " and the picture of resource " << r + 1;
            }
        }
        EXPECT_GT(chips, 20);
        TearDown();
    }
}

// A chip covers the middle of its tile: each tile kind shows itself on the rim around the chip,
// and so does the mark a hint names (the sun-marked sand, edged sand, glinting tiles). Each rim
// differs from plain sand's on the same board, point by point.
TEST_F(LevelFeatures, EachTileKindShowsOnTheRimAroundItsChip) {
    const struct {
        const char* level;
        std::vector<int32_t> kinds;  // tile kinds: 1 floor, 5 sun-marked, 7 ice, 9 edged, 15 glinting
    } boards[] = {{"Stage1_5", {1, 5}}, {"Stage1_4", {1, 7, 9, 15}}};
    for (const auto& b : boards) {
        SCOPED_TRACE(b.level);
        ASSERT_NO_FATAL_FAILURE(Start(b.level));
        if (IsSkipped()) return;
        CMatchBoard* board = Level()->GetBoard();
        while (run->StepUntil([&] { return WaitingOk(*board); }, 240)) ASSERT_TRUE(AnswerHint(*board));
        run->Step(30);
        const Picture shot = run->Draw();
        // The first cell of the kind on screen whose chip stands still, not hovered.
        auto find = [&](int32_t kind) -> const CCellBase* {
            for (const CellHolder& cell : board->GetCells())
                if (cell->IsActive() && cell->HasChip() && cell->TopTile() && cell->TopTile()->kind == kind &&
                    MoveFinder::OnScreen(*board, *cell) && cell.Get() != board->GetHoveredCell().Get())
                    return cell.Get();
            return nullptr;
        };
        const CCellBase* sand = find(2);
        ASSERT_NE(sand, nullptr);
        float pitch = 0.0f;  // a cell's width on screen
        if (const CellHolder right = board->GetCell(sand->column + 1, sand->row))
            pitch = float(At(*board, *right).first - At(*board, *sand).first);
        ASSERT_GT(pitch, 30.0f);
        // The square ring between the chip's edge and the tile's.
        std::vector<std::pair<int, int>> rim;
        for (int dy = -int(pitch * 0.49f); dy <= int(pitch * 0.49f); ++dy)
            for (int dx = -int(pitch * 0.49f); dx <= int(pitch * 0.49f); ++dx)
                if (std::max(std::abs(dx), std::abs(dy)) >= int(pitch * 0.45f)) rim.emplace_back(dx, dy);
        const auto [sx, sy] = At(*board, *sand);
        for (int32_t kind : b.kinds) {
            const CCellBase* cell = find(kind);
            ASSERT_NE(cell, nullptr) << "no tile of kind " << kind << " on screen";
            const auto [x, y] = At(*board, *cell);
            size_t differ = 0;
            for (const auto& [dx, dy] : rim)
                differ += Picture::Distance(shot.At(x + dx, y + dy), shot.At(sx + dx, sy + dy)) > 40 ? 1 : 0;
            EXPECT_GT(double(differ) / double(rim.size()), 0.25)
                << "the rim of tile kind " << kind << " reads as plain sand's";
        }
        TearDown();
    }
}

// The first level with sandstone floors says what they are for.
TEST_F(LevelFeatures, SandstoneFloorsAreExplainedOnTheirFirstLevelAndItIsWon) {
    ASSERT_NO_FATAL_FAILURE(Start("Stage1_13"));
    if (IsSkipped()) return;
    ExpectWon(PlayToTheEnd(60 * 60 * 4));
    ASSERT_FALSE(hintsAnswered.empty());
    EXPECT_EQ(hintsAnswered.front(), "tutorial14");
}

TEST_F(LevelFeatures, TwoKeyChipsFallOntoTheirLocksAndTheLevelIsWon) {
    ASSERT_NO_FATAL_FAILURE(Start("Stage1_7"));
    if (IsSkipped()) return;
    CKeyLockStrategy* locks = Strategy<CKeyLockStrategy>(*Level()->GetBoard());
    ASSERT_EQ(locks->GetLocks().size(), 2u);
    run->Step(150);
    run->Draw().SaveIfAsked("stage1_7");
    ExpectWon(PlayToTheEnd(60 * 60 * 4));
    EXPECT_TRUE(locks->GetLocks().empty());
}

TEST_F(LevelFeatures, VinesAreCutOnTheWayToAWin) {
    ASSERT_NO_FATAL_FAILURE(Start("Stage1_6"));
    if (IsSkipped()) return;
    CWinesStrategy* vines = Strategy<CWinesStrategy>(*Level()->GetBoard());
    ASSERT_NE(vines, nullptr);
    EXPECT_EQ(vines->GetVines().size(), 6u);
    EXPECT_EQ(vines->GetGrowing().size(), 2u);
    ExpectWon(PlayToTheEnd(60 * 60 * 4));
}

// Dark but for the player's light until the nearer fire place lights by itself; only lit chips
// are offered, and the level is won in the fire's light.
TEST_F(LevelFeatures, TheNightLevelIsWonInTheLightOfItsFire) {
    ASSERT_NO_FATAL_FAILURE(Start("Stage1_12"));
    if (IsSkipped()) return;
    CMatchBoard* board = Level()->GetBoard();
    CFireStrategy* fire = Strategy<CFireStrategy>(*board);
    ASSERT_NE(fire, nullptr);
    ASSERT_TRUE(fire->IsActive());
    // From the first frame the darkness lies over every cell beyond the player's light, the last
    // column and the bottom row too (the darkness once stood off them until the first fire).
    ASSERT_TRUE(fire->GetBurningFires().empty());
    const Picture first = run->Draw();
    first.SaveIfAsked("night_first_frame");
    int dark = 0, lit = 0;
    for (const CellHolder& cell : board->GetCells()) {
        if (!cell->IsActive()) continue;
        const bool near =
            std::any_of(board->AllowedAreas.begin(), board->AllowedAreas.end(), [&](AllowedArea a) {
                a.radius += 1;
                return CFireStrategy::InCircle(a, cell->column, cell->row);
            });
        if (near) continue;
        const auto [x, y] = At(*board, *cell);
        if (first.Share(x - 12, y - 12, x + 12, y + 12, [](uint32_t c) { return Picture::Luma(c) < 24; }) >
            0.9)
            ++dark;
        else
            ++lit;
    }
    EXPECT_GT(dark, 10);
    EXPECT_EQ(lit, 0) << "cells beyond the light show lit";
    ASSERT_TRUE(run->StepUntil([&] { return !fire->GetBurningFires().empty(); }, 60 * 10));
    EXPECT_EQ(board->AllowedAreas.size(), 2u);
    run->Step(100);  // the darkness fades to the fire's light
    run->Draw();     // particles start on their first draw
    run->Step(30);
    run->Draw().SaveIfAsked("night");
    ExpectWon(PlayToTheEnd(60 * 60 * 4));
}

// The longest of these (some seconds): 23 x 15 cells, and the view has to drift to each piece.
TEST_F(LevelFeatures, ABoardLargerThanTheViewOpensAtItsStartViewAndIsWon) {
    ASSERT_NO_FATAL_FAILURE(Start("Stage1_10"));
    if (IsSkipped()) return;
    CMatchBoard* board = Level()->GetBoard();
    const auto& w = board->ActiveWindow;
    EXPECT_LT(w[2] - w[0] + 1, board->GetWidth());
    EXPECT_LT(w[3] - w[1] + 1, board->GetHeight());
    EXPECT_LE(w[0], 5);
    EXPECT_GE(w[2], 5);
    ExpectWon(PlayToTheEnd(60 * 60 * 6));
    // The anchor over the right-hand part, met when the view gets there, points out the map.
    EXPECT_TRUE(HintShown("tutorial38"));
}

TEST_F(LevelFeatures, EveryPowerUpFromTheBonusesIsFiredOnceAndTheLevelIsWon) {
    ASSERT_NO_FATAL_FAILURE(Start("Stage1_8"));
    if (IsSkipped()) return;
    bonusFirst = true;
    ExpectWon(PlayToTheEnd(60 * 60 * 5));
    EXPECT_EQ(fired,
              (std::set<int32_t>{kPowerUpTornado, kPowerUpFreeze, kPowerUpEarthquake, kPowerUpFertileSoil,
                                 kPowerUpVantagePoint, kPowerUpTidalWave, kPowerUpHurricane,
                                 kPowerUpLightning, kPowerUpWindStorm, kPowerUpKey}));
    EXPECT_TRUE(ActivePowerUps.empty());
    // Each kind explained at its first collection and kept as shown; one collected while another
    // kind's hint was still coming up replaces that hint, so not every one waits for its OK.
    const std::set<std::string> kinds = {"Tornado_n",      "Freeze_n",    "Earthquake_n", "FertileSoil_n",
                                         "VantagePoint_n", "TidalWave_n", "Hurricane_n",  "Lightning_n",
                                         "WindStorm_n",    "Key_n"};
    for (const std::string& name : kinds) EXPECT_TRUE(HintShown(name)) << name;
    EXPECT_GE(hintsAnswered.size(), 5u);
    std::set<std::string> answered;
    // A new player's first piece dug out brings its own hint.
    for (const std::string& name : Without(hintsAnswered, "tutorial9")) {
        EXPECT_TRUE(kinds.count(name)) << name;
        EXPECT_TRUE(answered.insert(name).second) << name << " came twice";
    }
}

// The deal of a level on a seed is the board's alone: particles spawn only once drawn, and
// whether frames were drawn or none, the same moves bring the same chips all the way to the win.
TEST_F(LevelFeatures, TheBoardDealsTheSameWhetherFramesAreDrawnOrNot) {
    std::vector<std::vector<int32_t>> courses;
    for (const bool drawn : {false, true}) {
        SCOPED_TRACE(drawn ? "frames drawn" : "no frame drawn");
        ASSERT_NO_FATAL_FAILURE(Start("Stage1_8"));
        if (IsSkipped()) return;
        bonusFirst = true;  // the power-ups' effects too
        // Every few frames, to keep the test quick: a particle starts at its first draw.
        if (drawn)
            run->afterStep = [&] {
                if (run->steps % 8 == 0) run->Draw();
            };
        CMatchBoard* board = Level()->GetBoard();
        std::vector<int32_t> course;
        int recorded = 0;
        ExpectWon(PlayToTheEnd(60 * 60 * 5, [&] {
            if (movesPlayed == recorded) return false;
            recorded = movesPlayed;
            course.push_back(int32_t(run->steps));
            for (const CellHolder& cell : board->GetCells())
                course.push_back(board->GetChipKind(cell->column, cell->row));
            return false;
        }));
        run->afterStep = nullptr;
        course.insert(course.end(), fired.begin(), fired.end());
        courses.push_back(course);
        EndLevelRun();
    }
    ASSERT_EQ(courses.size(), 2u);
    EXPECT_EQ(courses[0], courses[1]);
}

// A power-up at work holds the board whatever comes and goes meanwhile: a hint shown under it
// (one that shows a move takes the board for its opening and gives it back), one closed under
// it, a press on the raised map (which would swing the view). Until it ends the board takes no
// move and no second power-up, and then it stands where it stood.
TEST_F(LevelFeatures, AnEarthquakeHoldsTheBoardUntilItEndsWhateverComesMeanwhile) {
    enum class During { HintShown, HintClosed, MapPressed };
    for (const auto& [during, label] :
         {std::pair{During::HintShown, "a hint shown"}, std::pair{During::HintClosed, "a hint closed"},
          std::pair{During::MapPressed, "a press on the raised map"}}) {
        SCOPED_TRACE(label);
        ASSERT_NO_FATAL_FAILURE(Start("Stage1_3"));
        if (IsSkipped()) return;
        CMatchBoard* board = Level()->GetBoard();
        ASSERT_TRUE(run->StepUntil(
            [&] { return (AnswerHint(*board), false) || (board->IsPlayable() && !WaitingOk(*board)); },
            1200));
        CBoardHelpStrategy* help = Strategy<CBoardHelpStrategy>(*board);
        CBoardMapStrategy* map = Strategy<CBoardMapStrategy>(*board);
        ASSERT_TRUE(help && map);
        // "A map piece!", the first piece's hint: it shows a move, so it has no pause of its own.
        ASSERT_FALSE(help->GetTriggerLists().at(MapPieceFound).empty());
        const auto pieceDugOut = [&] { help->OnValueChanged(*board, MapPieceFound, 0, 0.0f, CellPair()); };
        int mapX = 0, mapY = 0;
        if (during == During::HintClosed) {
            pieceDugOut();
            ASSERT_TRUE(run->StepUntil([&] { return WaitingOk(*board) && board->IsPlayable(); }, 120));
        }
        if (during == During::MapPressed) {
            board->SetValue(MeterStage, 0, 3.0f);  // the zoom meter is full: the map may be used
            float l = 0, t = 0, r = 0, b = 0;
            ASSERT_NE(LiveInstance(map->GetBack()), nullptr);
            LiveInstance(map->GetBack())->GetBounds(l, t, r, b);
            mapX = int((l + r) / 2), mapY = int((t + b) / 2);
            run->MoveTo(mapX, mapY);
            ASSERT_TRUE(run->StepUntil([&] { return map->IsRaised(); }, 120));
            run->Step(30);
        }
        Instance_Movie* movie = LiveMovie(board->GetBoardMovie());
        ASSERT_NE(movie, nullptr);
        const float x = movie->GetX(), y = movie->GetY();
        const auto& w = board->ActiveWindow;
        const float column = float((w[0] + w[2]) / 2), row = float((w[1] + w[3]) / 2);
        std::vector<QZ::THolder<CPowerUpsBase>> quakes{
            CPowerUpsBase::Create(kPowerUpEarthquake, column, row, QZ::THolder<CMatchBoard>(board), -1)};
        ASSERT_TRUE(quakes[0]);
        board->StartAction(quakes[0]);
        run->Step();
        if (during == During::HintShown) pieceDugOut();
        if (during == During::HintClosed) {
            ASSERT_TRUE(AnswerHint(*board));
        }
        if (during == During::MapPressed) run->Press(mapX, mapY);
        int playable = 0;
        const auto working = [&](const QZ::THolder<CPowerUpsBase>& q) { return board->IsRunning(q.Get()); };
        bool hintUp = false;
        for (int i = 0; i < 600 && working(quakes[0]); ++i) {
            playable += board->IsPlayable();
            hintUp = hintUp || WaitingOk(*board);
            // A second icon pressed meanwhile, as a player would.
            if (QZ::THolder<CPowerUpsBase> again = CPowerUpsBase::Create(
                    kPowerUpEarthquake, column, row, QZ::THolder<CMatchBoard>(board), -1)) {
                board->StartAction(again);
                quakes.push_back(again);
            }
            run->Step();
        }
        ASSERT_FALSE(working(quakes[0]));
        if (during == During::HintShown) {
            EXPECT_TRUE(hintUp) << "the piece's hint came under it";
        }
        EXPECT_EQ(playable, 0) << "steps in which the board took moves under the earthquake";
        EXPECT_EQ(quakes.size(), 1u) << "a second power-up was taken under the first";
        ASSERT_TRUE(run->StepUntil([&] { return std::none_of(quakes.begin(), quakes.end(), working); }));
        EXPECT_NEAR(movie->GetX(), x, 0.01f);
        EXPECT_NEAR(movie->GetY(), y, 0.01f);
        EXPECT_FLOAT_EQ(movie->GetRotation(), 0.0f);
        // And once it is over the board is the player's again.
        EXPECT_TRUE(run->StepUntil(
            [&] { return (AnswerHint(*board), false) || (board->IsPlayable() && !WaitingOk(*board)); }, 600));
        quakes.clear();
        TearDown();
    }
}

// One rule on every level that carries hints: the clock counts exactly the time in which the
// board takes moves. A player who leaves every hint open for some seconds and goes on trying
// swaps and icons under it gets no swap while the clock stands. The hints to be read before playing (the
// first level's, the openings, the key's arrival, the power-ups') hold the board and the clock;
// those that show a move (a piece dug out, the key's icon, the map) leave both running. The
// first level's piece, which wins it, brings its hint before the results.
TEST_F(LevelFeatures, NoSwapIsTakenWhileTheClockStands) {
    struct Case {
        const char* level;
        bool bonuses;
        std::set<std::string> held, running;
    };
    const std::vector<Case> cases = {
        {"Stage1_1", false, {"tutorial5", "tutorial8"}, {}},
        {"Stage1_4", false, {"tutorial15"}, {"tutorial9", "tutorial9b"}},
        {"Stage1_5", false, {"tutorial29", "tutorial30"}, {"tutorial9", "tutorial31"}},
        {"Stage1_2", true, {"Earthquake_n", "Lightning_n"}, {"tutorial9"}},
        {"Stage1_13", false, {"tutorial14"}, {"tutorial9"}},
        {"Stage1_10", false, {}, {"tutorial9", "tutorial38"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        ASSERT_NO_FATAL_FAILURE(Start(c.level));
        if (IsSkipped()) return;
        bonusFirst = c.bonuses;
        // Long enough on the gate's level for the key's icon to land under the key's hint.
        hintPatience = std::string_view(c.level) == "Stage1_5" ? 300 : 180;
        struct Under {
            int steps = 0, clockRan = 0, swaps = 0;
        };
        std::map<std::string, Under> under;
        int swapsWhileStill = 0, swaps = 0;
        bool keyHintSeen = false, keyArmedFirst = false, hintCoversGate = false;
        float lastElapsed = 0.0f;
        int lastSwaps = 0;
        run->afterStep = [&] {
            GameScreen* level = Level();
            CMatchBoard* board = level ? level->GetBoard() : nullptr;
            const CBoardStatisticStrategy* clock =
                board ? Strategy<CBoardStatisticStrategy>(*board) : nullptr;
            if (!clock) return;
            const bool ran = clock->GetElapsed() > lastElapsed;
            const int taken = board->GetSwapCount() - lastSwaps;
            swaps += taken;
            if (taken > 0 && !ran) ++swapsWhileStill;
            if (Instance_Movie* ok = WaitingOk(*board); ok && board->GetLevelOver() == 0) {
                Under& u = under[WideToNarrow(ok->GetParent()->GetName())];
                ++u.steps;
                u.clockRan += ran ? 1 : 0;
                u.swaps += taken;
            }
            // The key's icon hint comes before the icon is pressed; it and the gate's hint stand
            // beside the gate they name.
            const CPowerUpPanel& panel = Strategy<CDefaultBonusStrategy>(*board)->GetPanel();
            if (panel.GetArmedIcon() && panel.GetArmedIcon()->ItemId() == kPowerUpKey && !keyHintSeen)
                keyArmedFirst = true;
            keyHintSeen = keyHintSeen || LiveInstance(level->FindChildByPath(u"tutorial31"));
            for (const char16_t* name : {u"tutorial29", u"tutorial31"}) {
                Instance_Base* hint = LiveInstance(level->FindChildByPath(name));
                if (!hint) continue;
                float l = 0, t = 0, r = 0, b = 0;
                hint->GetBounds(l, t, r, b);
                for (const auto& lock : board->GetObjectsWithAttribute(kAttrLock)) {
                    Instance_Base* gate = LiveInstance(lock->movie);
                    float gl = 0, gt = 0, gr = 0, gb = 0;
                    if (gate) gate->GetBounds(gl, gt, gr, gb);
                    if (gate && hint->GetOpacity() > 0.0f && l < gr && gl < r && t < gb && gt < b)
                        hintCoversGate = true;
                }
            }
            lastElapsed = clock->GetElapsed();
            lastSwaps = board->GetSwapCount();
        };
        ExpectWon(PlayToTheEnd(60 * 60 * 6));
        run->afterStep = nullptr;
        EXPECT_EQ(swapsWhileStill, 0) << "of " << swaps << " swaps";
        for (const auto& [name, u] : under) {
            SCOPED_TRACE(name);
            // A power-up's hint ("<item>_n") comes wherever its bonus is first collected.
            const bool held = c.held.count(name) || name.ends_with("_n");
            EXPECT_TRUE(held || c.running.count(name)) << "an unexpected hint";
            if (held) {
                EXPECT_EQ(u.clockRan, 0) << "the clock ran under a hint that holds the board";
                EXPECT_EQ(u.swaps, 0);
            } else if (u.steps > 30) {
                EXPECT_GT(u.clockRan, u.steps / 2) << "the clock stood under a hint that shows a move";
            }
        }
        for (const std::string& name : c.held) EXPECT_TRUE(under.count(name)) << name << " never came";
        if (std::string_view(c.level) == "Stage1_5") {
            EXPECT_TRUE(keyHintSeen);
            EXPECT_FALSE(keyArmedFirst) << "the key's icon was pressed before its hint said so";
            EXPECT_FALSE(hintCoversGate) << "a hint covers the gate it names";
        }
        if (std::string_view(c.level) == "Stage1_1") {
            ASSERT_FALSE(hintsAnswered.empty());
            EXPECT_EQ(hintsAnswered.back(), "tutorial9") << "the piece gave no hint before the results";
        }
        EndLevelRun();
    }
}

// "No more hints" ticked on the first level's lesson: its OK brings the farewell, which the
// board waits for (and which must not stop the board's worker, on which its OK waits); then the
// board plays on with no further lesson.
TEST_F(LevelFeatures, HintsSwitchedOffOnTheBoardSayFarewellAndTheBoardPlaysOn) {
    ASSERT_NO_FATAL_FAILURE(Start("Stage1_1"));
    if (IsSkipped()) return;
    CMatchBoard* board = Level()->GetBoard();
    ASSERT_TRUE(run->StepUntil([&] { return WaitingOk(*board); }, 600));
    Instance_Movie* lesson = WaitingOk(*board)->GetParent();
    ASSERT_EQ(lesson->GetName(), u"tutorial5");
    run->Click(lesson->FindChild(u"DonotshowButton"));
    EXPECT_FALSE(GetCurrentProfile().hintsEnabled);
    ASSERT_TRUE(AnswerHint(*board));
    ASSERT_TRUE(run->StepUntil([&] { return WaitingOk(*board); }, 300));
    EXPECT_EQ(WaitingOk(*board)->GetParent()->GetName(), u"tutorial_off");
    EXPECT_NE(board->GetPauseType(), kPauseNone);
    ASSERT_TRUE(AnswerHint(*board));
    ASSERT_TRUE(run->StepUntil([&] { return board->GetPauseType() == kPauseNone; }, 300));
    EXPECT_TRUE(HintShown("tutorial_off"));
    EXPECT_FALSE(HintShown("tutorial8")) << "the lesson after it stays away";
    const int before = movesPlayed;
    PlayToTheEnd(60 * 10);
    EXPECT_GT(movesPlayed, before);
    EXPECT_EQ(hintsAnswered.size(), 2u);
}

// A power-up's hint comes with its first collection and waits for its OK while the board waits;
// answered, the level plays on to a win. The player keeps it as shown: in the next game the same
// power-ups come without it.
TEST_F(LevelFeatures, APowerUpsHintShowsOnceForThePlayer) {
    ASSERT_NO_FATAL_FAILURE(Start("Stage1_2"));
    if (IsSkipped()) return;
    // A developer start plays as "Tester" from its second start on: each start below is his.
    ASSERT_NO_FATAL_FAILURE(StartAgain("Stage1_2"));
    ASSERT_EQ(GetSettings().currentProfileName, u"Tester");
    bonusFirst = true;
    CMatchBoard* board = Level()->GetBoard();
    PlayToTheEnd(60 * 60, [&] { return LiveInstance(Strategy<CBoardHelpStrategy>(*board)->GetHintMovie()); });
    ASSERT_TRUE(run->StepUntil([&] { return WaitingOk(*board); }, 120)) << "no power-up hint came";
    run->Draw().SaveIfAsked("power_up_hint");
    EXPECT_NE(board->GetPauseType(), kPauseNone) << "the board waits for the OK";
    ASSERT_TRUE(AnswerHint(*board));
    EXPECT_TRUE(hintsAnswered[0] == "Earthquake_n" || hintsAnswered[0] == "Lightning_n") << hintsAnswered[0];
    EXPECT_TRUE(HintShown(hintsAnswered[0]));
    ASSERT_TRUE(run->StepUntil([&] { return board->GetPauseType() == kPauseNone; }, 120))
        << "the OK gives the board back";
    ExpectWon(PlayToTheEnd(60 * 60 * 3));
    // And his first piece dug out its own.
    EXPECT_EQ(std::set<std::string>(hintsAnswered.begin(), hintsAnswered.end()),
              (std::set<std::string>{"Earthquake_n", "Lightning_n", "tutorial9"}));
    EXPECT_EQ(hintsAnswered.size(), 3u);

    // The same player starts the program again: the power-ups come, their hints do not.
    ASSERT_NO_FATAL_FAILURE(StartAgain("Stage1_2"));
    ASSERT_EQ(GetSettings().currentProfileName, u"Tester");
    CPowerUpPanel& panel = Strategy<CDefaultBonusStrategy>(*Level()->GetBoard())->GetPanel();
    PlayToTheEnd(60 * 60 * 3, [&] { return panel.GetIconCount() > 0; });
    ASSERT_GT(panel.GetIconCount(), 0) << "no power-up came";
    ExpectWon(PlayToTheEnd(60 * 60 * 3));
    EXPECT_TRUE(hintsAnswered.empty()) << hintsAnswered.front();
}

// Generated series levels, from the first with four pieces to the last, each won by the finder
// with time to spare: a later, larger board still leaves its pieces where matches reach them.
// ZELV_PLAY_LEVELS ("Stage1_1 Stage1_17 ...") plays those levels instead, for a local sweep over
// levels and seeds (scripts/sweep); each prints its outcome as a line of the sweep's table.
TEST_F(LevelFeatures, SeriesLevelsAreWonWithTimeToSpare) {
    std::vector<std::string> names = {"Stage1_21", "Stage1_31", "Stage1_40"};
    const char* asked = std::getenv("ZELV_PLAY_LEVELS");
    const bool sweep = asked && *asked;
    if (sweep) {
        names.clear();
        std::istringstream list(asked);
        for (std::string name; list >> name;) names.push_back(name);
    }
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        ASSERT_NO_FATAL_FAILURE(Start(name.c_str()));
        if (IsSkipped()) return;
        const LevelDef& level = GetLevelData().levels.at(name);
        if (!sweep) {
            EXPECT_GE(Level()->GetBoard()->GetObjectsWithAttribute(1).size(), 4u);
        }
        Screen* results = PlayToTheEnd(int(level.timeLimit) * 60 + 600);
        const CBoardStatisticStrategy* clock = Strategy<CBoardStatisticStrategy>(*Level()->GetBoard());
        ASSERT_NE(clock, nullptr);
        const bool won = instance_cast<LevelStatisticsScreen>(results) != nullptr;
        std::printf("sweep %s seed %u %s %.0f/%.0f s\n", name.c_str(), PlayRun::GameSeed(),
                    won ? "won" : "lost", double(clock->GetElapsed()), double(level.timeLimit));
        ASSERT_NO_FATAL_FAILURE(ExpectWon(results));
        EXPECT_LT(clock->GetElapsed(), level.timeLimit * 0.75f);
        EndLevelRun();
    }
}

}  // namespace

namespace {

// Every shipped level in turn, won by the finder on one profile, the game's own rewards applied
// to it at each win, and a player who then buys on the island whatever he can, the cheapest
// allowed offer first (through the island's own purchase, an artefact's pending tile with it):
// he buys about one upgrade in two to three levels, cannot take every offer at once, and finds
// the last artefact, which opens the finale, near the last level. ZELV_PLAY_CURVE prints the
// curve (income per level against the cost of what is on offer). content/README.md's table of
// the income and its line on the upgrades and the last artefact are what this player meets on
// the boards every run deals: the test fails, printing them as they must read, when they are not.
TEST_F(LevelFeatures, AWinnerBuysAnUpgradeEveryTwoToThreeLevelsAndFindsTheLastArtefactNearTheEnd) {
    ASSERT_NO_FATAL_FAILURE(Start("Stage1_1"));
    if (IsSkipped()) return;
    const bool print = std::getenv("ZELV_PLAY_CURVE") != nullptr;
    GetLevelData().levelOverrideText.clear();  // later levels come by the profile's number
    PlayerProfile& p = GetCurrentProfile();
    p.resources.assign(3, 0.0f);
    const QZ::THolder<CLocationStrategy> island =
        CLocationStrategy::Create(Handle_IMovie(), LocationHitMap());
    const int32_t levels = GetLevelData().GetLevelCount();
    auto cost = [](uint32_t location) {
        const LocationUpgrades* list = GetGameData().FindUpgrades(location);
        const UpgradeDef& u = list->upgrades.at(GetUpgradeCount(location));
        return u.cost0 + u.cost1 + u.cost2;
    };
    int purchases = 0, visitsWithAChoice = 0, visitsTakingAll = 0, finale = 0;
    // Each five levels: income by resource, the costs of the upgrades bought, artefacts after.
    struct Block {
        double income[3] = {0, 0, 0};
        std::vector<uint32_t> costs;
        uint32_t artefacts = 0;
    };
    std::vector<Block> blocks;
    for (int32_t n = 1; n <= levels; ++n) {
        SCOPED_TRACE("Stage1_" + std::to_string(n));
        if (n > 1) {
            FadeChanger::StartScreenChange(WString(), u"GameScreen", nullptr);
            ASSERT_TRUE(run->StepUntil(
                [&] { return Level() && Level()->GetBoard() && run->Settled(u"GameScreen"); }, 900));
            ASSERT_EQ(Level()->GetStageName(), "Stage1_" + std::to_string(n));
            Level()->GetBoard()->SetValue(MoveSpeedFactor, 0, 1.0f);
            finder = MoveFinder();
            tried.clear();
        }
        auto* results = instance_cast<LevelStatisticsScreen>(
            PlayToTheEnd(int(GetLevelData().levels.at("Stage1_" + std::to_string(n)).timeLimit) * 60 + 600));
        ASSERT_NE(results, nullptr) << "lost";
        const std::vector<float> income = results->GetStatistics().resources;
        if ((n - 1) % 5 == 0) blocks.emplace_back();
        for (size_t k = 0; k < 3; ++k) blocks.back().income[k] += double(income.at(k));
        results->Close(true);
        ASSERT_TRUE(run->StepUntil([&] { return !Level(); }, 300));
        if (p.artefactsFound == kArtefactCount && finale == 0) finale = n;

        // The island after level n: the offers he may take, the cheapest first.
        std::vector<uint32_t> offered;
        for (uint32_t l = 1; l <= 4; ++l)
            if (IsUpgradeAllowed(l) && GetUpgradeCount(l) < kUpgradesPerLocation) offered.push_back(l);
        std::string bought;
        size_t taken = 0;
        for (;;) {
            uint32_t best = 0;
            for (uint32_t l = 1; l <= 4; ++l)
                if (IsUpgradeAllowed(l) && CanAffordUpgrade(l) && (best == 0 || cost(l) < cost(best)))
                    best = l;
            if (best == 0) break;
            const uint32_t c = cost(best);
            island->BuyUpgrade(best);
            ++taken;
            const uint32_t total = GetUpgradeCount(0);
            if (const LocationDecorDef* step = GetGameData().GetDecoration(int32_t(total) - 1))
                if (step->upgradeSet == 2 || step->upgradeSet == 3)
                    UnlockItemsForUpgradeSet(step->upgradeSet);
            bought += " " + std::to_string(best) + "(" + std::to_string(c) + ")";
            blocks.back().costs.push_back(c);
        }
        blocks.back().artefacts = p.artefactsFound;
        purchases += int(taken);
        // The free first upgrade stands alone at its visit; later he picks one of several.
        if (taken > 0 && offered.size() > 1) visitsWithAChoice += int(taken);
        if (offered.size() > 1 && taken >= offered.size()) ++visitsTakingAll;
        if (print) {
            uint32_t cheapest = 0;
            for (uint32_t l = 1; l <= 4; ++l)
                if (IsUpgradeAllowed(l) && GetUpgradeCount(l) < kUpgradesPerLocation)
                    cheapest = cheapest == 0 ? cost(l) : std::min(cheapest, cost(l));
            std::printf(
                "curve %2d income %3.0f %3.0f %3.0f held %4.0f %4.0f %4.0f next %4u offers %zu artefacts %2u bought%s\n",
                n, double(income.at(0)), double(income.at(1)), double(income.at(2)), double(p.resources[0]),
                double(p.resources[1]), double(p.resources[2]), cheapest, offered.size(), p.artefactsFound,
                bought.c_str());
        }
    }
    const double perPurchase = double(levels) / double(std::max(purchases, 1));
    EXPECT_GE(perPurchase, 2.0) << purchases << " upgrades";
    EXPECT_LE(perPurchase, 3.0) << purchases << " upgrades";
    EXPECT_GE(finale, levels - 7) << "the last artefact came at level " << finale;
    EXPECT_GT(finale, 0) << "the last artefact never came";
    EXPECT_GE(visitsWithAChoice * 2, purchases) << "most upgrades are picked from several offers";
    EXPECT_EQ(visitsTakingAll, 0) << "every offer bought at one visit";

    // The documentation describes the boards of the default seed.
    if (PlayRun::GameSeed() != PlayRun::kGameSeed) return;
    std::string rows;
    for (size_t i = 0; i < blocks.size(); ++i) {
        const Block& b = blocks[i];
        char line[160];
        std::snprintf(line, sizeof line, "| %zu-%zu | %.0f / %.0f / %.0f | %.0f | %zu (", i * 5 + 1,
                      i * 5 + 5, b.income[0], b.income[1], b.income[2],
                      (b.income[0] + b.income[1] + b.income[2]) / 5.0, b.costs.size());
        rows += line;
        for (size_t k = 0; k < b.costs.size(); ++k) rows += (k ? ", " : "") + std::to_string(b.costs[k]);
        rows += ") | " + std::to_string(b.artefacts) + " |\n";
    }
    char summary[160];
    std::snprintf(summary, sizeof summary,
                  "%d upgrades in %d levels (one in %.1f); the twelfth artefact on level %d.", purchases,
                  levels, perPurchase, finale);
    const char* source = std::getenv("ZELV_CONTENT_SOURCE");
    ASSERT_NE(source, nullptr);
    const std::string readme = ZelvTest::ReadFileBytes(std::string(source) + "/README.md");
    EXPECT_NE(readme.find(rows), std::string::npos) << "content/README.md's income table must read:\n"
                                                    << rows;
    EXPECT_NE(readme.find(summary), std::string::npos) << "content/README.md must say:\n" << summary;
}

}  // namespace

// Under the first level's hint, which holds the board and the clock, Menu and Esc open the level
// menu; its Resume gives the hint its hold back: the clock stands until the hint's OK, and Menu
// is reachable again.
TEST_F(LevelFeatures, MenuAndEscReachTheLevelMenuUnderAHintThatHoldsTheClock) {
    ASSERT_NO_FATAL_FAILURE(Start("Stage1_1"));
    if (IsSkipped()) return;
    CMatchBoard* board = Level()->GetBoard();
    ASSERT_TRUE(run->StepUntil(
        [&] { return WaitingOk(*board) && board->GetPauseType() != kPauseResultsOpening; }, 600));
    const CBoardStatisticStrategy* clock = Strategy<CBoardStatisticStrategy>(*board);
    ASSERT_NE(clock, nullptr);
    const BoardPauseType hold = board->GetPauseType();
    ASSERT_NE(hold, kPauseNone) << "the first hint does not hold the board";
    auto* menu = instance_cast<Button>(Level()->FindChildByPath(u"TopPanel.MenuButton").Get());
    ASSERT_NE(menu, nullptr);
    const float elapsed = clock->GetElapsed();
    for (const bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "Esc" : "Menu");
        EXPECT_TRUE(menu->GetEnabled()) << "Menu cannot be pressed under the hint";
        if (byKey)
            run->Key(0x1B);
        else
            run->Click(menu);
        ASSERT_TRUE(run->StepUntil([&] { return run->Settled(u"IngameMenuScreen"); }));
        run->Click(run->Find(u"IngameMenuScreen")->FindChild(u"ResumeButton"));
        ASSERT_TRUE(run->StepUntil([&] { return !run->Find(u"IngameMenuScreen"); }));
        run->Step(30);
        EXPECT_EQ(board->GetPauseType(), hold);
        EXPECT_FLOAT_EQ(clock->GetElapsed(), elapsed) << "the clock ran under the hint";
        ASSERT_NE(WaitingOk(*board), nullptr) << "the hint went with the menu";
    }
    EXPECT_TRUE(menu->GetEnabled());
    run->Click(WaitingOk(*board));
    // The first lesson leads straight on to the second, which is read before playing too.
    ASSERT_TRUE(run->StepUntil([&] { return WaitingOk(*board); }, 300));
    EXPECT_EQ(WaitingOk(*board)->GetParent()->GetName(), u"tutorial8");
    EXPECT_FLOAT_EQ(clock->GetElapsed(), elapsed) << "the clock ran between the lessons";
    EXPECT_TRUE(menu->GetEnabled());
    run->Click(WaitingOk(*board));
    EXPECT_TRUE(run->StepUntil([&] { return clock->GetElapsed() > elapsed; }, 300)) << "the clock never ran";
}

// A power-up that breaks a bonus tile brings the power-up's first hint while it still works. The
// power-up keeps Menu from the player while it works, the hint never does: once the power-up has
// ended, Menu opens the level menu under the hint, whose Resume gives the hint its hold back.
TEST_F(LevelFeatures, MenuComesBackUnderAPowerUpsHintOnceThePowerUpEnds) {
    for (const int32_t kind : {kPowerUpEarthquake, kPowerUpTornado, kPowerUpHurricane}) {
        SCOPED_TRACE(kind);
        ASSERT_NO_FATAL_FAILURE(Start("Stage1_2"));
        if (IsSkipped()) return;
        CMatchBoard* board = Level()->GetBoard();
        ASSERT_TRUE(run->StepUntil([&] { return board->IsPlayable(); }, 600));
        auto* menu = instance_cast<Button>(Level()->FindChildByPath(u"TopPanel.MenuButton").Get());
        ASSERT_NE(menu, nullptr);
        // Aimed at the first bonus tile's chip, as a player who wants what lies under it.
        ASSERT_FALSE(board->GetObjectsWithAttribute(kAttrBonus).empty());
        const int32_t column = board->GetObjectsWithAttribute(kAttrBonus)[0]->column;
        const int32_t row = board->GetObjectsWithAttribute(kAttrBonus)[0]->row;
        QZ::THolder<CPowerUpsBase> powerUp =
            CPowerUpsBase::Create(kind, float(column), float(row), QZ::THolder<CMatchBoard>(board), -1);
        ASSERT_TRUE(powerUp);
        board->StartAction(powerUp);
        const auto working = [&] { return board->IsRunning(powerUp.Get()); };
        ASSERT_TRUE(run->StepUntil([&] { return WaitingOk(*board) || !working(); }, 600));
        ASSERT_TRUE(WaitingOk(*board) && working()) << "no power-up's hint came while it worked";
        EXPECT_FALSE(menu->GetEnabled()) << "Menu under a power-up at work";
        ASSERT_TRUE(run->StepUntil([&] { return !working(); }, 600));
        run->Step();
        Instance_Movie* ok = WaitingOk(*board);
        ASSERT_NE(ok, nullptr) << "the hint went with the power-up";
        const BoardPauseType hold = board->GetPauseType();
        EXPECT_NE(hold, kPauseNone) << "the hint does not hold the board";
        EXPECT_TRUE(menu->GetEnabled()) << "Menu stays dead under the hint";
        run->Draw().SaveIfAsked("menu_under_power_up_hint_" + std::to_string(kind));
        run->Click(menu);
        ASSERT_TRUE(run->StepUntil([&] { return run->Settled(u"IngameMenuScreen"); }))
            << "Menu does not open the level menu";
        run->Click(run->Find(u"IngameMenuScreen")->FindChild(u"ResumeButton"));
        ASSERT_TRUE(run->StepUntil([&] { return !run->Find(u"IngameMenuScreen"); }));
        EXPECT_EQ(board->GetPauseType(), hold);
        EXPECT_TRUE(menu->GetEnabled());
        ASSERT_EQ(WaitingOk(*board), ok);
        run->Click(ok);
        EXPECT_TRUE(run->StepUntil([&] { return board->IsPlayable(); }, 120)) << "the OK keeps the board";
        EXPECT_TRUE(menu->GetEnabled());
        powerUp.Reset();
        EndLevelRun();
    }
}

// The first level's two hints are read before playing: a player who swaps the moment the board
// looks free gets no swap from the opening's end until the second hint's OK, neither in the frame
// the opening gives the board back nor in the one between the hints.
TEST_F(LevelFeatures, NoSwapIsTakenBeforeTheFirstLevelsHintsAreRead) {
    ASSERT_NO_FATAL_FAILURE(Start("Stage1_1"));
    if (IsSkipped()) return;
    CMatchBoard* board = Level()->GetBoard();
    const auto read = [&] {
        return std::find(hintsAnswered.begin(), hintsAnswered.end(), "tutorial8") != hintsAnswered.end();
    };
    PlayToTheEnd(60 * 60, read);
    ASSERT_TRUE(read()) << "the second hint never came";
    EXPECT_EQ(hintsAnswered, (std::vector<std::string>{"tutorial5", "tutorial8"}));
    EXPECT_EQ(board->GetSwapCount(), 0) << "swaps taken before the hints were read";
    ExpectWon(PlayToTheEnd(60 * 60 * 3));
}

// A double click on the level menu's Resume: the first press resumes, the second lands on the
// menu as it hides and goes no further, leaving the chip under the button unselected. Once the
// menu is gone a press there selects it.
TEST_F(LevelFeatures, ADoubleClickOnResumeLeavesTheChipUnderItAlone) {
    ASSERT_NO_FATAL_FAILURE(Start("Stage1_2"));
    if (IsSkipped()) return;
    CMatchBoard* board = Level()->GetBoard();
    ASSERT_TRUE(run->StepUntil([&] { return board->IsPlayable(); }, 600));
    run->Click(Level()->FindChildByPath(u"TopPanel.MenuButton").Get());
    ASSERT_TRUE(run->StepUntil([&] { return run->Settled(u"IngameMenuScreen"); }));
    Instance_Base* resume = run->Find(u"IngameMenuScreen")->FindChild(u"ResumeButton");
    ASSERT_NE(resume, nullptr);
    float l = 0, t = 0, r = 0, b = 0;
    resume->GetBounds(l, t, r, b);
    const int x = int((l + r) / 2), y = int((t + b) / 2);
    const CellHolder under = board->CellAtPoint(float(x), float(y));
    ASSERT_TRUE(under && under->HasChip()) << "no chip under Resume";
    run->Click(resume);
    run->Step(5);  // a tenth of a second later
    ASSERT_NE(run->Find(u"IngameMenuScreen"), nullptr) << "the menu is gone before the second press";
    run->Press(x, y);
    run->Step();
    run->Draw().SaveIfAsked("double_click_on_resume");
    ASSERT_TRUE(run->StepUntil([&] { return !run->Find(u"IngameMenuScreen"); }));
    run->Step(2);
    EXPECT_FALSE(board->GetSelectedCell()) << "the press on the hiding menu selected the chip under it";
    EXPECT_EQ(board->GetSwapCount(), 0);
    run->Press(x, y);
    run->Step(2);
    EXPECT_EQ(board->GetSelectedCell(), under) << "the board does not take presses once the menu is gone";
}
