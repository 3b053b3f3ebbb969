#include "game/core/LevelData.h"

#include "framework/Placeholder.h"
#include "game/core/TableArchive.h"

namespace {

template <class Ar>
void SerializePair(Ar& ar, FlaggedPair& p) {
    ar.Bool(p.flag);
    ar.U32(p.first);
    ar.U32(p.second);
}

}  // namespace

template <class Ar>
void Serialize(Ar& ar, ObjectDef& d) {
    ar.List(d.attributes);
    ar.WStr(d.movieName);
    ar.WStr(d.secondName);
    ar.F32(d.strength);
    ar.U32(d.bonusKind);
    ar.WStr(d.thirdName);
    ar.U32(d.value7);
    ar.Bool(d.front);
    ar.WStr(d.fourthName);
    ar.U32(d.bonusItemId);
    ar.F32(d.amount);
    ar.U32(d.kind);
    SerializePair(ar, d.extra);
}

template <class Ar>
void Serialize(Ar& ar, LayoutCell& c) {
    ar.U16(c.tileKind);
    ar.U16(c.chipKind);
}

template <class Ar>
void Serialize(Ar& ar, PlacementDef& p) {
    ar.List(p.attributes);
    SerializePair(ar, p.position);
    ar.U32(p.definitionIndex);
    ar.Bool(p.flag);
    ar.Pad();
    ar.F32(p.x);
    ar.F32(p.y);
    ar.F32(p.rotation);
    ar.F32(p.scale);
    SerializePair(ar, p.extraPair);
}

template <class Ar>
void Serialize(Ar& ar, LevelDef& l) {
    ar.List(l.values);
    ar.List(l.layout);
    ar.List(l.placements);
    ar.U32(l.value4);
    ar.F32(l.spacing.value0);
    ar.U32(l.spacing.value1);
    ar.F32(l.spacing.rowSpacing);
    ar.Bool(l.spacing.flag);
    ar.F32(l.spacing.columnSpacing);
    ar.Str(l.secondText);
    ar.U32(l.value7a);
    ar.U32(l.value7b);
    ar.F32(l.timeLimit);
    ar.Str(l.name);
    ar.Pad();
    ar.F32(l.value11a);
    ar.F32(l.value11b);
    ar.List(l.goals);
    ar.F32(l.cellWidth);
    ar.F32(l.cellHeight);
    ar.U32(l.rows);
    ar.U32(l.columns);
    ar.U32(l.value16);
}

template <class Ar>
void Serialize(Ar& ar, PuzzlePieceDef& p) {
    ar.WStr(p.name);
    ar.Pad();
    ar.F32(p.targetX);
    ar.F32(p.targetY);
    ar.Bool(p.found);
    ar.Bool(p.placed);
    ar.Pad();
    ar.F32(p.boardX);
    ar.F32(p.boardY);
}

template <class Ar>
void Serialize(Ar& ar, HabitatPuzzleDef& h) {
    if constexpr (Ar::kReading) {
        h = HabitatPuzzleDef();
        ar.template Each<PuzzlePieceDef>([&](PuzzlePieceDef p) { h.SetPiece(std::move(p)); });
    } else {
        ar.EachOf(h.pieces, [](PuzzlePieceDef& p) -> PuzzlePieceDef& { return p; });
    }
    ar.WStr(h.puzzleName);
    ar.U32(h.rows);
    ar.Str(h.habitatName);
    ar.U32(h.columns);
}

template void Serialize<CTableReader>(CTableReader&, HabitatPuzzleDef&);
template void Serialize<CTableWriter>(CTableWriter&, HabitatPuzzleDef&);

template <class Ar>
void Serialize(Ar& ar, NumberedName& n) {
    ar.U32(n.first);
    ar.U32(n.second);
    ar.Str(n.name);
}

template <class Ar>
void Serialize(Ar& ar, LevelDataTables& t) {
    ar.List(t.backgroundObjects);
    ar.List(t.tileDefs);
    ar.List(t.chipDefs);
    SerializeKeyedMap<LevelDef>(ar, t.levels, [](const LevelDef& l) { return l.name; });
    ar.List(t.gameObjectDefs);
    ar.List(t.sixthObjects);
    ar.List(t.puzzles);
    ar.List(t.numberedNames);
    ar.Str(t.levelOverrideText);
}

LayoutCell LevelDef::GetCell(uint32_t column, uint32_t row) const {
    if (column >= columns || row >= rows) return {};
    const uint64_t index = uint64_t(row) * columns + column;
    return index < layout.size() ? layout[index] : LayoutCell{};
}

void HabitatPuzzleDef::SetPiece(PuzzlePieceDef piece) {
    auto it = m_index.find(piece.name);
    if (it != m_index.end() && (it->second >= pieces.size() || pieces[it->second].name != piece.name)) {
        // The list was edited directly: index it again.
        m_index.clear();
        for (size_t i = 0; i < pieces.size(); ++i) m_index.emplace(pieces[i].name, i);
        it = m_index.find(piece.name);
    }
    if (it != m_index.end()) {
        pieces[it->second] = std::move(piece);
        return;
    }
    m_index.emplace(piece.name, pieces.size());
    pieces.push_back(std::move(piece));
}

const PuzzlePieceDef* HabitatPuzzleDef::FindPiece(const ZelvEngine::WString& name) const {
    const auto it = m_index.find(name);
    if (it != m_index.end() && it->second < pieces.size() && pieces[it->second].name == name)
        return &pieces[it->second];
    // Pieces added to the list directly are not indexed.
    for (const PuzzlePieceDef& p : pieces)
        if (p.name == name) return &p;
    return nullptr;
}

PuzzlePieceDef* HabitatPuzzleDef::FindPiece(const ZelvEngine::WString& name) {
    return const_cast<PuzzlePieceDef*>(static_cast<const HabitatPuzzleDef*>(this)->FindPiece(name));
}

void LevelDataTables::Clear() { *this = LevelDataTables(); }

const ObjectDef* LevelDataTables::GetBackgroundObject(int32_t i) const {
    return TableAt(backgroundObjects, i);
}
const ObjectDef* LevelDataTables::GetTileDef(int32_t i) const { return TableAt(tileDefs, i); }
const ObjectDef* LevelDataTables::GetChipDef(int32_t i) const { return TableAt(chipDefs, i); }
const ObjectDef* LevelDataTables::GetGameObjectDef(int32_t i) const { return TableAt(gameObjectDefs, i); }
const HabitatPuzzleDef* LevelDataTables::GetPuzzle(int32_t i) const { return TableAt(puzzles, i); }

const LevelDef* LevelDataTables::FindLevel(const std::string& name) const { return TableFind(levels, name); }

int32_t LevelDataTables::GetLevelNumber(int32_t n, int32_t count) {
    if (count <= 0 || n <= count) return n;
    const int64_t spread = int64_t(count) - ((3 * int64_t(n) + 13) % 40);
    if (spread >= 1) return static_cast<int32_t>(spread);
    // Fewer than 40 levels: the spread can fall below the first level; fold it into 1..L.
    const int64_t folded = ((spread - 1) % count + count) % count;
    return static_cast<int32_t>(folded + 1);
}

std::string LevelDataTables::GetLevelName(int32_t profileLevel) const {
    return QZ::FormatPlaceholderA<int32_t>("Stage1_{0}", GetLevelNumber(profileLevel, GetLevelCount()));
}

LevelDataTables& GetLevelData() {
    static LevelDataTables tables;
    return tables;
}

bool ReadLevelData(QZ::CInputStream& in, LevelDataTables& tables) { return ReadRecord(in, tables); }

bool LoadLevelData(QZ::CInputStream& in) { return ReadLevelData(in, GetLevelData()); }

void WriteLevelData(QZ::COutputStream& out, const LevelDataTables& tables) { WriteRecord(out, tables); }
