#include "platform/textbreak/LineBreak.h"

#include <linebreak.h>

#include <mutex>

namespace platform::textbreak {

namespace {
std::once_flag g_initOnce;
}

bool IsWhiteSpace(char16_t c) {
    if ((c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0x1680) return true;
    if (c >= 0x2000 && c <= 0x200A) return c != 0x2007;
    return c == 0x2028 || c == 0x2029 || c == 0x205F || c == 0x3000;
}

void ComputeLineBreaks(const char16_t* text, size_t length, std::vector<CharBreak>& out) {
    out.assign(length, CharBreak{});
    if (length == 0 || text == nullptr) return;
    std::call_once(g_initOnce, [] { init_linebreak(); });
    // brks[i] tells what may happen after unit i; we need "before unit i".
    std::vector<char> brks(length);
    static_assert(sizeof(utf16_t) == sizeof(char16_t));
    set_linebreaks_utf16(reinterpret_cast<const utf16_t*>(text), length, nullptr, brks.data());
    for (size_t i = 0; i < length; ++i) {
        out[i].whiteSpace = IsWhiteSpace(text[i]);
        if (i > 0) {
            char b = brks[i - 1];
            out[i].softBreakBefore = b == LINEBREAK_ALLOWBREAK || b == LINEBREAK_MUSTBREAK;
        }
    }
}

}  // namespace platform::textbreak
