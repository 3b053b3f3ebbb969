#include "platform/os/KnownFolders.h"

#include "OsTestEnv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace os = platform::os;

namespace {

class OsKnownFolders : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/zelv_os_home_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        home = tmpl;
        env.Set("HOME", home.c_str());
        env.Set("XDG_DATA_HOME", nullptr);
        env.Set("XDG_CONFIG_HOME", nullptr);
    }
    void TearDown() override { std::filesystem::remove_all(home); }

    void WriteUserDirs(const std::string& configFolder, const std::string& body) {
        std::filesystem::create_directories(configFolder);
        std::ofstream(configFolder + "/user-dirs.dirs") << body;
    }

    zelv_os_proc_test::ScopedEnv env;
    std::string home;
};

}  // namespace

TEST_F(OsKnownFolders, XdgVariablesOrTheirHomeDefaults) {
    EXPECT_EQ(os::GetKnownFolder(os::KnownFolder::SavedGames), home + "/.local/share");
    EXPECT_EQ(os::GetKnownFolder(os::KnownFolder::LocalData), home + "/.config");
    EXPECT_EQ(os::GetKnownFolder(os::KnownFolder::Pictures), home + "/Pictures");

    env.Set("XDG_DATA_HOME", "/var/data/");
    env.Set("XDG_CONFIG_HOME", "/var/config");
    EXPECT_EQ(os::GetKnownFolder(os::KnownFolder::SavedGames), "/var/data");
    EXPECT_EQ(os::GetKnownFolder(os::KnownFolder::LocalData), "/var/config");

    // Relative values are not valid XDG folders.
    env.Set("XDG_DATA_HOME", "data");
    env.Set("XDG_CONFIG_HOME", "");
    EXPECT_EQ(os::GetKnownFolder(os::KnownFolder::SavedGames), home + "/.local/share");
    EXPECT_EQ(os::GetKnownFolder(os::KnownFolder::LocalData), home + "/.config");
}

TEST_F(OsKnownFolders, UnknownWithoutHomeAndXdgThenUnderTheWorkingFolder) {
    env.Set("HOME", nullptr);
    for (os::KnownFolder f :
         {os::KnownFolder::SavedGames, os::KnownFolder::LocalData, os::KnownFolder::Pictures}) {
        EXPECT_EQ(os::GetKnownFolder(f), "") << static_cast<int>(f);
    }
    EXPECT_EQ(os::KnownFolderOrFallback(os::KnownFolder::SavedGames, "/opt/game"), "/opt/game/Saved Games");
    EXPECT_EQ(os::KnownFolderOrFallback(os::KnownFolder::LocalData, "/opt/game"), "/opt/game/Local Data");
    EXPECT_EQ(os::KnownFolderOrFallback(os::KnownFolder::Pictures, "/opt/game"), "");

    // The XDG variable alone is enough.
    env.Set("XDG_DATA_HOME", "/srv/data");
    EXPECT_EQ(os::KnownFolderOrFallback(os::KnownFolder::SavedGames, "/opt/game"), "/srv/data");
    EXPECT_EQ(os::KnownFolderOrFallback(os::KnownFolder::LocalData, "/opt/game"), "/opt/game/Local Data");
}

TEST_F(OsKnownFolders, PicturesFromTheUserDirsFile) {
    struct Case {
        const char* file;
        std::string expected;
    } cases[] = {
        {"XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", home + "/Bilder"},
        {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n  XDG_PICTURES_DIR=\"/media/pics/\"\n",
         "/media/pics"},
        {"XDG_PICTURES_DIR=\"$HOME/A\"\nXDG_PICTURES_DIR=\"$HOME/B\"\n", home + "/B"},
        // The home folder itself means "none": our default stands.
        {"XDG_PICTURES_DIR=\"$HOME/\"\n", home + "/Pictures"},
        {"XDG_PICTURES_DIR=\"$HOME\"\n", home + "/Pictures"},
        // Not valid values: default.
        {"XDG_PICTURES_DIR=\"relative/pics\"\n", home + "/Pictures"},
        {"XDG_PICTURES_DIR=\"$HOMEX/pics\"\n", home + "/Pictures"},
        {"XDG_PICTURES_DIR=\"$(rm -rf /)\"\n", home + "/Pictures"},
        {"XDG_PICTURES_DIR=\"$HOME/unterminated\n", home + "/Pictures"},
        {"#XDG_PICTURES_DIR=\"/commented\"\n", home + "/Pictures"},
        {"", home + "/Pictures"},
    };
    for (const Case& c : cases) {
        WriteUserDirs(home + "/.config", c.file);
        EXPECT_EQ(os::GetKnownFolder(os::KnownFolder::Pictures), c.expected) << c.file;
    }

    // The file is looked for under XDG_CONFIG_HOME when that is set.
    const std::string config = home + "/cfg";
    WriteUserDirs(config, "XDG_PICTURES_DIR=\"$HOME/FromXdg\"\n");
    env.Set("XDG_CONFIG_HOME", config.c_str());
    EXPECT_EQ(os::GetKnownFolder(os::KnownFolder::Pictures), home + "/FromXdg");

    // Without HOME an absolute entry still counts.
    WriteUserDirs(config, "XDG_PICTURES_DIR=\"/abs/pics\"\n");
    env.Set("HOME", nullptr);
    EXPECT_EQ(os::GetKnownFolder(os::KnownFolder::Pictures), "/abs/pics");
}
