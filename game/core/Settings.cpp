#include "game/core/Settings.h"

#include "engine/audio/Audio.h"
#include "engine/core/EngineManager.h"
#include "engine/files/UserData.h"
#include "engine/ui/UserInterface.h"
#include "framework/FileDataStream.h"
#include "game/core/TableArchive.h"
#include "platform/os/DiskFile.h"

#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <utility>

using ZelvEngine::WString;

namespace {

// File entries of the profile's maps; the key travels inside the value.
struct UpgradeEntry {
    uint32_t bought = 0;
    uint32_t locationId = 0;
};

struct ProgressGroupEntry {
    std::vector<uint32_t> marks;
    uint32_t groupId = 0;
};

// A set is written as a counted list of its values in order.
template <class Ar, class Set, class Element>
void SerializeSet(Ar& ar, Set& set, uint32_t minBytes, Element&& element) {
    std::vector<typename Set::value_type> values;
    if constexpr (!Ar::kReading) values.assign(set.begin(), set.end());
    ar.List(values, minBytes, element);
    if constexpr (Ar::kReading) set = Set(values.begin(), values.end());
}

template <class Ar>
void SerializeU32Set(Ar& ar, std::set<uint32_t>& set) {
    SerializeSet(ar, set, 4, [](Ar& a, uint32_t& v) { a.U32(v); });
}

}  // namespace

template <class Ar>
void Serialize(Ar& ar, UpgradeEntry& e) {
    ar.U32(e.bought);
    ar.U32(e.locationId);
}

template <class Ar>
void Serialize(Ar& ar, ProgressGroupEntry& e) {
    ar.List(e.marks);
    ar.U32(e.groupId);
}

template <class Ar>
void Serialize(Ar& ar, BonusGoal& g) {
    ar.WStr(g.name);
    ar.U32(g.id);
    ar.F32(g.multiplier);
    ar.U32(g.value);
}

template <class Ar>
void Serialize(Ar& ar, LevelStatistics& s) {
    ar.List(s.bonusGoals);
    ar.List(s.collectedNames, 1, [](Ar& a, WString& n) { a.WStr(n); });
    ar.List(s.resources, 4, [](Ar& a, float& v) { a.F32(v); });
    ar.U32(s.specialBonusCount);
    ar.U32(s.value5);
    ar.Str(s.levelName);
    ar.Bool(s.sandStone);
    ar.Str(s.secondText);
    ar.F32(s.elapsed);
    ar.U32(s.timeBonus);
}

template <class Ar>
void Serialize(Ar& ar, AnimalPhoto& p) {
    ar.Str(p.photo);
    ar.Bool(p.available);
    ar.U32(p.height);
    ar.WStr(p.animalName);
    ar.U32(p.width);
    if constexpr (Ar::kReading) {
        // Viewers copy width x height pixels out of the block: sizes that disagree with it
        // drop the picture rather than let them read past its end.
        if (uint64_t(p.width) * p.height * 4 != p.photo.size()) {
            p.photo.clear();
            p.width = 0;
            p.height = 0;
        }
    }
}

template <class Ar>
void Serialize(Ar& ar, PlayerProfile& p) {
    ar.List(p.chipKinds);
    ar.List(p.levelRecords);
    ar.List(p.puzzles);
    SerializeKeyedMap<AnimalPhoto>(ar, p.photos, [](const AnimalPhoto& a) { return a.animalName; });
    SerializeU32Set(ar, p.unlockedItems);
    ar.List(p.resources, 4, [](Ar& a, float& v) { a.F32(v); });
    SerializeSet(ar, p.seenNames, 1, [](Ar& a, WString& n) { a.WStr(n); });

    std::vector<UpgradeEntry> upgrades;
    std::vector<ProgressGroupEntry> groups;
    if constexpr (!Ar::kReading) {
        for (const auto& [location, bought] : p.upgrades) upgrades.push_back({bought, location});
        for (const auto& [id, marks] : p.progressGroups)
            groups.push_back({std::vector<uint32_t>(marks.begin(), marks.end()), id});
    }
    ar.List(upgrades);
    if constexpr (Ar::kReading) {
        p.upgrades.clear();
        for (const UpgradeEntry& e : upgrades) p.upgrades.insert_or_assign(e.locationId, e.bought);
    }
    ar.List(p.shownHints);
    ar.List(groups);
    if constexpr (Ar::kReading) {
        p.progressGroups.clear();
        for (const ProgressGroupEntry& g : groups)
            p.progressGroups.insert_or_assign(g.groupId, std::set<uint32_t>(g.marks.begin(), g.marks.end()));
    }

    SerializeSet(ar, p.narrowNames, 1, [](Ar& a, std::string& n) { a.Str(n); });
    ar.U32(p.levelNumber);
    ar.U32(p.value13);
    ar.Bool(p.customCursor);
    ar.U32(p.artefactsFound);
    ar.Bool(p.hintsEnabled);
    ar.U32(p.specialBonusTotal);
    ar.Bool(p.fullScreen);
    ar.F32(p.musicVolume);
    ar.WStr(p.name);
    ar.U32(p.pendingArtefactTiles);
    ar.F32(p.effectsVolume);
    ar.Bool(p.untimed);
}

template <class Ar>
void Serialize(Ar& ar, SettingsNamedValue& v) {
    ar.Str(v.name);
    ar.U32(v.raw);
}

template <class Ar>
void Serialize(Ar& ar, CSettings& s) {
    ar.List(s.namedValues);
    SerializeKeyedMap<PlayerProfile>(ar, s.profiles, [](const PlayerProfile& p) { return p.name; });
    ar.WStr(s.currentProfileName);
    ar.U32(s.value4);
}

ProfileRunId::ProfileRunId() {
    static uint64_t last = 0;
    value = ++last;
}

bool PlayerProfile::Read(QZ::CInputStream& in) {
    *this = PlayerProfile();
    return ReadRecord(in, *this);
}

void PlayerProfile::Write(QZ::COutputStream& out) const { WriteRecord(out, *this); }

bool CSettings::Read(QZ::CInputStream& in) {
    *this = CSettings();
    return ReadRecord(in, *this);
}

void CSettings::Write(QZ::COutputStream& out) const { WriteRecord(out, *this); }

// ---------------------------------------------------------------------------------------------
// The environment

namespace {

class CEngineSettingsEnvironment final : public ISettingsEnvironment {
public:
    void SetClassVolume(const WString& soundClass, float volume) override {
        if (auto* audio = ZelvEngine::Audio::Get()) audio->SetClassVolume(soundClass, volume);
    }
    bool IsFullscreen() override {
        auto* engine = ZelvEngine::EngineManager::Instance();
        return engine && engine->IsFullscreen();
    }
    void SetFullscreen(bool on) override {
        if (auto* engine = ZelvEngine::EngineManager::Instance()) engine->SetFullscreen(on);
    }
    void SetCustomCursorEnabled(bool on) override {
        if (auto* ui = ZelvEngine::UserInterface::Instance()) ui->SetCustomCursorEnabled(on);
    }
    WString GetSavedGamesFolder() override {
        auto* store = ZelvEngine::UserData::Get();
        return store ? store->GetSavedGamesFolder(true) : WString();
    }
    WString GetPlannedSavedGamesFolder() override {
        auto* store = ZelvEngine::UserData::Get();
        return store ? store->PlannedFolder(ZelvEngine::UserData::FolderKind::SavedGames) : WString();
    }
    void DeleteSavedFile(const WString& name) override {
        if (auto* store = ZelvEngine::UserData::Get())
            store->DeleteFile(name, ZelvEngine::UserData::FolderKind::SavedGames);
    }
};

ISettingsEnvironment* g_environment = nullptr;

SettingFileState g_fileState = SettingFileState::Missing;
// Where the file that must stay as it is lies; empty when none must.
std::string g_protectedPath;
// What waits to be told to the player, oldest first; whether the failures since the last save
// that worked were told.
std::deque<std::string> g_notices;
bool g_saveFailureTold = false;

void AddNotice(std::string text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    g_notices.push_back(std::move(text));
}

// The local path of a file of the saved-games folder (its case as on disk when it exists).
std::string LocalPath(const WString& path) {
    std::string local;
    return QZ::ResolveGamePath(path, local) ? local : std::string();
}

bool SameBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> there;
    auto in = QZ::HGENS::CDataInputStream::Create();
    if (!in->Open(ZelvEngine::NarrowToWide(path)) || in->Remaining() != bytes.size()) return false;
    there.resize(bytes.size());
    if (!bytes.empty()) in->Read(there.data(), static_cast<uint32_t>(there.size()));
    return !in->IsFailed() && there == bytes;
}

// Keeps a Setting file that could not be taken beside it, so that the next save, which
// replaces it, does not lose what it held. The copies before it move one place down and the
// oldest goes, so a second damage does not take the first copy. False when no copy holds it.
bool KeepRejectedFile(const WString& folder, const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) return true;  // nothing to keep
    const WString newest = folder + kRejectedSettingFileName;
    const std::string newestPath = LocalPath(newest);
    if (newestPath.empty()) return false;
    if (SameBytes(newestPath, bytes)) return true;  // the same file met again
    const auto copyPath = [&](int index) {
        return index == 0 ? newestPath : newestPath + "." + std::to_string(index);
    };
    // The new copy is whole on disk before any older one moves.
    const std::string fresh = newestPath + ".new";
    auto out = QZ::HGENS::CDataOutputStream::Create();
    if (!out->Open(ZelvEngine::NarrowToWide(fresh))) return false;
    out->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    if (!out->Close()) return false;
    platform::os::RemoveFile(copyPath(kKeptSettingCopies - 1));
    for (int i = kKeptSettingCopies - 2; i >= 0; --i) {
        if (platform::os::QueryPath(copyPath(i)) == platform::os::PathKind::File)
            platform::os::ReplaceFile(copyPath(i), copyPath(i + 1));
    }
    if (platform::os::ReplaceFile(fresh, newestPath)) return true;
    platform::os::RemoveFile(fresh);
    return false;
}

// The whole file, or false when it cannot be opened or read to its end.
bool ReadWholeFile(const WString& path, std::vector<uint8_t>& bytes) {
    auto in = QZ::HGENS::CDataInputStream::Create();
    if (!in->Open(path)) return false;
    const uint64_t size = in->Remaining();
    if (size > UINT32_MAX) return false;
    bytes.resize(size);
    if (size > 0) in->Read(bytes.data(), static_cast<uint32_t>(size));
    return !in->IsFailed();
}

// Something lies at the path (a file, a folder, or a place that cannot even be asked).
bool SomethingThere(const WString& path) {
    const std::string local = LocalPath(path);
    return !local.empty() && platform::os::QueryPath(local) != platform::os::PathKind::Missing;
}

}  // namespace

void SetSettingsEnvironment(ISettingsEnvironment* environment) { g_environment = environment; }

ISettingsEnvironment& GetSettingsEnvironment() {
    static CEngineSettingsEnvironment engine;
    return g_environment ? *g_environment : engine;
}

// ---------------------------------------------------------------------------------------------
// Profiles

CSettings& GetSettings() {
    static CSettings settings;
    return settings;
}

PlayerProfile& GetCurrentProfile() {
    CSettings& s = GetSettings();
    auto [it, inserted] = s.profiles.try_emplace(s.currentProfileName);
    // The key is the record's name, or the next save would file it under another one.
    if (inserted) it->second.name = it->first;
    return it->second;
}

bool ProfileExists(const WString& name) { return GetSettings().profiles.count(name) != 0; }

bool CreateProfile(const WString& name, bool select) {
    if (!name.empty() && !ProfileExists(name)) {
        ResetProfileToDefaults(name);
        return true;
    }
    if (select) SelectProfile(name, false);
    return false;
}

bool SelectProfile(const WString& name, bool apply) {
    CSettings& s = GetSettings();
    if (!ProfileExists(name) || s.currentProfileName == name) return false;
    s.currentProfileName = name;
    if (apply) ApplyVolumes(false);
    SaveSettingsFile();
    return true;
}

bool DeleteProfile(const WString& name) {
    CSettings& s = GetSettings();
    if (name.empty() || !ProfileExists(name)) return false;
    const WString* next = nullptr;
    for (const auto& [key, profile] : s.profiles) {
        if (!key.empty() && key != name) {
            next = &key;
            break;
        }
    }
    if (!next) return false;
    // Select the next player, remove, and only then save: saving before the removal would
    // leave the deleted player in the file until some later save.
    s.currentProfileName = *next;
    s.profiles.erase(name);
    SaveSettingsFile();
    return true;
}

void ResetProfileToDefaults(const WString& name) {
    auto [it, inserted] = GetSettings().profiles.try_emplace(name);
    PlayerProfile& p = it->second;
    if (inserted) p.name = name;
    p.levelNumber = 1;
    p.value13 = 1;
    p.customCursor = false;
    p.hintsEnabled = true;
    p.specialBonusTotal = 10;
    p.fullScreen = true;
    p.musicVolume = 50.0f;
    p.effectsVolume = 100.0f;
    p.untimed = false;
    p.unlockedItems.insert(21);
    for (uint32_t location = 1; location <= 6; ++location) p.upgrades.try_emplace(location, 0);
    for (uint32_t group = 0; group <= 6; ++group) p.progressGroups.try_emplace(group);
    p.progressGroups[5].insert(1);
}

void ApplyVolumes(bool takeFullScreenFromProfile) {
    if (GetSettings().currentProfileName.empty()) ResetProfileToDefaults(WString());
    PlayerProfile& p = GetCurrentProfile();
    ISettingsEnvironment& env = GetSettingsEnvironment();
    env.SetClassVolume(u"default", p.musicVolume / 100.0f);
    env.SetClassVolume(u"Music", p.musicVolume / 100.0f);
    env.SetClassVolume(u"Effects", p.effectsVolume / 100.0f);
    if (takeFullScreenFromProfile)
        env.SetFullscreen(p.fullScreen);
    else
        p.fullScreen = env.IsFullscreen();
    env.SetCustomCursorEnabled(p.customCursor);
}

// ---------------------------------------------------------------------------------------------
// The file

SettingFileState GetSettingFileState() { return g_fileState; }

std::string SettingFileLocation() {
    const WString path = GetSettingsEnvironment().GetSavedGamesFolder() + kSettingFileName;
    const std::string local = LocalPath(path);
    return local.empty() ? ZelvEngine::WideToNarrow(path) : local;
}

bool IsSettingFileProtected() { return !g_protectedPath.empty() && g_protectedPath == SettingFileLocation(); }

namespace {

// A failed save reported as a success would let the player play on, losing all of it. Told
// once for a run of failures: a save that works ends the run, and the next failure is told.
bool SaveFailed(const WString& folder) {
    if (g_saveFailureTold) return false;
    g_saveFailureTold = true;
    std::string where;
    if (folder.empty()) {
        const WString planned = GetSettingsEnvironment().GetPlannedSavedGamesFolder();
        where = "the folder for saved games cannot be made" +
                (planned.empty() ? std::string() : ":\n" + ZelvEngine::WideToNarrow(planned));
    } else {
        where = "the disk may be full or the folder read-only:\n" + SettingFileLocation();
    }
    AddNotice("Your progress could not be saved: " + where +
              "\nYou can play on: the game tries again at each save. Until one succeeds, the game "
              "saved before stays as it was and what you do is lost when the game ends.");
    return false;
}

}  // namespace

bool SaveSettingsFile() {
    // A saved game the run could not take stays as it is on disk (the start said so).
    if (IsSettingFileProtected()) return false;
    ISettingsEnvironment& env = GetSettingsEnvironment();
    const WString folder = env.GetSavedGamesFolder();
    if (folder.empty()) return SaveFailed(folder);
    // The stream writes beside the file and replaces it only once every byte is on disk.
    auto out = QZ::HGENS::CDataOutputStream::Create();
    if (!out->Open(folder + kSettingFileName)) return SaveFailed(folder);
    GetCurrentProfile().fullScreen = env.IsFullscreen();
    QZ::WriteUInt32(*out, kSettingFileVersion);
    GetSettings().Write(*out);
    if (!out->Close()) return SaveFailed(folder);
    g_saveFailureTold = false;
    return true;
}

bool HasSavedGameNotice() { return !g_notices.empty(); }

void AddSavedGameNotice(std::string text) { AddNotice(std::move(text)); }

bool TakeSavedGameNotice(std::string& text) {
    if (g_notices.empty()) return false;
    text = std::move(g_notices.front());
    g_notices.pop_front();
    return true;
}

bool LoadSettingsFile() {
    bool loaded = false;
    const WString folder = GetSettingsEnvironment().GetSavedGamesFolder();
    std::vector<uint8_t> bytes;
    g_fileState = SettingFileState::Missing;
    g_notices.clear();
    g_saveFailureTold = false;
    if (folder.empty()) {
        // No saved-games folder: nothing to read, nothing to protect.
    } else if (ReadWholeFile(folder + kSettingFileName, bytes)) {
        QZ::CMemoryInputStream in(bytes.data(), bytes.size());
        if (QZ::ReadUInt32(in) == kSettingFileVersion) {
            // Read aside: a cut or damaged block must not replace the settings with the part
            // of it before the break.
            CSettings read;
            if (read.Read(in)) {
                GetSettings() = std::move(read);
                loaded = true;
            }
        }
        if (loaded) {
            g_fileState = SettingFileState::Taken;
        } else if (KeepRejectedFile(folder, bytes)) {
            g_fileState = SettingFileState::KeptAside;
            // Met with nothing but a new player's name, the player would think it lost (an
            // empty file held nothing to lose).
            if (!bytes.empty())
                AddNotice(
                    "Your saved game could not be read: it is damaged or from another version. A copy "
                    "of it is kept as\n" +
                    LocalPath(folder + kRejectedSettingFileName) + "\nand a new game begins.");
        } else {
            g_fileState = SettingFileState::NotKept;
        }
    } else if (SomethingThere(folder + kSettingFileName)) {
        g_fileState = SettingFileState::Unreadable;
    }
    const bool protect =
        g_fileState == SettingFileState::Unreadable || g_fileState == SettingFileState::NotKept;
    g_protectedPath = protect ? SettingFileLocation() : std::string();
    ApplyVolumes(true);
    return loaded;
}

void ResetSavedData() {
    if (!IsSettingFileProtected()) GetSettingsEnvironment().DeleteSavedFile(kSettingFileName);
    GetSettings() = CSettings();
    LoadSettingsFile();
}

bool LoadDefaultSettings(QZ::CInputStream& in) { return GetSettings().Read(in); }
