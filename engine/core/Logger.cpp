#include "engine/core/Logger.h"
#include "engine/core/StringUtil.h"

namespace ZelvEngine {

namespace {

Logger* g_logger = nullptr;

constexpr Logger::Command kCommands[] = {
    {u"log.enable", 1},     {u"log.enableall", 0}, {u"log.disable", 1},
    {u"log.disableall", 0}, {u"log.filteron", 1},  {u"log.filteroff", 0},
};

struct Channel {
    const char16_t* name;
    uint32_t bits;
};

// clang-format off
constexpr Channel kChannels[] = {
    {u"rendering", Logger::kRendering}, {u"resources", Logger::kResources},
    {u"time", Logger::kTime},           {u"library", Logger::kLibrary},
    {u"event", Logger::kEvent},         {u"fs", Logger::kFs},
    {u"xml", Logger::kXml},             {u"ui", Logger::kUi},
    {u"audio", Logger::kAudio},         {u"Instances", Logger::kInstances},
    {u"game", Logger::kGame},           {u"lua", Logger::kLua},
    {u"engine", Logger::kEngine},
};
// clang-format on

using StringUtil::EqualsNoCase;

}  // namespace

Logger::Logger() { g_logger = this; }

Logger::~Logger() {
    if (g_logger == this) g_logger = nullptr;
}

Logger* Logger::Instance() { return g_logger; }

std::span<const Logger::Command> Logger::Commands() { return kCommands; }

uint32_t Logger::ChannelBits(WStringView name) {
    for (const Channel& c : kChannels) {
        if (EqualsNoCase(name, c.name)) return c.bits;
    }
    return 0;
}

void Logger::OnConsoleCommand(const std::vector<WString>& args) {
    if (args.empty()) return;
    const WString& command = args[0];
    const bool hasArgument = args.size() >= 2;
    if (command == u"log.enable") {
        if (hasArgument) m_channelMask |= ChannelBits(args[1]);
    } else if (command == u"log.enableall") {
        m_channelMask = kAll;
    } else if (command == u"log.disable") {
        if (hasArgument) m_channelMask &= ~ChannelBits(args[1]);
    } else if (command == u"log.disableall") {
        m_channelMask = 0;
    } else if (command == u"log.filteron") {
        if (hasArgument) m_filter = args[1];
    } else if (command == u"log.filteroff") {
        m_filter.clear();
    }
}

}  // namespace ZelvEngine
