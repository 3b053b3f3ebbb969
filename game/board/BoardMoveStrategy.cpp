/*
 * Moves the view by changing the board movie's registration point. Start chooses the first view
 * and queues the opening; after that Update runs in one of two modes, a timed swing or a drift fed
 * by swaps. Both modes end in Recentre, which turns the registration point into a centre cell, and
 * from that cell and the movie's scale come the active window and the visible cells. Board values
 * reach the class through OnValueChanged, which fills the meter, starts swings and collects the
 * limits. The opening and a swing hold the board under this object as key, and Unlock must follow
 * each hold.
 */
#include "game/board/BoardMoveStrategy.h"

#include "engine/core/Random.h"
#include "engine/scene/InstanceMovie.h"
#include "engine/ui/UserInterface.h"
#include "game/board/GameScreen.h"
#include "game/core/FlyAction.h"
#include "game/core/GameServices.h"
#include "game/core/LevelData.h"
#include "game/core/SceneActions.h"
#include "game/core/Settings.h"
#include "game/core/StandardActions.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

using QZ::THolder;
using QZ::TPoint;
using ZelvEngine::Handle_IMovie;
using ZelvEngine::Instance_Base;
using ZelvEngine::Instance_Movie;
using ZelvEngine::WString;

namespace {

// Stands for an open side of the limit rectangle, so a board position must stay well within it for
// the side not to bind.
constexpr float kFar = 10000.0f;
constexpr float kPi = std::numbers::pi_v<float>;

// One call at the point a chain reaches it.
class CCallAction : public CActionBase {
public:
    static THolder<CActionBase> Create(std::function<void()> call) {
        return THolder<CActionBase>(new CCallAction(std::move(call)));
    }
    // The action counts as finished before the call runs, whatever the callback does. An empty
    // function is skipped, since calling an empty std::function throws.
    void Start() override {
        SetFinished(true);
        if (m_call) m_call();
    }

private:
    explicit CCallAction(std::function<void()> call) : m_call(std::move(call)) {}
    std::function<void()> m_call;
};

// Neighbours up-left, up, up-right, right, down-right, down, down-left, left; 0 any, 1 a real
// cell, 2 not one. The lone top and bottom rims (9, 10) ask for holes left and right, not for
// land at the diagonal: else the rim stops one cell short where the land's edge turns, and is
// drawn twice in a notch (over 6, 13 or 17).
constexpr int32_t kNeighbours[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}};
// Row n holds pattern n + 1, its columns in the order of kNeighbours. Rows are not exclusive: a
// hole with land above and below but none left and right matches both 9 and 10, and gets both
// edges.
constexpr uint8_t kEdgePatterns[17][8] = {
    {2, 2, 0, 0, 0, 0, 0, 1}, {0, 2, 2, 1, 0, 0, 0, 0}, {1, 2, 0, 0, 0, 0, 0, 2}, {0, 2, 1, 2, 0, 0, 0, 0},
    {0, 1, 0, 1, 0, 1, 0, 1}, {0, 1, 0, 2, 0, 1, 0, 1}, {1, 2, 0, 0, 0, 0, 0, 1}, {0, 2, 1, 1, 0, 0, 0, 0},
    {0, 1, 0, 2, 0, 0, 0, 2}, {0, 0, 0, 2, 0, 1, 0, 2}, {0, 1, 0, 1, 0, 2, 0, 1}, {0, 2, 0, 1, 0, 1, 0, 1},
    {0, 1, 0, 2, 0, 2, 0, 1}, {0, 1, 0, 1, 0, 1, 0, 2}, {0, 1, 0, 1, 0, 2, 0, 2}, {0, 2, 0, 1, 0, 1, 0, 2},
    {0, 2, 0, 2, 0, 1, 0, 1},
};

// A position without a cell, a cell without a floor tile and a floor of kind 0 all count as not
// real, so callers may ask about neighbours past the board's rim.
bool IsRealCell(const CMatchBoard& board, int32_t column, int32_t row) {
    const CellHolder cell = board.GetCell(column, row);
    const CTileBase* floor = cell ? cell->FloorTile() : nullptr;
    return floor && floor->kind > 0;
}

// Never returns zero or less, because Recentre divides by the result.
float CellWidth(const CMatchBoard& board) {
    const LevelDef* level = board.GetLevel();
    return level && level->cellWidth > 0.0f ? level->cellWidth : 1.0f;
}

// Between lo and hi; the middle when the limited area is narrower than the screen.
float ClampBetween(float value, float lo, float hi) {
    // std::clamp is undefined when lo exceeds hi, so that case is handled apart: lo 30 and hi 10
    // give 20 whatever the value.
    return lo <= hi ? std::clamp(value, lo, hi) : (lo + hi) * 0.5f;
}

}  // namespace

THolder<CBoardMoveStrategy> CBoardMoveStrategy::Create() {
    return THolder<CBoardMoveStrategy>(new CBoardMoveStrategy());
}

CBoardMoveStrategy::~CBoardMoveStrategy() {
    // A level left within the sands' three seconds drops their removals unstarted: their names
    // would stay taken for the next level.
    for (const Handle_IMovie& sand : m_sands) RemoveMovie(sand);
}

// Looks the eight neighbours up once, then tests them against each pattern. The result is in
// ascending order and may be empty. The cell itself is not examined; AddEdges passes in only
// inactive ones.
std::vector<int32_t> CBoardMoveStrategy::MatchingEdgePatterns(const CMatchBoard& board, int32_t column,
                                                              int32_t row) {
    bool real[8];
    for (int i = 0; i < 8; ++i)
        real[i] = IsRealCell(board, column + kNeighbours[i][0], row + kNeighbours[i][1]);
    std::vector<int32_t> out;
    for (int32_t n = 0; n < 17; ++n) {
        bool match = true;
        for (int i = 0; i < 8 && match; ++i) {
            const uint8_t code = kEdgePatterns[n][i];
            // Code 0 accepts anything. Otherwise "wants real" must equal "is real", so code 2
            // passes exactly when the neighbour is not real.
            match = code == 0 || (code == 1) == real[i];
        }
        if (match) out.push_back(n + 1);
    }
    return out;
}

// The order matters: the start view must be set before Update corrects it, MeasureFit must run
// before Update uses m_fits, and the active window must be known before PlayIntro shrinks the
// chips inside it.
void CBoardMoveStrategy::Start(CMatchBoard& board) {
    m_board = &board;
    const PlayerProfile& profile = GetCurrentProfile();
    m_meterEnabled = profile.levelNumber >= 8;
    board.SetValue(MeterEnabled, 0, m_meterEnabled ? 1.0f : 0.0f);
    // A factor of 0 makes OnCellsEvent add nothing to the velocity, so swaps on the first level
    // leave the view still.
    if (profile.levelNumber == 1) board.SetValue(MoveSpeedFactor, 0, 0.0f);

    const auto views = board.GetObjectsWithAttribute(kAttrStartView);
    // With several start views one is picked at random; with none the view begins at the
    // registration point the movie already has.
    if (!views.empty()) {
        const auto& view =
            views[static_cast<size_t>(ZelvEngine::Rand15::ThreadInstance().Next()) % views.size()];
        m_viewReference = {view->x, view->y};
        if (Instance_Base* movie = LiveInstance(board.GetBoardMovie()))
            movie->SetRegistrationPoint(view->x, view->y);
    }
    AddEdges(board);
    MeasureFit(board);
    // Too small to see, but not zero: it sends the first Update through the drift branch, which
    // finds the speed under its threshold, clears it and rounds the start view to whole units.
    m_velocity = {0.0001f, 0.0f};
    float none = 0.0f;
    Update(board, none);
    Recentre(board);
    board.SetValue(ViewMoved, 0, 0.0f, m_centre);
    UpdateWindow(board);
    PlayIntro(board);
}

// Gives the inactive cells their outlines. One cell can collect several overlays, and a pattern
// whose movie can't be made is skipped without losing the others. RefreshVisibility relies on
// these overlays to tell holes worth showing from empty ones.
void CBoardMoveStrategy::AddEdges(CMatchBoard& board) {
    for (const CellHolder& cell : board.GetCells()) {
        if (cell->IsActive()) continue;
        for (int32_t n : MatchingEdgePatterns(board, cell->column, cell->row)) {
            const Handle_IMovie edge = CreateEdgeMovie(n, board.GetBoardMovie());
            Instance_Base* movie = LiveInstance(edge);
            if (!movie) continue;
            cell->AddOverlay(edge);
            movie->SetPosition(cell->x, cell->y);
        }
    }
}

// Queues the opening as a chain: hold and hide the board, wait, sound, the host's "show" segment,
// sands, fade-in, chips, level number, release. The closures keep the board as a bare pointer, so
// they must not run after it is gone.
void CBoardMoveStrategy::PlayIntro(CMatchBoard& board) {
    CMatchBoard* b = &board;
    const THolder<CBoardMoveStrategy> self(this);
    board.AddAction(CCallAction::Create([b, self] {
        b->HoldBoard(self.Get(), kPauseCamera);
        if (Instance_Base* movie = LiveInstance(b->GetBoardMovie())) movie->SetOpacity(0.0f);
    }));
    board.AddAction(THolder<CActionBase>(CWaitAction::Create(0.3f)));
    board.AddAction(CCallAction::Create([] { PlaySoundEffect(u"Rotating Key 2", false); }));
    // A host without the segment would never stop and hold the worker for ever.
    Instance_Movie* host = LiveMovie(board.GetHostMovie());
    uint32_t frame = 0;
    if (host && host->FindLabelFrame(u"show", frame)) {
        board.AddAction(THolder<CActionBase>(CAnimationWaitAction::Create(board.GetHostMovie(), u"show")));
    }
    board.AddAction(CCallAction::Create([self, b] { self->PlaySands(THolder<CMatchBoard>(b)); }));
    board.AddAction(THolder<CActionBase>(
        CFlyAction::Create(board.GetBoardMovie(), 0.5f, DoNothingStrategy<TPoint<float>>::Create(),
                           DoNothingStrategy<TPoint<float>>::Create(), DoNothingStrategy<float>::Create(),
                           DoLineStrategy<float>::Create(0.0f, 1.0f))));
    // The chips wait small until the board has faded in.
    const auto& w = board.ActiveWindow;
    // Runs at once, while the AddAction calls around it only queue, so the chips are already at
    // scale 0 when the fade begins. The window's bounds are inclusive, hence <=.
    for (int32_t c = w[0]; c <= w[2]; ++c) {
        for (int32_t r = w[1]; r <= w[3]; ++r) {
            const CellHolder cell = board.GetCell(c, r);
            if (!cell || !cell->HasChip()) continue;
            if (Instance_Base* chip = LiveInstance(cell->GetChip()->movie)) chip->SetScale(0.0f, 0.0f);
        }
    }
    board.AddAction(CCallAction::Create([self] { self->PopChips(); }));
    // Created with an empty handle; the movie to wait for comes from CreateLevelNumber through the
    // delegate.
    THolder<CAnimationWaitAction> number = CAnimationWaitAction::Create(Handle_IMovie(), WString(), true);
    number->GetHandleSource().Add(QZ::MakeHandleDelegate(this, &CBoardMoveStrategy::CreateLevelNumber));
    board.AddAction(THolder<CActionBase>(number));
    // Must stay the last step, as it ends the hold taken by the first one.
    board.AddAction(CCallAction::Create([self] { self->Unlock(); }));
}

// Grows the chips from nothing in waves by kind, with a slight ripple down each column inside a
// wave. Each chip gets its own chain through StartAction, so the chips overlap instead of
// following one another.
void CBoardMoveStrategy::PopChips() {
    if (!m_board) return;
    const auto& w = m_board->ActiveWindow;
    int32_t k = 0;
    for (int32_t c = w[0]; c <= w[2]; ++c) {
        for (int32_t r = w[1]; r <= w[3]; ++r) {
            const CellHolder cell = m_board->GetCell(c, r);
            if (!cell || !cell->HasChip()) continue;
            const THolder<CChipBase> chip = cell->GetChip();
            Instance_Base* movie = LiveInstance(chip->movie);
            if (!movie) continue;
            ++k;
            movie->SetScale(0.0f, 0.0f);
            const float type = chip->definition ? static_cast<float>(chip->definition->kind) : 0.0f;
            // The kind sets the wave and the running count the ripple: the third chip counted, of
            // kind 2, waits 0.3 + 0.009 + 0.6 = 0.909 seconds. A chip without a definition goes
            // with kind 0.
            THolder<CActionBase> wait(
                CWaitAction::Create(0.3f + 0.003f * static_cast<float>(k) + 0.3f * type));
            wait->AddNextAction(THolder<CActionBase>(
                CFlyAction::Create(chip->movie, 0.3f, DoNothingStrategy<TPoint<float>>::Create(),
                                   DoLineStrategy<TPoint<float>>::Create({0.0f, 0.0f}, {1.0f, 1.0f}),
                                   DoNothingStrategy<float>::Create(), DoNothingStrategy<float>::Create())));
            m_board->StartAction(wait);
        }
    }
}

// Returns an empty handle when there is no board or host movie.
Handle_IMovie CBoardMoveStrategy::CreateLevelNumber() {
    Instance_Movie* host = m_board ? LiveMovie(m_board->GetHostMovie()) : nullptr;
    if (!host) return {};
    const Handle_IMovie number = host->CreateInstance(u"LevelNumber", u"LevelNumber");
    m_board->PlaceInView(number);
    SetBitmapNumber(LiveMovie(number), u"Number", m_board->GetLevelNumber());
    return number;
}

void CBoardMoveStrategy::Unlock() {
    if (m_board) m_board->HoldBoard(this, kPauseNone);
}

// The six effects share one three-second wait, and their removals are chained behind it. The
// handles stay in m_sands so that the destructor can still remove effects whose wait never ran
// out.
void CBoardMoveStrategy::PlaySands(THolder<CMatchBoard> board) {
    if (!board) return;
    THolder<CActionBase> wait(CWaitAction::Create(3.0f));
    board->StartAction(wait);
    ZelvEngine::UserInterface* ui = ZelvEngine::UserInterface::Instance();
    Instance_Movie* root = ui ? ui->GetRoot() : nullptr;
    if (!root) return;
    static constexpr float kPlaces[6][2] = {{75, 57}, {70, 627}, {30, 57}, {30, 77}, {30, 627}, {130, 627}};
    for (int i = 0; i < 6; ++i) {
        // Frees the slot's name before an effect is created under it again, in case the sands are
        // played twice.
        RemoveMovie(m_sands[i]);
        m_sands[i] = root->CreateEffect(u"sands", u"I am particle " + IntToWString(i + 1), kPlaces[i][0],
                                        kPlaces[i][1]);
        if (LiveInstance(m_sands[i]))
            wait->AddNextAction(THolder<CActionBase>(CDeleteAnimAction::Create(m_sands[i])));
    }
}

// Takes the bounds of the real cells' positions and decides for each axis on its own. Without a
// real cell or a level both axes count as not fitting, and KeepFit then changes nothing.
void CBoardMoveStrategy::MeasureFit(const CMatchBoard& board) {
    m_fits = {};
    bool any = false;
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    for (const CellHolder& cell : board.GetCells()) {
        if (!IsRealCell(board, cell->column, cell->row)) continue;
        left = any ? std::min(left, cell->x) : cell->x;
        right = any ? std::max(right, cell->x) : cell->x;
        top = any ? std::min(top, cell->y) : cell->y;
        bottom = any ? std::max(bottom, cell->y) : cell->y;
        any = true;
    }
    const LevelDef* level = board.GetLevel();
    if (!any || !level) return;
    const float w = level->cellWidth > 0.0f ? level->cellWidth : 1.0f;
    const float h = level->cellHeight > 0.0f ? level->cellHeight : w;
    // Positions are one point per cell, so the span lacks one cell: three cells 40 apart reach
    // from 0 to 80 but cover 80 + 40 = 120.
    m_fits = {right - left + w <= static_cast<float>(CMatchBoard::kBoardRight - CMatchBoard::kBoardLeft),
              bottom - top + h <= static_cast<float>(CMatchBoard::kBoardBottom - CMatchBoard::kBoardTop)};
    m_fitCentre = {(left + right) / 2, (top + bottom) / 2};
}

TPoint<float> CBoardMoveStrategy::KeepFit(TPoint<float> p) const {
    return {m_fits[0] ? m_fitCentre.x : p.x, m_fits[1] ? m_fitCentre.y : p.y};
}

// Limits the view's centre so that the board rectangle's edges stay within the limit rectangle.
// Screen distances are divided by the scale to become board units, so the movie must already have
// the scale it will be drawn with.
TPoint<float> CBoardMoveStrategy::ClampToLimits(const CMatchBoard& board, TPoint<float> p) const {
    const Instance_Base* movie = LiveInstance(board.GetBoardMovie());
    if (!movie) return p;
    const float s = movie->GetScaleX() != 0.0f ? movie->GetScaleX() : 1.0f;
    const float d = CellWidth(board);
    const float bx = movie->GetX(), by = movie->GetY();
    // The half cell leads from a cell's middle to its edge. At scale 1, with cells 40 wide, a left
    // limit of 400 and the registration point drawn 300 right of the rectangle's edge, the centre
    // stops at 400 + 300 - 20 = 680.
    const float left = m_limitRect[0] + (bx - CMatchBoard::kBoardLeft - d / 2) / s;
    const float top = m_limitRect[1] + (by - CMatchBoard::kBoardTop - d / 2) / s;
    const float right = m_limitRect[2] - (CMatchBoard::kBoardRight - bx + d / 2) / s;
    const float bottom = m_limitRect[3] - (CMatchBoard::kBoardBottom - by + d / 2) / s;
    return {ClampBetween(p.x, left, right), ClampBetween(p.y, top, bottom)};
}

TPoint<float> CBoardMoveStrategy::ClampToBoard(const CMatchBoard& board, TPoint<float> p) {
    // The drift adds up over quick swaps (three times as fast in a wind storm) and, unbounded,
    // could carry the view off the board: the window would hold no cell, and no move be left.
    const CellHolder first = board.GetCell(0, 0),
                     last = board.GetCell(board.GetWidth() - 1, board.GetHeight() - 1);
    if (!first || !last) return p;
    return {ClampBetween(p.x, first->x, last->x), ClampBetween(p.y, first->y, last->y)};
}

// A swing takes over completely: the early return leaves the drift velocity untouched, and it
// carries on afterwards. Only the swing uses the step; the drift moves a fixed share per call.
void CBoardMoveStrategy::Update(CMatchBoard& board, float& step) {
    m_board = &board;
    Instance_Base* movie = LiveInstance(board.GetBoardMovie());
    if (!movie) return;
    if (m_swinging) {
        m_swingTime += step;
        float r = m_swingTime / kSwingDuration;
        bool ended = false;
        // Cutting the ratio at 1 makes the last SwingStep land on the target even when the step
        // overshoots.
        if (r >= 1.0f) {
            r = 1.0f;
            m_swinging = false;
            ended = true;
            board.SetValue(SwingDone, 0, 0.0f);
            Unlock();
        }
        SwingStep(board, r);
        if (ended) {
            // The movie is looked up again because the calls since the first lookup may have
            // affected it. Setting the scale outright removes the rounding left by the sine, and
            // Recentre needs the final scale to size the window.
            if ((movie = LiveInstance(board.GetBoardMovie()))) movie->SetScale(m_baseScale, m_baseScale);
            Recentre(board);
            board.SetBoardState(kStateCellAction);
        }
        return;
    }
    TPoint<float> p(movie->GetRegistrationX(), movie->GetRegistrationY());
    if (m_velocity.x != 0.0f || m_velocity.y != 0.0f) {
        p.x += m_velocity.x;
        p.y += m_velocity.y;
        // Losing 2% per call, a speed of 0.4 carries the view about (0.4 - 0.08) / 0.02 = 16 units
        // before it stops. The stop rounds the position, 123.6 to 124, so the board rests on whole
        // units.
        m_velocity.x *= 0.98f;
        m_velocity.y *= 0.98f;
        if (std::fabs(m_velocity.x) + std::fabs(m_velocity.y) < 0.08f) {
            m_velocity = {};
            p = {std::trunc(p.x + 0.5f), std::trunc(p.y + 0.5f)};
        }
    }
    // Later corrections win: the board's bounds override the limits, and the middle of a fitting
    // axis overrides both.
    if (HasLimits()) p = ClampToLimits(board, p);
    p = KeepFit(ClampToBoard(board, p));
    movie->SetRegistrationPoint(p.x, p.y);
    const float d = CellWidth(board);
    // Measured from half a cell past the reference: with cells 40 wide and a reference of 400, the
    // view recentres below 380 or above 460. This spares the window work on small moves.
    if (std::fabs(p.x - (m_viewReference.x + d / 2)) > d ||
        std::fabs(p.y - (m_viewReference.y + d / 2)) > d) {
        Recentre(board);
    }
    if (m_refreshVisibility) {
        RefreshVisibility(board);
        m_refreshVisibility = false;
    }
}

void CBoardMoveStrategy::SwingStep(CMatchBoard& board, float t) {
    Instance_Base* movie = LiveInstance(board.GetBoardMovie());
    if (!movie) return;
    const float e = (1.0f - std::cos(kPi * t)) / 2.0f;
    TPoint<float> p(m_swingTarget.x * e + m_swingStart.x * (1.0f - e),
                    m_swingTarget.y * e + m_swingStart.y * (1.0f - e));
    const float k = std::sin(kPi * e);
    const float scale = (1.0f - k) * m_baseScale + k * m_swingScale;
    // Must come before ClampToLimits, which reads the scale back from the movie.
    movie->SetScale(scale, scale);
    if (HasLimits()) p = ClampToLimits(board, p);
    p = KeepFit(p);
    movie->SetRegistrationPoint(p.x, p.y);
    const float d = CellWidth(board);
    if (std::fabs(p.x - m_viewReference.x) > d || std::fabs(p.y - m_viewReference.y) > d) {
        Recentre(board);
        // Done here directly, because Update returns before its own check of m_refreshVisibility
        // while a swing runs.
        RefreshVisibility(board);
    }
}

// Truncates the position to a cell: x 430 with cells 40 wide is column 10. If no cell is there,
// the old reference stays. The visibility pass is only flagged, so several calls before the next
// Update cost one pass.
void CBoardMoveStrategy::Recentre(CMatchBoard& board) {
    const Instance_Base* movie = LiveInstance(board.GetBoardMovie());
    if (!movie) return;
    const float d = CellWidth(board);
    m_centre = {static_cast<int32_t>(movie->GetRegistrationX() / d),
                static_cast<int32_t>(movie->GetRegistrationY() / d)};
    if (const CellHolder cell = board.GetCell(m_centre.x, m_centre.y)) m_viewReference = {cell->x, cell->y};
    board.SetValue(ViewMoved, 0, 0.0f, m_centre);
    m_refreshVisibility = true;
    UpdateWindow(board);
}

void CBoardMoveStrategy::UpdateWindow(CMatchBoard& board) {
    const Instance_Base* movie = LiveInstance(board.GetBoardMovie());
    const float sx = movie && movie->GetScaleX() > 0.0f ? movie->GetScaleX() : 1.0f;
    const float sy = movie && movie->GetScaleY() > 0.0f ? movie->GetScaleY() : 1.0f;
    // A smaller scale shows more cells. At scale 1 a centre of (20, 15) gives columns 12 to 29 and
    // rows 10 to 21; at 0.6 the halves grow to 13 and 8, giving 7 to 34 and 7 to 24. All bounds
    // are inclusive and cut to the board.
    const int32_t hw = static_cast<int32_t>(8.0f / sx), hh = static_cast<int32_t>(5.0f / sy);
    board.ActiveWindow = {std::max(0, m_centre.x - hw), std::max(0, m_centre.y - hh),
                          std::min(board.GetWidth() - 1, m_centre.x + hw + 1),
                          std::min(board.GetHeight() - 1, m_centre.y + hh + 1)};
}

// Skips cells with neither floor nor overlay, and calls SetVisible only where the state changes,
// as the pass covers the whole board.
void CBoardMoveStrategy::RefreshVisibility(CMatchBoard& board) {
    UpdateWindow(board);
    const auto& w = board.ActiveWindow;
    for (const CellHolder& cell : board.GetCells()) {
        const CTileBase* floor = cell->FloorTile();
        if (!(floor && floor->kind > 0) && cell->overlays.empty()) continue;
        const bool inside =
            cell->column >= w[0] && cell->column <= w[2] && cell->row >= w[1] && cell->row <= w[3];
        if (cell->visible != inside) cell->SetVisible(inside);
    }
}

// A swap pushes the view towards its cell, harder with distance and with up to four cells. Three
// cells swapped 3 columns right of the centre add 0.4 * 3 / 3 * 3 = 1.2 to the horizontal speed.
// Pushes add up until the drift decays.
void CBoardMoveStrategy::OnCellsEvent(CMatchBoard&, int32_t state, int32_t column, int32_t row,
                                      const CellList& cells) {
    if (state != kStateSwap) return;
    const float n = static_cast<float>(std::min<size_t>(cells.size(), 4));
    m_velocity.x += 0.4f * static_cast<float>(column - m_centre.x) / 3.0f * n * m_speedFactor;
    m_velocity.y += 0.4f * static_cast<float>(row - m_centre.y) / 3.0f * n * m_speedFactor;
}

void CBoardMoveStrategy::OnValueChanged(CMatchBoard& board, int32_t id, int32_t arg, float value,
                                        const CellPair& extra) {
    switch (id) {
    case MeterFill:
        // This class announces the meter with arg 0, so only a positive arg sets it from
        // elsewhere.
        if (arg > 0) m_meter = std::clamp(value, 0.0f, 1.0f);
        break;
    case MapJump:
        // A jump with nowhere to go keeps the meter.
        if (Swing(board, kMapZoom, extra.x, extra.y)) {
            m_meter = 0.0f;
            board.SetValue(MeterFill, 0, 0.0f);
        }
        break;
    case MoveSpeedFactor: m_speedFactor = value; break;
    case MeterEnabled: m_meterEnabled = value == 1.0f; break;
    case MoveLimits: {
        // The sides arrive one at a time, and the rectangle is built when the left one comes, so
        // the left must be sent last. Four zeros mean no limits at all, as HasLimits tests.
        static constexpr int kSlot[4] = {1, 2, 3, 0};  // top, right, bottom, left
        if (arg >= 0 && arg < 4) m_limits[kSlot[arg]] = static_cast<int32_t>(value);
        if (arg == 3) SetLimitRectangle(board);
        break;
    }
    case ResourceCollected:
        // From empty, about 223 resources fill the meter, since 1 / 0.0045 is a little over 222.
        // The value is announced even while the meter is disabled.
        if (m_meterEnabled) m_meter = std::clamp(m_meter + 0.0045f, 0.0f, 1.0f);
        board.SetValue(MeterFill, 0, m_meter);
        break;
    case VantageZoom: m_refreshVisibility = true; break;
    default: break;
    }
}

// Turns cell limits into positions, with right and bottom taken from the first cell past the
// limit. If the top left cell is missing, the rectangle stays as it was.
void CBoardMoveStrategy::SetLimitRectangle(CMatchBoard& board) {
    const CellHolder a = board.GetCell(m_limits[0], m_limits[1]);
    if (!a) return;
    // Limits that reach the board's last column or row leave that side open, rather than
    // keeping a rectangle of before.
    const CellHolder b = board.GetCell(m_limits[2] + 1, m_limits[3] + 1);
    const CellHolder right = board.GetCell(m_limits[2] + 1, m_limits[1]);
    const CellHolder bottom = board.GetCell(m_limits[0], m_limits[3] + 1);
    // Gives up only when the corner is missing though neither side runs off the board. On a board
    // 30 wide, a right limit of 29 has no column 30, so the right side opens while the bottom
    // still comes from its own cell.
    if (!b && (right || m_limits[2] + 1 < board.GetWidth()) &&
        (bottom || m_limits[3] + 1 < board.GetHeight()))
        return;
    m_limitRect = {a->x, a->y, b ? b->x : right ? right->x : kFar, b ? b->y : bottom ? bottom->y : kFar};
    // A limit at column or row 0 has nothing before it to hide, so that side opens as well.
    if (m_limits[0] == 0) m_limitRect[0] = -kFar;
    if (m_limits[1] == 0) m_limitRect[1] = -kFar;
}

// Picks the target before touching any state, so a false return leaves no hold and no half-started
// swing. On success the board stays held until Update finishes the swing.
bool CBoardMoveStrategy::Swing(CMatchBoard& board, float zoom, int32_t column, int32_t row) {
    const int32_t width = board.GetWidth(), height = board.GetHeight();
    // Keeps the target off the rim: on a board 30 wide, column 28 becomes 24 and column 2 becomes
    // 6. On a very small board the result can lie outside it, which the search below or the null
    // check deals with.
    column = column > width - 6 ? width - 6 : std::max(column, 6);
    row = row > height - 4 ? height - 4 : std::max(row, 4);
    const bool limited = HasLimits();
    auto inside = [&](int32_t c, int32_t r) {
        return !limited || (c >= m_limits[0] && c <= m_limits[2] && r >= m_limits[1] && r <= m_limits[3]);
    };
    const bool outside = !inside(column, row);
    if (outside || board.GetChipKind(column, row) < 0) {
        // Announced only when the limits alone ruled the cell out, not when it simply has no chip.
        if (outside && board.GetChipKind(column, row) >= 0)
            board.SetValue(SwingRedirected, 0, 0.0f, CellPair(column, row));
        // Finds the nearest chip within the limits by squared distance; -1 means none yet, and the
        // first cell found wins a tie.
        int64_t best = -1;
        CellPair found(column, row);
        for (const CellHolder& cell : board.GetCells()) {
            if (!cell->HasChip() || !inside(cell->column, cell->row)) continue;
            const int64_t dc = cell->column - column, dr = cell->row - row;
            const int64_t dist = dc * dc + dr * dr;
            if (best < 0 || dist < best) {
                best = dist;
                found = {cell->column, cell->row};
            }
        }
        column = found.x;
        row = found.y;
    }
    const CellHolder target = board.GetCell(column, row);
    const Instance_Base* movie = LiveInstance(board.GetBoardMovie());
    // A small board or one without chips in reach may leave no cell to swing to.
    if (!target || !movie) return false;
    m_swingTarget = {target->x, target->y};
    m_swingTime = 0.0f;
    m_swinging = true;
    // Starts from the centre cell's position, not from the exact registration point.
    m_swingStart = m_viewReference;
    m_baseScale = movie->GetScaleX();
    m_swingScale = zoom;
    board.HoldBoard(this, kPauseCamera);
    RefreshVisibility(board);
    PlaySoundEffect(u"Swing", false);
    return true;
}
