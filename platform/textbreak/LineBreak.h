#pragma once
// Line-break properties of a run of UTF-16 text, as the text layout asks for them when it
// wraps a line: where a soft break may go and which characters are white space. Stands in for
// the script itemiser and word-break analysis of the system the engine was written for; the
// rules are those of Unicode line breaking (UAX #14), applied to the whole run at once, which
// gives the same answers as an item-by-item analysis for text without complex scripts.

#include <cstddef>
#include <vector>

namespace platform::textbreak {

struct CharBreak {
    // A line may break between this character and the one before it (never true for the first
    // character, nor inside a surrogate pair).
    bool softBreakBefore = false;
    // The character is white space (IsWhiteSpace).
    bool whiteSpace = false;
};

// Fills `out` with one entry per code unit of text[0, length). Mandatory breaks (a line feed
// inside the run) count as soft breaks. Never fails; an empty run gives an empty list.
void ComputeLineBreaks(const char16_t* text, size_t length, std::vector<CharBreak>& out);

// White space by the Unicode White_Space property, leaving out the no-break spaces (U+00A0,
// U+2007, U+202F), which must keep their neighbours together. Independent of the locale.
bool IsWhiteSpace(char16_t c);

}  // namespace platform::textbreak
