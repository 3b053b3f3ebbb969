#include "platform/os/Process.h"
#include "platform/os/Session.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace os = platform::os;

TEST(OsProcess, ModulePathIsThisTestProgram) {
    const std::string path = os::GetModulePath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), '/');
    EXPECT_EQ(path.substr(path.rfind('/') + 1), "test_os");
    EXPECT_EQ(os::GetModuleFolder(), path.substr(0, path.rfind('/')));
    EXPECT_EQ(access(path.c_str(), X_OK), 0);
}

TEST(OsProcess, FolderOfPath) {
    // clang-format off
    struct Case {
        const char* path;
        const char* folder;
    } cases[] = {
        {"/usr/bin/solvenna", "/usr/bin"},
        {"/solvenna", "/"},
        {"solvenna", ""},
        {"a/b/", "a/b"},
        {"", ""},
    };
    // clang-format on
    for (const Case& c : cases) {
        EXPECT_EQ(os::FolderOfPath(c.path), c.folder) << c.path;
    }
}

TEST(OsProcess, WorkingFolderRoundTripAndLongPath) {
    const std::string before = os::GetWorkingFolder();
    ASSERT_FALSE(before.empty());

    // Deeper than the first buffer that the lookup tries.
    char tmpl[] = "/tmp/zelv_os_cwd_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string deep = tmpl;
    std::string component(200, 'd');
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(os::SetWorkingFolder(i == 0 ? deep : component)) << i;
        ASSERT_EQ(mkdir(component.c_str(), 0700), 0);
        if (i > 0) {
            deep += "/" + component;
        }
    }
    ASSERT_TRUE(os::SetWorkingFolder(component));
    deep += "/" + component;
    EXPECT_GT(deep.size(), 1000u);
    EXPECT_EQ(os::GetWorkingFolder(), deep);

    EXPECT_FALSE(os::SetWorkingFolder("/nonexistent/zelv/folder"));
    EXPECT_FALSE(os::SetWorkingFolder(""));
    EXPECT_EQ(os::GetWorkingFolder(), deep);

    ASSERT_TRUE(os::SetWorkingFolder(before));
    EXPECT_EQ(os::GetWorkingFolder(), before);
    std::filesystem::remove_all(tmpl);
}

TEST(OsSession, NotAvailableUnlessOverridden) {
    uint32_t id = 123;
    EXPECT_FALSE(os::QueryProcessSessionId(id));
    EXPECT_FALSE(os::QueryActiveConsoleSessionId(id));
    EXPECT_EQ(id, 123u);
    EXPECT_TRUE(os::IsInActiveConsoleSession());

    os::SetSessionOverride(true, 2, 1);
    ASSERT_TRUE(os::QueryProcessSessionId(id));
    EXPECT_EQ(id, 2u);
    ASSERT_TRUE(os::QueryActiveConsoleSessionId(id));
    EXPECT_EQ(id, 1u);
    EXPECT_FALSE(os::IsInActiveConsoleSession());

    os::SetSessionOverride(true, 3, 3);
    EXPECT_TRUE(os::IsInActiveConsoleSession());

    os::SetSessionOverride(false, 0, 0);
    EXPECT_FALSE(os::QueryProcessSessionId(id));
    EXPECT_TRUE(os::IsInActiveConsoleSession());
}
