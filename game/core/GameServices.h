#pragma once
// What many screens and strategies share: a won level applied to the profile, the profile's
// habitat puzzles, animal and upgrade counts, the island's upgrade rules, the sound helpers,
// the wallpaper export, direct texel access and the hidden debug mode with its level jump.
// Everything works on the current profile and the run's tables. Main thread only.

#include "engine/core/EngineString.h"
#include "game/core/LevelData.h"
#include "game/core/Settings.h"

#include <cstdint>
#include <functional>

namespace platform::gpu {
class Texture;
}

// Artefacts hidden on the island; the last upgrades need all of them.
constexpr uint32_t kArtefactCount = 12;
// Upgrades per location, and the island total from which the artefacts are required.
constexpr uint32_t kUpgradesPerLocation = 8;
constexpr uint32_t kUpgradesBeforeArtefacts = 28;
// No new effect sound starts while this many channels play.
constexpr int32_t kMaxPlayingChannels = 16;

// ---- level results and progress ----

// Applies a won level to the current profile: its collected artefact tiles and habitat
// pieces, its resources, its special bonuses, and the next level number.
void ApplyLevelRewards(const LevelStatistics& record);

// The current profile's habitat puzzle n, copied from the level data's puzzles when the
// profile lacks it (puzzles it already holds keep their progress), its pieces built on first
// use. Null for an n the level data does not have.
HabitatPuzzleDef* GetHabitatPuzzle(int32_t n);
// True when puzzle n (below 5) exists and every piece is collected and placed.
bool IsHabitatPuzzleComplete(int32_t n);

// Fills an empty piece table: pieces "<habitat>_<column>_<row>" laid out row by row by their
// definitions' sizes; in the first habitat ("Stage1") the first 19 are found and the 1st, 7th
// and 13th placed.
void BuildPuzzlePieces(HabitatPuzzleDef& puzzle);
// Measures a piece definition (width, height); false when it cannot be measured. The default
// creates the definition once in the screen manager's dialog layer. Null restores it.
using PieceMeasure = std::function<bool(const ZelvEngine::WString& definition, float& w, float& h)>;
void SetPieceMeasure(PieceMeasure measure);

// Animals of group `group` (5 consecutive entries), or of all when group < 0, that have a
// photo. Missing photo records are created.
int32_t CountPhotographedAnimals(int32_t group);
// Animals of group `group` (15 consecutive entries), or of all when group < 0, that are
// available but not photographed; 0 for a group past the list.
int32_t CountAnimalsWithoutPhoto(int32_t group);

// ---- island upgrades ----

// Upgrades bought at the location; location 0 sums locations 1 to 4.
uint32_t GetUpgradeCount(uint32_t location);
// The profile's purchase count of that one location (0 included, as a location of its own).
uint32_t BoughtAt(uint32_t location);
// The next upgrade of the location exists and the profile holds its cost in each resource
// (a resource the profile has never had counts as 0).
bool CanAffordUpgrade(uint32_t location);
// Upgrades go in balanced steps: below 8 at the location, not ahead of the least built of
// locations 1 to 4, and past 28 in all only with every artefact found.
bool IsUpgradeAllowed(uint32_t location);
// Why the location's next upgrade cannot be bought now, the first rule that refuses it: the
// location is complete, the last upgrades wait for the artefacts, another location must catch
// up, or the resources fall short. kNone: it can be bought.
enum class UpgradeRefusal { kNone, kComplete, kArtefacts, kBalance, kResources };
UpgradeRefusal GetUpgradeRefusal(uint32_t location);
// The name of the content's text that gives the reason ("Complete", "Artefacts", "Balance",
// "Resources"); empty for kNone.
const char16_t* UpgradeRefusalName(UpgradeRefusal refusal);
// Set 2 unlocks items 25, 16, 19; set 3 unlocks 26, 17, 20; other sets nothing.
void UnlockItemsForUpgradeSet(uint32_t set);

// ---- sounds ----

// What the sound helpers need of the engine's sound; the default goes to Audio when it exists.
class IGameSound {
public:
    virtual ~IGameSound() = default;
    virtual int32_t PlayingChannelCount() = 0;
    virtual bool HasSound(const ZelvEngine::WString& name) = 0;
    virtual bool IsSoundPlaying(const ZelvEngine::WString& name) = 0;
    virtual void StartSound(const ZelvEngine::WString& name, bool loop) = 0;
    virtual void FadeIn(const ZelvEngine::WString& name, float seconds, float from, float to, bool loop) = 0;
    virtual void FadeOut(const ZelvEngine::WString& name, float seconds, float from, float to) = 0;
    // Stops the named sound's channel; false when none plays it.
    virtual bool StopSound(const ZelvEngine::WString& name) = 0;
    // Whether a channel plays the named sound (starts nothing).
    virtual bool HasChannel(const ZelvEngine::WString& name) = 0;
};
// Replaces the sound environment; null restores the engine's. The caller keeps it alive.
void SetGameSound(IGameSound* sound);
IGameSound& GetGameSound();

// Starts the sound unless 16 or more channels play (then it is dropped silently).
void PlaySoundEffect(const ZelvEngine::WString& name, bool loop);
// Starts a declared sound that is not playing; with fade it rises from 0 to the profile's
// effects volume over fadeSeconds.
void PlaySoundIfIdle(const ZelvEngine::WString& name, bool loop, bool fade, float fadeSeconds);
// A declared sound that plays is faded down from the effects volume to 0 (and stopped at the
// end), or stopped at once without fade.
void FadeOrStopSound(const ZelvEngine::WString& name, bool fade, float fadeSeconds);
bool HasSound(const ZelvEngine::WString& name);

// ---- files and textures ----

// Copies "Wallpaper\SolvennaWallpaper<n + 1>.jpg" from the content into the user's pictures
// folder under the same name, replacing an older copy. False when the folder is unknown, the
// picture is missing or the copy could not be written whole (no partial file is left).
bool ExportWallpaper(int32_t n);
// The same into the given folder (ending with a separator or not).
bool ExportWallpaperTo(int32_t n, const ZelvEngine::WString& folder);
// Where ExportWallpaper(n) puts its copy, to tell the player where it was to go when it failed:
// the pictures folder and the file's name (the name alone without a pictures folder).
ZelvEngine::WString WallpaperTarget(int32_t n);
// Writes the bytes into path, replacing it only once all are written.
bool WriteFileBytes(const ZelvEngine::WString& path, const void* bytes, uint32_t size);
// Level 0 of an A8R8G8B8 or X8R8G8B8 texture locked for direct access: the rectangle
// (0, 0, width, height) when both are set, else the whole level. Null for other formats, a
// rectangle larger than the texture or a failed lock. The caller unlocks level 0. pitch, when
// given, receives the row length in bytes.
void* LockTextureBits(platform::gpu::Texture* texture, uint32_t width, uint32_t height,
                      int32_t* pitch = nullptr);

// ---- names ----

// The program-wide counter behind the names of short-lived particle movies ("Hiparticle%d"
// and the board's): each call gives the next number, from 0.
uint32_t NextParticleNameNumber();

// ---- program-wide state of the screens ----

// Off while a level screen is open: island art started meanwhile draws without its mask.
extern bool SceneryUpdatesEnabled;
// The dialog block the story screen plays; -1 plays every block.
extern int32_t DialogBlockSelector;

// ---- debug mode ----

struct DebugKeyMatcher {
    // Upper-case letters compared with virtual-key codes.
    ZelvEngine::WString sequence = u"TREMVOKADISPENUROXY";
    uint32_t position = 0;
};
extern bool DebugModeEnabled;
extern uint32_t DebugLevelNumber;
DebugKeyMatcher& GetDebugKeyMatcher();

// One key-down of the main menu: typing the sequence switches the debug mode on; then every
// digit key extends the level number and jumps to it when such a level exists.
void DebugLevelJump(DebugKeyMatcher& matcher, uint32_t keyCode);
