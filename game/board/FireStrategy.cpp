/*
 * Keeps a board dark except around the player's light and the fires that burn on it. Start blocks
 * the cells under the fire places and creates two fog layers, after which board values drive
 * OnValueChanged and frames drive Update. The board's AllowedAreas list ties picture and rules
 * together: entry 0 is treated as the player's light, the entries after it are rebuilt from
 * m_burning, and the same list limits which cells can be selected. Any change of light therefore
 * goes into the list first and RedrawDarkness follows, painting one layer while the other fades
 * out.
 */
#include "game/board/FireStrategy.h"

#include "engine/scene/InstanceImage.h"
#include "engine/ui/UserInterface.h"
#include "game/core/GameServices.h"
#include "game/core/SceneRoots.h"
#include "game/effects/FGParticle.h"

#include <algorithm>

using QZ::THolder;
using QZ::TPoint;
using ZelvEngine::Handle_IMovie;
using ZelvEngine::Instance_Base;
using ZelvEngine::Instance_Movie;
using ZelvEngine::WString;

namespace {

constexpr int32_t kFloorMarkerFire = 4;
constexpr char16_t kFireFile[] = u"effects\\fire_1.fgp";
constexpr char16_t kFireTexture[] = u"images\\particles_001.png";
constexpr char16_t kTorchSound[] = u"Torch";
// The torch cursor is a small copy of the fire: its emitter is a tenth of the file's size.
constexpr float kTorchExtent = 0.1f;

// Gives false for an empty list, so without any light no cell counts as lit.
bool InAnyCircle(const CMatchBoard& board, int32_t column, int32_t row) {
    return std::any_of(board.AllowedAreas.begin(), board.AllowedAreas.end(),
                       [&](const AllowedArea& a) { return CFireStrategy::InCircle(a, column, row); });
}

TPoint<float> MousePosition() {
    ZelvEngine::UserInterface* ui = ZelvEngine::UserInterface::Instance();
    if (!ui) return {};
    return {static_cast<float>(ui->GetRootRelativeX()), static_cast<float>(ui->GetRootRelativeY())};
}

// Goes through global coordinates. A null on either side skips that half, so the point is then
// taken or returned as global.
TPoint<float> Convert(Instance_Base* from, Instance_Base* to, TPoint<float> p) {
    ZelvEngine::Vector2 v{p.x, p.y};
    if (from) from->LocalToGlobal(v);
    if (to) to->GlobalToLocal(v);
    return {v.x, v.y};
}

// The flame already burning in a fire place's movie.
Instance_Base* Flame(const CGameObjectBase& object) {
    Instance_Movie* movie = LiveMovie(object.movie);
    Instance_Movie* holder = movie ? LiveMovie(movie->FindChildByPath(u"Fire")) : nullptr;
    return holder ? LiveInstance(holder->FindChildByPath(u"fire_1")) : nullptr;
}

// The instance name matters: Flame looks for the same fire_1 under a place's Fire movie to tell
// whether it already burns.
CFGParticle* MakeFireParticle(Instance_Movie* parent) {
    if (!parent) return nullptr;
    auto* particle = ZelvEngine::instance_cast<CFGParticle>(
        LiveInstance(parent->CreateEmptyInstanceOfClass(u"fire_1", "CFGParticle")));
    if (!particle) return nullptr;
    particle->Load(kFireFile);
    particle->SetTexture(kFireTexture);
    return particle;
}

}  // namespace

THolder<CFireStrategy> CFireStrategy::Create() { return THolder<CFireStrategy>(new CFireStrategy()); }

// The torch cursor hangs on the interface root and not on the board, so it has to be removed here
// explicitly. A strategy that found no fire places leaves the sound alone.
CFireStrategy::~CFireStrategy() {
    SetTorchCursor(false);
    if (m_active && m_board) {
        IGameSound& sound = GetGameSound();
        if (sound.IsSoundPlaying(kTorchSound)) sound.StopSound(kTorchSound);
    }
}

// Turns p, the squared radius minus the squared distance, into the fog's alpha. Below 0 is full
// darkness, 10 and above is clear, and between them alpha falls by 25 per unit: p = 0 gives 250, p
// = 4 gives 150.
uint8_t CFireStrategy::DarknessAlpha(float p, bool anyCircle) {
    if (!anyCircle || p < 0.0f) return 255;
    if (p >= 10.0f) return 0;
    return static_cast<uint8_t>(static_cast<int32_t>((10.0f - p) * 25.0f));
}

// Uses the same formula as the default match strategy's selection test, including the shift by one
// cell and the reach of radius + 1. The two must stay alike, or a fire could be lit where chips
// cannot be picked.
bool CFireStrategy::InCircle(const AllowedArea& circle, int32_t column, int32_t row) {
    const int32_t dx = column - circle.column + 1, dy = row - circle.row + 1;
    return (circle.radius + 1) * (circle.radius + 1) >= dx * dx + dy * dy;
}

// Does nothing further on a board without fire places: m_active goes false, and the value handler
// and Update then return at once.
void CFireStrategy::Start(CMatchBoard& board) {
    m_board = &board;
    m_firePlaces = board.GetObjectsWithAttribute(kAttrFirePlace);
    if (m_firePlaces.empty()) {
        m_active = false;
        return;
    }
    // Finds the place nearest to the light, keeping the first of equals. It is lit later, when
    // OnValueChanged sees the elapsed time pass 2.
    int64_t best = 100000;
    for (const auto& place : m_firePlaces) {
        OccupyFirePlace(board, *place);
        const int64_t dx = place->column - m_light.x, dy = place->row - m_light.y;
        if (dx * dx + dy * dy < best) {
            best = dx * dx + dy * dy;
            m_firstFire = place;
        }
    }
    m_firstFirePending = true;
    if (!GetGameSound().IsSoundPlaying(kTorchSound)) PlaySoundEffect(kTorchSound, true);
    m_newLayer = CreateFogLayer(board, u"texture1.png", u"text1");
    m_oldLayer = CreateFogLayer(board, u"texture2.png", u"text2");
    board.AllowedAreas.push_back({0, 0, kPlayerRadius});
    // The view was placed before this strategy started: the first darkness is drawn around it,
    // or it would stand off the board until the next redraw.
    if (m_light != CellPair(0, 0)) {
        board.AllowedAreas.front().column = m_light.x + 1;
        board.AllowedAreas.front().row = m_light.y;
    }
    if (!m_suspended) RedrawDarkness(board);
    // RedrawDarkness has just set the timer to 0. Setting it to the full duration makes the next
    // Update reach t >= 1, so the first darkness stands at full opacity at once and does not fade
    // in.
    m_fadeTimer = kFadeDuration;
}

// The marker goes on the origin cell alone, while every existing cell under the object is taken
// out of play, marked busy and stripped of its chip. In that state the default match rules do not
// match, select or refill it.
void CFireStrategy::OccupyFirePlace(CMatchBoard& board, const CGameObjectBase& object) {
    if (const CellHolder origin = board.GetCell(object.column, object.row))
        origin->floorMarker = kFloorMarkerFire;
    for (int32_t c = object.column; c < object.column + object.SpanWidth(); ++c) {
        for (int32_t r = object.row; r < object.row + object.SpanHeight(); ++r) {
            const CellHolder cell = board.GetCell(c, r);
            if (!cell) continue;
            cell->SetInPlay(false);
            cell->busy = true;
            cell->SetChip(THolder<CChipBase>());
        }
    }
}

// Returns an empty handle when there is no live host movie or the instance could not be made; the
// users of the layers test for that.
Handle_IMovie CFireStrategy::CreateFogLayer(CMatchBoard& board, const WString& definition,
                                            const WString& name) {
    Instance_Movie* host = LiveMovie(board.GetHostMovie());
    if (!host) return {};
    const Handle_IMovie layer = host->CreateInstance(definition, name);
    Instance_Base* fog = LiveInstance(layer);
    if (!fog) return {};
    fog->SetOpacity(1.0f);
    fog->SetRegistrationPoint(kTexels / 2.0f, kTexels / 2.0f);
    const float w = fog->GetWidth(), h = fog->GetHeight();
    // Stretches the layer from its own size to the darkness size, and falls back to scale 1 where
    // a size of zero would mean dividing by zero.
    fog->SetScale(w > 0.0f ? kDarknessWidth / w : 1.0f, h > 0.0f ? kDarknessHeight / h : 1.0f);
    fog->SetPosition(492.0f, 384.0f);
    fog->MoveInFrontOf(board.GetBoardMovie());
    return layer;
}

// Takes a position in the board movie's coordinates. Converting it again on each call keeps the
// fog with a board that moves or is scaled.
void CFireStrategy::PlaceLayer(CMatchBoard& board, const Handle_IMovie& layer, TPoint<float> position) {
    Instance_Base* fog = LiveInstance(layer);
    if (!fog) return;
    const TPoint<float> p = Convert(LiveInstance(board.GetBoardMovie()), fog->GetParent(), position);
    fog->SetPosition(p.x, p.y);
}

// Swaps the layers and then paints the one that was old, so the picture shown until now stays up
// and can fade out. The positions swap as well, which leaves the outgoing picture where it was
// drawn.
void CFireStrategy::RedrawDarkness(CMatchBoard& board) {
    m_fadeTimer = 0.0f;
    // The last fade hid this layer, and after the swap it carries the new picture, so it must be
    // visible again.
    if (Instance_Base* old = LiveInstance(m_oldLayer)) old->SetVisible(true);
    std::swap(m_newLayer, m_oldLayer);
    std::swap(m_newPosition, m_oldPosition);

    const AllowedArea e = board.AllowedAreas.empty() ? AllowedArea{} : board.AllowedAreas.front();
    // The light may stand on or past the last column (the view's centre is not kept inside the
    // grid): the position comes from the grid's spacing, not from a cell that may not exist.
    const LevelDef* level = board.GetLevel();
    const float columnSpacing = level ? level->spacing.columnSpacing : 0.0f;
    const float rowSpacing = level ? level->spacing.rowSpacing : 0.0f;
    m_newPosition = {static_cast<float>(e.column) * columnSpacing, static_cast<float>(e.row) * rowSpacing};

    const Instance_Base* boardMovie = LiveInstance(board.GetBoardMovie());
    // v is the width of a cell on screen, and the fallback of 1 avoids dividing by zero without a
    // level or cell width. Dividing by v turns the darkness size into cells, and sx and sy are the
    // cells covered by one texel.
    float v = (boardMovie ? boardMovie->GetScaleX() : 1.0f) * (level ? level->cellWidth : 0.0f);
    if (v <= 0.0f) v = 1.0f;
    const float w = kDarknessWidth / v, h = kDarknessHeight / v;
    const float sx = w / kTexels, sy = h / kTexels;
    // Cell coordinates of the first texel, chosen so that the player's light falls near the middle
    // of the texture.
    const float x0 = static_cast<float>(e.column) - w / 2.0f + 0.5f;
    const float y0 = static_cast<float>(e.row) - h / 2.0f + 0.5f;
    m_newPosition.x -= v * sx / 2.0f;
    m_newPosition.y -= v * sy / 2.0f;

    const bool any = !board.AllowedAreas.empty();
    for (int32_t j = 0; j < kTexels; ++j) {
        for (int32_t i = 0; i < kTexels; ++i) {
            const float x = x0 + static_cast<float>(i) * sx, y = y0 + static_cast<float>(j) * sy;
            // Starts below zero so that a texel no circle reaches stays dark. Taking the maximum
            // lets the strongest light win where circles overlap. With radius 3, a texel at the
            // centre has p = 9 and alpha 25, one cell away p = 8 and alpha 50, two cells away p =
            // 5 and alpha 125.
            float p = -1111.0f;
            for (const AllowedArea& c : board.AllowedAreas) {
                const float dx = x - static_cast<float>(c.column), dy = y - static_cast<float>(c.row);
                p = std::max(p, static_cast<float>(c.radius * c.radius) - (dx * dx + dy * dy));
            }
            m_darkness[static_cast<size_t>(j * kTexels + i)] = DarknessAlpha(p, any);
        }
    }
    if (auto* image = ZelvEngine::instance_cast<ZelvEngine::Instance_Image>(LiveInstance(m_newLayer))) {
        std::vector<uint32_t> pixels(m_darkness.size());
        // Alpha goes into the top byte and the colour bytes stay zero, which makes the fog black.
        std::transform(m_darkness.begin(), m_darkness.end(), pixels.begin(),
                       [](uint8_t a) { return static_cast<uint32_t>(a) << 24; });
        image->WritePixels(pixels.data(), kTexels, kTexels);
    }
}

// Keeps entry 0, the player's light, and replaces the rest with the fires now burning. It has to
// run after each change to m_burning and before the redraw, which reads the board's list.
void CFireStrategy::RebuildLights(CMatchBoard& board) {
    if (board.AllowedAreas.empty()) board.AllowedAreas.push_back({0, 0, 0});
    board.AllowedAreas.resize(1);
    for (const LightCircle& fire : m_burning)
        board.AllowedAreas.push_back({fire.column, fire.row, fire.radius});
}

void CFireStrategy::LightFire(CMatchBoard& board, int32_t column, int32_t row) {
    const auto places = m_firePlaces;  // the board's values below may reach back in here
    for (const auto& place : places) {
        if (!place->Covers(column, row)) continue;
        // With the player's light alone in the list a fire may be lit anywhere, which lets the
        // first fire start far from the player. Once another circle exists, the place must be
        // reached by light.
        if (!InAnyCircle(board, column, row) && board.AllowedAreas.size() >= 2) return;
        // The light sits at the middle of the object, rounded down: a place 2 cells wide at column
        // 4 shines from column 5.
        const int32_t cx = place->column + place->SpanWidth() / 2, cy = place->row + place->SpanHeight() / 2;
        Handle_IMovie particle;
        Instance_Movie* movie = LiveMovie(place->movie);
        Instance_Movie* holder = movie ? LiveMovie(movie->FindChildByPath(u"Fire")) : nullptr;
        // A place that already shows a flame gets no second particle, and neither FireLit nor the
        // sound is sent for it.
        if (holder && !Flame(*place)) {
            if (CFGParticle* fire = MakeFireParticle(holder)) {
                fire->SetActive(true);
                fire->SetPosition(0.0f, 0.0f);
                particle = fire->GetHandle();
                m_lastFireParticle = particle;
                movie->Update();
                board.SetValue(FireLit, 0, 0.0f, CellPair(column, row));
                PlaySoundEffect(u"torch_on", false);
            }
        }
        m_burning.push_back({cx, cy, kFireRadius, kBurnTime, particle});
        RebuildLights(board);
        RedrawDarkness(board);
        board.SetValue(MeterEnabled, 0, 0.0f);
    }
}

// Returns the movie of the fire place under the cell if light reaches that cell, and an empty
// handle otherwise. Update uses it to decide on the torch cursor.
Handle_IMovie CFireStrategy::FindLightableFire(CMatchBoard& board, const CellHolder& cell) const {
    if (!cell) return {};
    for (const auto& place : m_firePlaces) {
        if (!place->Covers(cell->column, cell->row)) continue;
        return InAnyCircle(board, cell->column, cell->row) ? place->movie : Handle_IMovie();
    }
    return {};
}

// Can be called repeatedly: showing a live torch changes nothing, and hiding also clears the
// handle.
void CFireStrategy::SetTorchCursor(bool show) {
    if (!show) {
        RemoveMovie(m_torch);
        m_torch = Handle_IMovie();
        return;
    }
    if (LiveInstance(m_torch)) return;
    CFGParticle* torch = MakeFireParticle(InterfaceRoot());
    if (!torch) return;
    torch->GetSystem().params.extentX *= kTorchExtent;
    torch->GetSystem().params.extentY *= kTorchExtent;
    // Placed at the mouse straight away, so it does not appear elsewhere before the next Update
    // moves it.
    const TPoint<float> mouse = MousePosition();
    torch->SetPosition(mouse.x, mouse.y);
    m_torch = torch->GetHandle();
}

void CFireStrategy::OnValueChanged(CMatchBoard& board, int32_t id, int32_t, float value,
                                   const CellPair& extra) {
    if (!m_active) return;
    switch (id) {
    case ElapsedTime:
        if (m_firstFirePending && value > 2.0f && m_firstFire) {
            // Cleared before the fire is lit, because LightFire sets board values that may lead
            // back into this handler and would light it twice.
            m_firstFirePending = false;
            LightFire(board, m_firstFire->column, m_firstFire->row);
        }
        break;
    case MapJump:
        m_suspended = true;
        // From here to SwingDone the position is held in global coordinates, so the fog's place on
        // screen is remembered while the board moves. Update stays out meanwhile, since it would
        // read the numbers as board coordinates.
        m_newPosition = Convert(LiveInstance(board.GetBoardMovie()), nullptr, m_newPosition);
        break;
    case SwingDone:
        m_suspended = false;
        m_newPosition = Convert(nullptr, LiveInstance(board.GetBoardMovie()), m_newPosition);
        break;
    case CellClicked:
        if (board.GetPauseType() == 0 || board.GetPauseType() == 16) {
            SetTorchCursor(false);
            LightFire(board, extra.x, extra.y);
        }
        break;
    case ViewMoved:
        m_light = extra;
        if (!board.AllowedAreas.empty()) {
            // (0, 0) is taken as no position, so the light stays where it was.
            if (extra != CellPair(0, 0)) {
                board.AllowedAreas.front().column = extra.x + 1;
                board.AllowedAreas.front().row = extra.y;
            }
            if (!m_suspended) RedrawDarkness(board);
        }
        break;
    case GamePaused:
        if (value == 0.0f && LiveInstance(m_newLayer)) RedrawDarkness(board);
        break;
    case LevelOver:
        // The torch lives on the interface root: a level that ends under it must not leave it
        // over the screens that follow.
        SetTorchCursor(false);
        break;
    default: break;
    }
}

// While suspended, or without a live layer, everything here stands still, including the burn
// times.
void CFireStrategy::Update(CMatchBoard& board, float& step) {
    if (!m_active || !LiveInstance(m_newLayer) || m_suspended) return;
    PlaceLayer(board, m_newLayer, m_newPosition);

    const CellHolder hovered = board.GetHoveredCell();
    // The remembered cell is updated inside this branch, so a hover that changes during another
    // kind of pause is still handled when that pause ends.
    if (hovered != m_lastHovered && (board.GetPauseType() == 0 || board.GetPauseType() == 16)) {
        const Handle_IMovie fire = FindLightableFire(board, hovered);
        bool burning = false;
        // A place that already burns offers no torch, although light reaches it.
        for (const auto& place : m_firePlaces) {
            if (place->movie == fire && Flame(*place)) burning = true;
        }
        SetTorchCursor(LiveInstance(fire) != nullptr && !burning);
        m_lastHovered = hovered;
    }

    // A negative timer means no fade is running.
    if (m_fadeTimer >= 0.0f) {
        m_fadeTimer += step;
        float t = m_fadeTimer / kFadeDuration;
        Instance_Base* old = LiveInstance(m_oldLayer);
        if (t >= 1.0f) {
            m_fadeTimer = -1.0f;
            t = 1.0f;
            if (old) old->SetVisible(false);
        }
        // The new layer fades in over the opaque old one during the first half, and the old one
        // fades out during the second, so the darkness does not thin out midway. At t = 0.25 the
        // opacities are 0.5 and 1, at t = 0.75 they are 1 and 0.5.
        if (Instance_Base* fresh = LiveInstance(m_newLayer)) fresh->SetOpacity(std::min(2.0f * t, 1.0f));
        if (old) old->SetOpacity(t > 0.5f ? 1.0f - (t - 0.5f) * 2.0f : 1.0f);
        PlaceLayer(board, m_oldLayer, m_oldPosition);
    }

    bool changed = false;
    // A fire that runs out loses its particle along with its entry. Erasing yields the next
    // iterator, so the loop advances only in the other branch.
    for (auto it = m_burning.begin(); it != m_burning.end();) {
        if (it->remaining > 0.0f) it->remaining -= step;
        if (it->remaining <= 0.0f) {
            RemoveMovie(it->particle);
            it = m_burning.erase(it);
            changed = true;
        } else {
            ++it;
        }
    }
    // One rebuild and redraw covers all fires that went out in the same frame, and the fade timer
    // is restarted once.
    if (changed) {
        RebuildLights(board);
        RedrawDarkness(board);
    }

    if (Instance_Base* torch = LiveInstance(m_torch)) {
        const TPoint<float> mouse = MousePosition();
        torch->SetPosition(mouse.x, mouse.y);
    }
}
