// The window switch (Alt+Return) in the real game: after it the picture is the game's again, in
// the states a player or a developer switches from: the console open over a question, a popup
// up, the clouds and a fade under way, and switches one after another.

#include "PlayRun.h"

#include "engine/render/RenderCanvas.h"
#include "engine/ui/ConsoleOverlay.h"
#include "engine/ui/ConsoleOverlayInstanceTree.h"
#include "game/core/FadeChanger.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace PlayTest;

namespace {

constexpr uint32_t kClearCyan = 0x00FFFF;  // the colour the game has the back buffer cleared to

bool Cyan(uint32_t c) { return (c & 0xFFFFFF) == kClearCyan; }

class WindowSwitch : public PlayFixture {
protected:
    void SetUp() override {
        PlayFixture::SetUp();
        if (IsSkipped()) return;
        ASSERT_NO_FATAL_FAILURE(NewPlayer());
        overlay = UserInterface::Instance()->GetConsoleOverlay();
        ASSERT_NE(overlay, nullptr);
    }

    void AltReturn() {
        const bool was = run->engine->IsFullscreen();
        run->Post(os::WM_SYSCOMMAND, os::SC_KEYMENU, 13);
        run->Step();
        EXPECT_NE(run->engine->IsFullscreen(), was) << "the switch was not made";
    }
    // A few frames drawn as the main loop draws them, the last one read back.
    Picture Frames(int n = 3) {
        Picture p;
        for (int i = 0; i < n; ++i) {
            run->Step();
            p = run->Draw();
        }
        return p;
    }
    // Presses the middle of the hot spot (kind, value) that the last drawing left on the canvas of
    // `movie`.
    void PressHotSpot(const Handle_IMovie& movie, uint32_t kind, uint32_t value) {
        Instance_Base* m = movie.Get();
        auto* canvas = m ? dynamic_cast<CRenderCanvas*>(m->GetCanvas(false)) : nullptr;
        ASSERT_NE(canvas, nullptr);
        for (const CRenderCanvas::HotRect& r : canvas->HotRects())
            if (r.data.code1 == kind && r.data.value1 == value) {
                run->Press(int((r.minimum.x + r.maximum.x) / 2), int((r.minimum.y + r.maximum.y) / 2));
                run->Step(2);
                return;
            }
        FAIL() << "no hot spot " << kind << "," << value;
    }
    bool ConsoleOnTop() const {
        const auto& drawn = UserInterface::Instance()->GetRoot()->GetDrawList();
        return overlay->IsOpen() && !drawn.empty() && drawn.back() == overlay->GetMovie().Get();
    }

    ConsoleOverlay* overlay = nullptr;
};

// The picture after a switch is the game's: no pixel left at the colour the device was cleared
// to, and (where nothing but the menu's own animation moves) the picture as before.
void ExpectRealPicture(const Picture& before, const Picture& after, const std::string& what,
                       bool same = true) {
    ASSERT_FALSE(after.Empty()) << what;
    after.SaveIfAsked("window_switch_" + what);
    EXPECT_LT(after.Share(0, 0, after.width, after.height, Cyan, 2), 0.001) << what << ": cleared, not drawn";
    if (!same) return;
    ASSERT_EQ(before.width, after.width) << what;
    ASSERT_EQ(before.height, after.height) << what;
    long near = 0, all = 0;
    for (int y = 0; y < after.height; y += 4)
        for (int x = 0; x < after.width; x += 4, ++all)
            near += Picture::Distance(before.At(x, y), after.At(x, y)) <= 24 ? 1 : 0;
    EXPECT_GT(double(near) / double(all), 0.85) << what << ": not the picture before the switch";
}

// The console open over the menu's quit question, its "Instance Tree" page chosen and the root's
// "Visible" pressed: the console stays over the question, and the root, which it is drawn under,
// stays shown. Hidden, the root took the console and the whole scene with it: every frame drew
// nothing, so the window kept the last picture, and after a switch the new back buffer showed
// the colour it is cleared to for good.
TEST_F(WindowSwitch, TheConsoleOverTheQuitQuestionCannotHideTheRootAndTheSwitchShowsTheQuestion) {
    run->Key(ConsoleOverlay::kToggleKey);
    run->Step(2);
    ASSERT_TRUE(overlay->IsOpen());
    run->Click(run->Find(u"MainMenuScreen")->FindChildByPath(u"PanelBottom.QuitButton").Get());
    ASSERT_TRUE(run->StepUntil([&] { return run->Settled(u"ExitConfirmScreen"); }));
    EXPECT_TRUE(ConsoleOnTop()) << "the question covers the console, which still takes every press";

    ASSERT_NO_FATAL_FAILURE(PressHotSpot(overlay->GetMovie(), ConsoleOverlay::kHotSelectPage, 2));
    ASSERT_EQ(overlay->GetCurrentPage(), 2u);
    ASSERT_NO_FATAL_FAILURE(PressHotSpot(overlay->GetPages()[1].movie,
                                         CConsoleOverlayInstanceTree::kHotButton,
                                         CConsoleOverlayInstanceTree::kToggleVisible));
    EXPECT_TRUE(UserInterface::Instance()->GetRoot()->GetVisible());

    run->Key(ConsoleOverlay::kToggleKey);
    const Picture before = Frames();
    run->Key(ConsoleOverlay::kToggleKey);
    run->Step();
    AltReturn();
    run->Key(ConsoleOverlay::kToggleKey);
    const Picture after = Frames();
    ASSERT_NO_FATAL_FAILURE(ExpectRealPicture(before, after, "quit_question"));
    Instance_Base* panel = run->Find(u"ExitConfirmScreen")->FindChild(u"panel");
    ASSERT_NE(panel, nullptr);
    float l = 0, t = 0, r = 0, b = 0;
    panel->GetBounds(l, t, r, b);
    const uint32_t middle = after.At(int(l + r) / 2, int(t + b) / 2);
    EXPECT_GT(Picture::R(middle), 180) << "the question's panel is not shown: " << std::hex << middle;
}

// The other states a window is switched from, into a window and back twice, each in a game of
// its own: a popup, the console, the clouds after Play, and a fade (to the credits).
TEST_F(WindowSwitch, EveryStateShowsItsPictureAfterEachSwitch) {
    auto press = [&](const char16_t* button) {
        run->Click(run->Find(u"MainMenuScreen")->FindChildByPath(button).Get());
    };
    struct Case {
        const char* what;
        std::function<void()> enter;  // from the main menu
        bool still;                   // nothing but the menu's animation moves
    };
    const Case cases[] = {
        {"menu", [] {}, true},
        {"console",
         [&] {
             run->Key(ConsoleOverlay::kToggleKey);
             run->Step(2);
             EXPECT_TRUE(ConsoleOnTop());
         },
         true},
        {"options",
         [&] {
             press(u"PanelBottom.OptionsButton");
             ASSERT_TRUE(run->StepUntil([&] { return run->Settled(u"OptionsScreen"); }));
         },
         true},
        {"clouds",
         [&] {
             press(u"PanelBottom.PlayButton");
             run->Step(15);
         },
         false},
        {"fade",
         [&] {
             press(u"PanelBottom.CreditsButton");
             ASSERT_TRUE(run->StepUntil([] { return FadeChanger::IsFading(); }));
             run->Step(5);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (run->steps > 0) {
            ASSERT_NO_FATAL_FAILURE(SetUp());
        }
        ASSERT_NO_FATAL_FAILURE(c.enter());
        for (const char* leg : {"_1", "_2", "_3", "_4"}) {
            const Picture before = Frames(1);
            AltReturn();
            ASSERT_NO_FATAL_FAILURE(ExpectRealPicture(before, Frames(), c.what + std::string(leg), c.still));
        }
    }
}

}  // namespace
