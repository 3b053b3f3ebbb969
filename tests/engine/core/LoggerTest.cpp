#include "engine/core/Logger.h"

#include <gtest/gtest.h>

using namespace ZelvEngine;

TEST(Logger, GlobalPointerFollowsTheLiveLogger) {
    EXPECT_EQ(Logger::Instance(), nullptr);
    {
        Logger logger;
        EXPECT_EQ(Logger::Instance(), &logger);
        EXPECT_EQ(logger.GetChannelMask(), 0xFFFFFFFFu);
        EXPECT_TRUE(logger.GetFilter().empty());
    }
    EXPECT_EQ(Logger::Instance(), nullptr);
}

TEST(Logger, CommandsInRegistrationOrder) {
    const auto commands = Logger::Commands();
    ASSERT_EQ(commands.size(), 6u);
    const WString names[] = {u"log.enable",     u"log.enableall", u"log.disable",
                             u"log.disableall", u"log.filteron",  u"log.filteroff"};
    const int counts[] = {1, 0, 1, 0, 1, 0};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(WString(commands[i].name), names[i]);
        EXPECT_EQ(commands[i].argCount, counts[i]) << i;
    }
}

TEST(Logger, MaskAndFilterFollowCommandSequences) {
    using Call = std::vector<WString>;
    struct Case {
        const char* name;
        std::vector<Call> calls;
        uint32_t mask;
        WString filter;
    };
    // clang-format off
    const Case cases[] = {
        {"disable engine leaves the low bits and game", {{u"log.disable", u"engine"}}, 0x00004047u, u""},
        {"unknown channel changes nothing", {{u"log.disable", u"nonsense"}, {u"log.enable", u"x"}}, 0xFFFFFFFFu, u""},
        {"names in any case", {{u"log.disableall"}, {u"log.enable", u"XML"}, {u"log.enable", u"instances"}}, 0x00002400u, u""},
        {"disable one channel", {{u"log.disable", u"Audio"}}, ~0x00001000u, u""},
        {"enableall restores", {{u"log.disableall"}, {u"log.enableall"}}, 0xFFFFFFFFu, u""},
        {"engine from nothing", {{u"log.disableall"}, {u"log.enable", u"engine"}}, 0xFFFFBFB8u, u""},
        {"filter on and off", {{u"log.filteron", u"board"}}, 0xFFFFFFFFu, u"board"},
        {"filter cleared", {{u"log.filteron", u"board"}, {u"log.filteroff"}}, 0xFFFFFFFFu, u""},
        {"command names are exact", {{u"LOG.DISABLEALL"}, {u"log.disableall extra"}}, 0xFFFFFFFFu, u""},
        {"missing argument ignored", {{u"log.disable"}, {u"log.filteron"}, {}}, 0xFFFFFFFFu, u""},
    };
    // clang-format on
    for (const Case& c : cases) {
        Logger logger;
        for (const Call& call : c.calls) logger.OnConsoleCommand(call);
        EXPECT_EQ(logger.GetChannelMask(), c.mask) << c.name;
        EXPECT_EQ(logger.GetFilter(), c.filter) << c.name;
    }
}
