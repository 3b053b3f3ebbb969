// The shipped game played as a player would, every input posted to the window's queue: a new
// player from the main menu, Play, the first level won by a move finder, its results, and the
// way on; a level lost and replayed.

#include "MoveFinder.h"
#include "PlayRun.h"

#include "engine/core/RClass.h"
#include "game/board/BoardObjects.h"
#include "game/board/GameScreen.h"
#include "game/board/MatchBoard.h"
#include "game/core/GameData.h"
#include "game/core/GameHelpWorker.h"
#include "game/core/GameServices.h"
#include "game/core/SceneActions.h"
#include "game/core/Settings.h"
#include "game/effects/PageEffect.h"
#include "game/screens/ComicsScreen.h"
#include "game/screens/JournalScreen.h"
#include "game/screens/LevelResultsScreens.h"

#include <gtest/gtest.h>

#include <set>

#include <algorithm>
#include <cstdlib>
#include <vector>

using namespace PlayTest;

namespace {

// The screen as drawn: a picture with content in it, not a blank or a white one.
Picture Look(PlayRun& run, const char* name) {
    Picture p = run.Draw();
    p.SaveIfAsked(name);
    EXPECT_FALSE(p.Empty()) << name << ": nothing was drawn";
    if (p.Empty()) return p;
    EXPECT_LT(p.Share(0, 0, p.width, p.height, Picture::NearWhite), 0.05) << name << ": drawn white";
    long sum = 0, squares = 0, n = 0;
    for (int y = 8; y < p.height; y += 16)
        for (int x = 8; x < p.width; x += 16) {
            const long l = Picture::Luma(p.At(x, y));
            sum += l;
            squares += l * l;
            ++n;
        }
    const double mean = double(sum) / double(n);
    EXPECT_GT(double(squares) / double(n) - mean * mean, 15.0 * 15.0) << name << ": drawn as one flat colour";
    return p;
}

// The instance is drawn where it stands: hiding it changes the pixels under its middle.
void ExpectShows(PlayRun& run, Instance_Base* instance, const char* what) {
    ASSERT_NE(instance, nullptr) << what;
    float l = 0, t = 0, r = 0, b = 0;
    instance->GetBounds(l, t, r, b);
    const Picture with = run.Draw();
    instance->SetVisible(false);
    const Picture without = run.Draw();
    instance->SetVisible(true);
    int changed = 0, all = 0;
    for (int i = 1; i <= 5; ++i)
        for (int j = 1; j <= 5; ++j) {
            const int x = int(l + (r - l) * (0.25f + 0.5f * float(i) / 6.0f));
            const int y = int(t + (b - t) * (0.25f + 0.5f * float(j) / 6.0f));
            ++all;
            changed += Picture::Distance(with.At(x, y), without.At(x, y)) > 40 ? 1 : 0;
        }
    EXPECT_GE(changed * 3, all) << what << " is not seen at (" << (l + r) / 2 << ", " << (t + b) / 2 << ")";
}

// The board's hole edges face the land: a hole cell shows a rim along each side that borders a
// real cell (one with a floor), and nothing along the others, so the rims run unbroken round
// the land. What the edges draw is the change they make: the board drawn once with them and
// once without.
void ExpectHoleEdges(PlayRun& run, CMatchBoard& board) {
    auto land = [&](int32_t column, int32_t row) {
        const CellHolder cell = board.GetCell(column, row);
        const CTileBase* floor = cell ? cell->FloorTile() : nullptr;
        return floor && floor->kind > 0;
    };
    Instance_Base* movie = LiveInstance(board.GetBoardMovie());
    ASSERT_NE(movie, nullptr);
    auto global = [&](float x, float y) {
        Vector2 v{x, y};
        movie->LocalToGlobal(v);
        return std::pair<int, int>{int(v.x), int(v.y)};
    };
    auto showEdges = [&](bool on) {
        for (const CellHolder& cell : board.GetCells())
            if (!cell->IsActive())
                for (const Handle_IMovie& edge : cell->overlays)
                    if (Instance_Base* e = LiveInstance(edge)) e->SetVisible(on);
    };
    const Picture with = run.Draw();
    showEdges(false);
    const Picture without = run.Draw();
    showEdges(true);
    int rims = 0;
    for (const CellHolder& cell : board.GetCells()) {
        if (cell->IsActive() || !cell->visible) continue;
        // 3 px inside the cell from the middle of each side (cells are 57 apart).
        const struct {
            char side;
            float dx, dy;
            int32_t column, row;
        } probes[] = {
            {'l', -25.5f, 0, -1, 0}, {'r', 25.5f, 0, 1, 0}, {'t', 0, -25.5f, 0, -1}, {'b', 0, 25.5f, 0, 1}};
        for (const auto& [side, dx, dy, nc, nr] : probes) {
            const auto [x, y] = global(cell->x + dx, cell->y + dy);
            // Only where the board shows (its panels cover the rest).
            if (x <= CMatchBoard::kBoardLeft || y <= CMatchBoard::kBoardTop ||
                x >= CMatchBoard::kBoardRight || y >= CMatchBoard::kBoardBottom)
                continue;
            const int change = Picture::Distance(with.At(x, y), without.At(x, y));
            const bool rim = land(cell->column + nc, cell->row + nr);
            rims += rim ? 1 : 0;
            if (rim)
                EXPECT_GT(change, 25)
                    << "no rim on side " << side << " of the hole at " << cell->column << ", " << cell->row;
            else
                EXPECT_LT(change, 8) << "a rim on side " << side << " of the hole at " << cell->column << ", "
                                     << cell->row;
        }
    }
    EXPECT_GT(rims, 0) << "no hole of the level borders land";
}

class PlayThrough : public PlayFixture {
protected:
    // The main menu's first start: the name asked for, typed and taken.
    void NewPlayer() {
        ASSERT_NO_FATAL_FAILURE(PlayFixture::NewPlayer());
        ASSERT_EQ(GetSettings().currentProfileName, u"ann");
        run->Step(60);
        Look(*run, "main_menu");
        ExpectShows(*run, run->Find(u"MainMenuScreen")->FindChildByPath(u"PanelBottom.PlayButton").Get(),
                    "the menu's Play");
    }
    GameScreen* Level() { return instance_cast<GameScreen>(run->Find(u"GameScreen")); }
    // A tutorial hint waiting for its "Ok" is answered as a player would; true when one was.
    bool DismissHint() {
        GameScreen* level = Level();
        if (!level) return false;
        for (Instance_Base* child : level->GetChildren()) {
            auto* hint = instance_cast<Instance_Movie>(child);
            if (!hint || WideToNarrow(hint->GetName()).rfind("tutorial", 0) != 0) continue;
            auto* ok = instance_cast<Instance_Movie>(hint->FindChild(u"Ok"));
            if (ok && dynamic_cast<CWaitMouseAction*>(ok->GetEventHandler())) {
                run->Click(ok);
                return true;
            }
        }
        return false;
    }

    bool PlayAMove(CMatchBoard& board) {
        if (!finder.PlayAMove(*run, board)) return false;
        ++movesPlayed;
        return true;
    }
    // Plays (or idles) until the level screen shows its results; the results screen or null.
    Screen* PlayUntilResults(bool move, int limit) {
        GameScreen* level = Level();
        if (!level) return nullptr;
        for (int i = 0; i < limit && !LiveInstance(level->GetResultsScreen()); ++i) {
            CMatchBoard* board = level->GetBoard();
            // Hints are read and closed either way: the clock stands while one is up.
            if (DismissHint()) continue;
            if (move && board && board->IsIdle() && !board->IsChanged() && board->GetLevelOver() == 0 &&
                !FadeChanger::IsFading())
                PlayAMove(*board);
            if (!run->Step()) break;
        }
        return instance_cast<Screen>(LiveInstance(level->GetResultsScreen()));
    }

    MoveFinder finder;
    int movesPlayed = 0;
};

// A new player's first Play: the two intro comics clicked through page by page, then the
// island, whose Play button enters the level.
void EnterFirstLevel(PlayRun& run) {
    Screen* menu = run.Find(u"MainMenuScreen");
    ASSERT_NE(menu, nullptr);
    run.Click(menu->FindChildByPath(u"PanelBottom.PlayButton").Get());
    for (const char16_t* comic : {u"ComicsScreen1", u"ComicsScreen2"}) {
        ASSERT_TRUE(run.StepUntil([&] { return run.Find(comic) && !FadeChanger::IsFading(); }, 900))
            << WideToNarrow(comic);
        for (int i = 0; i < 30 && run.Find(comic); ++i) {
            // A page without a next picture waits for its continue button when it has one.
            Screen* page = run.Find(comic);
            Instance_Base* next = page->FindChildByPath(u"ContinueButton").Get();
            if (!FadeChanger::IsFading())
                run.Click(next && page->GetFrame() + 1 >= page->GetNumFrames() ? next : page);
            run.Step(30);
        }
        ASSERT_EQ(run.Find(comic), nullptr) << WideToNarrow(comic) << " never let the player on";
    }
    ASSERT_TRUE(
        run.StepUntil([&] { return run.Settled(u"IslandScreen") && !run.Find(u"MainMenuScreen"); }, 900));
    run.Step(30);
    Look(run, "island");
    Screen* island = run.Find(u"IslandScreen");
    ExpectShows(run, island->FindChildByPath(u"PlayButton").Get(), "the island's Play");
    Instance_Base* play = island->FindChildByPath(u"PlayButton").Get();
    ASSERT_NE(play, nullptr);
    // The first visit's lessons: the welcome and the upgrade buttons answered by their OK, the
    // last one pointing at Play, the only way on.
    std::vector<std::string> lessons;
    for (int i = 0; i < 20 && lessons.size() < 3; ++i) {
        run.Step(30);
        for (Instance_Base* child : island->GetChildren()) {
            auto* hint = instance_cast<Instance_Movie>(child);
            const std::string name = hint ? WideToNarrow(hint->GetName()) : std::string();
            if (name.rfind("tutorial", 0) != 0 || (!lessons.empty() && lessons.back() == name)) continue;
            // An OK is answered once its hint has come up and waits for it.
            auto* ok = instance_cast<Instance_Movie>(hint->FindChild(u"Ok"));
            if (ok && !dynamic_cast<CWaitMouseAction*>(ok->GetEventHandler())) continue;
            lessons.push_back(name);
            if (ok) run.Click(ok);
            break;
        }
    }
    EXPECT_EQ(lessons, (std::vector<std::string>{"tutorial1", "tutorial2", "tutorial3"}));
    for (int i = 0; i < 10 && !run.Find(u"GameScreen"); ++i) {
        run.Click(play);
        run.Step(30);
    }
    ASSERT_TRUE(run.StepUntil([&] { return run.Settled(u"GameScreen") && !run.Find(u"IslandScreen"); }));
}

// The island screen is being built; once its class is registered the ways back lead to it.
bool IslandStands() { return RClassRegistry::Find(std::string_view("IslandScreen")) != nullptr; }

TEST_F(PlayThrough, NewPlayerPlaysTheFirstLevelToAWinAndGoesOn) {
    NewPlayer();
    EnterFirstLevel(*run);
    GameScreen* level = Level();
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->GetStageName(), "Stage1_1");
    ASSERT_NE(level->GetBoard(), nullptr);
    // The first level's hints come after its opening, one leading to the next: each answered
    // once it waits, until the board has stayed idle for half a second.
    int idle = 0;
    ASSERT_TRUE(run->StepUntil(
        [&] {
            idle = !DismissHint() && level->GetBoard()->IsIdle() && !FadeChanger::IsFading() ? idle + 1 : 0;
            return idle >= 30;
        },
        60 * 30));
    run->Step(120);
    Look(*run, "level");
    std::vector<std::string> pictures;
    for (int32_t k = 1; k <= 3; ++k) pictures.push_back(CounterPicture(level, k));
    ExpectHoleEdges(*run, *level->GetBoard());
    for (const CellHolder& cell : level->GetBoard()->GetCells())
        if (cell->IsActive() && cell->GetChip()) {
            ExpectShows(*run, LiveInstance(cell->GetChip()->movie), "a chip");
            break;
        }
    auto* results = instance_cast<LevelStatisticsScreen>(PlayUntilResults(true, 60 * 60 * 3));
    ASSERT_NE(results, nullptr) << movesPlayed << " moves";
    EXPECT_EQ(level->GetBoard()->GetLevelOver(), 2);
    EXPECT_GT(movesPlayed, 0);
    EXPECT_EQ(GetCurrentProfile().levelNumber, 2u);
    ASSERT_EQ(results->GetStatistics().collectedNames.size(), 1u);
    // One piece does not finish the first habitat's picture.
    const HabitatPuzzleDef* habitat = GetHabitatPuzzle(0);
    ASSERT_NE(habitat, nullptr);
    EXPECT_TRUE(std::any_of(habitat->pieces.begin(), habitat->pieces.end(),
                            [](const PuzzlePieceDef& p) { return !p.found; }));

    // The counting runs through its phases; a press finishes it and shows OK.
    ASSERT_TRUE(run->StepUntil([&] { return results->GetPhase() >= 1; }));
    run->Press(512, 384);
    ASSERT_TRUE(run->StepUntil([&] { return results->GetPhase() == 5; }, 60));
    auto* ok = LiveInstance(results->FindChildByPath(u"OkButton"));
    ASSERT_NE(ok, nullptr);
    ASSERT_TRUE(ok->GetVisible());
    ASSERT_TRUE(run->StepUntil([&] { return !results->GetPlaying(); }, 60));
    Look(*run, "results");
    ExpectShows(*run, ok, "the results' OK");
    // The panel is solid: nothing of the board shows through it.
    {
        Instance_Base* panel = results->FindChild(u"panel");
        Instance_Base* board = LiveInstance(level->GetBoard()->GetBoardMovie());
        ASSERT_NE(panel, nullptr);
        ASSERT_NE(board, nullptr);
        float l = 0, t = 0, r = 0, b = 0;
        panel->GetBounds(l, t, r, b);
        const Picture with = run->Draw();
        board->SetVisible(false);
        const Picture without = run->Draw();
        board->SetVisible(true);
        const int inset = 24;
        long seen = 0, all = 0;
        for (int y = int(t) + inset; y < int(b) - inset; y += 4)
            for (int x = int(l) + inset; x < int(r) - inset; x += 4) {
                ++all;
                seen += Picture::Distance(with.At(x, y), without.At(x, y)) > 6 ? 1 : 0;
            }
        ASSERT_GT(all, 0);
        EXPECT_EQ(seen, 0) << "the board shows through the results panel at " << seen << " of " << all
                           << " points";
    }
    // The found piece sits inside its frame.
    for (Instance_Base* child : results->GetChildren()) {
        auto* icon = instance_cast<Instance_Movie>(child);
        if (!icon || icon->GetDefinitionName() != results->GetStatistics().collectedNames[0]) continue;
        Instance_Base* border = icon->FindChild(u"border");
        ASSERT_TRUE(border && !icon->GetChildren().empty());
        float l[2], t[2], r[2], b[2];
        icon->GetChildren().front()->GetBounds(l[0], t[0], r[0], b[0]);
        border->GetBounds(l[1], t[1], r[1], b[1]);
        EXPECT_NEAR((l[0] + r[0]) / 2, (l[1] + r[1]) / 2, 2.0f) << "the piece's frame is off its picture";
        EXPECT_NEAR((t[0] + b[0]) / 2, (t[1] + b[1]) / 2, 2.0f) << "the piece's frame is off its picture";
    }
    run->Click(ok);
    ASSERT_TRUE(run->StepUntil([&] { return !run->Find(u"GameScreen") && !FadeChanger::IsFading(); }));
    EXPECT_EQ(run->Find(u"LevelCompleteScreen"), nullptr);
    if (IslandStands()) {
        EXPECT_TRUE(run->Settled(u"IslandScreen"));
        // Its counters show the resources' pictures as the level's did.
        for (int32_t k = 1; k <= 3; ++k)
            EXPECT_EQ(CounterPicture(run->Find(u"IslandScreen"), k), pictures[size_t(k - 1)])
                << "counter " << k;
        // The second visit's lesson points at the first upgrade won (the island tests go on).
        EXPECT_TRUE(run->StepUntil(
            [] { return CGameHelpWorker::Get()->GetCurrentHintName() == u"tutorial10"; }, 300));
    }
}

// The large board's river: holes with land on both sides and at their ends.
class LargeBoard : public PlayFixture {
protected:
    void SetUp() override {
        startLevel = "Stage1_10";
        PlayFixture::SetUp();
    }
};

TEST_F(LargeBoard, HoleEdgesFaceTheLandOnBothBanksOfTheRiver) {
    GameScreen* level = nullptr;
    ASSERT_TRUE(run->StepUntil(
        [&] {
            level = instance_cast<GameScreen>(run->Find(u"GameScreen"));
            return level && level->GetBoard() && run->Settled(u"GameScreen") && level->GetBoard()->IsIdle();
        },
        900));
    run->Step(120);
    Look(*run, "large_board");
    ExpectHoleEdges(*run, *level->GetBoard());
}

TEST_F(PlayThrough, ALostLevelIsReplayedAndThenWon) {
    NewPlayer();
    EnterFirstLevel(*run);
    // No moves: the clock runs out.
    auto* lost = instance_cast<LevelLostScreen>(PlayUntilResults(false, 60 * 60 * 5));
    ASSERT_NE(lost, nullptr);
    EXPECT_EQ(Level()->GetBoard()->GetLevelOver(), 1);
    EXPECT_EQ(GetCurrentProfile().levelNumber, 1u);
    run->Step(30);
    // The board movie's handle names the old board after it is freed; its address may not.
    const Handle_IMovie oldBoard = Level()->GetBoard()->GetBoardMovie();
    run->Click(LiveInstance(lost->FindChildByPath(u"ReplayButton")));
    ASSERT_TRUE(run->StepUntil([&] { return !run->Find(u"LevelLostScreen") && !FadeChanger::IsFading(); }));
    GameScreen* again = Level();
    ASSERT_NE(again, nullptr);
    ASSERT_NE(again->GetBoard(), nullptr);
    EXPECT_NE(again->GetBoard()->GetBoardMovie(), oldBoard);
    EXPECT_EQ(again->GetBoard()->GetLevelOver(), 0);
    EXPECT_EQ(again->GetStageName(), "Stage1_1");

    EXPECT_NE(instance_cast<LevelStatisticsScreen>(PlayUntilResults(true, 60 * 60 * 3)), nullptr);
    EXPECT_EQ(GetCurrentProfile().levelNumber, 2u);
}

// The third level holds the first artefact piece: its win leads through the story's dialog to
// the journal's artefacts page, where the piece arrives; the island's journal button opens the
// journal again and its tabs turn its pages.
TEST_F(PlayThrough, WinningTheThirdLevelTellsItsStoryAndSetsItsArtefactInTheJournal) {
    NewPlayer();
    GetCurrentProfile().levelNumber = 3;
    EnterFirstLevel(*run);
    ASSERT_NE(Level(), nullptr);
    ASSERT_EQ(Level()->GetStageName(), "Stage1_3");
    auto* results = instance_cast<LevelStatisticsScreen>(PlayUntilResults(true, 60 * 60 * 5));
    ASSERT_NE(results, nullptr) << movesPlayed << " moves";
    EXPECT_EQ(GetCurrentProfile().artefactsFound, 1u);
    ASSERT_TRUE(run->StepUntil([&] { return results->GetPhase() >= 1; }));
    run->Press(512, 384);
    ASSERT_TRUE(run->StepUntil([&] { return results->GetPhase() == 5; }, 60));
    run->Step(10);
    run->Click(LiveInstance(results->FindChildByPath(u"OkButton")));
    ASSERT_TRUE(run->StepUntil([&] { return run->Find(u"DialogScreen") && !FadeChanger::IsFading(); }));

    // A press every second until the dialog has led on.
    ASSERT_TRUE(run->StepUntil(
        [&] {
            if (run->Find(u"JournalScreen") && !run->Find(u"DialogScreen")) return !FadeChanger::IsFading();
            if (run->steps % 60 == 0 && !FadeChanger::IsFading()) run->Press(300, 150);
            return false;
        },
        60 * 120));
    auto* journal = instance_cast<JournalScreen>(run->Find(u"JournalScreen"));
    ASSERT_NE(journal, nullptr);
    ASSERT_NE(journal->GetSheet(), nullptr);
    EXPECT_EQ(journal->GetSheet()->GetKind(), kJournalArtefactPage);
    auto piece = [&](int n) {
        Instance_Movie* page = LiveMovie(journal->GetSheet()->GetPage());
        return page ? instance_cast<Instance_Movie>(page->FindChild(u"art" + NarrowToWide(std::to_string(n))))
                    : nullptr;
    };
    ASSERT_TRUE(run->StepUntil([&] { return journal->GetPauseFlags() == 0; }, 300))
        << "the piece has arrived";
    ASSERT_NE(piece(1), nullptr);
    EXPECT_TRUE(piece(1)->GetVisible());
    EXPECT_EQ(piece(1)->GetFrame() + 1, piece(1)->GetNumFrames());
    EXPECT_FALSE(piece(2)->GetVisible());
    EXPECT_TRUE(GetCurrentProfile().progressGroups[1].empty());

    // Back to the island, and from its journal button into the journal again. (The island's
    // pointer at a first upgrade, which holds the journal button meanwhile, is its own test's.)
    for (size_t i = 0; i < GetGameData().hints.size(); ++i)
        if (GetGameData().hints[i].name == u"tutorial33" || GetGameData().hints[i].name == u"tutorial34")
            GetCurrentProfile().shownHints.push_back(uint32_t(i));
    run->Click(journal->FindChild(u"DoneButton"));
    ASSERT_TRUE(
        run->StepUntil([&] { return run->Settled(u"IslandScreen") && !run->Find(u"JournalScreen"); }, 900));
    run->Step(30);
    run->Click(run->Find(u"IslandScreen")->FindChild(u"JournalButton"));
    ASSERT_TRUE(run->StepUntil([&] { return run->Find(u"JournalScreen") && !FadeChanger::IsFading(); }, 900));
    journal = instance_cast<JournalScreen>(run->Find(u"JournalScreen"));
    ASSERT_NE(journal, nullptr);
    // It opens on the puzzle page, whose hint holds the journal past the page turn until its OK
    // is pressed (and so never lingers over another page).
    ASSERT_NE(journal->GetSheet(), nullptr);
    EXPECT_EQ(journal->GetSheet()->GetKind(), kJournalPuzzlePage);
    ASSERT_EQ(WideToNarrow(CGameHelpWorker::Get()->GetCurrentHintName()), "tutorial17");
    run->Step(120);
    EXPECT_NE(journal->GetPauseFlags(), 0u) << "the journal takes input under its hint";
    const auto answer = [&](const char16_t* name) {
        auto* hint = instance_cast<Instance_Movie>(journal->FindChild(name));
        if (!hint) return false;
        run->Click(hint->FindChild(u"Ok"));
        return run->StepUntil([&] { return !journal->FindChild(name); }, 300);
    };
    ASSERT_TRUE(answer(u"tutorial17"));
    // Every tab turns to its page.
    const std::pair<const char16_t*, JournalPageType> tabs[] = {{u"WildLifeButton", kJournalWildlifePage},
                                                                {u"ArtefactButton", kJournalArtefactPage},
                                                                {u"IslandButton", kJournalPuzzlePage},
                                                                {u"ArtefactButton", kJournalArtefactPage}};
    for (const auto& [tab, kind] : tabs) {
        ASSERT_TRUE(
            run->StepUntil([&] { return journal->GetPauseFlags() == 0 && !journal->GetPageEffect(); }, 300))
            << WideToNarrow(tab);
        run->Click(journal->FindChild(tab));
        run->Step(30);
        if (CGameHelpWorker::Get()->GetCurrentHintName() == u"tutorial19") {
            // Leaving the puzzle with every piece found but not placed asks once to place them.
            EXPECT_EQ(journal->GetSheet()->GetKind(), kJournalPuzzlePage);
            ASSERT_TRUE(answer(u"tutorial19"));
            ASSERT_TRUE(run->StepUntil([&] { return journal->GetPauseFlags() == 0; }, 300));
            run->Click(journal->FindChild(tab));
            run->Step(30);
        }
        run->Draw().SaveIfAsked("journal_to_" + WideToNarrow(tab));
        run->Step(40);
        ASSERT_NE(journal->GetSheet(), nullptr) << WideToNarrow(tab);
        EXPECT_EQ(journal->GetSheet()->GetKind(), kind) << WideToNarrow(tab);
        // The open page's tab, which the journal disables, shows in colour: grey would read as a
        // tab that cannot be opened.
        ASSERT_TRUE(
            run->StepUntil([&] { return journal->GetPauseFlags() == 0 && !journal->GetPageEffect(); }, 300));
        float l = 0, t = 0, r = 0, b = 0;
        journal->FindChild(tab)->GetBounds(l, t, r, b);
        const double coloured =
            run->Draw().Share(int(l) + 8, int(t) + 6, int(r) - 8, int(b) - 8, [](uint32_t c) {
                return std::max({Picture::R(c), Picture::G(c), Picture::B(c)}) -
                           std::min({Picture::R(c), Picture::G(c), Picture::B(c)}) >
                       40;
            });
        EXPECT_GT(coloured, 0.5) << WideToNarrow(tab) << " shows grey while its page is open";
    }
    EXPECT_EQ(journal->GetSheet()->GetKind(), kJournalArtefactPage);
    EXPECT_TRUE(piece(1)->GetVisible());
    EXPECT_EQ(piece(1)->GetFrame() + 1, piece(1)->GetNumFrames()) << "found before: in place at once";

    // The page curl on the pack's own art: half way through a turn the page looks otherwise
    // than before, and once the turn is over as before.
    ASSERT_TRUE(run->StepUntil([&] { return journal->GetPauseFlags() == 0; }, 300));
    const Picture still = Look(*run, "journal_artefacts");
    journal->OpenPage(kJournalArtefactPage, 0, true);
    run->Step(30);
    ASSERT_NE(journal->GetPageEffect(), nullptr);
    ASSERT_NE(journal->GetPageEffect()->GetFrontTexture(), 0) << "the page was captured";
    const Picture turning = Look(*run, "journal_turning");
    ASSERT_TRUE(run->StepUntil([&] { return journal->GetPauseFlags() == 0; }, 300));
    const Picture after = run->Draw();
    auto changed = [&](const Picture& a, const Picture& b) {
        long n = 0;
        for (int y = 120; y < 660; y += 8)
            for (int x = 100; x < 920; x += 8) n += Picture::Distance(a.At(x, y), b.At(x, y)) > 40 ? 1 : 0;
        return n;
    };
    EXPECT_GT(changed(still, turning), 150) << "the turning page shows";
    EXPECT_LT(changed(still, after), 40) << "the page lies as it did";
}

// Back from the credits, the menu answers its first click on Quit as soon as it shows, wherever
// the pointer rested while the credits left (only while the display is dark is a click dropped).
// A new player's Play clicked twice, and again while the menu hides: the intro comic opens
// behind the menu and takes none of those clicks; its first picture shows, then turns on a
// click once it is seen.
TEST_F(PlayThrough, ADoubleClickOnTheFirstPlayShowsTheComicsFirstPicture) {
    NewPlayer();
    Instance_Base* play = run->Find(u"MainMenuScreen")->FindChildByPath(u"PanelBottom.PlayButton").Get();
    ASSERT_NE(play, nullptr);
    float l = 0, t = 0, r = 0, b = 0;
    play->GetBounds(l, t, r, b);
    const int x = int((l + r) / 2), y = int((t + b) / 2);
    run->MoveTo(x, y);
    run->Step();
    for (int i = 0; i < 6; ++i) {
        run->Press(x, y);
        run->Step(4);
    }
    ASSERT_TRUE(
        run->StepUntil([&] { return run->Find(u"ComicsScreen1") && !run->Find(u"MainMenuScreen"); }, 900));
    auto* comic = instance_cast<ComicsScreen>(run->Find(u"ComicsScreen1"));
    ASSERT_NE(comic, nullptr);
    run->Step(30);
    run->Draw().SaveIfAsked("comic_first_picture");
    EXPECT_EQ(comic->GetPicture(), 1) << "a click meant for the menu turned the page";
    EXPECT_TRUE(comic->IsShown());
    run->Click(comic);
    run->Step(2);
    EXPECT_EQ(comic->GetPicture(), 2);
}

// The two intro comics stand on one dimmed island: the strip beside the picture's frame keeps
// its brightness from the first picture of the first comic to the last of the second.
TEST_F(PlayThrough, TheIntroComicsKeepOneBackdropOnEveryPicture) {
    NewPlayer();
    run->Click(run->Find(u"MainMenuScreen")->FindChildByPath(u"PanelBottom.PlayButton").Get());
    std::vector<int> strips;
    std::set<std::string> seen;  // the last picture waits for its timeline's end: one look each
    for (const char16_t* name : {u"ComicsScreen1", u"ComicsScreen2"}) {
        // The menu's clouds part over the first comic: it is looked at once they are gone.
        ASSERT_TRUE(run->StepUntil(
            [&] { return run->Find(name) && !run->Find(u"MainMenuScreen") && !FadeChanger::IsFading(); },
            900))
            << WideToNarrow(name);
        for (int i = 0; i < 12 && run->Find(name); ++i) {
            auto* comic = instance_cast<ComicsScreen>(run->Find(name));
            ASSERT_NE(comic, nullptr);
            run->Step(30);
            if (FadeChanger::IsFading()) break;
            const std::string page = WideToNarrow(name) + "_" + std::to_string(comic->GetPicture());
            const Picture shot = run->Draw();
            ASSERT_FALSE(shot.Empty());
            Instance_Base* next = comic->FindChildByPath(u"ContinueButton").Get();
            run->Click(next && comic->GetFrame() + 1 >= comic->GetNumFrames() ? next : comic);
            if (!seen.insert(page).second) continue;
            shot.SaveIfAsked(page);
            long luma = 0, n = 0;
            for (int y = 40; y < 728; y += 8)
                for (int x = 8; x < 140; x += 8, ++n) luma += Picture::Luma(shot.At(x, y));
            strips.push_back(int(luma / n));
        }
    }
    ASSERT_EQ(strips.size(), 6u) << "three pictures in each comic";
    for (size_t i = 1; i < strips.size(); ++i) {
        SCOPED_TRACE("picture " + std::to_string(i + 1));
        EXPECT_GT(strips[i] * 4, strips[0] * 3) << strips[i] << " beside " << strips[0];
        EXPECT_LT(strips[i] * 3, strips[0] * 4) << strips[i] << " beside " << strips[0];
    }
}

TEST_F(PlayThrough, BackFromTheCreditsTheFirstClickOnQuitAsks) {
    NewPlayer();
    Instance_Base* quit = run->Find(u"MainMenuScreen")->FindChildByPath(u"PanelBottom.QuitButton").Get();
    ASSERT_NE(quit, nullptr);
    float l = 0, t = 0, r = 0, b = 0;
    quit->GetBounds(l, t, r, b);
    const int qx = int((l + r) / 2), qy = int((t + b) / 2);
    struct Case {
        const char* name;
        bool leaveOnQuit;  // the credits are left by a click where Quit will stand
        int settle;        // steps between the menu's settling and the click (-1: it comes up)
    };
    for (const Case& c :
         {Case{"pointer moved after", false, 0}, Case{"pointer left on Quit", true, 0},
          Case{"pointer left on Quit, late", true, 120}, Case{"while the fade brightens", false, -1}}) {
        SCOPED_TRACE(c.name);
        run->Click(run->Find(u"MainMenuScreen")->FindChildByPath(u"PanelBottom.CreditsButton").Get());
        ASSERT_TRUE(
            run->StepUntil([&] { return run->Find(u"CreditsScreen") && !FadeChanger::IsFading(); }, 300));
        run->Step(30);
        if (c.leaveOnQuit)
            run->Press(qx, qy);
        else
            run->Press(100, 100);
        if (c.settle < 0) {
            ASSERT_TRUE(run->StepUntil(
                [&] { return run->Find(u"MainMenuScreen") && !run->Find(u"CreditsScreen"); }, 600));
            // The display brightens over the menu: the player sees Quit and clicks it.
            run->Step(5);
            ASSERT_TRUE(FadeChanger::IsFading());
        } else {
            ASSERT_TRUE(run->StepUntil(
                [&] { return run->Settled(u"MainMenuScreen") && !run->Find(u"CreditsScreen"); }, 600));
            run->Step(c.settle);
        }
        run->Press(qx, qy);
        run->Step(2);
        Screen* question = run->Find(u"ExitConfirmScreen");
        ASSERT_NE(question, nullptr) << "the first click on Quit was ignored";
        ASSERT_TRUE(run->StepUntil([&] { return run->Settled(u"ExitConfirmScreen"); }, 300));
        run->Click(question->FindChild(u"NoButton"));
        ASSERT_TRUE(run->StepUntil([&] { return !run->Find(u"ExitConfirmScreen"); }, 300));
        run->Step(30);
    }
}

}  // namespace
