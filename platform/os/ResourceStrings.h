#pragma once
// The program's own string resources (English, United Kingdom), compiled in. These are the texts
// of the fatal message boxes, independent of the content's string table, so they are there even
// when nothing else could be loaded.

#include <cstdint>
#include <string_view>

namespace platform::os {

enum : uint32_t {
    IDS_CRITICAL_ERROR = 901,     // caption of every fatal box
    IDS_NO_DISPLAY_DEVICE = 902,  // no usable 3-D device
    IDS_TERMINAL_SESSION = 903,   // not in the active console session
    IDS_NO_VIDEO_MEMORY = 904,    // video memory exhausted
    IDS_CRASH = 906,              // crash box; "%s" stands for the game's title
};

// The UTF-8 text of a resource string; empty for an id without a string. The view refers to
// static storage and stays valid for the whole run.
std::string_view LoadResourceString(uint32_t id);

}  // namespace platform::os
