/*
 * Checks how a raw command line becomes a list of option words and how those words decide the
 * start of the game. Split drops the program word and cuts the text at certain marks, BuildRaw
 * goes the other way from argv to one string, and SetRaw stores a line whose words Has then
 * searches. The start mode tests feed Split's result to DecideStartMode and
 * ShouldRunSplashScreens, so a change in the splitting rules can show up there too.
 */
#include "engine/core/CommandLine.h"
#include "engine/core/StartMode.h"

#include <gtest/gtest.h>

using namespace ZelvEngine;

namespace {

// Puts quotes around the words so that a list holding one empty word, [""], reads differently from
// an empty list, [].
std::string Show(const CommandLine::Words& words) {
    std::string out = "[";
    for (size_t i = 0; i < words.size(); ++i) {
        out += (i ? ", \"" : "\"") + WideToNarrow(words[i]) + "\"";
    }
    return out + "]";
}

}  // namespace

TEST(CommandLine, SplitsLikeTheDesktopScan) {
    struct Case {
        const char* name;
        WString raw;
        CommandLine::Words words;
    };
    // The marks act on the text in different ways. In "prog -x-lua -window" the cut falls right
    // before "-lua", which leaves "-x", and quotes or word limits are not needed for it. A double
    // slash ends the scan but still yields the word begun there, so it gives "-a" from "-a//b" and
    // an empty word when it stands alone; inside quotes it is plain text. A leading blank makes
    // the program word empty, so "prog" itself counts as an option.
    const Case cases[] = {
        {"plain option", u"C:\\game\\solvenna.exe -Window", {u"-Window"}},
        {"quoted path with blanks", u"\"C:\\Program Files\\Game\\solvenna.exe\" -nosplash", {u"-nosplash"}},
        {"double slash ends everything", u"prog //-window", {u""}},
        {"double slash inside a word", u"prog -a//b -c", {u"-a"}},
        {"double slash after a word", u"prog -x //", {u"-x", u""}},
        {"double slash inside quotes", u"prog \"a//b\" -c", {u"a//b", u"-c"}},
        {"cut at -lua", u"prog -lua -window", {}},
        {"cut at -lua inside a word", u"prog -x-lua -window", {u"-x"}},
        {"-lua is exact case", u"prog -LUA -x", {u"-LUA", u"-x"}},
        {"-lua anywhere, even in the path", u"/opt/my-lua-games/prog -window", {}},
        {"empty quotes", u"prog \"\"", {u""}},
        {"lone quote", u"prog \"", {u""}},
        {"opening quote only", u"prog \"-x", {u"-x"}},
        {"inner quotes stay", u"prog a\"b c\"d", {u"a\"b c\"d"}},
        {"runs of white space", u"prog   -x \t -y\r\n", {u"-x", u"-y"}},
        {"leading blank: empty program word", u"  prog -x", {u"prog", u"-x"}},
        {"program only", u"prog", {}},
        {"empty text", u"", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CommandLine::Split(c.raw), c.words)
            << c.name << ": got " << Show(CommandLine::Split(c.raw)) << ", want " << Show(c.words);
    }
}

// SetRaw replaces the list shared by the whole process, so the words of an earlier call must not
// be found after a later one. Has compares whole words without regard to case: "-windowed" does
// not match "-Window".
TEST(CommandLine, HasIgnoresCaseAndUsesTheProcessList) {
    CommandLine::SetRaw(u"\"/home/a b/solvenna\" -SPLASH -NoSplash -Window");
    EXPECT_EQ(CommandLine::Raw(), u"\"/home/a b/solvenna\" -SPLASH -NoSplash -Window");
    EXPECT_EQ(CommandLine::Instance().size(), 3u);
    EXPECT_TRUE(CommandLine::Has(u"-splash"));
    EXPECT_TRUE(CommandLine::Has(u"-nosplash"));
    EXPECT_TRUE(CommandLine::Has(u"-WINDOW"));
    EXPECT_FALSE(CommandLine::Has(u"-windowed"));
    EXPECT_FALSE(CommandLine::Has(u"solvenna"));

    CommandLine::SetRaw(u"prog //-window");
    EXPECT_FALSE(CommandLine::Has(u"-window"));
    CommandLine::SetRaw(u"");
    EXPECT_TRUE(CommandLine::Instance().empty());
}

TEST(CommandLine, BuildRawQuotesLikeTheDesktop) {
    const char* argv[] = {"/usr/games/solvenna", "-window", "two words", "",
                          "say \"hi\"",          "trail\\", "a b\\",     "back\\slash"};
    const int argc = static_cast<int>(std::size(argv));
    EXPECT_EQ(CommandLine::BuildRaw(argc, argv),
              u"/usr/games/solvenna -window \"two words\" \"\" \"say \\\"hi\\\"\" trail\\ \"a b\\\\\" "
              u"back\\slash");
    // With the third argument true the program word is left out, so a lone program gives an empty
    // string.
    EXPECT_EQ(CommandLine::BuildRaw(2, argv, true), u"-window");
    EXPECT_EQ(CommandLine::BuildRaw(1, argv, true), u"");

    // A program path with blanks comes back out of the scan as one dropped word.
    const char* spaced[] = {"/home/a b/solvenna", "-nosplash", "x y"};
    EXPECT_EQ(CommandLine::Split(CommandLine::BuildRaw(3, spaced)),
              (CommandLine::Words{u"-nosplash", u"x y"}));
}

TEST(StartMode, PrioritiesOfOptionsKeysAndRecord) {
    struct Case {
        const char* name;
        WString raw;
        bool shift, ctrl, saved, tooSmall, allowed;
        bool fullscreen, forced;
    };
    // The rows fix an order of precedence: the record that forbids full screen wins, then the
    // small monitor, then -window or -windowed, then Shift alone, then -fullscreen or Shift with
    // Ctrl, and last the saved setting. The forced flag is set just where the small monitor
    // decides, so in the last row, where the record wins over it, both results are false.
    const Case cases[] = {
        {"saved preference kept", u"p", false, false, true, false, true, true, false},
        {"saved windowed kept", u"p", false, false, false, false, true, false, false},
        {"-Window beats saved", u"p -Window", false, false, true, false, true, false, false},
        {"-window beats -fullscreen", u"p -fullscreen -windowed", false, false, false, false, true, false,
         false},
        {"-window beats Shift+Ctrl", u"p -window", true, true, false, false, true, false, false},
        {"Shift alone: windowed", u"p", true, false, true, false, true, false, false},
        {"Shift alone beats -fullscreen", u"p -fullscreen", true, false, false, false, true, false, false},
        {"-fullscreen", u"p -FullScreen", false, false, false, false, true, true, false},
        {"Shift+Ctrl: full screen", u"p", true, true, false, false, true, true, false},
        {"Ctrl alone keeps saved", u"p", false, true, true, false, true, true, false},
        {"small monitor forces full screen", u"p -window", false, false, false, true, true, true, true},
        {"record forbids full screen", u"p -fullscreen", false, false, true, false, false, false, false},
        {"record beats small monitor", u"p", true, true, true, true, false, false, false},
    };
    for (const Case& c : cases) {
        StartModeInputs in;
        in.shiftHeld = c.shift;
        in.ctrlHeld = c.ctrl;
        in.savedFullscreen = c.saved;
        in.monitorTooSmall = c.tooSmall;
        in.fullscreenAllowed = c.allowed;
        const StartMode mode = DecideStartMode(CommandLine::Split(c.raw), in);
        EXPECT_EQ(mode.fullscreen, c.fullscreen) << c.name;
        EXPECT_EQ(mode.forcedFullscreen, c.forced) << c.name;
    }
}

// -splash outweighs -nosplash in the same line. In the last row the double slash cuts off
// -nosplash before it becomes a word, so the screens run.
TEST(StartMode, SplashRunsUnlessOnlyNoSplashIsGiven) {
    EXPECT_TRUE(ShouldRunSplashScreens(CommandLine::Split(u"p")));
    EXPECT_FALSE(ShouldRunSplashScreens(CommandLine::Split(u"p -NoSplash")));
    EXPECT_TRUE(ShouldRunSplashScreens(CommandLine::Split(u"p -nosplash -SPLASH")));
    EXPECT_TRUE(ShouldRunSplashScreens(CommandLine::Split(u"p -splash")));
    EXPECT_TRUE(ShouldRunSplashScreens(CommandLine::Split(u"p //-nosplash")));
}
