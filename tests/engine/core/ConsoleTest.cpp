/*
 * Drives the in-game console with typed lines and checks what comes out: lines in the print
 * buffer, calls to registered handlers, or text passed to the script runner. Execute finds a
 * function by its dotted name, splits the line by that function's argument count and calls its
 * handler with the name as the first word. The logger tests attach a Logger as such a handler, the
 * queue tests hold lines back until RunAll, and the exit test follows the command to a close
 * message for a real window.
 */
#include "engine/core/Console.h"

#include "engine/core/ConsoleQueue.h"
#include "engine/core/Logger.h"
#include "platform/os/NativeWindow.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

using namespace ZelvEngine;

namespace {

using Words = std::vector<WString>;

// Joins the words with bars for failure messages, so blanks kept inside an argument can be told
// from breaks between arguments.
std::string Show(const Words& words) {
    std::string s = "[";
    for (size_t i = 0; i < words.size(); ++i) s += (i ? "|" : "") + WideToNarrow(words[i]);
    return s + "]";
}

// Keeps the words of every call in order. The first word is the function name, so a call with two
// arguments is stored as three words.
struct Recorder : IConsoleHandler {
    std::vector<Words> calls;
    void OnConsoleCommand(const Words& args) override { calls.push_back(args); }
};

// A console with a few functions of its own besides the built-ins; only lines printed after
// set-up are looked at.
struct ConsoleFixture {
    Console console;
    Recorder rec;
    Words scripts;
    // Index of the first line printed after set-up, which keeps the greeting out of what Printed
    // returns.
    size_t printedBefore = 0;

    // The console is given the address of rec and the script runner captures this, so a fixture
    // has to stay where it was built; a copy would still record into the original. EXPECT is used
    // because the fatal ASSERT macros do not compile in a constructor.
    ConsoleFixture() {
        EXPECT_TRUE(console.RegisterFunction(u"rec.zero", 0, &rec));
        EXPECT_TRUE(console.RegisterFunction(u"rec.one", 1, &rec));
        EXPECT_TRUE(console.RegisterFunction(u"rec.two", 2, &rec));
        EXPECT_TRUE(console.RegisterFunction(u"deep.inner.fn", 1, &rec));
        EXPECT_TRUE(console.RegisterFunction(u"plain", 1, &rec));
        console.SetScriptRunner([this](const WString& s) { scripts.push_back(s); });
        printedBefore = console.GetPrintBuffer().size();
    }
    // Returns a copy, so the result stays as it was if the console prints more later.
    Words Printed() const {
        const Words& all = console.GetPrintBuffer();
        return Words(all.begin() + static_cast<std::ptrdiff_t>(printedBefore), all.end());
    }
};

}  // namespace

// The greeting is the first line of a new console's buffer, and other tests count it in their
// sizes. The built-ins are looked up like other functions; their handler is the console itself.
TEST(Console, GreetsAndRegistersBuiltIns) {
    Console console;
    ASSERT_EQ(console.GetPrintBuffer().size(), 1u);
    EXPECT_EQ(console.GetPrintBuffer()[0], u"Use \"?\" to print a list of registered functions");
    const struct {
        const char16_t* name;
        int32_t args;
    } builtIns[] = {{u"exit", 0}, {u"echo", 1}, {u"?", 0}};
    for (const auto& b : builtIns) {
        const Console::Function* fn = console.FindFunction(b.name);
        ASSERT_NE(fn, nullptr) << WideToNarrow(b.name);
        EXPECT_EQ(fn->argCount, b.args);
        EXPECT_EQ(fn->handler, &console);
    }
}

TEST(Console, ExecuteLines) {
    struct Case {
        const char* name;
        const char16_t* line;
        Words printed;
        std::vector<Words> calls;
        Words scripts;
    };
    // clang-format off
    const Case cases[] = {
        {"echo alone lacks its argument", u"echo",
         {u"Invalid Param Count - Function \"echo\" uses 1 parameters"}, {}, {}},
        {"echo keeps the rest of the line", u"echo  hello world", {u"hello world"}, {}, {}},
        {"surrounding blanks are trimmed", u"   echo   hi there  ", {u"hi there"}, {}, {}},
        {"format marks are plain text", u"echo %s %d %n", {u"%s %d %n"}, {}, {}},
        {"a trailing blank gives an empty argument", u"echo ", {u""}, {}, {}},
        {"empty line", u"", {}, {}, {}},
        {"blank line", u"    ", {}, {}, {}},
        {"unknown function in a known namespace", u"rec.nothing 1",
         {u"Function \"rec.nothing\" wasn't found"}, {}, {}},
        {"unknown namespace", u"nowhere.fn 1",
         {u"Couldn't find namespace for function nowhere.fn"}, {}, {}},
        {"unknown inner namespace", u"deep.outer.fn 1",
         {u"Couldn't find namespace for function deep.outer.fn"}, {}, {}},
        {"names are case-sensitive", u"Exit", {u"Function \"Exit\" wasn't found"}, {}, {}},
        {"namespace without function name", u"rec", {u"Function \"rec\" wasn't found"}, {}, {}},
        {"dots alone", u"..", {u"Function \"..\" wasn't found"}, {}, {}},
        {"two arguments, rest in the last", u"rec.two a b  c ", {}, {{u"rec.two", u"a", u"b  c"}}, {}},
        {"two arguments, one given", u"rec.two a",
         {u"Invalid Param Count - Function \"rec.two\" uses 2 parameters"}, {}, {}},
        {"runs of blanks between arguments", u"rec.two   a    b", {}, {{u"rec.two", u"a", u"b"}}, {}},
        {"no argument: the whole line is one word", u"rec.zero more words",
         {}, {{u"rec.zero more words"}}, {}},
        {"no argument, exact", u"  rec.zero  ", {}, {{u"rec.zero"}}, {}},
        {"quotes do not group words", u"rec.two \"a b\" c", {}, {{u"rec.two", u"\"a", u"b\" c"}}, {}},
        {"quotes stay in a single argument", u"plain \"x y\"", {}, {{u"plain", u"\"x y\""}}, {}},
        {"three-level name", u"deep.inner.fn v", {}, {{u"deep.inner.fn", u"v"}}, {}},
        {"a tab is not a word break", u"plain\tx", {u"Function \"plain\tx\" wasn't found"}, {}, {}},
        {"slash line goes to the script", u"/print('a.b c')", {}, {}, {u"print('a.b c')"}},
        {"slash alone", u"/", {}, {}, {u""}},
        {"slash line is not looked up", u"/echo x", {}, {}, {u"echo x"}},
        {"slash after a blank is a command word", u" /x", {u"Function \"/x\" wasn't found"}, {}, {}},
    };
    // clang-format on
    for (const Case& c : cases) {
        // A new console for each row, so calls, scripts and printed lines cannot carry over from
        // the row before.
        ConsoleFixture f;
        f.console.Execute(c.line);
        const Words printed = f.Printed();
        EXPECT_EQ(printed, c.printed) << c.name << ": " << Show(printed);
        // Fatal on a mismatch, because the loop below indexes both lists by the expected size.
        ASSERT_EQ(f.rec.calls.size(), c.calls.size()) << c.name;
        for (size_t i = 0; i < c.calls.size(); ++i)
            EXPECT_EQ(f.rec.calls[i], c.calls[i]) << c.name << ": " << Show(f.rec.calls[i]);
        EXPECT_EQ(f.scripts, c.scripts) << c.name;
    }
}

// Without a runner the line is dropped with no message; the one line in the buffer is the
// greeting.
TEST(Console, SlashLineWithoutScriptRunnerDoesNothing) {
    Console console;
    console.Execute(u"/x = 1");
    EXPECT_EQ(console.GetPrintBuffer().size(), 1u);
}

TEST(Console, RegisterFunctionRules) {
    Console console;
    // Two recorders, so that the handler found after a refused duplicate shows whose registration
    // was kept.
    Recorder a, b;
    struct Case {
        const char* name;
        const char16_t* fn;
        int32_t args;
        IConsoleHandler* handler;
        bool ok;
    };
    // The rows run in order on one console and build on each other: the duplicate rows fail
    // because "ns.fn" was registered by the row before them. Moving them up would turn the
    // expected results around.
    const Case cases[] = {
        {"empty name", u"", 1, &a, false},
        {"blank name", u"   ", 1, &a, false},
        {"null handler", u"x.y", 1, nullptr, false},
        {"empty inner part", u"a..b", 1, &a, false},
        {"empty last part", u"a.", 1, &a, false},
        {"blank last part", u"a. ", 1, &a, false},
        {"dot alone", u".", 1, &a, false},
        {"built-in taken", u"echo", 2, &a, false},
        {"new function", u"ns.fn", 1, &a, true},
        {"duplicate", u"ns.fn", 3, &b, false},
        {"duplicate with blanks around parts", u" ns . fn ", 3, &b, false},
        {"same name in another namespace", u"other.fn", 2, &b, true},
        {"negative count", u"ns.neg", -5, &a, true},
        {"deep name", u"a.b.c.d", 0, &a, true},
    };
    for (const Case& c : cases) EXPECT_EQ(console.RegisterFunction(c.fn, c.args, c.handler), c.ok) << c.name;

    const Console::Function* fn = console.FindFunction(u"ns.fn");
    ASSERT_NE(fn, nullptr);
    EXPECT_EQ(fn->handler, &a);  // the first registration stays
    EXPECT_EQ(fn->argCount, 1);
    ASSERT_NE(console.FindFunction(u"ns.neg"), nullptr);
    // A negative count is accepted but stored as 0, so -5 makes a function without arguments.
    EXPECT_EQ(console.FindFunction(u"ns.neg")->argCount, 0);
    EXPECT_EQ(console.FindFunction(u"echo")->handler, &console);
    EXPECT_EQ(console.FindFunction(u"Ns.fn"), nullptr);

    // Parts are trimmed, and so is what is typed.
    ASSERT_TRUE(console.RegisterFunction(u" sp . name ", 1, &a));
    console.Execute(u"sp.name word");
    ASSERT_EQ(a.calls.size(), 1u);
    EXPECT_EQ(a.calls[0], (Words{u"sp.name", u"word"}));
}

// The listing holds root functions first and then those one namespace deep. audio.x.hidden lies
// two levels down and is left out, although it was registered.
TEST(Console, HelpListsRootAndFirstLevelFunctions) {
    Console console;
    Recorder rec;
    ASSERT_TRUE(console.RegisterFunction(u"restart", 0, &rec));
    ASSERT_TRUE(console.RegisterFunction(u"lua.dostring", 1, &rec));
    ASSERT_TRUE(console.RegisterFunction(u"lua.dofile", 1, &rec));
    ASSERT_TRUE(console.RegisterFunction(u"audio.playsound", 1, &rec));
    ASSERT_TRUE(console.RegisterFunction(u"audio.x.hidden", 1, &rec));
    ASSERT_TRUE(console.RegisterFunction(u"Zed", 2, &rec));

    // Within a group the order is by character code, not by alphabet: "?" is 0x3F, "Z" is 0x5A and
    // "e" is 0x65, so Zed comes before echo. The audio namespace comes before lua, and the order
    // of registration plays no part.
    EXPECT_EQ(console.ListFunctions(),
              u"? ( 0 arg(s) )\n"
              u"Zed ( 2 arg(s) )\n"
              u"echo ( 1 arg(s) )\n"
              u"exit ( 0 arg(s) )\n"
              u"restart ( 0 arg(s) )\n"
              u"audio.playsound ( 1 arg(s) )\n"
              u"lua.dofile ( 1 arg(s) )\n"
              u"lua.dostring ( 1 arg(s) )\n");

    const size_t before = console.GetPrintBuffer().size();
    console.Execute(u"?");
    const Words& all = console.GetPrintBuffer();
    const Words printed(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    // The command prints the same entries as ListFunctions, but as one buffer line per function
    // and under two heading lines.
    EXPECT_EQ(printed, (Words{u"Console functions:", u"-----------------------------------",
                              u"? ( 0 arg(s) )", u"Zed ( 2 arg(s) )", u"echo ( 1 arg(s) )",
                              u"exit ( 0 arg(s) )", u"restart ( 0 arg(s) )", u"audio.playsound ( 1 arg(s) )",
                              u"lua.dofile ( 1 arg(s) )", u"lua.dostring ( 1 arg(s) )"}))
        << Show(printed);
    EXPECT_TRUE(rec.calls.empty());

    // "?" takes no argument, so anything after it is not the help command.
    const size_t afterHelp = console.GetPrintBuffer().size();
    // The lookup still finds "?", but with no arguments its handler gets "? please" as one word,
    // which is not the help command. Nothing is printed, not even a message about the count.
    console.Execute(u"? please");
    EXPECT_EQ(console.GetPrintBuffer().size(), afterHelp);
}

TEST(Console, HugeArgumentCountIsNeverSatisfied) {
    Console console;
    Recorder rec;
    // With the name included, a full call would need 2147483648 words, one more than int32_t can
    // hold. Three arguments must still end in the ordinary message, without a call.
    ASSERT_TRUE(console.RegisterFunction(u"many", std::numeric_limits<int32_t>::max(), &rec));
    console.Execute(u"many a b c");
    EXPECT_TRUE(rec.calls.empty());
    EXPECT_EQ(console.GetPrintBuffer().back(),
              u"Invalid Param Count - Function \"many\" uses 2147483647 parameters");
}

// The expected masks are what remains of a start value with all 32 bits set. Disabling fs and
// audio clears 0x200 and 0x1000 and leaves 0xFFFFEDFF; disableall followed by enabling XML and Lua
// leaves 0x8000 and 0x0400, which is 0x8400. "log.disable audio fs" passes "audio fs" as one name,
// matches no channel and changes nothing.
TEST(Console, LoggerCommandsChangeTheMask) {
    struct Case {
        const char* name;
        std::vector<const char16_t*> lines;
        uint32_t mask;
        WString filter;
        WString lastPrinted;  // empty: nothing printed
    };
    // clang-format off
    const Case cases[] = {
        {"disable engine keeps the low bits and game", {u"log.disable engine"}, 0x00004047u, u"", u""},
        {"enable in any letter case", {u"log.disableall", u"log.enable XML", u"log.enable Lua"},
         0x00008400u, u"", u""},
        {"unknown channel changes nothing", {u"log.disable nonsense"}, 0xFFFFFFFFu, u"", u""},
        {"enableall restores", {u"log.disableall", u"log.enableall"}, 0xFFFFFFFFu, u"", u""},
        {"disable two channels", {u"log.disable fs", u"log.disable  audio  "},
         ~(0x00000200u | 0x00001000u), u"", u""},
        {"the argument is the rest of the line", {u"log.disable audio fs"}, 0xFFFFFFFFu, u"", u""},
        {"filter takes the rest of the line", {u"log.filteron match  three  "}, 0xFFFFFFFFu,
         u"match  three", u""},
        {"filter off", {u"log.filteron x", u"log.filteroff"}, 0xFFFFFFFFu, u"", u""},
        {"no-argument command with more words is ignored", {u"log.disableall now"}, 0xFFFFFFFFu,
         u"", u""},
        {"missing argument", {u"log.disable"}, 0xFFFFFFFFu, u"",
         u"Invalid Param Count - Function \"log.disable\" uses 1 parameters"},
        {"unregistered log function", {u"log.flush"}, 0xFFFFFFFFu, u"",
         u"Function \"log.flush\" wasn't found"},
        {"command names are case-sensitive", {u"LOG.disableall"}, 0xFFFFFFFFu, u"",
         u"Couldn't find namespace for function LOG.disableall"},
    };
    // clang-format on
    for (const Case& c : cases) {
        // A new pair for each row, because the mask and filter live in the logger and would
        // otherwise start from the previous row's result.
        Console console;
        Logger logger;
        ASSERT_TRUE(RegisterLoggerCommands(console, logger)) << c.name;
        const size_t before = console.GetPrintBuffer().size();
        for (const char16_t* line : c.lines) console.Execute(line);
        EXPECT_EQ(logger.GetChannelMask(), c.mask) << c.name;
        EXPECT_EQ(logger.GetFilter(), c.filter) << c.name;
        const Words& printed = console.GetPrintBuffer();
        // The logger stays silent about an unknown channel or extra words, so an unchanged buffer
        // size is the check there. The rows with text are errors reported by the console itself,
        // before a handler is called.
        if (c.lastPrinted.empty())
            EXPECT_EQ(printed.size(), before) << c.name << ": " << Show(printed);
        else
            EXPECT_EQ(printed.back(), c.lastPrinted) << c.name;
    }
}

// Besides matching the logger's own command list, this shows that a second logger cannot take the
// commands over: registration reports false and "log.enable" still goes to the first one.
TEST(Console, LoggerCommandsRegisterOnce) {
    Console console;
    Logger logger;
    ASSERT_TRUE(RegisterLoggerCommands(console, logger));
    for (const Logger::Command& c : Logger::Commands()) {
        const Console::Function* fn = console.FindFunction(c.name);
        ASSERT_NE(fn, nullptr) << WideToNarrow(c.name);
        EXPECT_EQ(fn->argCount, c.argCount);
        EXPECT_EQ(fn->handler, &logger);
    }
    Logger other;
    EXPECT_FALSE(RegisterLoggerCommands(console, other));
    EXPECT_EQ(console.FindFunction(u"log.enable")->handler, &logger);
}

TEST(Console, QueueRunsLinesInOrderOncePerCall) {
    Console console;
    ConsoleQueue queue;

    // A command that queues another line while the queue is being run.
    struct Requeue : IConsoleHandler {
        // A local struct cannot use the local variables of the function around it, so the queue is
        // reached through a pointer, which has to be set before the first run.
        ConsoleQueue* queue = nullptr;
        // args[1] exists because the function is registered with one argument and the console does
        // not call a handler when an argument is missing.
        void OnConsoleCommand(const Words& args) override { queue->Append(u"echo again " + args[1]); }
    } requeue;
    requeue.queue = &queue;
    ASSERT_TRUE(console.RegisterFunction(u"requeue", 1, &requeue));

    queue.Append(u"echo one");
    queue.Append(u"requeue x");
    queue.Append(u"echo two");
    EXPECT_EQ(queue.Size(), 3u);
    // The result counts the lines taken by this call. The line added by requeue is not among them;
    // otherwise a command that queues itself would keep the loop from ending.
    EXPECT_EQ(queue.RunAll(&console), 3u);
    const Words& printed = console.GetPrintBuffer();
    // The greeting and the two echoes; requeue itself prints nothing, and its "again x" is still
    // waiting.
    ASSERT_EQ(printed.size(), 3u);
    EXPECT_EQ(printed[1], u"one");
    EXPECT_EQ(printed[2], u"two");

    // The line queued by the command waits for the next tick.
    EXPECT_EQ(queue.Size(), 1u);
    EXPECT_EQ(queue.RunAll(&console), 1u);
    EXPECT_EQ(console.GetPrintBuffer().back(), u"again x");
    EXPECT_EQ(queue.RunAll(&console), 0u);

    // Without a console the lines are dropped.
    queue.Append(u"echo lost");
    // The return value counts lines removed from the queue, not lines run, so the dropped one
    // still gives 1.
    EXPECT_EQ(queue.RunAll(nullptr), 1u);
    EXPECT_EQ(queue.Size(), 0u);
    // The greeting, "one", "two" and "again x"; "lost" did not get in.
    EXPECT_EQ(console.GetPrintBuffer().size(), 4u);
}

namespace {

// Takes every waiting message without dispatching it; counts the close requests.
int TakeCloseRequests() {
    int closes = 0;
    platform::os::Message m;
    // The limit ends the loop even if messages keep arriving. Because a message is removed but not
    // dispatched, a close request is counted without closing the window.
    for (int i = 0; i < 1000 && platform::os::PeekMessage(m, true); ++i)
        closes += m.message == platform::os::WM_CLOSE;
    return closes;
}

}  // namespace

TEST(Console, ExitPostsCloseToTheRenderWindow) {
    platform::os::WindowDesc desc;
    desc.title = "ConsoleExit";
    desc.className = desc.title + "_Render";
    // The callback returns false for every message, leaving each one unhandled by the test.
    auto window = platform::os::NativeWindow::Create(
        desc, [](const platform::os::Message&, int64_t&) { return false; });
    // A machine without a display cannot create a window, so the test is skipped there and not
    // failed.
    if (!window) GTEST_SKIP() << "no window system";
    // Clears what creating the window put in the queue, so the counts below come from the console
    // alone.
    TakeCloseRequests();

    Console console;
    console.Execute(u"exit");  // no window class given: nothing to close
    EXPECT_EQ(TakeCloseRequests(), 0);

    // A class name that belongs to no window must not fall back to the window that does exist.
    console.SetRenderWindowClass("Other_Render");
    console.Execute(u"exit");
    EXPECT_EQ(TakeCloseRequests(), 0);

    console.SetRenderWindowClass(desc.className);
    // Both lines leave the window open for different reasons: "exit now" reaches the handler as
    // one word that is not the command, and "Exit" is not found because names are case-sensitive.
    console.Execute(u"exit now");
    console.Execute(u"Exit");
    EXPECT_EQ(TakeCloseRequests(), 0);
    // Outer blanks are trimmed first, so this is the plain command and posts one request. It was
    // not dispatched, so the window is still there for the next step.
    console.Execute(u"  exit  ");
    EXPECT_EQ(TakeCloseRequests(), 1);

    // The window is destroyed while its class name stays set in the console. Messages left by the
    // destruction are cleared before exit runs again, so a request counted after that could come
    // just from the command.
    window.reset();
    TakeCloseRequests();
    console.Execute(u"exit");  // the window is gone
    EXPECT_EQ(TakeCloseRequests(), 0);
}
