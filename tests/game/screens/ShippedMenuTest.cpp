// The menus on the shipped content pack, on the real window, drawing and sound layers, driven
// through the interface's input as a player would: the first start asks for a name, the
// options chosen are there again after a restart, the quit question ends the program, and a
// second player made in the player list becomes the current one.

#include "support/GameRun.h"
#include "support/TempFolders.h"

#include "engine/ui/Slider.h"
#include "game/controls/ButtonControl.h"
#include "game/core/Settings.h"
#include "game/screens/OptionsScreen.h"
#include "platform/os/NativeWindow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace ZelvEngine;

namespace {

// Input straight into the interface, no window messages.
class ShippedRun : public ZelvTest::GameRun {
public:
    using GameRun::GameRun;
    void Step(int n = 1) {
        for (int i = 0; i < n; ++i) GameStep();
    }
    // The condition is tested before each step and once more after the last, so one that already
    // holds costs no step and a change made by step 400 still counts. False means the limit ran
    // out.
    bool StepUntil(const std::function<bool()>& done, int limit = 400) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            Step();
        }
        return done();
    }
    // A failed ASSERT leaves just this helper, not the test that called it: a null instance is
    // recorded as a failure, no input is sent, and the test goes on.
    void Click(Instance_Base* instance) {
        ASSERT_NE(instance, nullptr);
        float l = 0, t = 0, r = 0, b = 0;
        instance->GetBounds(l, t, r, b);
        UserInterface* ui = UserInterface::Instance();
        // Aims at the middle of the bounds: 100 to 140 across gives 120. The step that follows
        // puts the press one frame after the pointer's arrival.
        ui->OnMouseMove(static_cast<int16_t>((l + r) / 2), static_cast<int16_t>((t + b) / 2));
        Step();
        ui->OnMouseDown(0, 0);
        ui->OnMouseUp(0, 0);
        Step();
    }
};

TEST(ShippedMenus, FirstStartNameOptionsAgainAfterARestartAndQuit) {
    // /proc/self/exe is the Linux link to the running program, so the pack is found without regard
    // to the working directory: a program at build/tests/run looks in build/bin.
    const std::filesystem::path pack =
        std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin";
    if (!std::filesystem::exists(pack / "main_menu.dat")) GTEST_SKIP() << "no content pack built";
    if (!platform::os::StartWindowSystem()) GTEST_SKIP() << "no window system";
    // Both runs share this home, so it has to outlive them: the second can know the player only
    // through what the first left behind.
    ZelvTest::TempUserHome home;
    {
        ShippedRun run(pack);
        ASSERT_TRUE(run.started);
        ASSERT_TRUE(run.StepUntil([&] { return run.Settled(u"NewPlayerScreen"); }));
        Screen* menu = run.Find(u"MainMenuScreen");
        ASSERT_NE(menu, nullptr);
        // Letters are sent as key codes, which equal the capitals; with no shift key pressed the
        // name comes out as "ann".
        for (uint16_t key : {'A', 'N', 'N'}) UserInterface::Instance()->OnKeyDown(key);
        run.Step(2);
        run.Click(run.Find(u"NewPlayerScreen")->FindChild(u"OkButton"));
        ASSERT_TRUE(run.StepUntil([&] { return !run.Find(u"NewPlayerScreen"); }));
        EXPECT_EQ(GetSettings().currentProfileName, u"ann");
        auto* options =
            instance_cast<CButtonControl>(menu->FindChildByPath(u"PanelBottom.OptionsButton").Get());
        ASSERT_NE(options, nullptr);
        EXPECT_TRUE(options->GetEnabled());

        run.Click(options);
        ASSERT_TRUE(run.StepUntil([&] { return run.Settled(u"OptionsScreen"); }));
        Screen* screen = run.Find(u"OptionsScreen");
        auto* optionsScreen = dynamic_cast<OptionsScreen*>(screen);
        ASSERT_NE(optionsScreen, nullptr);
        auto* music = instance_cast<Slider>(screen->FindChild(u"MusicSlider"));
        ASSERT_NE(music, nullptr);
        // The slider is not dragged: its value is set and the change handler called by hand, which
        // has to carry 30 into the profile for the second run to find.
        music->SetValue(30);
        optionsScreen->OnSliderChanged(music);
        run.Click(screen->FindChild(u"UntimedModeButton"));
        EXPECT_TRUE(GetCurrentProfile().untimed);
        run.Step(2);
        run.Click(screen->FindChild(u"OkButton"));
        ASSERT_TRUE(run.StepUntil([&] { return !run.Find(u"OptionsScreen"); }));
        EXPECT_TRUE(options->GetEnabled());

        auto* quit = menu->FindChildByPath(u"PanelBottom.QuitButton").Get();
        run.Click(quit);
        ASSERT_TRUE(run.StepUntil([&] { return run.Settled(u"ExitConfirmScreen"); }));
        run.Click(run.Find(u"ExitConfirmScreen")->FindChild(u"YesButton"));
        EXPECT_TRUE(run.StepUntil([&] { return run.engine->quit; }));
    }
    // The settings are global and outlive the first run. Wiping them makes sure that the name,
    // volume and mode checked below were read back from storage.
    GetSettings() = CSettings();
    {
        ShippedRun run(pack);
        ASSERT_TRUE(run.started);
        // The menu has to settle first, or the check for no name screen could pass merely because
        // that screen had not opened yet.
        ASSERT_TRUE(run.StepUntil([&] { return run.Settled(u"MainMenuScreen"); }));
        EXPECT_EQ(run.Find(u"NewPlayerScreen"), nullptr);  // the player is known
        EXPECT_EQ(GetSettings().currentProfileName, u"ann");
        EXPECT_FLOAT_EQ(GetCurrentProfile().musicVolume, 30.0f);
        EXPECT_TRUE(GetCurrentProfile().untimed);

        // A second player through the player list, chosen when the list closes.
        Screen* menu = run.Find(u"MainMenuScreen");
        run.Click(menu->FindChildByPath(u"PanelLeft.PlayerButton").Get());
        ASSERT_TRUE(run.StepUntil([&] { return run.Settled(u"PlayersScreen"); }));
        // This pointer is used again after the name screen has closed, so the list has to stay
        // open beneath it.
        Screen* players = run.Find(u"PlayersScreen");
        run.Click(players->FindChild(u"NewPlayerButton"));
        ASSERT_TRUE(run.StepUntil([&] { return run.Settled(u"NewPlayerScreen"); }));
        for (uint16_t key : {'B', 'O', 'B'}) UserInterface::Instance()->OnKeyDown(key);
        run.Step(2);
        run.Click(run.Find(u"NewPlayerScreen")->FindChild(u"OkButton"));
        ASSERT_TRUE(run.StepUntil([&] { return !run.Find(u"NewPlayerScreen"); }));
        EXPECT_TRUE(ProfileExists(u"bob"));
        run.Step(10);
        run.Click(players->FindChild(u"OkButton"));
        ASSERT_TRUE(run.StepUntil([&] { return !run.Find(u"PlayersScreen"); }));
        EXPECT_EQ(GetSettings().currentProfileName, u"bob");
    }
}

}  // namespace
