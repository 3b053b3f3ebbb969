/*
 * Creates the power-ups of a level and carries out their effects as actions with a Start, an
 * Update per step and a Stop. Create fills in the board, the position and the type, then refuses
 * by CanStart or because the board is held. The power-ups that take chips claim their cells in
 * Start, animate the chips in Update and in Stop pass the cells to CGetCellAction or, for the
 * tidal wave, refill them. The others work through board values, which every strategy hears.
 * Globals let power-ups of one kind find each other while they overlap, and Stop has to undo
 * whatever Start switched on: the hold on the board, the clock rate, the move speed, the zoom.
 */
#include "game/board/PowerUps.h"

#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/scene/InstanceMovie.h"
#include "game/board/CellActions.h"
#include "game/board/GameScreen.h"
#include "game/core/GameData.h"
#include "game/core/GameServices.h"
#include "game/core/SceneActions.h"
#include "game/core/StandardActions.h"
#include "game/effects/DeformMesh.h"
#include "game/effects/SplineStrategy.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

using QZ::THolder;
using QZ::TPoint;
using ZelvEngine::Handle_IMovie;
using ZelvEngine::Instance_Base;
using ZelvEngine::Instance_Movie;
using ZelvEngine::Vector2;
using ZelvEngine::WString;

// Plain pointers that own nothing: Create adds a power-up if KeepInActiveList says so, and the
// destructor takes it out again, so an entry can't outlive its object.
std::vector<CPowerUpsBase*> ActivePowerUps;
// Number at the end of a bolt's instance name. Like RotatorSpriteCounter it is not set back
// between levels, so names don't repeat while older movies are still fading.
int32_t LightningBoltCounter = 100;
int32_t RotatorSpriteCounter = 0;
// The freeze that stopped the clock, not owned. A second freeze finds it here and lengthens it
// instead of running beside it; CurrentVantagePoint serves the zoom in the same way.
CFreeze* CurrentFreeze = nullptr;
CVantagePoint* CurrentVantagePoint = nullptr;
bool FertileSoilRunning = false;
// Counts the storms between their Start and Stop, because several may overlap and share one speed
// factor.
int32_t RunningWindStorms = 0;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

int32_t Rand() { return ZelvEngine::Rand15::ThreadInstance().Next(); }

// Null for an empty holder, a cell without a chip or a chip whose movie is gone. Callers test for
// it at every step, since a chip can vanish while a power-up is running.
Instance_Base* ChipMovie(const CellHolder& cell) {
    if (!cell || !cell->HasChip()) return nullptr;
    return LiveInstance(cell->GetChip()->movie);
}

THolder<CFlyAction> Fly(const Handle_IMovie& movie, float seconds) {
    return CFlyAction::Create(movie, seconds, nullptr, nullptr, nullptr, nullptr);
}

// A fade to nothing followed by the removal of the movie.
THolder<CActionBase> FadeAndDelete(const Handle_IMovie& movie, float seconds) {
    THolder<CFlyAction> fly = Fly(movie, seconds);
    // The fade starts from full opacity whatever the movie shows at that moment. The removal is
    // chained to the flight, so the movie stays until the fade is over.
    fly->SetOpacityStrategy(DoLineStrategy<float>::Create(1.0f, 0.0f));
    fly->AddNextAction(CDeleteAnimAction::Create(movie));
    return fly;
}

Vector2 BoardToScreen(Instance_Movie* board, float x, float y) {
    Vector2 p{x, y};
    // Without a board movie the point comes back unconverted.
    if (board) board->LocalToGlobal(p);
    return p;
}

void ForBlock(CMatchBoard& board, float column, float row, int32_t reach,
              const std::function<void(const CellHolder&)>& visit) {
    // The position is cut to whole cells (4.7 becomes 4), then a square of 2 * reach + 1 cells a
    // side is walked, 3 by 3 for a reach of 1. Whatever GetCell returns is passed on, so visit has
    // to cope with an empty holder, as IsCellAffectable does.
    const int32_t c = static_cast<int32_t>(column), r = static_cast<int32_t>(row);
    for (int32_t dx = -reach; dx <= reach; ++dx) {
        for (int32_t dy = -reach; dy <= reach; ++dy) visit(board.GetCell(c + dx, r + dy));
    }
}

bool LowestTileAboveZero(const CellHolder& cell) {
    return cell && !cell->tiles.empty() && cell->FloorTile()->kind > 0;
}

float RowSpacing(const CMatchBoard& board) {
    return board.GetLevel() ? board.GetLevel()->spacing.rowSpacing : 0.0f;
}

// The cells of a list taken one by one over the duration: the next once its share of the time
// has passed since the last one, else (and after the last) none.
CellHolder NextPacedCell(const CellList& cells, size_t& next, float& stepTimer, float elapsed,
                         float duration) {
    // Ten cells over 2 seconds give a share of 0.2 seconds, and the first cell waits for its share
    // too. The timer restarts from zero and a call yields at most one cell, so time beyond the
    // share is not carried over. The size test stands first so that an empty list never reaches
    // the division.
    stepTimer += elapsed;
    if (next >= cells.size() || stepTimer < duration / static_cast<float>(cells.size())) return {};
    stepTimer = 0.0f;
    return cells[next++];
}

}  // namespace

// Forgets the running power-ups without stopping them. Their destructors may still run later: they
// compare with their own address, so they cannot disturb what a new level has put here.
void ResetPowerUpLevelState() {
    ActivePowerUps.clear();
    CurrentFreeze = nullptr;
    CurrentVantagePoint = nullptr;
    FertileSoilRunning = false;
    RunningWindStorms = 0;
}

void ShuffleCells(CellList& cells) {
    // Each place from the end downwards swaps with a random one at or before it, possibly itself.
    // Lists of no or one cell skip the loop.
    for (size_t i = cells.size(); i > 1; --i) {
        const size_t j = static_cast<size_t>(Rand()) % i;
        std::swap(cells[i - 1], cells[j]);
    }
}

bool DoSinStrategy::Compute(TPoint<float>& value, float& t) {
    // t moves the angle evenly from m_first to m_last, and the point swings about m_start by the
    // sine of it. When both angles are multiples of pi, the motion begins and ends at m_start.
    const float s = std::sin((1.0f - t) * m_first + t * m_last);
    value.x = m_start.x + m_amplitude.x * s;
    value.y = m_start.y + m_amplitude.y * s;
    return true;
}

// ---- base ----

THolder<CPowerUpsBase> CPowerUpsBase::Create(int32_t type, float column, float row,
                                             const THolder<CMatchBoard>& board, int32_t extra) {
    // Only builds and checks; starting the result is up to the caller. An empty holder means an
    // unknown type, a refusal by CanStart or a held board.
    if (!board) return {};
    THolder<CPowerUpsBase> p;
    switch (type) {
    case kPowerUpTornado: p = THolder<CPowerUpsBase>(new CRotator()); break;
    case kPowerUpFreeze: p = THolder<CPowerUpsBase>(new CFreeze()); break;
    case kPowerUpEarthquake: p = THolder<CPowerUpsBase>(new CEarthquake()); break;
    case kPowerUpFertileSoil: p = THolder<CPowerUpsBase>(new CFertileSoil()); break;
    case kPowerUpVantagePoint: p = THolder<CPowerUpsBase>(new CVantagePoint()); break;
    case kPowerUpTidalWave: p = THolder<CPowerUpsBase>(new CTidalWave()); break;
    case kPowerUpHurricane: p = THolder<CPowerUpsBase>(new CVind()); break;
    case kPowerUpLightning: p = THolder<CPowerUpsBase>(new CLightningStrike()); break;
    case kPowerUpWindStorm: p = THolder<CPowerUpsBase>(new CWindStorm()); break;
    case kPowerUpKey: p = THolder<CPowerUpsBase>(new CKeyPowerUp()); break;
    default: return {};
    }
    p->m_board = board;
    p->m_column = column;
    p->m_row = row;
    p->m_type = type;
    p->m_extra = extra;
    // CanStart reads the board, the position and the extra value, so it has to come after they are
    // set. A refused power-up is destroyed on return and was not yet in the active list.
    if (!p->CanStart()) return {};
    // The tidal wave alone may be made while the board is held, because it is queued under the
    // lock of a board without moves.
    if (board->GetPauseType() != kPauseNone && type != kPowerUpTidalWave) return {};
    if (p->KeepInActiveList()) ActivePowerUps.push_back(p.Get());
    return p;
}

CPowerUpsBase::~CPowerUpsBase() {
    // One cut off before its Stop (or queued and never started) still lets go of the board.
    if (m_board) m_board->HoldBoard(this, kPauseNone);
    // Finds nothing, and does no harm, for a power-up that was never listed or whose list was
    // already cleared.
    ActivePowerUps.erase(std::remove(ActivePowerUps.begin(), ActivePowerUps.end(), this),
                         ActivePowerUps.end());
}

// Tells which cells a power-up would take without creating one, by the same functions its Start
// uses. The hurricane and the tidal wave take cells regardless of the position, so they fall under
// the empty list here.
CellList CPowerUpsBase::GetTargetCells(int32_t type, CMatchBoard& board, float column, float row) {
    switch (type) {
    case kPowerUpTornado: return CRotator::GetTargetCells(board, column, row);
    case kPowerUpEarthquake: return CEarthquake::GetTargetCells(board, column, row);
    case kPowerUpLightning: return CLightningStrike::GetTargetCells(board, column, row);
    default: return {};
    }
}

bool CPowerUpsBase::IsCellAffectable(const CMatchBoard& board, const CellHolder& cell) {
    // The busy test keeps two power-ups from taking the same cell: once claimed, a cell drops out
    // of every later selection.
    if (!cell || !cell->IsActive() || !cell->HasChip() || cell->busy) return false;
    if (cell->GetChip()->HasAttribute(kAttrPinned)) return false;
    // Left, top, right and bottom, all inclusive: with 0, 0, 16, 10 column 16 is still in and
    // column 17 is out.
    const auto& w = board.ActiveWindow;
    return cell->column >= w[0] && cell->column <= w[2] && cell->row >= w[1] && cell->row <= w[3];
}

CellHolder CPowerUpsBase::TargetCell() const {
    return m_board ? m_board->GetCell(static_cast<int32_t>(m_column), static_cast<int32_t>(m_row))
                   : CellHolder();
}

Instance_Movie* CPowerUpsBase::BoardMovie() const {
    return m_board ? LiveMovie(m_board->GetBoardMovie()) : nullptr;
}
Instance_Movie* CPowerUpsBase::HostMovie() const {
    return m_board ? LiveMovie(m_board->GetHostMovie()) : nullptr;
}

void CPowerUpsBase::HitTile(const CellHolder& cell) {
    const CTileBase* top = cell ? cell->TopTile() : nullptr;
    // A top tile of kind 1 or below is left alone, and so is a cell without tiles.
    if (m_board && top && top->kind > 1) m_board->StartAction(CGetTileAction::Create(m_board.Get(), cell));
}

void CPowerUpsBase::Claim(const CellList& cells) {
    // Expects no empty holders; the lists given to it have passed IsCellAffectable. The claim
    // outlasts this power-up's Update and must be ended by whatever finishes the cells, which the
    // tidal wave does itself in its Stop.
    for (const CellHolder& cell : cells) cell->busy = true;
}

// Stops the resolve passes and the strategies' updates but not the action worker, so the flights
// started by this power-up keep running. The hold is filed under this object and leaves those of
// other owners alone.
void CPowerUpsBase::HoldPause() { m_board->HoldBoard(this, kPauseResolve); }

void CPowerUpsBase::ReleasePause() {
    // May be repeated: the destructor gives the hold back once more after a normal Stop.
    if (m_board) m_board->HoldBoard(this, kPauseNone);
}

// ---- earthquake ----

CellList CEarthquake::GetTargetCells(CMatchBoard& board, float column, float row) {
    // Takes every affectable cell on the board whose chip has the target's kind. The target only
    // lends its kind: if its own chip is pinned, it is not in the list, though its unpinned equals
    // are.
    CellList out;
    const CellHolder target = board.GetCell(static_cast<int32_t>(column), static_cast<int32_t>(row));
    if (!target || !target->HasChip()) return out;
    const int32_t kind = target->GetChip()->kind;
    for (const CellHolder& cell : board.GetCells()) {
        if (IsCellAffectable(board, cell) && cell->GetChip()->kind == kind) out.push_back(cell);
    }
    return out;
}

bool CEarthquake::CanStart() {
    const CellHolder target = TargetCell();
    return target && target->HasChip();
}

void CEarthquake::Start() {
    PlaySoundEffect(u"Power up-Earthquake 2", false);
    if (Instance_Movie* movie = BoardMovie()) {
        // Update sets the board movie relative to these values and Stop returns it to them, so
        // they are read before the first shake.
        m_savedScale = movie->GetScaleX();
        m_savedX = movie->GetX();
        m_savedY = movie->GetY();
    }
    HoldPause();
    m_marked = GetTargetCells(*m_board, m_column, m_row);
    Claim(m_marked);
    m_next = 0;
}

void CEarthquake::Update(float elapsed) {
    m_elapsed += elapsed;
    // The drop comes before the end test, so a cell that falls due in the final step is still
    // dropped.
    if (const CellHolder cell = NextPacedCell(m_marked, m_next, m_stepTimer, elapsed, m_duration))
        DropCell(cell);
    const float t = m_elapsed / m_duration;
    if (t >= 1.0f) {
        SetFinished(true);
        return;
    }
    Instance_Movie* movie = BoardMovie();
    if (!movie) return;
    // The product of a slow and a fast sine gives a tremor that swells and fades, at most 10 units
    // sideways and 3.2 up or down. Both are zero at t = 0, so the board starts without a jump.
    const float a = std::sin(10.0f * t), b = std::sin(80.0f * t);
    movie->SetPosition(m_savedX + 10.0f * a * b, m_savedY + 3.2f * a * b);
    movie->SetRotation(0.02f * std::sin(60.0f * t));
    // The scale pulses only if the board stood at exactly 1 at the start; at another scale, such
    // as under the vantage point's zoom, it is left alone. The 16th power makes short kicks: a
    // sine of 0 adds almost nothing, a sine of 1 gives 1.02.
    if (m_savedScale == 1.0f) {
        const float s = (0.02f * std::pow((std::sin(30.0f * t) + 1.0f) * 0.5f, 16.0f) + 1.0f) * m_savedScale;
        movie->SetScale(s, s);
    }
    // Only the chips still waiting tremble, by up to 5 units around their cell and out of step
    // with each other through k. Starting at m_next leaves the dropped ones to their flight, which
    // this would otherwise pull back at every step.
    int k = 1;
    for (size_t i = m_next; i < m_marked.size(); ++i, ++k) {
        if (Instance_Base* chip = ChipMovie(m_marked[i])) {
            chip->SetPosition(m_marked[i]->x + 5.0f * std::sin(1.3f * static_cast<float>(k) + 40.0f * t),
                              m_marked[i]->y);
        }
    }
}

void CEarthquake::DropCell(const CellHolder& cell) {
    if (Instance_Base* chip = ChipMovie(cell)) {
        const TPoint<float> p(chip->GetX(), chip->GetY());
        Instance_Movie* movie = BoardMovie();
        // The fall is measured on screen and divided by the board's scale: at a scale of 2 it is
        // 400 board units. A missing movie or a scale of zero counts as 1, which keeps the
        // division valid.
        const float scaleY = movie && movie->GetScaleY() != 0.0f ? movie->GetScaleY() : 1.0f;
        const TPoint<float> to(p.x + static_cast<float>(Rand() % 100) - 50.0f, p.y + 800.0f / scaleY);
        THolder<CFlyAction> fly = Fly(cell->GetChip()->movie, 1.0f);
        fly->SetPositionStrategy(DoLineStrategy<TPoint<float>>::Create(p, to));
        m_board->StartAction(fly);
    }
    // Outside the test above, so the tile is hit even when the chip has no picture to drop.
    HitTile(cell);
}

void CEarthquake::Stop() {
    if (!m_board) return;
    // Collects the whole marked list in one go; until then the dropped chips still belonged to
    // their cells and only their movies had moved.
    m_board->StartAction(CGetCellAction::Create(m_board.Get(), m_marked));
    ReleasePause();
    if (Instance_Movie* movie = BoardMovie()) {
        movie->SetRotation(0.0f);
        movie->SetPosition(m_savedX, m_savedY);
        // Update changed the scale under this same condition. Otherwise another owner may have
        // moved it since, and writing the saved value would undo that.
        if (m_savedScale == 1.0f) movie->SetScale(m_savedScale, m_savedScale);
    }
}

// ---- lightning ----

CellList CLightningStrike::GetTargetCells(CMatchBoard& board, float column, float row) {
    // The 3 by 3 block around the target, less the cells that are missing, busy, pinned or outside
    // the active window.
    CellList out;
    ForBlock(board, column, row, 1, [&](const CellHolder& cell) {
        if (IsCellAffectable(board, cell)) out.push_back(cell);
    });
    return out;
}

// Asks only for a lowest tile of kind above zero under the target; a chip there is not required.
bool CLightningStrike::CanStart() { return LowestTileAboveZero(TargetCell()); }

void CLightningStrike::Start() {
    PlaySoundEffect(u"Power up-Lightning", false);
    m_cells = GetTargetCells(*m_board, m_column, m_row);
    // Claimed at once: the bolt gives the board no lock, and a chip that fell in meanwhile
    // would be collected in place of the struck one.
    Claim(m_cells);
    for (const CellHolder& cell : m_cells) {
        HitTile(cell);
        CreateBolt(*cell);
    }
}

void CLightningStrike::CreateBolt(const CCellBase& cell) {
    Instance_Movie* host = HostMovie();
    if (!host) return;
    // One of four paths, light_1 to light_4, drawn anew for every bolt so that neighbours differ.
    const std::string pathName = "light_" + std::to_string(Rand() % 4 + 1);
    const PathDef* path = GetGameData().FindPath(pathName);
    if (!path) return;  // a bolt without its path is left out
    const Handle_IMovie handle = host->CreateEmptyInstanceOfClass(
        u"particle_st_" + IntToWString(LightningBoltCounter++), "CDeformLoft");
    auto* bolt = dynamic_cast<CDeformLoft*>(LiveInstance(handle));
    if (!bolt) return;
    bolt->Build(0.3f, u"images\\Particles_Comet_WHT.png", 0xff4444ffu, 0.0f, 0.0f, 1.0f, 1.0f, 8);
    // No handle to the bolt is kept, so it has to remove itself once it has run.
    bolt->removeAtEnd = true;
    // The bolt belongs to the host movie and not to the board, so the cell's position must be
    // converted first or a scrolled or zoomed board would be missed.
    const Vector2 to = BoardToScreen(BoardMovie(), cell.x, cell.y);
    bolt->SetPathStrategy(
        DoLineSplineStrategy::Create(TPoint<float>(512.0f, 0.0f), TPoint<float>(to.x, to.y), path->points));
    bolt->trail = 2.0f;
    bolt->width = 50.0f;
    bolt->StoreRenderFlags(2);
}

void CLightningStrike::Update(float elapsed) {
    // Only counts the time until the struck cells are collected.
    m_elapsed += elapsed;
    if (m_elapsed > m_duration) SetFinished(true);
}

void CLightningStrike::Stop() {
    if (!m_board) return;
    m_board->AddAction(CGetCellAction::Create(m_board.Get(), m_cells));
    m_cells.clear();
}

// ---- tornado ----

CellList CRotator::GetTargetCells(CMatchBoard& board, float column, float row) {
    CellList out;
    const CellHolder target = board.GetCell(static_cast<int32_t>(column), static_cast<int32_t>(row));
    if (!target) return out;
    // Cuts the 7 by 7 block down to a disc of 3.5 row spacings. With columns spaced like rows, a
    // cell 3 across and 1 down (distance 3.16) is in, while 3 across and 2 down (3.61) is out.
    const float reach = 3.5f * RowSpacing(board);
    ForBlock(board, column, row, 3, [&](const CellHolder& cell) {
        if (!IsCellAffectable(board, cell)) return;
        const float dx = cell->x - target->x, dy = cell->y - target->y;
        if (std::sqrt(dx * dx + dy * dy) <= reach) out.push_back(cell);
    });
    return out;
}

bool CRotator::CanStart() { return LowestTileAboveZero(TargetCell()); }

void CRotator::Start() {
    PlaySoundEffect(u"Power up-Tornado", false);
    HoldPause();
    const CellHolder target = TargetCell();
    // The target is used without a test because CanStart has already required it.
    m_centreX = target->x;
    m_centreY = target->y;
    m_reach = 3.5f * RowSpacing(*m_board);
    m_cells = GetTargetCells(*m_board, m_column, m_row);
    Claim(m_cells);
    // Both lists run parallel to m_cells: whether the chip has been caught, and how far it has
    // been lifted so far.
    m_picked.assign(m_cells.size(), 0);
    m_heights.assign(m_cells.size(), 0.0f);
    // Shifted only after the cells were chosen: the choice measures from the target cell itself,
    // the spin from this point.
    m_centreX += 16.0f;
    m_centreY += 16.0f;
    Instance_Movie* board = BoardMovie();
    if (!board) return;
    const Vector2 g = BoardToScreen(board, m_centreX, m_centreY);
    // Spreads the sprites upwards from the centre. At a board scale of 1 the stack reaches almost
    // to the top of the screen, since g.y is the centre's distance from it.
    const float step = board->GetScaleY() * g.y / static_cast<float>(kSprites);
    for (int32_t i = 0; i < kSprites; ++i) {
        const Handle_IMovie sprite =
            board->CreateInstance(u"rotator", u"Rotator_" + IntToWString(RotatorSpriteCounter++));
        Instance_Base* s = LiveInstance(sprite);
        if (!s) continue;
        // Falls from 1 at the foot of the funnel to 1 / kSprites at its tip.
        const float q = 1.0f - static_cast<float>(i) / static_cast<float>(kSprites);
        s->SetPosition(m_centreX, m_centreY - static_cast<float>(i) * step);
        s->SetScale(q * q + 0.1f, q * q + 0.1f);
        s->SetOpacity(0.5f);
        s->MoveToFront();
        m_sprites.push_back(sprite);
    }
}

void CRotator::Update(float elapsed) {
    m_elapsed += elapsed;
    const float t = std::min(m_elapsed / m_duration, 1.0f);
    if (m_elapsed / m_duration >= 1.0f) SetFinished(true);
    // Grows from nothing to twice the reach, so a chip at distance d is caught once t passes d /
    // (2 * m_reach), and those at the rim at about half time.
    m_radius = 2.0f * m_reach * t;
    const float c = std::cos(0.2f), s = std::sin(0.2f);
    for (size_t i = 0; i < m_cells.size(); ++i) {
        Instance_Base* chip = ChipMovie(m_cells[i]);
        if (!chip) continue;
        // The lift is taken off before measuring and added again when the chip is placed.
        // Otherwise a raised chip would count as far from the centre and fall out of the spin.
        const float rx = chip->GetX() - m_centreX, ry = chip->GetY() - m_heights[i] - m_centreY;
        const float d = std::sqrt(rx * rx + ry * ry);
        if (d > m_radius) continue;
        // Runs once for each chip, on the step it is caught; without the mark the tile would be
        // hit again at every step.
        if (!m_picked[i]) {
            m_picked[i] = 1;
            HitTile(m_cells[i]);
            chip->MoveToFront();
        }
        // Full strength up to a quarter of the radius, none from three quarters on: at a radius of
        // 200, distance 50 gives 1, 100 gives 0.5 and 150 gives 0. The test for zero avoids a
        // division by zero on a first step without elapsed time.
        const float f =
            m_radius > 0.0f ? std::clamp(1.0f - (2.0f * d - m_radius / 2.0f) / m_radius, 0.0f, 1.0f) : 0.0f;
        // Mixes the place turned by 0.2 radians with the old one. At partial strength the mix lies
        // slightly nearer the centre than both, so the chips are also drawn inwards.
        const float nx = f * (rx * c + ry * s) + (1.0f - f) * rx;
        const float ny = f * (ry * c - rx * s) + (1.0f - f) * ry;
        // The cube keeps the lift to the middle: at half strength a chip rises at an eighth of the
        // full rate. Negative values go up.
        m_heights[i] -= 22.0f * f * f * f * t;
        chip->SetPosition(m_centreX + nx, m_centreY + ny + m_heights[i]);
        chip->SetRotation(chip->GetRotation() - 0.2f * f);
    }
    for (size_t k = 0; k < m_sprites.size(); ++k) {
        Instance_Base* sprite = LiveInstance(m_sprites[k]);
        if (!sprite) continue;
        const float q = 1.0f - static_cast<float>(k) / static_cast<float>(kSprites);
        sprite->SetX(m_centreX + 20.0f * q * std::sin(static_cast<float>(k) + 10.0f * t));
        // The funnel widens with the catching radius, and most at its foot: at q = 1 and a radius
        // of 380 the scale is 1.
        const float scale = (q * m_radius / 2.0f + 10.0f) / 200.0f;
        sprite->SetScale(scale, scale);
        // The fifth root brings the funnel in quickly: at t = 1/32 it already has half of its
        // final opacity of 0.5.
        sprite->SetOpacity(0.5f * std::pow(t, 0.2f));
        sprite->SetRotation(sprite->GetRotation() - 0.2f * (static_cast<float>(k) / kSprites + 0.5f));
    }
}

void CRotator::Stop() {
    if (!m_board) return;
    m_board->AddAction(CGetCellAction::Create(m_board.Get(), m_cells));
    for (const Handle_IMovie& handle : m_sprites) {
        Instance_Base* sprite = LiveInstance(handle);
        if (!sprite) continue;
        // Each sprite leaves from where the spin left it, drifting up and to a random side while
        // it fades. The chained action deletes it, so the handles can be dropped below.
        const TPoint<float> from(sprite->GetX(), sprite->GetY());
        const TPoint<float> to(from.x + static_cast<float>(Rand() % 200) - 100.0f, from.y - 100.0f);
        THolder<CFlyAction> fly = Fly(handle, 1.0f);
        fly->SetPositionStrategy(DoLineStrategy<TPoint<float>>::Create(from, to));
        fly->SetOpacityStrategy(DoLineStrategy<float>::Create(sprite->GetOpacity(), 0.0f));
        fly->SetRotationStrategy(
            DoLineStrategy<float>::Create(sprite->GetRotation(), sprite->GetRotation() - 12.0f));
        fly->AddNextAction(CDeleteAnimAction::Create(handle));
        m_board->StartAction(fly);
    }
    m_sprites.clear();
    ReleasePause();
    // Reports a finished cell action to the board, after this power-up's own hold has gone.
    m_board->SetBoardState(kStateCellAction);
}

// ---- hurricane ----

void CVind::Start() {
    PlaySoundEffect(u"Power up-Hurricane", false);
    HoldPause();
    CellList all;
    for (const CellHolder& cell : m_board->GetCells()) {
        if (IsCellAffectable(*m_board, cell)) all.push_back(cell);
    }
    // Shuffling before the cut makes the choice random and free of duplicates. The count is
    // rounded down: a fraction of 0.5 of 45 cells leaves 22. Only those that remain are claimed.
    ShuffleCells(all);
    all.resize(static_cast<size_t>(m_fraction * static_cast<float>(all.size())));
    m_chosen = std::move(all);
    Claim(m_chosen);
    m_next = 0;
    if (Instance_Movie* host = HostMovie()) {
        m_wind = host->CreateInstance(u"wind", MakeAnimName());
        if (Instance_Movie* wind = LiveMovie(m_wind)) {
            wind->SetPosition(0.0f, 384.0f);
            wind->SetPlaying(true);
            wind->MoveInFrontOf(m_board->GetBoardMovie());
            const Handle_IMovie leaves = wind->CreateEffect(u"wind_leaf", MakeAnimName(), 100.0f, -512.0f);
            if (Instance_Base* l = LiveInstance(leaves)) l->MoveToFront();
        }
    }
}

void CVind::Update(float elapsed) {
    m_elapsed += elapsed;
    if (const CellHolder cell = NextPacedCell(m_chosen, m_next, m_stepTimer, elapsed, m_duration))
        BlowCell(cell);
    if (m_elapsed / m_duration >= 1.0f) SetFinished(true);
}

void CVind::BlowCell(const CellHolder& cell) {
    // A chip without a live movie is skipped altogether here, its tile included, though its cell
    // is still collected in Stop.
    Instance_Base* chip = ChipMovie(cell);
    if (!chip) return;
    HitTile(cell);
    const TPoint<float> p(chip->GetX(), chip->GetY());
    chip->MoveToFront();
    const Handle_IMovie movie = cell->GetChip()->movie;
    THolder<CFlyAction> shake = Fly(movie, 0.5f);
    // Seven half waves end on a sine of zero, back at p, exactly where the flight chained to it
    // begins.
    shake->SetPositionStrategy(DoSinStrategy::Create(p, TPoint<float>(2.0f, 1.0f), 0.0f, 7.0f * kPi));
    float x = 1050.0f;
    // The goal is right of the board's edge on screen; converting it into the board's coordinates
    // keeps it there however far the board is scrolled or zoomed.
    if (Instance_Movie* board = BoardMovie()) x = board->GlobalToLocalX(1050.0f);
    THolder<CFlyAction> away = Fly(movie, 0.5f);
    away->SetPositionStrategy(DoLineStrategy<TPoint<float>>::Create(p, TPoint<float>(x, p.y)));
    shake->AddNextAction(away);
    m_board->StartAction(shake);
}

void CVind::Stop() {
    if (!m_board) return;
    ReleasePause();
    m_board->StartAction(CGetCellAction::Create(m_board.Get(), m_chosen));
    if (LiveInstance(m_wind)) m_board->StartAction(FadeAndDelete(m_wind, 1.0f));
    // The fading action deletes the movie from here on, so the handle is let go.
    m_wind = Handle_IMovie();
}

// ---- tidal wave ----

void CTidalWave::Start() {
    HoldPause();
    for (const CellHolder& cell : m_board->GetCells()) {
        if (IsCellAffectable(*m_board, cell)) m_cells.push_back(cell);
    }
    Claim(m_cells);
}

void CTidalWave::Update(float elapsed) {
    m_elapsed += elapsed;
    float t = m_elapsed / m_duration;
    if (t >= 1.0f) {
        t = 1.0f;
        SetFinished(true);
    }
    // A point on the wave front, which crosses the screen diagonally from (1600, 800) to (0,
    // -800), from the lower right to the upper left.
    const float wx = 1600.0f * (1.0f - t), wy = 800.0f - 1600.0f * t;
    const float n = 1.0f / std::sqrt(2.0f);
    Instance_Movie* board = BoardMovie();
    for (const CellHolder& cell : m_cells) {
        Instance_Base* chip = ChipMovie(cell);
        if (!chip) continue;
        const Vector2 s = BoardToScreen(board, cell->x, cell->y);
        // Signed distance of the cell from the front along the diagonal. It is taken from the cell
        // and not from the moved chip, so the offsets don't add up from step to step.
        const float d = (s.x - wx) * n + (s.y - wy) * n;
        if (d <= -200.0f) continue;
        // A parabola: 0 at a distance of -200, where the wave first touches the chip, -40 at the
        // front, 0 again at 200 and 120 at 400. The chip is first drawn towards the wave, then
        // carried away ever faster.
        const float offset = ((d / 200.0f) * (d / 200.0f) * 200.0f - 200.0f) / 5.0f;
        chip->SetPosition(cell->x + n * offset, cell->y + n * offset);
    }
}

void CTidalWave::Stop() {
    if (!m_board) return;
    const THolder<CMatchBoard> board = m_board;
    // All old chips go before the first new one is made, so no kind is chosen on a board that
    // still holds washed-away chips. The claim ends here because no CGetCellAction follows.
    for (const CellHolder& cell : m_cells) {
        cell->SetChip(nullptr);
        cell->busy = false;
    }
    IMatchStrategy* rules = board->GetMatchStrategy();
    for (const CellHolder& cell : m_cells) {
        // Without match rules there is no kind to choose, and the cell stays empty.
        if (cell->HasChip() || !rules) continue;
        cell->SetChip(CChipBase::Create(board->GetBoardMovie(), board->GetEffectLayer(),
                                        rules->RandomChipKind(*board, cell->column, cell->row)));
    }
    float delay = 0.1f;
    for (const CellHolder& cell : m_cells) {
        if (!cell->HasChip()) continue;
        delay += 0.003f;
        const THolder<CChipBase> chip = cell->GetChip();
        Instance_Base* movie = LiveInstance(chip->movie);
        if (!movie) continue;
        // Shrunk to nothing at once, so the chip stays unseen until its wait is over.
        movie->SetScale(0.0f, 0.0f);
        const float group = chip->definition ? static_cast<float>(chip->definition->kind) : 0.0f;
        // The chips appear kind by kind, and within a kind in a quick ripple: the tenth chip, if
        // of kind 2, waits 0.6 + 0.13 = 0.73 seconds.
        THolder<CWaitAction> wait = CWaitAction::Create(group * 0.3f + delay);
        THolder<CFlyAction> grow = Fly(chip->movie, 0.3f);
        grow->SetScaleStrategy(
            DoLineStrategy<TPoint<float>>::Create(TPoint<float>(0.0f, 0.0f), TPoint<float>(1.0f, 1.0f)));
        wait->AddNextAction(grow);
        board->StartAction(wait);
    }
    m_cells.clear();
    // Its own hold goes, and with it the no-moves lock it was queued under (see OnNoMoreMoves).
    ReleasePause();
    board->SetBoardState(kStateCellAction);
}

// ---- freeze ----

CFreeze::~CFreeze() {
    // Covers a freeze destroyed without its Stop; the pointer would otherwise lead the next freeze
    // to a dead object.
    if (CurrentFreeze == this) CurrentFreeze = nullptr;
}

void CFreeze::Start() {
    PlaySoundEffect(u"Power up-Freeze 2", false);
    if (CurrentFreeze) {
        // Two freezes of 10 seconds make one of 20. The newcomer finishes at once with m_current
        // still false, so its Stop leaves the clock frozen.
        CurrentFreeze->m_duration += m_duration;
        SetFinished(true);
        return;
    }
    CurrentFreeze = this;
    m_current = true;
    m_board->SetValue(ClockRate, 0, 0.0f);
    if (Instance_Movie* host = HostMovie()) {
        m_clock = host->FindChildByPath(u"LeftPanel.Clock");
        if (Instance_Movie* clock = LiveMovie(m_clock)) {
            m_movie = clock->CreateInstance(u"freeze_anim", MakeAnimName());
            if (Instance_Movie* movie = LiveMovie(m_movie)) {
                movie->SetFrameFromLabel(u"show");
                movie->SetPlaying(true);
            }
            clock->SetPaused(true);
        }
    }
    IGameSound& sound = GetGameSound();
    if (sound.IsSoundPlaying(kLowTimeSound)) {
        // Remembered so that Stop brings the sound back only if it was this freeze that silenced
        // it.
        m_lowTimeStopped = true;
        sound.StopSound(kLowTimeSound);
    }
}

void CFreeze::Update(float elapsed) {
    // The animation is a child of the clock movie, which Start paused, so it is stepped from here.
    if (Instance_Movie* movie = LiveMovie(m_movie)) movie->Update();
    m_elapsed += elapsed;
    if (m_elapsed >= m_duration) SetFinished(true);
}

void CFreeze::Stop() {
    if (!m_current || !m_board) return;
    m_current = false;
    m_board->SetValue(ClockRate, 0, 1.0f);
    // Cleared in Stop and not just in the destructor, so a freeze started while this object is
    // still held runs on its own.
    if (CurrentFreeze == this) CurrentFreeze = nullptr;
    if (LiveInstance(m_movie)) m_board->StartAction(CAnimationWaitAction::Create(m_movie, u"hide", true));
    if (Instance_Movie* clock = LiveMovie(m_clock)) clock->SetPaused(false);
    m_movie = Handle_IMovie();
    if (m_lowTimeStopped && !GetGameSound().IsSoundPlaying(kLowTimeSound))
        PlaySoundEffect(kLowTimeSound, false);
}

// ---- fertile soil ----

bool CFertileSoil::CanStart() {
    // Refused when the meter is full or another one is filling it: unlike a freeze, a second one
    // is not added to the first.
    m_value = m_board->GetValue(MeterFill);
    return m_value < 1.0f && !FertileSoilRunning;
}

void CFertileSoil::Start() {
    PlaySoundEffect(u"Power up-Fertile Soil", false);
    // Read again because the meter may have moved between Create and Start; the filling has to
    // begin at its present value.
    m_value = m_board->GetValue(MeterFill);
    m_fill = DoLineStrategy<float>::Create(m_value, 1.0f);
    FertileSoilRunning = true;
    m_running = true;
}

void CFertileSoil::Update(float elapsed) {
    m_elapsed += elapsed;
    float t = m_elapsed / m_duration;
    if (t >= 1.0f) {
        t = 1.0f;
        SetFinished(true);
    }
    // A straight line to 1: from 0.4 the meter stands at 0.7 at half time. t is capped, so the
    // last step lands exactly on full.
    if (m_fill) m_fill->Compute(m_value, t);
    m_board->SetValue(MeterFill, 0, m_value);
    // The same value is told a second time with another argument. The board is tested again
    // because the first call ran every strategy.
    if (m_board) m_board->SetValue(MeterFill, 1, m_value);
}

void CFertileSoil::Stop() {
    // Only the one that set the flag clears it; a power-up that never started leaves a running
    // one's flag alone.
    if (m_running) FertileSoilRunning = false;
    m_running = false;
}

// ---- vantage point ----

CVantagePoint::~CVantagePoint() {
    if (CurrentVantagePoint == this) CurrentVantagePoint = nullptr;
}

void CVantagePoint::Start() {
    PlaySoundEffect(u"Power up-Vantage Point", false);
    if (Instance_Movie* movie = BoardMovie()) m_savedScale = movie->GetScaleX();
    if (CurrentVantagePoint) {
        // Lengthens the running zoom. The newcomer keeps m_current false, so neither its Update
        // nor its Stop touches the scale.
        CurrentVantagePoint->m_duration += m_duration;
        SetFinished(true);
        return;
    }
    CurrentVantagePoint = this;
    m_current = true;
}

void CVantagePoint::Update(float elapsed) {
    if (!m_current) return;
    m_elapsed += elapsed;
    float t = m_elapsed / m_duration;
    if (t >= 1.0f) {
        t = 1.0f;
        SetFinished(true);
    }
    Instance_Movie* movie = BoardMovie();
    // m_ease is a share of the whole duration, not seconds. The sine starts fast and settles
    // gently: from scale 1 to 0.5, half of the ease already gives about 0.65.
    if (t <= m_ease) {
        const float a = std::sin((t / m_ease) * kPi / 2.0f);
        const float s = (1.0f - a) * m_savedScale + m_zoomedScale * a;
        if (movie) movie->SetScale(s, s);
        m_board->SetValue(VantageZoom, 0, 0.0f);
    } else if (m_zoom == Zoom::Out) {
        // Reached once, on the first step after the ease. The strategies are told one last time
        // and then hear nothing until Stop.
        m_zoom = Zoom::Held;
        m_board->SetValue(VantageZoom, 0, 0.0f);
    }
    if (t >= 1.0f - m_ease) {
        if (m_zoom == Zoom::Held) m_zoom = Zoom::Back;
        // Runs from 0 to 1 over the last share of the time, so the same sine leads back and ends
        // exactly on the saved scale.
        const float u = (t - (1.0f - m_ease)) / m_ease;
        const float a = std::sin((1.0f - u) * kPi / 2.0f);
        const float s = (1.0f - a) * m_savedScale + m_zoomedScale * a;
        if (movie) movie->SetScale(s, s);
    }
}

void CVantagePoint::Stop() {
    if (!m_current || !m_board) return;
    m_current = false;
    // Once the level is won or lost the scale is left as it stands. The strategies are told after
    // the scale is set, so they find the final one.
    if (m_board->GetLevelOver() == 0) {
        if (Instance_Movie* movie = BoardMovie()) movie->SetScale(m_savedScale, m_savedScale);
    }
    if (CurrentVantagePoint == this) CurrentVantagePoint = nullptr;
    m_board->SetValue(VantageZoom, 0, 0.0f);
}

// ---- wind storm ----

void CWindStorm::Start() {
    PlaySoundEffect(u"Power up-Wind Storm", false);
    ++RunningWindStorms;
    m_running = true;
    // Set, not multiplied: two storms together still give a factor of 3.
    m_board->SetValue(MoveSpeedFactor, 0, 3.0f);
    if (Instance_Movie* movie = BoardMovie()) {
        m_lastX = movie->GetRegistrationX();
        m_lastY = movie->GetRegistrationY();
    }
}

void CWindStorm::FadeWind(float seconds) {
    if (LiveInstance(m_wind) && m_board) m_board->StartAction(FadeAndDelete(m_wind, seconds));
    // The handle is emptied so that Update can make a new wind while the old one is still fading.
    m_wind = Handle_IMovie();
}

void CWindStorm::Update(float elapsed) {
    m_elapsed += elapsed;
    if (m_elapsed >= m_duration) SetFinished(true);
    Instance_Movie* board = BoardMovie();
    if (!board) return;
    // Movement of the board's view since the last step. The wind shows only while this exceeds
    // 0.8: 0.6 in both directions makes 0.85 and is enough.
    const float dx = board->GetRegistrationX() - m_lastX, dy = board->GetRegistrationY() - m_lastY;
    m_lastX = board->GetRegistrationX();
    m_lastY = board->GetRegistrationY();
    if (std::sqrt(dx * dx + dy * dy) > 0.8f) {
        if (!LiveInstance(m_wind)) {
            if (Instance_Movie* host = HostMovie()) {
                m_wind = host->CreateInstance(u"wind", MakeAnimName());
                if (Instance_Movie* wind = LiveMovie(m_wind)) {
                    wind->SetPosition(512.0f, 384.0f);
                    wind->SetPlaying(true);
                    wind->MoveInFrontOf(m_board->GetBoardMovie());
                }
            }
        }
        // Turns the wind against the movement of the registration point: moving left gives an
        // angle of 0, moving right gives pi.
        if (Instance_Base* wind = LiveInstance(m_wind)) wind->SetRotation(std::atan2(dx, -dy) + kPi / 2.0f);
    } else if (LiveInstance(m_wind)) {
        FadeWind(0.7f);
    }
}

void CWindStorm::Stop() {
    // m_running lets each storm count down once, even if Stop is called again.
    if (!m_running || !m_board) return;
    m_running = false;
    // Overlapping storms: the speed-up lasts until the last of them ends.
    if (--RunningWindStorms <= 0) {
        // The count may fall below zero if it was reset while this storm ran; that is treated as
        // the last one ending.
        RunningWindStorms = 0;
        m_board->SetValue(MoveSpeedFactor, 0, 1.0f);
    }
    FadeWind(1.0f);
}

// ---- key ----

bool CKeyPowerUp::CanStart() {
    const auto& defs = GetLevelData().gameObjectDefs;
    // m_extra is an index into the object definitions, and the kind found there decides which
    // locks the key fits. An index outside the table refuses the key.
    if (m_extra < 0 || static_cast<size_t>(m_extra) >= defs.size()) return false;
    const uint32_t kind = defs[static_cast<size_t>(m_extra)].kind;
    for (const THolder<CGameObjectBase>& object : m_board->GetGameObjects()) {
        if (!object->HasAttribute(kAttrLock) || object->HasAttribute(kAttrPinned) || !object->definition)
            continue;
        // The lock must be of that kind and cover the chosen position. If several do, the last in
        // the board's list is taken, and holding it keeps it alive until Start.
        if (object->definition->kind == kind && object->Covers(m_column, m_row)) m_lock = object;
    }
    return static_cast<bool>(m_lock);
}

void CKeyPowerUp::Start() {
    // Finishes in its first step, set before the test so that a key without a lock ends too. The
    // opening is left to the strategies, which get the lock's kind as the argument and its
    // position as the extra value.
    SetFinished(true);
    if (!m_lock || !m_lock->definition) return;
    m_board->SetValue(KeyUsed, static_cast<int32_t>(m_lock->definition->kind), 0.0f,
                      CellPair(m_lock->column, m_lock->row));
}
