/*
 * Dresses a level through two board strategies that share no state with each other. The background
 * strategy creates its movies in Start; its Update then rescales and shifts the landscape when the
 * board's view has changed and sets the night's opacity from the time. The effect strategy lays
 * the border pieces once in Start, and its Update follows the hovered cell, ending the old
 * highlight and pulse before new ones begin. Movies are kept as handles and looked up again at
 * use, so work on one that is gone is skipped.
 */
#include "game/board/BoardDressing.h"

#include "engine/core/Random.h"
#include "engine/scene/InstanceMovie.h"
#include "game/core/FlyAction.h"
#include "game/core/GameServices.h"
#include "game/core/LevelData.h"
#include "game/core/SceneActions.h"
#include "game/core/Settings.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using QZ::THolder;
using QZ::TPoint;
using ZelvEngine::Handle_IMovie;
using ZelvEngine::Instance_Base;
using ZelvEngine::Instance_Movie;
using ZelvEngine::WString;

namespace {

constexpr float kScreenWidth = 1024.0f, kScreenHeight = 768.0f;

// Three of the four strategies do nothing; the last runs in a line between from and to. The
// callers pass 1 to 0 for going out and 0 to 1 for coming in.
THolder<CFlyAction> MakeFade(const Handle_IMovie& movie, float from, float to) {
    return CFlyAction::Create(movie, 0.1f, DoNothingStrategy<TPoint<float>>::Create(),
                              DoNothingStrategy<TPoint<float>>::Create(), DoNothingStrategy<float>::Create(),
                              DoLineStrategy<float>::Create(from, to));
}

}  // namespace

// ---- background ----

THolder<CBoardBackStrategy> CBoardBackStrategy::Create() {
    return THolder<CBoardBackStrategy>(new CBoardBackStrategy());
}

// Twelve artefacts override the level. Otherwise the range widens with progress: level 12 has 3
// choices, so a draw of 7 gives 7 % 3 + 1 = 2. The draw must not be negative, or the remainder
// could take the index below 1.
int32_t CBoardBackStrategy::PickIndex(uint32_t levelNumber, uint32_t artefactsFound, int draw) {
    if (artefactsFound >= 12) return 6;
    int32_t choices = levelNumber > 1 ? 2 : 1;
    if (levelNumber > 10) ++choices;
    if (levelNumber > 15) ++choices;
    if (levelNumber > 30) ++choices;
    return draw % choices + 1;
}

float CBoardBackStrategy::NightOpacity(float time, bool untimed, float timeLimit) {
    // A full wave without jumps: 0 at time 0, 1 at 160 and 0 again at 320.
    if (untimed) return (1.0f - std::cos(2.0f * std::numbers::pi_v<float> * time / kNightPeriod)) * 0.5f;
    const float half = timeLimit * 0.5f;
    // A level without a limit never gets dark rather than at once.
    if (half <= 0.0f || time <= half) return 0.0f;
    // The second half of the limit darkens evenly and then stays at 1: with a limit of 200, time
    // 150 gives 150 / 100 - 1 = 0.5.
    return std::min(time / half - 1.0f, 1.0f);
}

void CBoardBackStrategy::Start(CMatchBoard& board) {
    const PlayerProfile& profile = GetCurrentProfile();
    const int draw = ZelvEngine::Rand15::ThreadInstance().Next();
    const int32_t index = PickIndex(profile.levelNumber, profile.artefactsFound, draw);

    Instance_Movie* host = LiveMovie(board.GetHostMovie());
    // A list shorter than the index gives no background rather than a read past its end.
    const ObjectDef* definition = GetLevelData().GetBackgroundObject(index);
    if (host && definition && !definition->movieName.empty()) {
        m_back = host->CreateInstance(definition->movieName, u"back");
        if (Instance_Base* back = LiveInstance(m_back)) {
            back->MoveToBack();
            back->SetScale(1.0f, 1.0f);
            back->SetClipRect(0.0f, 0.0f, kScreenWidth, kScreenHeight);
            // Measured at scale 1, because Update uses these as the unscaled size.
            m_backWidth = back->GetWidth();
            m_backHeight = back->GetHeight();
            back->SetRegistrationPoint(m_backWidth * 0.5f, m_backHeight * 0.5f);
            back->SetPosition(kScreenWidth * 0.5f, kScreenHeight * 0.5f);
        }
    }
    // A board with such an object keeps the night picture at full opacity; Update leaves it alone.
    m_nightFixed = !board.GetObjectsWithAttribute(kAttrFirePlace).empty();
    if (Instance_Movie* back = LiveMovie(m_back)) {
        // The night is a child of the background and so follows its scale and shift. Without a
        // background there is no night either.
        m_night = back->CreateInstance(u"night" + IntToWString(index), MakeAnimName());
        if (Instance_Base* night = LiveInstance(m_night)) night->SetOpacity(m_nightFixed ? 1.0f : 0.0f);
    }
}

void CBoardBackStrategy::Update(CMatchBoard& board, float& step) {
    Instance_Base* back = LiveInstance(m_back);
    const Instance_Base* boardMovie = LiveInstance(board.GetBoardMovie());
    if (back && boardMovie) {
        const float s = boardMovie->GetScaleY();
        const float rx = boardMovie->GetRegistrationX(), ry = boardMovie->GetRegistrationY();
        const TPoint<float> extent = board.GetBoardExtent();
        // The extent is a divisor below, so a board without one leaves the background as it is.
        if ((s != m_lastScale || rx != m_lastRegX || ry != m_lastRegY) && extent.x > 0.0f &&
            extent.y > 0.0f) {
            m_lastScale = s;
            // The first term takes a fifth of the board's zoom, which makes the landscape seem
            // farther away: board scale 1 gives 1.4, scale 2 gives 1.6.
            const float k = std::max(1.4f + 0.2f * (s - 1.0f), m_backWidth / kScreenWidth);
            back->SetScale(k, k);
            // Half of what the scaled picture has beyond the screen, in unscaled units. A width of
            // 1024 at k = 1.4 becomes 1433.6, so a is about 146; a registration point farther than
            // that from the centre would bare a screen edge.
            const float a = (back->GetWidth() - kScreenWidth) * 0.5f / k;
            const float b = (back->GetHeight() - kScreenHeight) * 0.5f / k;
            m_lastRegX = rx;
            m_lastRegY = ry;
            // Maps the board's registration point linearly: 0 gives a * k, the full extent gives
            // m_backWidth - a * k. The clamp then keeps the screen covered.
            float px = (m_backWidth - 2.0f * a * k) * rx / extent.x + a * k;
            float py = (m_backHeight - 2.0f * b * k) * ry / extent.y + b * k;
            // A background narrower than the screen turns the range round: keep its centre then.
            px = a >= 0.0f ? std::clamp(px, m_backWidth * 0.5f - a, m_backWidth * 0.5f + a)
                           : m_backWidth * 0.5f;
            py = b >= 0.0f ? std::clamp(py, m_backHeight * 0.5f - b, m_backHeight * 0.5f + b)
                           : m_backHeight * 0.5f;
            back->SetRegistrationPoint(px, py);
        }
    }
    m_time += step;
    Instance_Base* night = LiveInstance(m_night);
    if (night && !m_nightFixed) {
        const float limit = board.GetLevel() ? board.GetLevel()->timeLimit : 0.0f;
        // Timed play darkens with the level's clock, which stands while the board is held.
        const bool untimed = GetCurrentProfile().untimed;
        night->SetOpacity(NightOpacity(untimed ? m_time : board.GetValue(ElapsedTime), untimed, limit));
    }
}

// ---- effects ----

THolder<CBoardEffectStrategy> CBoardEffectStrategy::Create() {
    return THolder<CBoardEffectStrategy>(new CBoardEffectStrategy());
}

CBoardEffectStrategy::~CBoardEffectStrategy() { m_hoveredCell.Reset(); }

void CBoardEffectStrategy::Start(CMatchBoard& board) {
    if (const Instance_Movie* host = LiveMovie(board.GetHostMovie()))
        m_topPanel = host->FindChildByPath(u"TopPanel");
    // Column step, row step and border piece number for each side.
    static constexpr int32_t kSides[4][3] = {{-1, 0, 3}, {0, -1, 4}, {1, 0, 1}, {0, 1, 2}};
    for (const CellHolder& cell : board.GetCells()) {
        const CTileBase* top = cell->TopTile();
        if (!cell->IsActive() || !top || !top->HasAttribute(kAttrBorderedTile) || !top->definition) continue;
        for (const auto& side : kSides) {
            const CellHolder next = board.GetCell(cell->column + side[0], cell->row + side[1]);
            if (!next) continue;
            const CTileBase* nextTop = next->TopTile();
            const CTileBase* nextFloor = next->FloorTile();
            if (!nextTop || !nextFloor || nextFloor->kind <= 0) continue;
            // A neighbour whose top tile names border pieces of its own gets none drawn towards
            // it, so no border runs between two such tiles.
            if (nextTop->definition && !nextTop->definition->secondName.empty()) continue;
            const Handle_IMovie piece = CreateNumberedMovie(top->definition->secondName, side[2], top->movie);
            if (Instance_Base* movie = LiveInstance(piece)) movie->MoveToFront();
        }
    }
}

void CBoardEffectStrategy::Update(CMatchBoard& board, float& step) {
    const CellHolder hovered = board.GetHoveredCell();
    m_hoveredChipMovie = Handle_IMovie();
    if (hovered && hovered->HasChip()) m_hoveredChipMovie = hovered->GetChip()->movie;
    if (Instance_Movie* chip = LiveMovie(m_hoveredChipMovie)) {
        // The board movie does not advance its children; a still picture has nothing to step.
        const uint32_t frames = chip->GetNumFrames();
        if (frames >= 2) chip->SetFrame((chip->GetFrame() + 1) % frames);
    }

    if (hovered != m_hoveredCell) {
        m_hoverTime = 0.0f;
        // The pulse may have stopped at a larger size, so the icon goes back to 1 before it is
        // forgotten.
        if (Instance_Base* icon = LiveInstance(m_pulsingIcon)) icon->SetScale(1.0f, 1.0f);
        m_pulsingIcon = Handle_IMovie();
        if (LiveInstance(m_highlight)) {
            // Beside whatever the worker runs: in sequence it would wait behind the intro.
            THolder<CActionBase> fade = MakeFade(m_highlight, 1.0f, 0.0f);
            // The deletion is chained behind the fade, so the old movie removes itself after
            // m_highlight has moved on.
            fade->AddNextAction(THolder<CActionBase>(CDeleteAnimAction::Create(m_highlight)));
            board.StartAction(fade);
        }
        m_highlight = Handle_IMovie();
        m_hoveredCell = hovered;
        const CTileBase* floor = hovered ? hovered->FloorTile() : nullptr;
        Instance_Movie* tileMovie = floor ? LiveMovie(floor->movie) : nullptr;
        if (tileMovie) {
            m_highlight = tileMovie->CreateInstance(u"part_rect.png", MakeAnimName());
            if (Instance_Base* highlight = LiveInstance(m_highlight)) {
                board.StartAction(THolder<CActionBase>(MakeFade(m_highlight, 0.0f, 1.0f)));
                highlight->SetRenderFlags(2);
                highlight->SetColor(0xFFAA6644u);
                highlight->SetOpacity(0.3f);
                // The offset is divided by the tile's scale because the highlight is its child; a
                // zero scale counts as 1 to keep the division valid.
                const float sx = tileMovie->GetScaleX() != 0.0f ? tileMovie->GetScaleX() : 1.0f;
                const float sy = tileMovie->GetScaleY() != 0.0f ? tileMovie->GetScaleY() : 1.0f;
                highlight->SetPosition(-highlight->GetWidth() * 0.5f / sx,
                                       -highlight->GetHeight() * 0.5f / sy);
            }
        }
        return;
    }

    m_hoverTime += step;
    if (m_hoverTime <= 1.0f || !hovered || !hovered->HasChip()) return;
    const ObjectDef* chipDef = hovered->GetChip()->definition;
    // Kinds from 4 up have no pulse; kind 0 looks for "res1" and kind 3 for "res4".
    if (!chipDef || chipDef->kind >= 4) return;
    if (!LiveInstance(m_pulsingIcon)) {
        if (const Instance_Movie* panel = LiveMovie(m_topPanel)) {
            m_pulsingIcon =
                panel->FindChildByPath(u"res" + IntToWString(static_cast<int32_t>(chipDef->kind) + 1));
        }
    }
    if (Instance_Base* icon = LiveInstance(m_pulsingIcon)) {
        // Swings between 1 and 1.14, starting at 1.07 when the hover time passes 1.
        const float scale = 1.0f + 0.07f * (1.0f + std::sin(8.0f * (m_hoverTime - 1.0f)));
        icon->SetScale(scale, scale);
    }
}

void CBoardEffectStrategy::OnCellsEvent(CMatchBoard&, int32_t state, int32_t, int32_t, const CellList&) {
    // A swap starts the count again, so the sounds run from "Match 3" for the swap over "Match 4"
    // for the first cascade up to "Match 7", where they stay.
    m_cascade = state == kStateSwap ? 0 : m_cascade + 1;
    PlaySoundEffect(u"Match " + IntToWString(std::min(m_cascade + 3, 7)), false);
    PlaySoundEffect(u"Resource fly " + IntToWString(ZelvEngine::Rand15::ThreadInstance().Next() % 3 + 1),
                    false);
}
