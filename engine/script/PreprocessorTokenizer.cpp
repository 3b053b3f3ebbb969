#include "engine/script/PreprocessorTokenizer.h"

#include <algorithm>

namespace ZelvEngine {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsIdentStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsIdentChar(char c) { return IsIdentStart(c) || IsDigit(c); }

}  // namespace

PreprocessorTokenizer::Token PreprocessorTokenizer::Next() {
    Token t = Scan(cursor_);
    cursor_ = t.end;
    return t;
}

std::string_view PreprocessorTokenizer::ReadIdentifier() {
    Token t = Scan(cursor_);
    if (t.kind != Identifier) return {};
    cursor_ = t.end;
    return Text(t);
}

std::string_view PreprocessorTokenizer::ReadStringLiteral() {
    Token t = Scan(cursor_);
    if (t.kind != DoubleQuoted && t.kind != SingleQuoted) return {};
    cursor_ = t.end;
    return text_.substr(t.start + 1, t.end - t.start - 2);
}

size_t PreprocessorTokenizer::LineBreaksIn(const Token& t) const {
    return static_cast<size_t>(std::count(text_.begin() + static_cast<std::ptrdiff_t>(t.start),
                                          text_.begin() + static_cast<std::ptrdiff_t>(t.end), '\n'));
}

void PreprocessorTokenizer::AppendToken(const Token& t, std::string& out) const {
    const bool hadBlank = t.start != t.rawStart;
    if (t.kind == LineComment) {
        if (hadBlank) out += ' ';
        return;
    }
    if (t.kind == BlockComment) {
        if (hadBlank) out += ' ';
        out.append(LineBreaksIn(t), '\n');
        return;
    }
    out.append(text_.substr(t.rawStart, t.end - t.rawStart));
}

size_t PreprocessorTokenizer::ScanLongBracket(size_t pos) const {
    // pos is at "[["; nested "[[" needs its own "]]".
    size_t level = 0;
    size_t i = pos;
    while (i < text_.size()) {
        if (text_[i] == '[' && At(i + 1) == '[') {
            ++level;
            i += 2;
        } else if (text_[i] == ']' && At(i + 1) == ']') {
            i += 2;
            if (--level == 0) return i;
        } else {
            ++i;
        }
    }
    return std::string_view::npos;
}

PreprocessorTokenizer::Token PreprocessorTokenizer::Scan(size_t pos) const {
    Token t;
    t.rawStart = pos;
    while (pos < text_.size() && IsBlank(text_[pos])) ++pos;
    t.start = pos;
    if (pos >= text_.size()) {
        t.kind = End;
        t.end = pos;
        return t;
    }
    const size_t n = text_.size();
    const char c = text_[pos];
    auto single = [&](int kind, size_t len) {
        t.kind = kind;
        t.end = pos + len;
        return t;
    };
    auto error = [&]() {
        // An error token swallows the rest of the text; nothing after it is scanned.
        t.kind = Error;
        t.end = n;
        return t;
    };

    if (c == '\n') return single(LineBreak, 1);
    if (c == '-' && At(pos + 1) == '-') {
        if (At(pos + 2) == '[' && At(pos + 3) == '[') {
            size_t e = ScanLongBracket(pos + 2);
            if (e == std::string_view::npos) return error();
            t.kind = BlockComment;
            t.end = e;
            return t;
        }
        size_t e = pos + 2;
        while (e < n && text_[e] != '\n') ++e;
        t.kind = LineComment;
        t.end = e;
        return t;
    }
    if (IsIdentStart(c)) {
        size_t e = pos + 1;
        while (e < n && IsIdentChar(text_[e])) ++e;
        t.kind = Identifier;
        t.end = e;
        return t;
    }
    if (IsDigit(c)) {
        size_t e = pos;
        while (e < n && IsDigit(text_[e])) ++e;
        if (At(e) == '.' && At(e + 1) != '.') {
            if (!IsDigit(At(e + 1))) return error();
            ++e;
            while (e < n && IsDigit(text_[e])) ++e;
        }
        if (At(e) == 'e' || At(e) == 'E') {
            ++e;
            if (At(e) == '+' || At(e) == '-') ++e;
            if (!IsDigit(At(e))) return error();
            while (e < n && IsDigit(text_[e])) ++e;
        }
        t.kind = Number;
        t.end = e;
        return t;
    }
    switch (c) {
    case '#': return At(pos + 1) == '#' ? single(HashHash, 2) : single(Hash, 1);
    case '(': return single(OpenParen, 1);
    case ')': return single(CloseParen, 1);
    case ',': return single(Comma, 1);
    case '{': return single(OpenBrace, 1);
    case '}': return single(CloseBrace, 1);
    case '.':
        if (At(pos + 1) == '.') return At(pos + 2) == '.' ? single(Ellipsis, 3) : single(DotDot, 2);
        return single(Dot, 1);
    case '"':
    case '\'': {
        size_t e = pos + 1;
        while (e < n && text_[e] != c) e += text_[e] == '\\' ? 2 : 1;
        if (e >= n) return error();
        t.kind = c == '"' ? DoubleQuoted : SingleQuoted;
        t.end = e + 1;
        return t;
    }
    case '[':
        if (At(pos + 1) == '[') {
            size_t e = ScanLongBracket(pos);
            if (e == std::string_view::npos) return error();
            t.kind = LongString;
            t.end = e;
            return t;
        }
        return single(Other, 1);
    case '=': return At(pos + 1) == '=' ? single(Equal, 2) : single(Other, 1);
    case '~': return At(pos + 1) == '=' ? single(NotEqual, 2) : single(Other, 1);
    case '<': return At(pos + 1) == '=' ? single(LessEqual, 2) : single(Less, 1);
    case '>': return At(pos + 1) == '=' ? single(GreaterEqual, 2) : single(Greater, 1);
    default: return single(Other, 1);
    }
}

}  // namespace ZelvEngine
