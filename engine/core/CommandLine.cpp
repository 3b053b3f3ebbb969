#include "engine/core/CommandLine.h"
#include "engine/core/StringUtil.h"

#include <utility>

namespace ZelvEngine {

namespace {

struct CommandLineState {
    WString raw;
    CommandLine::Words words;
};

// Built on first use (thread-safe local static) and destroyed at process exit.
CommandLineState& State() {
    static CommandLineState state;
    return state;
}

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f';
}

using StringUtil::EqualsNoCase;

void AppendQuoted(WString& out, WStringView arg) {
    bool needsQuotes = arg.empty();
    for (char16_t c : arg) {
        if (c == u' ' || c == u'\t' || c == u'"') {
            needsQuotes = true;
            break;
        }
    }
    if (!needsQuotes) {
        out.append(arg);
        return;
    }
    out.push_back(u'"');
    size_t backslashes = 0;
    for (char16_t c : arg) {
        if (c == u'\\') {
            ++backslashes;
            continue;
        }
        if (c == u'"') {
            // Backslashes before a quote are doubled, and the quote itself is escaped.
            out.append(backslashes * 2 + 1, u'\\');
        } else {
            out.append(backslashes, u'\\');
        }
        backslashes = 0;
        out.push_back(c);
    }
    // Trailing backslashes would escape the closing quote.
    out.append(backslashes * 2, u'\\');
    out.push_back(u'"');
}

}  // namespace

const CommandLine::Words& CommandLine::Instance() { return State().words; }

bool CommandLine::Has(WStringView word) { return Contains(Instance(), word); }

void CommandLine::SetRaw(WString raw) {
    CommandLineState& state = State();
    state.words = Split(raw);
    state.raw = std::move(raw);
}

const WString& CommandLine::Raw() { return State().raw; }

CommandLine::Words CommandLine::Split(WStringView raw) {
    WStringView text = raw;
    const size_t lua = text.find(u"-lua");
    if (lua != WStringView::npos) text = text.substr(0, lua);

    Words words;
    const size_t n = text.size();
    size_t pos = 0;
    bool stop = false;
    do {
        WString word;
        bool inQuotes = false;
        while (pos < n) {
            const char16_t c = text[pos];
            if (c == u'"') {
                inQuotes = !inQuotes;
                word.push_back(c);
                ++pos;
                continue;
            }
            if (!inQuotes && c == u'/' && pos + 1 < n && text[pos + 1] == u'/') {
                stop = true;
                break;
            }
            if (!inQuotes && IsBlank(c)) {
                while (pos < n && IsBlank(text[pos])) ++pos;
                break;
            }
            word.push_back(c);
            ++pos;
        }
        if (!word.empty() && word.front() == u'"') word.erase(0, 1);
        if (!word.empty() && word.back() == u'"') word.pop_back();
        words.push_back(std::move(word));
    } while (!stop && pos < n);

    if (!words.empty()) words.erase(words.begin());
    return words;
}

bool CommandLine::Contains(const Words& words, WStringView word) {
    for (const WString& w : words) {
        if (EqualsNoCase(w, word)) return true;
    }
    return false;
}

WString CommandLine::BuildRaw(int argc, const char* const* argv, bool skipProgram) {
    WString out;
    bool first = true;
    for (int i = skipProgram ? 1 : 0; i < argc; ++i) {
        if (!argv[i]) continue;
        if (!first) out.push_back(u' ');
        first = false;
        AppendQuoted(out, NarrowToWide(argv[i]));
    }
    return out;
}

}  // namespace ZelvEngine
