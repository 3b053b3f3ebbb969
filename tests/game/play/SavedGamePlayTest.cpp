// The saved game of the shipped game when it cannot be written or could not be read: the player
// is told in the game's own popup, once, and where; the game plays on and the file on disk
// stays as it was.

#include "PlayRun.h"

#include "engine/scene/TextInstance.h"
#include "game/core/FadeChanger.h"
#include "game/core/Settings.h"
#include "platform/os/DiskFile.h"
#include "support/FileBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace PlayTest;
namespace fs = std::filesystem;

namespace {

class SavedGamePlay : public PlayFixture {
protected:
    void TearDown() override {
        platform::os::SetWriteFaultHook(nullptr);
        PlayFixture::TearDown();
    }
    fs::path SavedGames() const { return fs::path(home->path) / "data/Zelvar Games/Solvenna"; }
    // The game started again in the same home, its saved-games place prepared first.
    void StartAgain(const std::function<void()>& prepare) {
        run.reset();
        GetSettings() = CSettings();
        prepare();
        run = std::make_unique<PlayRun>(pack);
        ASSERT_TRUE(run->started);
    }
    // The notice is up, in front of every screen: its message.
    std::string Notice() {
        if (!run->StepUntil([&] { return run->Settled(u"NoticeScreen"); }, 300)) return {};
        Screen* notice = run->Find(u"NoticeScreen");
        const auto& drawn = notice->GetParent()->GetDrawList();
        const auto at = std::find(drawn.begin(), drawn.end(), notice);
        EXPECT_TRUE(std::none_of(at, drawn.end(), [&](Instance_Base* s) {
            return s != notice && instance_cast<Screen>(s);
        })) << "the notice stands behind another screen";
        auto* message = instance_cast<Instance_Text>(notice->FindChild(u"message"));
        return message ? WideToNarrow(message->GetText()) : std::string();
    }
    void CloseNotice() {
        run->Click(run->Find(u"NoticeScreen")->FindChild(u"OkButton"));
        ASSERT_TRUE(run->StepUntil([&] { return !run->Find(u"NoticeScreen"); }, 120));
    }
    // Play from the main menu, on to the island (which saves as it opens).
    void PlayToTheIsland() {
        GetCurrentProfile().progressGroups[5].clear();  // the intro comics were seen
        GetCurrentProfile().hintsEnabled = false;
        run->Click(run->Find(u"MainMenuScreen")->FindChildByPath(u"PanelBottom.PlayButton").Get());
        ASSERT_TRUE(run->StepUntil(
            [&] { return run->Settled(u"IslandScreen") && !run->Find(u"MainMenuScreen"); }, 900));
    }
};

// No saved-games folder can be made (XDG_DATA_HOME names a file): the first save, as the game
// starts, fails, and the popup says so with the folder's place, in front of the name question;
// it closes and the game goes on: the player is named, and the island's save fails as well
// and says nothing more.
TEST_F(SavedGamePlay, NoFolderForTheSavesIsToldOnceAndTheGamePlaysOn) {
    const std::string blocker = home->path + "/data-file";
    testing::internal::CaptureStderr();
    ASSERT_NO_FATAL_FAILURE(StartAgain([&] {
        std::ofstream(blocker) << "not a folder";
        setenv("XDG_DATA_HOME", blocker.c_str(), 1);
    }));
    const std::string text = Notice();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(text.find("could not be saved"), std::string::npos) << text;
    EXPECT_NE(text.find(blocker + "/Zelvar Games/Solvenna/"), std::string::npos) << text;
    EXPECT_NE(said.find("could not be saved"), std::string::npos) << said;
    ASSERT_NO_FATAL_FAILURE(CloseNotice());
    NewPlayer();
    EXPECT_EQ(GetSettings().currentProfileName, u"ann");
    ASSERT_NO_FATAL_FAILURE(PlayToTheIsland());
    run->Step(120);
    EXPECT_EQ(run->Find(u"NoticeScreen"), nullptr) << "told twice";
}

// The disk fills up: the island's save fails and says where; the file saved before is left
// whole.
TEST_F(SavedGamePlay, AFullDiskIsToldAndTheFileSavedBeforeStays) {
    NewPlayer();
    ASSERT_TRUE(fs::exists(SavedGames() / "Setting"));
    const std::string before = ZelvTest::ReadFileBytes(SavedGames() / "Setting");
    platform::os::SetWriteFaultHook([](const std::string&, size_t count) { return count / 2; });
    ASSERT_NO_FATAL_FAILURE(PlayToTheIsland());
    const std::string text = Notice();
    EXPECT_NE(text.find("could not be saved"), std::string::npos) << text;
    EXPECT_NE(text.find((SavedGames() / "Setting").string()), std::string::npos) << text;
    ASSERT_NO_FATAL_FAILURE(CloseNotice());
    EXPECT_EQ(ZelvTest::ReadFileBytes(SavedGames() / "Setting"), before);
    EXPECT_NE(run->Find(u"IslandScreen"), nullptr);
}

// A damaged Setting is put aside; the player is told so, and where the copy lies, before he
// is asked for a new name.
TEST_F(SavedGamePlay, ADamagedSavedGameIsToldWithWhereItsCopyLies) {
    ASSERT_NO_FATAL_FAILURE(StartAgain([&] {
        fs::create_directories(SavedGames());
        std::ofstream(SavedGames() / "Setting", std::ios::binary) << std::string("\x21\0\0\0\xEE\x01", 6);
    }));
    const std::string text = Notice();
    EXPECT_NE(text.find("damaged"), std::string::npos) << text;
    EXPECT_NE(text.find((SavedGames() / "Setting.bak").string()), std::string::npos) << text;
    EXPECT_TRUE(fs::exists(SavedGames() / "Setting.bak"));
    EXPECT_NE(run->Find(u"NewPlayerScreen"), nullptr) << "the name is asked behind it";
    ASSERT_NO_FATAL_FAILURE(CloseNotice());
    NewPlayer();
    EXPECT_EQ(GetSettings().currentProfileName, u"ann");
}

// Two notices in one start, a damaged Setting put aside and a save that fails: each is shown, one
// after the other, the second once the first has gone.
TEST_F(SavedGamePlay, TwoNoticesDueAreShownOneAfterTheOther) {
    ASSERT_NO_FATAL_FAILURE(StartAgain([&] {
        fs::create_directories(SavedGames());
        std::ofstream(SavedGames() / "Setting", std::ios::binary) << std::string("\x21\0\0\0\xEE\x01", 6);
        // The copy put aside is written; the saves are not.
        platform::os::SetWriteFaultHook([](const std::string& path, size_t count) {
            const bool save = path.find("/Setting") != std::string::npos;
            return save && path.find("Setting.bak") == std::string::npos ? count / 2 : count;
        });
    }));
    const std::string first = Notice();
    EXPECT_NE(first.find("damaged"), std::string::npos) << first;
    ASSERT_NO_FATAL_FAILURE(CloseNotice());
    const std::string second = Notice();
    ASSERT_NE(second.find("could not be saved"), std::string::npos) << second;
    ASSERT_NO_FATAL_FAILURE(CloseNotice());
    run->Step(60);
    EXPECT_EQ(run->Find(u"NoticeScreen"), nullptr) << "told twice";
}

// The display settings' file (System.prefs, written only as the game ends) cannot be written
// where it belongs: the player is told at the start in the game's popup, with where, and the
// failing save at the end says nothing more; a disk that fills during play is told on standard
// error as the game ends, once.
TEST_F(SavedGamePlay, DisplaySettingsThatCannotBeKeptAreToldOnce) {
    const std::string blocker = home->path + "/config-file";
    const std::string config = home->path + "/config";
    const auto failConfigWrites = [config] {
        platform::os::SetWriteFaultHook([config](const std::string& path, size_t count) {
            return path.rfind(config + "/", 0) == 0 ? 0 : count;
        });
    };
    const struct {
        const char* what;
        std::function<void()> breakIt;
        bool atStart;
        std::string where;
    } cases[] = {
        {"no folder can be made",
         [&] {
             std::ofstream(blocker) << "not a folder";
             setenv("XDG_CONFIG_HOME", blocker.c_str(), 1);
         },
         true, blocker + "/Zelvar Games/Solvenna/"},
        {"a folder that takes no writes", failConfigWrites, true,
         config + "/Zelvar Games/Solvenna/System.prefs"},
        {"a disk that fills during play", failConfigWrites, false,
         config + "/Zelvar Games/Solvenna/System.prefs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        ASSERT_NO_FATAL_FAILURE(StartAgain([&] {
            if (c.atStart) c.breakIt();
        }));
        if (c.atStart) {
            const std::string text = Notice();
            EXPECT_NE(text.find("display settings"), std::string::npos) << text;
            EXPECT_NE(text.find(c.where), std::string::npos) << text;
            ASSERT_NO_FATAL_FAILURE(CloseNotice());
        } else {
            run->Step(60);
            EXPECT_EQ(run->Find(u"NoticeScreen"), nullptr);
            c.breakIt();
        }
        testing::internal::CaptureStderr();
        run.reset();  // the game ends and saves
        const std::string said = testing::internal::GetCapturedStderr();
        platform::os::SetWriteFaultHook(nullptr);
        const size_t first = said.find("display settings");
        if (c.atStart) {
            EXPECT_EQ(first, std::string::npos) << "told twice: " << said;
        } else {
            EXPECT_NE(first, std::string::npos) << said;
            EXPECT_NE(said.find(c.where), std::string::npos) << said;
            EXPECT_EQ(said.find("display settings", first + 1), std::string::npos) << said;
        }
    }
}

}  // namespace
