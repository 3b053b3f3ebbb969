#pragma once
// The engine's log switchboard: a mask of named channels and a text filter, both set at run
// time through console commands. Nothing writes log lines, so it has no output.

#include "engine/core/EngineString.h"
#include "engine/core/IConsoleHandler.h"

#include <cstdint>
#include <span>

namespace ZelvEngine {

class Logger : public IConsoleHandler {
public:
    // Channel bits.
    static constexpr uint32_t kRendering = 0x00000008;
    static constexpr uint32_t kResources = 0x00000010;
    static constexpr uint32_t kTime = 0x00000020;
    static constexpr uint32_t kLibrary = 0x00000080;
    static constexpr uint32_t kEvent = 0x00000100;
    static constexpr uint32_t kFs = 0x00000200;
    static constexpr uint32_t kXml = 0x00000400;
    static constexpr uint32_t kUi = 0x00000800;
    static constexpr uint32_t kAudio = 0x00001000;
    static constexpr uint32_t kInstances = 0x00002000;
    static constexpr uint32_t kGame = 0x00004000;
    static constexpr uint32_t kLua = 0x00008000;
    static constexpr uint32_t kEngine = 0xFFFFBFB8;
    static constexpr uint32_t kAll = 0xFFFFFFFF;

    // A console function of the logger: name and argument count, for Console::RegisterFunction.
    struct Command {
        const char16_t* name;
        int32_t argCount;
    };

    // Sets the global pointer (the latest logger wins); all channels on, empty filter.
    Logger();
    // Clears the global pointer when it points at this logger.
    ~Logger() override;
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    // The live logger, or null before the engine creates it and after it is deleted.
    static Logger* Instance();

    // The six commands in registration order: "log.enable" (1), "log.enableall" (0),
    // "log.disable" (1), "log.disableall" (0), "log.filteron" (1), "log.filteroff" (0).
    static std::span<const Command> Commands();

    // Bits of a channel name, ignoring ASCII letter case; 0 for an unknown name.
    static uint32_t ChannelBits(WStringView name);

    // Handles the six commands above; any other token is ignored, and so is a command that
    // arrives without the argument it needs.
    void OnConsoleCommand(const std::vector<WString>& args) override;

    uint32_t GetChannelMask() const { return m_channelMask; }
    const WString& GetFilter() const { return m_filter; }

private:
    uint32_t m_channelMask = kAll;
    WString m_filter;
};

}  // namespace ZelvEngine
