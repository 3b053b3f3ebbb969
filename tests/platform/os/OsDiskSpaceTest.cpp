#include "platform/os/DiskSpace.h"

#include <gtest/gtest.h>

TEST(OsDiskSpace, AnswersForExistingPathsOnly) {
    uint64_t bytes = 0;
    ASSERT_TRUE(platform::os::GetFreeDiskSpace(".", bytes));
    uint64_t again = 0;
    ASSERT_TRUE(platform::os::GetFreeDiskSpace("./", again));
    EXPECT_FALSE(platform::os::GetFreeDiskSpace("./no such folder/x", bytes));
    EXPECT_FALSE(platform::os::GetFreeDiskSpace("", bytes));
}
