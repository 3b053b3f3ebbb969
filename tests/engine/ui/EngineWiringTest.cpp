// The engine manager with the real interface and screen manager (the other services faked):
// start-up makes them, the console gets the logger's commands, queued lines run through the
// interface's console, the tick's scene update starts the dialog layer, and shutdown takes both
// down in order.

#include "support/EngineStartRig.h"

#include "engine/core/Console.h"
#include "engine/ui/Screen.h"
#include "engine/ui/UserInterface.h"

#include <gtest/gtest.h>

using namespace ZelvEngine;
using namespace ZelvTest;

TEST(UserInterfaceEngine, StartUpWiresTheInterfaceAndScreenManager) {
    ContentFolder content;
    StartedEngine rig(kFakeMedia);
    {
        ASSERT_TRUE(rig.Start());
        EngineManager& engine = *rig.engine;
        FakePlatform& platform = rig.platform;
        UserInterface* ui = rig.Ui();
        ASSERT_NE(ui, nullptr);
        EXPECT_EQ(UserInterface::Instance(), ui);
        EXPECT_EQ(ui->GetEngineManager(), &engine);
        EXPECT_EQ(ui->GetWidth(), 1024);
        EXPECT_EQ(ui->GetHeight(), 768);
        ASSERT_NE(ui->GetConsole(), nullptr);
        for (const char16_t* name : {u"log.enable", u"log.enableall", u"log.disable", u"log.disableall",
                                     u"log.filteron", u"log.filteroff", u"exit", u"echo"}) {
            EXPECT_NE(ui->GetConsole()->FindFunction(name), nullptr) << WideToNarrow(name);
        }
        EXPECT_EQ(engine.Interface()->GetDefinitionLibrary(), ui->GetDefinitionLibrary());
        auto* screens = dynamic_cast<_ScreenMgr*>(engine.ScreenManager());
        ASSERT_NE(screens, nullptr);
        EXPECT_FALSE(screens->IsLayerLive());

        engine.QueueConsoleLine(u"echo queued");
        platform.AdvanceMs(20);
        engine.Tick(true);
        ASSERT_GT(engine.StepsThisTick(), 0u);
        EXPECT_EQ(WideToNarrow(ui->GetConsole()->GetPrintBuffer().back()), "queued");
        EXPECT_TRUE(screens->IsLayerLive());
        EXPECT_EQ(ui->GetGlobalHandlers(), (std::vector<Handle_IMovie>{screens->GetLayer()}));

        // The system cursor hides while the game's cursor movie shows: from the second move in
        // the window on (the first still sees the pointer outside), and shows again without it.
        Instance_Movie* root = ui->GetRoot();
        ui->SetCustomCursor(root->CreateEmptyInstance(u"cursor"));
        ui->SetCustomCursorEnabled(true);
        ui->SetMouseInside(false);
        ui->OnMouseMove(10, 20);
        EXPECT_EQ(platform.window->cursorCount, 0);
        ui->OnMouseMove(11, 20);
        EXPECT_EQ(platform.window->cursorCount, -1);
        EXPECT_EQ(ui->GetCursorCount(), -1);
        ui->OnMouseMove(12, 20);
        EXPECT_EQ(platform.window->cursorCount, -1);  // hidden once, not again
        ui->SetCustomCursorEnabled(false);
        ui->OnMouseMove(13, 20);
        EXPECT_EQ(platform.window->cursorCount, 0);
        EXPECT_EQ(ui->GetMouseX(), 13);

        engine.SaveSettingsAndQuit();
        EXPECT_EQ(UserInterface::Instance(), nullptr);
        EXPECT_EQ(_ScreenMgr::Instance(), nullptr);
    }
}
