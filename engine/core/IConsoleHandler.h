#pragma once
// Receiver of console calls. The console binds each registered function name to one handler.

#include "engine/core/EngineString.h"

#include <vector>

namespace ZelvEngine {

class IConsoleHandler {
public:
    virtual ~IConsoleHandler() = default;
    // One call of a registered function: args[0] is the command token as typed (for example
    // "log.enable"), then one entry per argument, the last holding the rest of the line.
    virtual void OnConsoleCommand(const std::vector<WString>& args) = 0;
};

}  // namespace ZelvEngine
