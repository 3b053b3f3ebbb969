/*
 * Puts a number in place of the first "{n}" of a wide or narrow text, both through one
 * search-and-replace written over the string type. The templates are defined here and not in the
 * header, so callers depend on the four instantiations at the end for int32_t and uint32_t values.
 */
#include "framework/Placeholder.h"

namespace QZ {

namespace {

// std::to_string formats integers the same in every locale (no grouping, leading minus).
template <class S>
S Replace(int32_t n, S text, const std::string& formatted, int32_t& position) {
    const std::string key = "{" + std::to_string(n) + "}";
    // The key is plain ASCII, so copying it character by character suits either string type.
    const S placeholder(key.begin(), key.end());
    const size_t at = text.find(placeholder);
    if (at == S::npos) {
        position = -1;
        return text;
    }
    // The index of the opening brace: "Stage1_{0}" gives 7.
    position = static_cast<int32_t>(at);
    text.replace(at, placeholder.size(), S(formatted.begin(), formatted.end()));
    return text;
}

}  // namespace

template <class T>
ZelvEngine::WString ReplacePlaceholder(int32_t n, ZelvEngine::WString text, T value, int32_t& position) {
    return Replace(n, std::move(text), std::to_string(value), position);
}

template <class T>
std::string ReplacePlaceholderA(int32_t n, std::string text, T value, int32_t& position) {
    return Replace(n, std::move(text), std::to_string(value), position);
}

template ZelvEngine::WString ReplacePlaceholder<int32_t>(int32_t, ZelvEngine::WString, int32_t, int32_t&);
template ZelvEngine::WString ReplacePlaceholder<uint32_t>(int32_t, ZelvEngine::WString, uint32_t, int32_t&);
template std::string ReplacePlaceholderA<int32_t>(int32_t, std::string, int32_t, int32_t&);
template std::string ReplacePlaceholderA<uint32_t>(int32_t, std::string, uint32_t, int32_t&);

}  // namespace QZ
