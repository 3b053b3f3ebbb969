#pragma once
// The things a board is made of: cells on a stack of tiles, each holding at most one chip, and
// game objects standing on the board. All are reference counted and built from the level-data
// tables; each removes its own movie from the scene when it dies.
//
// Definitions are looked up by kind or index in the run's level-data tables. A kind that is not
// in its table gives an object without a definition and without a movie (no chip at all for a
// layout entry), so a damaged level never reads past a table.

#include "engine/core/EngineString.h"
#include "engine/core/HandleTable.h"
#include "engine/core/StringUtil.h"
#include "framework/RefCount.h"
#include "game/core/LevelData.h"

#include <algorithm>
#include <cstdint>
#include <list>
#include <unordered_set>
#include <vector>

namespace ZelvEngine {
class Instance_Base;
class Instance_Movie;
}  // namespace ZelvEngine

// Attribute values of board pieces (tiles, chips and game objects), one list for every rule and
// strategy that tests them. A value may mean one thing on a chip and another on a game object.
enum ChipAttribute : int32_t {
    kAttrMapPiece = 1,        // game object: a map piece to uncover
    kAttrStartView = 2,       // game object: where the view opens
    kAttrPinned = 4,          // top tile: its chip stays; chip: never slides, power-ups leave it;
                              // lock: already open
    kAttrRemovedAtBuild = 5,  // a layout chip taken away when the board is built
    kAttrBonus = 6,           // game object: a bonus hidden under a tile
    kAttrBorderedTile = 9,    // top tile: border pieces on its open edges
    kAttrEffectLayer = 10,    // chip drawn in the effect layer, above all other chips
    kAttrKeyItem = 10,        // bonus object: a key item, which takes a panel slot of its own
    kAttrLock = 11,           // game object: a locked obstacle
    kAttrVerticalLock = 12,   // lock: opened from the side rather than from above
    kAttrVine = 13,
    kAttrFirePlace = 14,  // game object: a fire place; a level with one is played at night
    kAttrGrowingVine = 16,
    kAttrAnchor = 17,  // game object: an area whose first sight may bring a hint
};

class CAttributeTemplate {
public:
    bool HasAttribute(int32_t value) const { return m_attributes.count(value) != 0; }
    void InsertAttribute(int32_t value) { m_attributes.insert(value); }
    void EraseAttribute(int32_t value) { m_attributes.erase(value); }
    void InsertAttributes(const std::vector<uint32_t>& values);

private:
    std::unordered_set<int32_t> m_attributes;
};

// The instance (or movie) of a handle when it still resolves and has not been taken out of the
// scene. Children taken out under the board movie stay resolvable until the board goes.
ZelvEngine::Instance_Base* LiveInstance(const ZelvEngine::Handle_IMovie& handle);
ZelvEngine::Instance_Movie* LiveMovie(const ZelvEngine::Handle_IMovie& handle);
// Removes a movie from the scene when it still resolves.
void RemoveMovie(const ZelvEngine::Handle_IMovie& handle);

class CTileBase : public QZ::CRefCount, public CAttributeTemplate {
public:
    // A tile of the kind; kind 0 (no tile) has no movie.
    static QZ::THolder<CTileBase> Create(const ZelvEngine::Handle_IMovie& parent, int32_t kind);
    ~CTileBase() override;

    float strength = 0.0f;  // hits still needed to break it
    int32_t kind = 0;       // 0 none, 1 plain floor, above 1 breakable or special
    ZelvEngine::Handle_IMovie movie;
    const ObjectDef* definition = nullptr;  // null when the kind is not in the table
};

class CChipBase : public QZ::CRefCount, public CAttributeTemplate {
public:
    // A chip of the kind, its movie in the effect layer when it has attribute 10.
    static QZ::THolder<CChipBase> Create(const ZelvEngine::Handle_IMovie& parent,
                                         const ZelvEngine::Handle_IMovie& effectLayer, int32_t kind);
    ~CChipBase() override;

    int32_t kind = 0;  // chips of one kind match
    const ObjectDef* definition = nullptr;
    ZelvEngine::Handle_IMovie movie;
};

class CCellBase : public QZ::CRefCount {
public:
    // A cell of the layout entry at (x, y) in the board movie: its floor tile, and its chip when
    // the entry names one.
    static QZ::THolder<CCellBase> Create(const ZelvEngine::Handle_IMovie& board,
                                         const ZelvEngine::Handle_IMovie& effectLayer,
                                         const LayoutCell& entry, float x, float y, int32_t column,
                                         int32_t row);

    // In play, visible and on a floor (kind above 0); anything else is a hole.
    bool IsActive() const;
    // Holds the chip (or nothing) and moves its movie onto the cell.
    void SetChip(QZ::THolder<CChipBase> chip);
    QZ::THolder<CChipBase> GetChip() const { return m_chip; }
    bool HasChip() const { return static_cast<bool>(m_chip); }
    // Moves the chip's and every tile's movie along.
    void SetPosition(float x, float y);
    // Exchanges the chips only; the movies stay where they are.
    static void SwapChips(CCellBase& a, CCellBase& b);
    void SetInPlay(bool on);
    void SetVisible(bool on);
    void AddOverlay(const ZelvEngine::Handle_IMovie& overlay) { overlays.push_back(overlay); }
    // Forgets every overlay equal to the handle.
    void RemoveOverlay(const ZelvEngine::Handle_IMovie& overlay);

    CTileBase* TopTile() const { return tiles.empty() ? nullptr : tiles.back().Get(); }
    CTileBase* FloorTile() const { return tiles.empty() ? nullptr : tiles.front().Get(); }

    int32_t floorMarker = -1;
    bool visible = true;
    bool inPlay = true;
    bool busy = false;
    bool mark = false;
    int32_t column = 0, row = 0;
    float x = 0.0f, y = 0.0f;
    std::vector<QZ::THolder<CTileBase>> tiles;  // floor first, top last
    std::list<ZelvEngine::Handle_IMovie> overlays;

private:
    QZ::THolder<CChipBase> m_chip;
};

class CGameObjectBase : public QZ::CRefCount, public CAttributeTemplate {
public:
    // The record must outlive the object (it lives in the level's definition).
    static QZ::THolder<CGameObjectBase> Create(const ZelvEngine::Handle_IMovie& parent,
                                               const PlacementDef& placement);
    ~CGameObjectBase() override;

    void SetCell(QZ::THolder<CCellBase> cell) { m_cell = std::move(cell); }
    QZ::THolder<CCellBase> GetCell() const { return m_cell; }
    void SetPosition(float px, float py);
    // The rectangle of cells the object stands on from (column, row): the extra pair as width
    // and height, at least 1 each, so a pair left 0 still covers the object's own cell.
    int32_t SpanWidth() const { return std::max(1, extra1); }
    int32_t SpanHeight() const { return std::max(1, extra2); }
    // Whether the cell (c, r) lies in that rectangle.
    bool Covers(float c, float r) const {
        const float dc = c - static_cast<float>(column), dr = r - static_cast<float>(row);
        return dc >= 0.0f && dr >= 0.0f && dc < static_cast<float>(SpanWidth()) &&
               dr < static_cast<float>(SpanHeight());
    }

    const PlacementDef* placement = nullptr;  // not owned
    float x = 0.0f, y = 0.0f;
    int32_t column = 0, row = 0;
    int32_t extra1 = 0, extra2 = 0;  // the placement's extra pair: see SpanWidth
    int32_t definitionIndex = 0;
    const ObjectDef* definition = nullptr;
    ZelvEngine::Handle_IMovie movie;

private:
    QZ::THolder<CCellBase> m_cell;
};

// Number of fall, collect and new-chip actions that have started and not stopped.
extern int32_t ActiveCellActionCount;

// "%dAnim" from a program-wide counter that starts at 100 and counts up before each use.
ZelvEngine::WString MakeAnimName();
using ZelvEngine::StringUtil::IntToWString;

// A chip movie inside the container movie of its kind under parent, so chips of a kind are
// drawn together. Null for a kind without a definition or a movie name.
ZelvEngine::Handle_IMovie CreateChipMovie(int32_t kind, const ZelvEngine::Handle_IMovie& parent);
ZelvEngine::Handle_IMovie CreateTileMovie(int32_t kind, const ZelvEngine::Handle_IMovie& parent);
ZelvEngine::Handle_IMovie CreateGameObjectMovie(int32_t index, const ZelvEngine::Handle_IMovie& parent);
// "br<number>" at scale 0.890625, at the back of parent.
ZelvEngine::Handle_IMovie CreateEdgeMovie(int32_t number, const ZelvEngine::Handle_IMovie& parent);
// The definition named "<number><suffix>", at the back of parent.
ZelvEngine::Handle_IMovie CreateNumberedMovie(const ZelvEngine::WString& suffix, int32_t number,
                                              const ZelvEngine::Handle_IMovie& parent);
void ClearChipContainerCache();
