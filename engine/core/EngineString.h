#pragma once
// The engine's text type: UTF-16 code units on char16_t (wchar_t is 32-bit on Linux, and user
// files and binary streams keep their UTF-16LE layout unit for unit).
// Narrow text (XML names, Lua strings, file names) is UTF-8 everywhere.

#include <string>
#include <string_view>

namespace ZelvEngine {

using WString = std::u16string;
using WStringView = std::u16string_view;
using WChar = char16_t;

// UTF-8 -> UTF-16. Malformed sequences become U+FFFD; never fails.
WString NarrowToWide(std::string_view utf8);
// UTF-16 -> UTF-8. Unpaired surrogates become U+FFFD; never fails.
std::string WideToNarrow(WStringView wide);

// The shared empty text returned wherever a function has "no text".
const WString& EmptyWString();

}  // namespace ZelvEngine
