#include "tools/lib/ContentChecker.h"

#include "engine/render/ImageDecoders.h"
#include "framework/DataStream.h"
#include "game/effects/FgpFile.h"
#include "game/effects/HightLightAnim.h"
#include "tools/lib/FgpSource.h"
#include "tools/lib/ToolFiles.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>

using ZelvEngine::WideToNarrow;

namespace content {
namespace {

namespace fs = std::filesystem;

constexpr const char* kLevelFile = "leveldata.bin";
constexpr const char* kGameFile = "gamedata.bin";
constexpr float kSecondsPerRingHit = 2.0f;  // the least time a level allows per hit on its rings

struct Sink {
    std::vector<Finding>& out;
    void operator()(const std::string& file, const std::string& rule, const std::string& message) const {
        out.push_back({file, rule, message});
    }
};

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

std::string ContentKey(std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    return Lower(name);
}

// ------------------------------------------------------------------ tables

bool IsMapPiece(const LevelDataTables& t, uint32_t def) {
    const ObjectDef* d = t.GetGameObjectDef(int32_t(def));
    return d && std::find(d->attributes.begin(), d->attributes.end(), 1u) != d->attributes.end();
}

void CheckLevels(const LevelDataTables& t, const Sink& fail) {
    const std::string f = kLevelFile;
    if (t.levels.empty()) fail(f, "levels", "no levels");
    for (size_t n = 1; n <= t.levels.size(); ++n)
        if (!t.FindLevel("Stage1_" + std::to_string(n)))
            fail(f, "levels",
                 "the level names are not Stage1_1 to Stage1_" + std::to_string(t.levels.size()) +
                     ": Stage1_" + std::to_string(n) + " is missing");
    if (!t.levelOverrideText.empty())
        fail(f, "levels", "a level-override text would start every run in a level");

    for (const auto& [name, l] : t.levels) {
        const std::string at = "level " + name + ": ";
        if (l.layout.size() != size_t(l.rows) * l.columns) {
            fail(f, "levels", at + "the layout does not hold rows x columns cells");
            continue;
        }
        if (l.rows < 3 || l.columns < 3) fail(f, "levels", at + "fewer than 3 rows or columns");
        if (!(l.timeLimit > 0)) fail(f, "levels", at + "the time limit must be above 0");
        if (l.goals.size() != 3) fail(f, "levels", at + "needs exactly 3 goals");
        const float s = l.cellWidth;
        if (!(s > 0) || l.cellHeight != s || l.spacing.rowSpacing != s || l.spacing.columnSpacing != s)
            fail(f, "levels", at + "cell width, cell height and both spacings must be one value");
        bool holes = true;
        for (uint32_t r = 0; r < l.rows; ++r) holes = holes && l.GetCell(l.columns - 1, r).tileKind == 0;
        for (uint32_t c = 0; c < l.columns; ++c) holes = holes && l.GetCell(c, l.rows - 1).tileKind == 0;
        if (!holes) fail(f, "levels", at + "the last column and the last row must be holes");
        for (const LayoutCell& cell : l.layout) {
            if (cell.tileKind >= t.tileDefs.size()) {
                fail(f, "levels",
                     at + "tile kind " + std::to_string(cell.tileKind) + " is not in the tile table");
                break;
            }
            if (cell.chipKind >= t.chipDefs.size()) {
                fail(f, "levels",
                     at + "chip kind " + std::to_string(cell.chipKind) + " is not in the chip table");
                break;
            }
        }
        if (name == "Stage1_1" && (l.timeLimit <= 70 || l.timeLimit > 85))
            fail(
                f, "levels",
                at + "the first level's time limit must lie in 71..85 s (its floor glow lasts limit - 70 s)");

        uint32_t pieces = 0;
        std::set<std::pair<uint32_t, uint32_t>> ringCells;  // breakable ring cells of every piece
        for (const PlacementDef& p : l.placements) {
            if (p.definitionIndex >= t.gameObjectDefs.size()) {
                fail(f, "levels",
                     at + "placement of game object " + std::to_string(p.definitionIndex) +
                         ", which is not in the table");
                continue;
            }
            if (!IsMapPiece(t, p.definitionIndex)) continue;
            ++pieces;
            const uint32_t c0 = p.position.first, r0 = p.position.second;
            const uint32_t w = p.extraPair.first, h = p.extraPair.second;
            const std::string piece =
                at + "map piece at column " + std::to_string(c0) + ", row " + std::to_string(r0);
            if (w < 1 || h < 1 || c0 + w > l.columns - 1 || r0 + h > l.rows - 1) {
                fail(f, "map-piece", piece + " lies outside the playable board");
                continue;
            }
            if (l.GetCell(c0, r0).tileKind == 0) fail(f, "map-piece", piece + " sits on a hole");
            bool ring = false;
            for (int64_t r = int64_t(r0) - 1; r <= int64_t(r0 + h); ++r)
                for (int64_t c = int64_t(c0) - 1; c <= int64_t(c0 + w); ++c) {
                    if (r < 0 || c < 0) continue;
                    const bool inside = r >= r0 && r < r0 + h && c >= c0 && c < c0 + w;
                    const uint16_t kind = l.GetCell(uint32_t(c), uint32_t(r)).tileKind;
                    if (!inside && kind >= 2) {
                        ring = true;
                        ringCells.insert({uint32_t(c), uint32_t(r)});
                    }
                    if (inside && !(r == r0 && c == c0) && kind >= 2)
                        fail(f, "map-piece", piece + " covers a breakable tile that can never be hit");
                }
            if (!ring)
                fail(f, "map-piece", piece + " has no breakable tile on its ring and can never be freed");
        }
        // Every ring tile must break before its piece shows, one hit per point of strength. A
        // player's move, choosing it included, takes about two seconds, and one that breaks more
        // than a single ring tile is luck, not a plan: a limit below that per hit is lost on time.
        uint32_t hits = 0;
        for (const auto& [c, r] : ringCells) {
            const ObjectDef* tile = t.GetTileDef(int32_t(l.GetCell(c, r).tileKind));
            hits += std::max(1u, tile ? uint32_t(tile->strength) : 1u);
        }
        if (l.timeLimit > 0 && l.timeLimit < float(hits) * kSecondsPerRingHit)
            fail(f, "time-limit",
                 at + "a time limit of " + std::to_string(int(l.timeLimit)) + " s is below " +
                     std::to_string(int(kSecondsPerRingHit)) + " s for each of the " + std::to_string(hits) +
                     " hits its pieces' rings need");
        if (pieces == 0) fail(f, "map-piece", at + "no map piece: the level cannot be won");
        if (pieces > 6) fail(f, "map-piece", at + "more than 6 map pieces (the panel has 6 places)");
    }
}

bool HasAttribute(const ObjectDef* d, uint32_t a) {
    return d && std::find(d->attributes.begin(), d->attributes.end(), a) != d->attributes.end();
}

// Bonuses, locks and vines: what would leave a level with a bonus never found, a lock no key
// opens (and the map pieces or the view behind it out of reach) or a vine that can never be cut.
void CheckFeatures(const LevelDataTables& t, const GameDataTables& g, const Sink& fail) {
    const std::string f = kLevelFile;
    bool bonusTiles = false;
    for (size_t i = 0; i < t.gameObjectDefs.size(); ++i) {
        const ObjectDef& d = t.gameObjectDefs[i];
        if (!HasAttribute(&d, 6) || d.bonusItemId != 13) continue;
        if (!HasAttribute(&d, 10) || d.kind > 3)
            fail(f, "features",
                 "key-item bonus object " + std::to_string(i) +
                     " needs attribute 10 (its panel slot) and a key kind 0..3");
    }
    for (const auto& entry : t.levels) {
        // Named, not bound: the lambdas below capture it, which clang 14 refuses for a binding.
        const std::string& name = entry.first;
        const auto& l = entry.second;
        const std::string at = "level " + name + ": ";
        if (l.layout.size() != size_t(l.rows) * l.columns) continue;  // refused by "levels"
        auto tileDef = [&](uint32_t c, uint32_t r) { return t.GetTileDef(l.GetCell(c, r).tileKind); };
        for (const LayoutCell& cell : l.layout) {
            const ObjectDef* d = t.GetTileDef(cell.tileKind);
            if (d && (d->bonusKind == 1 || d->bonusKind == 3)) bonusTiles = true;
        }
        struct Rect {
            uint32_t c, r, w, h;
            bool Covers(uint32_t x, uint32_t y) const { return x >= c && x < c + w && y >= r && y < r + h; }
        };
        std::vector<std::pair<Rect, const ObjectDef*>> locks;
        std::vector<Rect> pieces;
        for (const PlacementDef& p : l.placements) {
            const ObjectDef* d = t.GetGameObjectDef(int32_t(p.definitionIndex));
            const Rect rect{p.position.first, p.position.second, std::max(1u, p.extraPair.first),
                            std::max(1u, p.extraPair.second)};
            if (HasAttribute(d, 11)) locks.push_back({rect, d});
            if (HasAttribute(d, 1)) pieces.push_back(rect);
        }
        auto where = [](uint32_t c, uint32_t r) {
            return " at column " + std::to_string(c) + ", row " + std::to_string(r);
        };
        auto covered = [&](uint32_t c, uint32_t r) {
            for (const auto& [rect, d] : locks)
                if (rect.Covers(c, r)) return true;
            return false;
        };
        std::set<uint32_t> bonusKeys;  // kinds of the key items to be found
        for (const PlacementDef& p : l.placements) {
            const ObjectDef* d = t.GetGameObjectDef(int32_t(p.definitionIndex));
            const uint32_t c = p.position.first, r = p.position.second;
            if (HasAttribute(d, 6)) {
                const ObjectDef* tile = tileDef(c, r);
                if (!tile || tile->bonusKind != 1)
                    fail(f, "features",
                         at + "the bonus object" + where(c, r) +
                             " lies under no bonus tile and is never found");
                if (!g.FindItem(d->bonusItemId))
                    fail(f, "features",
                         at + "the bonus object" + where(c, r) + " names item " +
                             std::to_string(d->bonusItemId) + ", which the item table lacks");
                if (d->bonusItemId == 13 && !covered(c, r)) bonusKeys.insert(d->kind);
            }
            if (HasAttribute(d, 13)) {
                bool inPiece = false;
                for (const Rect& piece : pieces) inPiece = inPiece || piece.Covers(c, r);
                if (l.GetCell(c, r).tileKind == 0 || covered(c, r) || inPiece)
                    fail(f, "features",
                         at + "the vine" + where(c, r) + " stands where no match can reach it");
            }
        }
        // A key chip falls straight down: it reaches the row over a lock in its column when no
        // hole lies between.
        auto keyChipAbove = [&](const Rect& lock, uint32_t kind) {
            for (uint32_t c = lock.c; c < lock.c + lock.w; ++c)
                for (uint32_t r = 0; r < lock.r; ++r) {
                    const ObjectDef* chip = t.GetChipDef(l.GetCell(c, r).chipKind);
                    if (!HasAttribute(chip, 10) || chip->kind != kind) continue;
                    bool open = true;
                    for (uint32_t y = r; y < lock.r; ++y) open = open && l.GetCell(c, y).tileKind != 0;
                    if (open) return true;
                }
            return false;
        };
        std::vector<bool> opens(locks.size(), false);
        for (size_t i = 0; i < locks.size(); ++i) {
            const auto& [rect, d] = locks[i];
            if (rect.c + rect.w > l.columns - 1 || rect.r + rect.h > l.rows - 1) {
                fail(f, "features",
                     at + "the lock" + where(rect.c, rect.r) + " reaches past the playable board");
                continue;
            }
            opens[i] = (bonusKeys.count(d->kind) && !HasAttribute(d, 4)) || keyChipAbove(rect, d->kind);
        }
        // An opened lock opens the locks right next to it.
        for (bool grew = true; grew;) {
            grew = false;
            for (size_t i = 0; i < locks.size(); ++i)
                for (size_t j = 0; j < locks.size(); ++j) {
                    const int64_t dc = int64_t(locks[i].first.c) - locks[j].first.c,
                                  dr = int64_t(locks[i].first.r) - locks[j].first.r;
                    if (!opens[i] && opens[j] && dc * dc + dr * dr <= 1) opens[i] = grew = true;
                }
        }
        for (size_t i = 0; i < locks.size(); ++i)
            if (!opens[i])
                fail(f, "features",
                     at + "no key of its kind opens the lock" + where(locks[i].first.c, locks[i].first.r) +
                         " (a key item outside every lock, or a key chip above it in its columns)");
    }
    const ObjectDef* extra = t.GetGameObjectDef(55);
    if (bonusTiles && (!extra || extra->movieName.empty()))
        fail(f, "features",
             "levels have bonus tiles, but game object 55 (the extra-resources icon) has no movie");
}

void CheckObjects(const LevelDataTables& t, const GameDataTables& g, const Sink& fail) {
    const std::string f = kLevelFile;
    if (t.tileDefs.size() < 2) fail(f, "tiles", "the tile table needs the hole (0) and the floor (1)");
    for (size_t k = 0; k < t.tileDefs.size(); ++k) {
        const ObjectDef& d = t.tileDefs[k];
        const bool pinned = std::find(d.attributes.begin(), d.attributes.end(), 4u) != d.attributes.end();
        if (pinned && k < 2)
            fail(f, "tiles", "tile " + std::to_string(k) + " pins its chip but can never break");
        if (k >= 2 && d.thirdName.empty())
            fail(f, "tiles", "breakable tile " + std::to_string(k) + " names no break effect");
    }
    if (t.chipDefs.size() < 16) fail(f, "chips", "the chip table needs 16 or more entries");
    std::set<int32_t> drawn = {3, 4, 5, 8, 13, 14, 15};
    for (const auto& [id, item] : g.items)
        if (item.chipIndex > 0) drawn.insert(item.chipIndex);
    for (const int32_t k : drawn) {
        const ObjectDef* d = t.GetChipDef(k);
        if (!d) continue;
        const bool key = std::find(d->attributes.begin(), d->attributes.end(), 10u) != d->attributes.end();
        if (d->movieName.empty() || (!key && (d->amount <= 0 || d->kind >= 3)))
            fail(f, "chips",
                 "chip " + std::to_string(k) +
                     " is drawn but lacks a movie, an amount above 0 or a resource type 0..2");
    }
    for (const uint32_t id : {21u, 15u, 24u}) {
        const ItemDef* item = g.FindItem(id);
        if (!item || item->chipIndex <= 0 || size_t(item->chipIndex) >= t.chipDefs.size())
            fail(kGameFile, "items",
                 "item " + std::to_string(id) + " must exist with a chip index other than 0");
    }
    for (const auto& [id, item] : g.items)
        if (item.chipIndex == 0 || (item.chipIndex > 0 && size_t(item.chipIndex) >= t.chipDefs.size()))
            fail(kGameFile, "items",
                 "item " + std::to_string(id) + " has chip index " + std::to_string(item.chipIndex));
    if (t.puzzles.size() != 5)
        fail(f, "puzzles", "exactly 5 habitat puzzles are needed");
    else if (t.puzzles[0].rows * t.puzzles[0].columns < 19)
        fail(f, "puzzles", "the first habitat puzzle needs 19 or more pieces");
}

void CheckGame(const GameDataTables& g, const Sink& fail) {
    const std::string f = kGameFile;
    if (g.animals.size() != 75) fail(f, "animals", "exactly 75 animals are needed (5 habitats of 15)");
    std::set<ZelvEngine::WString> names;
    for (const AnimalEntry& a : g.animals)
        if (a.name.empty() || !names.insert(a.name).second)
            fail(f, "animals", "animal name \"" + WideToNarrow(a.name) + "\" is empty or taken twice");
    for (size_t i = 0; i < g.hints.size(); ++i) {
        const TutorialHintDef& h = g.hints[i];
        const std::string at = "hint " + std::to_string(i) + " (" + WideToNarrow(h.name) + "): ";
        if (h.triggerId > 41) fail(f, "hints", at + "trigger id above 41");
        for (const HintMarkerDef& m : h.markers)
            if (m.id > 41) fail(f, "hints", at + "marker id above 41");
        if (h.next != -1 && (h.next < 0 || size_t(h.next) >= g.hints.size()))
            fail(f, "hints", at + "next names no hint");
        // The board runs a hint's show, its wait for the OK and its close on its own worker:
        // a pause that stops that worker (bit 1) holds the board for good. The farewell (the
        // last record) shows on the board too.
        if ((h.group != "MENU" || i + 1 == g.hints.size()) && (h.pause & 1u))
            fail(f, "hints", at + "its pause stops the board's worker, which its own OK waits on");
        // A chain that comes back round shows its hints for ever.
        std::set<int32_t> seen = {int32_t(i)};
        for (int32_t n = h.next; n >= 0 && size_t(n) < g.hints.size(); n = g.hints[size_t(n)].next)
            if (!seen.insert(n).second) {
                fail(f, "hints", at + "its chain of next hints loops");
                break;
            }
    }
    if (!g.decorations.empty()) {
        uint32_t flags = 0;
        for (size_t i = 0; i < g.decorations.size(); ++i)
            if (g.decorations[i].artefact) {
                ++flags;
                if (i > 27)
                    fail(f, "upgrades",
                         "artefact decoration " + std::to_string(i) + " can never be bought (above 27)");
            }
        if (g.decorations.size() != 32 || flags != 12)
            fail(f, "upgrades", "32 decorations with exactly 12 artefacts are needed");
    }
    for (const auto& [id, loc] : g.upgrades) {
        if (id >= 1 && id <= 5 && loc.upgrades.size() != 8)
            fail(f, "upgrades", "location " + std::to_string(id) + " needs exactly 8 upgrades");
        if (id == 4 && !loc.upgrades.empty() &&
            (loc.upgrades[0].cost0 || loc.upgrades[0].cost1 || loc.upgrades[0].cost2))
            fail(f, "upgrades",
                 "the first upgrade of location 4 must be free (its tutorial offer cannot be cancelled)");
    }
    for (const auto& [name, path] : g.paths)
        if (path.points.size() < 2) fail(f, "paths", "path " + name + " needs 2 or more points");
    for (const auto& [name, set] : g.layerSets)
        for (const MeshDef& m : set.meshes)
            if (m.rows < 2 || m.columns < 2 || !m.IsConsistent())
                fail(f, "layer-sets",
                     "layer set " + name + " has a mesh that is not a full grid of 2 x 2 or more");
}

// ------------------------------------------------------------------ pack files

struct Definition {
    std::string library;
    size_t order = 0;  // library index in mount order
    std::string file;
    bool movie = false;
    int length = 0;
    std::set<std::string> labels;
    std::vector<std::string> tracks;              // the definitions its library tracks name
    std::set<std::string> trackNames;             // the instance names of all its tracks
    std::map<std::string, std::string> children;  // library track name -> the definition it names
    std::set<std::string> shown;                  // definitions of library tracks seen at a key
    std::string movieClass;                       // from the meta file
    std::string hitTest;
    bool clickSound = false;  // a "bttn_click" sound nugget
};

class PackChecker {
public:
    PackChecker(const std::string& folder, const std::vector<std::string>& libraries,
                std::vector<Finding>& out)
        : m_folder(folder), m_libraries(libraries), m_fail{out} {}

    void Run(const std::string& requiredXml) {
        IndexFiles();
        CheckPngs();
        for (size_t i = 0; i < m_libraries.size(); ++i) LoadLibrary(i);
        CheckReferences();
        CheckShapes();
        CheckAudio();
        CheckTablesOnDisk();
        CheckMap();
        CheckDialogs();
        CheckContrast();
        if (!requiredXml.empty()) CheckRequired(requiredXml);
    }

private:
    void IndexFiles() {
        std::error_code ec;
        for (const std::string& src : SourceFolders())
            for (auto it = fs::recursive_directory_iterator(fs::path(m_folder) / src, ec);
                 !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
                if (it->is_regular_file())
                    m_files.emplace(
                        Lower(fs::relative(it->path(), fs::path(m_folder) / src).generic_string()),
                        fs::relative(it->path(), m_folder).generic_string());
    }
    std::vector<std::string> SourceFolders() const {
        std::vector<std::string> s = {"input"};
        s.insert(s.end(), m_libraries.begin(), m_libraries.end());
        return s;
    }

    void CheckPngs() {
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(m_folder, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (!it->is_regular_file()) continue;
            const std::string ext = Lower(it->path().extension().string());
            if (ext == ".jpg") {
                CheckJpeg(it->path());
                continue;
            }
            if (ext != ".png") continue;
            std::vector<uint8_t> b;
            ReadBytes(it->path().string(), b);
            const std::string rel = fs::relative(it->path(), m_folder).generic_string();
            static const uint8_t kSig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
            if (b.size() < 33 || !std::equal(kSig, kSig + 8, b.begin()) ||
                std::string(b.begin() + 12, b.begin() + 16) != "IHDR") {
                m_fail(rel, "png-format", "not a PNG file");
                continue;
            }
            const uint8_t depth = b[24], type = b[25];
            if (depth != 8 || (type != 2 && type != 6))
                m_fail(rel, "png-format",
                       "bit depth " + std::to_string(depth) + ", colour type " + std::to_string(type) +
                           ": only 8-bit RGB or RGBA is drawn (others show as a white square)");
        }
    }

    // The engine's JPEG decoder takes colour pictures only (greyscale and CMYK fail).
    void CheckJpeg(const fs::path& path) {
        std::vector<uint8_t> b;
        ReadBytes(path.string(), b);
        const std::string rel = fs::relative(path, m_folder).generic_string();
        if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8) {
            m_fail(rel, "jpeg-format", "not a JPEG file");
            return;
        }
        for (size_t i = 2; i + 9 < b.size();) {
            if (b[i] != 0xFF) break;
            const uint8_t marker = b[i + 1];
            const size_t length = size_t(b[i + 2]) << 8 | b[i + 3];
            if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
                if (b[i + 9] != 3)
                    m_fail(rel, "jpeg-format",
                           std::to_string(b[i + 9]) + " colour components: only colour (3) is drawn");
                return;
            }
            i += 2 + length;
        }
        m_fail(rel, "jpeg-format", "no frame header");
    }

    TiXmlDocument* Load(const std::string& rel) {
        auto doc = std::make_unique<TiXmlDocument>();
        std::string text;
        if (!ReadText((fs::path(m_folder) / rel).string(), text)) return nullptr;
        doc->Parse(text.c_str());
        if (doc->Error() || !doc->RootElement()) {
            m_fail(rel, "xml",
                   std::string("line ") + std::to_string(doc->ErrorRow()) + ": " + doc->ErrorDesc());
            return nullptr;
        }
        m_docs.push_back(std::move(doc));
        return m_docs.back().get();
    }

    void LoadLibrary(size_t index) {
        const std::string& lib = m_libraries[index];
        const std::string list = lib + "/libraries.xml";
        if (!fs::exists(fs::path(m_folder) / list)) {
            m_fail(list, "library", "missing: the library cannot be mounted");
            return;
        }
        TiXmlDocument* doc = Load(list);
        if (!doc) return;
        for (const TiXmlElement* e = doc->RootElement()->FirstChildElement("library"); e;
             e = e->NextSiblingElement("library")) {
            const char* file = e->Attribute("file");
            const std::string rel = lib + "/" + ContentKey(file ? file : "");
            if (!file || !fs::exists(fs::path(m_folder) / rel)) {
                m_fail(list, "library",
                       std::string("names the definitions file \"") + (file ? file : "") +
                           "\", which is missing");
                continue;
            }
            if (TiXmlDocument* defs = Load(rel)) LoadDefinitions(index, rel, *defs);
        }
        const std::string meta = lib + "/libraries_meta.xml";
        if (fs::exists(fs::path(m_folder) / meta))
            if (TiXmlDocument* metaDoc = Load(meta)) LoadMeta(*metaDoc);
    }

    void LoadDefinitions(size_t index, const std::string& rel, TiXmlDocument& doc) {
        for (const TiXmlElement* d = doc.RootElement()->FirstChildElement("Definition"); d;
             d = d->NextSiblingElement("Definition")) {
            const std::string name = d->Attribute("name") ? d->Attribute("name") : "";
            const std::string type = Lower(d->Attribute("type") ? d->Attribute("type") : "");
            const std::string at = "definition \"" + name + "\": ";
            if (name.empty() || (type != "image" && type != "movie")) {
                m_fail(rel, "definition", at + "needs a name and the type image or movie");
                continue;
            }
            Definition fresh_def;
            fresh_def.library = m_libraries[index];
            fresh_def.order = index;
            fresh_def.file = rel;
            auto [it, fresh] = m_defs.emplace(name, std::move(fresh_def));
            if (!fresh) m_fail(rel, "duplicate-name", at + "also defined in " + it->second.file);
            Definition& def = it->second;
            def.movie = type == "movie";
            if (type == "image") {
                const char* src = d->Attribute("src");
                if (src) m_imageSources[name] = src;
                // An atlas image: its part of the picture ("w h texture-w texture-h x y ...").
                if (const char* bi = d->Attribute("bi")) {
                    Atlas part;
                    float tw = 0, th = 0;
                    if (std::sscanf(bi, "%f %f %f %f %f %f", &part.w, &part.h, &tw, &th, &part.x, &part.y) ==
                        6)
                        m_atlas[name] = part;
                }
                if (!src || !m_files.count(ContentKey(src)))
                    m_fail(rel, "definition",
                           at + "its picture \"" + (src ? src : "") + "\" is not in the pack");
                continue;
            }
            m_movies.push_back({name, d, rel});
            int length = 0, fps = 0;
            d->QueryIntAttribute("length", &length);
            d->QueryIntAttribute("fps", &fps);
            def.length = length;
            if (length < 1 || fps < 1 || fps > 60)
                m_fail(rel, "definition", at + "needs a length of 1 or more and 1 to 60 fps");
            std::map<int, std::string> labels, events;
            for (const TiXmlElement* l = d->FirstChildElement("Label"); l;
                 l = l->NextSiblingElement("Label")) {
                int frame = -1;
                l->QueryIntAttribute("frame", &frame);
                const std::string label = l->Attribute("name") ? l->Attribute("name") : "";
                def.labels.insert(label);
                // A marker is read as the timeline passes it (the finale's wall): nothing waits for it to stop.
                const char* marker = l->Attribute("marker");
                if (!marker || std::string(marker) != "1") labels[frame] = label;
            }
            for (const TiXmlElement* v = d->FirstChildElement("Event"); v;
                 v = v->NextSiblingElement("Event")) {
                int frame = -1;
                v->QueryIntAttribute("frame", &frame);
                events[frame] = v->Attribute("type") ? v->Attribute("type") : "";
            }
            // A label's segment runs to the next label or the end; the code waits for its stop.
            for (auto l = labels.begin(); l != labels.end(); ++l) {
                const auto next = std::next(l);
                const int end = next == labels.end() ? length : next->first;
                bool stops = false;
                for (auto v = events.upper_bound(l->first); v != events.end() && v->first < end; ++v)
                    if (v->second == "stop" || v->second == "gotoAndStop" || v->second == "gotoLabelAndStop")
                        stops = true;
                if (!stops)
                    m_fail(rel, "label-stop",
                           at + "label \"" + l->second + "\" has no stop event after its first frame");
            }
            for (const TiXmlElement* t = d->FirstChildElement("Instance"); t;
                 t = t->NextSiblingElement("Instance")) {
                const std::string track = t->Attribute("instancename") ? t->Attribute("instancename") : "";
                def.trackNames.insert(track);
                if (Lower(t->Attribute("type") ? t->Attribute("type") : "") == "library" &&
                    t->Attribute("definition")) {
                    def.tracks.push_back(t->Attribute("definition"));
                    def.children.emplace(track, t->Attribute("definition"));
                    for (const TiXmlElement* k = t->FirstChildElement("Frame"); k;
                         k = k->NextSiblingElement("Frame")) {
                        int alpha = 0;
                        k->QueryIntAttribute("alpha", &alpha);
                        if (alpha > 0) def.shown.insert(t->Attribute("definition"));
                    }
                }
                if (Lower(t->Attribute("type") ? t->Attribute("type") : "") == "library")
                    m_tracks.push_back({name, track,
                                        t->Attribute("definition") ? t->Attribute("definition") : "", index,
                                        rel});
                if (!t->FirstChildElement("Frame"))
                    m_fail(rel, "definition", at + "track \"" + track + "\" has no key");
                for (const TiXmlElement* k = t->FirstChildElement("Frame"); k;
                     k = k->NextSiblingElement("Frame"))
                    if (!k->Attribute("alpha")) {
                        m_fail(
                            rel, "definition",
                            at + "track \"" + track + "\" has a key without alpha (it would be invisible)");
                        break;
                    }
            }
        }
    }

    // Nuggets of whole definitions (track nuggets do not change what a definition is).
    void LoadMeta(TiXmlDocument& doc) {
        auto text = [](const TiXmlElement* e, const char* a, const char* b) -> std::string {
            const TiXmlElement* x = e ? e->FirstChildElement(a) : nullptr;
            const TiXmlElement* y = x ? x->FirstChildElement(b) : nullptr;
            return y && y->GetText() ? y->GetText() : "";
        };
        for (const TiXmlElement* d = doc.RootElement()->FirstChildElement("Definition"); d;
             d = d->NextSiblingElement("Definition")) {
            const auto it = m_defs.find(d->Attribute("name") ? d->Attribute("name") : "");
            const TiXmlElement* n = d->FirstChildElement("Nuggets");
            if (it == m_defs.end() || !n) continue;
            if (it->second.movieClass.empty())
                it->second.movieClass = text(n, "MovieClass", "MovieClassName");
            const std::string hit = text(n, "HitTestType", "HitTest");
            if (!hit.empty()) it->second.hitTest = Lower(hit);
            for (const TiXmlElement* s = n->FirstChildElement("SoundEffect"); s;
                 s = s->NextSiblingElement("SoundEffect")) {
                const TiXmlElement* ev = s->FirstChildElement("EventName");
                if (ev && ev->GetText() && Lower(ev->GetText()) == "bttn_click") it->second.clickSound = true;
            }
        }
    }

    // ---- contrast ----

    static constexpr int kTintSteps = 8;  // points of the highlight's blink measured

    struct Pose {
        float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
        int alpha = 100;
        bool operator==(const Pose&) const = default;
    };
    struct Layer {
        bool text = false;
        std::string name, definition, words, align, valign;
        uint32_t colour = 0;
        float width = 0, height = 0, regx = 0, regy = 0, size = 0;
        int depth = 0, create = 0, death = 1;
        std::vector<Pose> poses;
        bool Alive(int f) const { return f >= create && f < death && !poses.empty(); }
        const Pose& At(int f) const {
            return poses[static_cast<size_t>(std::clamp(f - create, 0, static_cast<int>(poses.size()) - 1))];
        }
    };

    static double Luminance(uint32_t rgb) {
        auto channel = [](uint32_t v) {
            const double c = double(v & 0xFF) / 255.0;
            return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(rgb >> 16) + 0.7152 * channel(rgb >> 8) + 0.0722 * channel(rgb);
    }
    static double Contrast(uint32_t a, uint32_t b) {
        const double la = Luminance(a), lb = Luminance(b);
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    }

    const ZelvEngine::DecodedImage* Picture(const std::string& definition) {
        const auto src = m_imageSources.find(definition);
        if (src == m_imageSources.end()) return nullptr;
        auto [it, fresh] = m_pictures.emplace(definition, nullptr);
        if (fresh) {
            const auto file = m_files.find(ContentKey(src->second));
            std::vector<uint8_t> bytes;
            auto image = std::make_unique<ZelvEngine::DecodedImage>();
            if (file != m_files.end() && ReadBytes((fs::path(m_folder) / file->second).string(), bytes) &&
                Lower(fs::path(file->second).extension().string()) == ".png" &&
                ZelvEngine::DecodePng(bytes.data(), bytes.size(), {}, *image))
                it->second = std::move(image);
        }
        return it->second.get();
    }

    static std::vector<Layer> Layers(const TiXmlElement& movie) {
        std::vector<Layer> layers;
        for (const TiXmlElement* t = movie.FirstChildElement("Instance"); t;
             t = t->NextSiblingElement("Instance")) {
            Layer l;
            const char* type = t->Attribute("type");
            l.text = type && std::string(type) == "text";
            l.name = t->Attribute("instancename") ? t->Attribute("instancename") : "";
            l.definition = t->Attribute("definition") ? t->Attribute("definition") : "";
            l.words = t->Attribute("text") ? t->Attribute("text") : "";
            l.align = t->Attribute("align") ? t->Attribute("align") : "left";
            l.valign = t->Attribute("valign") ? t->Attribute("valign") : "top";
            t->QueryFloatAttribute("size", &l.size);
            if (const char* c = t->Attribute("color"))
                l.colour = uint32_t(std::strtoul(c, nullptr, 16)) & 0xFFFFFF;
            t->QueryFloatAttribute("width", &l.width);
            t->QueryFloatAttribute("height", &l.height);
            t->QueryFloatAttribute("regx", &l.regx);
            t->QueryFloatAttribute("regy", &l.regy);
            t->QueryIntAttribute("depth", &l.depth);
            t->QueryIntAttribute("create", &l.create);
            t->QueryIntAttribute("death", &l.death);
            for (const TiXmlElement* k = t->FirstChildElement("Frame"); k;
                 k = k->NextSiblingElement("Frame")) {
                Pose p;
                k->QueryIntAttribute("alpha", &p.alpha);
                if (const char* m = k->Attribute("transform"))
                    std::sscanf(m, "%f,%f,%f,%f,%f,%f", &p.a, &p.b, &p.c, &p.d, &p.tx, &p.ty);
                l.poses.push_back(p);
            }
            layers.push_back(std::move(l));
        }
        std::stable_sort(layers.begin(), layers.end(),
                         [](const Layer& x, const Layer& y) { return x.depth < y.depth; });
        return layers;
    }

    // Text over a picture of its own movie is measured on the picture: wherever both stand
    // (nearly) opaque, nine in ten of the picture's pixels under the text's box stand at 4.5:1
    // or more against the text's colour. Text over pictures of other movies, or over whatever
    // lies behind its movie, cannot be measured here; a text right under a copy of itself is
    // its shadow.
    void CheckContrast() {
        for (const MovieElement& m : m_movies) {
            const std::vector<Layer> layers = Layers(*m.element);
            // A button may be highlighted: its pictures blink up to the tint's peak under a
            // caption that keeps its colour, and it must read at every point of the blink.
            const auto def = m_defs.find(m.name);
            const bool tinted = def != m_defs.end() && def->second.movieClass == "CButtonControl";
            for (size_t ti = 0; ti < layers.size(); ++ti) {
                const Layer& t = layers[ti];
                if (!t.text || t.words.empty() || t.width <= 0 || t.height <= 0) continue;
                const bool shadow =
                    std::any_of(layers.begin() + long(ti) + 1, layers.end(), [&](const Layer& o) {
                        return o.text && o.words == t.words && !o.poses.empty() &&
                               std::abs(o.poses[0].tx - t.poses[0].tx) <= 4 &&
                               std::abs(o.poses[0].ty - t.poses[0].ty) <= 4;
                    });
                if (shadow) continue;
                std::string last;
                for (int f = t.create; f < t.death; ++f) {
                    if (t.At(f).alpha < 90) continue;
                    // One measure per distinct scene: the text's pose and those of the pictures.
                    std::string key = std::to_string(f == t.create);
                    struct Under {
                        const Layer* layer;
                        const ZelvEngine::DecodedImage* picture;
                        Atlas part;
                    };
                    std::vector<Under> under;
                    for (size_t i = 0; i < ti; ++i) {
                        const Layer& l = layers[i];
                        if (l.text || !l.Alive(f) || l.At(f).alpha < 90) continue;
                        if (const ZelvEngine::DecodedImage* picture = Picture(l.definition)) {
                            const auto atlas = m_atlas.find(l.definition);
                            Atlas part{0, 0, float(picture->Width()), float(picture->Height())};
                            if (atlas != m_atlas.end()) part = atlas->second;
                            under.push_back({&l, picture, part});
                        }
                    }
                    for (const Under& u : under) {
                        const Pose& p = u.layer->At(f);
                        key += u.layer->name + ":" + std::to_string(p.tx) + "," + std::to_string(p.ty) + "," +
                               std::to_string(p.a);
                    }
                    const Pose& tp = t.At(f);
                    key += std::to_string(tp.tx) + "," + std::to_string(tp.ty);
                    if (under.empty() || key == last) continue;
                    last = key;
                    // Where the glyphs stand in the box: its lines at about 0.55 of the size a
                    // letter and 1.2 a line, placed as the text is aligned.
                    size_t lines = 1, longest = 0, run = 0;
                    for (size_t i = 0; i < t.words.size(); ++i) {
                        if (t.words.compare(i, 2, "\\n") == 0) {
                            ++lines;
                            run = 0;
                            ++i;
                            continue;
                        }
                        longest = std::max(longest, ++run);
                    }
                    const float size = t.size > 0 ? t.size : 20.0f;
                    const float gw = std::min(t.width, 0.55f * size * float(longest));
                    const float gh = std::min(t.height, 1.2f * size * float(lines));
                    const float gx = t.align == "center"  ? (t.width - gw) / 2
                                     : t.align == "right" ? t.width - gw
                                                          : 0;
                    const float gy = t.valign == "center"   ? (t.height - gh) / 2
                                     : t.valign == "bottom" ? t.height - gh
                                                            : 0;
                    std::vector<double> contrasts;
                    int all = 0;
                    for (float v = gy + 1; v < gy + gh; v += 3)
                        for (float u = gx + 1; u < gx + gw; u += 3) {
                            ++all;
                            const float x = tp.a * (u - t.regx) + tp.c * (v - t.regy) + tp.tx;
                            const float y = tp.b * (u - t.regx) + tp.d * (v - t.regy) + tp.ty;
                            for (auto it = under.rbegin(); it != under.rend(); ++it) {
                                const Pose& p = it->layer->At(f);
                                const float det = p.a * p.d - p.b * p.c;
                                if (std::abs(det) < 1e-6f) continue;
                                const float dx = x - p.tx, dy = y - p.ty;
                                const float qx = (p.d * dx - p.c * dy) / det + it->layer->regx;
                                const float qy = (-p.b * dx + p.a * dy) / det + it->layer->regy;
                                if (qx < 0 || qy < 0 || qx >= it->part.w || qy >= it->part.h) continue;
                                const float px = qx + it->part.x, py = qy + it->part.y;
                                const ZelvEngine::DecodedImage& img = *it->picture;
                                if (px >= float(img.Width()) || py >= float(img.Height())) continue;
                                const uint8_t* px4 = img.Row(uint32_t(py)) + size_t(uint32_t(px)) * 4;
                                if (px4[3] < 200) continue;
                                double worstHere = 1e9;
                                for (int step = 0; step <= (tinted ? kTintSteps : 0); ++step) {
                                    uint32_t rgb = 0;
                                    for (int shift : {16, 8, 0}) {
                                        const uint32_t add = (CHightLightAnim::kTintPeak >> shift & 0xFF) *
                                                             uint32_t(step) / kTintSteps;
                                        const uint32_t sum = px4[shift == 16 ? 2 : shift == 8 ? 1 : 0] + add;
                                        rgb |= std::min(sum, 255u) << shift;
                                    }
                                    worstHere = std::min(worstHere, Contrast(t.colour, rgb));
                                }
                                contrasts.push_back(worstHere);
                                break;
                            }
                        }
                    // Mostly over the picture: the rest of the box shows what lies behind the movie.
                    if (all == 0 || contrasts.size() * 10 < size_t(all) * 6) continue;
                    std::sort(contrasts.begin(), contrasts.end());
                    const double worst = contrasts[contrasts.size() / 10];
                    if (worst < 4.5) {
                        char ratio[32];
                        std::snprintf(ratio, sizeof ratio, "%.1f:1", worst);
                        m_fail(m.file, "contrast",
                               "definition \"" + m.name + "\": the text \"" + t.words + "\" stands at " +
                                   ratio + " on the picture behind it at frame " + std::to_string(f) +
                                   (tinted ? " (at the worst point of a highlight's tint)" : "") +
                                   " (4.5:1 is needed to read it)");
                        break;
                    }
                }
            }
        }
    }

    // A text drawn over the board (required.xml's <OverBoard> movies and the movies they show)
    // meets tiles, chips and effects of every colour, none of them in its movie: it brings its
    // own ground, a ring of copies of itself under it (an outline) reaching past it on all four
    // sides, each copy at 4.5:1 against it.
    void CheckBoardText(const TiXmlElement& required) {
        std::vector<std::string> open;
        for (const TiXmlElement* e = required.FirstChildElement("OverBoard"); e;
             e = e->NextSiblingElement("OverBoard"))
            if (e->GetText()) open.push_back(e->GetText());
        std::set<std::string> seen;
        while (!open.empty()) {
            const std::string name = open.back();
            open.pop_back();
            const auto m = std::find_if(m_movies.begin(), m_movies.end(),
                                        [&](const MovieElement& x) { return x.name == name; });
            if (!seen.insert(name).second || m == m_movies.end()) continue;
            const std::vector<Layer> layers = Layers(*m->element);
            // Where a text stands at rest (its last key; the engine gives text tracks no
            // registration point).
            auto origin = [](const Layer& l) {
                return std::pair<float, float>{l.poses.back().tx, l.poses.back().ty};
            };
            for (size_t ti = 0; ti < layers.size(); ++ti) {
                const Layer& t = layers[ti];
                if (!t.text) {
                    if (!t.definition.empty()) open.push_back(t.definition);
                    continue;
                }
                if (t.words.empty() || t.poses.empty()) continue;
                const auto [x, y] = origin(t);
                const float reach = std::max(1.5f, (t.size > 0 ? t.size : 20.0f) / 24.0f);
                auto copy = [&](const Layer& o) {
                    if (!o.text || o.words != t.words || o.poses.empty()) return false;
                    const auto [ox, oy] = origin(o);
                    return std::abs(ox - x) <= t.size / 4 + 1 && std::abs(oy - y) <= t.size / 4 + 1;
                };
                // A copy above it is its fill: this one is part of that one's ring.
                if (std::any_of(layers.begin() + long(ti) + 1, layers.end(), copy)) continue;
                bool left = false, right = false, up = false, down = false;
                double worst = 21;
                for (size_t i = 0; i < ti; ++i) {
                    if (!copy(layers[i])) continue;
                    const auto [ox, oy] = origin(layers[i]);
                    left = left || ox <= x - reach;
                    right = right || ox >= x + reach;
                    up = up || oy <= y - reach;
                    down = down || oy >= y + reach;
                    worst = std::min(worst, Contrast(t.colour, layers[i].colour));
                }
                const std::string at =
                    "definition \"" + name + "\": the text \"" + t.words + "\" is drawn over the board";
                if (!(left && right && up && down))
                    m_fail(
                        m->file, "contrast",
                        at +
                            " without an outline on every side (copies of itself under it) to read on any tile");
                else if (worst < 4.5) {
                    char ratio[32];
                    std::snprintf(ratio, sizeof ratio, "%.1f:1", worst);
                    m_fail(m->file, "contrast",
                           at + " with an outline at " + ratio + " against it (4.5:1 is needed to read it)");
                }
            }
        }
    }

    // What the game's code needs of some definitions beyond their format.
    void CheckShapes() {
        for (const auto& [name, d] : m_defs) {
            if (d.movieClass == "CButtonControl") {
                for (const char* label : {"over", "down", "leave", "disabled"})
                    if (!d.labels.count(label))
                        m_fail(d.file, "button", "button \"" + name + "\" has no label \"" + label + "\"");
                // The engine would play a second click over the control's own.
                if (d.clickSound)
                    m_fail(d.file, "button", "button \"" + name + "\" has a bttn_click sound nugget");
            }
        }
        const auto fade = m_defs.find("DarkFade");
        // The fade forces its own class; the dialog's cover of the same name must stay plain.
        if (fade != m_defs.end() && !fade->second.movieClass.empty())
            m_fail(fade->second.file, "class",
                   "\"DarkFade\" must have no class (it has " + fade->second.movieClass + ")");
        const auto cursor = m_defs.find("custom_cursor");
        if (cursor != m_defs.end())
            for (const std::string& track : cursor->second.tracks) {
                const auto img = m_defs.find(track);
                if (img != m_defs.end() && !img->second.movie && img->second.hitTest != "none")
                    m_fail(img->second.file, "cursor",
                           "the cursor's image \"" + track +
                               "\" must not be hit (HitTestType None), or it is the first hit everywhere");
            }
    }

    void CheckReferences() {
        for (const Track& t : m_tracks) {
            const auto it = m_defs.find(t.definition);
            if (it == m_defs.end() || it->second.order > t.order)
                m_fail(t.file, "reference",
                       "definition \"" + t.movie + "\", track \"" + t.track + "\": \"" + t.definition +
                           "\" is not defined in this library or one mounted before it");
        }
    }

    void CheckAudio() {
        const std::string rel = "input/audio/audio.xml";
        std::string real;
        for (const char* c : {"input/Audio/Audio.xml", "input/audio/audio.xml"})
            if (fs::exists(fs::path(m_folder) / c)) real = c;
        if (real.empty()) {
            m_fail("input/Audio/Audio.xml", "audio", "missing: the game would stay silent");
            return;
        }
        TiXmlDocument* doc = Load(real);
        if (!doc) return;
        std::set<std::string> classes = {"default"}, names;
        for (const TiXmlElement* c = doc->RootElement()->FirstChildElement("ClassDef"); c;
             c = c->NextSiblingElement("ClassDef"))
            classes.insert(c->Attribute("name") ? c->Attribute("name") : "");
        for (const TiXmlElement* s = doc->RootElement()->FirstChildElement("Sound"); s;
             s = s->NextSiblingElement("Sound")) {
            const std::string name = s->Attribute("name") ? s->Attribute("name") : "";
            m_sounds.insert(name);
            if (!names.insert(name).second)
                m_fail(real, "audio",
                       "sound \"" + name + "\" declared twice (the engine stops reading there)");
            const char* cls = s->Attribute("class");
            if (cls && !classes.count(cls))
                m_fail(real, "audio", "sound \"" + name + "\" is in the undeclared class \"" + cls + "\"");
            const char* src = s->Attribute("source");
            if (!src || !m_files.count(ContentKey(src)))
                m_fail(real, "audio",
                       "sound \"" + name + "\": its file \"" + (src ? src : "") + "\" is not in the pack");
        }
    }

    void CheckTablesOnDisk() {
        std::vector<uint8_t> gb, lb;
        GameDataTables g;
        LevelDataTables l;
        const bool haveGame = ReadBytes((fs::path(m_folder) / kGameFile).string(), gb);
        const bool haveLevel = ReadBytes((fs::path(m_folder) / kLevelFile).string(), lb);
        if (!haveGame) m_fail(kGameFile, "tables", "missing");
        if (!haveLevel) m_fail(kLevelFile, "tables", "missing");
        QZ::CMemoryInputStream gin(gb.data(), gb.size()), lin(lb.data(), lb.size());
        if (haveGame && !ReadGameData(gin, g)) m_fail(kGameFile, "tables", "cut or damaged");
        if (haveLevel && !ReadLevelData(lin, l)) m_fail(kLevelFile, "tables", "cut or damaged");
        if (haveGame && haveLevel) CheckTables(g, l, m_fail.out);
        if (haveGame) CheckHintMovies(g);
        if (haveGame) CheckAnimalPictures(g);
        if (!haveLevel) return;
        // Movies the tables name must be definitions.
        auto need = [&](const ZelvEngine::WString& w, const std::string& what) {
            const std::string n = WideToNarrow(w);
            if (!n.empty() && !m_defs.count(n))
                m_fail(kLevelFile, "data-name",
                       what + " names the movie \"" + n + "\", which no library defines");
        };
        for (size_t i = 0; i < l.tileDefs.size(); ++i) {
            need(l.tileDefs[i].movieName, "tile " + std::to_string(i));
            need(l.tileDefs[i].thirdName, "tile " + std::to_string(i) + "'s break effect");
        }
        for (size_t i = 0; i < l.chipDefs.size(); ++i)
            need(l.chipDefs[i].movieName, "chip " + std::to_string(i));
        // The hover steps a chip's frame modulo its frame count; a surviving tile shows its next frame.
        auto frames = [&](const ZelvEngine::WString& w, int least, const std::string& what) {
            const auto it = m_defs.find(WideToNarrow(w));
            if (it != m_defs.end() && it->second.movie && it->second.length < least)
                m_fail(it->second.file, "frames",
                       what + "'s movie \"" + it->first + "\" needs " + std::to_string(least) +
                           " frames or more");
        };
        for (size_t i = 1; i < l.chipDefs.size(); ++i)
            frames(l.chipDefs[i].movieName, 2, "chip " + std::to_string(i));
        for (size_t i = 1; i < l.tileDefs.size(); ++i)
            frames(l.tileDefs[i].movieName, std::max(1, int(l.tileDefs[i].strength)),
                   "tile " + std::to_string(i));
        for (size_t i = 0; i < l.gameObjectDefs.size(); ++i)
            need(l.gameObjectDefs[i].movieName, "game object " + std::to_string(i));
        for (size_t i = 0; i < l.backgroundObjects.size(); ++i)
            need(l.backgroundObjects[i].movieName, "background " + std::to_string(i));
    }

    // Every hint that can come up (enabled, the farewell, or the next of one that can) is a
    // movie of its name with "show" and "hide": without it the screen or the board would wait
    // under the hint's pause for ever. The island's pointers at an upgrade are answered by the
    // button they point at; an OK of their own would close them and leave the island paused.
    void CheckHintMovies(const GameDataTables& g) {
        std::set<size_t> shown;
        std::vector<size_t> open;
        for (size_t i = 0; i < g.hints.size(); ++i)
            if (g.hints[i].enabled || i + 1 == g.hints.size()) open.push_back(i);
        while (!open.empty()) {
            const size_t i = open.back();
            open.pop_back();
            if (!shown.insert(i).second) continue;
            if (g.hints[i].next >= 0 && size_t(g.hints[i].next) < g.hints.size())
                open.push_back(size_t(g.hints[i].next));
        }
        for (const size_t i : shown) {
            const std::string name = WideToNarrow(g.hints[i].name);
            const std::string at = "hint " + std::to_string(i) + " (" + name + "): ";
            const auto it = m_defs.find(name);
            if (it == m_defs.end() || !it->second.movie) {
                m_fail(kGameFile, "hint-movie", at + "no library defines its movie");
                continue;
            }
            for (const char* label : {"show", "hide"})
                if (!it->second.labels.count(label))
                    m_fail(it->second.file, "hint-movie", at + "its movie has no label \"" + label + "\"");
            if ((name == "tutorial10" || name == "tutorial33" || name == "tutorial34") &&
                it->second.trackNames.count("Ok"))
                m_fail(it->second.file, "hint-movie",
                       at + "points at an upgrade button, so it must have no \"Ok\"");
        }
    }

    // An animal's picture that reaches its own edge shows the animal cut off there, wherever
    // it stands. The animals are found where the game finds them: the child named after each
    // animal in its habitat's scene ("back_1".."back_5", 15 animals each), and every picture
    // that child's definition draws; none may have a visible pixel on its outer rows or columns.
    void CheckAnimalPictures(const GameDataTables& g) {
        constexpr uint8_t kVisible = 32;  // alpha: an eighth covered
        std::set<std::string> checked;
        for (size_t i = 0; i < g.animals.size(); ++i) {
            const std::string animal = WideToNarrow(g.animals[i].name);
            const std::string scene = "back_" + std::to_string(i / 15 + 1);
            const auto movie = std::find_if(m_movies.begin(), m_movies.end(),
                                            [&](const MovieElement& m) { return m.name == scene; });
            if (movie == m_movies.end()) continue;
            std::vector<std::string> open;
            for (const TiXmlElement* t = movie->element->FirstChildElement("Instance"); t;
                 t = t->NextSiblingElement("Instance"))
                if (t->Attribute("instancename") && animal == t->Attribute("instancename") &&
                    t->Attribute("definition"))
                    open.push_back(t->Attribute("definition"));
            std::set<std::string> seen;
            while (!open.empty()) {
                const std::string def = open.back();
                open.pop_back();
                if (!seen.insert(def).second) continue;
                const auto d = m_defs.find(def);
                if (d == m_defs.end()) continue;
                if (d->second.movie) {
                    open.insert(open.end(), d->second.tracks.begin(), d->second.tracks.end());
                    continue;
                }
                const ZelvEngine::DecodedImage* picture = Picture(def);
                if (!picture || !checked.insert(def).second) continue;
                Atlas part{0, 0, float(picture->Width()), float(picture->Height())};
                if (const auto atlas = m_atlas.find(def); atlas != m_atlas.end()) part = atlas->second;
                const uint32_t x0 = uint32_t(part.x), y0 = uint32_t(part.y);
                const uint32_t x1 = std::min(uint32_t(part.x + part.w), picture->Width());
                const uint32_t y1 = std::min(uint32_t(part.y + part.h), picture->Height());
                if (x1 <= x0 || y1 <= y0) continue;
                const auto alpha = [&](uint32_t x, uint32_t y) { return picture->Row(y)[size_t(x) * 4 + 3]; };
                std::vector<std::string> cut;
                const auto edge = [&](const char* side, uint32_t ax, uint32_t ay, uint32_t bx, uint32_t by) {
                    for (uint32_t y = ay; y <= by; ++y)
                        for (uint32_t x = ax; x <= bx; ++x)
                            if (alpha(x, y) >= kVisible) {
                                cut.push_back(side);
                                return;
                            }
                };
                edge("top", x0, y0, x1 - 1, y0);
                edge("bottom", x0, y1 - 1, x1 - 1, y1 - 1);
                edge("left", x0, y0, x0, y1 - 1);
                edge("right", x1 - 1, y0, x1 - 1, y1 - 1);
                if (cut.empty()) continue;
                std::string sides;
                for (const std::string& c : cut) sides += (sides.empty() ? "" : ", ") + c;
                const auto file = m_files.find(ContentKey(m_imageSources[def]));
                m_fail(file != m_files.end() ? file->second : d->second.file, "animal-edge",
                       "the animal \"" + animal + "\" (picture \"" + def + "\") is drawn to the " + sides +
                           " edge of its picture, which cuts it off there");
            }
        }
    }

    // The island's location map: one byte per pixel, 1024 columns of 768, values 0..6; the
    // castle (6) must be there, since the last scene opens behind it.
    void CheckMap() {
        const std::string rel = "input/map.dat";
        std::vector<uint8_t> map;
        if (!ReadBytes((fs::path(m_folder) / rel).string(), map)) return;  // optional before the island works
        if (map.size() != 1024u * 768u) {
            m_fail(rel, "map", "holds " + std::to_string(map.size()) + " bytes, not 1024 x 768");
            return;
        }
        bool seen[256] = {};
        for (uint8_t b : map) seen[b] = true;
        for (int v = 7; v < 256; ++v)
            if (seen[v]) {
                m_fail(rel, "map", "holds the location " + std::to_string(v) + " (only 0..6 exist)");
                break;
            }
        for (int v = 1; v <= 6; ++v)
            if (!seen[v]) m_fail(rel, "map", "location " + std::to_string(v) + " has no pixel");
    }

    // The story: every block 1..13 holds a line somebody says (a block of stage directions
    // alone would end while its screen fades in, and the screen would stay); block numbers in
    // plain decimal; faces and items that exist; "|id" texts that the string table has.
    void CheckDialogs() {
        const std::string rel = "input/texts/Dialogs.xml";
        if (!fs::exists(fs::path(m_folder) / rel)) return;
        TiXmlDocument* doc = Load(rel);
        if (!doc) return;
        std::set<long> table;
        if (fs::exists(fs::path(m_folder) / "input/StringTable.xml"))
            if (TiXmlDocument* st = Load("input/StringTable.xml"))
                for (const TiXmlElement* e = st->RootElement()->FirstChildElement("Entry"); e;
                     e = e->NextSiblingElement("Entry"))
                    if (e->Attribute("id")) table.insert(std::strtol(e->Attribute("id"), nullptr, 0));
        const TiXmlElement* list = doc->RootElement()->FirstChildElement("ADialog");
        std::set<long> spoken;
        for (const TiXmlElement* d = list ? list->FirstChildElement("Dialog") : nullptr; d;
             d = d->NextSiblingElement("Dialog")) {
            const std::string block = d->Attribute("BlockId") ? d->Attribute("BlockId") : "";
            if (block.empty() || block != std::to_string(std::strtol(block.c_str(), nullptr, 10)))
                m_fail(rel, "dialogs", "block id \"" + block + "\" is not a plain decimal number");
            bool says = false;
            for (const char* a : {"Anim1", "Anim2"})
                if (const char* face = d->Attribute(a); face && *face) {
                    says = true;
                    if (!m_defs.count(face))
                        m_fail(rel, "dialogs", std::string("face \"") + face + "\" is defined nowhere");
                }
            if (says) spoken.insert(std::strtol(block.c_str(), nullptr, 10));
            if (const char* icon = d->Attribute("IconName");
                icon && std::string(icon) != "HideIcon" && !m_defs.count(icon))
                m_fail(rel, "dialogs", std::string("item \"") + icon + "\" is defined nowhere");
            for (const char* a : {"Text1", "Text2"})
                if (const char* text = d->Attribute(a);
                    text && text[0] == '|' && !table.count(std::strtol(text + 1, nullptr, 10)))
                    m_fail(rel, "dialogs", std::string("text \"") + text + "\" is not in the string table");
        }
        for (long b = 1; b <= 13; ++b)
            if (!spoken.count(b))
                m_fail(rel, "dialogs", "block " + std::to_string(b) + " has no line that a face says");
    }

    void CheckRequired(const std::string& requiredXml) {
        TiXmlDocument doc;
        doc.Parse(requiredXml.c_str());
        if (doc.Error() || !doc.RootElement()) {
            m_fail("required.xml", "xml", doc.ErrorDesc());
            return;
        }
        for (const TiXmlElement* e = doc.RootElement()->FirstChildElement("File"); e;
             e = e->NextSiblingElement("File")) {
            const std::string name = e->GetText() ? e->GetText() : "";
            const char* optional = e->Attribute("optional");
            const char* forever = e->Attribute("emitsForever");
            CheckReadFile(name, optional && std::string(optional) == "1",
                          forever && std::string(forever) == "1", "required.xml");
        }
        for (const TiXmlElement* e = doc.RootElement()->FirstChildElement("Sound"); e;
             e = e->NextSiblingElement("Sound")) {
            const std::string name = e->GetText() ? e->GetText() : "";
            if (!m_sounds.count(name))
                m_fail("required.xml", "sound",
                       "\"" + name + "\" is played by the game but Audio.xml does not declare it");
        }
        for (const TiXmlElement* e = doc.RootElement()->FirstChildElement("Effect"); e;
             e = e->NextSiblingElement("Effect"))
            CheckEffect(e->GetText() ? e->GetText() : "");
        for (const TiXmlElement* e = doc.RootElement()->FirstChildElement("Name"); e;
             e = e->NextSiblingElement("Name")) {
            const std::string name = e->GetText() ? e->GetText() : "";
            const char* lib = e->Attribute("library");
            const auto it = m_defs.find(name);
            if (it == m_defs.end())
                m_fail("required.xml", "required-name",
                       "\"" + name + "\" is looked up by the game but defined nowhere");
            else if (lib && it->second.library != lib)
                m_fail(it->second.file, "required-name",
                       "\"" + name + "\" must be in the library \"" + lib + "\"");
            else if (const char* cls = e->Attribute("class"); cls && it->second.movieClass != cls)
                m_fail(it->second.file, "class",
                       "\"" + name + "\" needs the class " + cls + ", not \"" + it->second.movieClass + "\"");
        }
        CheckResourcePictures(*doc.RootElement());
        CheckBoardText(*doc.RootElement());
    }

    // A file the game opens by its path (through every mounted source, case aside): it must be
    // there and read as the game reads it. A missing optional file is fine; a broken one is not.
    // `from`: the file that names it.
    void CheckReadFile(const std::string& name, bool optional, bool emitsForever, const std::string& from) {
        const auto it = m_files.find(ContentKey(name));
        if (it == m_files.end()) {
            if (!optional)
                m_fail(from, "file", "\"" + name + "\" is opened by the game but is not in the pack");
            return;
        }
        if (!m_readChecked.insert(it->first).second) return;
        const std::string& rel = it->second;
        std::vector<uint8_t> b;
        if (!ReadBytes((fs::path(m_folder) / rel).string(), b)) {
            m_fail(rel, "file", "cannot be read");
            return;
        }
        const std::string ext = Lower(fs::path(rel).extension().string());
        ZelvEngine::DecodedImage image;
        if (ext == ".png" && !ZelvEngine::DecodePng(b.data(), b.size(), {}, image))
            m_fail(rel, "file",
                   "the engine's PNG decoder refuses it (damaged, cut, or not 8-bit RGB or RGBA)");
        else if (ext == ".jpg" && !ZelvEngine::DecodeJpeg(b.data(), b.size(), {}, image))
            m_fail(rel, "file",
                   "the engine's JPEG decoder refuses it (damaged, cut, or not a colour picture)");
        else if (ext == ".fgp")
            CheckFgp(rel, b, emitsForever);
        else if (ext == ".md5mesh")
            CheckMesh(rel, b);
    }

    // An engine particle effect the game creates by name: effects\<name>.xml, whose root holds
    // the ParticleEffect (an effect the engine cannot load creates nothing, silently).
    void CheckEffect(const std::string& name) {
        const auto it = m_files.find(ContentKey("effects\\" + name + ".xml"));
        if (it == m_files.end()) {
            m_fail(
                "required.xml", "effect",
                "\"" + name + "\" is created by the game but effects\\" + name + ".xml is not in the pack");
            return;
        }
        TiXmlDocument* doc = Load(it->second);
        if (doc && !doc->RootElement()->FirstChildElement("ParticleEffect"))
            m_fail(it->second, "effect", "its root holds no ParticleEffect");
    }

    // A particle file is exactly its block and the lists the block counts, with sound values.
    void CheckFgp(const std::string& rel, const std::vector<uint8_t>& b, bool emitsForever) {
        QZ::HGENS::FgpFile f;
        if (!QZ::HGENS::ReadFgp(b.data(), b.size(), f)) {
            m_fail(rel, "file", "shorter than the particle file's parameter block");
            return;
        }
        const size_t size = QZ::HGENS::kFgpParamsSize +
                            sizeof(QZ::HGENS::FgpSegment) * (f.emitters.size() + f.deflectors.size()) +
                            sizeof(QZ::HGENS::FgpVelocityKey) * f.keys.size();
        if (size != b.size()) {
            m_fail(
                rel, "file",
                "holds " + std::to_string(b.size()) + " bytes, but its counts make " + std::to_string(size));
            return;
        }
        if (const std::string problem = content::FgpProblem(f, emitsForever); !problem.empty())
            m_fail(rel, "file", problem);
    }

    // A piece mesh names its picture in its shader line; that picture is read by file name too.
    void CheckMesh(const std::string& rel, const std::vector<uint8_t>& b) {
        const std::string text(b.begin(), b.end());
        const size_t at = text.find("shader \"");
        const size_t end = at == std::string::npos ? at : text.find('"', at + 8);
        if (end == std::string::npos || end == at + 8) {
            m_fail(rel, "file", "the mesh names no picture in a shader line");
            return;
        }
        CheckReadFile(text.substr(at + 8, end - at - 8), false, false, rel);
    }

    // ---- one picture per resource ----

    // The image definitions a definition shows: itself when it is an image, else what its
    // tracks that are seen (a key above alpha 0) show, all the way down.
    const std::set<std::string>& PicturesOf(const std::string& name) {
        static const std::set<std::string> kNone;
        const auto known = m_pictureSets.find(name);
        if (known != m_pictureSets.end()) return known->second;
        std::set<std::string>& out = m_pictureSets[name];  // empty while it is walked: no cycles
        const auto it = m_defs.find(name);
        if (it == m_defs.end()) return kNone;
        if (!it->second.movie) {
            out.insert(name);
            return out;
        }
        std::set<std::string> all;
        for (const std::string& shown : it->second.shown) {
            const std::set<std::string>& below = PicturesOf(shown);
            all.insert(below.begin(), below.end());
        }
        return m_pictureSets[name] = std::move(all);
    }

    // The definition at a path of track names below a definition ("GameScreen.TopPanel.res1"),
    // or "" when a step is missing.
    std::string DefinitionAt(const std::string& path) {
        std::string def;
        size_t from = 0;
        while (from <= path.size()) {
            const size_t dot = std::min(path.find('.', from), path.size());
            const std::string step = path.substr(from, dot - from);
            if (def.empty()) {
                def = m_defs.count(step) ? step : "";
            } else {
                const auto it = m_defs.find(def);
                if (it == m_defs.end()) return {};
                const auto child = it->second.children.find(step);
                def = child == it->second.children.end() ? "" : child->second;
            }
            if (def.empty()) return {};
            from = dot + 1;
        }
        return def;
    }

    // A resource has one picture wherever a player meets it: required.xml names the places
    // that show resource n (<ResourcePicture resource="n">path</ResourcePicture>), the first
    // of which names its picture; every other place, and every chip of the tables that pays
    // the resource (and so every chip a level deals or places), shows that picture and no
    // other resource's; a chip that pays nothing shows none.
    void CheckResourcePictures(const TiXmlElement& required) {
        std::map<int, std::vector<std::string>> places;
        for (const TiXmlElement* e = required.FirstChildElement("ResourcePicture"); e;
             e = e->NextSiblingElement("ResourcePicture")) {
            int resource = 0;
            e->QueryIntAttribute("resource", &resource);
            places[resource].push_back(e->GetText() ? e->GetText() : "");
        }
        if (places.empty()) return;
        const std::string rule = "resource-picture";
        std::map<int, std::string> picture;  // resource (1..) -> its picture
        for (const auto& [resource, paths] : places) {
            const std::string at = "resource " + std::to_string(resource) + ": ";
            const std::string def = DefinitionAt(paths.front());
            const std::set<std::string>& shown = PicturesOf(def);
            if (shown.size() != 1) {
                m_fail("required.xml", rule,
                       at + "\"" + paths.front() + "\" must show one picture, the resource's own (it shows " +
                           std::to_string(shown.size()) + ")");
                continue;
            }
            for (const auto& [other, its] : picture)
                if (its == *shown.begin())
                    m_fail("required.xml", rule,
                           at + "shows the picture \"" + its + "\" of resource " + std::to_string(other));
            picture[resource] = *shown.begin();
        }
        // What a definition shows of the resources' pictures, against what it should show.
        auto expect = [&](const std::string& def, int resource, const std::string& what) {
            const auto it = m_defs.find(def);
            const std::set<std::string>& shown = PicturesOf(def);
            for (const auto& [other, its] : picture) {
                const bool shows = shown.count(its) > 0;
                if (shows == (other == resource)) continue;
                m_fail(it == m_defs.end() ? "required.xml" : it->second.file, rule,
                       what +
                           (shows ? " shows the picture of resource " + std::to_string(other)
                                  : " lacks the picture of resource " + std::to_string(other)) +
                           " (\"" + its + "\")");
            }
        };
        for (const auto& [resource, paths] : places)
            for (size_t i = 1; i < paths.size(); ++i) {
                const std::string def = DefinitionAt(paths[i]);
                if (def.empty())
                    m_fail("required.xml", rule, "\"" + paths[i] + "\" is no definition's track");
                else
                    expect(def, resource, "\"" + paths[i] + "\"");
            }
        std::vector<uint8_t> bytes;
        LevelDataTables level;
        if (!ReadBytes((fs::path(m_folder) / kLevelFile).string(), bytes)) return;
        QZ::CMemoryInputStream in(bytes.data(), bytes.size());
        if (!ReadLevelData(in, level)) return;  // the tables' rule says so
        for (size_t i = 1; i < level.chipDefs.size(); ++i) {
            const ObjectDef& chip = level.chipDefs[i];
            const std::string movie = WideToNarrow(chip.movieName);
            if (movie.empty() || !m_defs.count(movie)) continue;
            const int resource = chip.amount > 0 ? int(chip.kind) + 1 : 0;
            expect(movie, resource,
                   "chip " + std::to_string(i) + " (\"" + movie + "\", paying " +
                       (resource ? "resource " + std::to_string(resource) : std::string("nothing")) + ")");
        }
    }

    struct Track {
        std::string movie, track, definition;
        size_t order;
        std::string file;
    };

    std::string m_folder;
    std::vector<std::string> m_libraries;
    Sink m_fail;
    std::map<std::string, std::string> m_files;  // content key -> path in the stage folder
    std::set<std::string> m_sounds;              // declared in Audio.xml (the game matches names exactly)
    std::set<std::string> m_readChecked;
    std::map<std::string, Definition> m_defs;
    std::vector<Track> m_tracks;
    struct MovieElement {
        std::string name;
        const TiXmlElement* element;
        std::string file;
    };
    std::vector<MovieElement> m_movies;
    std::map<std::string, std::string> m_imageSources;  // image definition -> its picture
    struct Atlas {
        float x = 0, y = 0, w = 0, h = 0;
    };
    std::map<std::string, Atlas> m_atlas;  // image definition -> its part of the picture
    std::map<std::string, std::unique_ptr<ZelvEngine::DecodedImage>> m_pictures;
    std::map<std::string, std::set<std::string>> m_pictureSets;  // definition -> the images it shows
    std::vector<std::unique_ptr<TiXmlDocument>> m_docs;
};

}  // namespace

void CheckTables(const GameDataTables& game, const LevelDataTables& level, std::vector<Finding>& out) {
    const Sink fail{out};
    CheckLevels(level, fail);
    CheckObjects(level, game, fail);
    CheckFeatures(level, game, fail);
    CheckGame(game, fail);
}

std::vector<Finding> CheckPack(const std::string& folder, const std::vector<std::string>& libraries,
                               const std::string& requiredXml) {
    std::vector<Finding> out;
    PackChecker(folder, libraries, out).Run(requiredXml);
    return out;
}

}  // namespace content
