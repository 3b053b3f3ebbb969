/*
 * Reads, writes and looks up the static game tables. One Serialize template per record type lists
 * its fields in file order, and both ReadRecord and WriteRecord are driven by it, so the two
 * directions share one layout. The calls run from the table set through its records down to single
 * fields. The loaded tables sit in one static object, which LoadGameData fills before it takes the
 * settings from the same stream.
 */
#include "game/core/GameData.h"

#include "game/core/Settings.h"
#include "game/core/TableArchive.h"

namespace {

// A point takes 9 bytes: one reserved byte, then x and y at 4 each. The lists of such points pass
// that 9 as their element size.
template <class Ar>
void SerializePoint(Ar& ar, QZ::TPoint<float>& p) {
    ar.Pad();
    ar.F32(p.x);
    ar.F32(p.y);
}

// The shortest element is 13 bytes: 1 for an empty name and three fields of 4. A field added here
// changes that sum, and the 13 given for extraElements must follow.
template <class Ar>
void SerializeElement(Ar& ar, UpgradeElementDef& e) {
    ar.WStr(e.name);
    ar.U32(e.hidden);
    ar.U32(e.kind);
    ar.F32(e.preRoll);
}

}  // namespace

template <class Ar>
void Serialize(Ar& ar, AnimalEntry& a) {
    ar.WStr(a.name);
    ar.Bool(a.coverable);
}

template <class Ar>
void Serialize(Ar& ar, NamedValueSetDef& s) {
    // The number given to List is the fewest bytes one element can take, so that a broken count
    // can be held against the bytes left. Here it is 4 + 4 + 1 for an empty text, 9 in all.
    ar.List(s.listA, 9, [](Ar& a, NamedValueEntryA& e) {
        a.F32(e.value);
        a.U32(e.number);
        a.Str(e.text);
    });
    // Shared by listB and listE: 4 + 1 reserved + 4 + 4 = 13 bytes.
    auto triple = [](Ar& a, NamedValueTriple& t) {
        a.F32(t.a);
        a.Pad();
        a.F32(t.b);
        a.F32(t.c);
    };
    // These pairs have no reserved byte, unlike SerializePoint, hence 8 bytes and a layout of
    // their own.
    auto pair = [](Ar& a, FloatPair& p) {
        a.F32(p.x);
        a.F32(p.y);
    };
    ar.List(s.listB, 13, triple);
    ar.List(s.listC, 8, pair);
    ar.List(s.listD, 8, pair);
    ar.List(s.listE, 13, triple);
    ar.Str(s.name);
    ar.F32(s.value);
}

template <class Ar>
void Serialize(Ar& ar, MeshDef& m) {
    // The outer list holds the columns. Even an empty column has its own 4-byte count, which gives
    // the 4.
    ar.List(m.colours, 4, [](Ar& a, std::vector<uint32_t>& column) { a.List(column); });
    ar.List(m.points, 4, [](Ar& a, std::vector<QZ::TPoint<float>>& column) {
        a.List(column, 9, [](Ar& b, QZ::TPoint<float>& p) { SerializePoint(b, p); });
    });
    // Rows and columns are stored apart from the lists and can disagree with them, which is what
    // IsConsistent checks.
    ar.U32(m.rows);
    ar.F32(m.value);
    ar.U32(m.columns);
}

template <class Ar>
void Serialize(Ar& ar, LayerSetDef& l) {
    ar.List(l.meshes);
    ar.Str(l.name);
}

template <class Ar>
void Serialize(Ar& ar, TutorialHintDef& h) {
    // 1 + 4 + 1 for an empty name + 1 reserved + 12 + 1 reserved + 12 = 32 bytes.
    ar.List(h.steps, 32, [](Ar& a, HintStepDef& s) {
        a.Bool(s.flag);
        a.U32(s.highlightFlags);
        a.WStr(s.name);
        a.Pad();
        a.F32(s.x);
        a.F32(s.y);
        a.U32(s.value);
        a.Pad();
        a.F32(s.scaleX);
        a.F32(s.scaleY);
        a.U32(s.kind);
    });
    ar.List(h.rectangles, 16, [](Ar& a, HintRectDef& r) {
        a.U32(r.rows);
        a.U32(r.columns);
        a.U32(r.leftColumn);
        a.U32(r.topRow);
    });
    ar.WStr(h.name);
    // 4 + 1 reserved + 8 + 4 + 4 = 21 bytes.
    ar.List(h.markers, 21, [](Ar& a, HintMarkerDef& m) {
        a.I32(m.argument);
        a.Pad();
        a.F32(m.x);
        a.F32(m.y);
        a.U32(m.id);
        a.F32(m.value);
    });
    ar.U32(h.triggerId);
    ar.Bool(h.enabled);
    ar.U32(h.count);
    ar.U32(h.closeId);
    ar.Str(h.group);
    ar.I32(h.next);
    ar.Bool(h.always);
    ar.U32(h.pause);
    ar.Bool(h.repeatable);
    ar.Pad();
    ar.F32(h.x);
    ar.F32(h.y);
    ar.U32(h.placement);
    ar.F32(h.delay);
    ar.I32(h.argumentFilter);
}

template <class Ar>
void Serialize(Ar& ar, ItemDef& i) {
    ar.I32(i.chipIndex);
    ar.WStr(i.firstName);
    ar.Bool(i.firstFlag);
    ar.WStr(i.secondName);
    ar.U32(i.number);
    ar.Bool(i.instant);
    ar.U32(i.itemId);
}

template <class Ar>
void Serialize(Ar& ar, LocationDecorDef& d) {
    ar.Bool(d.artefact);
    ar.WStr(d.decoration);
    ar.U32(d.upgradeSet);
}

template <class Ar>
void Serialize(Ar& ar, UpgradeDef& u) {
    ar.List(u.extraElements, 13, [](Ar& a, UpgradeElementDef& e) { SerializeElement(a, e); });
    ar.List(u.animals, 6, [](Ar& a, UpgradeAnimalDef& e) {
        a.WStr(e.animal);
        a.WStr(e.upgrade);
        a.U32(e.location);
    });
    // The three costs are neither together nor in index order: cost1 comes here, cost2 and cost0
    // at the end. Reordering the calls would swap values without any read error.
    ar.U32(u.cost1);
    SerializeElement(ar, u.mainElement);
    ar.WStr(u.name);
    ar.U32(u.value6);
    ar.WStr(u.conditionalElement);
    ar.WStr(u.conditionKey);
    ar.U32(u.value9);
    ar.U32(u.conditionMode);
    ar.U32(u.conditionalKind);
    ar.U32(u.cost2);
    ar.U32(u.cost0);
}

template <class Ar>
void Serialize(Ar& ar, LocationUpgrades& l) {
    ar.List(l.upgrades);
    ar.U32(l.locationId);
}

template <class Ar>
void Serialize(Ar& ar, PathDef& p) {
    ar.List(p.points, 9, [](Ar& a, QZ::TPoint<float>& pt) { SerializePoint(a, pt); });
    ar.Str(p.name);
}

template <class Ar>
void Serialize(Ar& ar, GameDataTables& t) {
    ar.List(t.animals);
    // The key of each map is taken from a field of the record itself, so it is not stored a second
    // time.
    SerializeKeyedMap<NamedValueSetDef>(ar, t.namedValueSets,
                                        [](const NamedValueSetDef& s) { return s.name; });
    SerializeKeyedMap<LayerSetDef>(ar, t.layerSets, [](const LayerSetDef& s) { return s.name; });
    ar.List(t.hints);
    SerializeKeyedMap<ItemDef>(ar, t.items, [](const ItemDef& i) { return i.itemId; });
    ar.List(t.decorations);
    SerializeKeyedMap<LocationUpgrades>(ar, t.upgrades,
                                        [](const LocationUpgrades& l) { return l.locationId; });
    SerializeKeyedMap<PathDef>(ar, t.paths, [](const PathDef& p) { return p.name; });
}

// Outer sizes are compared first, then every column against rows. With columns 3 and rows 4, both
// grids need three columns of four entries. Zero columns pass with any number of rows.
bool MeshDef::IsConsistent() const {
    if (colours.size() != columns || points.size() != columns) return false;
    for (const auto& c : colours)
        if (c.size() != rows) return false;
    for (const auto& p : points)
        if (p.size() != rows) return false;
    return true;
}

// Every record is destroyed here, so pointers obtained from the lookups must not be kept across
// this call.
void GameDataTables::Clear() { *this = GameDataTables(); }

const AnimalEntry* GameDataTables::GetAnimal(int32_t i) const { return TableAt(animals, i); }
// Searches in table order: of two equal names the lower index wins.
int32_t GameDataTables::FindAnimalIndex(const ZelvEngine::WString& name) const {
    for (size_t i = 0; i < animals.size(); ++i)
        if (animals[i].name == name) return static_cast<int32_t>(i);
    return -1;
}
const TutorialHintDef* GameDataTables::GetHint(int32_t i) const { return TableAt(hints, i); }
const LocationDecorDef* GameDataTables::GetDecoration(int32_t i) const { return TableAt(decorations, i); }
const NamedValueSetDef* GameDataTables::FindNamedValueSet(const std::string& n) const {
    return TableFind(namedValueSets, n);
}
const LayerSetDef* GameDataTables::FindLayerSet(const std::string& n) const {
    return TableFind(layerSets, n);
}
const PathDef* GameDataTables::FindPath(const std::string& n) const { return TableFind(paths, n); }
const ItemDef* GameDataTables::FindItem(uint32_t id) const { return TableFind(items, id); }
const LocationUpgrades* GameDataTables::FindUpgrades(uint32_t id) const { return TableFind(upgrades, id); }

GameDataTables& GetGameData() {
    static GameDataTables tables;
    return tables;
}

bool ReadGameData(QZ::CInputStream& in, GameDataTables& tables) { return ReadRecord(in, tables); }

bool LoadGameData(QZ::CInputStream& in) {
    // Both reads run before their results are combined. Moving the second call behind the && would
    // skip the settings whenever a table failed.
    const bool tables = ReadGameData(in, GetGameData());
    // The default settings block ends the file.
    const bool settings = LoadDefaultSettings(in);
    return tables && settings;
}

void WriteGameData(QZ::COutputStream& out, const GameDataTables& tables) { WriteRecord(out, tables); }
