#pragma once
// The game-data tables of gamedata.bin: animals, named value sets, layer sets of deformable
// meshes, tutorial hints, items, island decorations and upgrades, and named point paths. Read
// once at start (and again on "restart"); they live for the run. The default settings block
// that ends the file follows the eight tables and is read by the settings reader.
//
// Counts and lengths in the file are bounded by the bytes that remain: a broken file leaves
// the tables after the break empty, never a huge allocation.

#include "engine/core/EngineString.h"
#include "framework/DataStream.h"
#include "framework/Point.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct AnimalEntry {
    ZelvEngine::WString name;
    bool coverable = false;  // may hide behind the cover zones of the photo scene
    bool operator==(const AnimalEntry&) const = default;
};

struct NamedValueEntryA {
    float value = 0.0f;
    uint32_t number = 0;
    std::string text;
    bool operator==(const NamedValueEntryA&) const = default;
};
struct NamedValueTriple {
    float a = 0.0f, b = 0.0f, c = 0.0f;  // a reserved byte lies between a and b
    bool operator==(const NamedValueTriple&) const = default;
};
using FloatPair = QZ::TPoint<float>;

// Read and kept; nothing consults it.
struct NamedValueSetDef {
    std::vector<NamedValueEntryA> listA;
    std::vector<NamedValueTriple> listB;
    std::vector<FloatPair> listC;
    std::vector<FloatPair> listD;
    std::vector<NamedValueTriple> listE;
    std::string name;
    float value = 0.0f;
    bool operator==(const NamedValueSetDef&) const = default;
};

// A grid of vertices: per column one colour (0xAARRGGBB) and one point per row.
struct MeshDef {
    std::vector<std::vector<uint32_t>> colours;
    std::vector<std::vector<QZ::TPoint<float>>> points;
    uint32_t rows = 0;
    float value = 0.0f;
    uint32_t columns = 0;

    // True when both grids have exactly columns x rows entries (what a mesh builder indexes).
    bool IsConsistent() const;
    bool operator==(const MeshDef&) const = default;
};

struct LayerSetDef {
    std::vector<MeshDef> meshes;
    std::string name;
    bool operator==(const LayerSetDef&) const = default;
};

struct HintStepDef {
    bool flag = false;
    uint32_t highlightFlags = 0;
    ZelvEngine::WString name;  // kind 1: a particle file; kind 2: a movie definition
    float x = 0.0f, y = 0.0f;
    uint32_t value = 0;
    float scaleX = 0.0f, scaleY = 0.0f;
    uint32_t kind = 0;
    bool operator==(const HintStepDef&) const = default;
};

struct HintRectDef {
    uint32_t rows = 0, columns = 0, leftColumn = 0, topRow = 0;
    bool operator==(const HintRectDef&) const = default;
};

struct HintMarkerDef {
    int32_t argument = 0;
    float x = 0.0f, y = 0.0f;
    uint32_t id = 0;
    float value = 0.0f;
    bool operator==(const HintMarkerDef&) const = default;
};

struct TutorialHintDef {
    std::vector<HintStepDef> steps;
    std::vector<HintRectDef> rectangles;
    ZelvEngine::WString name;
    std::vector<HintMarkerDef> markers;
    uint32_t triggerId = 0;
    bool enabled = false;
    uint32_t count = 0;
    uint32_t closeId = 0;
    std::string group;
    int32_t next = 0;  // index of the next hint, -1 none
    bool always = false;
    uint32_t pause = 0;
    bool repeatable = false;
    float x = 0.0f, y = 0.0f;
    uint32_t placement = 0;
    float delay = 0.0f;
    int32_t argumentFilter = 0;  // -1 any
    bool operator==(const TutorialHintDef&) const = default;
};

struct ItemDef {
    int32_t chipIndex = 0;  // into the chip definitions; -1 none
    ZelvEngine::WString firstName;
    bool firstFlag = false;
    ZelvEngine::WString secondName;
    uint32_t number = 0;
    bool instant = false;
    uint32_t itemId = 0;
    bool operator==(const ItemDef&) const = default;
};

struct LocationDecorDef {
    bool artefact = false;
    ZelvEngine::WString decoration;  // "<base>_<location number>", empty: none
    uint32_t upgradeSet = 0;
    bool operator==(const LocationDecorDef&) const = default;
};

struct UpgradeElementDef {
    ZelvEngine::WString name;  // a child of the island map
    uint32_t hidden = 0;       // not 0: hidden once the upgrade is built
    uint32_t kind = 0;         // 0 movie, 1 particle effect
    float preRoll = 0.0f;      // seconds, effects only
    bool operator==(const UpgradeElementDef&) const = default;
};

struct UpgradeAnimalDef {
    ZelvEngine::WString animal;
    ZelvEngine::WString upgrade;
    uint32_t location = 0;
    bool operator==(const UpgradeAnimalDef&) const = default;
};

struct UpgradeDef {
    std::vector<UpgradeElementDef> extraElements;
    std::vector<UpgradeAnimalDef> animals;
    uint32_t cost1 = 0;
    UpgradeElementDef mainElement;
    ZelvEngine::WString name;
    uint32_t value6 = 0;
    ZelvEngine::WString conditionalElement;
    ZelvEngine::WString conditionKey;
    uint32_t value9 = 0;
    uint32_t conditionMode = 0;  // 0: shown when the key was seen, 1: when it was not
    uint32_t conditionalKind = 0;
    uint32_t cost2 = 0;
    uint32_t cost0 = 0;
    bool operator==(const UpgradeDef&) const = default;
};

struct LocationUpgrades {
    std::vector<UpgradeDef> upgrades;  // in purchase order
    uint32_t locationId = 0;
    bool operator==(const LocationUpgrades&) const = default;
};

struct PathDef {
    std::vector<QZ::TPoint<float>> points;
    std::string name;
    bool operator==(const PathDef&) const = default;
};

struct GameDataTables {
    std::vector<AnimalEntry> animals;
    std::map<std::string, NamedValueSetDef> namedValueSets;
    std::map<std::string, LayerSetDef> layerSets;
    std::vector<TutorialHintDef> hints;
    std::map<uint32_t, ItemDef> items;
    std::vector<LocationDecorDef> decorations;
    std::map<uint32_t, LocationUpgrades> upgrades;
    std::map<std::string, PathDef> paths;

    void Clear();
    bool operator==(const GameDataTables&) const = default;

    // Bounded lookups: null for an index, name or id that is not there.
    const AnimalEntry* GetAnimal(int32_t index) const;
    // The index of the animal of that name, or -1.
    int32_t FindAnimalIndex(const ZelvEngine::WString& name) const;
    const TutorialHintDef* GetHint(int32_t index) const;
    const LocationDecorDef* GetDecoration(int32_t index) const;
    const NamedValueSetDef* FindNamedValueSet(const std::string& name) const;
    const LayerSetDef* FindLayerSet(const std::string& name) const;
    const PathDef* FindPath(const std::string& name) const;
    const ItemDef* FindItem(uint32_t itemId) const;
    const LocationUpgrades* FindUpgrades(uint32_t locationId) const;
};

// The run's tables, empty until loaded.
GameDataTables& GetGameData();

// Reads the eight tables of gamedata.bin; each is cleared, then filled (a later duplicate key
// replaces the earlier element). The stream is left at the default settings block. Reading
// goes on regardless of errors; false when the stream failed on the way.
bool ReadGameData(QZ::CInputStream& in, GameDataTables& tables);
// The tables and then the default settings block into the run's tables and settings.
bool LoadGameData(QZ::CInputStream& in);

// Writes the eight tables in the file's layout (the settings block is the caller's).
void WriteGameData(QZ::COutputStream& out, const GameDataTables& tables);
