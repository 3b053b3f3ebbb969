// The artefact piece a level finds, as the real game draws it on the shipped pack in every
// place that shows it: the level's tray, the results, the story's dialog and the journal's
// artefacts page all show the one piece that was found.

#include "PlayRun.h"
#include "support/PlayedResults.h"

#include "game/board/BoardObjects.h"
#include "game/board/GameScreen.h"
#include "game/board/MatchBoard.h"
#include "game/core/FadeChanger.h"
#include "game/core/Settings.h"
#include "game/screens/DialogScreen.h"
#include "game/screens/JournalScreen.h"
#include "game/screens/JournalSheets.h"
#include "game/screens/LevelResultsScreens.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>

using namespace PlayTest;

namespace {

// A piece's look: the mean colour of each cell of a 4 x 4 grid over the middle of its square,
// clear of the frames and rims the places draw round it.
using Look = std::array<int, 48>;

struct Square {
    float left = 0, top = 0, size = 0;
};

Square SquareOf(Instance_Base* instance, float share = 1.0f) {
    float l = 0, t = 0, r = 0, b = 0;
    if (instance) instance->GetBounds(l, t, r, b);
    const float size = std::min(r - l, b - t) * share;
    return {(l + r - size) / 2, (t + b - size) / 2, size};
}

Look LookOf(const Picture& p, const Square& piece) {
    constexpr float kMiddle = 0.6f;
    const float cell = piece.size * kMiddle / 4, left = piece.left + piece.size * (1 - kMiddle) / 2,
                top = piece.top + piece.size * (1 - kMiddle) / 2;
    Look look{};
    for (int cy = 0; cy < 4; ++cy)
        for (int cx = 0; cx < 4; ++cx) {
            long sum[3] = {}, n = 0;
            for (int y = int(top + cy * cell); y < int(top + (cy + 1) * cell); ++y)
                for (int x = int(left + cx * cell); x < int(left + (cx + 1) * cell); ++x, ++n) {
                    const uint32_t c = p.At(x, y);
                    sum[0] += Picture::R(c);
                    sum[1] += Picture::G(c);
                    sum[2] += Picture::B(c);
                }
            for (int k = 0; k < 3; ++k) look[size_t((cy * 4 + cx) * 3 + k)] = n ? int(sum[k] / n) : 0;
        }
    return look;
}

int Difference(const Look& a, const Look& b) {
    int d = 0;
    for (size_t i = 0; i < a.size(); ++i) d += std::abs(a[i] - b[i]);
    return d;
}

class ArtefactPieceLook : public PlayFixture {
protected:
    ArtefactPieceLook() { startLevel = "Stage1_3"; }
    GameScreen* Level() { return instance_cast<GameScreen>(run->Find(u"GameScreen")); }

    // The journal's own pictures of the twelve pieces, each standing in place (its last frame).
    std::array<Look, 12> JournalPieces() {
        std::array<Look, 12> looks{};
        Instance_Movie* root = UserInterface::Instance()->GetRoot();
        std::array<Handle_IMovie, 12> pieces;
        for (int k = 0; k < 12; ++k) {
            pieces[size_t(k)] =
                root->CreateInstance(u"sp_art_piece_" + IntToWString(k + 1), u"reference" + IntToWString(k));
            Instance_Movie* piece = LiveMovie(pieces[size_t(k)]);
            EXPECT_NE(piece, nullptr) << "no journal piece " << k + 1;
            if (!piece) continue;
            piece->SetFrame(piece->GetNumFrames() - 1);
            piece->SetPosition(float(100 + (k % 6) * 140), float(200 + (k / 6) * 160));
        }
        const Picture shown = run->Draw();
        shown.SaveIfAsked("artefact_pieces_of_the_journal");
        for (int k = 0; k < 12; ++k) {
            Instance_Movie* piece = LiveMovie(pieces[size_t(k)]);
            if (piece) looks[size_t(k)] = LookOf(shown, SquareOf(piece->FindChild(u"pic")));
            RemoveMovie(pieces[size_t(k)]);
        }
        return looks;
    }
    // The piece (from 0) of the journal's that the look is nearest to.
    static int Nearest(const std::array<Look, 12>& journal, const Look& look) {
        int best = 0;
        for (int k = 1; k < 12; ++k)
            if (Difference(look, journal[size_t(k)]) < Difference(look, journal[size_t(best)])) best = k;
        return best;
    }
};

// Level 3 brings the first artefact piece, the grey corner with the spiral, and a player who
// has found six finds the seventh, the sun's eye: the tray, the results, the dialog that tells
// of it and the journal's page show that piece, each in its own way.
TEST_F(ArtefactPieceLook, EveryPlaceShowsThePieceFound) {
    for (const uint32_t before : {0u, 6u}) {
        SCOPED_TRACE("pieces found before: " + std::to_string(before));
        if (before > 0) {
            run.reset();
            GetSettings() = CSettings();
            PlayFixture::SetUp();
        }
        CreateProfile(u"Tester", false);
        GetSettings().profiles.at(u"Tester").hintsEnabled = false;
        ASSERT_TRUE(run->StepUntil(
            [&] { return Level() && Level()->GetBoard() && Level()->GetBoard()->IsPlayable(); }, 900));
        CMatchBoard& board = *Level()->GetBoard();
        PlayerProfile& profile = GetCurrentProfile();
        profile.artefactsFound = before;
        const std::array<Look, 12> journal = JournalPieces();
        const int found = int(before);

        // The tray: the piece lands in its slot of the bottom panel.
        board.SetValue(DebugRevealMapPiece, 0, 0.0f);
        Instance_Base* tray = nullptr;
        ASSERT_TRUE(run->StepUntil(
            [&] {
                tray = LiveInstance(Level()->FindChildByPath(u"BottomPanel.1bottom_pice"));
                return tray && tray->GetVisible() && board.IsIdle();
            },
            60 * 10))
            << "the piece never lands in the tray";
        ASSERT_EQ(tray->GetDefinitionName(), u"tile_art");
        run->Step(40);
        Picture shown = run->Draw();
        shown.SaveIfAsked("artefact_piece_in_the_tray_" + std::to_string(found + 1));
        EXPECT_EQ(Nearest(journal, LookOf(shown, SquareOf(tray))) + 1, found + 1) << "the tray's piece";

        // The results.
        board.SetValue(AllMapPiecesFound, 0, 0.0f);
        LevelStatisticsScreen* results = ZelvTest::PlayedOutResults(*run, *Level());
        ASSERT_NE(results, nullptr) << "no results";
        Instance_Base* icon = nullptr;
        for (Instance_Base* child : results->GetChildren())
            if (child->GetDefinitionName() == u"tile_art") icon = child;
        ASSERT_NE(icon, nullptr) << "no artefact piece on the results";
        run->Step(30);
        shown = run->Draw();
        shown.SaveIfAsked("artefact_piece_on_the_results_" + std::to_string(found + 1));
        EXPECT_EQ(Nearest(journal, LookOf(shown, SquareOf(icon))) + 1, found + 1) << "the results' piece";

        // OK: the dialog that tells of the piece shows it on its card (the piece is the card's
        // middle 62 %).
        run->Click(results->FindChild(u"OkButton"));
        DialogScreen* dialog = nullptr;
        ASSERT_TRUE(run->StepUntil(
            [&] {
                dialog = instance_cast<DialogScreen>(run->Find(u"DialogScreen"));
                return dialog && !FadeChanger::IsFading() && LiveMovie(dialog->GetItem());
            },
            60 * 10));
        run->Step(60);
        Instance_Movie* item = LiveMovie(dialog->GetItem());
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->GetDefinitionName(), u"sp_dlg_art" + IntToWString(found + 1));
        shown = run->Draw();
        shown.SaveIfAsked("artefact_piece_in_the_dialog_" + std::to_string(found + 1));
        EXPECT_EQ(Nearest(journal, LookOf(shown, SquareOf(item->FindChild(u"piece"), 0.62f))) + 1, found + 1)
            << "the dialog's piece";

        // On through the talk to the journal, where the piece arrives in its socket.
        JournalScreen* journalScreen = nullptr;
        ASSERT_TRUE(run->StepUntil(
            [&] {
                journalScreen = instance_cast<JournalScreen>(run->Find(u"JournalScreen"));
                if (journalScreen) return !FadeChanger::IsFading() && journalScreen->GetPauseFlags() == 0;
                if (run->steps % 60 == 0 && !FadeChanger::IsFading()) run->Press(300, 150);
                return false;
            },
            60 * 60));
        Instance_Movie* page =
            journalScreen->GetSheet() ? LiveMovie(journalScreen->GetSheet()->GetPage()) : nullptr;
        ASSERT_NE(page, nullptr);
        auto* socket = instance_cast<Instance_Movie>(page->FindChild(u"art" + IntToWString(found + 1)));
        ASSERT_NE(socket, nullptr);
        EXPECT_TRUE(socket->GetVisible()) << "the journal does not place the piece found";
        shown = run->Draw();
        shown.SaveIfAsked("artefact_piece_in_the_journal_" + std::to_string(found + 1));
        EXPECT_EQ(Nearest(journal, LookOf(shown, SquareOf(socket->FindChild(u"pic")))) + 1, found + 1)
            << "the journal's piece";
    }
}

}  // namespace
