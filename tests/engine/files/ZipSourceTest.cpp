// Members are written with designated initialisers that leave the damage overrides unset.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <gtest/gtest.h>

#include <cstring>

#include "FileTestSupport.h"
#include "engine/files/FileManager.h"
#include "engine/files/ZipSource.h"

using namespace ZelvEngine;
using namespace filetest;

namespace {

// Loads a member and returns its bytes as a string. A failure gives a marker text, so it cannot be
// mistaken for an empty member, and ok tells the two apart directly. Even an empty member must
// come with a non-null buffer, and size starts at an odd value so that a load which forgot to set
// it would show up.
std::string Loaded(FSCompressedSource& zip, const WString& name, bool* ok = nullptr) {
    FileBuffer data;
    uint32_t size = 12345;
    const bool loaded = zip.Load(name, data, size);
    if (ok) *ok = loaded;
    if (!loaded) return "<failed>";
    EXPECT_NE(data.get(), nullptr);
    return std::string(reinterpret_cast<const char*>(data.get()), size);
}

// Works on an archive held in memory and reports only whether it is accepted.
bool Opens(const std::string& archive) {
    FSCompressedSource zip(Bytes(archive), u"System");
    return zip.Open();
}

// The tree the outside archivers pack: mixed-case names, nested folders, compressible and
// incompressible content and an empty file.
struct SampleTree {
    struct Entry {
        std::string path;
        std::string data;
    };
    std::vector<Entry> entries;
    SampleTree() {
        std::string noise(30000, '\0');
        uint32_t x = 99;
        // The assignment inside the cast steps the generator once for each byte and keeps the top
        // eight bits. The start value is fixed, so every run gets the same noise, which deflate
        // can hardly shrink.
        for (char& c : noise) c = char((x = x * 1664525u + 1013904223u) >> 24);
        // clang-format off
        entries = {
            {"Fonts/Arial.TTF", MakeContent(60000, 1)},
            {"Fonts/readme.TXT", MakeContent(900, 2)},
            {"Fonts/Sub/Deep.txt", MakeContent(300, 3)},
            {"Audio/Audio.XML", MakeContent(5000, 4)},
            {"StringTable.xml", MakeContent(20000, 5)},
            {"empty.bin", ""},
            {"Images/Big/Level01.PNG", noise},
        };
        // clang-format on
    }
    void WriteUnder(const fs::path& root) const {
        for (const Entry& e : entries) WriteFileBytes(root / e.path, e.data);
    }
};

// Content names as the engine spells them: "\" separators, another letter case.
WString EngineSpelling(const std::string& path) {
    WString out;
    // Swaps the case of ASCII letters, so "Fonts/Arial.TTF" becomes "fONTS\aRIAL.ttf" and no
    // letter or separator matches the packed name as it stands.
    for (char c : path) {
        if (c == '/')
            out.push_back(u'\\');
        else if (c >= 'a' && c <= 'z')
            out.push_back(WChar(c - 32));
        else if (c >= 'A' && c <= 'Z')
            out.push_back(WChar(c + 32));
        else
            out.push_back(WChar(c));
    }
    return out;
}

// Sorting dirs in place also fixes the order in which os.walk descends, so the archive comes out
// the same each time. Folders get records of their own, and the counter i alternates the methods:
// even files are deflated, odd ones stored.
const char* kPythonPacker = R"PY(
import os, sys, zipfile
src, out = sys.argv[1], sys.argv[2]
i = 0
with zipfile.ZipFile(out, 'w') as z:
    for root, dirs, files in os.walk(src):
        dirs.sort()
        rel = os.path.relpath(root, src)
        if rel != '.':
            z.writestr(zipfile.ZipInfo(rel + '/'), b'')
        for f in sorted(files):
            path = os.path.join(root, f)
            method = zipfile.ZIP_DEFLATED if i % 2 == 0 else zipfile.ZIP_STORED
            z.write(path, os.path.relpath(path, src), compress_type=method)
            i += 1
)PY";

}  // namespace

// The parameter names the packing tool; whatever is neither "python" nor "zip" takes the pipe
// branch.
class ZipInterop : public ::testing::TestWithParam<const char*> {};

// Archives from other tools read back byte for byte, under the engine's spelling of the names.
TEST_P(ZipInterop, ReadsEveryMemberBackExactly) {
    TempFolder tmp;
    SampleTree tree;
    tree.WriteUnder(tmp.Path() / "src");
    const std::string tool = GetParam();
    const std::string src = tmp / "src", archive = tmp / "data.dat";
    std::string command;
    if (tool == "python") {
        WriteFileBytes(tmp.Path() / "pack.py", std::string(kPythonPacker));
        command = "python3 " + Quote(tmp / "pack.py") + " " + Quote(src) + " " + Quote(archive);
    } else if (tool == "zip") {
        // .txt and .bin stored, the rest deflated; Info-ZIP also writes extra fields.
        command = "cd " + Quote(src) + " && zip -q -r -n .txt:.TXT:.bin " + Quote(archive) + " .";
    } else {
        // Written to a pipe: sizes go to data descriptors after the data, the local headers
        // carry none.
        command = "cd " + Quote(src) + " && zip -q -r - . > " + Quote(archive);
    }
    // The tools have to be installed on the machine. A command that fails ends the test here,
    // before a missing archive can cause confusing errors further on.
    ASSERT_TRUE(RunCommand(command)) << command;

    FSCompressedSource zip(NarrowToWide(archive), u"System");
    ASSERT_TRUE(zip.Open());
    EXPECT_TRUE(zip.IsOpen());
    for (const auto& e : tree.entries) {
        const WString name = EngineSpelling(e.path);
        EXPECT_TRUE(zip.Exists(name)) << e.path;
        bool ok = false;
        const std::string got = Loaded(zip, name, &ok);
        EXPECT_TRUE(ok) << e.path;
        // The strings are compared inside EXPECT_TRUE so that a mismatch prints two sizes instead
        // of dumping up to 60000 bytes.
        EXPECT_TRUE(got == e.data) << e.path << ": " << got.size() << " bytes, expected " << e.data.size();
    }

    std::vector<WString> files, folders;
    // The count covers both lists, two files and one folder. Names come back in lower case and
    // without the folder in front.
    EXPECT_EQ(zip.Enumerate(u"FONTS\\*", &files, &folders), 3u);
    EXPECT_EQ(files, (std::vector<WString>{u"arial.ttf", u"readme.txt"}));
    EXPECT_EQ(folders, (std::vector<WString>{u"sub"}));
    EXPECT_TRUE(zip.Close());
    // Closing an archive that is no longer open reports false.
    EXPECT_FALSE(zip.Close());
    EXPECT_FALSE(zip.IsOpen());
}

INSTANTIATE_TEST_SUITE_P(Tools, ZipInterop, ::testing::Values("python", "zip", "zip-pipe"));

TEST(ZipSource, ArchivePathIsFoundWithoutRegardToCase) {
    TempFolder tmp;
    WriteFileBytes(tmp.Path() / "Main.dat", BuildZip({{.name = "a.txt", .data = "x"}}));
    // The file on disk is "Main.dat", so on a case-sensitive file system the source has to search
    // for the name instead of opening it as given.
    FSCompressedSource zip(NarrowToWide(tmp / "MAIN.DAT"), u"main");
    EXPECT_TRUE(zip.Open());
    FSCompressedSource missing(NarrowToWide(tmp / "other.dat"), u"other");
    EXPECT_FALSE(missing.Open());
    EXPECT_FALSE(missing.IsOpen());
}

TEST(ZipSource, RequestedNamesAreNormalised) {
    const std::string archive = BuildZip({
        {.name = "Fonts/Main.XML", .data = "fonts"},
        {.name = "Back\\Slash.txt", .data = "bs"},
    });
    FSCompressedSource zip(Bytes(archive), u"System");
    ASSERT_TRUE(zip.Open());
    // Letter case and the kind of separator do not matter, and a doubled separator counts as one.
    // Three in a row or one at the front are not forgiven, and a name cut short finds nothing.
    struct Case {
        const char16_t* name;
        bool found;
    } cases[] = {
        {u"fonts/main.xml", true},    {u"FONTS\\MAIN.XML", true},   {u"fonts//main.xml", true},
        {u"fonts\\\\main.xml", true}, {u"fonts///main.xml", false}, {u"/fonts/main.xml", false},
        {u"fonts/main.xm", false},    {u"back\\slash.txt", true},   {u"BACK/slash.txt", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zip.Exists(c.name), c.found) << WideToNarrow(c.name);
        // Exists and Load have to agree on every spelling, so each row checks both.
        bool ok = false;
        Loaded(zip, c.name, &ok);
        EXPECT_EQ(ok, c.found) << WideToNarrow(c.name);
    }
    // The member stored with "\" sits in its folder like any other.
    EXPECT_EQ(Loaded(zip, u"back/slash.txt"), "bs");
    std::vector<WString> files;
    // Both members sit in folders, and with no list for folders none are counted, so the top level
    // gives 0.
    EXPECT_EQ(zip.Enumerate(u"*", &files, nullptr), 0u);
    EXPECT_EQ(zip.Enumerate(u"back\\*", &files, nullptr), 1u);
    EXPECT_EQ(files, (std::vector<WString>{u"slash.txt"}));
}

TEST(ZipSource, MembersAndMethods) {
    // Method 8 is deflate and 12 is bzip2; members without a method are stored. "Dup.txt" and
    // "dup.TXT" differ only in case and so stand for the same name.
    const std::string archive = BuildZip({
        {.name = "Dup.txt", .data = "first"},
        {.name = "dup.TXT", .data = "second"},
        {.name = "zero.bin", .data = ""},
        {.name = "zero.def", .data = "", .method = 8},
        {.name = "bzip.bin", .data = "abc", .method = 12},
        {.name = "big.def", .data = MakeContent(200000, 9), .method = 8},
    });
    FSCompressedSource zip(Bytes(archive), u"System");
    ASSERT_TRUE(zip.Open());
    EXPECT_EQ(Loaded(zip, u"dup.txt"), "second");  // the later record wins
    bool ok = false;
    EXPECT_EQ(Loaded(zip, u"zero.bin", &ok), "");
    EXPECT_TRUE(ok);
    // An empty member that went through deflate must load as well as a stored one, with success
    // reported and no bytes.
    EXPECT_EQ(Loaded(zip, u"zero.def", &ok), "");
    EXPECT_TRUE(ok);
    // A member with a method that cannot be unpacked is still listed; only loading it fails.
    EXPECT_TRUE(zip.Exists(u"bzip.bin"));
    Loaded(zip, u"bzip.bin", &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(Loaded(zip, u"big.def") == MakeContent(200000, 9));
}

TEST(ZipSource, EmptyArchiveOpensAndHoldsNothing) {
    // No members is a valid archive, not a damaged one, so opening succeeds and every query simply
    // finds nothing.
    FSCompressedSource zip(Bytes(BuildZip({})), u"System");
    ASSERT_TRUE(zip.Open());
    EXPECT_FALSE(zip.Exists(u"a"));
    std::vector<WString> files;
    EXPECT_EQ(zip.Enumerate(u"*", &files, nullptr), 0u);
}

TEST(ZipSource, EnumerateListsOnlyTheFolderItself) {
    // The folders fonts, sub and deeper have records of their own, while other is only implied by
    // the file inside it. The counts below depend on that difference.
    const std::string archive = BuildZip({
        {.name = "fonts/"},
        {.name = "fonts/A.ttf", .data = "a"},
        {.name = "fonts/b.TTF", .data = "b"},
        {.name = "fonts/sub/"},
        {.name = "fonts/sub/c.ttf", .data = "c"},
        {.name = "fonts/sub/deeper/"},
        {.name = "other/d.ttf", .data = "d"},
        {.name = "top.ttf", .data = "t"},
    });
    FSCompressedSource zip(Bytes(archive), u"System");
    ASSERT_TRUE(zip.Open());

    // Enumerate adds to the lists it is given and returns how many entries it added: a.ttf and sub
    // make 2. The existing b.ttf keeps its place at the front.
    std::vector<WString> files{u"b.ttf"}, folders;
    EXPECT_EQ(zip.Enumerate(u"fonts/*", &files, &folders), 2u);  // b.ttf was already listed
    EXPECT_EQ(files, (std::vector<WString>{u"b.ttf", u"a.ttf"}));
    EXPECT_EQ(folders, (std::vector<WString>{u"sub"}));

    files.clear();
    // The pattern ignores case in the folder and in the extension. With the list cleared both
    // fonts count, and sub is left out because no folder list is passed.
    EXPECT_EQ(zip.Enumerate(u"Fonts\\*.TTF", &files, nullptr), 2u);
    EXPECT_EQ(files, (std::vector<WString>{u"a.ttf", u"b.ttf"}));

    files.clear();
    EXPECT_EQ(zip.Enumerate(u"?op.*", &files, nullptr), 1u);
    EXPECT_EQ(files, (std::vector<WString>{u"top.ttf"}));

    // An empty pattern lists the top level, as "*" does.
    for (const char16_t* everything : {u"", u"*"}) {
        // Both lists are cleared because leftovers from the first pattern would be skipped as
        // already listed and lower the count.
        files.clear();
        folders.clear();
        // The two entries are top.ttf and fonts; other is not listed, as it has no record of its
        // own.
        EXPECT_EQ(zip.Enumerate(everything, &files, &folders), 2u) << WideToNarrow(everything);
        EXPECT_EQ(files, (std::vector<WString>{u"top.ttf"}));
        EXPECT_EQ(folders, (std::vector<WString>{u"fonts"}));
    }
}

// Archives that break the rules are refused as a whole.
TEST(ZipSource, MalformedArchivesAreRefused) {
    const std::vector<ZipMember> one = {{.name = "a.txt", .data = "hello"}};
    const std::string good = BuildZip(one);
    // Proves that the undamaged archive opens, so the refusals below come from the change made in
    // each row.
    ASSERT_TRUE(Opens(good));
    std::string longName = good;
    // The local header takes 30 bytes, the name 5 and the data 5, so the directory record starts
    // at 40 and its name length at 68. A length of 200 makes the name run from 86 to 286, past the
    // end of the archive.
    longName[30 + 5 + 5 + 28] = char(200);  // the directory record's name length

    // The end record is 22 bytes and must be the very last thing in the file, so a comment of one
    // byte or one stray byte is enough for a refusal. Cutting the good archive down to its last 21
    // bytes leaves the record one byte short, and an offset 10 bytes before the end points into
    // it.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"one-byte comment", BuildZip(one, {.archiveComment = "x"})},
        {"bytes after the end record", good + std::string(1, '\0')},
        {"directory on another disk", BuildZip(one, {.directoryDisk = 1})},
        {"entries on disk differ", BuildZip(one, {.entriesOnDisk = 2})},
        {"more entries than records", BuildZip(one, {.entriesOnDisk = 2, .totalEntries = 2})},
        {"count beyond the file", BuildZip(one, {.entriesOnDisk = 65535, .totalEntries = 65535})},
        {"directory offset beyond the file", BuildZip(one, {.directoryOffset = 0x7FFFFFF0})},
        {"directory offset inside the end record",
         BuildZip(one, {.directoryOffset = uint32_t(good.size() - 10)})},
        {"name of 260 bytes", BuildZip({{.name = std::string(260, 'n'), .data = "x"}})},
        {"name running past the end", longName},
        {"shorter than an end record", good.substr(good.size() - 21)},
        {"empty file", ""},
        {"not a zip", std::string(100, 'z')},
    };
    for (const Case& c : cases) EXPECT_FALSE(Opens(c.bytes)) << c.what;

    // The longest accepted name has 259 bytes, one fewer than the refused row above.
    EXPECT_TRUE(Opens(BuildZip({{.name = std::string(259, 'n'), .data = "x"}})));
}

TEST(ZipSource, EveryTruncationIsRefusedWithoutHarm) {
    const std::string good = BuildZip({
        {.name = "a.txt", .data = MakeContent(500, 1), .method = 8},
        {.name = "b/c.txt", .data = "stored", .extra = std::string(8, 'e'), .comment = "cc"},
    });
    // Every length from 0 up to one byte short of the whole is tried, so the cut falls in each
    // header, name, extra field, comment and payload in turn. The complete archive is left out
    // because it would open.
    for (size_t cut = 0; cut < good.size(); ++cut) {
        FSCompressedSource zip(Bytes(good.substr(0, cut)), u"System");
        EXPECT_FALSE(zip.Open()) << cut;
    }
}

// Damaged members fail their own load; the rest of the archive stays usable.
TEST(ZipSource, DamagedMembersFailToLoad) {
    const std::string text = MakeContent(4000, 7);
    const std::string packed = RawDeflate(text);
    // Each damaged member breaks one thing. The text has 4000 bytes, so 4001 promises one too many
    // and 3999 one too few. The offset 0xFFFFFFF0 lies so near the top of 32 bits that adding a
    // 30-byte header would wrap round to 14, so it has to be checked without overflow.
    const std::string archive = BuildZip({
        {.name = "good.txt", .data = text, .method = 8},
        {.name = "short.def", .data = text, .method = 8, .uncompressedSize = 4001},
        {.name = "long.def", .data = text, .method = 8, .uncompressedSize = 3999},
        {.name = "cut.def", .data = text, .method = 8, .payload = packed.substr(0, packed.size() / 2)},
        {.name = "garbage.def", .data = text, .method = 8, .payload = std::string(64, '\xff')},
        {.name = "huge.def", .data = text, .method = 8, .uncompressedSize = 0xFFFFFFF0u},
        {.name = "csize.def", .data = text, .method = 8, .compressedSize = 0x7FFFFFFFu},
        {.name = "stored.big", .data = "abc", .uncompressedSize = 1000000},
        {.name = "stored.max", .data = "abc", .uncompressedSize = 0xFFFFFFFFu},
        {.name = "offset.txt", .data = "abc", .localOffset = 0xFFFFFFF0u},
        {.name = "signature.txt", .data = "abc", .badLocalSignature = true},
        {.name = "extra.txt", .data = "abc", .extra = std::string(40, 'e')},
    });
    FSCompressedSource zip(Bytes(archive), u"System");
    // Opening succeeds despite all the damage, since the members' data and local headers are
    // checked only when a member is loaded.
    ASSERT_TRUE(zip.Open());
    for (const char16_t* name :
         {u"short.def", u"long.def", u"cut.def", u"garbage.def", u"huge.def", u"csize.def", u"stored.big",
          u"stored.max", u"offset.txt", u"signature.txt"}) {
        FileBuffer data;
        // The starting value shows that a failed load leaves the caller's size alone, and the
        // buffer stays null as well.
        uint32_t size = 77;
        EXPECT_FALSE(zip.Load(name, data, size)) << WideToNarrow(name);
        EXPECT_EQ(data.get(), nullptr) << WideToNarrow(name);
        EXPECT_EQ(size, 77u) << WideToNarrow(name);
    }
    // Loaded last on purpose: ten failures in a row must not have disturbed the archive.
    EXPECT_TRUE(Loaded(zip, u"good.txt") == text);
    // An extra field of 40 bytes is no damage, so this member is missing from the list above and
    // must load.
    EXPECT_EQ(Loaded(zip, u"extra.txt"), "abc");
}

TEST(ZipSource, ServesTheFileManager) {
    // Declared before the file manager, so the manager and its open archive are gone before the
    // folder is removed.
    TempFolder tmp;
    WriteFileBytes(tmp.Path() / "data.dat", BuildZip({{.name = "fonts/fonts.xml", .data = "<fonts/>"}}));
    FileManager fm;
    // The test never calls Open itself: AddSource opens the archive and takes over the pointer.
    ASSERT_TRUE(fm.AddSource(new FSCompressedSource(NarrowToWide(tmp / "data.dat"), u"System")));
    // An archive that cannot be opened is not added, which the last check confirms by its name.
    EXPECT_FALSE(fm.AddSource(new FSCompressedSource(NarrowToWide(tmp / "none.dat"), u"x")));
    FileSource f = fm.Open(u"fonts\\fonts.xml");
    // Asserted, because the next line reads through the data pointer.
    ASSERT_FALSE(f.IsEmpty());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.Data()), f.Size()), "<fonts/>");
    EXPECT_FALSE(fm.HasSourceNamed(u"x"));
}
