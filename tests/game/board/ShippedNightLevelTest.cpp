// The shipped night level opened as a developer start and played to a win by a move finder:
// the nearer fire place lights by itself, lit chips alone can be swapped, and a fire that has
// gone out is lit again by a click.

#include "BoardFixture.h"
#include "ShippedPack.h"

#include "engine/ui/Screen.h"
#include "engine/ui/UserInterface.h"
#include "game/board/FireStrategy.h"
#include "game/board/GameScreen.h"
#include "game/core/FadeChanger.h"
#include "game/core/GameServices.h"

using namespace BoardTest;

namespace {

class ShippedNightLevel : public ShippedLevelScreen {
protected:
    void SetUp() override {
        ShippedLevelScreen::SetUp();
        if (!Loaded()) return;
        GetLevelData().levelOverrideText = "Stage1_12";
        GetCurrentProfile().levelNumber = 12;
        ZelvEngine::Random::Instance().Seed(12);
        ZelvEngine::Rand15::ThreadInstance().Seed(12);
        Open();
    }
    CFireStrategy* Fire() { return Strategy<CFireStrategy>(); }
    void Press(CMatchBoard& board, const CellHolder& cell) {
        Vector2 p{cell->x, cell->y};
        LiveInstance(board.GetBoardMovie())->LocalToGlobal(p);
        ui.OnMouseMove(static_cast<int16_t>(p.x), static_cast<int16_t>(p.y));
        screen->OnMouseDown(screen->GetHandle(), 0);
        screen->OnMouseUp(screen->GetHandle(), 0);
    }
    // The offered swap nearest a hidden map piece, as two presses; with no swap offered, a
    // click on a fire place that has gone out.
    void PlayAMove(CMatchBoard& board) {
        CellList moves;
        board.GetMatchStrategy()->FindPossibleMoves(board, moves);
        if (moves.size() < 2) {
            if (Fire()->GetBurningFires().empty()) {
                for (const auto& place : board.GetObjectsWithAttribute(14)) Press(board, place->GetCell());
                ++relights;
            }
            return;
        }
        size_t best = 0;
        int bestDistance = 1 << 30;
        for (size_t i = 0; i + 1 < moves.size(); i += 2) {
            for (const auto& piece : board.GetObjectsWithAttribute(1)) {
                const int d =
                    std::abs(moves[i]->column - piece->column) + std::abs(moves[i]->row - piece->row);
                if (d < bestDistance) bestDistance = d, best = i;
            }
        }
        for (const CellHolder& cell : {moves[best], moves[best + 1]}) {
            // Every swap the rules offer lies in light.
            EXPECT_TRUE(std::any_of(
                board.AllowedAreas.begin(), board.AllowedAreas.end(),
                [&](const AllowedArea& a) { return CFireStrategy::InCircle(a, cell->column, cell->row); }));
            Press(board, cell);
        }
    }

    int relights = 0;
};

TEST_F(ShippedNightLevel, TheNearerFireLightsItselfAndTheLevelIsWonInItsLight) {
    ASSERT_NE(Fire(), nullptr);
    ASSERT_TRUE(Fire()->IsActive());
    EXPECT_EQ(screen->GetBoard()->AllowedAreas.size(), 1u);
    // Two seconds on the level's clock, which starts once the opening has played.
    for (int i = 0; i < 600 && Fire()->GetBurningFires().empty(); ++i) Step();
    ASSERT_EQ(Fire()->GetBurningFires().size(), 1u);
    EXPECT_EQ(CellPair(Fire()->GetBurningFires()[0].column, Fire()->GetBurningFires()[0].row),
              CellPair(6, 4));

    for (int i = 0; i < 200 * 60 && screen->GetBoard()->GetLevelOver() == 0; ++i) {
        CMatchBoard& board = *screen->GetBoard();
        if (board.IsIdle() && !board.IsChanged() && board.GetPauseType() == kPauseNone) PlayAMove(board);
        Step();
    }
    EXPECT_EQ(screen->GetBoard()->GetLevelOver(), 2);
}

}  // namespace
