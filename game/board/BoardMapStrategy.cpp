/*
 * Paints a small map of the level, one cell lookup per texel, into a picture under the bottom
 * panel, keeps a frame over the part of the board in view, and turns a click on the raised map
 * into a MapJump value for the board. Which ground has been seen is kept in the cells' own mark
 * flag: partial repaints around the view set it, full ones redraw what already has it. Mouse
 * handlers only prepare the map's rise or fall; Update starts it after a delay. Start must come
 * first, as it supplies the board and makes the movies.
 */
#include "game/board/BoardMapStrategy.h"

#include "engine/scene/InstanceImage.h"
#include "engine/ui/UserInterface.h"
#include "game/core/FlyAction.h"

#include <algorithm>
#include <cmath>

using QZ::THolder;
using QZ::TPoint;
using QZ::TRect;
using ZelvEngine::Handle_IMovie;
using ZelvEngine::Instance_Base;
using ZelvEngine::Instance_Image;
using ZelvEngine::Instance_Movie;

namespace {

constexpr float kBoardRectWidth = static_cast<float>(CMatchBoard::kBoardRight - CMatchBoard::kBoardLeft);
constexpr float kBoardRectHeight = static_cast<float>(CMatchBoard::kBoardBottom - CMatchBoard::kBoardTop);
// Tied to the quarter in Start's m_raisedPosition: at 1.5 a centred picture grows by (1.5 - 1) / 2
// = 0.25 of its size on each side. Change both together.
constexpr float kRaisedScale = 1.5f;
constexpr float kMoveTime = 0.3f;

// Callers divide by this, so a missing movie or a zero scale counts as 1. The vertical scale
// serves for both axes.
float BoardScale(const CMatchBoard& board) {
    const Instance_Base* movie = LiveInstance(board.GetBoardMovie());
    return movie && movie->GetScaleY() != 0.0f ? movie->GetScaleY() : 1.0f;
}

// The board movie's registration point is taken as the centre of the view; it falls back to (0, 0)
// when the movie is gone.
TPoint<float> ViewPoint(const CMatchBoard& board) {
    const Instance_Base* movie = LiveInstance(board.GetBoardMovie());
    return movie ? TPoint<float>(movie->GetRegistrationX(), movie->GetRegistrationY()) : TPoint<float>();
}

// Looks at direct children only and accepts a null movie, so callers can pass LiveMovie's result
// unchecked.
Instance_Image* FirstImage(Instance_Movie* movie) {
    if (!movie) return nullptr;
    for (Instance_Base* child : movie->GetChildren()) {
        if (auto* image = ZelvEngine::instance_cast<Instance_Image>(child)) return image;
    }
    return nullptr;
}

}  // namespace

THolder<CBoardMapStrategy> CBoardMapStrategy::Create(const Handle_IMovie& host) {
    return THolder<CBoardMapStrategy>(new CBoardMapStrategy(host));
}

CBoardMapStrategy::CBoardMapStrategy(const Handle_IMovie& host) {
    // The panel is looked up once, here. Without it MapMovie gives null, and Start then makes no
    // back, frame or markers.
    if (Instance_Movie* movie = LiveMovie(host)) m_bottomPanel = movie->FindChildByPath(u"BottomPanel");
}

CBoardMapStrategy::~CBoardMapStrategy() {
    if (Instance_Movie* back = LiveMovie(m_back)) {
        // The back must not keep calling a destroyed handler, but a handler set by someone else
        // since is left in place.
        if (back->GetEventHandler() == this) back->SetEventHandler(nullptr);
    }
}

Instance_Movie* CBoardMapStrategy::MapMovie() const {
    Instance_Movie* panel = LiveMovie(m_bottomPanel);
    return panel ? LiveMovie(panel->FindChildByPath(u"Map")) : nullptr;
}

// Half-open cell rectangle: the move limits if there are any, else the whole board. Before Start
// it is one cell, which keeps the span that others divide by from being zero.
TRect<int32_t> CBoardMapStrategy::ShownRegion() const {
    if (!m_region.IsEmpty()) return m_region;
    return m_board ? TRect<int32_t>(0, 0, m_board->GetWidth(), m_board->GetHeight())
                   : TRect<int32_t>(0, 0, 1, 1);
}

// The map is square while the region need not be, so the longer side sets the scale and the
// shorter one is centred. With 10 x 6 cells the span is 10 and the rows get (0 - 6 + 10) / 2 = 2
// cells of padding: the middle texel gives row 5 - 2 = 3, texel 0 gives row -2, which lies off the
// board.
CellPair CBoardMapStrategy::TexelToCell(int32_t tx, int32_t ty) const {
    const TRect<int32_t> r = ShownRegion();
    const int32_t span = std::max(r.right - r.left, r.bottom - r.top);
    const auto one = [span](int32_t t, int32_t lo, int32_t hi) {
        return lo + static_cast<int32_t>(static_cast<float>(t) / kTexels * static_cast<float>(span)) -
               (lo - hi + span) / 2;
    };
    return {one(tx, r.left, r.right), one(ty, r.top, r.bottom)};
}

// The reverse of TexelToCell, with the same padding. In the 10 x 6 case row 3 gives (2 + 3) *
// kTexels / 10, the middle texel. The result is the cell's first texel, rounded down.
CellPair CBoardMapStrategy::CellToTexel(int32_t column, int32_t row) const {
    const TRect<int32_t> r = ShownRegion();
    const int32_t span = std::max(r.right - r.left, r.bottom - r.top);
    const auto one = [span](int32_t c, int32_t lo, int32_t hi) {
        return static_cast<int32_t>(static_cast<float>((lo + span - hi) / 2 + c - lo) * kTexels /
                                    static_cast<float>(span));
    };
    return {one(column, r.left, r.right), one(row, r.top, r.bottom)};
}

// Turns a point in board units into a fraction of the square map, 0 to 1 inside it. The point
// becomes cells first, then gets the padding: on 10 x 6 cells the centre is row 3, so (3 + 2) / 10
// = 0.5.
TPoint<float> CBoardMapStrategy::MapFraction(float px, float py) const {
    if (!m_board) return {};
    const TRect<int32_t> r = ShownRegion();
    const float span = static_cast<float>(std::max(r.right - r.left, r.bottom - r.top));
    const TPoint<float> extent = m_board->GetBoardExtent();
    const float cx = extent.x > 0.0f ? px * static_cast<float>(m_board->GetWidth()) / extent.x : 0.0f;
    const float cy = extent.y > 0.0f ? py * static_cast<float>(m_board->GetHeight()) / extent.y : 0.0f;
    return {(cx + static_cast<float>(r.left + static_cast<int32_t>(span) - r.right) * 0.5f -
             static_cast<float>(r.left)) /
                span,
            (cy + static_cast<float>(r.top + static_cast<int32_t>(span) - r.bottom) * 0.5f -
             static_cast<float>(r.top)) /
                span};
}

// The length in board units that the map's full side stands for. A board of 1000 x 600 units with
// 10 x 6 cells gives 1000; limited to 4 x 3 cells it gives max(400, 300) = 400. It is never zero
// or less, because callers divide by it.
float CBoardMapStrategy::MapScale() const {
    if (!m_board) return 1.0f;
    const TPoint<float> extent = m_board->GetBoardExtent();
    float s = std::max(extent.x, extent.y);
    if (!m_region.IsEmpty() && m_board->GetWidth() > 0 && m_board->GetHeight() > 0) {
        s = std::max(static_cast<float>(m_region.right - m_region.left) * extent.x /
                         static_cast<float>(m_board->GetWidth()),
                     static_cast<float>(m_region.bottom - m_region.top) * extent.y /
                         static_cast<float>(m_board->GetHeight()));
    }
    return s > 0.0f ? s : 1.0f;
}

void CBoardMapStrategy::Start(CMatchBoard& board) {
    m_board = &board;
    if (Instance_Movie* map = MapMovie()) {
        // Removing the old back first keeps a second Start from stacking two of them under the
        // same name.
        map->RemoveChild(u"BoardMapBack");
        m_back = map->CreateInstance(u"BoardMapBack", u"BoardMapBack");
        if (Instance_Movie* back = LiveMovie(m_back)) {
            // A back without a picture counts one pixel a texel, so the frame's sums stay finite.
            const float w = back->GetWidth(), h = back->GetHeight();
            m_backSize = {w > 0.0f ? w : kTexels, h > 0.0f ? h : kTexels};
            back->SetPosition(1.0f - m_backSize.x / 2.0f, -m_backSize.y / 2.0f - 1.0f);
            m_home = {map->GetX(), map->GetY()};
            // Right and up by a quarter of the picture makes up for the growth about its centre,
            // so the left and lower edges stay nearly where they were. For a width of 100 the left
            // edge goes from -49 to -49 * 1.5 + 25 = -48.5.
            m_raisedPosition = {m_home.x + m_backSize.x * 0.25f, m_home.y - m_backSize.y * 0.25f};
            m_frame = back->CreateInstance(u"BoardMapBlend", u"BoardMapBlend");
            if (Instance_Base* frame = LiveInstance(m_frame)) {
                const float fw = frame->GetWidth(), fh = frame->GetHeight();
                m_frameSize = {fw - 2.0f, fh - 2.0f};
                if (fw > 0.0f && fh > 0.0f) frame->SetScale(m_backSize.x / fw, m_backSize.y / fh);
            }
            back->MoveToFront();
            back->SetEventHandler(this);
            if (Instance_Image* picture = FirstImage(back)) picture->SetTextureRect(0.0f, 0.0f, 1.0f, 1.0f);
        }
    }
    std::fill(m_texels.begin(), m_texels.end(), 0u);
    Upload();
    m_clock = 2.0f;
    Repaint(false);
    // Read once, at the start; ClickAt uses it to decide whether a refused click is reported.
    m_night = !board.GetObjectsWithAttribute(kAttrFirePlace).empty();
}

// A partial repaint covers the window the player sees, a full one the whole map; both are then cut
// to the move limits.
void CBoardMapStrategy::Repaint(bool full) {
    if (!m_board) return;
    TRect<int32_t> rect(0, 0, kTexels, kTexels);
    if (!full) {
        const float s = MapScale(), k = BoardScale(*m_board);
        // Half the window's width in texels. A window of 800 units on a map side of 1600 at scale
        // 1 gives 0.25 * kTexels, so the window spans half the map; at scale 2 it spans a quarter.
        const float hx = kBoardRectWidth / s * kTexels / k * 0.5f;
        const float hy = kBoardRectHeight / s * kTexels / k * 0.5f;
        const TPoint<float> view = ViewPoint(*m_board);
        const TPoint<float> f = MapFraction(view.x, view.y);
        const float cx = f.x * kTexels, cy = f.y * kTexels;
        rect = TRect<int32_t>(static_cast<int32_t>(cx - hx), static_cast<int32_t>(cy - hy),
                              static_cast<int32_t>(cx + hx), static_cast<int32_t>(cy + hy));
    }
    if (!m_region.IsEmpty()) {
        const CellPair a = CellToTexel(m_region.left, m_region.top);
        const CellPair b = CellToTexel(m_region.right, m_region.bottom);
        TRect<int32_t> out;
        rect.Intersect(TRect<int32_t>(a.x, a.y, b.x, b.y), out);
        rect = out;
    }
    PaintTexels(rect, full);
}

// A partial pass reveals: it marks the land cells under the rectangle as seen. A full pass clears
// the picture and redraws land only where a cell is already marked, so it uncovers nothing new.
void CBoardMapStrategy::PaintTexels(TRect<int32_t> rect, bool full) {
    if (!m_board) return;
    if (full) std::fill(m_texels.begin(), m_texels.end(), 0u);
    // Row and column 0 stay clear: they are the left and upper neighbours of the first texels.
    const int32_t left = std::clamp(rect.left, 1, kTexels - 1),
                  right = std::clamp(rect.right, 1, kTexels - 1);
    const int32_t top = std::clamp(rect.top, 1, kTexels - 1),
                  bottom = std::clamp(rect.bottom, 1, kTexels - 1);
    const auto at = [this](int32_t x, int32_t y) -> uint32_t& {
        return m_texels[static_cast<size_t>(y * kTexels + x)];
    };
    // The test uses the rectangle as given, because the clamped one always holds at least one
    // texel: an empty 0, 0, 0, 0 would become 1, 1, 1, 1 and still paint.
    if (!rect.IsEmpty()) {
        for (int32_t ty = top; ty <= bottom; ++ty) {
            for (int32_t tx = left; tx <= right; ++tx) {
                const CellPair c = TexelToCell(tx, ty);
                const CellHolder cell = m_board->GetCell(c.x, c.y);
                // The padding beside a board that isn't square maps to cells outside it.
                if (!cell) continue;
                const int32_t marker = cell->floorMarker;
                // The mark is read before this texel sets it, so a newly seen cell gets its marker
                // from its next texel or a later repaint. A cell covering several texels moves its
                // marker along, and the last one scanned wins.
                if (marker > 1 && cell->mark) PlaceMarker(c.x, c.y, tx, ty, marker);
                if (marker >= 0) {
                    if (!cell->mark && full) continue;
                    if (!full) cell->mark = true;
                    at(tx, ty) = kLand;
                    // The scan runs right and down, so only the left and upper neighbours are
                    // already decided. Going down a column of land, hole, hole, land: the first
                    // land texel turns to outline, the second hole is marked, and the last land
                    // turns that hole to outline.
                    if (at(tx - 1, ty) == kHoleMark) at(tx - 1, ty) = kOutline;
                    if (at(tx, ty - 1) == kHoleMark) at(tx, ty - 1) = kOutline;
                } else {
                    const bool border =
                        tx == rect.left || tx == rect.right || ty == rect.top || ty == rect.bottom;
                    const CTileBase* floor = cell->FloorTile();
                    // Holes on the rectangle's rim draw no outline, and cells with a floor of
                    // positive kind don't count as holes; both leave the texels as they were.
                    if (border || (floor && floor->kind > 0)) continue;
                    if (at(tx - 1, ty) == kLand) at(tx - 1, ty) = kOutline;
                    if (at(tx, ty - 1) == kLand) {
                        at(tx, ty - 1) = kOutline;
                    } else {
                        at(tx, ty) = kHoleMark;
                    }
                }
            }
        }
    }
    Upload();
}

void CBoardMapStrategy::Upload() {
    if (Instance_Image* picture = FirstImage(LiveMovie(m_back)))
        picture->WritePixels(m_texels.data(), kTexels, kTexels);
}

// Adds, moves or, with kind 0, removes the marker of one cell. Only kinds 4 and 5 have a picture,
// so others create nothing, though they still move a marker already there.
void CBoardMapStrategy::PlaceMarker(int32_t column, int32_t row, int32_t tx, int32_t ty, int32_t kind) {
    // Unique as long as columns stay below 256: row 2, column 3 gives 515.
    const int32_t key = row * 256 + column;
    const float x = std::floor(m_backSize.x * static_cast<float>(tx) / kTexels);
    const float y = std::floor(m_backSize.y * static_cast<float>(ty) / kTexels);
    const auto known = m_markers.find(key);
    if (known != m_markers.end()) {
        if (kind != 0) {
            if (Instance_Base* marker = LiveInstance(known->second)) marker->SetPosition(x, y);
        } else {
            RemoveMovie(known->second);
            m_markers.erase(known);
        }
        return;
    }
    const char16_t* definition = kind == 4 ? u"MapPoint" : kind == 5 ? u"MapPoint2" : nullptr;
    Instance_Movie* back = LiveMovie(m_back);
    if (!definition || !back) return;
    const Handle_IMovie marker = back->CreateInstance(definition, MakeAnimName());
    Instance_Base* movie = LiveInstance(marker);
    if (!movie) return;
    movie->SetPosition(x, y);
    // Markers are made after the frame, so they have to be put behind it to keep it on top.
    movie->MoveBehind(m_frame);
    m_markers[key] = marker;
}

void CBoardMapStrategy::PlaceFrame() {
    Instance_Base* frame = LiveInstance(m_frame);
    if (!frame || !m_board) return;
    const float s = MapScale(), k = BoardScale(*m_board);
    if (m_frameSize.x > 0.0f && m_frameSize.y > 0.0f) {
        // The wanted share of the map divided by the share the unscaled frame takes. For a share
        // of 0.25, a frame of 48 and a back of 100: 0.25 / 0.48 is about 0.52, and 48 times that
        // is 25, a quarter of the back.
        frame->SetScale((kBoardRectWidth / s / k) / (m_frameSize.x / m_backSize.x),
                        (kBoardRectHeight / s / k) / (m_frameSize.y / m_backSize.y));
    }
    const TPoint<float> view = ViewPoint(*m_board);
    const TPoint<float> f = MapFraction(view.x, view.y);
    const float halfW = std::max(0.0f, m_frameSize.x) * frame->GetScaleX() * 0.5f;
    const float halfH = std::max(0.0f, m_frameSize.y) * frame->GetScaleY() * 0.5f;
    // Keeps the whole frame on the map: with size 100 and half 12.5, a centre at 5 moves to 12.5.
    // A frame as large as the map is centred instead, since std::clamp needs its lower bound not
    // to exceed the upper.
    const auto keep = [](float v, float half, float size) {
        return half * 2.0f >= size ? size * 0.5f : std::clamp(v, half, size - half);
    };
    frame->SetPosition(keep(m_backSize.x * f.x, halfW, m_backSize.x),
                       keep(m_backSize.y * f.y, halfH, m_backSize.y));
}

void CBoardMapStrategy::Update(CMatchBoard& board, float& step) {
    m_clock += step;
    // A negative timer means no countdown is running.
    if (m_hoverTimer >= 0.0f) {
        m_hoverTimer += step;
        if (m_hoverTimer > kHoverDelay) {
            m_hoverTimer = -1.0f;
            if (m_pendingMove) {
                // The flag flips when the movement starts, not when it ends, so until then Raise
                // and Lower still see the map's old state.
                m_raised = !m_raised;
                board.AddAction(m_pendingMove);
                m_pendingMove = THolder<CActionBase>();
            }
        }
    }
    PlaceFrame();
    // During a swing the view keeps changing, so repainting on each update marks the ground it
    // passes over.
    if (m_swinging) Repaint(false);
}

void CBoardMapStrategy::OnValueChanged(CMatchBoard&, int32_t id, int32_t arg, float value,
                                       const CellPair& extra) {
    switch (id) {
    case MapPieceFound:
        // Kind 0 takes the marker off the cell given in extra; the texel arguments don't matter
        // then.
        PlaceMarker(extra.x, extra.y, 0, 0, 0);
        Repaint(true);
        break;
    case BonusShown: Repaint(true); break;
    case GamePaused:
        if (value == 0.0f) Repaint(true);
        break;
    case MapJump: m_swinging = true; break;
    case SwingDone:
        m_swinging = false;
        // From the first finished swing on, ViewMoved and MeterStage repaint the map as well.
        m_followView = true;
        Repaint(false);
        break;
    case RaiseMap:
        // Raise refuses once the map is pinned, so the pin has to come after it. The pin then
        // keeps Lower from acting until a click on the map is accepted.
        Raise();
        m_pinned = true;
        break;
    case MeterStage:
        // The map answers from stage 3 on: 2.9 leaves it unusable. An accepted click clears this
        // until the next MeterStage value of 3 or more.
        m_usable = value >= 3.0f;
        m_stage = static_cast<int32_t>(value);
        if (m_followView) Repaint(false);
        break;
    case ViewMoved:
        if (m_followView) Repaint(false);
        break;
    // The limits arrive one side at a time. Right and bottom come as the last allowed cell and are
    // stored one past it, so 9 becomes 10.
    case MoveLimits: {
        const int32_t v = static_cast<int32_t>(value);
        if (arg == 0) {
            m_region.top = v;
        } else if (arg == 1) {
            m_region.right = v + 1;
        } else if (arg == 2) {
            m_region.bottom = v + 1;
        } else if (arg == 3) {
            m_region.left = v;
            // Right and bottom both sent as 0 mean no limits, and the whole board is shown again.
            // This is tested only with the left side, so that one has to arrive after the other
            // two.
            if (m_region.right == 1 && m_region.bottom == 1) m_region = TRect<int32_t>();
        }
        Repaint(true);
        break;
    }
    default: break;
    }
}

void CBoardMapStrategy::DropPendingMove() {
    // The timer goes with the move it was counting down for: left running, it would flip the
    // raised flag without any movement and leave the map out of step with its picture.
    m_pendingMove = THolder<CActionBase>();
    m_hoverTimer = -1.0f;
}

// Prepares the movement and starts the countdown; nothing moves until Update hands the action to
// the board. A map already raised or pinned is left alone.
void CBoardMapStrategy::Raise() {
    Instance_Movie* map = MapMovie();
    if (m_raised || m_pinned || !map) return;
    m_hoverTimer = 0.0f;
    m_pendingMove = CFlyAction::Create(
        map->GetHandle(), kMoveTime, DoLineStrategy<TPoint<float>>::Create(m_home, m_raisedPosition),
        DoLineStrategy<TPoint<float>>::Create({1.0f, 1.0f}, {kRaisedScale, kRaisedScale}),
        THolder<FloatStrategy>(), THolder<FloatStrategy>());
}

// The mirror of Raise. While a raise is still counting down m_raised is false, so this does
// nothing.
void CBoardMapStrategy::Lower() {
    Instance_Movie* map = MapMovie();
    if (!m_raised || m_pinned || !map) return;
    m_hoverTimer = 0.0f;
    m_pendingMove = CFlyAction::Create(
        map->GetHandle(), kMoveTime, DoLineStrategy<TPoint<float>>::Create(m_raisedPosition, m_home),
        DoLineStrategy<TPoint<float>>::Create({kRaisedScale, kRaisedScale}, {1.0f, 1.0f}),
        THolder<FloatStrategy>(), THolder<FloatStrategy>());
}

void CBoardMapStrategy::OnMouseEnter(const Handle_IMovie&) {
    // Dropping first cancels a fall still waiting: if the pointer comes back in time, the map
    // simply stays up, as Raise refuses a raised map.
    DropPendingMove();
    if (m_board && (m_board->GetPauseType() & kPauseLevelEnding) == 0 && m_usable) Raise();
}

void CBoardMapStrategy::OnMouseLeave(const Handle_IMovie&) {
    // The drop must come before Lower, which sets a countdown of its own. A pointer that only
    // brushes the map thus cancels the waiting rise and nothing moves.
    DropPendingMove();
    Lower();
}

void CBoardMapStrategy::OnMouseDown(const Handle_IMovie&, int32_t) {
    ZelvEngine::UserInterface* ui = ZelvEngine::UserInterface::Instance();
    if (!ui) return;
    int32_t x = 0, y = 0;
    ui->GetMousePosition(x, y);
    ClickAt(static_cast<float>(x), static_cast<float>(y));
}

// Takes screen coordinates. An accepted click needs the map both usable and raised; a usable map
// that is still down ignores it.
void CBoardMapStrategy::ClickAt(float x, float y) {
    // A power-up at work holds the board's resolve: a swing now would move the board under it.
    if (!m_board || (m_board->GetPauseType() & (kPauseLevelEnding | kPauseResolve)) != 0) return;
    Instance_Movie* back = LiveMovie(m_back);
    if (m_usable && m_raised && back) {
        // One click uses the map up, and lifting the pin lets it sink again when the pointer
        // leaves.
        m_usable = false;
        m_pinned = false;
        ZelvEngine::Vector2 p{x, y};
        back->GlobalToLocal(p);
        // The back's own coordinates already leave out the raised map's enlargement.
        const float u = p.x / m_backSize.x, v = p.y / m_backSize.y;
        float t[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        if (Instance_Image* picture = FirstImage(back)) picture->GetTextureInfo(t, nullptr, nullptr);
        // Carries the click from the picture into its texture rectangle: with edges 0.25 and 0.75,
        // u = 0 gives 0.25 and u = 0.5 stays 0.5. With the full rectangle set in Start the values
        // don't change.
        const float u2 = (1.0f - u) * t[0] + u * t[2], v2 = (1.0f - v) * t[1] + v * t[3];
        CellPair target;
        if (m_region.IsEmpty()) {
            target = {static_cast<int32_t>(u2 * static_cast<float>(m_board->GetWidth())),
                      static_cast<int32_t>(v2 * static_cast<float>(m_board->GetHeight()))};
        } else {
            // The fraction is laid over the limited region: columns 4 to 12 with u2 = 0.5 give 4 +
            // 0.5 * 8 = 8.
            target = {static_cast<int32_t>(static_cast<float>(m_region.left) +
                                           u2 * static_cast<float>(m_region.right - m_region.left)),
                      static_cast<int32_t>(static_cast<float>(m_region.top) +
                                           v2 * static_cast<float>(m_region.bottom - m_region.top))};
        }
        m_board->SetValue(MapJump, 0, 0.0f, target);
        back->SetScale(1.0f, 1.0f);
    } else if (!m_usable && m_night) {
        m_board->SetValue(MapClickRefused, 0, 0.0f);
    }
}
