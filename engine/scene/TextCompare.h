#pragma once
// Comparison of content names without regard to letter case, as the scene's readers use it:
// ASCII letters only, so the outcome never depends on the locale.

#include "engine/core/EngineString.h"

namespace ZelvEngine {

inline bool EqualsIgnoringAsciiCase(WStringView a, WStringView b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        WChar x = a[i], y = b[i];
        if (x >= u'A' && x <= u'Z') x = WChar(x - u'A' + u'a');
        if (y >= u'A' && y <= u'Z') y = WChar(y - u'A' + u'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace ZelvEngine
