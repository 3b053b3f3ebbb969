/*
 * Turns board events into rewards and runs the panel of power-up icons. OnValueChanged works out
 * what a broken tile hid and hands it to CollectBonus, which builds an icon, an animation and a
 * chain of actions that ends in resource grants or in the panel's AddIcon. A panel icon is then
 * either used at once or armed, in which case it follows the pointer until a cell click turns it
 * into a power-up action. Start has to run before any of this, since it finds the hidden bonuses
 * and gives the panel its board and slots.
 */
#include "game/board/BonusStrategy.h"

#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/ui/UserInterface.h"
#include "game/board/GameScreen.h"
#include "game/board/PowerUps.h"
#include "game/core/FlyAction.h"
#include "game/core/GameServices.h"
#include "game/core/SceneActions.h"
#include "game/core/SceneRoots.h"
#include "game/core/Settings.h"
#include "game/core/StandardActions.h"
#include "game/effects/HightLightAnim.h"

#include <algorithm>
#include <numbers>

using QZ::THolder;
using QZ::TPoint;
using ZelvEngine::Handle_IMovie;
using ZelvEngine::Instance_Base;
using ZelvEngine::Instance_Movie;
using ZelvEngine::Vector2;
using ZelvEngine::WString;

// The number of the next icon. It is raised after use, so the first icon is "PowerUpAnim0".
int32_t PowerUpAnimCounter = 0;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// A point of one movie's coordinates in another's; unchanged when either is gone.
TPoint<float> Convert(Instance_Movie* from, Instance_Movie* to, float x, float y) {
    Vector2 p{x, y};
    // A null from means the point is global already, which is how slot and pointer positions are
    // passed in; a null to leaves the result global.
    if (from) from->LocalToGlobal(p);
    if (to) to->GlobalToLocal(p);
    return {p.x, p.y};
}

THolder<CActionBase> FadeAndDelete(const Handle_IMovie& movie, float seconds) {
    // The one track given runs from 1 to 0. The delete is chained behind it, so the movie goes
    // only when the fade is over.
    THolder<CFlyAction> fly = CFlyAction::Create(movie, seconds, nullptr, nullptr, nullptr,
                                                 DoLineStrategy<float>::Create(1.0f, 0.0f));
    fly->AddNextAction(CDeleteAnimAction::Create(movie));
    return fly;
}

}  // namespace

// ---- icon ----

THolder<CPowerUpIcon> CPowerUpIcon::Create(int32_t definitionIndex, const Handle_IMovie& parent,
                                           int32_t itemId) {
    const auto& items = GetGameData().items;
    const auto found = items.find(static_cast<uint32_t>(itemId));
    // The sign test is needed beside the lookup: an id of -1 has become 4294967295 in the cast and
    // could otherwise match a key of that value.
    if (itemId < 0 || found == items.end()) return {};  // an item the tables lack has no icon
    THolder<CPowerUpIcon> icon(new CPowerUpIcon());
    icon->definitionIndex = definitionIndex;
    // Points into the game data's item table and is not a copy, so the table must stay as it is
    // while icons exist.
    icon->item = &found->second;
    // The item's own name is the fallback; a level definition with a movie name takes precedence.
    // An index of -1 or past the table keeps the fallback.
    WString definition = found->second.firstName;
    const auto& defs = GetLevelData().gameObjectDefs;
    if (definitionIndex >= 0 && static_cast<size_t>(definitionIndex) < defs.size() &&
        !defs[static_cast<size_t>(definitionIndex)].movieName.empty()) {
        definition = defs[static_cast<size_t>(definitionIndex)].movieName;
    }
    // With no live parent the icon is still returned, just without a movie, so callers have to
    // test both.
    if (Instance_Movie* movie = LiveMovie(parent)) {
        icon->movie = movie->CreateInstance(definition, u"PowerUpAnim" + IntToWString(PowerUpAnimCounter++));
    }
    return icon;
}

void CPowerUpIcon::RemoveMovie(CPowerUpIcon& icon) {
    // The handler comes off first so that the panel gets no mouse events from a movie on its way
    // out. The icon object itself lives on for whoever still holds it.
    if (Instance_Movie* movie = LiveMovie(icon.movie)) movie->SetEventHandler(nullptr);
    ::RemoveMovie(icon.movie);
    icon.movie = Handle_IMovie();
}

// The counter already stands one past the last name given out, hence the minus 1.
WString CPowerUpIcon::GetLastAnimName() { return u"PowerUpAnim" + IntToWString(PowerUpAnimCounter - 1); }

// ---- panel ----

CPowerUpPanel::~CPowerUpPanel() { ReleaseIcons(); }

void CPowerUpPanel::Init(const THolder<CMatchBoard>& board, const Handle_IMovie& host) {
    m_board = board;
    Instance_Movie* h = LiveMovie(host);
    if (!h) return;
    // The slots are measured in the pose of "hide", where the panel stands still.
    const uint32_t frame = h->GetFrame();
    h->SetFrameFromLabel(u"hide");
    m_leftPanel = h->FindChildByPath(u"LeftPanel");
    if (Instance_Movie* panel = LiveMovie(m_leftPanel)) {
        for (int32_t n = 1; n <= kMaxSlots; ++n) {
            Instance_Base* slot = LiveInstance(panel->FindChildByPath(u"PowerUp" + IntToWString(n)));
            if (!slot) continue;
            Vector2 p{slot->GetX(), slot->GetY()};
            // Slots are kept in global coordinates, because the icons that fly to them may have
            // another parent; AddIcon converts them back for each icon.
            panel->LocalToGlobal(p);
            // Both vectors grow together, so one index serves for both. A slot missing from the
            // movie leaves no gap: without PowerUp2, PowerUp3 becomes index 1.
            m_slots.emplace_back();
            m_slotPositions.emplace_back(p.x, p.y);
        }
    }
    // Puts the host back on the frame it showed before the measuring.
    h->SetFrame(frame);
    h->SetPlaying(true);
}

int32_t CPowerUpPanel::GetIconCount() const {
    return static_cast<int32_t>(
        std::count_if(m_slots.begin(), m_slots.end(), [](const IconHolder& i) { return bool(i); }));
}

void CPowerUpPanel::AddIcon(IconHolder icon) {
    if (!icon) return;
    if (m_slots.empty()) {
        // A panel without slots takes nothing: the icon goes rather than being written nowhere.
        CPowerUpIcon::RemoveMovie(*icon);
        return;
    }
    // The size stands for "no slot found yet"; the loop stops at the first empty slot.
    size_t slot = m_slots.size();
    for (size_t i = 0; i < m_slots.size() && slot == m_slots.size(); ++i) {
        if (!m_slots[i]) slot = i;
    }
    if (slot == m_slots.size()) {
        // All slots are taken, so the last icon that is not a key makes way. With power-up, key,
        // power-up, key the search skips index 3 and replaces index 2. If all are keys, slot 0 is
        // replaced.
        slot = 0;
        for (size_t i = m_slots.size(); i-- > 0;) {
            if (m_slots[i]->ItemId() != kPowerUpKey) {
                slot = i;
                break;
            }
        }
        CPowerUpIcon::RemoveMovie(*m_slots[slot]);
        m_slots[slot].Reset();
    }
    // The icon has its slot from here on, even if it has no movie to fly there.
    m_slots[slot] = icon;
    Instance_Movie* movie = LiveMovie(icon->movie);
    if (!movie || !m_board) return;
    const TPoint<float> to = Convert(nullptr, LiveMovie(movie->GetParentHandle()), m_slotPositions[slot].x,
                                     m_slotPositions[slot].y);
    // One second from where the icon is now to its slot, settling at normal size while turning
    // three times (6 pi).
    THolder<CFlyAction> fly = CFlyAction::Create(
        icon->movie, 1.0f,
        DoLineStrategy<TPoint<float>>::Create(TPoint<float>(movie->GetX(), movie->GetY()), to),
        DoLineStrategy<TPoint<float>>::Create(TPoint<float>(movie->GetScaleX(), movie->GetScaleY()),
                                              TPoint<float>(1.0f, 1.0f)),
        DoLineStrategy<float>::Create(0.0f, 6.0f * kPi), nullptr);
    movie->SetEventHandler(this);
    // OnMouseDown ignores presses while this is set, so an icon cannot be picked during the
    // flight. It must be set before the action starts, because the chained action is what clears
    // it.
    m_busy = true;
    fly->AddNextAction(CSetValueAction<bool>::Create(&m_busy, false));
    m_board->StartAction(fly);
}

// Returns true when the icon has left its slot, which the caller must then empty. False means the
// slot stays as it is.
bool CPowerUpPanel::ActivateIcon(const IconHolder& icon) {
    if (m_armed) {
        // A press on any icon while one is armed only puts the armed one back; the pressed icon is
        // not used.
        AddIcon(m_armed);
        m_armed.Reset();
        return false;
    }
    if (icon->item->instant) {
        // An instant item has no target cell, so the position is just 0, 0. If no power-up comes
        // of it, the icon stays in the panel.
        THolder<CPowerUpsBase> p =
            CPowerUpsBase::Create(icon->ItemId(), 0.0f, 0.0f, m_board, icon->definitionIndex);
        if (!p) return false;
        m_board->StartAction(p);
        CPowerUpIcon::RemoveMovie(*icon);
        return true;
    }
    m_armed = icon;
    if (Instance_Movie* movie = LiveMovie(icon->movie)) {
        // An armed icon hangs under the pointer. Without its handler it no longer gets hover or
        // press events of its own there; AddIcon sets the handler again when the icon returns.
        movie->SetEventHandler(nullptr);
        movie->MoveToFront();
    }
    return true;
}

void CPowerUpPanel::Play(const Handle_IMovie& handle, const char16_t* label) {
    if (Instance_Movie* movie = LiveMovie(handle)) {
        movie->SetFrameFromLabel(label);
        movie->SetPlaying(true);
    }
}

void CPowerUpPanel::RemoveTooltip() {
    ::RemoveMovie(m_tooltip);
    m_tooltip = Handle_IMovie();
}

void CPowerUpPanel::OnMouseDown(const Handle_IMovie& movie, int32_t /*button*/) {
    m_tooltipHover = false;
    RemoveTooltip();
    // Makes the next miss a free one, see OnBoardMissed.
    m_miss = false;
    // Only while the board takes moves: an ended level takes no press, also in the frame before
    // the level screen holds the board.
    if (!m_board || !m_board->IsPlayable() || m_busy) return;
    for (size_t i = 0; i < m_slots.size(); ++i) {
        if (!m_slots[i] || m_slots[i]->movie != movie) continue;
        Play(movie, u"down");
        // A copy, because ActivateIcon may call AddIcon, which can write to the slots while the
        // icon is still in use.
        const IconHolder icon = m_slots[i];
        if (ActivateIcon(icon)) m_slots[i].Reset();
        return;
    }
}

void CPowerUpPanel::OnMouseEnter(const Handle_IMovie& movie) {
    Play(movie, u"over");
    m_tooltipTimer = 0.0f;
    m_tooltipHover = true;
    m_hoveredIcon = movie;
}

void CPowerUpPanel::OnMouseLeave(const Handle_IMovie& movie) {
    Play(movie, u"leave");
    m_tooltipHover = false;
    RemoveTooltip();
}

void CPowerUpPanel::OnMouseUp(const Handle_IMovie& movie, int32_t /*button*/) {
    m_tooltipHover = false;
    RemoveTooltip();
    if (m_board && m_board->GetPauseType() == kPauseNone) Play(movie, u"over");
}

void CPowerUpPanel::OnCellClicked(float column, float row) {
    if (!m_armed || !m_board) return;
    // The highlight has to end before the power-up starts, so that it no longer moves chips the
    // power-up may act on.
    m_highlighted.clear();
    RefreshHighlight();
    // m_armed is emptied before anything else happens, so the icon is in one place only: spent if
    // the power-up starts, or back in the panel if none could be made.
    const IconHolder icon = std::move(m_armed);
    m_armed.Reset();
    // The pause is left as it is: only a tidal wave starts on a held board, and it hands back
    // whatever lock it found.
    THolder<CPowerUpsBase> p =
        CPowerUpsBase::Create(icon->ItemId(), column, row, m_board, icon->definitionIndex);
    if (p) {
        m_board->StartAction(p);
        CPowerUpIcon::RemoveMovie(*icon);
    } else {
        AddIcon(icon);
    }
}

void CPowerUpPanel::OnBoardMissed() {
    // The first miss after a press on an icon only sets m_miss; the second puts the armed icon
    // back. So the press that armed the icon cannot send it straight back, even if the board
    // reports it as a miss.
    if (m_armed && m_miss) {
        AddIcon(m_armed);
        m_armed.Reset();
    }
    m_miss = true;
}

void CPowerUpPanel::Disarm() {
    if (m_armed) {
        const IconHolder icon = std::move(m_armed);
        m_armed.Reset();
        AddIcon(icon);
    }
    // Forgetting the hovered cell as well makes the next armed icon build its highlight afresh.
    m_hovered.Reset();
    m_highlighted.clear();
    RefreshHighlight();
}

void CPowerUpPanel::Update() {
    if (!m_board) return;
    if (m_armed) {
        Instance_Movie* movie = LiveMovie(m_armed->movie);
        ZelvEngine::UserInterface* ui = ZelvEngine::UserInterface::Instance();
        if (movie && ui) {
            // The pointer position is taken as global and converted to the coordinates of the
            // icon's parent, where SetPosition applies.
            const TPoint<float> p = Convert(nullptr, LiveMovie(movie->GetParentHandle()),
                                            static_cast<float>(ui->GetRootRelativeX()),
                                            static_cast<float>(ui->GetRootRelativeY()));
            movie->SetPosition(p.x, p.y);
        }
        // Cells moving under the highlight would be pulled back to where it found them: end it
        // and build it again once they settle.
        const bool moving =
            ActiveCellActionCount != 0 || std::any_of(m_highlighted.begin(), m_highlighted.end(),
                                                      [](const CellHolder& c) { return c->busy; });
        if (moving) {
            // Ends the highlight once; on later frames of the same movement there is nothing left
            // to end.
            if (m_highlight || !m_highlighted.empty()) {
                m_highlighted.clear();
                RefreshHighlight();
            }
            // With no cell remembered, the comparison below sees a change as soon as the cells
            // settle and rebuilds the highlight even if the pointer has not moved.
            m_hovered.Reset();
        } else {
            const CellHolder hovered = m_board->GetHoveredCell();
            // The second half covers a pointer that stays on the same cell with no highlight
            // there. OnCellClicked clears the highlight but not m_hovered, so an icon armed next
            // would otherwise show nothing over that cell.
            if (hovered != m_hovered || (hovered && !m_highlight && m_highlighted.empty())) {
                m_hovered = hovered;
                m_highlighted = hovered ? CPowerUpsBase::GetTargetCells(m_armed->ItemId(), *m_board,
                                                                        static_cast<float>(hovered->column),
                                                                        static_cast<float>(hovered->row))
                                        : CellList();
                RefreshHighlight();
            }
        }
    } else if (m_highlight) {
        // ActivateIcon and OnBoardMissed disarm without touching the highlight, so it is ended
        // here on the next update.
        m_highlighted.clear();
        RefreshHighlight();
    }
    if (!m_tooltipHover) return;
    // Counts calls rather than real time, each as a sixtieth of a second.
    m_tooltipTimer += 1.0f / 60.0f;
    if (m_tooltipTimer <= 0.5f) return;
    // Nothing shows for the first half second, then the tip fades in over the next: at 0.75 the
    // opacity is 0.5, and from 1.0 on it is full.
    const float alpha = std::min((m_tooltipTimer - 0.5f) * 2.0f, 1.0f);
    if (!LiveInstance(m_tooltip)) {
        Instance_Movie* icon = LiveMovie(m_hoveredIcon);
        Instance_Movie* root = InterfaceRoot();
        // Without an interface root the tip goes beside the icon, under the same parent.
        if (!root && icon) root = LiveMovie(icon->GetParentHandle());
        if (icon && root) {
            m_tooltip = root->CreateInstance(icon->GetDefinitionName() + u"_t", icon->GetName() + u"_t");
            if (Instance_Base* tip = LiveInstance(m_tooltip))
                tip->SetPosition(icon->GetX() + 100.0f, icon->GetY() + 100.0f);
        }
        if (!LiveInstance(m_tooltip)) {
            // The tip could not be made, perhaps because the item has no "_t" definition. Ending
            // the hover stops a new try on each frame; the next OnMouseEnter starts over.
            m_hoveredIcon = Handle_IMovie();
            m_tooltipHover = false;
            return;
        }
    }
    if (Instance_Base* tip = LiveInstance(m_tooltip)) tip->SetOpacity(alpha);
}

// Makes the running highlight agree with m_highlighted: the old one is always ended, and a new one
// starts only for a list that is not empty. Clearing the list and calling this is therefore the
// way to switch it off.
void CPowerUpPanel::RefreshHighlight() {
    if (m_highlight) {
        m_highlight->SetFinished(true);
        m_highlight->Stop();
        m_highlight.Reset();
    }
    // While cells are moving no highlight is built, since it would take hold of chips that are not
    // at rest.
    if (m_highlighted.empty() || ActiveCellActionCount != 0 || !m_board) return;
    std::vector<Handle_IMovie> targets;
    for (const CellHolder& cell : m_highlighted) {
        if (cell->HasChip()) targets.push_back(cell->GetChip()->movie);
    }
    // The -1 gives it no end of its own; it runs until this method, or ReleaseIcons, finishes it.
    m_highlight =
        CHightLightAnim::Create(std::move(targets), -1.0f, CHightLightAnim::kBob, Handle_IMovie(), u"");
    m_highlight->phaseStep = kPi / 2.0f;
    m_highlight->speed = 10.0f;
    m_board->StartAction(m_highlight);
}

// Only detaches the icons: their movies stay in the scene, but no longer call this panel. The
// armed icon is in no slot and needs its own call.
void CPowerUpPanel::ReleaseIcons() {
    auto release = [](const IconHolder& icon) {
        if (!icon) return;
        if (Instance_Movie* movie = LiveMovie(icon->movie)) movie->SetEventHandler(nullptr);
    };
    for (const IconHolder& icon : m_slots) release(icon);
    release(m_armed);
    RemoveTooltip();
    if (m_highlight) {
        m_highlight->SetFinished(true);
        m_highlight.Reset();
    }
    m_board.Reset();
}

// ---- bonus strategy ----

THolder<CDefaultBonusStrategy> CDefaultBonusStrategy::Create() {
    return THolder<CDefaultBonusStrategy>(new CDefaultBonusStrategy());
}

void CDefaultBonusStrategy::Update(CMatchBoard& /*board*/, float& /*step*/) { m_panel.Update(); }

void CDefaultBonusStrategy::Start(CMatchBoard& board) {
    // The objects are kept although their movies go, because a broken tile is later matched to
    // them by column and row.
    m_bonusObjects = board.GetObjectsWithAttribute(kAttrBonus);
    m_board = THolder<CMatchBoard>(&board);
    for (const THolder<CGameObjectBase>& object : m_bonusObjects) {
        if (!LiveInstance(object->movie)) continue;
        if (const CellHolder cell = board.GetCell(object->column, object->row)) {
            // The cell must forget the handle too, or it would keep an overlay whose movie is
            // removed just below.
            cell->RemoveOverlay(object->movie);
            cell->floorMarker = 2;
        }
        RemoveMovie(object->movie);
    }
    m_panel.Init(m_board, board.GetHostMovie());
    // Keeps one slot back for each key item on the board. With 5 slots and 2 keys, 3 other icons
    // fit; each key collected raises the limit by one, and as the key fills a slot itself, there
    // is still room for 3 others.
    m_maxIcons =
        m_panel.GetSlotCount() - static_cast<int32_t>(board.GetObjectsWithAttribute(kAttrKeyItem).size());
}

void CDefaultBonusStrategy::CollectExtraResources(CMatchBoard& board, const CellPair& point) {
    // The icon's definition may be missing from a small level table: pay without an icon.
    const bool known = static_cast<size_t>(kExtraResourcesDefinition) < GetLevelData().gameObjectDefs.size();
    // An index of -1 means no icon throughout the bonus code.
    CollectBonus(board, kItemExtraResources, point, known ? kExtraResourcesDefinition : -1);
}

void CDefaultBonusStrategy::OnValueChanged(CMatchBoard& board, int32_t id, int32_t arg, float /*value*/,
                                           const CellPair& extra) {
    switch (id) {
    case BonusAtCell: CollectBonus(board, kItemExtraResources, extra, -1); break;
    case TileBroken: {
        const auto& tiles = GetLevelData().tileDefs;
        // Here arg is the kind of the broken tile and extra is its cell; a kind outside the table
        // hides nothing.
        if (arg < 0 || static_cast<size_t>(arg) >= tiles.size()) break;
        const uint32_t bonusKind = tiles[static_cast<size_t>(arg)].bonusKind;
        if (bonusKind == 3) {
            CollectExtraResources(board, extra);
        } else if (bonusKind == 1) {
            const auto found = std::find_if(m_bonusObjects.begin(), m_bonusObjects.end(), [&](const auto& o) {
                return o->column == extra.x && o->row == extra.y;
            });
            // Kind 0 stands for no usable object at this cell, which pays extra resources below.
            int32_t kind = 0, index = -1;
            if (found != m_bonusObjects.end() && (*found)->definition) {
                kind = static_cast<int32_t>((*found)->definition->bonusItemId);
                index = (*found)->definitionIndex;
            }
            // A freeze is of no use to a profile that plays untimed, so it is exchanged for extra
            // resources.
            const bool untimedFreeze = kind == kPowerUpFreeze && GetCurrentProfile().untimed;
            // A key is let in even at the limit, because its slot was kept back in Start.
            const bool room = m_panel.GetIconCount() < m_maxIcons || kind == kPowerUpKey;
            if (kind != 0 && !untimedFreeze && room) {
                CollectBonus(board, kind, extra, index);
            } else {
                CollectExtraResources(board, extra);
            }
        }
        break;
    }
    case CellClicked: m_panel.OnCellClicked(static_cast<float>(extra.x), static_cast<float>(extra.y)); break;
    case BoardMissed: m_panel.OnBoardMissed(); break;
    case LevelOver:
        // The level screen waits for an idle board: an armed icon's endless highlight would
        // keep the results away while the pointer rests on the board.
        m_panel.Disarm();
        // Works on a copy, so that a power-up leaving ActivePowerUps while it is being finished
        // cannot upset the loop.
        for (CPowerUpsBase* p : std::vector<CPowerUpsBase*>(ActivePowerUps)) p->SetFinished(true);
        break;
    default: break;
    }
}

void CDefaultBonusStrategy::CollectBonus(CMatchBoard& board, int32_t kind, const CellPair& point,
                                         int32_t index) {
    const CellHolder cell = board.GetCell(point.x, point.y);
    if (cell) cell->floorMarker = 0;
    IconHolder icon;
    if (index != -1) {
        icon = MakeBonusIcon(board, kind, cell, index);
        // The kind test also ends the recursion: the call below comes back here with
        // kItemExtraResources, which goes on without an icon.
        if (!icon && kind != kItemExtraResources) {
            // No icon for an item the tables lack: it pays as extra resources.
            CollectExtraResources(board, point);
            return;
        }
    }
    const THolder<CActionBase> animation = MakeBonusAnimation(kind, index, icon);
    // The animation is queued first and the branches below hang their follow-ups on it, so they
    // run in turn with the bonus and not at once.
    QueueBonus(board, animation, index);
    if (kind == kItemSpecialBonus) {
        FinishSpecialBonus(board, animation, icon);
    } else if (kind == kItemExtraResources) {
        PayExtraResources(board, animation, icon, point);
    } else if (icon) {
        SendIconToPanel(board, animation, icon, kind, index, point);
    }
}

IconHolder CDefaultBonusStrategy::MakeBonusIcon(CMatchBoard& board, int32_t kind, const CellHolder& cell,
                                                int32_t index) {
    // Extra resources show on the board; the other icons fly over the screen into the panel.
    const Handle_IMovie parent = kind == kItemExtraResources ? board.GetBoardMovie() : board.GetHostMovie();
    IconHolder icon = CPowerUpIcon::Create(index, parent, kind);
    Instance_Movie* movie = icon ? LiveMovie(icon->movie) : nullptr;
    if (!movie) return icon;
    const float cx = cell ? cell->x : 0.0f, cy = cell ? cell->y : 0.0f;
    // The cell's position is already in board coordinates, which is where an extra-resources icon
    // lives. The others belong to the host movie and need the conversion.
    const TPoint<float> at = kind == kItemExtraResources
                                 ? TPoint<float>(cx, cy)
                                 : Convert(LiveMovie(board.GetBoardMovie()), LiveMovie(parent), cx, cy);
    movie->SetPosition(at.x, at.y);
    return icon;
}

THolder<CActionBase> CDefaultBonusStrategy::MakeBonusAnimation(int32_t kind, int32_t index,
                                                               const IconHolder& icon) {
    // With no icon to show, a one-second wait takes the place of the animation, so the follow-ups
    // have something to hang on.
    if (index == -1) return CWaitAction::Create(1.0f);
    if (kind == kItemExtraResources)
        return CAnimationWaitAction::Create(icon ? icon->movie : Handle_IMovie(), u"", false, true);
    // A power-up or a key: to the middle of the screen at twice its size, turning once.
    Instance_Movie* movie = LiveMovie(icon->movie);
    const TPoint<float> from = movie ? TPoint<float>(movie->GetX(), movie->GetY()) : TPoint<float>();
    const TPoint<float> scale =
        movie ? TPoint<float>(movie->GetScaleX(), movie->GetScaleY()) : TPoint<float>(1.0f, 1.0f);
    return CFlyAction::Create(icon->movie, 1.0f,
                              DoLineStrategy<TPoint<float>>::Create(from, TPoint<float>(512.0f, 384.0f)),
                              DoLineStrategy<TPoint<float>>::Create(scale, TPoint<float>(2.0f, 2.0f)),
                              DoLineStrategy<float>::Create(0.0f, 2.0f * kPi), nullptr);
}

void CDefaultBonusStrategy::QueueBonus(CMatchBoard& board, const THolder<CActionBase>& animation,
                                       int32_t index) {
    // Bonuses found together show one after the other.
    if (!m_lastBonus || m_lastBonus->IsFinished()) {
        board.StartAction(animation);
    } else {
        // m_lastBonus is the animation and not the end of its follow-ups, so the next bonus waits
        // for the animation alone and not, for instance, for the resource grants behind it.
        m_lastBonus->AddNextAction(animation);
    }
    if (index != -1) board.SetValue(BonusShown, 0, 0.0f);
    m_lastBonus = animation;
}

void CDefaultBonusStrategy::FinishSpecialBonus(CMatchBoard& board, const THolder<CActionBase>& animation,
                                               const IconHolder& icon) {
    // The icon rests in the middle of the screen for 0.8 seconds before it fades. The board hears
    // of the bonus at once, not after the fade.
    const THolder<CActionBase> tail =
        animation->AddNextAction(THolder<CActionBase>(CWaitAction::Create(0.8f)));
    if (icon) tail->AddNextAction(FadeAndDelete(icon->movie, 0.2f));
    board.SetValue(SpecialBonusCollected, 0, 1.0f);
}

void CDefaultBonusStrategy::PayExtraResources(CMatchBoard& board, const THolder<CActionBase>& animation,
                                              const IconHolder& icon, const CellPair& point) {
    PlaySoundEffect(u"ExtraRes", false);
    if (Instance_Movie* host = LiveMovie(board.GetHostMovie())) {
        const Handle_IMovie show = host->CreateInstance(u"Extra_resources", MakeAnimName());
        if (Instance_Base* s = LiveInstance(show)) {
            s->SetPosition(512.0f, 384.0f);
            s->SetVisible(false);  // shown when its turn in the chain comes
            animation->AddNextAction(THolder<CActionBase>(CAnimationWaitAction::Create(show, u"", true)));
        }
    }
    PlaySoundEffect(u"Resource fly 1", false);
    // 15 rounds of two grants, a tenth of a second apart.
    const TPoint<int32_t> at(point.x, point.y);
    THolder<CActionBase> tail = animation;
    // 30 grants of 5 each make 150 in all, spread over 1.5 seconds. Each action is chained to the
    // one before it through tail; adding them all to animation would lose the spacing.
    for (int round = 0; round < 15; ++round) {
        tail = tail->AddNextAction(THolder<CActionBase>(CWaitAction::Create(0.1f)));
        for (int k = 0; k < 2; ++k) {
            tail = tail->AddNextAction(THolder<CActionBase>(CExecuteAction1<TPoint<int32_t>>::Create(
                at, QZ::MakeMethodDelegate1(this, &CDefaultBonusStrategy::GrantExtraResource))));
        }
    }
    tail = tail->AddNextAction(THolder<CActionBase>(CWaitAction::Create(0.7f)));
    // The icon stays on the board through all the grants and 0.7 seconds more, then fades.
    if (icon && LiveInstance(icon->movie)) tail->AddNextAction(FadeAndDelete(icon->movie, 0.3f));
    // Sent when the chain has been built, so listeners hear of it before the grants have run.
    board.SetValue(ExtraResourcesDone, 0, 0.0f, point);
}

void CDefaultBonusStrategy::SendIconToPanel(CMatchBoard& board, const THolder<CActionBase>& animation,
                                            const IconHolder& icon, int32_t kind, int32_t index,
                                            const CellPair& point) {
    if (kind == kPowerUpKey) {
        // Gives back the slot that Start held for this key, as the key is about to fill it.
        ++m_maxIcons;
        ShowItemLetters(board, *icon);
        board.SetValue(KeyItemCollected, index, 0.0f, point);
    } else {
        PlaySoundEffect(u"Power up get", false);
        board.SetValue(PowerUpCollected, index, 0.0f, point);
    }
    const THolder<CActionBase> tail =
        animation->AddNextAction(THolder<CActionBase>(CWaitAction::Create(0.8f)));
    // The icon reaches the panel only after its flight and the 0.8 second wait, and GetIconCount
    // leaves it out until then. If the slots have filled up meanwhile, AddIcon makes room.
    tail->AddNextAction(THolder<CActionBase>(CExecuteAction1<IconHolder>::Create(
        icon, QZ::MakeMethodDelegate1(&m_panel, &CPowerUpPanel::AddIcon))));
}

void CDefaultBonusStrategy::GrantExtraResource(TPoint<int32_t> point) {
    if (!m_board) return;
    // A holder of its own keeps the board alive through the SetValue calls, even if one of them
    // leads to m_board being let go.
    const THolder<CMatchBoard> board = m_board;
    const float saved = board->GetValue(MeterEnabled);
    // Resources given as a bonus must not feed the meter. The old value is put back afterwards
    // instead of a plain 1, so a meter that was already off stays off.
    board->SetValue(MeterEnabled, 0, 0.0f);
    // Picks one of the three resource ids 0 to 2 at random for each grant.
    board->SetValue(ResourceCollected, ZelvEngine::Rand15::ThreadInstance().Next() % 3, 5.0f,
                    CellPair(point.x, point.y));
    board->SetValue(MeterEnabled, 0, saved);
}

void CDefaultBonusStrategy::ShowItemLetters(CMatchBoard& board, const CPowerUpIcon& icon) {
    PlaySoundEffect(u"Item get", false);
    const auto& defs = GetLevelData().gameObjectDefs;
    if (icon.definitionIndex < 0 || static_cast<size_t>(icon.definitionIndex) >= defs.size()) return;
    static const char16_t* const kLetters[] = {u"Key_letters", u"Machete_letters", u"Raft_letters",
                                               u"Pick_letters"};
    const uint32_t k = defs[static_cast<size_t>(icon.definitionIndex)].kind;
    // The definition's kind is the index into kLetters, so kinds 0 to 3 have letters and a higher
    // one gets the sound alone.
    if (k >= 4) return;
    Instance_Movie* host = LiveMovie(board.GetHostMovie());
    if (!host) return;
    // The same string names both the definition and the new instance.
    const Handle_IMovie letters = host->CreateInstance(kLetters[k], kLetters[k]);
    board.PlaceInView(letters);
    if (LiveInstance(letters)) board.StartAction(CAnimationWaitAction::Create(letters, u"", true, false));
}
