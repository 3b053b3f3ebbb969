#pragma once
// String helpers shared by the engine and the game. Comparisons are exact (case-sensitive)
// unless said otherwise. Number conversions ignore the locale and clamp to the 32-bit range
// explicitly (long is 64-bit here, 32-bit on the system the content was made for).

#include "engine/core/EngineString.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ZelvEngine {

// printf-style text of at most 511 bytes (longer output is cut), for diagnostic lines.
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

namespace StringUtil {

// Same length and the same characters.
bool Equals(WStringView a, WStringView b);
// Same test against a zero-terminated text (null reads as empty).
bool EqualsCStr(WStringView a, const WChar* b);
bool StartsWith(WStringView s, WStringView prefix);
// Equal lengths and equal characters with A-Z folded to a-z (never locale-dependent).
bool EqualsNoCase(WStringView a, WStringView b);
bool EndsWith(WStringView s, WStringView suffix);
// Index of the last occurrence of c, -1 when absent.
int32_t ReverseFind(WStringView s, WChar c);
// The last character as a one-character string; empty for an empty string.
WString LastChar(WStringView s);
// s up to its last "." (a file name without its extension); all of s when it has none.
WString WithoutExtension(WStringView s);

// Leading part of s as a number; base from the prefix: "0x" hexadecimal, "0" octal, else
// decimal. Leading white space and a sign are accepted. No number gives 0.
// ToUInt: out of range gives 0xFFFFFFFF; a negative value wraps as unsigned 32-bit.
uint32_t ToUInt(WStringView s);
// ToInt: clamped to [-2^31, 2^31 - 1].
int32_t ToInt(WStringView s);
// The decimal text of value ("-12").
WString IntToWString(int32_t value);
// Leading part as a decimal floating-point number; no number gives 0; overflow gives +-inf.
float ToFloat(WStringView s);

// Zero-terminated UTF-8 -> wide (null gives an empty string; malformed bytes become U+FFFD).
WString Utf8ToWide(const char* utf8);

// "\\" -> "\", "\n" -> line feed, "\r" -> carriage return, "\t" -> tab; any other escape, or
// a "\" standing last, is dropped together with its character.
WString Unescape(WStringView s);

// True for blank, tab, line feed, vertical tab, form feed and carriage return.
bool IsSpace(WChar c);
// s without white space at both ends.
WString Trim(WStringView s);

// Splits s at separator into parts appended to out (out is not cleared). trim removes white
// space around each part (and so collapses runs of blank lines when the separator is a line
// feed). An empty first part is dropped, later empty parts are kept. maxParts limits the count
// of parts (the last one runs to the end, separators included); -1 (or any value below 1)
// means no limit. A zero separator or maxParts 1 gives the whole string as one part.
// Returns the number of parts appended.
int32_t Split(WStringView s, std::vector<WString>& out, WChar separator, bool trim = false,
              int32_t maxParts = -1);
// The parts joined with a line feed between each two.
WString Join(const std::vector<WString>& parts);

// Replaces a string-table reference by its text: "|N" (decimal N, not 0) becomes the table's
// text of N when it has a non-empty one; "|String|field|text|" becomes text. Leading line
// feeds, carriage returns, tabs, vertical tabs and blanks are kept in front of the result.
// Anything else is returned unchanged.
WString Localize(WStringView text);

}  // namespace StringUtil

// Base-aware integer parser behind ToInt/ToUInt and the XML integer attributes.
// base 0 picks the base from the prefix, 10 and 16 force it. Returns false when there is no
// number at the start (value 0, *consumed 0). On success *consumed is the count of characters
// used (white space, sign and prefix included) and the magnitude saturates at 2^64 - 1.
bool ParseIntegerPrefix(WStringView s, int base, bool& negative, uint64_t& magnitude, size_t& consumed);
// The standard signed 32-bit conversion (wcstol semantics, clamped to 32 bits).
int32_t ToInt32Clamped(bool negative, uint64_t magnitude);
// The standard unsigned 32-bit conversion (wcstoul semantics on a 32-bit unsigned long).
uint32_t ToUInt32Wrapped(bool negative, uint64_t magnitude);
// Leading part of s as a decimal double (strtod-like, locale-independent); *consumed 0 when
// there is no number.
double ParseDoublePrefix(WStringView s, size_t& consumed);

}  // namespace ZelvEngine
