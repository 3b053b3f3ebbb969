#pragma once
// Lua-aware tokenizer of the script preprocessor. It knows strings, long strings and comments
// so that the preprocessor never expands inside them. Works on a borrowed text view; the end of
// the view stands for the terminating zero byte.

#include <cstddef>
#include <string>
#include <string_view>

namespace ZelvEngine {

class PreprocessorTokenizer {
public:
    enum Kind : int {
        Error = 1,         // unterminated string/long string/block comment, bad number
        End = 2,           // end of text
        LineBreak = 3,     // "\n"
        LineComment = 4,   // "--" up to, not including, the line break
        BlockComment = 5,  // "--[[" ... "]]", nested
        Identifier = 6,
        Hash = 7,
        HashHash = 8,
        OpenParen = 9,
        CloseParen = 10,
        Comma = 11,
        OpenBrace = 12,
        CloseBrace = 13,
        Other = 14,  // any other single character
        Dot = 16,
        DotDot = 17,
        Ellipsis = 18,
        DoubleQuoted = 19,
        SingleQuoted = 20,
        LongString = 21,  // "[[" ... "]]", nested
        Number = 22,
        Equal = 23,
        NotEqual = 24,
        Less = 25,
        LessEqual = 26,
        Greater = 27,
        GreaterEqual = 28,
    };

    // Offsets into the source text. rawStart is before the token's leading spaces and tabs.
    struct Token {
        int kind = End;
        size_t rawStart = 0;
        size_t start = 0;
        size_t end = 0;
    };

    PreprocessorTokenizer() = default;
    explicit PreprocessorTokenizer(std::string_view text) : text_(text) {}

    void Reset(std::string_view text) {
        text_ = text;
        cursor_ = 0;
    }

    // Scans the next token and advances past it.
    Token Next();
    // The next token without advancing.
    Token Peek() const { return Scan(cursor_); }
    // The next token's text when it is an identifier (then consumed), else empty.
    std::string_view ReadIdentifier();
    // The text between the quotes when the next token is a quoted string (then consumed), else
    // empty. Escapes are not decoded.
    std::string_view ReadStringLiteral();

    std::string_view Text(const Token& t) const { return text_.substr(t.start, t.end - t.start); }
    std::string_view LeadingWhitespace(const Token& t) const {
        return text_.substr(t.rawStart, t.start - t.rawStart);
    }
    std::string_view Source() const { return text_; }
    size_t Cursor() const { return cursor_; }

    // Line breaks inside the token's text (strings, long strings and block comments may span lines).
    size_t LineBreaksIn(const Token& t) const;

    // Appends the token as it goes to the output: with its leading whitespace, except that a line
    // comment becomes nothing (one space when it had leading whitespace) and a block comment one
    // space when it had leading whitespace, followed by its line breaks.
    void AppendToken(const Token& t, std::string& out) const;

private:
    Token Scan(size_t pos) const;
    // Scans a nested "[[" ... "]]" starting at pos (at the first "["); returns the end offset,
    // or npos when unterminated.
    size_t ScanLongBracket(size_t pos) const;
    char At(size_t i) const { return i < text_.size() ? text_[i] : '\0'; }

    std::string_view text_;
    size_t cursor_ = 0;
};

}  // namespace ZelvEngine
