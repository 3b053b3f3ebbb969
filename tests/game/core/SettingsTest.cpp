#include <gtest/gtest.h>

#include "TableBytes.h"
#include "engine/files/UserData.h"
#include "framework/DataStream.h"
#include "game/RecordingSettingsEnvironment.h"
#include "game/core/GameData.h"
#include "game/core/Settings.h"
#include "platform/os/DiskFile.h"
#include "support/FileBytes.h"

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>

namespace fs = std::filesystem;
using ZelvEngine::WString;

namespace {

using gametest::RecordingEnvironment;

using ZelvTest::ReadFileVector;
using ZelvTest::WriteFileBytes;

std::vector<uint8_t> Encode(const CSettings& s) {
    QZ::CMemoryOutputStream out;
    QZ::WriteUInt32(out, kSettingFileVersion);
    s.Write(out);
    return out.TakeBytes();
}

// A profile with something in every field.
PlayerProfile PopulatedProfile(const WString& name, uint32_t base) {
    PlayerProfile p;
    p.chipKinds = {base + 1, base + 2, base + 3};
    LevelStatistics stats;
    stats.bonusGoals = {{u"speed", base + 4, 1.05f, 0}, {u"combo", base + 5, 1.0f, 0}};
    stats.collectedNames = {u"tile_art", u"Stage1_piece3"};
    stats.resources = {1.5f, 2.5f, 3.5f};
    stats.specialBonusCount = base + 6;
    stats.value5 = base + 7;
    stats.levelName = "Stage1_4";
    stats.sandStone = true;
    stats.secondText = "sand";
    stats.elapsed = 61.25f;
    stats.timeBonus = base + 8;
    p.levelRecords = {stats, LevelStatistics{}};
    HabitatPuzzleDef puzzle;
    puzzle.SetPiece({u"Stage1_piece1", 10.0f, 20.0f, true, false, -1.5f, 2.5f});
    puzzle.SetPiece({u"Stage1_piece2", 30.0f, 40.0f, false, true, 0.0f, 0.0f});
    puzzle.puzzleName = u"Lagoon";
    puzzle.rows = 3;
    puzzle.habitatName = "Stage1";
    puzzle.columns = 4;
    p.puzzles = {puzzle};
    AnimalPhoto photo;
    photo.animalName = u"Turtle";
    photo.available = true;
    photo.width = 2;
    photo.height = 1;
    photo.photo = std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
    p.photos[photo.animalName] = photo;
    AnimalPhoto unseen;
    unseen.animalName = u"Crab";
    p.photos[unseen.animalName] = unseen;
    p.unlockedItems = {1, 21, base};
    p.resources = {10.0f, 20.5f, 0.0f};
    p.seenNames = {u"pier", u"\u0141odz"};
    p.upgrades = {{1, 2}, {2, 0}, {6, base}};
    p.shownHints = {7, 3, 7};
    p.progressGroups = {{0, {4, 9}}, {5, {1}}, {6, {}}};
    p.narrowNames = {"alpha", "beta"};
    p.levelNumber = base + 9;
    p.value13 = base + 10;
    p.customCursor = true;
    p.artefactsFound = base + 11;
    p.hintsEnabled = true;
    p.specialBonusTotal = base + 12;
    p.fullScreen = false;
    p.musicVolume = 42.5f;
    p.name = name;
    p.pendingArtefactTiles = base + 13;
    p.effectsVolume = 77.0f;
    p.untimed = true;
    return p;
}

CSettings PopulatedSettings() {
    CSettings s;
    s.namedValues = {{"gamma", 0x3F800000u}, {"", 0xDEADBEEFu}};
    s.profiles[u"Ann"] = PopulatedProfile(u"Ann", 100);
    s.profiles[u"Bob"] = PopulatedProfile(u"Bob", 200);
    s.currentProfileName = u"Bob";
    s.value4 = 0x01020304u;
    return s;
}

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::temp_directory_path() / ("zelv-settings-" + std::to_string(getpid()) + "-" + info->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        env.folder = ZelvEngine::NarrowToWide(dir.string() + "/");
        SetSettingsEnvironment(&env);
        GetSettings() = CSettings();
    }
    void TearDown() override {
        platform::os::SetWriteFaultHook(nullptr);
        SetSettingsEnvironment(nullptr);
        GetSettings() = CSettings();
        fs::remove_all(dir);
    }

    fs::path File() const { return dir / "Setting"; }
    fs::path Kept() const { return dir / "Setting.bak"; }

    // The profiles the file on disk holds.
    std::vector<WString> ProfilesOnDisk() const {
        const auto bytes = ReadFileVector(File());
        QZ::CMemoryInputStream in(bytes.data(), bytes.size());
        EXPECT_EQ(QZ::ReadUInt32(in), kSettingFileVersion);
        CSettings s;
        EXPECT_TRUE(s.Read(in));
        std::vector<WString> names;
        for (const auto& [name, profile] : s.profiles) names.push_back(name);
        return names;
    }

    fs::path dir;
    RecordingEnvironment env;
};

// ---------------------------------------------------------------------------------------------
// Layout

TEST_F(SettingsTest, FileBytesOfTheHeaderAndOneProfile) {
    CSettings s;
    s.namedValues = {{"nv", 0x11223344u}};
    PlayerProfile& p = s.profiles[u"Zo\u0142"];
    p.chipKinds = {5};
    LevelStatistics stats;
    stats.bonusGoals = {{u"g", 7, 1.05f, 0}};
    stats.collectedNames = {u"tile_art"};
    stats.resources = {2.0f};
    stats.specialBonusCount = 3;
    stats.value5 = 4;
    stats.levelName = "Stage1_2";
    stats.sandStone = true;
    stats.secondText = "t";
    stats.elapsed = 9.5f;
    stats.timeBonus = 6;
    p.levelRecords = {stats};
    HabitatPuzzleDef puzzle;
    puzzle.SetPiece({u"pc", 1.0f, 2.0f, true, false, 3.0f, 4.0f});
    puzzle.puzzleName = u"pz";
    puzzle.rows = 2;
    puzzle.habitatName = "Stage1";
    puzzle.columns = 3;
    p.puzzles = {puzzle};
    AnimalPhoto photo{std::string("\xAA\xBB\xCC\xDD", 4), true, 1, u"Turtle", 1};
    p.photos[u"Turtle"] = photo;
    p.unlockedItems = {21, 3};
    p.resources = {1.0f, 0.5f};
    p.seenNames = {u"pier"};
    p.upgrades = {{2, 1}};
    p.shownHints = {8};
    p.progressGroups = {{5, {1, 2}}};
    p.narrowNames = {"n"};
    p.levelNumber = 12;
    p.value13 = 13;
    p.customCursor = true;
    p.artefactsFound = 15;
    p.hintsEnabled = false;
    p.specialBonusTotal = 17;
    p.fullScreen = true;
    p.musicVolume = 19.0f;
    p.name = u"Zo\u0142";
    p.pendingArtefactTiles = 21;
    p.effectsVolume = 22.0f;
    p.untimed = true;
    s.currentProfileName = u"Zo\u0142";
    s.value4 = 0xCAFEu;

    Bytes b;
    // clang-format off
    b.u32(33);
    b.u32(1).str("nv").u32(0x11223344u);                       // named values
    b.u32(1);                                                   // one profile
    b.u32(1).u32(5);                                            // 1 chip kinds
    b.u32(1)                                                    // 2 level records
        .u32(1).wstr(u"g").u32(7).f32(1.05f).u32(0)
        .u32(1).wstr(u"tile_art")
        .u32(1).f32(2.0f)
        .u32(3).u32(4).str("Stage1_2").u8(1).str("t").f32(9.5f).u32(6);
    b.u32(1)                                                    // 3 puzzles, pads as 0
        .u32(1).wstr(u"pc").u8(0).f32(1.0f).f32(2.0f).u8(1).u8(0).u8(0).f32(3.0f).f32(4.0f)
        .wstr(u"pz").u32(2).str("Stage1").u32(3);
    b.u32(1).str("\xAA\xBB\xCC\xDD").u8(1).u32(1).wstr(u"Turtle").u32(1);  // 4 photos
    b.u32(2).u32(3).u32(21);                                    // 5 unlocked items, in order
    b.u32(2).f32(1.0f).f32(0.5f);                               // 6 resources
    b.u32(1).wstr(u"pier");                                     // 7 seen names
    b.u32(1).u32(1).u32(2);                                     // 8 upgrades {bought, location}
    b.u32(1).u32(8);                                            // 9 shown hints
    b.u32(1).u32(2).u32(1).u32(2).u32(5);                       // 10 groups {marks, id}
    b.u32(1).str("n");                                          // 11 narrow names
    b.u32(12).u32(13).u8(1).u32(15).u8(0).u32(17).u8(1).f32(19.0f)
        .wstr(u"Zo\u0142").u32(21).f32(22.0f).u8(1);            // 12 .. 23
    b.wstr(u"Zo\u0142").u32(0xCAFEu);                           // current name, value
    // clang-format on

    EXPECT_EQ(Encode(s), b.get());
    QZ::CMemoryInputStream in(b.get().data(), b.get().size());
    ASSERT_EQ(QZ::ReadUInt32(in), 33u);
    CSettings read;
    ASSERT_TRUE(read.Read(in));
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_EQ(read, s);

    // The empty block: version and 13 bytes.
    EXPECT_EQ(Encode(CSettings()),
              (std::vector<uint8_t>{33, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(SettingsTest, APopulatedFileComesBackFieldForField) {
    const CSettings original = PopulatedSettings();
    GetSettings() = original;
    env.fullscreen = GetSettings().profiles[u"Bob"].fullScreen;
    ASSERT_TRUE(SaveSettingsFile());
    ASSERT_FALSE(fs::exists(dir / "Setting.sxs"));
    EXPECT_EQ(ReadFileVector(File()), Encode(original));

    GetSettings() = CSettings();
    ASSERT_TRUE(LoadSettingsFile());
    EXPECT_EQ(GetSettings(), original);
    EXPECT_FALSE(fs::exists(Kept()));
}

TEST_F(SettingsTest, KeysComeFromTheValuesAndALaterDuplicateWins) {
    PlayerProfile first = PopulatedProfile(u"Ann", 1);
    PlayerProfile second = PopulatedProfile(u"Ann", 2);
    QZ::CMemoryOutputStream out;
    QZ::WriteUInt32(out, 0);  // named values
    QZ::WriteUInt32(out, 2);
    first.Write(out);
    second.Write(out);
    QZ::WriteWString(out, u"Ann");
    QZ::WriteUInt32(out, 0);
    QZ::CMemoryInputStream in(out.Bytes().data(), out.Bytes().size());
    CSettings s;
    ASSERT_TRUE(s.Read(in));
    ASSERT_EQ(s.profiles.size(), 1u);
    EXPECT_EQ(s.profiles.at(u"Ann"), second);
}

TEST_F(SettingsTest, APhotoWhoseSizesDisagreeWithItsPixelsIsDropped) {
    struct Case {
        const char* what;
        uint32_t width, height, bytes;
        bool kept;
    } cases[] = {
        {"matching", 2, 2, 16, true},
        {"too few pixels", 2, 2, 4, false},
        {"too many pixels", 1, 1, 8, false},
        {"sizes without pixels", 3, 3, 0, false},
        {"overflowing sizes", 0x80000000u, 2, 0, false},
        {"not photographed", 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        PlayerProfile p;
        p.name = u"P";
        p.photos[u"Seal"] = {std::string(c.bytes, 'x'), true, c.height, u"Seal", c.width};
        QZ::CMemoryOutputStream out;
        p.Write(out);
        QZ::CMemoryInputStream in(out.Bytes().data(), out.Bytes().size());
        PlayerProfile read;
        ASSERT_TRUE(read.Read(in)) << c.what;
        const AnimalPhoto& photo = read.photos.at(u"Seal");
        EXPECT_TRUE(photo.available) << c.what;
        if (c.kept) {
            EXPECT_EQ(photo, p.photos.at(u"Seal")) << c.what;
        } else {
            EXPECT_TRUE(photo.photo.empty()) << c.what;
            EXPECT_EQ(photo.width, 0u) << c.what;
            EXPECT_EQ(photo.height, 0u) << c.what;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Loading: versions, damage, the defaults

TEST_F(SettingsTest, TheDefaultBlockEndsGameDataAndTheSavedFileReplacesIt) {
    CSettings defaults;
    defaults.currentProfileName = u"Default";
    ResetProfileToDefaults(u"Default");
    defaults.profiles = GetSettings().profiles;
    GetSettings() = CSettings();

    QZ::CMemoryOutputStream data;
    WriteGameData(data, GameDataTables());
    defaults.Write(data);
    QZ::CMemoryInputStream in(data.Bytes().data(), data.Bytes().size());
    ASSERT_TRUE(LoadGameData(in));
    EXPECT_EQ(GetSettings(), defaults);

    // Version 33 replaces the defaults; any other version leaves them.
    const CSettings saved = PopulatedSettings();
    for (uint32_t version : {32u, 34u, 0u, 33u}) {
        GetSettings() = defaults;
        auto bytes = Encode(saved);
        bytes[0] = uint8_t(version);
        WriteFileBytes(File(), bytes);
        fs::remove(Kept());
        const bool taken = version == 33;
        EXPECT_EQ(LoadSettingsFile(), taken) << version;
        EXPECT_EQ(GetSettings(), taken ? saved : defaults) << version;
        EXPECT_EQ(ReadFileVector(File()), bytes) << version;
        // A file that is not taken is kept aside before the next save replaces it.
        EXPECT_EQ(fs::exists(Kept()), !taken) << version;
        if (!taken) {
            EXPECT_EQ(ReadFileVector(Kept()), bytes) << version;
        }
    }

    // The next save overwrites a file of another version with version 33.
    GetSettings() = defaults;
    auto old = Encode(saved);
    old[0] = 32;
    WriteFileBytes(File(), old);
    LoadSettingsFile();
    ASSERT_TRUE(SaveSettingsFile());
    EXPECT_EQ(ReadFileVector(File())[0], 33);
    EXPECT_EQ(ReadFileVector(Kept()), old);
}

TEST_F(SettingsTest, ACutOrDamagedFileKeepsTheDefaultsAndStaysOnDisk) {
    CSettings defaults;
    defaults.profiles[u"Default"] = PopulatedProfile(u"Default", 5);
    defaults.currentProfileName = u"Default";
    const std::vector<uint8_t> good = Encode(PopulatedSettings());

    std::vector<std::pair<std::string, std::vector<uint8_t>>> cases;
    cases.push_back({"empty file", {}});
    // Cuts of a good file, from inside the version to the last byte (each one saves a copy
    // to disk, so not every byte of the long records).
    for (size_t cut = 1; cut < good.size(); cut += cut < 48 || cut + 48 > good.size() ? 1 : 5)
        cases.push_back({"cut at " + std::to_string(cut), {good.begin(), good.begin() + cut}});
    auto hostile = [](auto build) {
        Bytes b;
        b.u32(33);
        build(b);
        return b.get();
    };
    cases.push_back(
        {"profile count beyond the file", hostile([](Bytes& b) { b.u32(0).u32(0xFFFFFFFFu).u32(0); })});
    cases.push_back({"named value count beyond the file", hostile([](Bytes& b) { b.u32(0x40000000u); })});
    // A photo claiming 2 GB of pixels: refused, nothing of that size allocated.
    cases.push_back({"photo length beyond the file", hostile([](Bytes& b) {
                         b.u32(0).u32(1).u32(0).u32(0).u32(0).u32(1);
                         for (uint8_t v : {0x80, 0x80, 0x80, 0x80, 0x08}) b.u8(v);
                         for (int i = 0; i < 20; ++i) b.u8(0);
                     })});
    cases.push_back({"count of more than five bytes", hostile([](Bytes& b) {
                         b.u32(1);
                         for (int i = 0; i < 6; ++i) b.u8(0x80);
                         b.u8(0);
                     })});

    for (const auto& [what, bytes] : cases) {
        GetSettings() = defaults;
        WriteFileBytes(File(), bytes);
        fs::remove(Kept());
        EXPECT_FALSE(LoadSettingsFile()) << what;
        EXPECT_EQ(GetSettings(), defaults) << what;
        EXPECT_EQ(ReadFileVector(File()), bytes) << what;
        EXPECT_EQ(fs::exists(Kept()), !bytes.empty()) << what;
        if (!bytes.empty()) {
            EXPECT_EQ(ReadFileVector(Kept()), bytes) << what;
        }
    }
}

TEST_F(SettingsTest, AFailedSaveLeavesThePreviousFile) {
    GetSettings() = PopulatedSettings();
    ASSERT_TRUE(SaveSettingsFile());
    const auto before = ReadFileVector(File());

    GetSettings().profiles[u"Ann"].levelNumber = 99;
    // The disk fills up halfway through the new file.
    platform::os::SetWriteFaultHook([](const std::string&, size_t count) { return count / 2; });
    EXPECT_FALSE(SaveSettingsFile());
    platform::os::SetWriteFaultHook(nullptr);
    EXPECT_EQ(ReadFileVector(File()), before);
    EXPECT_FALSE(fs::exists(dir / "Setting.sxs"));

    // No folder to write to, or one that cannot be written: nothing happens.
    fs::create_directory(dir / "Setting.sxs");
    EXPECT_FALSE(SaveSettingsFile());
    EXPECT_EQ(ReadFileVector(File()), before);
    env.folder.clear();
    EXPECT_FALSE(SaveSettingsFile());
    EXPECT_FALSE(LoadSettingsFile());
}

// A save that fails, whatever the cause, is told once for a run of failures: one notice (also
// on standard error) that says where the game would be saved, the file saved before left as it
// was. A save that works ends the run, so a failure after it is told again; a load starts anew.
TEST_F(SettingsTest, AFailedSaveIsToldOnceWithWhereTheGameWouldBeSaved) {
    GetSettings() = PopulatedSettings();
    ASSERT_TRUE(SaveSettingsFile());
    const auto before = ReadFileVector(File());
    const WString folder = env.folder;
    const std::string planned = (dir / "not made").string() + "/";
    const struct {
        const char* what;
        std::function<void()> breakIt, mend;
        std::string where;
    } cases[] = {
        {"a full disk",
         [] { platform::os::SetWriteFaultHook([](const std::string&, size_t count) { return count / 2; }); },
         [] { platform::os::SetWriteFaultHook(nullptr); }, File().string()},
        {"a file that cannot be made beside it", [&] { fs::create_directory(dir / "Setting.sxs"); },
         [&] { fs::remove(dir / "Setting.sxs"); }, File().string()},
        {"a folder that cannot be made",
         [&] {
             env.folder.clear();
             env.planned = ZelvEngine::NarrowToWide(planned);
         },
         [&] { env.folder = folder; }, planned},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(LoadSettingsFile());
        EXPECT_FALSE(HasSavedGameNotice());
        // Two saves that fail: one notice, said once on standard error too.
        const auto failTwice = [&](std::string& text) {
            c.breakIt();
            testing::internal::CaptureStderr();
            EXPECT_FALSE(SaveSettingsFile());
            EXPECT_FALSE(SaveSettingsFile());
            const std::string said = testing::internal::GetCapturedStderr();
            ASSERT_TRUE(TakeSavedGameNotice(text)) << "not told";
            EXPECT_NE(said.find(text), std::string::npos) << said;
            EXPECT_EQ(said.find(text, said.find(text) + 1), std::string::npos) << "said twice: " << said;
            EXPECT_FALSE(TakeSavedGameNotice(text)) << "told twice: " << text;
        };
        GetSettings().profiles[u"Ann"].levelNumber = 99;
        std::string text;
        ASSERT_NO_FATAL_FAILURE(failTwice(text));
        EXPECT_NE(text.find("could not be saved"), std::string::npos) << text;
        EXPECT_NE(text.find(c.where), std::string::npos) << text;
        EXPECT_EQ(ReadFileVector(File()), before);
        // The room comes back and the next save keeps it all, untold: what was told must still
        // hold, so it promises no loss beyond the saves that fail.
        c.mend();
        ASSERT_TRUE(SaveSettingsFile());
        EXPECT_NE(ReadFileVector(File()), before);
        EXPECT_FALSE(HasSavedGameNotice());
        EXPECT_NE(text.find("tries again at each save"), std::string::npos) << text;
        EXPECT_EQ(text.find("what you do now is lost"), std::string::npos) << text;
        // The room goes again: what was played since that save would be lost untold.
        const auto saved = ReadFileVector(File());
        std::string again;
        GetSettings().profiles[u"Ann"].levelNumber = 100;
        ASSERT_NO_FATAL_FAILURE(failTwice(again)) << "a failure after a save that worked";
        EXPECT_EQ(again, text);
        EXPECT_EQ(ReadFileVector(File()), saved);
        c.mend();
        WriteFileBytes(File(), before);
    }
    // A saved game the run must leave alone is not a failure to tell: the start said it.
    WriteFileBytes(File(), {33, 0, 0, 0, 0xEE});
    fs::create_directory(Kept().string() + ".new");
    EXPECT_FALSE(LoadSettingsFile());
    ASSERT_TRUE(IsSettingFileProtected());
    EXPECT_FALSE(SaveSettingsFile());
    EXPECT_FALSE(HasSavedGameNotice());
}

// A damaged file kept aside is told at its loading with the copy's place; an empty one held
// nothing and is not.
TEST_F(SettingsTest, ADamagedFileKeptAsideIsToldWithWhereItsCopyLies) {
    WriteFileBytes(File(), {33, 0, 0, 0, 0xEE, 1});
    EXPECT_FALSE(LoadSettingsFile());
    ASSERT_EQ(GetSettingFileState(), SettingFileState::KeptAside);
    std::string text;
    ASSERT_TRUE(TakeSavedGameNotice(text));
    EXPECT_NE(text.find("damaged"), std::string::npos) << text;
    EXPECT_NE(text.find(Kept().string()), std::string::npos) << text;
    EXPECT_FALSE(TakeSavedGameNotice(text));
    WriteFileBytes(File(), "");
    EXPECT_FALSE(LoadSettingsFile());
    EXPECT_FALSE(HasSavedGameNotice());
}

// A Setting file that is there but cannot be read is never replaced nor removed. A folder in
// its place cannot be read even by root; a file without read permission only by others.
TEST_F(SettingsTest, AFileThatCannotBeReadStaysAsItIsAndNothingSavesOverIt) {
    struct Case {
        const char* what;
        bool folder;
    };
    for (const Case c : {Case{"a folder in its place", true}, Case{"no read permission", false}}) {
        SCOPED_TRACE(c.what);
        if (!c.folder && geteuid() == 0) continue;  // root reads it anyway
        const std::vector<uint8_t> saved = Encode(PopulatedSettings());
        if (c.folder) {
            fs::create_directory(File());
            WriteFileBytes(File() / "inside", saved);
        } else {
            WriteFileBytes(File(), saved);
            fs::permissions(File(), fs::perms::none);
        }
        GetSettings() = CSettings();
        EXPECT_FALSE(LoadSettingsFile());
        EXPECT_EQ(GetSettingFileState(), SettingFileState::Unreadable);
        EXPECT_TRUE(IsSettingFileProtected());
        EXPECT_EQ(SettingFileLocation(), File().string());
        EXPECT_FALSE(SaveSettingsFile());
        ResetSavedData();
        ASSERT_TRUE(fs::exists(File()));
        if (c.folder) {
            EXPECT_EQ(ReadFileVector(File() / "inside"), saved);
        } else {
            fs::permissions(File(), fs::perms::owner_read | fs::perms::owner_write);
            EXPECT_EQ(ReadFileVector(File()), saved);
        }
        EXPECT_FALSE(fs::exists(Kept()));
        EXPECT_FALSE(fs::exists(dir / "Setting.sxs"));
        fs::remove_all(File());
    }
    // Once it can be read again (here: gone), the run saves as before.
    EXPECT_FALSE(LoadSettingsFile());
    EXPECT_EQ(GetSettingFileState(), SettingFileState::Missing);
    EXPECT_TRUE(SaveSettingsFile());
}

// Each damaged file met is kept aside as the newest copy and the older copies move down, so a
// second damage keeps the first; the same file met again makes no new copy; the oldest of the
// five copies goes.
TEST_F(SettingsTest, DamagedFilesAreKeptAsideNewestFirstUpToFiveCopies) {
    const auto copy = [&](int i) {
        return i == 0 ? Kept() : fs::path(Kept().string() + "." + std::to_string(i));
    };
    std::vector<std::vector<uint8_t>> damaged;
    for (uint8_t n = 0; n < 7; ++n) damaged.push_back({33, 0, 0, 0, 0xEE, n});
    for (size_t i = 0; i < damaged.size(); ++i) {
        WriteFileBytes(File(), damaged[i]);
        EXPECT_FALSE(LoadSettingsFile());
        EXPECT_EQ(GetSettingFileState(), SettingFileState::KeptAside);
        if (i == 1) {
            EXPECT_FALSE(LoadSettingsFile()) << "the same file again";
            EXPECT_FALSE(fs::exists(copy(2)));
        }
        ASSERT_TRUE(SaveSettingsFile());
        for (int k = 0; k < kKeptSettingCopies; ++k) {
            const bool held = size_t(k) <= i;
            ASSERT_EQ(fs::exists(copy(k)), held) << i << " " << k;
            if (held) {
                EXPECT_EQ(ReadFileVector(copy(k)), damaged[i - k]) << i << " " << k;
            }
        }
    }
    EXPECT_FALSE(fs::exists(copy(kKeptSettingCopies)));

    // No copy can be made (something stands where it is written): the file stays, protected.
    fs::create_directory(Kept().string() + ".new");
    const std::vector<uint8_t> last = {33, 0, 0, 0, 0xEE, 0xFF};
    WriteFileBytes(File(), last);
    EXPECT_FALSE(LoadSettingsFile());
    EXPECT_EQ(GetSettingFileState(), SettingFileState::NotKept);
    EXPECT_FALSE(SaveSettingsFile());
    EXPECT_EQ(ReadFileVector(File()), last);
    EXPECT_EQ(ReadFileVector(Kept()), damaged.back());
}

TEST_F(SettingsTest, FirstStartWithoutAFileAppliesANewUnnamedPlayer) {
    EXPECT_FALSE(LoadSettingsFile());
    ASSERT_EQ(GetSettings().profiles.size(), 1u);
    const PlayerProfile& p = GetCurrentProfile();
    EXPECT_EQ(p.name, u"");
    EXPECT_EQ(p.musicVolume, 50.0f);
    EXPECT_EQ(p.effectsVolume, 100.0f);
    EXPECT_EQ(env.volumes,
              (std::map<std::string, float>{{"default", 0.5f}, {"Music", 0.5f}, {"Effects", 1.0f}}));
    EXPECT_TRUE(env.fullscreen);  // the profile's display choice is applied
    EXPECT_EQ(env.fullscreenSwitches, 1);
    EXPECT_FALSE(env.cursor);
    EXPECT_FALSE(fs::exists(File()));
    EXPECT_FALSE(fs::exists(Kept()));
}

TEST_F(SettingsTest, ResetSavedDataForgetsTheFileAndDoesNotRestoreTheDefaults) {
    GetSettings() = PopulatedSettings();
    ASSERT_TRUE(SaveSettingsFile());
    ResetSavedData();
    EXPECT_FALSE(fs::exists(File()));
    EXPECT_TRUE(GetSettings().namedValues.empty());
    EXPECT_EQ(GetSettings().currentProfileName, u"");
    ASSERT_EQ(GetSettings().profiles.size(), 1u);  // the unnamed player of ApplyVolumes
    EXPECT_EQ(GetSettings().profiles.begin()->second.levelNumber, 1u);
}

// ---------------------------------------------------------------------------------------------
// Profiles

TEST_F(SettingsTest, CurrentProfileAndNewProfileDefaults) {
    // No current profile: an empty record under the empty name.
    PlayerProfile& none = GetCurrentProfile();
    EXPECT_EQ(none, PlayerProfile());
    EXPECT_EQ(&GetCurrentProfile(), &none);
    // A current name without its profile: the record inserted for it carries the name, so
    // the file keeps it under the same key.
    GetSettings().currentProfileName = u"Ghost";
    EXPECT_EQ(GetCurrentProfile().name, u"Ghost");
    GetSettings().profiles.clear();
    GetSettings().currentProfileName.clear();

    EXPECT_FALSE(CreateProfile(u"", false));
    ASSERT_TRUE(CreateProfile(u"Ann", false));
    EXPECT_TRUE(ProfileExists(u"Ann"));
    EXPECT_EQ(GetSettings().currentProfileName, u"");  // not selected
    EXPECT_FALSE(fs::exists(File()));

    PlayerProfile expected;
    expected.name = u"Ann";
    expected.unlockedItems = {21};
    expected.upgrades = {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}};
    expected.progressGroups = {{0, {}}, {1, {}}, {2, {}}, {3, {}}, {4, {}}, {5, {1}}, {6, {}}};
    expected.levelNumber = 1;
    expected.value13 = 1;
    expected.hintsEnabled = true;
    expected.specialBonusTotal = 10;
    expected.fullScreen = true;
    expected.musicVolume = 50.0f;
    expected.effectsVolume = 100.0f;
    EXPECT_EQ(GetSettings().profiles.at(u"Ann"), expected);

    // A reset gives back the settings and keeps progress.
    PlayerProfile played = PopulatedProfile(u"Ann", 300);
    GetSettings().profiles[u"Ann"] = played;
    ResetProfileToDefaults(u"Ann");
    PlayerProfile reset = played;
    reset.levelNumber = 1;
    reset.value13 = 1;
    reset.customCursor = false;
    reset.specialBonusTotal = 10;
    reset.fullScreen = true;
    reset.musicVolume = 50.0f;
    reset.effectsVolume = 100.0f;
    reset.untimed = false;
    for (uint32_t location : {3u, 4u, 5u}) reset.upgrades[location] = 0;
    for (uint32_t group : {1u, 2u, 3u, 4u}) reset.progressGroups[group];
    EXPECT_EQ(GetSettings().profiles.at(u"Ann"), reset);
}

TEST_F(SettingsTest, SelectingSwitchesAndSavesOnlyOnAChange) {
    CreateProfile(u"Ann", false);
    CreateProfile(u"Bob", false);
    EXPECT_FALSE(SelectProfile(u"Nobody", true));
    EXPECT_FALSE(fs::exists(File()));

    env.fullscreen = false;
    ASSERT_TRUE(SelectProfile(u"Ann", true));
    EXPECT_EQ(GetSettings().currentProfileName, u"Ann");
    EXPECT_TRUE(fs::exists(File()));
    // Applying takes the engine's display mode into the profile, it does not switch it.
    EXPECT_EQ(env.fullscreenSwitches, 0);
    EXPECT_FALSE(GetCurrentProfile().fullScreen);
    EXPECT_EQ(env.volumes.at("Music"), 0.5f);

    // The current profile again: false, nothing written.
    fs::remove(File());
    EXPECT_FALSE(SelectProfile(u"Ann", true));
    EXPECT_FALSE(fs::exists(File()));

    // Creating an existing name with select switches to it and leaves it as it was.
    GetSettings().profiles[u"Bob"].levelNumber = 7;
    env.fullscreen = true;  // the save records the engine's display mode
    const PlayerProfile bob = GetSettings().profiles.at(u"Bob");
    EXPECT_FALSE(CreateProfile(u"Bob", true));
    EXPECT_EQ(GetSettings().currentProfileName, u"Bob");
    EXPECT_EQ(GetSettings().profiles.at(u"Bob"), bob);
    EXPECT_TRUE(fs::exists(File()));
    EXPECT_FALSE(CreateProfile(u"Ann", false));
    EXPECT_EQ(GetSettings().currentProfileName, u"Bob");
}

TEST_F(SettingsTest, DeletingSelectsTheNextPlayerAndTheFileForgetsTheDeletedOne) {
    ApplyVolumes(true);  // the unnamed player
    CreateProfile(u"Cid", false);
    EXPECT_FALSE(DeleteProfile(u"Cid"));  // the last named player stays
    EXPECT_FALSE(DeleteProfile(u""));
    EXPECT_FALSE(DeleteProfile(u"Nobody"));
    EXPECT_TRUE(ProfileExists(u"Cid"));

    CreateProfile(u"Ann", false);
    CreateProfile(u"Bob", false);
    SelectProfile(u"Bob", false);
    // The first other named player becomes current, whoever was current before.
    ASSERT_TRUE(DeleteProfile(u"Cid"));
    EXPECT_EQ(GetSettings().currentProfileName, u"Ann");
    EXPECT_EQ(ProfilesOnDisk(), (std::vector<WString>{u"", u"Ann", u"Bob"}));

    // Deleting while the next player is already current still updates the file.
    ASSERT_TRUE(DeleteProfile(u"Bob"));
    EXPECT_EQ(GetSettings().currentProfileName, u"Ann");
    EXPECT_EQ(ProfilesOnDisk(), (std::vector<WString>{u"", u"Ann"}));
    EXPECT_FALSE(DeleteProfile(u"Ann"));
}

TEST_F(SettingsTest, TheDeveloperStartCreatesTheTesterFirstAndSelectsItNextTime) {
    auto developerStart = [] { return CreateProfile(u"Tester", GetSettings().currentProfileName.empty()); };
    EXPECT_TRUE(developerStart());
    EXPECT_TRUE(ProfileExists(u"Tester"));
    EXPECT_EQ(GetSettings().currentProfileName, u"");

    EXPECT_FALSE(developerStart());
    EXPECT_EQ(GetSettings().currentProfileName, u"Tester");

    // With another player current, the tester is not selected.
    CreateProfile(u"Ann", false);
    SelectProfile(u"Ann", false);
    EXPECT_FALSE(developerStart());
    EXPECT_EQ(GetSettings().currentProfileName, u"Ann");
}

TEST_F(SettingsTest, ApplyingTakesTheDisplayModeFromTheProfileOrRecordsTheEngines) {
    CreateProfile(u"Ann", false);
    SelectProfile(u"Ann", false);
    PlayerProfile& ann = GetCurrentProfile();
    ann.musicVolume = 20.0f;
    ann.effectsVolume = 40.0f;
    ann.customCursor = true;
    ann.fullScreen = false;
    env.fullscreen = true;

    ApplyVolumes(true);
    EXPECT_FALSE(env.fullscreen);
    EXPECT_TRUE(env.cursor);
    EXPECT_FLOAT_EQ(env.volumes.at("default"), 0.2f);
    EXPECT_FLOAT_EQ(env.volumes.at("Music"), 0.2f);
    EXPECT_FLOAT_EQ(env.volumes.at("Effects"), 0.4f);

    env.fullscreen = true;
    ApplyVolumes(false);
    EXPECT_TRUE(ann.fullScreen);
    // The save records the engine's mode too.
    env.fullscreen = false;
    ASSERT_TRUE(SaveSettingsFile());
    EXPECT_FALSE(ann.fullScreen);
    EXPECT_EQ(ann.musicVolume, 20.0f);  // a named player's choices are not reset
}

}  // namespace

namespace {

// Without a test environment the file lives in the engine's saved-games folder.
TEST_F(SettingsTest, TheEnginesSavedGamesFolderHoldsTheFile) {
    const char* previous = std::getenv("XDG_DATA_HOME");
    const std::string saved = previous ? previous : "";
    setenv("XDG_DATA_HOME", dir.c_str(), 1);
    SetSettingsEnvironment(nullptr);
    {
        ZelvEngine::UserData store(u"Settings Test", u"Settings Test");
        const fs::path file = dir / "Zelvar Games" / "Settings Test" / "Setting";
        CreateProfile(u"Ann", false);
        ASSERT_TRUE(SelectProfile(u"Ann", true));  // no engine services: nothing to apply
        ASSERT_TRUE(fs::exists(file));
        GetSettings() = CSettings();
        ASSERT_TRUE(LoadSettingsFile());
        EXPECT_EQ(GetSettings().currentProfileName, u"Ann");
        ResetSavedData();
        EXPECT_FALSE(fs::exists(file));
        EXPECT_FALSE(ProfileExists(u"Ann"));
    }
    // No store: nothing to read or write.
    EXPECT_FALSE(SaveSettingsFile());
    EXPECT_FALSE(LoadSettingsFile());
    if (previous)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

}  // namespace
