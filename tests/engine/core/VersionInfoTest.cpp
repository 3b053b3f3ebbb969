#include "engine/core/VersionInfo.h"

#include "platform/os/VersionConfig.h"

#include <gtest/gtest.h>

using namespace ZelvEngine;

TEST(VersionInfo, TextAndBuildNumberFromParts) {
    struct Case {
        uint16_t major, minor, third, fourth;
        const char16_t* text;
        uint32_t build;
    } cases[] = {
        {1, 0, 5, 783, u"1.00.50783", 50783},
        {1, 0, 7, 0, u"1.00.04464", 4464},  // 70000 kept to 16 bits
        {2, 15, 0, 9, u"2.15.00009", 9},
        {0, 0, 0, 0, u"0.00.00000", 0},
        {65535, 65535, 65535, 65535, u"65535.65535.55535", 55535},
    };
    for (const Case& c : cases) {
        VersionInfo v;
        ASSERT_TRUE(v.ReadFromParts(c.major, c.minor, c.third, c.fourth));
        EXPECT_TRUE(v.IsRead());
        EXPECT_EQ(v.GetVersionString(), c.text) << WideToNarrow(c.text);
        EXPECT_EQ(v.GetBuildNumber(), c.build) << WideToNarrow(c.text);
        const FixedFileInfo info = v.GetFixedFileInfo();
        EXPECT_EQ(info.fileVersionMS, (uint32_t{c.major} << 16) | c.minor);
        EXPECT_EQ(info.fileVersionLS, (uint32_t{c.third} << 16) | c.fourth);
    }
}

TEST(VersionInfo, UnreadGivesZeros) {
    VersionInfo v;
    EXPECT_FALSE(v.IsRead());
    EXPECT_EQ(v.GetVersionString(), u"0.00.00000");
    EXPECT_EQ(v.GetBuildNumber(), 0u);

    ASSERT_TRUE(v.ReadFromParts(1, 0, 5, 783));
    v.Clear();
    EXPECT_FALSE(v.IsRead());
    EXPECT_EQ(v.GetFixedFileInfo().fileVersionMS, 0u);
    EXPECT_EQ(v.GetFixedFileInfo().fileVersionLS, 0u);
    EXPECT_EQ(v.GetVersionString(), u"0.00.00000");
}

TEST(VersionInfo, ReadsTheProgramVersionOfTheBuild) {
    VersionInfo v;
    ASSERT_TRUE(v.Read());
    const FixedFileInfo info = v.GetFixedFileInfo();
    EXPECT_EQ(info.fileVersionMS >> 16, ZELV_FILE_VERSION_MAJOR + 0u);
    EXPECT_EQ(info.fileVersionMS & 0xFFFF, ZELV_FILE_VERSION_MINOR + 0u);
    EXPECT_EQ(info.fileVersionLS >> 16, ZELV_FILE_VERSION_THIRD + 0u);
    EXPECT_EQ(info.fileVersionLS & 0xFFFF, ZELV_FILE_VERSION_FOURTH + 0u);
}
