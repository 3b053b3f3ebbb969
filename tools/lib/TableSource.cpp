/*
 * Turns the XML sources of the game data and level data into tables, and tables into the bytes of
 * the binary files. Each reader clears its tables, parses the text and walks the sections in a
 * fixed order, because later sections use what earlier ones stored. Attribute values pass through
 * one small reader class that records the first error in a shared string and lets the walk go on
 * with a fallback, so success is decided at the end by that string being empty. Level series are
 * generated from a seed taken from the level number, so the same source gives the same levels.
 */
#include "tools/lib/TableSource.h"

#include "framework/DataStream.h"
#include "game/core/Settings.h"
#include "tools/lib/ToolFiles.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <sstream>
#include <utility>

using ZelvEngine::NarrowToWide;
using ZelvEngine::WString;

namespace content {
namespace {

// Reads one element's attributes; the first bad value is kept as the error.
class Attrs {
public:
    // Keeps references to the element, the file name and the error text, so all three must outlive
    // the object. The error is shared by every Attrs made during one read, which is how the first
    // failure anywhere stays the one reported.
    Attrs(const TiXmlElement& e, const std::string& file, std::string& error)
        : m_e(e), m_file(file), m_error(error) {}

    // The fallback stands in for a missing attribute; one that is present but empty gives an empty
    // string.
    std::string Str(const char* name, const std::string& fallback = {}) const {
        const char* v = m_e.Attribute(name);
        return v ? std::string(v) : fallback;
    }
    WString WStr(const char* name) const { return NarrowToWide(Str(name)); }
    bool Has(const char* name) const { return m_e.Attribute(name) != nullptr; }

    // Base 0 lets the source write 255 or 0xFF, but a leading zero means octal, so "010" reads as
    // 8. A missing attribute gives the fallback without an error, while a bad one gives the
    // fallback and records a failure.
    int64_t Int(const char* name, int64_t fallback, int64_t lo, int64_t hi) const {
        const char* v = m_e.Attribute(name);
        if (!v) return fallback;
        char* end = nullptr;
        const long long n = std::strtoll(v, &end, 0);
        // No digits at all leaves end at v, and trailing text such as the "px" of "12px" leaves it
        // short of the terminator. A number too long for 64 bits comes back as the nearest limit,
        // which the 32-bit ranges of the callers refuse.
        if (end == v || *end != '\0' || n < lo || n > hi) {
            Fail(std::string("attribute \"") + name + "\" is not a whole number in range: \"" + v + "\"");
            return fallback;
        }
        return n;
    }
    // The number is parsed as a signed 64-bit value first, so "-1" falls below the lower bound and
    // fails instead of wrapping to 4294967295.
    uint32_t U32(const char* name, uint32_t fallback = 0) const {
        return uint32_t(Int(name, fallback, 0, 0xFFFFFFFFll));
    }
    int32_t I32(const char* name, int32_t fallback = 0) const {
        return int32_t(Int(name, fallback, INT32_MIN, INT32_MAX));
    }
    float F32(const char* name, float fallback = 0.0f) const {
        const char* v = m_e.Attribute(name);
        if (!v) return fallback;
        std::istringstream in(v);
        // The classic locale keeps the point as the decimal sign whatever locale the tool runs
        // under.
        in.imbue(std::locale::classic());
        float f = 0.0f;
        // The eof test demands that the number takes up the whole text: "1.5x" fails, and so does
        // "1.5 " with a blank after it.
        if (!(in >> f) || !in.eof() || !std::isfinite(f)) {
            Fail(std::string("attribute \"") + name + "\" is not a number: \"" + v + "\"");
            return fallback;
        }
        return f;
    }
    bool Bool(const char* name, bool fallback = false) const {
        const std::string v = Str(name, fallback ? "1" : "0");
        if (v == "1" || v == "true") return true;
        if (v == "0" || v == "false") return false;
        Fail(std::string("attribute \"") + name + "\" is not 0/1/true/false: \"" + v + "\"");
        return fallback;
    }
    // Blank- or comma-separated numbers.
    std::vector<float> Floats(const char* name) const {
        // A missing attribute becomes an empty string and so an empty list, without an error;
        // callers test for emptiness to apply their defaults.
        std::string v = Str(name);
        std::replace(v.begin(), v.end(), ',', ' ');
        std::istringstream in(v);
        in.imbue(std::locale::classic());
        std::vector<float> out;
        float f;
        while (in >> f) out.push_back(f);
        // The loop ends on a failed read either way. At the end of the text eof is set, while a
        // word such as the x in "10, x" stops the read before it; the numbers ahead of it are
        // still returned.
        if (!in.eof()) Fail(std::string("attribute \"") + name + "\" holds a word that is not a number");
        return out;
    }
    std::vector<uint32_t> U32s(const char* name) const {
        std::vector<uint32_t> out;
        for (float f : Floats(name)) {
            // Values come from Floats, so "3.0" is accepted as 3, while "2.5" and "-1" fail. The
            // list then ends just before the bad value.
            if (f < 0 || f != std::floor(f)) {
                Fail(std::string("attribute \"") + name + "\" holds a value that is not a whole number >= 0");
                break;
            }
            out.push_back(uint32_t(f));
        }
        return out;
    }
    // Const although it writes, since the error text is reached through a reference. Later
    // failures are dropped, so readers can carry on after a bad attribute without hiding the first
    // cause.
    void Fail(const std::string& what) const {
        if (m_error.empty())
            m_error = m_file + ": line " + std::to_string(m_e.Row()) + ", <" + m_e.Value() + ">: " + what;
    }

private:
    const TiXmlElement& m_e;
    const std::string& m_file;
    std::string& m_error;
};

// Visits matching direct children in document order. A null parent means no visits, so callers can
// pass the result of FirstChildElement straight in and an absent section counts as empty.
template <class F>
void ForEach(const TiXmlElement* parent, const char* name, F&& f) {
    if (!parent) return;
    // No name: every child element.
    for (const TiXmlElement* e = name ? parent->FirstChildElement(name) : parent->FirstChildElement(); e;
         e = name ? e->NextSiblingElement(name) : e->NextSiblingElement())
        f(*e);
}

// The tree belongs to doc, and the element pointers taken from it afterwards are valid for as long
// as the caller keeps doc alive.
bool Parse(TiXmlDocument& doc, const std::string& text, const std::string& file, const char* root,
           std::string& error) {
    doc.Parse(text.c_str());
    if (doc.Error()) {
        error = file + ": line " + std::to_string(doc.ErrorRow()) + ": " + doc.ErrorDesc();
        return false;
    }
    // The null test comes first, because a text without any element has no root whose name could
    // be read.
    if (!doc.RootElement() || std::string(doc.RootElement()->Value()) != root) {
        error = file + ": the root element must be <" + root + ">";
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- gamedata

MeshDef GridMesh(const Attrs& a) {
    // A regular grid over width x height pixels: per column one colour and one point per row.
    MeshDef m;
    m.rows = a.U32("rows", 2);
    m.columns = a.U32("columns", 2);
    m.value = a.F32("value");
    const float w = a.F32("width", 100), h = a.F32("height", 100);
    const float x0 = a.F32("x"), y0 = a.F32("y");
    const uint32_t colour = a.U32("colour", 0xFFFFFFFFu);
    // Fail records the message and returns, so the mesh is still built and handed back; it is the
    // error text that makes the whole read fail.
    if (m.rows < 2 || m.columns < 2 || m.rows > 64 || m.columns > 64)
        a.Fail("a mesh needs 2 to 64 rows and columns");
    // Dividing by columns - 1 puts the last column on the far edge: with x 0, width 100 and 3
    // columns the points lie at 0, 50 and 100. This is why fewer than two columns or rows are
    // refused above.
    for (uint32_t c = 0; c < m.columns && c < 64; ++c) {
        m.colours.emplace_back(m.rows, colour);
        std::vector<QZ::TPoint<float>> column;
        for (uint32_t r = 0; r < m.rows && r < 64; ++r)
            column.push_back(
                {x0 + w * float(c) / float(m.columns - 1), y0 + h * float(r) / float(m.rows - 1)});
        m.points.push_back(std::move(column));
    }
    return m;
}

UpgradeElementDef Element(const Attrs& a) {
    UpgradeElementDef e;
    e.name = a.WStr("name");
    e.hidden = a.U32("hidden");
    e.kind = a.U32("kind");
    e.preRoll = a.F32("preRoll");
    return e;
}

// The file being read, the first error and the tables filled.
struct Source {
    const std::string& file;
    std::string& error;
    GameDataTables& tables;
};

// This section is walked without an element name, so both kinds arrive here in document order and
// a misspelt one is reported rather than skipped.
void ReadAnimal(const Source& in, const TiXmlElement& e) {
    const Attrs a(e, in.file, in.error);
    const std::string kind = e.Value();
    if (kind == "Animal") {
        in.tables.animals.push_back({a.WStr("name"), a.Bool("coverable")});
    } else if (kind == "AnimalFamily") {
        // prefix + habitat (1-based) + "_" + two-digit number; coverable lists numbers.
        const uint32_t habitats = a.U32("habitats"), per = a.U32("perHabitat");
        // The numbers count within a habitat and apply to each of them: a 3 here marks _1_03,
        // _2_03 and so on.
        const std::vector<uint32_t> coverable = a.U32s("coverable");
        // The habitat is the outer loop, so the animals of one habitat stand together in the
        // table; the upgrade series relies on that order when it shares them out. The limit of 99
        // on the inner loop keeps the number at two digits.
        for (uint32_t h = 1; h <= habitats && h <= 100; ++h)
            for (uint32_t i = 1; i <= per && i <= 99; ++i) {
                char name[32];
                std::snprintf(name, sizeof name, "_%u_%02u", h, i);
                const bool cover = std::find(coverable.begin(), coverable.end(), i) != coverable.end();
                in.tables.animals.push_back({NarrowToWide(a.Str("prefix") + name), cover});
            }
    } else {
        a.Fail("unknown element");
    }
}

void ReadLayerSet(const Source& in, const TiXmlElement& e) {
    const Attrs a(e, in.file, in.error);
    LayerSetDef set;
    set.name = a.Str("name");
    ForEach(&e, "Mesh",
            [&](const TiXmlElement& m) { set.meshes.push_back(GridMesh(Attrs(m, in.file, in.error))); });
    // A later set of the same name replaces the earlier one.
    in.tables.layerSets.insert_or_assign(set.name, set);
}

// Reads the hint's own attributes first, then its steps, rectangles and markers, each list in
// document order. The fields with a default of -1 can so be told from an explicit 0.
void ReadHint(const Source& in, const TiXmlElement& e) {
    const Attrs a(e, in.file, in.error);
    TutorialHintDef h;
    h.name = a.WStr("name");
    h.triggerId = a.U32("trigger");
    h.enabled = a.Bool("enabled", true);
    h.count = a.U32("count", 1);
    h.closeId = a.U32("closeId");
    h.group = a.Str("group");
    h.next = a.I32("next", -1);
    h.always = a.Bool("always");
    h.pause = a.U32("pause");
    h.repeatable = a.Bool("repeatable");
    h.x = a.F32("x");
    h.y = a.F32("y");
    h.placement = a.U32("placement");
    h.delay = a.F32("delay");
    h.argumentFilter = a.I32("argumentFilter", -1);
    ForEach(&e, "Step", [&](const TiXmlElement& s) {
        const Attrs b(s, in.file, in.error);
        // The values fill the record by position, so this order has to follow the order of the
        // record's fields. The braces also fix the reading order from left to right, which decides
        // which of two bad attributes is reported.
        h.steps.push_back({b.Bool("flag"), b.U32("highlightFlags"), b.WStr("name"), b.F32("x"), b.F32("y"),
                           b.U32("value"), b.F32("scaleX", 1), b.F32("scaleY", 1), b.U32("kind")});
    });
    ForEach(&e, "Rect", [&](const TiXmlElement& r) {
        const Attrs b(r, in.file, in.error);
        h.rectangles.push_back({b.U32("rows"), b.U32("columns"), b.U32("leftColumn"), b.U32("topRow")});
    });
    ForEach(&e, "Marker", [&](const TiXmlElement& m) {
        const Attrs b(m, in.file, in.error);
        h.markers.push_back({b.I32("argument", -1), b.F32("x"), b.F32("y"), b.U32("id"), b.F32("value")});
    });
    in.tables.hints.push_back(std::move(h));
}

// Items are keyed by id. A missing id reads as 0, so two items without one share a key and the
// second replaces the first.
void ReadItem(const Source& in, const TiXmlElement& e) {
    const Attrs a(e, in.file, in.error);
    ItemDef i;
    i.itemId = a.U32("id");
    i.chipIndex = a.I32("chipIndex", -1);
    i.firstName = a.WStr("firstName");
    i.firstFlag = a.Bool("firstFlag");
    i.secondName = a.WStr("secondName");
    i.number = a.U32("number");
    i.instant = a.Bool("instant");
    in.tables.items.insert_or_assign(i.itemId, i);
}

void ReadDecoration(const Source& in, const TiXmlElement& e) {
    const Attrs a(e, in.file, in.error);
    in.tables.decorations.push_back({a.Bool("artefact"), a.WStr("decoration"), a.U32("upgradeSet")});
}

// Generated upgrade sets: locations x perLocation records named "<prefix>_<L>_<i>" with the
// main element "<element>_<L>_<i>"; costs rise from costFrom to costTo, two resources a
// record (each resource's share scaled by its entry of weights, for a resource the boards
// pay more of), the first of location freeLocation free; the animals are shared out over the
// purchases in animal order (the first habitat's animals come with the first purchases),
// purchase p being record p / locations of location p mod locations.
void ReadUpgradeSeries(const Source& in, const TiXmlElement& e) {
    const Attrs a(e, in.file, in.error);
    const std::vector<uint32_t> locations = a.U32s("locations");
    const uint32_t per = a.U32("perLocation", 8);
    const float from = a.F32("costFrom", 10), to = a.F32("costTo", 60);
    const uint32_t freeLocation = a.U32("freeLocation", 0);
    std::vector<float> weights = a.Floats("weights");
    // A shorter list is filled up with weight 1 and a longer one cut, so that the index p % 3
    // below stays inside it.
    weights.resize(3, 1.0f);
    const bool withAnimals = a.Bool("animals", false);
    const std::string prefix = a.Str("prefix", "sp_upg"), element = a.Str("element", "sp_el");
    // All the records of the series together; p below runs from 0 to purchases - 1 and orders them
    // by price.
    const uint32_t purchases = uint32_t(locations.size()) * per;
    for (size_t li = 0; li < locations.size(); ++li) {
        // Finds or creates the location, so a second series for the same location adds to its
        // upgrades instead of replacing them.
        LocationUpgrades& loc = in.tables.upgrades[locations[li]];
        loc.locationId = locations[li];
        for (uint32_t i = 1; i <= per; ++i) {
            // The first record of each location comes before the second of any. With 3 locations,
            // record i = 2 of location li = 1 is purchase (2 - 1) * 3 + 1 = 4.
            const uint32_t p = (i - 1) * uint32_t(locations.size()) + uint32_t(li);
            UpgradeDef d;
            const std::string key = "_" + std::to_string(locations[li]) + "_" + std::to_string(i);
            d.name = NarrowToWide(prefix + key);
            d.mainElement.name = NarrowToWide(element + key);
            // For 24 purchases from 10 to 60, purchase 4 costs 10 + 50 * 4 / 23, rounded to 19. A
            // single purchase takes costFrom alone, which avoids dividing by zero.
            const uint32_t cost =
                purchases > 1 ? uint32_t(std::lround(from + (to - from) * float(p) / float(purchases - 1)))
                              : uint32_t(from);
            // The resource pair moves on with each purchase. With weights of 1, purchase 4 at cost
            // 19 puts 19 on cost1 and 19 / 2 = 9 on cost2, the half being an integer division;
            // cost0 is not written.
            uint32_t* costs[3] = {&d.cost0, &d.cost1, &d.cost2};
            *costs[p % 3] = uint32_t(std::lround(float(cost) * weights[p % 3]));
            *costs[(p + 1) % 3] = uint32_t(std::lround(float(cost / 2) * weights[(p + 1) % 3]));
            // Has to follow the two assignments above, which would otherwise put a price back on
            // the free record.
            if (locations[li] == freeLocation && i == 1) d.cost0 = d.cost1 = d.cost2 = 0;
            // n * purchases / count gives each animal exactly one purchase. With 10 animals and 4
            // purchases, animals 0-2 go to purchase 0, 3-4 to 1, 5-7 to 2 and 8-9 to 3. An empty
            // table skips the loop and with it the division.
            if (withAnimals && purchases > 0)
                for (size_t n = 0; n < in.tables.animals.size(); ++n)
                    if (uint32_t(n * purchases / in.tables.animals.size()) == p)
                        d.animals.push_back(
                            {in.tables.animals[n].name, ZelvEngine::WString(), locations[li]});
            loc.upgrades.push_back(std::move(d));
        }
    }
}

void ReadDecorationSeries(const Source& in, const TiXmlElement& e) {
    // count records, the set rising every perSet records, artefacts at the listed indices;
    // the first `named` records name a decoration "<prefix><i + 1>_<scene>", the scenes
    // 1..scenes taken in turn.
    const Attrs a(e, in.file, in.error);
    // At least 1, because perSet divides the index below; scenes gets the same guard for its
    // remainder.
    const uint32_t count = a.U32("count", 32), perSet = std::max(1u, a.U32("perSet", 8));
    const std::vector<uint32_t> artefacts = a.U32s("artefacts");
    const uint32_t named = a.U32("named"), scenes = std::max(1u, a.U32("scenes", 5));
    const std::string prefix = a.Str("prefix", "spdeco");
    // The index i counts from 0, and the artefact list uses the same count, while the names and
    // sets start at 1. With the default of 5 scenes, i = 6 is named "spdeco7_2".
    for (uint32_t i = 0; i < count && i < 1000; ++i) {
        ZelvEngine::WString decoration;
        if (i < named)
            decoration = NarrowToWide(prefix + std::to_string(i + 1) + "_" + std::to_string(i % scenes + 1));
        // With perSet 8, indices 0 to 7 belong to set 1 and index 8 opens set 2.
        in.tables.decorations.push_back({std::find(artefacts.begin(), artefacts.end(), i) != artefacts.end(),
                                         decoration, i / perSet + 1});
    }
}

// Reads one location written out in full, with its upgrades in document order and their nested
// elements.
void ReadLocation(const Source& in, const TiXmlElement& e) {
    const Attrs a(e, in.file, in.error);
    LocationUpgrades loc;
    loc.locationId = a.U32("id");
    ForEach(&e, "Upgrade", [&](const TiXmlElement& u) {
        const Attrs b(u, in.file, in.error);
        UpgradeDef d;
        d.name = b.WStr("name");
        d.cost0 = b.U32("cost0");
        d.cost1 = b.U32("cost1");
        d.cost2 = b.U32("cost2");
        d.value6 = b.U32("value6");
        d.value9 = b.U32("value9");
        d.conditionalElement = b.WStr("conditionalElement");
        d.conditionKey = b.WStr("conditionKey");
        d.conditionMode = b.U32("conditionMode");
        d.conditionalKind = b.U32("conditionalKind");
        // The first <Main> counts and any further one is ignored; without one the main element
        // keeps its default state.
        if (const TiXmlElement* m = u.FirstChildElement("Main"))
            d.mainElement = Element(Attrs(*m, in.file, in.error));
        ForEach(&u, "Extra", [&](const TiXmlElement& x) {
            d.extraElements.push_back(Element(Attrs(x, in.file, in.error)));
        });
        ForEach(&u, "Animal", [&](const TiXmlElement& x) {
            const Attrs c(x, in.file, in.error);
            d.animals.push_back({c.WStr("animal"), c.WStr("upgrade"), c.U32("location")});
        });
        loc.upgrades.push_back(std::move(d));
    });
    // Replaces the location as a whole. Since the series are read earlier, writing a location out
    // by hand discards the upgrades a series generated for it.
    in.tables.upgrades.insert_or_assign(loc.locationId, loc);
}

void ReadPath(const Source& in, const TiXmlElement& e) {
    const Attrs a(e, in.file, in.error);
    PathDef p;
    p.name = a.Str("name");
    const std::vector<float> xy = a.Floats("points");
    // An odd count is reported, and the loop below stops before the lone last number, so it does
    // not read past the end.
    if (xy.size() % 2) a.Fail("\"points\" needs x,y pairs");
    for (size_t i = 0; i + 1 < xy.size(); i += 2) p.points.push_back({xy[i], xy[i + 1]});
    in.tables.paths.insert_or_assign(p.name, p);
}

}  // namespace

// Both outputs are cleared first. After a failure the tables may hold part of the source, so the
// caller has to go by the return value and not by their content.
bool ReadGameDataSource(const std::string& text, const std::string& file, GameDataTables& t,
                        std::string& error) {
    error.clear();
    t.Clear();
    TiXmlDocument doc;
    if (!Parse(doc, text, file, "GameData", error)) return false;
    const TiXmlElement* root = doc.RootElement();
    // In this order: the upgrade series share out the animals read before them.
    struct Section {
        const char* parent;
        const char* element;  // null: every child, each read by its own name
        void (*read)(const Source&, const TiXmlElement&);
    };
    // Two parents appear twice. Decorations written by hand are thereby listed before the
    // generated ones, and a location written by hand comes after the series, whose result it
    // replaces. Moving a row changes the tables even when the source stays the same.
    static constexpr Section kSections[] = {
        {"Animals", nullptr, &ReadAnimal},
        {"LayerSets", "LayerSet", &ReadLayerSet},
        {"Hints", "Hint", &ReadHint},
        {"Items", "Item", &ReadItem},
        {"Decorations", "Decoration", &ReadDecoration},
        {"Upgrades", "UpgradeSeries", &ReadUpgradeSeries},
        {"Decorations", "DecorationSeries", &ReadDecorationSeries},
        {"Upgrades", "Location", &ReadLocation},
        {"Paths", "Path", &ReadPath},
    };
    const Source in{file, error, t};
    // FirstChildElement takes the first block of each parent name, so all elements of a kind
    // belong in one block. A missing block is passed over.
    for (const Section& section : kSections)
        ForEach(root->FirstChildElement(section.parent), section.element,
                [&](const TiXmlElement& e) { section.read(in, e); });
    return error.empty();
}

// The tables and the settings go into one stream, so the order of the two writes is the order of
// their bytes.
std::vector<uint8_t> GameDataBytes(const GameDataTables& tables) {
    QZ::CMemoryOutputStream out;
    WriteGameData(out, tables);
    // The default settings block: no profiles and no current player.
    CSettings().Write(out);
    return out.TakeBytes();
}

// ---------------------------------------------------------------- leveldata

namespace {

ObjectDef Object(const Attrs& a) {
    ObjectDef d;
    d.attributes = a.U32s("attributes");
    d.movieName = a.WStr("movie");
    d.secondName = a.WStr("second");
    d.strength = a.F32("strength");
    d.bonusKind = a.U32("bonusKind");
    d.thirdName = a.WStr("third");
    d.value7 = a.U32("value7");
    d.front = a.Bool("front");
    d.fourthName = a.WStr("fourth");
    d.bonusItemId = a.U32("bonusItemId");
    d.amount = a.F32("amount");
    d.kind = a.U32("kind");
    const std::vector<uint32_t> extra = a.U32s("extra");
    // Either no numbers or exactly two. When the attribute is absent the field keeps its default
    // state, which is distinct from a pair of zeros because the first member is set to true here.
    if (extra.size() == 2)
        d.extra = {true, extra[0], extra[1]};
    else if (!extra.empty())
        a.Fail("\"extra\" needs two numbers");
    return d;
}

// An object's place in the list is its index, which tile kinds and placements refer to, so
// inserting an object shifts the numbers of all that follow.
void ObjectList(const TiXmlElement* parent, const std::string& file, std::string& error,
                std::vector<ObjectDef>& list) {
    ForEach(parent, "Object", [&](const TiXmlElement& e) {
        const Attrs a(e, file, error);
        const uint32_t repeat = a.U32("repeat", 1);
        // Each copy takes an index of its own: repeat 3 fills three places in a row, and repeat 0
        // adds nothing.
        for (uint32_t i = 0; i < repeat && i < 256; ++i) list.push_back(Object(a));
    });
}

// Settings shared by all levels of one source. The tile table is borrowed, so it has to outlive
// the context and be filled before a series asks for strengths.
struct LevelContext {
    float spacing = 57.0f;
    std::string legend;                             // character i stands for tile kind i
    const std::vector<ObjectDef>* tiles = nullptr;  // the tile table, for the strength of a tile kind
};

// The hits the pieces' rings need before every piece shows: each breakable ring tile (kind above
// 1; the pieces' own cells excepted) once per point of its strength.
uint32_t RingHits(const LevelDef& l, const LevelContext& ctx) {
    // A set, so that a cell reached from two rings is counted once.
    std::set<std::pair<uint32_t, uint32_t>> ring;
    for (const PlacementDef& p : l.placements) {
        if (p.definitionIndex > 2) continue;  // map pieces are the definitions 0-2
        // Both coordinates must be 1 or more, as the generator places them: they are unsigned, and
        // row - 1 would wrap round at row 0 and leave the loop without a turn.
        const uint32_t col = p.position.first, row = p.position.second, w = p.extraPair.first,
                       h = p.extraPair.second;
        for (uint32_t r = row - 1; r <= row + h; ++r)
            for (uint32_t c = col - 1; c <= col + w; ++c)
                if (!(c == col && r == row) && l.GetCell(c, r).tileKind > 1) ring.insert({c, r});
    }
    uint32_t hits = 0;
    for (const auto& [c, r] : ring) {
        const uint16_t kind = l.GetCell(c, r).tileKind;
        // Without a tile table, or for a kind beyond its end, a tile counts as strength 1.
        const float strength = ctx.tiles && kind < ctx.tiles->size() ? (*ctx.tiles)[kind].strength : 1.0f;
        // The fraction is cut off and the result is at least 1, so strength 2.5 needs 2 hits and
        // strength 0 still needs 1.
        hits += std::max(1u, uint32_t(strength));
    }
    return hits;
}

// Builds a placement from its cell and size. The position in pixels defaults to the centre of the
// w by h block, and explicit x or y override it separately without moving the cell. The caller
// supplies the definition to use when "def" is absent.
PlacementDef Placement(const Attrs& a, const LevelContext& ctx, uint32_t defaultDef) {
    PlacementDef p;
    p.attributes = a.U32s("attributes");
    const uint32_t col = a.U32("col"), row = a.U32("row"), w = a.U32("w", 1), h = a.U32("h", 1);
    p.position = {true, col, row};
    p.definitionIndex = a.U32("def", defaultDef);
    p.x = a.F32("x", CellCentre(col, w, ctx.spacing));
    p.y = a.F32("y", CellCentre(row, h, ctx.spacing));
    p.rotation = a.F32("rotation");
    p.scale = a.F32("scale", 1.0f);
    p.extraPair = {true, w, h};
    return p;
}

// Index of a map piece's definition by its size: 1x1, 2x1, 2x2.
uint32_t PieceDef(uint32_t w, uint32_t h) { return w * h >= 4 ? 2 : (w * h == 2 ? 1 : 0); }

// The last step for levels written by hand and generated ones alike. Goals must be set before the
// call, since an empty list is filled with three zeros here.
void FinishLevel(LevelDef& l, const Attrs& a, const LevelContext& ctx) {
    l.spacing.rowSpacing = l.spacing.columnSpacing = ctx.spacing;
    l.cellWidth = l.cellHeight = ctx.spacing;
    l.secondText = a.Str("secondText");
    if (l.goals.empty()) l.goals = {0, 0, 0};
}

// Deterministic 15-bit generator, so that the same source always gives the same levels.
struct Lcg {
    // Each draw advances this state, so adding, removing or reordering a draw changes everything
    // that is drawn after it in the same level. The multiplication wraps at 32 bits, which is well
    // defined for an unsigned type.
    uint32_t state;
    uint32_t Next() {
        state = state * 214013u + 2531011u;
        return (state >> 16) & 0x7FFF;
    }
    // Dividing by 32768 while Next gives at most 32767 keeps the result below 1.
    float Unit() { return float(Next()) / 32768.0f; }
    // A bound of 0 gives 0 and does not advance the state; otherwise the result lies in 0..n-1.
    uint32_t Below(uint32_t n) { return n ? Next() % n : 0; }
};

// No values give the fallback, one value holds for the whole series, and of a longer list the
// first two count. The range 8 to 20 at t = 0.25 gives 8 + 12 * 0.25 = 11.
float Lerp(const std::vector<float>& range, float t, float fallback) {
    if (range.empty()) return fallback;
    if (range.size() == 1) return range[0];
    return range[0] + (range[1] - range[0]) * t;
}

// Fills a placement for something one cell in size; bonus objects, vines and the start view are
// all made with it.
PlacementDef PlaceAt(uint32_t def, uint32_t col, uint32_t row, const LevelContext& ctx) {
    PlacementDef p;
    p.position = {true, col, row};
    p.definitionIndex = def;
    p.x = CellCentre(col, 1, ctx.spacing);
    p.y = CellCentre(row, 1, ctx.spacing);
    p.scale = 1.0f;
    p.extraPair = {true, 1, 1};
    return p;
}

// The features a series level gets once its number reaches theirs, on cells that no piece or
// ring takes: bonus tiles each over a bonus object drawn from a list, growing vines, and on a
// board larger than the view a start view at its first piece.
void AddSeriesFeatures(const Attrs& a, const LevelContext& ctx, uint32_t n, float t, Lcg& rng,
                       std::vector<bool>& taken, LevelDef& l) {
    // The playable size, without the last row and column of holes. The taken grid has C cells to a
    // row, while the layout has l.columns, so the two need different index formulas for the same
    // cell.
    const uint32_t C = l.columns - 1, R = l.rows - 1;
    // Counted before anything is added, so that the indices below it stay those of the map pieces,
    // and those from it on belong to the features added here.
    const size_t pieces = l.placements.size();  // the map pieces, placed before
    // Draws random cells until one is free and marks it as taken, so that no two bonus tiles meet.
    // It gives up after 200 draws, which ends the search on a crowded board.
    auto freeCell = [&](uint32_t& col, uint32_t& row) {
        for (int tries = 0; tries < 200; ++tries) {
            col = rng.Below(C), row = rng.Below(R);
            if (!taken[size_t(row) * C + col]) {
                taken[size_t(row) * C + col] = true;
                return true;
            }
        }
        return false;
    };
    const std::vector<uint32_t> objects = a.U32s("bonusObjects");
    // A missing "bonusFrom" reads as the largest 32-bit number, above ordinary level numbers, so
    // the feature stays off. The vines use the same default.
    if (n >= a.U32("bonusFrom", 0xFFFFFFFF) && !objects.empty()) {
        const uint32_t tile = a.U32("bonusTile", 5);
        const uint32_t count =
            std::max(1u, uint32_t(std::lround(Lerp(a.Floats("bonus"), t, 0.02f) * float(C * R))));
        // The count is tested before freeCell, so no random number is drawn once enough are
        // placed. A failed search ends the loop with fewer bonus tiles and no error.
        for (uint32_t k = 0, col, row; k < count && freeCell(col, row); ++k) {
            l.layout[size_t(row) * l.columns + col].tileKind = uint16_t(tile);
            l.placements.push_back(PlaceAt(objects[rng.Below(uint32_t(objects.size()))], col, row, ctx));
        }
    }
    if (n >= a.U32("vinesFrom", 0xFFFFFFFF) && pieces > 0) {
        // On a piece's ring, where freeing the piece cuts them, rather than somewhere nobody
        // has a reason to match.
        const uint32_t vine = a.U32("vineObject", 3);
        const uint32_t count = uint32_t(std::lround(Lerp(a.Floats("vines"), t, 1.0f)));
        for (uint32_t k = 0; k < count; ++k) {
            // The reference is used up before PlaceAt's result is appended: push_back may move the
            // vector's storage, after which piece would point at nothing valid.
            const PlacementDef& piece = l.placements[rng.Below(uint32_t(pieces))];
            // Covers the ring's top row from the cell left of the piece to the one right of it: a
            // piece of width 1 at column 4 gives columns 3 to 5.
            const uint32_t col = piece.position.first - 1 + rng.Below(piece.extraPair.first + 2);
            const uint32_t row = piece.position.second - 1;  // the ring's top row
            // Looks through the placements added after the map pieces. A draw that hits an
            // occupied cell is dropped and not repeated, so a level can end up with fewer vines
            // than count.
            const bool twice = std::any_of(
                l.placements.begin() + long(pieces), l.placements.end(),
                [&](const PlacementDef& p) { return p.position.first == col && p.position.second == row; });
            if (col < C && !twice) l.placements.push_back(PlaceAt(vine, col, row, ctx));
        }
    }
    // The limits apply to the playable size: 17 columns give C = 16 and a start view, 16 columns
    // give C = 15 and, with R at most 10, none.
    if (a.Has("startView") && (C > 15 || R > 10) && pieces > 0) {
        const PlacementDef& first = l.placements.front();
        l.placements.push_back(PlaceAt(a.U32("startView"), first.position.first, first.position.second, ctx));
    }
}

// What a series asks of its levels, read once: ranges run from the first level to the last.
struct SeriesRanges {
    std::vector<float> columns, rows, time, pieces, sand, stone;
    uint32_t sandStoneFrom = 0, wideFrom = 0, bigFrom = 0, margin = 0;
};

SeriesRanges ReadSeriesRanges(const Attrs& a) {
    SeriesRanges s;
    s.columns = a.Floats("columns");
    s.rows = a.Floats("rows");
    s.time = a.Floats("time");
    s.pieces = a.Floats("pieces");
    s.sand = a.Floats("sand");
    s.stone = a.Floats("stone");
    // The default for an absent threshold is the largest 32-bit number, which keeps n >= threshold
    // false for ordinary levels. A default of 0 would turn the feature on from the first level.
    s.sandStoneFrom = a.U32("sandStoneFrom", 0xFFFFFFFF);
    s.wideFrom = a.U32("widePiecesFrom", 0xFFFFFFFF);
    s.bigFrom = a.U32("bigPiecesFrom", 0xFFFFFFFF);
    s.margin = a.U32("pieceMargin", 0);
    return s;
}

// The playable part's floor (the last row and column stay holes): plain, sand, sandstone
// from its level on, and stone, by the shares of the level's place in the series.
void DealSeriesFloor(const SeriesRanges& s, uint32_t n, float t, Lcg& rng, LevelDef& l) {
    const uint32_t C = l.columns - 1, R = l.rows - 1;
    // Everything starts as kind 0, and the loops below stop short of the last row and column,
    // which is what leaves the holes there.
    l.layout.assign(size_t(l.columns) * l.rows, LayoutCell{0, 0});
    const float pSand = Lerp(s.sand, t, 0.2f), pStone = Lerp(s.stone, t, 0.0f);
    for (uint32_t r = 0; r < R; ++r)
        for (uint32_t c = 0; c < C; ++c) {
            // One draw decides the cell by adjoining ranges. With a stone share of 0.1 and a sand
            // share of 0.2, values below 0.1 give kind 3, those below 0.3 sand and the rest plain
            // floor. A sand cell from sandStoneFrom on takes a second draw, and one in four
            // becomes kind 4.
            const float u = rng.Unit();
            uint16_t kind = 1;
            if (u < pStone)
                kind = 3;
            else if (u < pStone + pSand)
                kind = (n >= s.sandStoneFrom && rng.Below(4) == 0) ? 4 : 2;
            l.layout[size_t(r) * l.columns + c].tileKind = kind;
        }
}

// One try at placing the wanted pieces, each with its ring clear of the others': the places a
// piece may take in a shuffled order, the first free one taken. Stops at the first piece that
// finds none (fewer placed than wanted).
std::vector<PlacementDef> TryPlacePieces(const SeriesRanges& s, const LevelContext& ctx, uint32_t n,
                                         uint32_t wanted, uint32_t C, uint32_t R, Lcg& rng,
                                         std::vector<bool>& taken) {
    // Cleared on each try, so that a failed try leaves no marks; after a successful one it holds
    // the cells of the pieces and their rings for the caller.
    taken.assign(size_t(C) * R, false);
    std::vector<PlacementDef> placed;
    for (uint32_t k = 0; k < wanted; ++k) {
        // The size follows from the piece's number. Once both thresholds are reached, four pieces
        // are 2x2, 2x1, 1x1 and 2x1; the large one goes first, while the board is still empty.
        uint32_t w = 1, h = 1;
        if (n >= s.bigFrom && k == 0)
            w = h = 2;
        else if (n >= s.wideFrom && k % 2 == 1)
            w = 2;
        // A margin keeps rings off the board's edge, where few matches reach and a zoomed view
        // most often leaves them out.
        const uint32_t spanC = C - w - 1 > 2 * s.margin ? C - w - 1 - 2 * s.margin : 1;
        // The number of rows the piece may start in. With R = 8, h = 1 and margin 1 it is 4,
        // giving rows 2 to 5 and rings within rows 1 to 6. When the margin leaves no room, a
        // single place remains to be tried.
        const uint32_t spanR = R - h - 1 > 2 * s.margin ? R - h - 1 - 2 * s.margin : 1;
        std::vector<std::pair<uint32_t, uint32_t>> places;
        for (uint32_t r = 0; r < spanR; ++r)
            for (uint32_t c = 0; c < spanC; ++c) places.push_back({1 + s.margin + c, 1 + s.margin + r});
        // A Fisher-Yates shuffle from the back: each place is swapped with one at or before it,
        // all drawn from the level's own generator.
        for (size_t i = places.size(); i > 1; --i) std::swap(places[i - 1], places[rng.Below(uint32_t(i))]);
        for (const auto& [col, row] : places) {
            // The piece and its ring must both be free of marks, and the marks cover the rings of
            // earlier pieces, so no two rings share a cell.
            bool free = true;
            for (uint32_t r = row - 1; r <= row + h && free; ++r)
                for (uint32_t c = col - 1; c <= col + w; ++c)
                    if (r < R && c < C && taken[size_t(r) * C + c]) free = false;
            if (!free) continue;
            for (uint32_t r = row - 1; r <= row + h; ++r)
                for (uint32_t c = col - 1; c <= col + w; ++c)
                    if (r < R && c < C) taken[size_t(r) * C + c] = true;
            PlacementDef p;
            p.position = {true, col, row};
            p.definitionIndex = PieceDef(w, h);
            p.x = CellCentre(col, w, ctx.spacing);
            p.y = CellCentre(row, h, ctx.spacing);
            p.scale = 1.0f;
            p.extraPair = {true, w, h};
            placed.push_back(p);
            // Leaves the list of places after the first fit; without it the same piece would be
            // placed again wherever it still fits.
            break;
        }
        // After a success the list holds k + 1 pieces, so a size of k or less means that piece k
        // found no place.
        if (placed.size() <= k) break;
    }
    return placed;
}

// Each piece keeps plain floor under its other cells and sand on its own cell and at least one
// ring tile; half the ring's plain floor turns to sand. The pieces join the placements.
void DressPieceRings(const std::vector<PlacementDef>& placed, Lcg& rng, LevelDef& l) {
    // Runs after the floor is dealt, since it overwrites part of it, and before the features,
    // which expect the map pieces at the front of the placements.
    const uint32_t C = l.columns - 1, R = l.rows - 1;
    for (const PlacementDef& p : placed) {
        const uint32_t col = p.position.first, row = p.position.second, w = p.extraPair.first,
                       h = p.extraPair.second;
        for (uint32_t r = row - 1; r <= row + h; ++r)
            for (uint32_t c = col - 1; c <= col + w; ++c) {
                if (r >= R || c >= C) continue;
                // A reference into the layout, so the assignments below change the board itself.
                uint16_t& kind = l.layout[size_t(r) * l.columns + c].tileKind;
                // Cells under the piece are overwritten whatever was dealt there, stone included.
                // On the ring a plain cell turns to sand on one draw in two, and the other kinds
                // stay.
                const bool inside = r >= row && r < row + h && c >= col && c < col + w;
                if (inside)
                    kind = (r == row && c == col) ? 2 : 1;
                else if (kind == 1 && rng.Below(2) == 0)
                    kind = 2;
            }
        // The ring cell above the piece's own cell becomes sand whatever the draws gave, which
        // guarantees the one breakable ring tile. The row is at least 1, so row - 1 stays on the
        // board.
        l.layout[size_t(row - 1) * l.columns + col].tileKind = 2;
        l.placements.push_back(p);
    }
}

// A series of levels growing from the first to the last: board size, time, pieces and the
// share of breakable tiles rise with the level number, the pieces never fewer than the level
// before (a level whose pieces do not fit is refused). The last row and column stay holes;
// each piece keeps plain floor under its other cells and sand on its own cell and its ring,
// so every piece can be freed.
void GenerateSeries(const Attrs& a, const LevelContext& ctx, std::map<std::string, LevelDef>& levels) {
    const uint32_t first = a.U32("first"), last = a.U32("last");
    const std::string prefix = a.Str("prefix", "Stage1_");
    const SeriesRanges s = ReadSeriesRanges(a);
    // A missing "first" reads as 0 and is refused here too. The order test stands before the
    // subtraction, which is unsigned and would wrap if last were smaller.
    if (first == 0 || last < first || last - first > 1000) {
        a.Fail("\"first\" and \"last\" must give a series 1 <= first <= last");
        return;
    }
    for (uint32_t n = first; n <= last; ++n) {
        // The level's place in the series, from 0 at the first to 1 at the last: in a series from
        // 1 to 5, level 2 has t = 0.25. A series of one level uses 0, avoiding a division of zero
        // by zero.
        const float t = last == first ? 0.0f : float(n - first) / float(last - first);
        // Seeded afresh from the level number, so the draws made for one level do not disturb the
        // next.
        Lcg rng{n * 7919u + 17u};
        LevelDef l;
        l.name = prefix + std::to_string(n);
        // The lower bound of 5 here and for the rows leaves at least 4 playable cells each way,
        // enough for the unsigned subtractions in TryPlacePieces, which take off up to 3.
        l.columns = std::clamp(uint32_t(std::lround(Lerp(s.columns, t, 10))), 5u, 20u);
        l.rows = std::clamp(uint32_t(std::lround(Lerp(s.rows, t, 9))), 5u, 12u);
        l.timeLimit = std::round(Lerp(s.time, t, 100));
        DealSeriesFloor(s, n, t, rng, l);

        const uint32_t wanted = std::clamp(uint32_t(std::lround(Lerp(s.pieces, t, 1))), 1u, 6u);
        // Filled by the last try below and passed on to the features, which need to know the cells
        // of the pieces and rings.
        std::vector<bool> taken;
        std::vector<PlacementDef> placed;
        // A few shuffles before the level is given up, so that a crowded board still gets the
        // pieces its number asks for.
        for (uint32_t attempt = 0; attempt < 20 && placed.size() < wanted; ++attempt)
            placed = TryPlacePieces(s, ctx, n, wanted, l.columns - 1, l.rows - 1, rng, taken);
        // Ends the whole series at this level. Levels already made stay in the map, but the
        // recorded failure makes the read return false.
        if (placed.size() < wanted) {
            a.Fail("level " + l.name + ": only " + std::to_string(placed.size()) + " of its " +
                   std::to_string(wanted) + " pieces fit on the board");
            return;
        }
        // Dressing comes first because the features need the pieces among the placements, and the
        // ring hits below need the final ring tiles. With 30 hits at 5 seconds each the limit
        // becomes 150 when the time range gave 100, while 12 hits leave it at 100.
        DressPieceRings(placed, rng, l);
        AddSeriesFeatures(a, ctx, n, t, rng, taken, l);
        // The time grows with the work: so many seconds for each hit the rings need, and never
        // less than the time range gives.
        if (a.Has("timePerHit"))
            l.timeLimit = std::max(
                l.timeLimit, std::round(float(RingHits(l, ctx)) * Lerp(a.Floats("timePerHit"), t, 5.0f)));
        // Three equal goals that rise by 2 a level, so level 5 asks for 20 of each.
        l.goals = {10 + n * 2, 10 + n * 2, 10 + n * 2};
        FinishLevel(l, a, ctx);
        levels.insert_or_assign(l.name, std::move(l));
    }
}

}  // namespace

// Clears both outputs first. A failure found after parsing leaves the tables partly filled, so the
// return value decides whether they may be used.
bool ReadLevelDataSource(const std::string& text, const std::string& file, LevelDataTables& t,
                         std::string& error) {
    error.clear();
    t.Clear();
    TiXmlDocument doc;
    if (!Parse(doc, text, file, "LevelData", error)) return false;
    const TiXmlElement* root = doc.RootElement();

    ObjectList(root->FirstChildElement("BackgroundObjects"), file, error, t.backgroundObjects);
    // Read before the levels, because a series looks up tile strengths in this table when it works
    // out its time limit.
    ObjectList(root->FirstChildElement("Tiles"), file, error, t.tileDefs);
    ObjectList(root->FirstChildElement("Chips"), file, error, t.chipDefs);
    ObjectList(root->FirstChildElement("GameObjects"), file, error, t.gameObjectDefs);
    ObjectList(root->FirstChildElement("SixthObjects"), file, error, t.sixthObjects);

    if (const TiXmlElement* levels = root->FirstChildElement("Levels")) {
        const Attrs la(*levels, file, error);
        LevelContext ctx;
        ctx.spacing = la.F32("cellSize", 57.0f);
        // The place of a character is its tile kind: in this default '#' is 0, '.' is 1 and 's' is
        // 2. Inserting a character in the middle therefore changes the meaning of existing rows.
        ctx.legend = la.Str("legend", "#.soxbXireABCDR");
        ctx.tiles = &t.tileDefs;
        // Series and single levels are handled in document order and stored by name, so a level
        // written after a series can replace one of its levels.
        ForEach(levels, nullptr, [&](const TiXmlElement& e) {
            const Attrs a(e, file, error);
            const std::string kind = e.Value();
            if (kind == "LevelSeries") {
                GenerateSeries(a, ctx, t.levels);
                return;
            }
            if (kind != "Level") {
                a.Fail("unknown element");
                return;
            }
            LevelDef l;
            l.name = a.Str("name");
            l.timeLimit = a.F32("time");
            l.goals = a.U32s("goals");
            std::vector<std::string> grid;
            ForEach(&e, "Row", [&](const TiXmlElement& r) {
                // GetText gives null for an empty element, from which a string must not be built.
                std::string s = r.GetText() ? r.GetText() : "";
                // Blanks and tabs are dropped, so a row may be spaced out for reading without
                // changing its cells.
                s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t'; }),
                        s.end());
                grid.push_back(s);
            });
            l.rows = uint32_t(grid.size());
            // The first row sets the width that the others are checked against.
            l.columns = grid.empty() ? 0 : uint32_t(grid[0].size());
            for (const std::string& row : grid) {
                if (row.size() != l.columns) a.Fail("every <Row> needs the same number of cells");
                for (char c : row) {
                    const size_t k = ctx.legend.find(c);
                    if (k == std::string::npos) a.Fail(std::string("cell '") + c + "' is not in the legend");
                    // A character outside the legend is stored as kind 0, which keeps one layout
                    // entry per character while the failure is on record.
                    l.layout.push_back({uint16_t(k == std::string::npos ? 0 : k), 0});
                }
            }
            // Chips are applied once all rows are laid out, wherever they stand in the source,
            // because they write into existing cells.
            ForEach(&e, "Chip", [&](const TiXmlElement& c) {
                const Attrs b(c, file, error);
                // Computed in 64 bits so that a large row number cannot wrap round to an index
                // inside the board.
                const uint64_t i = uint64_t(b.U32("row")) * l.columns + b.U32("col");
                if (i < l.layout.size())
                    l.layout[i].chipKind = uint16_t(b.U32("kind"));
                else
                    b.Fail("chip outside the board");
            });
            ForEach(&e, "Piece", [&](const TiXmlElement& p) {
                const Attrs b(p, file, error);
                // The size picks the default definition, so a 2x2 piece gets definition 2 unless
                // "def" says otherwise. A <Place> below starts from definition 0 whatever its
                // size.
                l.placements.push_back(Placement(b, ctx, PieceDef(b.U32("w", 1), b.U32("h", 1))));
            });
            ForEach(&e, "Place", [&](const TiXmlElement& p) {
                l.placements.push_back(Placement(Attrs(p, file, error), ctx, 0));
            });
            FinishLevel(l, a, ctx);
            t.levels.insert_or_assign(l.name, std::move(l));
        });
    }
    ForEach(root->FirstChildElement("Puzzles"), "Puzzle", [&](const TiXmlElement& e) {
        const Attrs a(e, file, error);
        HabitatPuzzleDef p;
        p.habitatName = a.Str("habitat");
        p.puzzleName = a.WStr("name");
        p.rows = a.U32("rows");
        p.columns = a.U32("columns");
        t.puzzles.push_back(std::move(p));
    });
    ForEach(root->FirstChildElement("NumberedNames"), "Name", [&](const TiXmlElement& e) {
        const Attrs a(e, file, error);
        t.numberedNames.push_back({a.U32("first"), a.U32("second"), a.Str("name")});
    });
    if (const TiXmlElement* o = root->FirstChildElement("LevelOverride"))
        t.levelOverrideText = Attrs(*o, file, error).Str("text");
    return error.empty();
}

// Writes the descriptions from the tables and a separate list of names. Upgrades are matched by
// id, animals by position: the first <Animal> names the first animal of the table, so both lists
// must keep the same order.
bool DescriptionsXml(const GameDataTables& t, const std::string& namesXml, const std::string& file,
                     std::string& out, std::string& error) {
    error.clear();
    TiXmlDocument doc;
    if (!Parse(doc, namesXml, file, "Names", error)) return false;
    // Pointers into doc, collected so that the names can be reached by index.
    std::vector<const TiXmlElement*> animals;
    ForEach(doc.RootElement(), "Animal", [&](const TiXmlElement& e) { animals.push_back(&e); });
    std::map<std::string, std::string> upgradeNames;
    ForEach(doc.RootElement(), "Upgrade", [&](const TiXmlElement& e) {
        const Attrs a(e, file, error);
        // When an id occurs twice, the later name counts.
        upgradeNames[a.Str("id")] = a.Str("name");
    });
    // The loop over the animals below indexes this list without a further test, so too few names
    // must stop here, before out is touched. Surplus names are ignored.
    if (animals.size() < t.animals.size()) {
        error = file + ": " + std::to_string(t.animals.size()) + " animals need names, " +
                std::to_string(animals.size()) + " are given";
        return false;
    }
    out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Descriptions>\n  <Upgrades>\n";
    for (const auto& [id, loc] : t.upgrades)
        for (const UpgradeDef& u : loc.upgrades) {
            const std::string name = ZelvEngine::WideToNarrow(u.name);
            // An upgrade without a name of its own is shown by its id, which is not treated as an
            // error.
            const auto it = upgradeNames.find(name);
            out += "    <Upgrade id=\"" + XmlEscape(name) + "\" name=\"" +
                   XmlEscape(it != upgradeNames.end() ? it->second : name) + "\"/>\n";
        }
    out += "  </Upgrades>\n  <Animals>\n";
    for (size_t i = 0; i < t.animals.size(); ++i) {
        const Attrs a(*animals[i], file, error);
        // The id is the table's name with "id" put in front. Text from the sources is escaped,
        // since a quote or an ampersand would otherwise break the XML.
        out += "    <Animal id=\"id" + XmlEscape(ZelvEngine::WideToNarrow(t.animals[i].name)) + "\" name=\"" +
               XmlEscape(a.Str("name")) + "\" description=\"" + XmlEscape(a.Str("description")) + "\"/>\n";
    }
    out += "  </Animals>\n  <AnimalNotifications/>\n</Descriptions>\n";
    return error.empty();
}

std::vector<uint8_t> LevelDataBytes(const LevelDataTables& tables) {
    QZ::CMemoryOutputStream out;
    WriteLevelData(out, tables);
    return out.TakeBytes();
}

}  // namespace content
