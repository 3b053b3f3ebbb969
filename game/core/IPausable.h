#pragma once
// Pausing a screen: 0 resumes it, any other word pauses it. Each screen decides which bits it
// honours; a screen fade always passes 0xEF.

#include <cstdint>

class IPausable {
public:
    static constexpr uint32_t kFadePause = 0xEF;

    virtual ~IPausable() = default;
    virtual void Pause(uint32_t flags) = 0;
};
