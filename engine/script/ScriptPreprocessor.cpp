#include "engine/script/ScriptPreprocessor.h"

#include "engine/files/FileManager.h"

#include <algorithm>
#include <utility>

namespace ZelvEngine {

namespace {

using Tok = PreprocessorTokenizer;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

ScriptMacroTable& SystemMacros() {
    static ScriptMacroTable* table = new ScriptMacroTable();  // lives until the process ends
    return *table;
}

// One logical line from the cursor. lines = physical lines used (0 at the end of the text),
// directive = the line began with "#" (text is then what follows it and its blanks).
struct LogicalLine {
    int lines = 0;
    bool directive = false;
    std::string text;
};

LogicalLine ReadLogicalLine(std::string_view src, size_t& pos) {
    LogicalLine line;
    const size_t n = src.size();
    while (pos < n && IsBlank(src[pos])) ++pos;
    if (pos >= n) return line;
    if (src[pos] == '#') {
        line.directive = true;
        ++pos;
        while (pos < n && IsBlank(src[pos])) ++pos;
    }
    line.lines = 1;
    while (pos < n) {
        const char c = src[pos];
        if (c == '\n' || c == '\r') {
            pos += (c == '\r' && pos + 1 < n && src[pos + 1] == '\n') ? 2 : 1;
            return line;
        }
        if (c == '\\') {
            size_t q = pos + 1;
            while (q < n && IsBlank(src[q])) ++q;
            if (q < n && (src[q] == '\n' || src[q] == '\r')) {
                // Joined line: the backslash, the blanks and the line end go.
                q += (src[q] == '\r' && q + 1 < n && src[q + 1] == '\n') ? 2 : 1;
                pos = q;
                ++line.lines;
                continue;
            }
            if (pos + 1 >= n) {  // a backslash before the end of the text is dropped
                ++pos;
                continue;
            }
            line.text += c;
            line.text += src[pos + 1];
            pos += 2;
            continue;
        }
        line.text += c;
        ++pos;
    }
    return line;
}

bool IsCommentOrBreak(int kind) {
    return kind == Tok::LineBreak || kind == Tok::LineComment || kind == Tok::BlockComment;
}

}  // namespace

ScriptPreprocessor::ScriptPreprocessor() : reader_(DefaultFileReader()) {}

ScriptPreprocessor::ScriptPreprocessor(ScriptFileReader reader) : reader_(std::move(reader)) {}

ScriptFileReader ScriptPreprocessor::DefaultFileReader() {
    return [](const WString& path, std::string& bytes) {
        FileManager* files = FileManager::Get();
        if (!files) return false;
        FileSource file = files->Open(path);
        if (file.IsEmpty()) return false;
        bytes.assign(reinterpret_cast<const char*>(file.Data()), file.Size());
        return true;
    };
}

void ScriptPreprocessor::ResetRun() {
    userMacros_.clear();
    condStack_.clear();
    condState_ = 0;
    skippedInStack_ = 0;
    active_ = true;
    includeDepth_ = 0;
    savedFileNames_.clear();
    savedLines_.clear();
    line_ = 0;
}

bool ScriptPreprocessor::Fail(const std::string& text) {
    Note(text);
    return false;
}

void ScriptPreprocessor::Note(const std::string& text) {
    if (sink_) sink_(fileName_, line_ + 1, text);
}

bool ScriptPreprocessor::ReadFile(const std::string& name, std::string& text) {
    std::string path = "\\script\\" + name;
    std::replace(path.begin(), path.end(), '/', '\\');
    text.clear();
    if (!reader_ || !reader_(NarrowToWide(path), text)) return false;
    // The script ends at its first zero byte.
    if (size_t z = text.find('\0'); z != std::string::npos) text.resize(z);
    return true;
}

bool ScriptPreprocessor::ProcessFile(const std::string& name, std::string& output) {
    ResetRun();
    fileName_ = name;
    std::string text;
    if (!ReadFile(name, text)) return Fail("Can not read file.");
    std::string result;
    if (!RunMain(text, result)) return false;
    output = std::move(result);
    return true;
}

bool ScriptPreprocessor::ProcessString(std::string_view text, std::string& output) {
    ResetRun();
    fileName_ = "[string]";
    if (size_t z = text.find('\0'); z != std::string_view::npos) text = text.substr(0, z);
    std::string result;
    if (!RunMain(text, result)) return false;
    output = std::move(result);
    return true;
}

void ScriptPreprocessor::DefineSystemMacros(std::string_view source) {
    ScriptPreprocessor pre(ScriptFileReader{});
    std::string ignored;
    pre.ProcessString(source, ignored);
    for (auto& [name, macro] : pre.userMacros_) SystemMacros().emplace(name, macro);
}

bool ScriptPreprocessor::IsSystemMacro(const std::string& name) { return SystemMacros().count(name) != 0; }

void ScriptPreprocessor::ResetSystemMacrosForTesting() { SystemMacros().clear(); }

const ScriptMacro* ScriptPreprocessor::FindMacro(std::string_view name) const {
    const auto& sys = SystemMacros();
    if (auto it = sys.find(name); it != sys.end()) return &it->second;
    if (auto it = userMacros_.find(name); it != userMacros_.end()) return &it->second;
    return nullptr;
}

void ScriptPreprocessor::RecomputeActive() { active_ = (condState_ & 1u) == 0 && skippedInStack_ == 0; }

void ScriptPreprocessor::PushCondition(unsigned state) {
    condStack_.push_back(condState_);
    if (condState_ & 1u) ++skippedInStack_;
    condState_ = state;
}

void ScriptPreprocessor::PopCondition() {
    condState_ = condStack_.back();
    condStack_.pop_back();
    if (condState_ & 1u) --skippedInStack_;
}

bool ScriptPreprocessor::RunMain(std::string_view text, std::string& output) {
    if (includeDepth_ > kMaxIncludeDepth) return Fail("Maximum include level.");
    output.clear();
    size_t pos = 0;
    line_ = 0;
    std::string block;
    for (;;) {
        block.clear();
        const int blockStart = line_;
        LogicalLine ll;
        for (;;) {
            ll = ReadLogicalLine(text, pos);
            if (ll.lines == 0 || ll.directive) break;
            if (active_ || includeDepth_ > 0) block += ll.text;
            block.append(static_cast<size_t>(ll.lines), '\n');
            line_ += ll.lines;
        }
        if (!block.empty()) {
            if (includeDepth_ == 0) {
                const int blockEnd = line_;
                line_ = blockStart;
                if (!Expand(block, output)) return false;
                line_ = blockEnd;
            } else if (!CheckIncludeBlock(block)) {
                return false;
            }
        }
        if (ll.lines == 0) {
            if (includeDepth_ == 0 && !condStack_.empty())
                return Fail("Unexpected end of file, expected #endif.");
            return true;
        }
        if (includeDepth_ == 0) output.append(static_cast<size_t>(ll.lines), '\n');
        if (!HandleDirective(ll.text)) return false;
        line_ += ll.lines;
    }
}

bool ScriptPreprocessor::CheckIncludeBlock(std::string_view block) {
    Tok tok(block);
    for (;;) {
        Token t = tok.Next();
        if (t.kind == Tok::End) return true;
        if (t.kind == Tok::Error) return Fail("Unexpected symbols.");
        if (!IsCommentOrBreak(t.kind)) return Fail("Plain text in includes.");
    }
}

bool ScriptPreprocessor::HandleDirective(std::string_view directive) {
    Tok tok(directive);
    const std::string name(tok.ReadIdentifier());
    if (active_) {
        if (name == "define") return ParseDefinition(tok);
        if (name == "undef") {
            const std::string macro(tok.ReadIdentifier());
            if (SystemMacros().count(macro)) {
                Note("System macro '" + macro + "' can not be undefined.");
            } else if (auto it = userMacros_.find(macro); it == userMacros_.end()) {
                Note("Macro '" + macro + "' not defined, #undef ignored.");
            } else {
                userMacros_.erase(it);
            }
            return true;
        }
        if (name == "warning") {
            Note(std::string(tok.ReadStringLiteral()));
            return true;
        }
        if (name == "error") return Fail(std::string(tok.ReadStringLiteral()));
        if (name == "include") return IncludeFile(std::string(tok.ReadStringLiteral()));
    }
    if (name == "ifdef" || name == "ifndef") {
        const bool defined = FindMacro(tok.ReadIdentifier()) != nullptr;
        PushCondition((name == "ifdef" ? !defined : defined) ? 1u : 0u);
        RecomputeActive();
        return true;
    }
    if (name == "else") {
        if (condStack_.empty()) return Fail("#else without corresponding #if<...>.");
        if (condState_ & 2u) return Fail("#else after #else.");
        condState_ = (condState_ | 2u) ^ 1u;
        RecomputeActive();
        return true;
    }
    if (name == "endif") {
        if (condStack_.empty()) return Fail("#endif without corresponding #if<...>.");
        PopCondition();
        RecomputeActive();
        return true;
    }
    return true;  // any other name (a plain "if", a Lua length operator) is ignored
}

bool ScriptPreprocessor::ParseDefinition(Tok& tok) {
    ScriptMacro macro;
    macro.name = std::string(tok.ReadIdentifier());
    if (macro.name.empty()) return Fail("Expected identifier.");

    Token next = tok.Peek();
    const bool blankAfterName = next.start != next.rawStart;
    if (next.kind != Tok::End && !blankAfterName) {
        if (next.kind != Tok::OpenParen) return Fail("Expected '(' or ' '.");
        tok.Next();
        macro.objectLike = false;
        if (tok.Peek().kind == Tok::CloseParen) {
            tok.Next();
        } else {
            for (;;) {
                Token p = tok.Next();
                if (p.kind == Tok::Hash) {
                    std::string_view rest = tok.ReadIdentifier();
                    if (rest.empty()) return Fail("Expected identifier.");
                    macro.params.emplace_back(rest);
                    macro.variadic = true;
                    if (tok.Next().kind != Tok::CloseParen) return Fail("Expected ')'.");
                    break;
                }
                if (p.kind != Tok::Identifier) return Fail("Expected ')'.");
                macro.params.emplace_back(tok.Text(p));
                Token sep = tok.Next();
                if (sep.kind == Tok::CloseParen) break;
                if (sep.kind != Tok::Comma) return Fail("Expected ')'.");
            }
        }
    }

    // The body: from after the head's blanks to the first line comment or the end, trailing
    // blanks excluded.
    size_t bodyStart = std::string_view::npos;
    size_t bodyEnd = 0;
    for (;;) {
        Token t = tok.Next();
        if (t.kind == Tok::End || t.kind == Tok::LineComment) break;
        if (t.kind == Tok::BlockComment) return Fail("Unexpected multiline comment.");
        if (t.kind == Tok::Error) return Fail("Unexpected symbols.");
        if (bodyStart == std::string_view::npos) bodyStart = t.start;
        bodyEnd = t.end;
    }
    if (bodyStart != std::string_view::npos)
        macro.body = std::string(tok.Source().substr(bodyStart, bodyEnd - bodyStart));

    if (SystemMacros().count(macro.name))
        Note("System macro '" + macro.name + "' can not be redefined.");
    else if (userMacros_.count(macro.name))
        Note("Macro '" + macro.name + "' redefinition.");
    const std::string key = macro.name;
    userMacros_[key] = std::move(macro);
    return true;
}

bool ScriptPreprocessor::IncludeFile(const std::string& name) {
    ++includeDepth_;
    std::string text;
    if (!ReadFile(name, text)) return Fail("Can not read include file '" + name + "'.");
    savedFileNames_.push_back(fileName_);
    savedLines_.push_back(line_);
    fileName_ = name;
    std::string dropped;  // an included file may only define macros
    if (!RunMain(text, dropped)) return false;
    fileName_ = std::move(savedFileNames_.back());
    savedFileNames_.pop_back();
    line_ = savedLines_.back();
    savedLines_.pop_back();
    --includeDepth_;
    return true;
}

bool ScriptPreprocessor::Expand(std::string_view text, std::string& output) {
    std::string current(text);
    std::string next;
    const int startLine = line_;
    size_t budget = expansionBudget_ + 4 * text.size();
    for (int depth = 0;; ++depth) {
        if (depth > kMaxExpansionDepth) return Fail("Maximum macro-inside-macro level.");
        line_ = startLine;
        next.clear();
        bool changed = false;
        if (!ExpandPass(current, next, changed, budget)) return false;
        if (next.size() > budget) return Fail("Macro expansion too large.");
        if (!changed) break;
        budget -= next.size();
        current.swap(next);
    }
    output += next;
    return true;
}

bool ScriptPreprocessor::ExpandPass(std::string_view text, std::string& out, bool& changed, size_t budget) {
    Tok tok(text);
    for (;;) {
        if (out.size() > budget) return Fail("Macro expansion too large.");
        Token t = tok.Next();
        switch (t.kind) {
        case Tok::End: return true;
        case Tok::Error: return Fail("Unexpected symbols.");
        case Tok::LineBreak:
            out += '\n';
            ++line_;
            continue;
        case Tok::Identifier: break;
        default:
            tok.AppendToken(t, out);
            // Strings, long strings and block comments may span lines; keep __LINE__ true.
            line_ += static_cast<int>(tok.LineBreaksIn(t));
            continue;
        }
        const std::string_view name = tok.Text(t);
        if (name == "__FILE__") {
            out += tok.LeadingWhitespace(t);
            out += '"';
            out += fileName_;
            out += '"';
            continue;
        }
        if (name == "__LINE__") {
            out += tok.LeadingWhitespace(t);
            out += std::to_string(static_cast<long long>(line_) + 1);
            continue;
        }
        const ScriptMacro* macro = FindMacro(name);
        if (!macro) {
            tok.AppendToken(t, out);
            continue;
        }
        out += tok.LeadingWhitespace(t);
        changed = true;
        if (macro->objectLike) {
            out += macro->body;
        } else if (!ExpandFunctionMacro(*macro, tok, out)) {
            return false;
        }
    }
}

bool ScriptPreprocessor::ExpandFunctionMacro(const ScriptMacro& macro, Tok& tok, std::string& out) {
    Token open = tok.Next();
    if (open.kind == Tok::Error) return Fail("Unexpected symbols.");
    if (open.kind != Tok::OpenParen) return Fail("Expected '('.");

    std::vector<std::string> args;
    std::vector<int> brackets{Tok::OpenParen};
    size_t argStart = std::string_view::npos;  // start of the argument's first token
    size_t argEnd = 0;
    int spanned = 0;
    const std::string_view src = tok.Source();
    auto deliver = [&](bool always) {
        std::string arg;
        if (argStart != std::string_view::npos) arg = std::string(src.substr(argStart, argEnd - argStart));
        std::replace(arg.begin(), arg.end(), '\n', ' ');
        if (always || !arg.empty()) args.push_back(std::move(arg));
        argStart = std::string_view::npos;
    };
    for (;;) {
        Token t = tok.Next();
        if (t.kind == Tok::End) return Fail("Unexpected end of line.");
        if (t.kind == Tok::Error) return Fail("Unexpected symbols.");
        const int lb = static_cast<int>(tok.LineBreaksIn(t));
        spanned += lb;
        line_ += lb;
        if (t.kind == Tok::Comma && brackets.size() == 1) {
            deliver(true);
            continue;
        }
        if (t.kind == Tok::OpenParen || t.kind == Tok::OpenBrace) {
            brackets.push_back(t.kind);
        } else if (t.kind == Tok::CloseParen) {
            if (brackets.back() != Tok::OpenParen) return Fail("Unexpected ')'.");
            brackets.pop_back();
            if (brackets.empty()) {
                deliver(false);
                break;
            }
        } else if (t.kind == Tok::CloseBrace) {
            if (brackets.back() != Tok::OpenBrace) return Fail("Unexpected '}'.");
            brackets.pop_back();
        }
        if (argStart == std::string_view::npos) argStart = t.start;
        argEnd = t.end;
    }

    const size_t p = macro.params.size();
    const size_t a = args.size();
    if (a != p && !(macro.variadic && a + 1 >= p))
        return Fail("Macro <" + macro.name + "> used with wrong number of arguments.");
    if (macro.variadic) {
        std::string rest;
        for (size_t i = p - 1; i < a; ++i) {
            if (i != p - 1) rest += ',';
            rest += args[i];
        }
        args.resize(p - 1);
        args.push_back(std::move(rest));
    }
    if (!Substitute(macro, args, out)) return false;
    out.append(static_cast<size_t>(spanned), '\n');
    return true;
}

bool ScriptPreprocessor::Substitute(const ScriptMacro& macro, const std::vector<std::string>& args,
                                    std::string& out) {
    auto argumentOf = [&](std::string_view ident) -> const std::string* {
        for (size_t i = 0; i < macro.params.size(); ++i)
            if (macro.params[i] == ident) return &args[i];
        return nullptr;
    };
    Tok tok(macro.body);
    bool heldComma = false;
    bool glue = false;  // after "##": the next token's blanks are skipped
    for (;;) {
        Token t = tok.Next();
        if (t.kind == Tok::End) break;
        if (t.kind == Tok::Error) return Fail("Unexpected symbols.");
        if (t.kind == Tok::HashHash) {
            glue = true;
            continue;
        }
        if (t.kind == Tok::Comma) {
            if (heldComma) return Fail("Expected identifier.");
            heldComma = true;
            continue;
        }
        // What the token turns into: leading whitespace, then text, quoted when stringised.
        std::string_view ws = glue ? std::string_view() : tok.LeadingWhitespace(t);
        std::string_view text;
        std::string_view idWs;  // a stringised name's own leading whitespace
        bool quoted = false;
        if (t.kind == Tok::Identifier) {
            const std::string* arg = argumentOf(tok.Text(t));
            text = arg ? std::string_view(*arg) : tok.Text(t);
        } else if (t.kind == Tok::Hash) {
            Token id = tok.Next();
            if (id.kind != Tok::Identifier) return Fail("Expected identifier.");
            const std::string* arg = argumentOf(tok.Text(id));
            text = arg ? std::string_view(*arg) : tok.Text(id);
            idWs = tok.LeadingWhitespace(id);
            quoted = true;
        }
        const bool replaced = t.kind == Tok::Identifier || t.kind == Tok::Hash;
        glue = false;
        if (heldComma) {
            // The comma before an argument that came out empty goes with it.
            if (!(replaced && text.empty())) out += ',';
            heldComma = false;
        }
        if (!replaced) {
            if (ws.empty())
                out += tok.Text(t);
            else
                tok.AppendToken(t, out);
            continue;
        }
        out += ws;
        out += idWs;
        if (quoted) out += '"';
        out += text;
        if (quoted) out += '"';
    }
    if (heldComma) out += ',';
    return true;
}

}  // namespace ZelvEngine
