/*
 * Checks the rules of the game services: debug level jumps, upgrades, level rewards, habitat
 * puzzles, animal counts, sound, wallpaper export and texture locking. Most of them work on global
 * state, so the fixture resets the settings, the tables and the debug globals around each test,
 * and a test then fills in just the tables and profile fields its rule reads. Piece sizes and
 * sound reach the services through installed hooks, which lets a test answer for them and record
 * the calls. Many tests are one long sequence in which a later expectation rests on the state left
 * by the earlier calls.
 */
#include <gtest/gtest.h>

#include "engine/files/FileManager.h"
#include "game/core/GameData.h"
#include "game/core/GameServices.h"
#include "game/core/LevelData.h"
#include "game/core/Settings.h"
#include "platform/gpu/Device.h"
#include "support/FileBytes.h"
#include "support/MemorySource.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;
using ZelvEngine::WString;

namespace {

// Every test starts on a fresh current profile "P" and empty tables.
class GameServicesTest : public ::testing::Test {
protected:
    // The settings are replaced first because that assignment would wipe the profile name set
    // after it. The debug mode, its number and the matcher's position are globals outside the
    // settings, so each is reset by hand; otherwise a half-typed sequence or a switched-on mode
    // would carry over into the next test.
    void SetUp() override {
        GetSettings() = CSettings();
        GetSettings().currentProfileName = u"P";
        GetCurrentProfile().name = u"P";
        GetGameData().Clear();
        GetLevelData().Clear();
        DebugModeEnabled = false;
        DebugLevelNumber = 0;
        GetDebugKeyMatcher().position = 0;
    }
    // The test body's locals are already destroyed here. The measuring lambda and the sound object
    // live in the body, so both hooks are cleared before anything else runs.
    void TearDown() override {
        SetPieceMeasure(nullptr);
        SetGameSound(nullptr);
        GetSettings() = CSettings();
        GetGameData().Clear();
        GetLevelData().Clear();
    }
    PlayerProfile& Profile() { return GetCurrentProfile(); }
};

// Numbers start at 1, and the map key equals the level's own name: a count of 40 gives "Stage1_1"
// to "Stage1_40" and nothing beyond.
void AddLevels(int count) {
    for (int i = 1; i <= count; ++i) {
        LevelDef level;
        level.name = "Stage1_" + std::to_string(i);
        GetLevelData().levels[level.name] = level;
    }
}

// All calls feed the one shared matcher, so progress carries over from one call to the next. The
// cast through uint8_t keeps a char with a negative value from turning into a huge key code.
void TypeKeys(const std::string& keys) {
    for (char c : keys) DebugLevelJump(GetDebugKeyMatcher(), static_cast<uint8_t>(c));
}

TEST_F(GameServicesTest, DebugSequenceSwitchesTheModeOnAndDigitsJumpToExistingLevels) {
    AddLevels(40);
    Profile().levelNumber = 1;
    const std::string sequence = "TREMVOKADISPENUROXY";

    // A wrong letter in the middle starts over; the whole sequence then switches the mode on.
    TypeKeys(sequence.substr(0, 7) + "Q" + sequence.substr(8));
    EXPECT_FALSE(DebugModeEnabled);
    TypeKeys(sequence);
    EXPECT_TRUE(DebugModeEnabled);

    // clang-format off
    const struct {
        // The rows build on each other and must stay in order. Each digit shifts the number by
        // ten: 4, then 4 * 10 + 0 = 40, then 40 * 10 + 5 = 405. The number is kept even when no
        // such level exists; only the jump is left out.
        uint32_t key;
        uint32_t number;
        uint32_t level;
    } steps[] = {
        {'4', 4, 4}, {'0', 40, 40}, {'5', 405, 40},  // no level 405: the level stays
        {0x65, 405, 40},                             // a keypad digit is no digit key
    };
    // clang-format on
    for (const auto& s : steps) {
        DebugLevelJump(GetDebugKeyMatcher(), s.key);
        EXPECT_EQ(DebugLevelNumber, s.number) << s.key;
        EXPECT_EQ(Profile().levelNumber, s.level) << s.key;
    }

    // The sequence again starts a new number.
    TypeKeys(sequence);
    EXPECT_EQ(DebugLevelNumber, 0u);
    TypeKeys("7");
    EXPECT_EQ(Profile().levelNumber, 7u);
    // Digits past 32 bits leave the number where it was.
    TypeKeys("99999999999");
    // The number was 7. Eight nines fit and give 799999999; the next would give 7999999999, above
    // the 32-bit limit of 4294967295, so it and those after it are dropped.
    EXPECT_EQ(DebugLevelNumber, 799999999u);
}

TEST_F(GameServicesTest, UpgradeRules) {
    LocationUpgrades list;
    list.locationId = 1;
    UpgradeDef step;
    step.cost0 = 10;
    step.cost1 = 5;
    step.cost2 = 1;
    // The profile's upgrade count for a location picks the next step in this list, so two steps
    // leave counts 0 and 1 with something to buy.
    list.upgrades = {step, step};
    GetGameData().upgrades[1] = list;

    PlayerProfile& p = Profile();
    // A new profile has no resources yet: nothing is affordable, nothing is read past the list.
    EXPECT_FALSE(CanAffordUpgrade(1));
    // Resources match cost0, cost1 and cost2 by position, and an amount equal to the cost is
    // enough. One short resource, 0.5 against 1 below, refuses the whole step.
    p.resources = {10.0f, 5.0f, 1.0f};
    EXPECT_TRUE(CanAffordUpgrade(1));
    p.resources[2] = 0.5f;
    EXPECT_FALSE(CanAffordUpgrade(1));
    p.resources[2] = 1.0f;
    p.upgrades[1] = 2;  // list exhausted
    EXPECT_FALSE(CanAffordUpgrade(1));
    EXPECT_FALSE(CanAffordUpgrade(3));  // no list at all

    const struct {
        // Counts for locations 1 to 4. In the first row location 1 has 2 while location 2 has only
        // 1, so it must wait; at 1, 1, 2, 2 it is level with the lowest and may go on. The row of
        // eights has balanced counts and 12 artefacts, which leaves the cap as the only ground for
        // refusal.
        uint32_t counts[4];
        uint32_t artefacts;
        uint32_t location;
        bool allowed;
    } cases[] = {
        {{2, 1, 2, 2}, 0, 1, false},  // ahead of the least built location
        {{1, 1, 2, 2}, 0, 1, true},
        {{8, 8, 8, 8}, 12, 1, false},  // at most 8 per location
        {{7, 7, 7, 6}, 11, 4, true},   // 27 in all
        {{7, 7, 7, 7}, 11, 1, false},  // 28: the artefacts are needed
        {{7, 7, 7, 7}, 12, 1, true},
        {{7, 7, 7, 7}, 13, 1, true},  // a surplus artefact does not lock the island
    };
    for (const auto& c : cases) {
        for (uint32_t l = 0; l < 4; ++l) p.upgrades[l + 1] = c.counts[l];
        p.artefactsFound = c.artefacts;
        EXPECT_EQ(IsUpgradeAllowed(c.location), c.allowed)
            << c.counts[0] << c.counts[1] << c.counts[2] << c.counts[3] << " " << c.artefacts;
    }
    // Reads the counts left by the last table row: 0 asks for the total, 4 * 7 = 28, and another
    // number for that location alone.
    EXPECT_EQ(GetUpgradeCount(0), 28u);
    EXPECT_EQ(GetUpgradeCount(2), 7u);

    // Both calls add to one set in the profile, so the expected value is their union.
    UnlockItemsForUpgradeSet(2);
    UnlockItemsForUpgradeSet(5);
    EXPECT_EQ(p.unlockedItems, (std::set<uint32_t>{16, 19, 25}));
}

// The reason a refusal gives is the first rule that holds the upgrade back.
TEST_F(GameServicesTest, UpgradeRefusalNamesTheRuleThatHoldsItBack) {
    LocationUpgrades list;
    UpgradeDef step;
    step.cost0 = 10;
    // Eight steps per location match the cap, so the list never runs out before the count reaches
    // 8.
    list.upgrades = std::vector<UpgradeDef>(8, step);
    for (uint32_t l = 1; l <= 4; ++l) {
        list.locationId = l;
        GetGameData().upgrades[l] = list;
    }
    PlayerProfile& p = Profile();
    const struct {
        // Several rows break more than one rule to pin the order. {1, 0, 0, 0} without money
        // reports the balance, and 28 upgrades with 11 artefacts and no money report the
        // artefacts. {8, 7, 7, 7} is also ahead of the others, yet completeness is reported, so
        // that check comes before the balance.
        uint32_t counts[4];
        uint32_t artefacts;
        float money;
        UpgradeRefusal refusal;
    } cases[] = {
        {{0, 0, 0, 0}, 0, 10.0f, UpgradeRefusal::kNone},
        {{0, 0, 0, 0}, 0, 9.0f, UpgradeRefusal::kResources},
        {{1, 0, 0, 0}, 0, 0.0f, UpgradeRefusal::kBalance},  // before the missing cost
        {{7, 7, 7, 7}, 11, 0.0f, UpgradeRefusal::kArtefacts},
        {{7, 7, 7, 7}, 12, 99.0f, UpgradeRefusal::kNone},
        {{8, 7, 7, 7}, 12, 99.0f, UpgradeRefusal::kComplete},
    };
    for (const auto& c : cases) {
        for (uint32_t l = 0; l < 4; ++l) p.upgrades[l + 1] = c.counts[l];
        p.artefactsFound = c.artefacts;
        p.resources = {c.money, 0.0f, 0.0f};
        EXPECT_EQ(GetUpgradeRefusal(1), c.refusal)
            << c.counts[0] << c.counts[1] << c.counts[2] << c.counts[3] << " " << c.artefacts;
    }
    EXPECT_EQ(std::u16string(UpgradeRefusalName(UpgradeRefusal::kBalance)), u"Balance");
    EXPECT_EQ(std::u16string(UpgradeRefusalName(UpgradeRefusal::kNone)), u"");
}

TEST_F(GameServicesTest, LevelRewardsGoToTheProfile) {
    // Two puzzles hold a piece of one name: only the lower-numbered one gets it.
    HabitatPuzzleDef a, b;
    a.habitatName = "Lagoon";
    a.SetPiece({u"shell", 0, 0, false, false, 0, 0});
    b.habitatName = "Reef";
    b.SetPiece({u"shell", 0, 0, false, false, 0, 0});
    b.SetPiece({u"coral", 0, 0, false, false, 0, 0});
    GetLevelData().puzzles = {a, b};

    PlayerProfile& p = Profile();
    // Just one resource on purpose: the reward has three, so the first is added, 1 + 2 = 3, and
    // the list grows to take 3 and 4.
    p.resources = {1.0f};
    p.specialBonusTotal = 10;
    p.levelNumber = 3;
    p.pendingArtefactTiles = 0;
    LevelStatistics record;
    // The names take different ways: "tile_art" counts as an artefact, "shell" and "coral" are
    // looked up among the puzzle pieces, and "unknown" matches nothing and is ignored.
    record.collectedNames = {u"tile_art", u"shell", u"coral", u"unknown"};
    record.resources = {2.0f, 3.0f, 4.0f};
    record.specialBonusCount = 2;
    ApplyLevelRewards(record);

    EXPECT_EQ(p.pendingArtefactTiles, 0u);  // not wrapped below 0
    EXPECT_EQ(p.artefactsFound, 1u);
    // The group stores the artefact's zero-based index, which is the found count before it is
    // raised. That is why the last check of this test looks for kArtefactCount, the index one tile
    // too many would have added.
    EXPECT_EQ(p.progressGroups[1], (std::set<uint32_t>{0}));
    ASSERT_EQ(p.puzzles.size(), 2u);
    EXPECT_TRUE(p.puzzles[0].FindPiece(u"shell")->found);
    EXPECT_FALSE(p.puzzles[1].FindPiece(u"shell")->found);
    EXPECT_TRUE(p.puzzles[1].FindPiece(u"coral")->found);
    EXPECT_EQ(p.resources, (std::vector<float>{3.0f, 3.0f, 4.0f}));
    EXPECT_EQ(p.specialBonusTotal, 12u);
    EXPECT_EQ(p.levelNumber, 4u);

    // Past the last artefact a tile adds nothing.
    p.artefactsFound = kArtefactCount;
    p.pendingArtefactTiles = 2;
    LevelStatistics art;
    art.collectedNames = {u"tile_art"};
    ApplyLevelRewards(art);
    EXPECT_EQ(p.artefactsFound, kArtefactCount);
    EXPECT_EQ(p.pendingArtefactTiles, 1u);
    EXPECT_FALSE(p.progressGroups[1].count(kArtefactCount));
}

TEST_F(GameServicesTest, HabitatPuzzlesKeepProgressWhenTheContentGainsOne) {
    HabitatPuzzleDef first;
    first.habitatName = "Lagoon";
    first.SetPiece({u"a", 0, 0, false, false, 0, 0});
    GetLevelData().puzzles = {first};
    // The first request gives the profile its own copy of the table's puzzle; found and placed are
    // then set on that copy through the returned pointer.
    ASSERT_NE(GetHabitatPuzzle(0), nullptr);
    GetHabitatPuzzle(0)->FindPiece(u"a")->found = true;
    GetHabitatPuzzle(0)->FindPiece(u"a")->placed = true;
    EXPECT_TRUE(IsHabitatPuzzleComplete(0));

    HabitatPuzzleDef second;
    second.habitatName = "Reef";
    second.SetPiece({u"b", 0, 0, false, false, 0, 0});
    // Only the table grows here. The next request must append the missing puzzle to the profile's
    // list instead of building the list anew, or the progress in puzzle 0 would be lost.
    GetLevelData().puzzles.push_back(second);
    ASSERT_NE(GetHabitatPuzzle(1), nullptr);
    EXPECT_TRUE(GetHabitatPuzzle(0)->FindPiece(u"a")->found);
    EXPECT_FALSE(IsHabitatPuzzleComplete(1));

    EXPECT_EQ(GetHabitatPuzzle(2), nullptr);
    EXPECT_EQ(GetHabitatPuzzle(-1), nullptr);
    EXPECT_FALSE(IsHabitatPuzzleComplete(4));
    EXPECT_FALSE(IsHabitatPuzzleComplete(5));
}

TEST_F(GameServicesTest, PuzzlePiecesAreLaidOutByTheirSizes) {
    std::vector<WString> measured;
    // Stands in for the real piece pictures. Names end in the row number, so the last character
    // picks the height; every piece is 10 wide.
    SetPieceMeasure([&](const WString& name, float& w, float& h) {
        measured.push_back(name);
        w = 10.0f;
        h = name.back() == u'1' ? 20.0f : 30.0f;  // row 1 is 20 high, row 2 is 30
        return true;
    });
    HabitatPuzzleDef puzzle;
    puzzle.habitatName = "Reef";
    puzzle.rows = 2;
    puzzle.columns = 3;
    BuildPuzzlePieces(puzzle);
    ASSERT_EQ(puzzle.pieces.size(), 6u);
    EXPECT_EQ(measured.front(), u"Reef_1_1");
    // Names read habitat, column, row, while the list runs row by row. With three columns, index 4
    // is row 2, column 2.
    EXPECT_EQ(puzzle.pieces[1].name, u"Reef_2_1");
    EXPECT_EQ(puzzle.pieces[4].name, u"Reef_2_2");
    // Targets are piece centres: one column of 10 plus half of 10 gives 15, and the first row's 20
    // plus half of 30 gives 35.
    EXPECT_FLOAT_EQ(puzzle.pieces[4].targetX, 15.0f);
    EXPECT_FLOAT_EQ(puzzle.pieces[4].targetY, 20.0f + 15.0f);
    EXPECT_FALSE(puzzle.pieces[0].found);

    // The first habitat starts with 19 pieces found, three of them placed.
    HabitatPuzzleDef stage1;
    stage1.habitatName = "Stage1";
    stage1.rows = 4;
    stage1.columns = 5;
    BuildPuzzlePieces(stage1);
    ASSERT_EQ(stage1.pieces.size(), 20u);
    int found = 0, placed = 0;
    for (const auto& piece : stage1.pieces) {
        found += piece.found;
        placed += piece.placed;
    }
    EXPECT_EQ(found, 19);
    EXPECT_EQ(placed, 3);
    EXPECT_TRUE(stage1.pieces[6].placed);
    EXPECT_FALSE(stage1.pieces[19].found);
}

TEST_F(GameServicesTest, AnimalCountsStayInsideTheList) {
    // Names run from "animal0" to "animal16". The photo counts fit groups of five: group 3 starts
    // at animal 15 and holds just two animals, and group 9 would start at 45.
    for (int i = 0; i < 17; ++i)
        GetGameData().animals.push_back({u"animal" + ZelvEngine::NarrowToWide(std::to_string(i)), false});
    PlayerProfile& p = Profile();
    p.photos[u"animal1"].photo = "xxxx";
    p.photos[u"animal16"].photo = "xxxx";
    p.photos[u"animal2"].available = true;
    p.photos[u"animal16"].available = true;

    EXPECT_EQ(CountPhotographedAnimals(0), 1);
    EXPECT_EQ(CountPhotographedAnimals(3), 1);  // the short last group
    EXPECT_EQ(CountPhotographedAnimals(9), 0);  // past the list
    EXPECT_EQ(CountPhotographedAnimals(-1), 2);
    // Counts animals that are available but have no photo. "animal2" is one; "animal16" is
    // available too, but its photo rules it out. A group of -1 stands for the whole list.
    EXPECT_EQ(CountAnimalsWithoutPhoto(0), 1);
    EXPECT_EQ(CountAnimalsWithoutPhoto(1), 0);  // 17 animals make one whole group
    EXPECT_EQ(CountAnimalsWithoutPhoto(-1), 1);
    // Three records existed before the counting. Looking up an animal creates its record, so
    // counting changes the profile.
    EXPECT_EQ(p.photos.size(), 17u);  // records made for every animal walked
}

class RecordingSound : public IGameSound {
public:
    // The answers come from fields the test sets, and starting a sound does not add it to the
    // playing set. The test alone decides what counts as playing.
    int32_t PlayingChannelCount() override { return channels; }
    bool HasSound(const WString& name) override { return declared.count(name) != 0; }
    bool IsSoundPlaying(const WString& name) override { return playing.count(name) != 0; }
    void StartSound(const WString& name, bool loop) override {
        log.push_back(u"start " + name + (loop ? u" loop" : u""));
    }
    void FadeIn(const WString& name, float seconds, float from, float to, bool) override {
        log.push_back(u"in " + name);
        fade = {seconds, from, to};
    }
    void FadeOut(const WString& name, float seconds, float from, float to) override {
        log.push_back(u"out " + name);
        fade = {seconds, from, to};
    }
    bool StopSound(const WString& name) override {
        log.push_back(u"stop " + name);
        return true;
    }
    bool HasChannel(const WString& name) override { return playing.count(name) != 0; }

    int32_t channels = 0;
    std::set<WString> declared, playing;
    std::vector<WString> log;
    struct {
        float seconds = 0, from = 0, to = 0;
    } fade;
};

TEST_F(GameServicesTest, SoundHelpers) {
    RecordingSound sound;
    SetGameSound(&sound);
    Profile().effectsVolume = 80.0f;
    sound.declared = {u"music", u"surf"};
    sound.playing = {u"surf"};

    // With 16 channels busy the effect is dropped, with 15 it starts; so the log holds only the
    // looping click.
    sound.channels = 16;
    PlaySoundEffect(u"click", false);
    sound.channels = 15;
    PlaySoundEffect(u"click", true);
    PlaySoundIfIdle(u"surf", true, false, 0.0f);  // plays already
    PlaySoundIfIdle(u"undeclared", true, false, 0.0f);
    PlaySoundIfIdle(u"music", true, true, 1.0f);
    // The profile's volume is a percentage, so 80 becomes a fade target of 0.8. Fading out later
    // starts from the same 0.8.
    EXPECT_FLOAT_EQ(sound.fade.to, 0.8f);
    EXPECT_FLOAT_EQ(sound.fade.from, 0.0f);
    FadeOrStopSound(u"music", true, 1.0f);  // not playing: nothing
    FadeOrStopSound(u"surf", true, 2.0f);
    EXPECT_FLOAT_EQ(sound.fade.from, 0.8f);
    EXPECT_FLOAT_EQ(sound.fade.seconds, 2.0f);
    FadeOrStopSound(u"surf", false, 0.0f);
    EXPECT_EQ(sound.log, (std::vector<WString>{u"start click loop", u"in music", u"out surf", u"stop surf"}));
}

class WallpaperTest : public GameServicesTest {
protected:
    void SetUp() override {
        GameServicesTest::SetUp();
        // The explicit length and the two bytes outside ASCII make the later comparison catch a
        // copy that went through text conversion.
        m_files[u"Wallpaper\\SolvennaWallpaper2.jpg"] = std::string("\xFF\xD8jpeg", 6);
        m_manager.AddSource(new ZelvTest::MemorySource(&m_files));
        m_folder = fs::path(::testing::TempDir()) / "wallpaper-test";
        fs::remove_all(m_folder);
    }
    void TearDown() override {
        fs::remove_all(m_folder);
        GameServicesTest::TearDown();
    }
    // Neither this folder nor its parent exists after SetUp, so an export has to create both
    // levels.
    WString Folder() const { return ZelvEngine::NarrowToWide((m_folder / "Pictures").string()); }

    // Declared before the manager, so it is destroyed after it; the source added to the manager
    // was given this map's address.
    std::map<WString, std::string> m_files;
    ZelvEngine::FileManager m_manager;
    fs::path m_folder;
};

TEST_F(WallpaperTest, CopiesThePictureWholeOrNotAtAll) {
    // The index is zero-based while file names count from 1: index 1 is "SolvennaWallpaper2.jpg",
    // and index 0 asks for a file the source does not hold.
    ASSERT_TRUE(ExportWallpaperTo(1, Folder()));  // the folder is made when missing
    const fs::path copy = m_folder / "Pictures" / "SolvennaWallpaper2.jpg";
    EXPECT_EQ(ZelvTest::ReadFileBytes(copy), m_files.begin()->second);

    EXPECT_FALSE(ExportWallpaperTo(0, Folder()));  // no such picture
    EXPECT_FALSE(fs::exists(m_folder / "Pictures" / "SolvennaWallpaper1.jpg"));
    EXPECT_FALSE(ExportWallpaperTo(1, u""));

    // A target that cannot be replaced (a folder in its place) leaves no partial copy.
    fs::remove(copy);
    fs::create_directory(copy);
    EXPECT_FALSE(ExportWallpaperTo(1, Folder()));
    // Removes the blocking folder itself, so anything still found in "Pictures" would be a
    // leftover of the failed export.
    fs::remove(copy);
    EXPECT_TRUE(fs::is_empty(m_folder / "Pictures"));
}

// A texture with a CPU level of a given format, counting its locks.
class FakeTexture final : public platform::gpu::Texture {
public:
    // Storage is four bytes per pixel whatever the format says, because the format only has to be
    // reported, not honoured.
    FakeTexture(platform::gpu::Format format, uint32_t w, uint32_t h) : pixels(w * h), desc() {
        desc.format = format;
        desc.width = w;
        desc.height = h;
    }
    // Fixed counts: the textures are locals of the test, so releasing one must not delete it.
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    platform::gpu::Device* GetDevice() const override { return nullptr; }
    uint32_t GetRefCount() const override { return 1; }
    platform::gpu::SurfaceDesc GetLevelDesc(uint32_t) const override { return desc; }
    uint32_t GetLevelCount() const override { return 1; }
    platform::gpu::Result GetSurfaceLevel(uint32_t, platform::gpu::Surface**) override {
        return platform::gpu::kErrNotFound;
    }
    platform::gpu::Result LockRect(uint32_t, platform::gpu::LockedRect* out, const platform::gpu::Rect* rect,
                                   uint32_t) override {
        // A null rectangle means the whole level and is recorded as its full size, which lets a
        // test tell a full lock from a partial one.
        lastRect = rect ? *rect : platform::gpu::Rect{0, 0, int32_t(desc.width), int32_t(desc.height)};
        out->bits = pixels.data();
        out->pitch = int32_t(desc.width * 4);
        ++locks;
        return platform::gpu::kOk;
    }
    platform::gpu::Result UnlockRect(uint32_t) override { return platform::gpu::kOk; }

    std::vector<uint32_t> pixels;
    platform::gpu::SurfaceDesc desc;
    platform::gpu::Rect lastRect;
    int locks = 0;
};

TEST(LockTextureBits, LocksOnlyThirtyTwoBitLevelsWithinTheTexture) {
    FakeTexture argb(platform::gpu::kFmtA8R8G8B8, 64, 32);
    int32_t pitch = 0;
    // A size of 0 by 0 locks the whole level. The pitch is in bytes: 64 pixels * 4 = 256.
    EXPECT_EQ(LockTextureBits(&argb, 0, 0, &pitch), argb.pixels.data());
    EXPECT_EQ(pitch, 256);
    EXPECT_EQ(argb.lastRect.right, 64);
    EXPECT_NE(LockTextureBits(&argb, 16, 8), nullptr);
    EXPECT_EQ(argb.lastRect.right, 16);
    EXPECT_EQ(argb.lastRect.bottom, 8);
    EXPECT_EQ(LockTextureBits(&argb, 128, 8), nullptr);  // larger than the texture
    // Still two: the oversized request was refused before it reached the texture, so there is no
    // lock left to undo.
    EXPECT_EQ(argb.locks, 2);

    FakeTexture xrgb(platform::gpu::kFmtX8R8G8B8, 4, 4);
    EXPECT_NE(LockTextureBits(&xrgb, 0, 0), nullptr);
    FakeTexture other(platform::gpu::kFmtR5G6B5, 4, 4);
    EXPECT_EQ(LockTextureBits(&other, 0, 0), nullptr);
    EXPECT_EQ(LockTextureBits(nullptr, 0, 0), nullptr);
}

}  // namespace
