/*
 * Applies the game's rules to the current profile and wraps sound, file and texture access for its
 * callers. Puzzle code reaches its pieces through GetHabitatPuzzle, which fills the profile on
 * demand, and the upgrade checks use the number already bought as the index of the next upgrade.
 * Sound requests go through a replaceable interface that falls back to the engine's audio. The
 * debug part turns key presses into a level number in the profile.
 */
#include "game/core/GameServices.h"

#include "engine/audio/Audio.h"
#include "engine/audio/SoundPlayer.h"
#include "engine/files/FileManager.h"
#include "engine/files/UserData.h"
#include "engine/scene/InstanceMovie.h"
#include "engine/ui/Screen.h"
#include "framework/FileDataStream.h"
#include "framework/Placeholder.h"
#include "game/core/GameData.h"
#include "platform/gpu/Device.h"
#include "platform/os/KnownFolders.h"

#include <algorithm>
#include <cstdio>

using ZelvEngine::WString;

bool SceneryUpdatesEnabled = true;
int32_t DialogBlockSelector = -1;
bool DebugModeEnabled = false;
uint32_t DebugLevelNumber = 0;

DebugKeyMatcher& GetDebugKeyMatcher() {
    static DebugKeyMatcher matcher;
    return matcher;
}

namespace {

constexpr char16_t kArtefactTile[] = u"tile_art";
constexpr uint32_t kArtefactProgressGroup = 1;
// Pieces of the first habitat that a new player has already found (and placed).
constexpr size_t kFirstHabitatFoundPieces = 19;

// A profile may hold fewer resources than are asked for. A missing one counts as 0, so a cost of 0
// is still met.
float ResourceAmount(const PlayerProfile& p, size_t index) {
    return index < p.resources.size() ? p.resources[index] : 0.0f;
}

uint32_t BoughtAt(const PlayerProfile& p, uint32_t location) {
    // Looked up with find, so that asking about a location adds no entry to the profile.
    auto it = p.upgrades.find(location);
    return it == p.upgrades.end() ? 0 : it->second;
}

// ---- puzzle pieces ----

bool MeasureInDialogLayer(const WString& definition, float& w, float& h) {
    auto* screens = ZelvEngine::_ScreenMgr::Instance();
    if (!screens) return false;
    auto* layer = screens->GetLayer().GetMovie();
    if (!layer) return false;
    // The size is learned by creating the piece for a moment in the dialog layer. It has to be
    // read before the instance is removed again.
    ZelvEngine::Handle_IMovie piece = layer->CreateInstance(definition, u"tem_inst");
    ZelvEngine::Instance_Base* inst = piece.Get();
    if (!inst) return false;
    w = inst->GetWidth();
    h = inst->GetHeight();
    inst->RemoveFromParent(true);
    return true;
}

// Empty until SetPieceMeasure fills it; until then BuildPuzzlePieces uses MeasureInDialogLayer.
PieceMeasure& Measure() {
    static PieceMeasure measure;
    return measure;
}

// ---- sound ----

class EngineGameSound final : public IGameSound {
public:
    // Each method of this class fetches the engine object anew and does nothing without it. Here
    // that gives 0, so PlaySoundEffect passes its limit check and StartSound then has no effect.
    int32_t PlayingChannelCount() override {
        auto* audio = ZelvEngine::Audio::Get();
        int32_t count = 0;
        if (audio && audio->GetSystem()) audio->GetSystem()->GetChannelsPlaying(&count);
        return count;
    }
    bool HasSound(const WString& name) override {
        auto* audio = ZelvEngine::Audio::Get();
        return audio && audio->HasSound(name);
    }
    bool IsSoundPlaying(const WString& name) override {
        auto* audio = ZelvEngine::Audio::Get();
        return audio && audio->IsSoundPlaying(name);
    }
    void StartSound(const WString& name, bool loop) override {
        if (auto* audio = ZelvEngine::Audio::Get()) audio->StartSound(name, loop);
    }
    void FadeIn(const WString& name, float seconds, float from, float to, bool loop) override {
        if (auto* player = ZelvEngine::SoundPlayer::Get()) player->FadeIn(name, seconds, from, to, loop);
    }
    void FadeOut(const WString& name, float seconds, float from, float to) override {
        if (auto* player = ZelvEngine::SoundPlayer::Get())
            player->FadeOut(name, seconds, from, to, true, false);
    }
    // Stops the one channel the lookup returns; false means there was none to stop.
    bool StopSound(const WString& name) override {
        auto* audio = ZelvEngine::Audio::Get();
        if (!audio) return false;
        ZelvEngine::SoundHandle channel = audio->FindSoundChannel(name);
        if (!channel.IsValid()) return false;
        channel.Stop();
        return true;
    }
    bool HasChannel(const WString& name) override {
        auto* audio = ZelvEngine::Audio::Get();
        return audio && audio->FindSoundChannel(name).IsValid();
    }
};

// Not owned: whoever sets it must keep it alive until it is replaced or set back to null.
IGameSound* g_sound = nullptr;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Level results and progress

void ApplyLevelRewards(const LevelStatistics& record) {
    // Everything below adds to the profile, so a record may be applied only once per finished
    // level. A second call would pay it out again and advance the level number once more.
    PlayerProfile& p = GetCurrentProfile();
    for (const WString& name : record.collectedNames) {
        if (name == kArtefactTile) {
            if (p.pendingArtefactTiles > 0) --p.pendingArtefactTiles;
            // Past the last artefact a tile counts for nothing: more would lock the island.
            if (p.artefactsFound < kArtefactCount) {
                // The index is entered before the count rises: with 2 artefacts found, this tile
                // enters index 2 and the count becomes 3.
                p.progressGroups[kArtefactProgressGroup].insert(p.artefactsFound);
                ++p.artefactsFound;
            }
            continue;
        }
        // Any other name is searched for puzzle by puzzle, and the first match becomes found but
        // not placed. A name that fits no piece is ignored. Going through GetHabitatPuzzle
        // matters, as it builds pieces that do not exist yet.
        const int32_t count = static_cast<int32_t>(GetLevelData().puzzles.size());
        for (int32_t i = 0; i < count; ++i) {
            HabitatPuzzleDef* puzzle = GetHabitatPuzzle(i);
            if (!puzzle) continue;
            if (PuzzlePieceDef* piece = puzzle->FindPiece(name)) {
                piece->found = true;
                break;
            }
        }
    }
    // The totals grow but are never cut: 5, 0 with a record of 1, 2, 3 becomes 6, 2, 3.
    if (p.resources.size() < record.resources.size()) p.resources.resize(record.resources.size(), 0.0f);
    for (size_t i = 0; i < record.resources.size(); ++i) p.resources[i] += record.resources[i];
    p.specialBonusTotal += record.specialBonusCount;
    ++p.levelNumber;
}

// The pointer leads into the profile's own vector, so writing through it changes the profile. It
// holds until that vector grows or is replaced. One call adds all missing puzzles, so later calls
// leave the vector alone while the defaults stay the same.
HabitatPuzzleDef* GetHabitatPuzzle(int32_t n) {
    const std::vector<HabitatPuzzleDef>& defaults = GetLevelData().puzzles;
    if (n < 0 || static_cast<size_t>(n) >= defaults.size()) return nullptr;
    PlayerProfile& p = GetCurrentProfile();
    // Only the puzzles the profile lacks are copied: a content update must not wipe progress.
    for (size_t i = p.puzzles.size(); i < defaults.size(); ++i) p.puzzles.push_back(defaults[i]);
    HabitatPuzzleDef& puzzle = p.puzzles[static_cast<size_t>(n)];
    if (puzzle.pieces.empty()) BuildPuzzlePieces(puzzle);
    return &puzzle;
}

// Each piece must be both found and placed. Indexes from 5 up give false even if the table has
// more, and a negative one fails through the null from GetHabitatPuzzle. A puzzle without pieces
// counts as complete, because all_of is true for an empty range.
bool IsHabitatPuzzleComplete(int32_t n) {
    if (n >= 5) return false;
    const HabitatPuzzleDef* puzzle = GetHabitatPuzzle(n);
    if (!puzzle) return false;
    return std::all_of(puzzle->pieces.begin(), puzzle->pieces.end(),
                       [](const PuzzlePieceDef& piece) { return piece.found && piece.placed; });
}

void SetPieceMeasure(PieceMeasure measure) { Measure() = std::move(measure); }

void BuildPuzzlePieces(HabitatPuzzleDef& puzzle) {
    // Existing pieces carry the player's progress and must not be rebuilt.
    if (!puzzle.pieces.empty()) return;
    const PieceMeasure& measure = Measure() ? Measure() : PieceMeasure(MeasureInDialogLayer);
    const WString habitat = ZelvEngine::NarrowToWide(puzzle.habitatName);
    float y = 0.0f;
    for (uint32_t i = 0; i < puzzle.rows; ++i) {
        float x = 0.0f, rowHeight = 0.0f;
        for (uint32_t j = 0; j < puzzle.columns; ++j) {
            // Names are habitat, column and row, both counted from 1: the third column of the
            // second row of Stage1 is "Stage1_3_2".
            WString name = habitat;
            name += u'_';
            name += ZelvEngine::NarrowToWide(std::to_string(j + 1));
            name += u'_';
            name += ZelvEngine::NarrowToWide(std::to_string(i + 1));
            float w = 0.0f, h = 0.0f;
            // A piece that cannot be measured takes no room, so the next one starts at the same x.
            if (!measure(name, w, h)) w = h = 0.0f;
            PuzzlePieceDef piece;
            piece.name = name;
            // Targets are piece centres. Widths of 100 and 80 with a height of 60 give (50, 30)
            // and (140, 30) in the first row.
            piece.targetX = x + w / 2.0f;
            piece.targetY = y + h / 2.0f;
            puzzle.SetPiece(std::move(piece));
            x += w;
            // The last piece of a row sets the step to the next row, so the layout relies on equal
            // heights within a row.
            rowHeight = h;
        }
        y += rowHeight;
    }
    if (puzzle.habitatName == "Stage1") {
        // Keeps the loop inside a grid that has fewer than 19 pieces.
        const size_t n = std::min(kFirstHabitatFoundPieces, puzzle.pieces.size());
        for (size_t k = 0; k < n; ++k) {
            puzzle.pieces[k].found = true;
            // Of the pieces found at the start only these three are in place; the others are left
            // for the player to place.
            if (k == 0 || k == 6 || k == 12) puzzle.pieces[k].placed = true;
        }
    }
}

int32_t CountPhotographedAnimals(int32_t group) {
    const std::vector<AnimalEntry>& animals = GetGameData().animals;
    PlayerProfile& p = GetCurrentProfile();
    size_t first = 0, end = animals.size();
    // Groups here are five animals in table order, and a negative group means the whole table.
    // With 12 animals, group 2 covers indexes 10 and 11; a group past the end leaves an empty
    // range and counts 0.
    if (group >= 0) {
        first = static_cast<size_t>(group) * 5;
        end = std::min(first + 5, animals.size());
    }
    int32_t count = 0;
    for (size_t i = first; i < end; ++i) {
        // An animal the profile does not know yet gets an entry here, so counting also changes the
        // profile.
        AnimalPhoto& photo = p.photos[animals[i].name];
        photo.animalName = animals[i].name;
        if (photo.HasPhoto()) ++count;
    }
    return count;
}

int32_t CountAnimalsWithoutPhoto(int32_t group) {
    const std::vector<AnimalEntry>& animals = GetGameData().animals;
    size_t first = 0, end = animals.size();
    if (group >= 0) {
        // Groups here are fifteen animals and must be full: 40 / 15 gives 2 groups, so group 2
        // returns 0 and indexes 30 to 39 count only with a negative group. This check is also what
        // keeps first + 15 within the table.
        if (static_cast<size_t>(group) >= animals.size() / 15) return 0;
        first = static_cast<size_t>(group) * 15;
        end = first + 15;
    }
    PlayerProfile& p = GetCurrentProfile();
    int32_t count = 0;
    for (size_t i = first; i < end; ++i) {
        AnimalPhoto& photo = p.photos[animals[i].name];
        photo.animalName = animals[i].name;
        if (photo.available && !photo.HasPhoto()) ++count;
    }
    return count;
}

// ---------------------------------------------------------------------------------------------
// Island upgrades

uint32_t BoughtAt(uint32_t location) { return BoughtAt(GetCurrentProfile(), location); }

uint32_t GetUpgradeCount(uint32_t location) {
    const PlayerProfile& p = GetCurrentProfile();
    // Location 0 stands for the sum over locations 1 to 4.
    if (location != 0) return BoughtAt(p, location);
    uint32_t sum = 0;
    for (uint32_t l = 1; l <= 4; ++l) sum += BoughtAt(p, l);
    return sum;
}

bool CanAffordUpgrade(uint32_t location) {
    const LocationUpgrades* list = GetGameData().FindUpgrades(location);
    const PlayerProfile& p = GetCurrentProfile();
    const uint32_t bought = BoughtAt(p, location);
    if (!list || bought >= list->upgrades.size()) return false;
    // Upgrades are bought in list order, so with 2 bought the third entry, index 2, is the one to
    // pay for.
    const UpgradeDef& next = list->upgrades[bought];
    return ResourceAmount(p, 0) >= static_cast<float>(next.cost0) &&
           ResourceAmount(p, 1) >= static_cast<float>(next.cost1) &&
           ResourceAmount(p, 2) >= static_cast<float>(next.cost2);
}

bool IsUpgradeAllowed(uint32_t location) {
    const PlayerProfile& p = GetCurrentProfile();
    const uint32_t bought = BoughtAt(p, location);
    // No location may run ahead of the others. With 2, 2, 1 and 2 bought, least is 1 and only
    // location 3 may go on.
    uint32_t least = BoughtAt(p, 1), sum = 0;
    for (uint32_t l = 1; l <= 4; ++l) {
        least = std::min(least, BoughtAt(p, l));
        sum += BoughtAt(p, l);
    }
    // Balance alone is not enough once the sum reaches kUpgradesBeforeArtefacts: from then on all
    // the artefacts must have been found.
    return bought < kUpgradesPerLocation && bought <= least &&
           (sum < kUpgradesBeforeArtefacts || p.artefactsFound >= kArtefactCount);
}

UpgradeRefusal GetUpgradeRefusal(uint32_t location) {
    const PlayerProfile& p = GetCurrentProfile();
    const LocationUpgrades* list = GetGameData().FindUpgrades(location);
    const uint32_t bought = BoughtAt(p, location);
    // The first reason that applies is the one reported. A location without a list or with nothing
    // left counts as complete, missing artefacts come before imbalance, and resources are checked
    // last, so kNone means the upgrade can be bought now.
    if (bought >= kUpgradesPerLocation || !list || bought >= list->upgrades.size())
        return UpgradeRefusal::kComplete;
    if (!IsUpgradeAllowed(location)) {
        uint32_t sum = 0;
        for (uint32_t l = 1; l <= 4; ++l) sum += BoughtAt(p, l);
        return sum >= kUpgradesBeforeArtefacts && p.artefactsFound < kArtefactCount
                   ? UpgradeRefusal::kArtefacts
                   : UpgradeRefusal::kBalance;
    }
    return CanAffordUpgrade(location) ? UpgradeRefusal::kNone : UpgradeRefusal::kResources;
}

const char16_t* UpgradeRefusalName(UpgradeRefusal refusal) {
    switch (refusal) {
    case UpgradeRefusal::kComplete: return u"Complete";
    case UpgradeRefusal::kArtefacts: return u"Artefacts";
    case UpgradeRefusal::kBalance: return u"Balance";
    case UpgradeRefusal::kResources: return u"Resources";
    case UpgradeRefusal::kNone: break;
    }
    return u"";
}

void UnlockItemsForUpgradeSet(uint32_t set) {
    PlayerProfile& p = GetCurrentProfile();
    // Sets other than 2 and 3 unlock nothing.
    if (set == 2) p.unlockedItems.insert({25u, 16u, 19u});
    if (set == 3) p.unlockedItems.insert({26u, 17u, 20u});
}

// ---------------------------------------------------------------------------------------------
// Sounds

void SetGameSound(IGameSound* sound) { g_sound = sound; }

IGameSound& GetGameSound() {
    static EngineGameSound engine;
    return g_sound ? *g_sound : engine;
}

void PlaySoundEffect(const WString& name, bool loop) {
    IGameSound& sound = GetGameSound();
    // At the channel limit the effect is dropped, not queued for later.
    if (sound.PlayingChannelCount() >= kMaxPlayingChannels) return;
    sound.StartSound(name, loop);
}

void PlaySoundIfIdle(const WString& name, bool loop, bool fade, float fadeSeconds) {
    IGameSound& sound = GetGameSound();
    if (!sound.HasSound(name) || sound.IsSoundPlaying(name)) return;
    // The profile's volume is a percentage and the fade takes a factor: 80 becomes 0.8.
    if (fade)
        sound.FadeIn(name, fadeSeconds, 0.0f, GetCurrentProfile().effectsVolume / 100.0f, loop);
    else
        sound.StartSound(name, loop);
}

void FadeOrStopSound(const WString& name, bool fade, float fadeSeconds) {
    IGameSound& sound = GetGameSound();
    if (!sound.HasSound(name) || !sound.HasChannel(name)) return;
    // The fade starts from the volume that PlaySoundIfIdle fades up to, so the two fit together.
    if (fade)
        sound.FadeOut(name, fadeSeconds, GetCurrentProfile().effectsVolume / 100.0f, 0.0f);
    else
        sound.StopSound(name);
}

bool HasSound(const WString& name) { return GetGameSound().HasSound(name); }

// ---------------------------------------------------------------------------------------------
// Files and textures

bool WriteFileBytes(const WString& path, const void* bytes, uint32_t size) {
    // The stream writes beside the target and replaces it only once every byte is on disk.
    auto out = QZ::HGENS::CDataOutputStream::Create();
    if (!out->Open(path)) return false;
    out->Write(bytes, size);
    // The result of Close is passed on so that a failure while finishing the file reaches the
    // caller.
    return out->Close();
}

namespace {

WString WallpaperFileName(int32_t n) {
    char file[64];
    // Callers count from 0, the files from 1. Even with an 11-character number the name needs 33
    // bytes with its terminator, so the buffer suffices.
    std::snprintf(file, sizeof file, "SolvennaWallpaper%d.jpg", n + 1);
    return ZelvEngine::NarrowToWide(file);
}

WString WithSeparator(WString folder) {
    // An empty folder stays empty, since a lone slash would point at the root.
    if (!folder.empty() && folder.back() != u'/' && folder.back() != u'\\') folder += u'/';
    return folder;
}

WString PicturesFolder() {
    return ZelvEngine::NarrowToWide(platform::os::GetKnownFolder(platform::os::KnownFolder::Pictures));
}

}  // namespace

bool ExportWallpaperTo(int32_t n, const WString& folder) {
    if (folder.empty()) return false;
    const WString fileName = WallpaperFileName(n);
    auto* files = ZelvEngine::FileManager::Get();
    if (!files) return false;
    // Opened before the folder is created, so a missing wallpaper leaves no empty folder behind.
    // The source has to live until the write, which reads straight from its data.
    ZelvEngine::FileSource source = files->Open(u"Wallpaper\\" + fileName);
    if (source.IsEmpty()) return false;
    const WString target = WithSeparator(folder);
    if (!ZelvEngine::CreateFolderPath(target)) return false;
    return WriteFileBytes(target + fileName, source.Data(), source.Size());
}

bool ExportWallpaper(int32_t n) { return ExportWallpaperTo(n, PicturesFolder()); }

// Built from the same helpers as the export, so the path told is the path written. No file is
// touched.
WString WallpaperTarget(int32_t n) { return WithSeparator(PicturesFolder()) + WallpaperFileName(n); }

void* LockTextureBits(platform::gpu::Texture* texture, uint32_t width, uint32_t height, int32_t* pitch) {
    if (!texture) return nullptr;
    const platform::gpu::SurfaceDesc desc = texture->GetLevelDesc(0);
    // Only these two layouts of 32 bits per pixel pass, so a caller can step through a row in
    // units of four bytes.
    if (desc.format != platform::gpu::kFmtA8R8G8B8 && desc.format != platform::gpu::kFmtX8R8G8B8)
        return nullptr;
    platform::gpu::LockedRect locked;
    platform::gpu::Result result;
    // With both sizes given, the top left area of that size is locked; a zero in either locks the
    // whole level. A size beyond the texture is refused, not clipped.
    if (width != 0 && height != 0) {
        if (width > desc.width || height > desc.height) return nullptr;
        platform::gpu::Rect rect{0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
        result = texture->LockRect(0, &locked, &rect, 0);
    } else {
        result = texture->LockRect(0, &locked, nullptr, 0);
    }
    if (result != platform::gpu::kOk || !locked.bits) return nullptr;
    // Written on success only. The texture is still locked on return, and the caller has to unlock
    // it.
    if (pitch) *pitch = locked.pitch;
    return locked.bits;
}

// Each call uses up one number, starting at 0, so numbers repeat only after the 32-bit counter
// wraps.
uint32_t NextParticleNameNumber() {
    static uint32_t counter = 0;
    return counter++;
}

// ---------------------------------------------------------------------------------------------
// Debug mode

void DebugLevelJump(DebugKeyMatcher& matcher, uint32_t keyCode) {
    const WString& sequence = matcher.sequence;
    // Also covers an empty sequence, with which neither the match nor the digits do anything.
    if (matcher.position >= sequence.size()) return;
    // Tested ahead of the digits: a digit the sequence expects next advances the match and does
    // not reach the level number.
    if (keyCode == static_cast<uint32_t>(sequence[matcher.position])) {
        if (++matcher.position == sequence.size()) {
            // Going back to 0 keeps the position inside the sequence, and typing it again starts a
            // new level number.
            matcher.position = 0;
            DebugModeEnabled = true;
            DebugLevelNumber = 0;
        }
        return;
    }
    if (DebugModeEnabled && keyCode >= 0x30 && keyCode <= 0x39) {
        // Computed in 64 bits so that overflow shows: 429496729 followed by the key 6 gives
        // 4294967296, which is refused.
        const uint64_t next = uint64_t{DebugLevelNumber} * 10 + (keyCode - 0x30);
        // A number past 32 bits names no level; it stays where it was.
        if (next > UINT32_MAX) return;
        DebugLevelNumber = static_cast<uint32_t>(next);
        const std::string name = "Stage1_" + std::to_string(DebugLevelNumber);
        // Tried after each digit. Typing 1 and then 2 looks for "Stage1_1" and then "Stage1_12",
        // and the profile keeps the last one that exists.
        if (GetLevelData().FindLevel(name)) GetCurrentProfile().levelNumber = DebugLevelNumber;
        return;
    }
    // A key that is neither expected nor a digit in debug mode starts the sequence over.
    matcher.position = 0;
}
