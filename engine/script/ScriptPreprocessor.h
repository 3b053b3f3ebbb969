#pragma once
// ScriptPreprocessor: the line-oriented macro preprocessor that every Lua script passes through
// before it is loaded. Directives are lines beginning with "#": define, undef, include, ifdef,
// ifndef, else, endif, error and warning; every other directive name is ignored (so is a Lua line
// that starts with the length operator). Its output keeps every line break of the input, so Lua's
// line numbers refer to the script as written.
//
// Besides the macros of the script itself there is one process-wide table of system macros,
// filled once by DefineSystemMacros, that every run sees and no script can replace.
//
// Results are true or false only. Each failure (and each tolerated oddity such as a redefinition)
// forms a diagnostic text that goes to the diagnostic sink when one is set, and nowhere else.

#include "engine/core/EngineString.h"
#include "engine/script/PreprocessorTokenizer.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace ZelvEngine {

// Reads one content file by its content path (for example u"\\script\\lib\\defs.lua") into bytes;
// false when there is no such file.
using ScriptFileReader = std::function<bool(const WString& path, std::string& bytes)>;

// Receives each diagnostic: the current file name, the 1-based line and the text.
using ScriptDiagnosticSink = std::function<void(const std::string& file, int line, const std::string& text)>;

struct ScriptMacro;
using ScriptMacroTable = std::map<std::string, ScriptMacro, std::less<>>;

struct ScriptMacro {
    std::string name;
    std::string body;       // replacement text, raw as written
    bool variadic = false;  // the last parameter collects the remaining arguments
    std::vector<std::string> params;
    bool objectLike = true;  // no parameter list
};

class ScriptPreprocessor {
public:
    // Includes and files are read through the engine's file manager.
    ScriptPreprocessor();
    // Includes and files are read through the given reader (tests, tools).
    explicit ScriptPreprocessor(ScriptFileReader reader);

    // Preprocesses the content file "\script\" + name ("/" taken as "\"). On success replaces
    // output; false when the file cannot be read or the script is malformed.
    bool ProcessFile(const std::string& name, std::string& output);
    // The same on a text, under the file name "[string]". The text ends at its first zero byte.
    bool ProcessString(std::string_view text, std::string& output);

    void SetDiagnosticSink(ScriptDiagnosticSink sink) { sink_ = std::move(sink); }

    // Runs the macro source through a fresh preprocessor and adds every macro it defined to the
    // system table, unless the name is already there (a system macro is never replaced).
    static void DefineSystemMacros(std::string_view source);
    static bool IsSystemMacro(const std::string& name);
    // Empties the process-wide table; for tests that need a known starting point.
    static void ResetSystemMacrosForTesting();

    // The reader used by the default constructor (the file manager's content).
    static ScriptFileReader DefaultFileReader();

    // Deepest include nesting and rescan passes that a script may use.
    static constexpr int kMaxIncludeDepth = 10;
    static constexpr int kMaxExpansionDepth = 10;
    // What the expansion passes over one block of lines may produce in all: this many bytes plus
    // four times the block's own size. Bounds the memory and time that a few bytes of
    // self-multiplying macros can cost; real scripts stay far below it.
    static constexpr size_t kExpansionBudget = size_t{8} << 20;
    // Replaces the fixed part of that budget (the fuzz target keeps it small for speed).
    void SetExpansionBudget(size_t bytes) { expansionBudget_ = bytes; }

    const ScriptMacroTable& UserMacros() const { return userMacros_; }

private:
    using Token = PreprocessorTokenizer::Token;

    void ResetRun();
    bool ReadFile(const std::string& name, std::string& text);
    bool RunMain(std::string_view text, std::string& output);
    bool HandleDirective(std::string_view directive);
    bool ParseDefinition(PreprocessorTokenizer& tok);
    bool IncludeFile(const std::string& name);
    bool CheckIncludeBlock(std::string_view block);
    bool Expand(std::string_view text, std::string& output);
    bool ExpandPass(std::string_view text, std::string& output, bool& changed, size_t budget);
    bool ExpandFunctionMacro(const ScriptMacro& macro, PreprocessorTokenizer& tok, std::string& out);
    bool Substitute(const ScriptMacro& macro, const std::vector<std::string>& args, std::string& out);
    const ScriptMacro* FindMacro(std::string_view name) const;
    void RecomputeActive();
    void PushCondition(unsigned state);
    void PopCondition();
    bool Fail(const std::string& text);
    void Note(const std::string& text);

    ScriptFileReader reader_;
    ScriptDiagnosticSink sink_;

    std::string fileName_;
    int line_ = 0;  // physical lines before the current line of the current file
    int includeDepth_ = 0;
    std::vector<std::string> savedFileNames_;
    std::vector<int> savedLines_;

    bool active_ = true;
    unsigned condState_ = 0;  // bit 0: this branch is skipped; bit 1: "#else" seen
    std::vector<unsigned> condStack_;
    size_t skippedInStack_ = 0;  // states on the stack whose skip bit is set

    ScriptMacroTable userMacros_;
    size_t expansionBudget_ = kExpansionBudget;
};

}  // namespace ZelvEngine
