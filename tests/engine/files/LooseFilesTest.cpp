// Members are written with designated initialisers that leave the damage overrides unset.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <gtest/gtest.h>

#include "FileTestSupport.h"
#include "engine/files/FileManager.h"
#include "engine/files/LooseFiles.h"
#include "engine/files/ZipSource.h"

using namespace ZelvEngine;
using namespace filetest;

namespace {

std::string Loaded(FileManager::IFSSource& src, const WString& name, bool* ok = nullptr) {
    FileBuffer data;
    // Starts at a value that no test file has, so a load of an empty file that forgot to set the
    // size would show up.
    uint32_t size = 12345;
    const bool loaded = src.Load(name, data, size);
    if (ok) *ok = loaded;
    if (!loaded) return "<failed>";
    return std::string(reinterpret_cast<const char*>(data.get()), size);
}

// A name and the content it loads, or null for a name that neither loads nor exists.
struct NameCase {
    WString name;
    const char* content;
};

// Checks that Load and Exists agree on each name, since callers may use either to decide whether a
// file is there. N is deduced from the array, so tables need no separate count.
template <size_t N>
void ExpectFound(FileManager::IFSSource& src, const NameCase (&cases)[N]) {
    for (const NameCase& c : cases) {
        bool ok = false;
        const std::string got = Loaded(src, c.name, &ok);
        EXPECT_EQ(ok, c.content != nullptr) << WideToNarrow(c.name);
        EXPECT_EQ(src.Exists(c.name), c.content != nullptr) << WideToNarrow(c.name);
        if (c.content) {
            EXPECT_EQ(got, c.content) << WideToNarrow(c.name);
        }
    }
}

// The marker keeps a missing file apart from a file of zero bytes, which gives an empty string.
std::string Text(const FileSource& f) {
    return f.IsEmpty() ? "<empty>" : std::string(reinterpret_cast<const char*>(f.Data()), f.Size());
}

// Builds a real folder tree for each test, with mixed-case names on disk so that lookups in
// another case have something to resolve. The file secret.txt lies beside the source's folder, not
// in it, and marks the one level above that names may reach.
class LooseFolder : public ::testing::Test {
protected:
    void SetUp() override {
        WriteFileBytes(tmp.Path() / "Input/Fonts/Arial.TTF", "arial");
        WriteFileBytes(tmp.Path() / "Input/Fonts/second.ttf", "second");
        WriteFileBytes(tmp.Path() / "Input/Fonts/Sub/deep.ttf", "deep");
        WriteFileBytes(tmp.Path() / "Input/script/Main.lua", "print()");
        WriteFileBytes(tmp.Path() / "Input/empty.bin", "");
        WriteFileBytes(tmp.Path() / "secret.txt", "outside");
        // "input\" as the engine names it, under the temporary folder.
        folder = NarrowToWide(tmp.Path().string()) + u"/input\\";
    }
    // Its destructor removes the whole tree, but nothing written beside it.
    TempFolder tmp;
    WString folder;
};

}  // namespace

// Doubled and leading separators and "." parts are skipped. A folder's own name is not a file, and
// a path that continues through a file finds nothing.
TEST_F(LooseFolder, NamesResolveWithoutRegardToCaseOrSeparator) {
    FSLooseFiles src(folder, u"System");
    EXPECT_TRUE(src.Open());
    EXPECT_TRUE(src.IsOpen());
    // clang-format off
    const NameCase cases[] = {
        {u"fonts\\arial.ttf", "arial"},   {u"FONTS/ARIAL.ttf", "arial"},
        {u"Fonts\\Arial.TTF", "arial"},   {u"fonts\\\\sub\\DEEP.TTF", "deep"},
        {u"\\script\\main.lua", "print()"}, {u"./fonts/./second.ttf", "second"},
        {u"fonts\\missing.ttf", nullptr}, {u"nofolder\\arial.ttf", nullptr},
        {u"fonts", nullptr},              {u"fonts\\arial.ttf\\x", nullptr},
    };
    // clang-format on
    ExpectFound(src, cases);
}

// What counts is where a name ends up, not how many ".." parts it has: fonts\..\..\secret.txt goes
// down one and up two, so it ends one level above the folder and is found. One more ".." is
// refused.
TEST_F(LooseFolder, NamesReachTheParentFolderButNoFurther) {
    // The folder the source sits in holds the start-up files ("..\\SplashScreens.xml").
    WriteFileBytes(tmp.Path().parent_path() / (tmp.Path().filename().string() + "-beyond.txt"), "beyond");
    // This file really exists two levels above the source's folder, so the null expected for it
    // shows a refusal and not a mere absence.
    const std::string beyond = "..\\..\\" + tmp.Path().filename().string() + "-beyond.txt";
    FSLooseFiles src(folder, u"System");
    const NameCase cases[] = {
        {u"..\\secret.txt", "outside"},
        {u"../SECRET.TXT", "outside"},
        {u"fonts\\..\\..\\secret.txt", "outside"},
        {u"fonts/../fonts/arial.ttf", "arial"},
        {NarrowToWide(beyond), nullptr},
        {u"fonts\\..\\..\\..\\x.txt", nullptr},
        {u"..\\..\\..\\..\\..\\..\\etc\\passwd", nullptr},
    };
    ExpectFound(src, cases);
    // The file lies outside the temporary folder, so the fixture's cleanup would leave it behind.
    std::filesystem::remove(tmp.Path().parent_path() / (tmp.Path().filename().string() + "-beyond.txt"));
    // A leading separator stays under the folder rather than meaning the file system's root.
    const WString absolute = u"\\" + NarrowToWide((tmp.Path() / "secret.txt").string());
    // The path names an existing file, so the failure comes from reading it relative to the
    // folder.
    EXPECT_FALSE(src.Exists(absolute));
    std::vector<WString> files;
    // Listing is stricter than loading: the parent holds secret.txt, yet nothing is listed from
    // there.
    EXPECT_EQ(src.Enumerate(u"..\\*", &files, nullptr), 0u);
}

// The parent stays reachable when the folder itself is missing, but only for names that start by
// leaving it. A name that first enters a subfolder of the missing folder fails, even if its ".."
// parts would lead back out.
TEST_F(LooseFolder, WithoutItsFolderTheFilesBesideItAreStillFound) {
    // "content" does not exist; secret.txt lies beside where it would be.
    FSLooseFiles src(NarrowToWide(tmp.Path().string()) + u"/content\\", u"System");
    WriteFileBytes(tmp.Path().parent_path() / (tmp.Path().filename().string() + "-beyond.txt"), "beyond");
    const std::string beyond = "..\\..\\" + tmp.Path().filename().string() + "-beyond.txt";
    const NameCase cases[] = {
        {u"..\\secret.txt", "outside"},
        {u".\\../SECRET.txt", "outside"},
        {u"..\\input\\fonts\\arial.ttf", "arial"},
        {u"secret.txt", nullptr},
        {u"fonts\\..\\..\\secret.txt", nullptr},  // through a folder that is not there
        {NarrowToWide(beyond), nullptr},
        {u"..\\input\\..\\..\\x.txt", nullptr},
    };
    ExpectFound(src, cases);
    std::filesystem::remove(tmp.Path().parent_path() / (tmp.Path().filename().string() + "-beyond.txt"));
    // A relative folder: the working folder is the one it sits in.
    const auto old = std::filesystem::current_path();
    // The working folder is shared by the whole process, so it is put back below before later
    // tests run and before this folder is removed.
    std::filesystem::current_path(tmp.Path());
    FSLooseFiles relative(u"nothing\\", u"System");
    EXPECT_EQ(Loaded(relative, u"..\\Secret.TXT"), "outside");
    std::filesystem::current_path(old);
}

TEST_F(LooseFolder, ZeroByteFileLoads) {
    FSLooseFiles src(folder, u"System");
    bool ok = false;
    // An empty string here means success with size 0, because a failed load would give the
    // "<failed>" marker.
    EXPECT_EQ(Loaded(src, u"EMPTY.BIN", &ok), "");
    EXPECT_TRUE(ok);
}

TEST_F(LooseFolder, EnumerateListsTheFolderInLowerCase) {
    FSLooseFiles src(folder, u"System");
    std::vector<WString> files{u"second.ttf"}, folders;
    // The list already holds second.ttf, so that name is neither repeated nor counted. The 2 is
    // arial.ttf plus the folder sub: the count covers both lists.
    EXPECT_EQ(src.Enumerate(u"FONTS/*", &files, &folders), 2u);
    EXPECT_EQ(files, (std::vector<WString>{u"second.ttf", u"arial.ttf"}));
    EXPECT_EQ(folders, (std::vector<WString>{u"sub"}));

    files.clear();
    // The pattern ignores case as well, and deep.ttf is absent because subfolders are not
    // searched.
    EXPECT_EQ(src.Enumerate(u"fonts\\*.TTF", &files, nullptr), 2u);
    EXPECT_EQ(files, (std::vector<WString>{u"arial.ttf", u"second.ttf"}));
    files.clear();
    // Both second.ttf and Sub match, but with no folder list only the file counts.
    EXPECT_EQ(src.Enumerate(u"fonts/S*", &files, nullptr), 1u);  // folders not asked for
    EXPECT_EQ(src.Enumerate(u"nowhere/*", &files, nullptr), 0u);
    // An empty pattern lists the top level, as "*" does.
    std::vector<WString> all, allFolders;
    // Both calls must begin with empty lists, since names left over from earlier would not be
    // counted and the totals would differ.
    files.clear();
    folders.clear();
    EXPECT_EQ(src.Enumerate(u"*", &all, &allFolders), src.Enumerate(u"", &files, &folders));
    EXPECT_FALSE(all.empty());
    EXPECT_EQ(files, all);
    EXPECT_EQ(folders, allFolders);

    // The walker works below Enumerate's conventions: it gives names as they are spelled on disk
    // and reports files and folders in one sequence.
    CIoPhysicalEnumerator walker(NarrowToWide((tmp.Path() / "Input/Fonts/").string()));
    std::vector<std::pair<WString, bool>> seen;
    while (walker.Next()) seen.emplace_back(walker.Name(), walker.IsFolder());
    EXPECT_EQ(seen, (std::vector<std::pair<WString, bool>>{
                        {u"Arial.TTF", false}, {u"second.ttf", false}, {u"Sub", true}}));
    // Once finished, the walker stays finished when asked again.
    EXPECT_FALSE(walker.Next());
}

// The engine's arrangement: the archive first, then the loose folder.
TEST_F(LooseFolder, ArchiveComesBeforeTheLooseFolder) {
    // clang-format off
    WriteFileBytes(tmp.Path() / "data.dat", BuildZip({
        {.name = "fonts/arial.ttf", .data = "from archive"},
        {.name = "Fonts/Other.ttf", .data = "other", .method = 8},
    }));
    // clang-format on
    FileManager fm;
    // Order of registration decides priority. Both sources carry the name "System", so the archive
    // hides a loose file of the same name and the folder fills in the rest.
    ASSERT_TRUE(
        fm.AddSource(new FSCompressedSource(NarrowToWide((tmp.Path() / "data.dat").string()), u"System")));
    ASSERT_TRUE(fm.AddSource(new FSLooseFiles(folder, u"System")));
    EXPECT_EQ(Text(fm.Open(u"Fonts\\Arial.ttf")), "from archive");
    EXPECT_EQ(Text(fm.Open(u"fonts\\second.ttf")), "second");  // only in the folder
    EXPECT_EQ(Text(fm.Open(u"\\script\\main.lua")), "print()");

    std::vector<WString> files;
    // The archive gives arial.ttf and other.ttf, and the folder adds only second.ttf, as its
    // Arial.TTF matches a name already listed: 2 + 1 = 3.
    EXPECT_EQ(fm.Enumerate(u"fonts/*", &files), 3u);
    EXPECT_EQ(files, (std::vector<WString>{u"arial.ttf", u"other.ttf", u"second.ttf"}));

    // A library's own sources answer alone while the override is set.
    ASSERT_TRUE(fm.AddSource(new FSLooseFiles(folder + u"fonts\\", u"fontlib")));
    // This source is rooted in the fonts folder itself, so names are now given without the "fonts"
    // part, and other.ttf in the archive is out of reach.
    ASSERT_TRUE(fm.SetOverride(u"fontlib"));
    EXPECT_EQ(Text(fm.Open(u"SECOND.TTF")), "second");
    EXPECT_TRUE(fm.Open(u"other.ttf").IsEmpty());
    fm.ClearOverride();
}

TEST_F(LooseFolder, WithoutTheArchiveTheLooseCopyOpens) {
    FileManager fm;
    // No data.dat was written in this test, so opening the archive fails and its source is not
    // added. The manager stays usable, and the loose file that the archive would have hidden is
    // served.
    EXPECT_FALSE(
        fm.AddSource(new FSCompressedSource(NarrowToWide((tmp.Path() / "data.dat").string()), u"System")));
    ASSERT_TRUE(fm.AddSource(new FSLooseFiles(folder, u"System")));
    EXPECT_EQ(Text(fm.Open(u"fonts\\arial.ttf")), "arial");
}
