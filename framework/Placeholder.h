#pragma once
// "{n}" placeholders in texts: "Stage1_{0}" with 12 gives "Stage1_12". Only the first matching
// placeholder is replaced; texts with several are formatted by successive calls with n = 0, 1, 2.

#include "engine/core/EngineString.h"

#include <cstdint>
#include <string>

namespace QZ {

// Replaces the first "{n}" (n in decimal) by the decimal form of value; position receives the
// index where it was found, or -1 when the text has none (the text is returned unchanged).
template <class T>
ZelvEngine::WString ReplacePlaceholder(int32_t n, ZelvEngine::WString text, T value, int32_t& position);
template <class T>
std::string ReplacePlaceholderA(int32_t n, std::string text, T value, int32_t& position);

// The text with its first "{0}" replaced by the decimal form of value.
template <class T>
ZelvEngine::WString FormatPlaceholder(ZelvEngine::WString text, T value) {
    int32_t position = -1;
    return ReplacePlaceholder<T>(0, std::move(text), value, position);
}
template <class T>
std::string FormatPlaceholderA(std::string text, T value) {
    int32_t position = -1;
    return ReplacePlaceholderA<T>(0, std::move(text), value, position);
}

extern template ZelvEngine::WString ReplacePlaceholder<int32_t>(int32_t, ZelvEngine::WString, int32_t,
                                                                int32_t&);
extern template ZelvEngine::WString ReplacePlaceholder<uint32_t>(int32_t, ZelvEngine::WString, uint32_t,
                                                                 int32_t&);
extern template std::string ReplacePlaceholderA<int32_t>(int32_t, std::string, int32_t, int32_t&);
extern template std::string ReplacePlaceholderA<uint32_t>(int32_t, std::string, uint32_t, int32_t&);

}  // namespace QZ
