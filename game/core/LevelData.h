#pragma once
// The level-data tables of leveldata.bin: the kinds of board objects (background objects,
// tiles, chips, game objects), the levels, the default habitat jigsaw puzzles and the
// level-override text. Read once at start (and again on "restart"); they live for the run.
//
// Counts and lengths in the file are bounded by the bytes that remain: a broken file leaves
// the tables after the break empty, never a huge allocation.

#include "engine/core/EngineString.h"
#include "framework/DataStream.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// {flag byte, u32, u32}: a grid position, a cell rectangle's size or an unused extra pair.
struct FlaggedPair {
    bool flag = false;
    uint32_t first = 0;
    uint32_t second = 0;
    bool operator==(const FlaggedPair&) const = default;
};

// One kind of board object.
struct ObjectDef {
    std::vector<uint32_t> attributes;  // ChipAttribute values
    ZelvEngine::WString movieName;     // empty: the object has no movie
    ZelvEngine::WString secondName;    // base of its numbered border and edge pieces
    float strength = 0.0f;             // hits a tile takes before it breaks
    uint32_t bonusKind = 0;            // tiles: 1 bonus object under it, 3 extra resources
    ZelvEngine::WString thirdName;     // break-effect definition
    uint32_t value7 = 0;
    bool front = false;              // game objects: drawn in front of the chips
    ZelvEngine::WString fourthName;  // particle effect
    uint32_t bonusItemId = 0;        // game objects: the ItemDef id it stands for
    float amount = 0.0f;             // what a collected object adds
    uint32_t kind = 0;               // type code (a chip's resource type)
    FlaggedPair extra;
    bool operator==(const ObjectDef&) const = default;
};

struct LayoutCell {
    uint16_t tileKind = 0;  // 0: no cell here
    uint16_t chipKind = 0;
    bool operator==(const LayoutCell&) const = default;
};

// A game object placed on a level.
struct PlacementDef {
    std::vector<uint32_t> attributes;  // added to the definition's own
    FlaggedPair position;              // first = column, second = row
    uint32_t definitionIndex = 0;      // into the game-object definitions
    bool flag = false;
    float x = 0.0f, y = 0.0f, rotation = 0.0f, scale = 0.0f;
    FlaggedPair extraPair;  // cell rectangle (width, height)
    bool operator==(const PlacementDef&) const = default;
};

struct SpacingDef {
    float value0 = 0.0f;
    uint32_t value1 = 0;
    float rowSpacing = 0.0f;  // pixels from one row of cells to the next
    bool flag = false;
    float columnSpacing = 0.0f;  // pixels from one column to the next
    bool operator==(const SpacingDef&) const = default;
};

struct LevelDef {
    std::vector<uint32_t> values;
    std::vector<LayoutCell> layout;  // row by row: column k of row r is entry k + r x columns
    std::vector<PlacementDef> placements;
    uint32_t value4 = 0;
    SpacingDef spacing;
    std::string secondText;
    uint32_t value7a = 0, value7b = 0;
    float timeLimit = 0.0f;  // seconds
    std::string name;        // "Stage1_" and the level number
    float value11a = 0.0f, value11b = 0.0f;
    std::vector<uint32_t> goals;  // one amount per resource kind
    float cellWidth = 0.0f, cellHeight = 0.0f;
    uint32_t rows = 0;
    uint32_t columns = 0;
    uint32_t value16 = 0;

    // The cell at (column, row); a hole ({0, 0}) outside the grid or the layout.
    LayoutCell GetCell(uint32_t column, uint32_t row) const;
    bool operator==(const LevelDef&) const = default;
};

struct PuzzlePieceDef {
    ZelvEngine::WString name;
    float targetX = 0.0f, targetY = 0.0f;  // centre in the assembled picture
    bool found = false;
    bool placed = false;
    float boardX = 0.0f, boardY = 0.0f;  // on the puzzle board, from the picture's centre
    bool operator==(const PuzzlePieceDef&) const = default;
};

// One habitat jigsaw puzzle. Its pieces are keyed by name and kept in the order they were
// first added (the journal takes "the first pieces" in that order).
struct HabitatPuzzleDef {
    std::vector<PuzzlePieceDef> pieces;
    ZelvEngine::WString puzzleName;
    uint32_t rows = 0;
    std::string habitatName;  // "Stage1" ...; piece names are built from it
    uint32_t columns = 0;

    // Adds the piece, or replaces the piece of the same name in its place.
    void SetPiece(PuzzlePieceDef piece);
    const PuzzlePieceDef* FindPiece(const ZelvEngine::WString& name) const;
    PuzzlePieceDef* FindPiece(const ZelvEngine::WString& name);
    bool operator==(const HabitatPuzzleDef& other) const {
        return pieces == other.pieces && puzzleName == other.puzzleName && rows == other.rows &&
               habitatName == other.habitatName && columns == other.columns;
    }

private:
    std::map<ZelvEngine::WString, size_t> m_index;
};

// The puzzle record's layout, shared with the profiles' copies; defined for the table
// reader and writer archives (TableArchive.h).
template <class Ar>
void Serialize(Ar& ar, HabitatPuzzleDef& h);

struct NumberedName {
    uint32_t first = 0;
    uint32_t second = 0;
    std::string name;
    bool operator==(const NumberedName&) const = default;
};

struct LevelDataTables {
    std::vector<ObjectDef> backgroundObjects;  // index = background kind
    std::vector<ObjectDef> tileDefs;           // index = tile kind
    std::vector<ObjectDef> chipDefs;           // index = chip kind
    std::map<std::string, LevelDef> levels;    // by name
    std::vector<ObjectDef> gameObjectDefs;     // index = game-object kind
    std::vector<ObjectDef> sixthObjects;       // kept, consulted by nothing
    std::vector<HabitatPuzzleDef> puzzles;     // index = puzzle number
    std::vector<NumberedName> numberedNames;   // kept, consulted by nothing
    std::string levelOverrideText;

    void Clear();
    bool operator==(const LevelDataTables&) const = default;

    // Bounded lookups: null for an index or name that is not there.
    const ObjectDef* GetBackgroundObject(int32_t index) const;
    const ObjectDef* GetTileDef(int32_t index) const;
    const ObjectDef* GetChipDef(int32_t index) const;
    const ObjectDef* GetGameObjectDef(int32_t index) const;
    const HabitatPuzzleDef* GetPuzzle(int32_t index) const;
    const LevelDef* FindLevel(const std::string& name) const;
    int32_t GetLevelCount() const { return static_cast<int32_t>(levels.size()); }

    // The level played for a profile level number n: n while n is a level (1..L); beyond the
    // last level L - ((3n + 13) mod 40), which replays a spread of earlier levels, folded into
    // 1..L when there are fewer than 40 levels. Formatted as "Stage1_{0}".
    std::string GetLevelName(int32_t profileLevel) const;
    static int32_t GetLevelNumber(int32_t profileLevel, int32_t levelCount);
};

// The run's tables, empty until loaded.
LevelDataTables& GetLevelData();

// Reads leveldata.bin from the stream into tables; each table is replaced as a whole. Reading
// goes on regardless of errors (a broken file leaves what follows the break empty); the answer
// is false when the stream failed on the way.
bool ReadLevelData(QZ::CInputStream& in, LevelDataTables& tables);
// The same into the run's tables.
bool LoadLevelData(QZ::CInputStream& in);

// Writes the tables in the file's layout (the content tool's and the tests' writer).
void WriteLevelData(QZ::COutputStream& out, const LevelDataTables& tables);
