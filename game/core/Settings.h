#pragma once
// Player profiles and the Setting file. All persistent progress lives in the profiles; the
// settings block holds every profile by name and the name of the current one. The block is
// stored in "Setting" in the saved-games folder after the format version 33; the same block,
// without the version, ends gamedata.bin and is the default content.
//
// Maps and sets are written as a count and their values only; keys come back from the values
// (profile name, animal name, location id, group id), and a later duplicate key replaces the
// earlier entry. Containers are ordered, so the file's bytes do not depend on hashing.
//
// Main thread only. References from GetCurrentProfile and GetSettings().profiles stay valid
// while profiles are added, not across DeleteProfile, LoadSettingsFile or ResetSavedData.

#include "engine/core/EngineString.h"
#include "framework/DataStream.h"
#include "game/core/LevelData.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

constexpr uint32_t kSettingFileVersion = 33;
// The file's name in the saved-games folder, and where a file that could not be taken is kept:
// the newest copy as "Setting.bak", older ones as "Setting.bak.1" (the one before) up to
// "Setting.bak.4".
inline constexpr char16_t kSettingFileName[] = u"Setting";
inline constexpr char16_t kRejectedSettingFileName[] = u"Setting.bak";
constexpr int kKeptSettingCopies = 5;

struct BonusGoal {
    ZelvEngine::WString name;
    uint32_t id = 0;
    float multiplier = 0.0f;  // 1.0 or 1.05
    uint32_t value = 0;
    bool operator==(const BonusGoal&) const = default;
};

// A level's result record, filled by the board while the level is played.
struct LevelStatistics {
    std::vector<BonusGoal> bonusGoals;
    std::vector<ZelvEngine::WString> collectedNames;  // "tile_art" or habitat piece names
    std::vector<float> resources;                     // final amount per resource kind
    uint32_t specialBonusCount = 0;
    uint32_t value5 = 0;
    std::string levelName;
    bool sandStone = false;
    std::string secondText;  // the level definition's second text
    float elapsed = 0.0f;    // seconds on the level clock at the end
    uint32_t timeBonus = 0;
    bool operator==(const LevelStatistics&) const = default;
};

// One animal's record in a profile.
struct AnimalPhoto {
    // The picture: width x height 32-bit pixels, empty until the animal is photographed. On
    // reading, a block whose size is not width x height x 4 is dropped (empty, 0 x 0), so a
    // damaged file can never make a viewer read past it.
    std::string photo;
    bool available = false;  // lives on the island and can be photographed
    uint32_t height = 0;
    ZelvEngine::WString animalName;  // the key: an AnimalEntry name
    uint32_t width = 0;

    bool HasPhoto() const { return !photo.empty(); }
    bool operator==(const AnimalPhoto&) const = default;
};

// Which profile record of the run one is: each new record takes a number no other record of
// the run has had, and a copy keeps it. A new player made under a deleted one's name, whose
// record may even stand where the old one stood, is told apart by it. Not in the file, and no
// part of a record's equality.
struct ProfileRunId {
    ProfileRunId();
    uint64_t value;
    bool operator==(const ProfileRunId&) const { return true; }
};

// A freshly constructed profile has every number 0, every flag false and every list empty;
// ResetProfileToDefaults gives it a new player's values.
struct PlayerProfile {
    std::vector<uint32_t> chipKinds;  // chip kinds of the boards
    std::vector<LevelStatistics> levelRecords;
    std::vector<HabitatPuzzleDef> puzzles;              // the profile's copies of the jigsaw puzzles
    std::map<ZelvEngine::WString, AnimalPhoto> photos;  // by animal name
    std::set<uint32_t> unlockedItems;                   // ItemDef ids
    std::vector<float> resources;                       // by resource index 0, 1, 2
    std::set<ZelvEngine::WString> seenNames;            // marked as seen by the location map
    std::map<uint32_t, uint32_t> upgrades;              // location id -> upgrades bought
    std::vector<uint32_t> shownHints;                   // tutorial hints already shown
    // Group id -> marks: 0 photos not yet shown on the wildlife pages, 1 artefact pieces not
    // yet shown, 2 habitats with a new-habitat letter, 3 wildlife rewards granted, 4
    // decorations not yet revealed, 5 holds 1 until the first Play, 6 the pending
    // announcement of the last upgrade set.
    std::map<uint32_t, std::set<uint32_t>> progressGroups;
    std::set<std::string> narrowNames;
    uint32_t levelNumber = 0;  // the level to play next
    uint32_t value13 = 0;
    bool customCursor = false;
    uint32_t artefactsFound = 0;
    bool hintsEnabled = false;
    uint32_t specialBonusTotal = 0;
    bool fullScreen = false;
    float musicVolume = 0.0f;           // percent, 0 to 100
    ZelvEngine::WString name;           // the key
    uint32_t pendingArtefactTiles = 0;  // artefact tiles still to appear on boards
    float effectsVolume = 0.0f;         // percent, 0 to 100
    bool untimed = false;               // levels without the clock
    ProfileRunId runId;

    // One profile in the file's layout. Read answers false when the stream failed on the way
    // (the record then holds what was read up to the break).
    bool Read(QZ::CInputStream& in);
    void Write(QZ::COutputStream& out) const;
    bool operator==(const PlayerProfile&) const = default;
};

// A {name, raw 4-byte value} pair kept from the file and written back as it was.
struct SettingsNamedValue {
    std::string name;
    uint32_t raw = 0;
    bool operator==(const SettingsNamedValue&) const = default;
};

struct CSettings {
    std::vector<SettingsNamedValue> namedValues;
    std::map<ZelvEngine::WString, PlayerProfile> profiles;  // by name
    ZelvEngine::WString currentProfileName;                 // empty: no profile is current
    uint32_t value4 = 0;

    // The block in the file's layout (no version). Read replaces the whole block and answers
    // false when the stream failed on the way: a cut or damaged block.
    bool Read(QZ::CInputStream& in);
    void Write(QZ::COutputStream& out) const;
    bool operator==(const CSettings&) const = default;
};

// What the settings need of the running engine. The default one goes to the engine's
// services when they exist (and does nothing for those that do not); tests put their own in.
class ISettingsEnvironment {
public:
    virtual ~ISettingsEnvironment() = default;
    // Volume 0 to 1 of a sound class ("default", "Music", "Effects").
    virtual void SetClassVolume(const ZelvEngine::WString& soundClass, float volume) = 0;
    virtual bool IsFullscreen() = 0;
    virtual void SetFullscreen(bool on) = 0;
    virtual void SetCustomCursorEnabled(bool on) = 0;
    // The saved-games folder, ending with a separator; empty when there is none.
    virtual ZelvEngine::WString GetSavedGamesFolder() = 0;
    // Where that folder is or would be, though it cannot be made: for telling the player.
    virtual ZelvEngine::WString GetPlannedSavedGamesFolder() { return GetSavedGamesFolder(); }
    // Deletes a file of the saved-games folder.
    virtual void DeleteSavedFile(const ZelvEngine::WString& name) = 0;
};

// Replaces the environment; null restores the engine's. The caller keeps it alive while set.
void SetSettingsEnvironment(ISettingsEnvironment* environment);
ISettingsEnvironment& GetSettingsEnvironment();

// The run's settings block; empty until gamedata.bin or the Setting file fills it.
CSettings& GetSettings();

// The profile named by the current profile name; when there is none, an empty record is
// inserted under that name (so with no current profile, a profile with an empty name).
PlayerProfile& GetCurrentProfile();
bool ProfileExists(const ZelvEngine::WString& name);

// A name that is not empty and not taken gets a new profile with the defaults (not selected):
// true. Otherwise, with select set, the named profile is selected (without applying its
// volumes): false.
bool CreateProfile(const ZelvEngine::WString& name, bool select);
// An existing profile that is not current becomes current: its volumes are applied when
// apply is set, the file is saved, true. Otherwise false and nothing is written.
bool SelectProfile(const ZelvEngine::WString& name, bool apply);
// Removes a named profile, but never the last one with a name: the first other named profile
// (in name order) becomes current, the profile is removed and the file is saved, true.
bool DeleteProfile(const ZelvEngine::WString& name);
// Inserts the profile when absent, then gives it a new player's settings: level 1, value 1,
// no custom cursor, hints on, special bonus total 10, full screen, music 50, effects 100,
// timed; item 21 unlocked; upgrade entries for locations 1 to 6 and progress groups 0 to 6
// (existing counts and marks stay); mark 1 in group 5. Nothing else changes.
void ResetProfileToDefaults(const ZelvEngine::WString& name);
// Applies the current profile (reset first while it has no name): class volumes "default"
// and "Music" from the music volume, "Effects" from the effects volume; the display mode
// from the profile when takeFullScreenFromProfile, else the engine's mode into the profile;
// the custom-cursor choice.
void ApplyVolumes(bool takeFullScreenFromProfile);

// What the last LoadSettingsFile found.
enum class SettingFileState {
    Missing,     // no file: a first start
    Taken,       // read and taken
    KeptAside,   // another version, cut or damaged: ignored, a copy kept aside
    Unreadable,  // there but not readable (no permission, a folder, a read error)
    NotKept,     // not taken and no copy of it could be kept aside
};
SettingFileState GetSettingFileState();
// Whether the file must be left alone: it holds a saved game that the run could not take and
// that no copy keeps. Saving and ResetSavedData then leave it as it is.
bool IsSettingFileProtected();
// The file's place on disk, for telling the player.
std::string SettingFileLocation();

// Writes the Setting file: version 33, then the block, with the engine's display mode copied
// into the current profile first. The file is replaced only by a complete new one; false (and
// the previous file untouched) when it cannot be written or is protected. The first save of a
// run that fails (and is not held back by protection) says so on standard error and leaves a
// notice for the player.
bool SaveSettingsFile();

// What the player must be told of the saved game, a sentence or two each: that progress cannot
// be saved and where (once a run), that the file found was damaged and where its copy lies.
// Take answers them one at a time, oldest first, and false when none waits.
bool HasSavedGameNotice();
bool TakeSavedGameNotice(std::string& text);
// Queues a notice of another file the player's choices live in; it goes to standard error at once.
void AddSavedGameNotice(std::string text);
// Reads the Setting file. A file of version 33 whose block is complete replaces the settings
// (true). A missing file changes nothing; one that is there but cannot be read changes
// nothing and is protected. A file of another version or a cut or damaged one is ignored and
// a copy of it is kept aside as the newest "Setting.bak" before a later save replaces it (no
// new copy when the newest holds the same bytes), with a notice that says where; when no copy
// can be made the file is protected. ApplyVolumes(true) follows in every case. Notices left
// from before are dropped: a load starts a session.
bool LoadSettingsFile();
// Deletes the Setting file (unless protected), empties the settings (the gamedata.bin defaults
// are not put back) and loads again.
void ResetSavedData();

// Reads the default settings block that ends gamedata.bin into the run's settings; false
// when the stream failed on the way.
bool LoadDefaultSettings(QZ::CInputStream& in);
