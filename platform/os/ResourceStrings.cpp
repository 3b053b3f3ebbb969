#include "platform/os/ResourceStrings.h"

namespace platform::os {

namespace {

struct ResourceString {
    uint32_t id;
    std::string_view text;
};

constexpr ResourceString kStrings[] = {
    {IDS_CRITICAL_ERROR, "Critical Error"},
    {IDS_NO_DISPLAY_DEVICE,
     "We are unable to find a way to display the game adequately.\n\n"
     "This may be due to other running graphically intensive applications, or a computer that is "
     "below our minimum system requirements."},
    {IDS_TERMINAL_SESSION, "You are running in a terminal services session, which is not supported."},
    {IDS_NO_VIDEO_MEMORY,
     "Not enough available video memory. Please close any other graphically intensive applications "
     "that are running to free up memory, and then try running this game again."},
    {IDS_CRASH,
     "We're sorry, but %s has encountered a critical error and must be shut down. If this persists, "
     "please contact technical support. We apologize for the inconvenience this has caused."},
};

}  // namespace

std::string_view LoadResourceString(uint32_t id) {
    for (const ResourceString& s : kStrings) {
        if (s.id == id) {
            return s.text;
        }
    }
    return std::string_view();
}

}  // namespace platform::os
