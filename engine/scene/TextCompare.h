#pragma once
// Comparison of content names without regard to letter case, as the scene's readers use it:
// ASCII letters only, so the outcome never depends on the locale.

#include "engine/core/StringUtil.h"

namespace ZelvEngine {

inline bool EqualsIgnoringAsciiCase(WStringView a, WStringView b) { return StringUtil::EqualsNoCase(a, b); }

}  // namespace ZelvEngine
