// The levels' rules: names, layouts, time limits, map pieces, and the features on the board
// (bonuses, locks, vines) a level cannot be won or played through without.

#include "tools/lib/CheckerRules.h"

#include <algorithm>

namespace content::checker {
namespace {

constexpr float kSecondsPerRingHit = 2.0f;  // the least time a level allows per hit on its rings

std::string Where(uint32_t c, uint32_t r) {
    return " at column " + std::to_string(c) + ", row " + std::to_string(r);
}

void CheckLevelNames(const LevelDataTables& t, const Sink& fail) {
    const std::string f = kLevelFile;
    if (t.levels.empty()) fail(f, "levels", "no levels");
    for (size_t n = 1; n <= t.levels.size(); ++n)
        if (!t.FindLevel("Stage1_" + std::to_string(n)))
            fail(f, "levels",
                 "the level names are not Stage1_1 to Stage1_" + std::to_string(t.levels.size()) +
                     ": Stage1_" + std::to_string(n) + " is missing");
    if (!t.levelOverrideText.empty())
        fail(f, "levels", "a level-override text would start every run in a level");
}

// The board's shape, its cells and its goals; false when the layout is not the board's size
// (nothing else of the level can be read then).
bool CheckLevelShape(const LevelDataTables& t, const std::string& name, const LevelDef& l, const Sink& fail) {
    const std::string f = kLevelFile;
    const std::string at = "level " + name + ": ";
    if (l.layout.size() != size_t(l.rows) * l.columns) {
        fail(f, "levels", at + "the layout does not hold rows x columns cells");
        return false;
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
        fail(f, "levels",
             at + "the first level's time limit must lie in 71..85 s (its floor glow lasts limit - 70 s)");
    return true;
}

// The breakable cells around a level's map pieces, which free them.
using Cells = std::set<std::pair<uint32_t, uint32_t>>;

// A map piece lies on the playable board, on a floor, with no breakable tile under its other
// cells and one or more on its ring (added to `ring`).
void CheckMapPiece(const LevelDef& l, const PlacementDef& p, const std::string& at, const Sink& fail,
                   Cells& ring) {
    const std::string f = kLevelFile;
    const uint32_t c0 = p.position.first, r0 = p.position.second;
    const uint32_t w = p.extraPair.first, h = p.extraPair.second;
    const std::string piece =
        at + "map piece at column " + std::to_string(c0) + ", row " + std::to_string(r0);
    if (w < 1 || h < 1 || c0 + w > l.columns - 1 || r0 + h > l.rows - 1) {
        fail(f, "map-piece", piece + " lies outside the playable board");
        return;
    }
    if (l.GetCell(c0, r0).tileKind == 0) fail(f, "map-piece", piece + " sits on a hole");
    bool ringed = false;
    for (int64_t r = int64_t(r0) - 1; r <= int64_t(r0 + h); ++r)
        for (int64_t c = int64_t(c0) - 1; c <= int64_t(c0 + w); ++c) {
            if (r < 0 || c < 0) continue;
            const bool inside = r >= r0 && r < r0 + h && c >= c0 && c < c0 + w;
            const uint16_t kind = l.GetCell(uint32_t(c), uint32_t(r)).tileKind;
            if (!inside && kind >= 2) {
                ringed = true;
                ring.insert({uint32_t(c), uint32_t(r)});
            }
            if (inside && !(r == r0 && c == c0) && kind >= 2)
                fail(f, "map-piece", piece + " covers a breakable tile that can never be hit");
        }
    if (!ringed) fail(f, "map-piece", piece + " has no breakable tile on its ring and can never be freed");
}

// Every ring tile must break before its piece shows, one hit per point of strength. A
// player's move, choosing it included, takes about two seconds, and one that breaks more
// than a single ring tile is luck, not a plan: a limit below that per hit is lost on time.
void CheckRingTime(const LevelDataTables& t, const LevelDef& l, const Cells& ring, const std::string& at,
                   const Sink& fail) {
    uint32_t hits = 0;
    for (const auto& [c, r] : ring) {
        const ObjectDef* tile = t.GetTileDef(int32_t(l.GetCell(c, r).tileKind));
        hits += std::max(1u, tile ? uint32_t(tile->strength) : 1u);
    }
    if (l.timeLimit > 0 && l.timeLimit < float(hits) * kSecondsPerRingHit)
        fail(kLevelFile, "time-limit",
             at + "a time limit of " + std::to_string(int(l.timeLimit)) + " s is below " +
                 std::to_string(int(kSecondsPerRingHit)) + " s for each of the " + std::to_string(hits) +
                 " hits its pieces' rings need");
}

void CheckPlacements(const LevelDataTables& t, const std::string& name, const LevelDef& l, const Sink& fail) {
    const std::string f = kLevelFile;
    const std::string at = "level " + name + ": ";
    uint32_t pieces = 0;
    Cells ring;  // breakable ring cells of every piece
    for (const PlacementDef& p : l.placements) {
        if (p.definitionIndex >= t.gameObjectDefs.size()) {
            fail(f, "levels",
                 at + "placement of game object " + std::to_string(p.definitionIndex) +
                     ", which is not in the table");
            continue;
        }
        if (!HasAttribute(t.GetGameObjectDef(int32_t(p.definitionIndex)), 1)) continue;
        ++pieces;
        CheckMapPiece(l, p, at, fail, ring);
    }
    CheckRingTime(t, l, ring, at, fail);
    if (pieces == 0) fail(f, "map-piece", at + "no map piece: the level cannot be won");
    if (pieces > 6) fail(f, "map-piece", at + "more than 6 map pieces (the panel has 6 places)");
}

// ------------------------------------------------------------------ features

void CheckKeyItemObjects(const LevelDataTables& t, const Sink& fail) {
    for (size_t i = 0; i < t.gameObjectDefs.size(); ++i) {
        const ObjectDef& d = t.gameObjectDefs[i];
        if (!HasAttribute(&d, 6) || d.bonusItemId != 13) continue;
        if (!HasAttribute(&d, 10) || d.kind > 3)
            fail(kLevelFile, "features",
                 "key-item bonus object " + std::to_string(i) +
                     " needs attribute 10 (its panel slot) and a key kind 0..3");
    }
}

bool HasBonusTiles(const LevelDataTables& t, const LevelDef& l) {
    return std::any_of(l.layout.begin(), l.layout.end(), [&](const LayoutCell& cell) {
        const ObjectDef* d = t.GetTileDef(cell.tileKind);
        return d && (d->bonusKind == 1 || d->bonusKind == 3);
    });
}

// One level's bonuses, locks and vines.
class LevelFeatures {
public:
    LevelFeatures(const LevelDataTables& t, const GameDataTables& g, const std::string& name,
                  const LevelDef& l, const Sink& fail)
        : m_t(t), m_g(g), m_l(l), m_at("level " + name + ": "), m_fail(fail) {
        for (const PlacementDef& p : l.placements) {
            const ObjectDef* d = t.GetGameObjectDef(int32_t(p.definitionIndex));
            const Rect rect{p.position.first, p.position.second, std::max(1u, p.extraPair.first),
                            std::max(1u, p.extraPair.second)};
            if (HasAttribute(d, 11)) m_locks.push_back({rect, d});
            if (HasAttribute(d, 1)) m_pieces.push_back(rect);
        }
    }

    void Check() {
        const std::set<uint32_t> keys = CheckBonusesAndVines();
        const std::vector<bool> opens = OpenLocks(keys);
        for (size_t i = 0; i < m_locks.size(); ++i)
            if (!opens[i])
                Fail("no key of its kind opens the lock" + Where(m_locks[i].rect.c, m_locks[i].rect.r) +
                     " (a key item outside every lock, or a key chip above it in its columns)");
    }

private:
    struct Rect {
        uint32_t c, r, w, h;
        bool Covers(uint32_t x, uint32_t y) const { return x >= c && x < c + w && y >= r && y < r + h; }
    };
    struct Lock {
        Rect rect;
        const ObjectDef* def;
    };

    void Fail(const std::string& message) const { m_fail(kLevelFile, "features", m_at + message); }

    bool Locked(uint32_t c, uint32_t r) const {
        return std::any_of(m_locks.begin(), m_locks.end(),
                           [&](const Lock& l) { return l.rect.Covers(c, r); });
    }

    // Bonus objects under a bonus tile and naming an item, vines where a match reaches them;
    // returns the kinds of the key items that are found outside every lock.
    std::set<uint32_t> CheckBonusesAndVines() const {
        std::set<uint32_t> keys;
        for (const PlacementDef& p : m_l.placements) {
            const ObjectDef* d = m_t.GetGameObjectDef(int32_t(p.definitionIndex));
            const uint32_t c = p.position.first, r = p.position.second;
            if (HasAttribute(d, 6)) {
                const ObjectDef* tile = m_t.GetTileDef(m_l.GetCell(c, r).tileKind);
                if (!tile || tile->bonusKind != 1)
                    Fail("the bonus object" + Where(c, r) + " lies under no bonus tile and is never found");
                if (!m_g.FindItem(d->bonusItemId))
                    Fail("the bonus object" + Where(c, r) + " names item " + std::to_string(d->bonusItemId) +
                         ", which the item table lacks");
                if (d->bonusItemId == 13 && !Locked(c, r)) keys.insert(d->kind);
            }
            if (HasAttribute(d, 13)) {
                const bool inPiece = std::any_of(m_pieces.begin(), m_pieces.end(),
                                                 [&](const Rect& x) { return x.Covers(c, r); });
                if (m_l.GetCell(c, r).tileKind == 0 || Locked(c, r) || inPiece)
                    Fail("the vine" + Where(c, r) + " stands where no match can reach it");
            }
        }
        return keys;
    }

    // A key chip falls straight down: it reaches the row over a lock in its column when no
    // hole lies between.
    bool KeyChipAbove(const Rect& lock, uint32_t kind) const {
        for (uint32_t c = lock.c; c < lock.c + lock.w; ++c)
            for (uint32_t r = 0; r < lock.r; ++r) {
                const ObjectDef* chip = m_t.GetChipDef(m_l.GetCell(c, r).chipKind);
                if (!HasAttribute(chip, 10) || chip->kind != kind) continue;
                bool open = true;
                for (uint32_t y = r; y < lock.r; ++y) open = open && m_l.GetCell(c, y).tileKind != 0;
                if (open) return true;
            }
        return false;
    }

    // The locks a key reaches, and those next to an opened one.
    std::vector<bool> OpenLocks(const std::set<uint32_t>& keys) const {
        std::vector<bool> opens(m_locks.size(), false);
        for (size_t i = 0; i < m_locks.size(); ++i) {
            const auto& [rect, d] = m_locks[i];
            if (rect.c + rect.w > m_l.columns - 1 || rect.r + rect.h > m_l.rows - 1) {
                Fail("the lock" + Where(rect.c, rect.r) + " reaches past the playable board");
                continue;
            }
            opens[i] = (keys.count(d->kind) && !HasAttribute(d, 4)) || KeyChipAbove(rect, d->kind);
        }
        for (bool grew = true; grew;) {
            grew = false;
            for (size_t i = 0; i < m_locks.size(); ++i)
                for (size_t j = 0; j < m_locks.size(); ++j) {
                    const int64_t dc = int64_t(m_locks[i].rect.c) - m_locks[j].rect.c,
                                  dr = int64_t(m_locks[i].rect.r) - m_locks[j].rect.r;
                    if (!opens[i] && opens[j] && dc * dc + dr * dr <= 1) opens[i] = grew = true;
                }
        }
        return opens;
    }

    const LevelDataTables& m_t;
    const GameDataTables& m_g;
    const LevelDef& m_l;
    const std::string m_at;
    const Sink& m_fail;
    std::vector<Lock> m_locks;
    std::vector<Rect> m_pieces;
};

}  // namespace

bool HasAttribute(const ObjectDef* d, uint32_t a) {
    return d && std::find(d->attributes.begin(), d->attributes.end(), a) != d->attributes.end();
}

void CheckLevels(const LevelDataTables& t, const Sink& fail) {
    CheckLevelNames(t, fail);
    for (const auto& [name, l] : t.levels)
        if (CheckLevelShape(t, name, l, fail)) CheckPlacements(t, name, l, fail);
}

// Bonuses, locks and vines: what would leave a level with a bonus never found, a lock no key
// opens (and the map pieces or the view behind it out of reach) or a vine that can never be cut.
void CheckFeatures(const LevelDataTables& t, const GameDataTables& g, const Sink& fail) {
    CheckKeyItemObjects(t, fail);
    bool bonusTiles = false;
    for (const auto& [name, l] : t.levels) {
        if (l.layout.size() != size_t(l.rows) * l.columns) continue;  // refused by "levels"
        bonusTiles = bonusTiles || HasBonusTiles(t, l);
        LevelFeatures(t, g, name, l, fail).Check();
    }
    const ObjectDef* extra = t.GetGameObjectDef(55);
    if (bonusTiles && (!extra || extra->movieName.empty()))
        fail(kLevelFile, "features",
             "levels have bonus tiles, but game object 55 (the extra-resources icon) has no movie");
}

}  // namespace content::checker
