/*
 * Saves and loads files in a title's own folders and checks the exact bytes on disk. SaveXml turns
 * a node tree into UTF-16 text, enciphers it on request behind a four-byte CRC, and SafeSave
 * writes by way of a ".sxs" file that is moved over the target. LoadXml tries the enciphered form
 * first and falls back to plain text when that does not work out. Environment variables and the
 * write fault hook are process-wide, so each test has to leave them as it found them.
 */
#include "engine/files/UserData.h"

#include "engine/files/Stream_Base.h"
#include "engine/files/XmlNode.h"
#include "platform/os/DiskFile.h"
#include "support/FileBytes.h"
#include "support/MemorySource.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace ZelvEngine;
namespace fs = std::filesystem;

namespace {

// Each test gets its own home: the XDG folders point into a fresh temporary folder.
class UserDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* base = std::getenv("HOME");
        // An unset or empty HOME falls back to the system's temporary folder.
        fs::path parent = base && *base ? fs::path(base) : fs::temp_directory_path();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test's name keeps tests of this suite apart, and removing the folder first clears
        // what an aborted run may have left.
        home = parent / (std::string("userdata-") + info->name());
        fs::remove_all(home);
        fs::create_directories(home);
        // The values are copied into strings because a later setenv may invalidate the pointers
        // that getenv returns.
        saved = getenv("XDG_DATA_HOME") ? getenv("XDG_DATA_HOME") : "";
        config = getenv("XDG_CONFIG_HOME") ? getenv("XDG_CONFIG_HOME") : "";
        setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        localDir = home / "config" / "Zelvar Games" / "Test Title";
        savedDir = home / "data" / "Zelvar Games" / "Test Title";
    }
    void TearDown() override {
        // Clearing the hook here keeps a fault set by one test from reaching the writes of the
        // next.
        platform::os::SetWriteFaultHook(nullptr);
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        fs::remove_all(home);
    }

    // Builds a root with two text children and an attribute holding a non-ASCII letter, an
    // ampersand and angle brackets, so a round trip also covers encoding and escaping.
    static std::unique_ptr<XmlNode> Prefs() {
        auto root = std::make_unique<XmlNode>();
        root->SetName(u"Root");
        for (auto [name, text] : {std::pair{u"WindowX", u"12"}, std::pair{u"WindowY", u"34"}}) {
            auto c = std::make_unique<XmlNode>();
            c->SetName(name);
            c->SetText(text);
            root->AddChild(std::move(c));
        }
        root->SetAttribute(u"note", u"\u00E9 & <ok>");
        return root;
    }

    fs::path home, localDir, savedDir;
    std::string saved, config;
    // The first argument names the folder and the second feeds the file key. The object is built
    // before SetUp changes the environment, so the folder variables have to be read when a folder
    // is asked for, not in the constructor.
    UserData store{u"Test Title", u"Test Title"};
};

}  // namespace

TEST_F(UserDataTest, FoldersFollowTheXdgLayout) {
    // Constructing the fixture's store is enough to make it the one that Get returns.
    EXPECT_EQ(UserData::Get(), &store);
    EXPECT_EQ(store.GetLocalDataFolder(false), u"");  // reading never creates folders
    EXPECT_FALSE(fs::exists(localDir));
    EXPECT_EQ(WideToNarrow(store.GetLocalDataFolder(true)), localDir.string() + "/");
    EXPECT_EQ(WideToNarrow(store.GetSavedGamesFolder(true)), savedDir.string() + "/");
    EXPECT_TRUE(fs::is_directory(localDir));
    EXPECT_TRUE(fs::is_directory(savedDir));
}

TEST_F(UserDataTest, CreateFolderPathStopsAtTheLastSeparator) {
    const fs::path p = home / "a" / "b";
    // Both kinds of separator work in one path: c is created below b, while file.txt, after the
    // last separator, is taken as a file name.
    EXPECT_TRUE(CreateFolderPath(NarrowToWide(p.string() + "\\c/file.txt")));
    EXPECT_TRUE(fs::is_directory(p / "c"));
    EXPECT_FALSE(fs::exists(p / "c" / "file.txt"));
    ZelvTest::WriteFileBytes(home / "f", "x");
    // f is a regular file, so no folder g can be made beneath it.
    EXPECT_FALSE(CreateFolderPath(NarrowToWide((home / "f" / "g").string() + "/")));
}

TEST_F(UserDataTest, RefusedNames) {
    Stream_Base s;
    s.Write(1, "x");
    for (const char16_t* name :
         {u".x", u"\\x", u"/x", u"c:x", u"a:b", u"a\\..\\..\\b", u"../b", u"a/../b", u"a/..", u""}) {
        // The position starts at the end after the write; rewinding gives every name a byte to
        // save, so a refusal can only come from the name.
        s.Seek(0, 0);
        EXPECT_FALSE(store.SafeSave(name, UserData::FolderKind::LocalData, s)) << WideToNarrow(name);
        EXPECT_EQ(store.OpenFile(name, UserData::FolderKind::LocalData, false), nullptr)
            << WideToNarrow(name);
    }
    // Either outcome is fine: the folder was never made, or it was made and nothing was put in it.
    EXPECT_TRUE(!fs::exists(localDir) || fs::is_empty(localDir));
}

TEST_F(UserDataTest, EncipheredRoundTripAndDamagedCrc) {
    auto prefs = Prefs();
    ASSERT_TRUE(UserData::SaveXml(*prefs, &store, u"System.prefs", UserData::FolderKind::LocalData, true));
    EXPECT_FALSE(fs::exists(localDir / "System.prefs.sxs"));
    const std::string bytes = ZelvTest::ReadFileBytes(localDir / "System.prefs");
    ASSERT_GT(bytes.size(), 4u);
    // Four CRC bytes come first, and the cipher works on whole words, so the rest is a multiple of
    // four.
    EXPECT_EQ((bytes.size() - 4) % 4, 0u);
    const uint32_t crc =
        static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()) + 4, bytes.size() - 4));
    // The CRC is stored lowest byte first and is taken over the enciphered bytes, so a file can be
    // checked without the key.
    EXPECT_EQ(static_cast<uint8_t>(bytes[0]), crc & 0xFF);
    EXPECT_EQ(static_cast<uint8_t>(bytes[3]), crc >> 24);
    EXPECT_EQ(bytes.find("Root"), std::string::npos);  // enciphered: no plain text

    auto back = UserData::LoadXml(u"System.prefs", &store);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->ToString(), prefs->ToString());

    // Another title builds another key: the CRC still matches, the text does not parse, and
    // the plain reading fails too.
    UserData other(u"Test Title", u"Another Title");
    EXPECT_EQ(UserData::LoadXml(u"System.prefs", &other), nullptr);

    std::string damaged = bytes;
    // Byte 10 lies behind the CRC, so one flipped bit makes the check fail, and the enciphered
    // bytes do not parse as plain text either.
    damaged[10] = static_cast<char>(damaged[10] ^ 0x01);
    ZelvTest::WriteFileBytes(localDir / "System.prefs", damaged);
    EXPECT_EQ(UserData::LoadXml(u"System.prefs", &store), nullptr);
}

TEST_F(UserDataTest, CrcMismatchIsReadAsPlainText) {
    struct Case {
        const char* name;
        std::string bytes;
        bool parses;
    };
    // "<a/>" is well-formed but exactly as long as the CRC alone, and such a file gives null; the
    // longer plain texts are parsed.
    const Case cases[] = {
        {"plain UTF-16LE with BOM", ZelvTest::Utf16LeWithBom(u"<Root>\n    <WindowX>5</WindowX>\n</Root>\n"),
         true},
        {"plain UTF-8", "<Root><WindowX>5</WindowX></Root>", true},
        {"exactly four bytes", "<a/>", false},
        {"not XML", "garbage!", false},
    };
    for (const auto& c : cases) {
        ZelvTest::WriteFileBytes(localDir / "Window.prefs", c.bytes);
        auto tree = UserData::LoadXml(u"Window.prefs", &store);
        EXPECT_EQ(tree != nullptr, c.parses) << c.name;
        if (tree) {
            EXPECT_EQ(tree->GetText(u"WindowX"), u"5") << c.name;
        }
    }
    EXPECT_EQ(UserData::LoadXml(u"Missing.prefs", &store), nullptr);
}

TEST_F(UserDataTest, PlainSaveIsUtf16WithBomAndPaddingIsCoveredByTheCrc) {
    XmlNode tiny;
    tiny.SetName(u"a");  // "<a/>\n": 5 units, 10 bytes + BOM = 12 bytes
    // The name mixes both separators, and its folders do not exist yet, so the save has to create
    // them.
    ASSERT_TRUE(
        UserData::SaveXml(tiny, &store, u"sub\\dir/plain.xml", UserData::FolderKind::SavedGames, false));
    EXPECT_EQ(ZelvTest::ReadFileBytes(savedDir / "sub" / "dir" / "plain.xml"),
              ZelvTest::Utf16LeWithBom(u"<a/>\n"));

    // A 6-byte payload is padded to 8 before enciphering and the CRC covers all 8.
    Stream_Base s;
    // The length is passed because the text contains zero bytes: the two BOM bytes, then "<" and
    // "a" as two-byte units.
    s.Write(6, "\xFF\xFE<\0a\0");
    uint8_t key[16];
    ASSERT_TRUE(store.BuildFileKey(key));
    s.Encrypt(key);
    EXPECT_EQ(s.Size(), 8u);
}

TEST_F(UserDataTest, FileKeyNeedsATitle) {
    uint8_t key[16];
    // The key is built from the title's non-zero bytes, so an empty title and one of three zero
    // units both leave nothing to use.
    EXPECT_FALSE(BuildFileKey(u"", key));
    EXPECT_FALSE(BuildFileKey(WString(3, u'\0'), key));
    ASSERT_TRUE(BuildFileKey(u"A", key));  // one non-zero byte, taken sixteen times
    for (uint8_t b : key) EXPECT_EQ(b, 'A');
    UserData untitled(u"T", u"");
    XmlNode n;
    n.SetName(u"a");
    // Without a key an enciphered save fails and reports it.
    EXPECT_FALSE(UserData::SaveXml(n, &untitled, u"x.prefs", UserData::FolderKind::LocalData, true));
}

TEST_F(UserDataTest, SafeSaveReplacesAndAFailedWriteKeepsTheOldFile) {
    Stream_Base first;
    first.Write(3, "old");
    first.Seek(0, 0);
    ASSERT_TRUE(store.SafeSave(u"data.bin", UserData::FolderKind::LocalData, first));
    // A successful save consumes the stream up to its end.
    EXPECT_EQ(first.Position(), 3u);
    EXPECT_EQ(ZelvTest::ReadFileBytes(localDir / "data.bin"), "old");

    Stream_Base second;
    second.Write(9, "xxnewdata");
    second.Seek(2, 0);  // from the position to the end
    ASSERT_TRUE(store.SafeSave(u"data.bin", UserData::FolderKind::LocalData, second));
    EXPECT_EQ(ZelvTest::ReadFileBytes(localDir / "data.bin"), "newdata");

    // The disk gives out half-way through the temporary file.
    Stream_Base third;
    third.Write(8, "brokenxx");
    third.Seek(0, 0);
    // The hook returns how many of the n bytes get through: 4 of the 8 here, which makes a short
    // write.
    platform::os::SetWriteFaultHook([](const std::string&, size_t n) { return n / 2; });
    EXPECT_FALSE(store.SafeSave(u"data.bin", UserData::FolderKind::LocalData, third));
    platform::os::SetWriteFaultHook(nullptr);
    EXPECT_EQ(ZelvTest::ReadFileBytes(localDir / "data.bin"), "newdata");
    EXPECT_FALSE(fs::exists(localDir / "data.bin.sxs"));
    // A failed save puts the position back, so the same stream can be saved again.
    EXPECT_EQ(third.Position(), 0u);

    // A folder squatting on the target makes the final move fail: the ".sxs" file stays.
    fs::create_directories(localDir / "blocked" / "inner");
    Stream_Base fourth;
    fourth.Write(1, "z");
    fourth.Seek(0, 0);
    EXPECT_FALSE(store.SafeSave(u"blocked", UserData::FolderKind::LocalData, fourth));
    EXPECT_EQ(ZelvTest::ReadFileBytes(localDir / "blocked.sxs"), "z");

    store.DeleteFile(u"data.bin", UserData::FolderKind::LocalData);
    EXPECT_FALSE(fs::exists(localDir / "data.bin"));
}

TEST_F(UserDataTest, ReadFileAppendsAtThePosition) {
    ZelvTest::WriteFileBytes(localDir / "r.bin", "tail");
    Stream_Base s;
    // The write leaves the position at 4, so the file's bytes land behind "head".
    s.Write(4, "head");
    ASSERT_TRUE(store.ReadFile(u"r.bin", s));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.Data()), s.Size()), "headtail");
    EXPECT_FALSE(store.ReadFile(u"none.bin", s));
    // A missing file leaves the stream as it was, with 4 + 4 bytes.
    EXPECT_EQ(s.Size(), 8u);
}

TEST(UserDataPaths, ModuleAndFontsFolders) {
    const WString module = GetModulePath();
    EXPECT_FALSE(module.empty());
    EXPECT_EQ(module[0], u'/');
    // The closing slash lets a file name be appended directly.
    EXPECT_EQ(GetFontsFolder().back(), u'/');
}

TEST_F(UserDataTest, FallbackFolders) {
    const std::string oldHome = getenv("HOME") ? getenv("HOME") : "";
    const fs::path oldCwd = fs::current_path();
    // TearDown restores these two variables; HOME and the working folder are restored at the end
    // of this test.
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", home.c_str(), 1);
    {
        UserData withHome(u"T", u"T");
        // With the XDG variables unset, the usual folders below HOME are used, still followed by
        // publisher and title.
        EXPECT_EQ(WideToNarrow(withHome.GetSavedGamesFolder(true)),
                  (home / ".local/share/Zelvar Games/T/").string());
        EXPECT_EQ(WideToNarrow(withHome.GetLocalDataFolder(true)),
                  (home / ".config/Zelvar Games/T/").string());
    }
    // Without a home folder the working folder holds them, without publisher or title.
    unsetenv("HOME");
    // The results are relative paths, so the working folder is moved into the test's home, where
    // TearDown will remove what gets created.
    fs::current_path(home);
    {
        UserData noHome(u"T", u"T");
        EXPECT_EQ(noHome.GetSavedGamesFolder(true), u"./Saved Games/");
        EXPECT_EQ(noHome.GetLocalDataFolder(true), u"./Local Data/");
        EXPECT_TRUE(fs::is_directory(home / "Saved Games"));
        EXPECT_TRUE(fs::is_directory(home / "Local Data"));
    }
    // Leaves the folder before TearDown deletes it.
    fs::current_path(oldCwd);
    setenv("HOME", oldHome.c_str(), 1);
}
