#include "engine/core/StringUtil.h"

#include "engine/core/StringTable.h"

#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <string>

namespace ZelvEngine {

std::string FormatText(const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

namespace {

int DigitValue(WChar c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'z') return c - u'a' + 10;
    if (c >= u'A' && c <= u'Z') return c - u'A' + 10;
    return 99;
}

}  // namespace

bool ParseIntegerPrefix(WStringView s, int base, bool& negative, uint64_t& magnitude, size_t& consumed) {
    negative = false;
    magnitude = 0;
    consumed = 0;
    size_t i = 0;
    const size_t n = s.size();
    while (i < n && StringUtil::IsSpace(s[i])) ++i;
    if (i < n && (s[i] == u'+' || s[i] == u'-')) {
        negative = s[i] == u'-';
        ++i;
    }
    // A "0x" counts as a prefix only when a hexadecimal digit follows; otherwise the "0" is
    // the number, as the standard conversion reads it.
    if ((base == 0 || base == 16) && i + 1 < n && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X') &&
        i + 2 < n && DigitValue(s[i + 2]) < 16) {
        base = 16;
        i += 2;
    } else if (base == 0) {
        base = (i < n && s[i] == u'0') ? 8 : 10;
    }
    const size_t digitsStart = i;
    bool saturated = false;
    constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
    while (i < n) {
        const int d = DigitValue(s[i]);
        if (d >= base) break;
        if (!saturated) {
            if (magnitude > (kMax - static_cast<uint64_t>(d)) / static_cast<uint64_t>(base)) {
                saturated = true;
                magnitude = kMax;
            } else {
                magnitude = magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
            }
        }
        ++i;
    }
    if (i == digitsStart) {
        negative = false;
        return false;
    }
    consumed = i;
    return true;
}

int32_t ToInt32Clamped(bool negative, uint64_t magnitude) {
    if (negative) {
        if (magnitude >= 0x80000000ull) return std::numeric_limits<int32_t>::min();
        return -static_cast<int32_t>(magnitude);
    }
    if (magnitude > 0x7FFFFFFFull) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(magnitude);
}

uint32_t ToUInt32Wrapped(bool negative, uint64_t magnitude) {
    if (magnitude > 0xFFFFFFFFull) return 0xFFFFFFFFu;
    const uint32_t v = static_cast<uint32_t>(magnitude);
    return negative ? static_cast<uint32_t>(0u - v) : v;
}

double ParseDoublePrefix(WStringView s, size_t& consumed) {
    consumed = 0;
    size_t i = 0;
    const size_t n = s.size();
    while (i < n && StringUtil::IsSpace(s[i])) ++i;
    bool negative = false;
    if (i < n && (s[i] == u'+' || s[i] == u'-')) {
        negative = s[i] == u'-';
        ++i;
    }
    if (i < n && (s[i] == u'+' || s[i] == u'-')) return 0.0;
    // Narrow copy of the characters a number can be made of; from_chars finds the end.
    std::string narrow;
    for (size_t j = i; j < n && narrow.size() < 4096; ++j) {
        const WChar c = s[j];
        const bool ok = (c >= u'0' && c <= u'9') || c == u'.' || c == u'+' || c == u'-' ||
                        (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'(' || c == u')' ||
                        c == u'_';
        if (!ok) break;
        narrow.push_back(static_cast<char>(c));
    }
    double value = 0.0;
    const char* first = narrow.data();
    const char* last = narrow.data() + narrow.size();
    // Hexadecimal floats are not read: "0x..." gives its leading 0.
    auto res = std::from_chars(first, last, value, std::chars_format::general);
    if (res.ec == std::errc::invalid_argument) return 0.0;
    if (res.ec == std::errc::result_out_of_range) {
        // Decide overflow or underflow from the decimal magnitude of the text.
        long long exponent = 0;
        long long magnitude = 0;  // position of the first significant digit
        bool seenPoint = false, seenDigit = false;
        long long intDigits = 0, leadingFracZeros = 0;
        const char* p = first;
        for (; p < res.ptr && *p != 'e' && *p != 'E'; ++p) {
            if (*p == '.') {
                seenPoint = true;
                continue;
            }
            if (!seenDigit && *p == '0') {
                if (seenPoint) ++leadingFracZeros;
                continue;
            }
            seenDigit = true;
            if (!seenPoint) ++intDigits;
        }
        if (p < res.ptr) {
            bool expNeg = false;
            ++p;
            if (*p == '+' || *p == '-') {
                expNeg = *p == '-';
                ++p;
            }
            for (; p < res.ptr && exponent < 100000; ++p) exponent = exponent * 10 + (*p - '0');
            if (expNeg) exponent = -exponent;
        }
        magnitude = exponent + (intDigits > 0 ? intDigits : -leadingFracZeros);
        value = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
    consumed = i + static_cast<size_t>(res.ptr - first);
    return negative ? -value : value;
}

namespace StringUtil {

bool Equals(WStringView a, WStringView b) { return a == b; }

bool EqualsCStr(WStringView a, const WChar* b) { return a == (b ? WStringView(b) : WStringView()); }

bool EqualsNoCase(WStringView a, WStringView b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        WChar x = a[i], y = b[i];
        if (x >= u'A' && x <= u'Z') x = WChar(x - u'A' + u'a');
        if (y >= u'A' && y <= u'Z') y = WChar(y - u'A' + u'a');
        if (x != y) return false;
    }
    return true;
}

bool StartsWith(WStringView s, WStringView prefix) {
    return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

bool EndsWith(WStringView s, WStringView suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

int32_t ReverseFind(WStringView s, WChar c) {
    const size_t pos = s.rfind(c);
    return pos == WStringView::npos ? -1 : static_cast<int32_t>(pos);
}

WString LastChar(WStringView s) { return s.empty() ? WString() : WString(1, s.back()); }

WString WithoutExtension(WStringView s) {
    const size_t dot = s.rfind(u'.');
    return WString(dot == WStringView::npos ? s : s.substr(0, dot));
}

uint32_t ToUInt(WStringView s) {
    bool neg;
    uint64_t mag;
    size_t used;
    if (!ParseIntegerPrefix(s, 0, neg, mag, used)) return 0;
    return ToUInt32Wrapped(neg, mag);
}

int32_t ToInt(WStringView s) {
    bool neg;
    uint64_t mag;
    size_t used;
    if (!ParseIntegerPrefix(s, 0, neg, mag, used)) return 0;
    return ToInt32Clamped(neg, mag);
}

WString IntToWString(int32_t value) { return NarrowToWide(std::to_string(value)); }

float ToFloat(WStringView s) {
    size_t used;
    const double d = ParseDoublePrefix(s, used);
    // A double beyond the float range becomes infinity, as the float conversion does, rather
    // than an undefined narrowing.
    if (std::isfinite(d) && std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max()))
        return d > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    return static_cast<float>(d);
}

WString Utf8ToWide(const char* utf8) { return utf8 ? NarrowToWide(utf8) : WString(); }

WString Unescape(WStringView s) {
    WString out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != u'\\') {
            out.push_back(s[i]);
            continue;
        }
        if (i + 1 >= s.size()) break;  // a lone "\" at the end is dropped
        const WChar c = s[++i];
        switch (c) {
        case u'\\': out.push_back(u'\\'); break;
        case u'n': out.push_back(u'\n'); break;
        case u'r': out.push_back(u'\r'); break;
        case u't': out.push_back(u'\t'); break;
        default: break;  // unknown escapes vanish with their character
        }
    }
    return out;
}

bool IsSpace(WChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

WString Trim(WStringView s) {
    size_t b = 0, e = s.size();
    while (b < e && IsSpace(s[b])) ++b;
    while (e > b && IsSpace(s[e - 1])) --e;
    return WString(s.substr(b, e - b));
}

int32_t Split(WStringView s, std::vector<WString>& out, WChar separator, bool trim, int32_t maxParts) {
    if (separator == 0 || maxParts == 1) {
        out.push_back(trim ? Trim(s) : WString(s));
        return 1;
    }
    const bool limited = maxParts > 1;
    int32_t remaining = maxParts;
    int32_t count = 0;
    const size_t n = s.size();
    size_t i = 0;
    if (trim)
        while (i < n && IsSpace(s[i])) ++i;
    for (;;) {
        const bool lastAllowed = limited && remaining == 1;
        size_t j = lastAllowed ? n : s.find(separator, i);
        if (j == WStringView::npos) j = n;
        size_t e = j;
        if (trim)
            while (e > i && IsSpace(s[e - 1])) --e;
        if (e > i || count > 0) {
            out.emplace_back(s.substr(i, e - i));
            ++count;
            --remaining;
        }
        if (j >= n) break;
        i = j + 1;
        if (trim)
            while (i < n && IsSpace(s[i])) ++i;
    }
    return count;
}

WString Join(const std::vector<WString>& parts) {
    WString out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out.push_back(u'\n');
        out += parts[i];
    }
    return out;
}

WString Localize(WStringView text) {
    if (text.empty()) return WString(text);
    size_t p = 0;
    while (p < text.size() &&
           (text[p] == u'\n' || text[p] == u'\r' || text[p] == u'\t' || text[p] == u'\v' || text[p] == u' '))
        ++p;
    const WStringView prefix = text.substr(0, p);
    const WStringView rest = text.substr(p);
    static constexpr WStringView kInline = u"|String|";
    if (StartsWith(rest, kInline)) {
        const size_t bar = rest.find(u'|', kInline.size());
        if (bar == WStringView::npos) return WString(rest);
        WString out(prefix);
        const size_t from = bar + 1;
        const size_t to = rest.size() - 1;  // the closing "|"
        if (from < to) out.append(rest.substr(from, to - from));
        return out;
    }
    if (!rest.empty() && rest[0] == u'|') {
        bool neg;
        uint64_t mag;
        size_t used;
        if (ParseIntegerPrefix(rest.substr(1), 10, neg, mag, used)) {
            const uint32_t id = ToUInt32Wrapped(neg, mag);
            const StringTable* table = StringTable::Get();
            if (id != 0 && table) {
                const WString& found = table->Lookup(id);
                if (!found.empty()) return WString(prefix) + found;
            }
        }
    }
    return WString(text);
}

}  // namespace StringUtil

}  // namespace ZelvEngine
