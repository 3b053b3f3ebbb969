/*
 * Builds the pieces of a board from the level-data tables and keeps their movies in step with
 * them. Creating a tile, chip or game object looks up its definition, makes a movie under the
 * given parent and copies the attributes; the destructor takes that movie out of the scene again.
 * Movies are held as handles that may stop resolving, so access goes through LiveInstance or
 * LiveMovie and does nothing once the movie is gone. Chip movies go through one more layer: a
 * container per parent and kind, cached here between calls.
 */
#include "game/board/BoardObjects.h"

#include "engine/scene/Instance.h"
#include "engine/scene/InstanceMovie.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <string>

using QZ::THolder;
using ZelvEngine::Handle_IMovie;
using ZelvEngine::Instance_Base;
using ZelvEngine::Instance_Movie;
using ZelvEngine::WString;

int32_t ActiveCellActionCount = 0;

namespace {

// Raised before use, so the first name handed out is "101Anim". It is not reset when the container
// cache is cleared, which keeps names of successive boards apart.
int32_t g_animNameCounter = 100;

// Containers per parent movie: key chips live in the effect layer and ordinary chips in the
// board movie, and a single parent slot would empty the map at every switch between the two,
// leaving new chips in fresh containers on top of everything.
struct ContainerSet {
    Handle_IMovie parent;
    std::map<int32_t, Handle_IMovie> byKind;
};
std::vector<ContainerSet> g_containers;

// The reference points into g_containers, so it is good only until a call for a new parent or
// ClearChipContainerCache changes the vector.
ContainerSet& ContainersOf(const Handle_IMovie& parent) {
    for (ContainerSet& set : g_containers) {
        if (set.parent == parent) return set;
    }
    // A new parent is a new board: the sets of boards that are gone go with it.
    std::erase_if(g_containers, [](const ContainerSet& set) { return !LiveInstance(set.parent); });
    g_containers.push_back(ContainerSet{parent, {}});
    return g_containers.back();
}

}  // namespace

// Adds to what is already there, and a value given twice counts once. A game object calls this for
// its placement and again for its definition and so ends up with the union of both.
void CAttributeTemplate::InsertAttributes(const std::vector<uint32_t>& values) {
    for (uint32_t v : values) m_attributes.insert(static_cast<int32_t>(v));
}

Instance_Base* LiveInstance(const Handle_IMovie& handle) {
    Instance_Base* instance = handle.Get();
    return instance && !instance->IsRemoved() ? instance : nullptr;
}

Instance_Movie* LiveMovie(const Handle_IMovie& handle) {
    Instance_Movie* movie = handle.GetMovie();
    return movie && !movie->IsRemoved() ? movie : nullptr;
}

// A movie already taken out is skipped, so a destructor may run after someone has removed the
// movie by hand, as the bonus strategy does with hidden bonus objects.
void RemoveMovie(const Handle_IMovie& handle) {
    if (Instance_Base* instance = LiveInstance(handle)) instance->RemoveFromParent(false);
}

WString MakeAnimName() {
    ++g_animNameCounter;
    return ZelvEngine::NarrowToWide(std::to_string(g_animNameCounter) + "Anim");
}

void ClearChipContainerCache() { g_containers.clear(); }

Handle_IMovie CreateChipMovie(int32_t kind, const Handle_IMovie& parent) {
    const ObjectDef* definition = GetLevelData().GetChipDef(kind);
    Instance_Movie* parentMovie = LiveMovie(parent);
    if (!definition || definition->movieName.empty() || !parentMovie) return {};
    ContainerSet& set = ContainersOf(parent);
    // A kind seen for the first time gets an empty handle here, which fails the LiveMovie test
    // below just as a removed container does; both cases lead to a new container.
    Handle_IMovie& container = set.byKind[kind];
    if (!LiveMovie(container)) container = parentMovie->CreateEmptyInstance(MakeAnimName());
    Instance_Movie* containerMovie = LiveMovie(container);
    if (!containerMovie) return {};
    return containerMovie->CreateInstance(definition->movieName, MakeAnimName());
}

Handle_IMovie CreateTileMovie(int32_t kind, const Handle_IMovie& parent) {
    const ObjectDef* definition = GetLevelData().GetTileDef(kind);
    Instance_Movie* parentMovie = LiveMovie(parent);
    if (!definition || definition->movieName.empty() || !parentMovie) return {};
    Handle_IMovie movie = parentMovie->CreateInstance(definition->movieName, MakeAnimName());
    // Tiles must lie under what the parent already holds, even when one is made after the chips.
    if (Instance_Base* made = LiveInstance(movie)) made->MoveToBack();
    return movie;
}

Handle_IMovie CreateGameObjectMovie(int32_t index, const Handle_IMovie& parent) {
    const ObjectDef* definition = GetLevelData().GetGameObjectDef(index);
    Instance_Movie* parentMovie = LiveMovie(parent);
    if (!definition || definition->movieName.empty() || !parentMovie) return {};
    return parentMovie->CreateInstance(definition->movieName, MakeAnimName());
}

Handle_IMovie CreateEdgeMovie(int32_t number, const Handle_IMovie& parent) {
    Instance_Movie* parentMovie = LiveMovie(parent);
    if (!parentMovie) return {};
    Handle_IMovie movie = parentMovie->CreateInstance(u"br" + IntToWString(number), MakeAnimName());
    if (Instance_Base* made = LiveInstance(movie)) {
        made->SetScale(0.890625f, 0.890625f);
        made->MoveToBack();
    }
    return movie;
}

Handle_IMovie CreateNumberedMovie(const WString& suffix, int32_t number, const Handle_IMovie& parent) {
    Instance_Movie* parentMovie = LiveMovie(parent);
    if (!parentMovie) return {};
    Handle_IMovie movie = parentMovie->CreateInstance(IntToWString(number) + suffix, MakeAnimName());
    if (Instance_Base* made = LiveInstance(movie)) made->MoveToBack();
    return movie;
}

// ---- tiles and chips ----

THolder<CTileBase> CTileBase::Create(const Handle_IMovie& parent, int32_t kind) {
    THolder<CTileBase> tile(new CTileBase());
    // Kind 0 skips the movie but still gives a tile object, so a new cell has a floor tile to ask
    // in either case.
    if (kind > 0) tile->movie = CreateTileMovie(kind, parent);
    tile->kind = kind;
    tile->definition = GetLevelData().GetTileDef(kind);
    if (tile->definition) {
        tile->strength = tile->definition->strength;
        tile->InsertAttributes(tile->definition->attributes);
    }
    return tile;
}

CTileBase::~CTileBase() { RemoveMovie(movie); }

THolder<CChipBase> CChipBase::Create(const Handle_IMovie& parent, const Handle_IMovie& effectLayer,
                                     int32_t kind) {
    THolder<CChipBase> chip(new CChipBase());
    chip->kind = kind;
    chip->definition = GetLevelData().GetChipDef(kind);
    if (chip->definition) chip->InsertAttributes(chip->definition->attributes);
    // The attributes have to be in place by now, because HasAttribute picks the parent. The movie
    // is not placed here; the cell that takes the chip does that.
    chip->movie = CreateChipMovie(kind, chip->HasAttribute(kAttrEffectLayer) ? effectLayer : parent);
    return chip;
}

CChipBase::~CChipBase() { RemoveMovie(movie); }

// ---- cells ----

THolder<CCellBase> CCellBase::Create(const Handle_IMovie& board, const Handle_IMovie& effectLayer,
                                     const LayoutCell& entry, float x, float y, int32_t column, int32_t row) {
    THolder<CCellBase> cell(new CCellBase());
    cell->column = column;
    cell->row = row;
    cell->tiles.push_back(CTileBase::Create(board, entry.tileKind));
    // A kind the chip table lacks leaves the cell empty rather than holding a chip that can
    // never be drawn or matched sensibly.
    if (entry.chipKind != 0 && GetLevelData().GetChipDef(entry.chipKind)) {
        cell->m_chip = CChipBase::Create(board, effectLayer, entry.chipKind);
    }
    // Moves the floor tile and the chip in one go, so it has to follow both. That is why the chip
    // above could be stored without SetChip.
    cell->SetPosition(x, y);
    // Over a hole the marker stays -1. The bonus strategy later writes 2 where it has hidden a
    // bonus and 0 when a bonus is collected at the cell.
    if (cell->tiles.front()->kind > 0) cell->floorMarker = 1;
    return cell;
}

bool CCellBase::IsActive() const {
    const CTileBase* floor = FloorTile();
    return inPlay && visible && floor && floor->kind > 0;
}

void CCellBase::SetChip(THolder<CChipBase> chip) {
    // The cell lets go of its former chip here; if nobody else holds that chip, it dies and takes
    // its movie with it.
    m_chip = std::move(chip);
    if (m_chip) {
        if (Instance_Base* movie = LiveInstance(m_chip->movie)) movie->SetPosition(x, y);
    }
}

void CCellBase::SetPosition(float px, float py) {
    x = px;
    y = py;
    if (m_chip) {
        if (Instance_Base* movie = LiveInstance(m_chip->movie)) movie->SetPosition(x, y);
    }
    for (const auto& tile : tiles) {
        if (Instance_Base* movie = LiveInstance(tile->movie)) movie->SetPosition(x, y);
    }
}

// A caller that wants the chips to be seen in their new cells has to move the movies itself, for
// example with an action or SetPosition.
void CCellBase::SwapChips(CCellBase& a, CCellBase& b) { std::swap(a.m_chip, b.m_chip); }

void CCellBase::SetInPlay(bool on) {
    const CTileBase* floor = FloorTile();
    // A hole cannot be put in or out of play, and a call that changes nothing leaves the movies'
    // visibility alone.
    if (!floor || floor->kind == 0 || inPlay == on) return;
    inPlay = on;
    for (const auto& tile : tiles) {
        if (Instance_Base* movie = LiveInstance(tile->movie)) movie->SetVisible(on);
    }
    if (m_chip) {
        if (Instance_Base* movie = LiveInstance(m_chip->movie)) movie->SetVisible(on);
    }
}

// Unlike SetInPlay this also reaches the overlays, and it applies to holes and to an unchanged
// value as well.
void CCellBase::SetVisible(bool on) {
    visible = on;
    for (const Handle_IMovie& overlay : overlays) {
        if (Instance_Base* movie = LiveInstance(overlay)) movie->SetVisible(on);
    }
    for (const auto& tile : tiles) {
        if (Instance_Base* movie = LiveInstance(tile->movie)) movie->SetVisible(on);
    }
    if (m_chip) {
        if (Instance_Base* movie = LiveInstance(m_chip->movie)) movie->SetVisible(on);
    }
}

// Only the list entry goes; the movie stays in the scene until someone removes it.
void CCellBase::RemoveOverlay(const Handle_IMovie& overlay) {
    overlays.remove_if([&](const Handle_IMovie& h) { return h == overlay; });
}

// ---- game objects ----

THolder<CGameObjectBase> CGameObjectBase::Create(const Handle_IMovie& parent, const PlacementDef& placement) {
    THolder<CGameObjectBase> object(new CGameObjectBase());
    object->placement = &placement;
    object->definitionIndex = static_cast<int32_t>(placement.definitionIndex);
    object->movie = CreateGameObjectMovie(object->definitionIndex, parent);
    object->definition = GetLevelData().GetGameObjectDef(object->definitionIndex);
    object->extra1 = static_cast<int32_t>(placement.extraPair.first);
    object->extra2 = static_cast<int32_t>(placement.extraPair.second);
    object->InsertAttributes(placement.attributes);
    if (object->definition) object->InsertAttributes(object->definition->attributes);
    object->column = static_cast<int32_t>(placement.position.first);
    object->row = static_cast<int32_t>(placement.position.second);
    if (Instance_Base* movie = LiveInstance(object->movie)) {
        // The rotation counts quarter turns.
        if (placement.rotation != 0.0f)
            movie->SetRotation(placement.rotation * std::numbers::pi_v<float> / 2.0f);
        // Only the horizontal scale is set; the height keeps the size of the definition.
        if (placement.scale != 1.0f) movie->SetScaleX(placement.scale);
    }
    // Called outside the movie test so that x and y are right even for an object without a movie.
    object->SetPosition(placement.x, placement.y);
    return object;
}

CGameObjectBase::~CGameObjectBase() { RemoveMovie(movie); }

void CGameObjectBase::SetPosition(float px, float py) {
    x = px;
    y = py;
    if (Instance_Base* m = LiveInstance(movie)) m->SetPosition(x, y);
}
