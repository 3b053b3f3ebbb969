/*
 * Checks the script preprocessor as text in, text out: macros, includes, conditionals, comments,
 * line numbers and limits. Many inputs go through Preprocess, which runs a fresh preprocessor over
 * in-memory files and returns success, output and diagnostics; tests of state between runs or of
 * file names drive ScriptPreprocessor directly. System macros are shared by all instances, so the
 * fixture resets them around each test. A rule behind the expected texts is that every line break
 * of the top-level input survives, which keeps script line numbers right.
 */
#include "engine/script/ScriptPreprocessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace ZelvEngine;

namespace {

// Each macro expands to a single line, so a class declaration keeps its line count. _clMember
// ignores its argument: function _clMember(Foo):Go() becomes function __type._methods:Go(), which
// puts the method into the table that _clType set up.
const char* kSystemMacroSource =
    "#define _clType(x) local __type = {}; __type._type = #x; __type._parents = {}; __type._methods = {}\n"
    "#define _clParent(x) table.insert(__type._parents, #x)\n"
    "#define _clMember(x) __type._methods\n"
    "#define _clEnd() BuildType(__type); __type = nil\n";

// Keys are the full paths the reader is asked for, with the script folder and backslashes, so an
// include of sub/a.lua is found as \script\sub\a.lua. There is no entry for missing.lua, which
// makes a read of it fail.
std::map<std::u16string, std::string> FakeFiles() {
    return {
        {u"\\script\\defs.lua", "-- macros only\n#define K 5\n--[[ block\n]]\n\n"},
        {u"\\script\\sub\\a.lua", "#define SUB 1\n"},
        {u"\\script\\guarded.lua", "#ifndef GUARD\n#define GUARD\n#define G 7\n#endif\n"},
        {u"\\script\\plain.lua", "#define P 1\nx = 1\n"},
        {u"\\script\\self.lua", "#include \"self.lua\"\n"},
        {u"\\script\\bad.lua", "--[[ open\n"},
        {u"\\script\\opens.lua", "#ifdef NOPE\n"},
        {u"\\script\\main.lua", "-- main\nreturn __FILE__, __LINE__, K\n"},
    };
}

// The map sits behind a shared pointer, so copies of the returned reader use one set of files,
// which lives as long as the last of them.
ScriptFileReader FakeReader() {
    auto files = std::make_shared<std::map<std::u16string, std::string>>(FakeFiles());
    return [files](const WString& path, std::string& bytes) {
        auto it = files->find(path);
        if (it == files->end()) return false;
        bytes = it->second;
        return true;
    };
}

// Diagnostics stand in the order they were reported. After a failed run output is still empty,
// because such a run does not write to it.
struct Result {
    bool ok = false;
    std::string output;
    std::vector<std::string> diagnostics;
};

// Builds a new preprocessor for each call, so user macros from one table row can't reach the next.
Result Preprocess(std::string_view input, ScriptFileReader reader = FakeReader()) {
    ScriptPreprocessor pre(std::move(reader));
    Result r;
    // The sink writes to r by reference, which holds because pre does not outlive this call. File
    // name and line are dropped, so tests see the message text only.
    pre.SetDiagnosticSink(
        [&](const std::string&, int, const std::string& text) { r.diagnostics.push_back(text); });
    r.ok = pre.ProcessString(input, r.output);
    return r;
}

class PreprocessorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The reset comes first because DefineSystemMacros does not replace a name that is already
        // there: a leftover _clEnd would win over the one in kSystemMacroSource.
        ScriptPreprocessor::ResetSystemMacrosForTesting();
        ScriptPreprocessor::DefineSystemMacros(kSystemMacroSource);
    }
    void TearDown() override { ScriptPreprocessor::ResetSystemMacrosForTesting(); }
};

struct OutputCase {
    const char* name;
    const char* input;
    const char* expected;
};

TEST_F(PreprocessorTest, ProducesExpectedText) {
    const OutputCase cases[] = {
        {"plain text keeps its lines, loses indentation", "a = 1\n\n  b = 2", "a = 1\n\nb = 2\n"},
        {"object-like macro", "#define A 1\nx = A\n", "\nx = 1\n"},
        {"empty object-like macro", "#define A\nx = A\n", "\nx =\n"},
        {"blank before ( makes an object-like macro", "#define F (a)\nx = F\n", "\nx = (a)\n"},
        {"function-like macro", "#define G(a) a+1\nx = G(2)\n", "\nx = 2+1\n"},
        {"body ends before a line comment", "#define A 1   -- one\nx = A\n", "\nx = 1\n"},
        {"macro without parameters", "#define E() 7\nE()\n", "\n7\n"},
        {"variadic, no rest", "#define F(a, #rest) g(a, rest)\nF(1)\n", "\ng(1 )\n"},
        {"variadic, rest joined", "#define F(a, #rest) g(a, rest)\nF(1,2,3)\n", "\ng(1, 2,3)\n"},
        {"variadic, rest with blanks", "#define F(a, #rest) g(a, rest)\nF(1, 2 , 3 )\n", "\ng(1, 2,3)\n"},
        {"trailing comma drops an argument", "#define F(a) [a]\nF(x,)\n", "\n[x]\n"},
        {"lone comma gives one empty argument", "#define F(a) [a]\nF(,)\n", "\n[]\n"},
        {"nested brackets in arguments", "#define F(a, b) a|b\nF(f(1,2), {3,4})\n", "\nf(1,2)|{3,4}\n"},
        {"square brackets are not tracked", "#define F(a, b) a|b\nF(t[1,2])\n", "\nt[1|2]\n"},
        {"stringising", "#define S(x) #x\ny = S(a b)\n", "\ny = \"a b\"\n"},
        {"token pasting", "#define P(a, b) a ## b\nP(x, y)\n", "\nxy\n"},
        {"rescan expands macros in bodies", "#define A B\n#define B 2\nA\n", "\n\n2\n"},
        {"rescan expands macros in arguments", "#define F(a) (a)\n#define B 2\nF(B)\n", "\n\n(2)\n"},
        {"no expansion in strings and comments", "#define A 1\ns = \"A\" .. 'A' .. [[A]] -- A\n",
         "\ns = \"A\" .. 'A' .. [[A]] \n"},
        {"block comment keeps its line breaks", "a--[[c\nd]]b\n", "a\nb\n"},
        {"inline block comment", "a--[[c]]b\n", "ab\n"},
        {"block comment after a blank", "a --[[c]] b\n", "a  b\n"},
        {"nested long string", "s = [[a[[b]]c]]\n", "s = [[a[[b]]c]]\n"},
        {"__LINE__ and __FILE__", "\n\nx = __LINE__ .. __FILE__\n", "\n\nx = 3 .. \"[string]\"\n"},
        {"__LINE__ after a directive", "#define A 1\n\nn = __LINE__\n", "\n\nn = 3\n"},
        {"__LINE__ after a multi-line long string", "s = [[a\nb]]\nn = __LINE__\n", "s = [[a\nb]]\nn = 3\n"},
        {"__LINE__ after a multi-line block comment", "--[[a\nb]] n = __LINE__\n", "\n n = 2\n"},
        {"call spanning lines keeps the line count", "#define F(a, b) a+b\nF(1,\n2)\nx = __LINE__\n",
         "\n1+ 2\n\nx = 4\n"},
        {"long string argument across lines", "#define I(x) x\ny = I([[a\nb]])\nz = __LINE__\n",
         "\ny = [[a b]]\n\nz = 4\n"},
        {"Lua length operator at line start is an ignored directive", "n = 1 +\n  #t\nm = #t\n",
         "n = 1 +\n\nm = #t\n"},
        {"other directive names are ignored", "#if A\nx\n#pragma once\n", "\nx\n\n"},
        {"joined lines", "x = 1 + \\\n 2\ny\n", "x = 1 +  2\n\ny\n"},
        {"joined lines with blanks after the backslash", "x = \\  \t\n2\n", "x = 2\n\n"},
        {"backslash before other characters stays", "s = \"a\\\"b\\\\\"\n", "s = \"a\\\"b\\\\\"\n"},
        {"backslash at the end is dropped", "x\\", "x\n"},
        {"line ends: CR, LF, CRLF", "a\r\nb\rc\n", "a\nb\nc\n"},
        {"number followed by ..", "s = 1 ..2\nt = 1..2\n", "s = 1 ..2\nt = 1..2\n"},
        {"numbers with fraction and exponent", "x = 1.5e+3 + 2E4\n", "x = 1.5e+3 + 2E4\n"},
        {"ifdef taken", "#define A\n#ifdef A\nyes\n#else\nno\n#endif\n", "\n\nyes\n\n\n\n"},
        {"ifdef skipped", "#ifdef A\nyes\n#else\nno\n#endif\n", "\n\n\nno\n\n"},
        {"ifndef", "#ifndef A\nyes\n#endif\n#define A\n#ifndef A\nno\n#endif\n", "\nyes\n\n\n\n\n\n"},
        {"nested conditional inside a skipped branch",
         "#ifdef X\n#ifdef Y\n#else\nbad\n#endif\nbad2\n#else\ngood\n#endif\n", "\n\n\n\n\n\n\ngood\n\n"},
        {"directives in a skipped branch are not run",
         "#ifdef X\n#define A 1\n#error \"no\"\n#include \"missing.lua\"\n#endif\nA\n", "\n\n\n\n\nA\n"},
        {"undef", "#define A 1\n#undef A\nA\n", "\n\nA\n"},
        {"include defines macros", "#include \"defs.lua\"\nx = K\n", "\nx = 5\n"},
        {"include path with /", "#include \"sub/a.lua\"\nSUB\n", "\n1\n"},
        {"include guard", "#include \"guarded.lua\"\n#include \"guarded.lua\"\nG\n", "\n\n7\n"},
        {"file name and line restored after include", "#include \"defs.lua\"\n__FILE__ __LINE__\n",
         "\n\"[string]\" 2\n"},
        {"warning goes on", "#warning \"careful\"\nx\n", "\nx\n"},
        {"system macros declare a class",
         "_clType(Foo)\n_clParent(Button)\nfunction _clMember(Foo):Go() end\n_clEnd()\n",
         "local __type = {}; __type._type = \"Foo\"; __type._parents = {}; __type._methods = {}\n"
         "table.insert(__type._parents, \"Button\")\n"
         "function __type._methods:Go() end\n"
         "BuildType(__type); __type = nil\n"},
        {"a system macro keeps its meaning", "#define _clEnd() nothing\n_clEnd()\n",
         "\nBuildType(__type); __type = nil\n"},
    };
    for (const auto& c : cases) {
        Result r = Preprocess(c.input);
        // The empty check is needed because back() on an empty vector is undefined.
        EXPECT_TRUE(r.ok) << c.name << (r.diagnostics.empty() ? "" : ": " + r.diagnostics.back());
        EXPECT_EQ(r.output, c.expected) << c.name;
    }
}

// The message is a whole diagnostic text, not a fragment. Rows serve both for runs that must fail
// and for runs that report something and still succeed.
struct FailureCase {
    const char* input;
    const char* message;
};

TEST_F(PreprocessorTest, FailsWithDiagnostic) {
    // Three limits end endless recursion: self.lua hits the include level, a body of one A hits
    // the macro level because it does not grow, and a body of many As hits the size limit because
    // each rescan multiplies it. Arguments are counted strictly: F() passes none to a macro with
    // one parameter and fails, though F(,) in the table above passes one empty argument. For F(a,
    // b, #c) only the rest may be absent, so F(1) fails for want of b.
    const FailureCase cases[] = {
        {"#include \"self.lua\"\n", "Maximum include level."},
        {"x = 3.\n", "Unexpected symbols."},
        {"x = 1e+\n", "Unexpected symbols."},
        {"s = \"open\n", "Unexpected symbols."},
        {"s = [[open\n", "Unexpected symbols."},
        {"--[[ open\n", "Unexpected symbols."},
        {"s = \"abc\\", "Unexpected symbols."},
        {"#include \"bad.lua\"\n", "Unexpected symbols."},
        {"#include \"plain.lua\"\n", "Plain text in includes."},
        {"#ifdef A\nx\n", "Unexpected end of file, expected #endif."},
        {"#include \"opens.lua\"\n", "Unexpected end of file, expected #endif."},
        {"#else\n", "#else without corresponding #if<...>."},
        {"#ifdef A\n#else\n#else\n#endif\n", "#else after #else."},
        {"#endif\n", "#endif without corresponding #if<...>."},
        {"#define\n", "Expected identifier."},
        {"#define 1 2\n", "Expected identifier."},
        {"#define S(x) # 1\nS(2)\n", "Expected identifier."},
        {"#define C(x) a,,b\nC(1)\n", "Expected identifier."},
        {"#define A-1\n", "Expected '(' or ' '."},
        {"#define A(x\n", "Expected ')'."},
        {"#define A(x y) x\n", "Expected ')'."},
        {"#define A(#x, y) x\n", "Expected ')'."},
        {"#define A x --[[c]]\n", "Unexpected multiline comment."},
        {"#define A \"open\n", "Unexpected symbols."},
        {"#define A A\nA\n", "Maximum macro-inside-macro level."},
        {"#define A B\n#define B A\nA\n", "Maximum macro-inside-macro level."},
        {"#define F(a) a\nF\n", "Expected '('."},
        {"#define F(a) a\nF\n(1)\n", "Expected '('."},
        {"#define F(a) a\nF(1\n", "Unexpected end of line."},
        {"#define F(a) a\nF({1)\n", "Unexpected ')'."},
        {"#define F(a) a\nF((1})\n", "Unexpected '}'."},
        {"#define F(a) a\nF(\"x)\n", "Unexpected symbols."},
        {"#define F(a, b) a\nF(1)\n", "Macro <F> used with wrong number of arguments."},
        {"#define F(a) a\nF()\n", "Macro <F> used with wrong number of arguments."},
        {"#define F(a, b, #c) a\nF(1)\n", "Macro <F> used with wrong number of arguments."},
        {"#error \"stop here\"\nx\n", "stop here"},
        {"#include \"missing.lua\"\n", "Can not read include file 'missing.lua'."},
        {"#define A A A A A A A A A A A A A A A A A A A A\nA\n", "Macro expansion too large."},
    };
    for (const auto& c : cases) {
        Result r = Preprocess(c.input);
        EXPECT_FALSE(r.ok) << c.input;
        // ASSERT leaves the test here, since back() below needs at least one entry.
        ASSERT_FALSE(r.diagnostics.empty()) << c.input;
        EXPECT_EQ(r.diagnostics.back(), c.message) << c.input;
    }
}

// The caller's string must survive both kinds of failure: an error in the text and a file that
// can't be read.
TEST_F(PreprocessorTest, FailedRunLeavesOutputUntouched) {
    ScriptPreprocessor pre(FakeReader());
    std::string out = "before";
    EXPECT_FALSE(pre.ProcessString("#endif\n", out));
    EXPECT_EQ(out, "before");
    EXPECT_FALSE(pre.ProcessFile("missing.lua", out));
    EXPECT_EQ(out, "before");
}

// Each row reports exactly one diagnostic and the run still succeeds.
TEST_F(PreprocessorTest, ToleratedConditionsFormDiagnostics) {
    const FailureCase cases[] = {
        {"#warning \"careful\"\n", "careful"},
        {"#define A 1\n#define A 2\n", "Macro 'A' redefinition."},
        {"#undef B\n", "Macro 'B' not defined, #undef ignored."},
        {"#undef _clEnd\n", "System macro '_clEnd' can not be undefined."},
        {"#define _clEnd 1\n", "System macro '_clEnd' can not be redefined."},
    };
    for (const auto& c : cases) {
        Result r = Preprocess(c.input);
        EXPECT_TRUE(r.ok) << c.input;
        ASSERT_EQ(r.diagnostics.size(), 1u) << c.input;
        EXPECT_EQ(r.diagnostics[0], c.message) << c.input;
    }
    // For a user macro the later definition wins, so A gives 2 after the two empty lines of the
    // directives; a system macro keeps its first meaning.
    Result redefined = Preprocess("#define A 1\n#define A 2\nA\n");
    EXPECT_EQ(redefined.output, "\n\n2\n");
}

TEST_F(PreprocessorTest, LargeScriptsFitTheExpansionBudget) {
    // A block of over a megabyte whose macros nest a few levels still expands.
    std::string script = "#define C(x) {x, x}\n#define B(x) C(x)\n#define A B(1)\n";
    // Each line is 23 bytes, 1.15 million in all. A becomes B(1), then C(1), then {1, 1}. The # in
    // t[#t + 1] is no directive, as it is not the first character on its line.
    for (int i = 0; i < 50000; ++i) script += "t[#t + 1] = A -- entry\n";
    Result r = Preprocess(script);
    ASSERT_TRUE(r.ok) << (r.diagnostics.empty() ? "" : r.diagnostics.back());
    // Three #define lines and 50000 entries.
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 50003);
    // Position 3 skips the empty lines left by the directives, and 18 characters cover the first
    // entry up to its closing brace.
    EXPECT_EQ(r.output.substr(3, 18), "t[#t + 1] = {1, 1}");
}

TEST_F(PreprocessorTest, DeepConditionalNesting) {
    // Nesting costs the same at every depth.
    std::string script;
    // Both conditions hold, as NONE is undefined and _clEnd is a system macro, so all 20000 levels
    // are taken and inner is reached.
    for (int i = 0; i < 20000; ++i) script += i % 2 ? "#ifdef _clEnd\n" : "#ifndef NONE\n";
    // This #else belongs to the innermost conditional; it and the skipped line give the two empty
    // lines after inner.
    script += "inner\n#else\nskipped\n";
    for (int i = 0; i < 20000; ++i) script += "#endif\n";
    script += "after\n";
    Result r = Preprocess(script);
    ASSERT_TRUE(r.ok);
    // Compared as booleans: a failing diff of texts this long would be huge.
    EXPECT_TRUE(r.output == std::string(20000, '\n') + "inner\n\n\n" + std::string(20000, '\n') + "after\n");
    // Now the outermost condition fails and everything inside gives line breaks only: 1 for
    // #ifdef, 20000 openings, 3 middle lines, 20000 #endif, 1 for after and 1 for the closing
    // #endif make 40006.
    Result skipped = Preprocess("#ifdef NONE\n" + script + "#endif\nlast\n");
    ASSERT_TRUE(skipped.ok);
    EXPECT_TRUE(skipped.output == std::string(40006, '\n') + "last\n");
}

TEST_F(PreprocessorTest, IncludeDepthIsBounded) {
    // n<k>.lua includes n<k+1>.lua up to n<last>.lua.
    auto chain = [](int last) {
        // last is captured by value because the returned reader outlives the call to chain.
        return [last](const WString& path, std::string& bytes) {
            const std::string p = WideToNarrow(path);
            // The folder name has no n in it, so the first n found starts the file name, and stoi
            // stops at the dot: n7.lua gives 7.
            const int k = std::stoi(p.substr(p.find('n') + 1));
            bytes = k < last ? "#include \"n" + std::to_string(k + 1) + ".lua\"\n" : "#define DEEP 1\n";
            return true;
        };
    };
    // n10.lua is the tenth file deep and still allowed, while chain(11) needs one more and fails.
    // DEEP, defined at the bottom, is visible in the top-level text, and the whole chain costs one
    // line break.
    Result ten = Preprocess("#include \"n1.lua\"\nDEEP\n", chain(10));
    EXPECT_TRUE(ten.ok);
    EXPECT_EQ(ten.output, "\n1\n");
    Result eleven = Preprocess("#include \"n1.lua\"\nDEEP\n", chain(11));
    EXPECT_FALSE(eleven.ok);
    ASSERT_FALSE(eleven.diagnostics.empty());
    EXPECT_EQ(eleven.diagnostics.back(), "Maximum include level.");
}

TEST_F(PreprocessorTest, ProcessFileReadsUnderScriptFolder) {
    ScriptPreprocessor pre(FakeReader());
    std::string out;
    // The file is looked up in the script folder, but __FILE__ gives the name as passed. The
    // comment on the first line leaves its line break, hence __LINE__ is 2, and K stays as it is
    // because nothing here includes defs.lua.
    ASSERT_TRUE(pre.ProcessFile("main.lua", out));
    EXPECT_EQ(out, "\nreturn \"main.lua\", 2, K\n");

    std::vector<WString> asked;
    // Records each path asked for, to show that one read is made, with the folder in front and
    // slashes turned into backslashes.
    ScriptPreprocessor spy([&](const WString& path, std::string& bytes) {
        asked.push_back(path);
        bytes = "x";
        return true;
    });
    ASSERT_TRUE(spy.ProcessFile("ui/menu.lua", out));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], u"\\script\\ui\\menu.lua");
}

TEST_F(PreprocessorTest, TextEndsAtFirstZeroByte) {
    // The length is given because a plain C string would end at the zero byte. 18 takes in the
    // #error after it, which would fail the run if it were read.
    Result r = Preprocess(std::string_view("a = 1\n\0#error \"x\"\n", 18));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.output, "a = 1\n");

    ScriptPreprocessor pre([](const WString&, std::string& bytes) {
        // The same for text from a file: 5 characters, the zero byte and 8 more make 14.
        bytes = std::string("b = 2\0garbage(", 14);
        return true;
    });
    std::string out;
    ASSERT_TRUE(pre.ProcessFile("z.lua", out));
    EXPECT_EQ(out, "b = 2\n");
}

TEST_F(PreprocessorTest, UserMacrosDoNotOutliveARun) {
    ScriptPreprocessor pre(FakeReader());
    std::string out;
    // One instance does several runs. A from the first is gone in the second, so the #ifdef is
    // skipped and the last A stays plain text. Each run replaces the output and does not append to
    // it.
    ASSERT_TRUE(pre.ProcessString("#define A 1\n", out));
    ASSERT_TRUE(pre.ProcessString("#ifdef A\nyes\n#endif\nA\n", out));
    EXPECT_EQ(out, "\n\n\nA\n");
    EXPECT_TRUE(pre.UserMacros().empty());
    // System macros are seen by every run.
    ASSERT_TRUE(pre.ProcessString("#ifdef _clEnd\nyes\n#endif\n", out));
    EXPECT_EQ(out, "\nyes\n\n");
}

TEST_F(PreprocessorTest, SystemMacrosAreNeverReplaced) {
    // _clEnd exists from SetUp and keeps that meaning, while EXTRA is new and gets added: a name
    // already taken does not stop the rest of the source.
    ScriptPreprocessor::DefineSystemMacros("#define _clEnd() replaced\n#define EXTRA 9\n");
    EXPECT_TRUE(ScriptPreprocessor::IsSystemMacro("EXTRA"));
    Result r = Preprocess("_clEnd() EXTRA\n");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.output, "BuildType(__type); __type = nil 9\n");
}

TEST_F(PreprocessorTest, OutputKeepsEveryLineBreak) {
    // These 13 lines mix the constructs that join, drop or skip lines, so a slip in any one of
    // them shifts the count at the end.
    const char* script =
        "#define F(a, b) a + \\\n"
        "   b\n"
        "--[[ header\n"
        "   comment ]]\n"
        "#ifdef MISSING\n"
        "skipped()\n"
        "#endif\n"
        "local s = [[one\n"
        "two]]\n"
        "x = F(1,\n"
        "      2) -- sum\n"
        "#include \"defs.lua\"\n"
        "y = __LINE__\n";
    Result r = Preprocess(script);
    ASSERT_TRUE(r.ok);
    // One line break for each input line, which is also why __LINE__ on the last one must give 13.
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 13);
    EXPECT_NE(r.output.find("y = 13\n"), std::string::npos) << r.output;
    // The five blanks are one before the backslash and three of indentation in the joined macro
    // body, plus one that replaces the line break and indentation inside the call.
    EXPECT_NE(r.output.find("x = 1 +     2\n"), std::string::npos) << r.output;
}

}  // namespace
