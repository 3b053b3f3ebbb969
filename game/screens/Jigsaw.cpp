/*
 * Runs a habitat's jigsaw in the journal: found pieces wait in a sliding strip and are carried to
 * a board, where they snap to their targets. Setup builds the instances from the record and comes
 * before the other calls; Update then drives the strip's slide and the actions. A piece in hand is
 * a copy on the board while its twin stays hidden in the strip, and their common name also finds
 * the record. Dropping by hand and Solve both mark the record, and a full board leads through
 * OnComplete, TakePhoto and ShowPhoto to the owner's Done button.
 */
#include "game/screens/Jigsaw.h"

#include "engine/core/Random.h"
#include "game/controls/ButtonControl.h"
#include "game/core/FlyAction.h"
#include "game/core/Game.h"
#include "game/core/GameServices.h"
#include "game/core/SceneRoots.h"
#include "game/core/Settings.h"
#include "game/core/SoundActions.h"
#include "game/screens/ScreenSupport.h"

#include <algorithm>
#include <cmath>

using namespace ZelvEngine;

namespace {

constexpr float kPieceSeconds = 0.3f;
// The delay before each piece that Solve places. It is shorter than one piece's growth and flight,
// so several pieces are on the move together.
constexpr float kSolveInterval = 0.12f;
constexpr uint32_t kStripPlaces = 4;

using Point = QZ::TPoint<float>;

QZ::THolder<PointStrategy> Line(Point from, Point to) {
    return QZ::THolder<PointStrategy>(DoLineStrategy<Point>::Create(from, to));
}
QZ::THolder<FloatStrategy> Fade(float from, float to) {
    return QZ::THolder<FloatStrategy>(DoLineStrategy<float>::Create(from, to));
}
// An empty strategy leaves that property out of the flight, so a caller can animate scale alone
// while something else sets the position.
QZ::THolder<CActionBase> Fly(Instance_Base& movie, float seconds, QZ::THolder<PointStrategy> position,
                             QZ::THolder<PointStrategy> scale, QZ::THolder<FloatStrategy> opacity = {}) {
    return QZ::THolder<CActionBase>(CFlyAction::Create(movie.GetHandle(), seconds, std::move(position),
                                                       std::move(scale), {}, std::move(opacity)));
}
Point PositionOf(const Instance_Base& i) { return Point(i.GetX(), i.GetY()); }
Point ScaleOf(const Instance_Base& i) { return Point(i.GetScaleX(), i.GetScaleY()); }

// The instance's bounds in the space of `space`.
QZ::TRect<float> LocalBounds(Instance_Base& instance, Instance_Base& space) {
    float l = 0, t = 0, r = 0, b = 0;
    instance.GetBounds(l, t, r, b);
    Vector2 a{l, t}, z{r, b};
    space.GlobalToLocal(a);
    space.GlobalToLocal(z);
    // A negative scale in the target space swaps the converted corners, so the edges are sorted to
    // keep left at or below right and top at or below bottom.
    return QZ::TRect<float>(std::min(a.x, z.x), std::min(a.y, z.y), std::max(a.x, z.x), std::max(a.y, z.y));
}

}  // namespace

QZ::THolder<CPuzzle> CPuzzle::Create(IOwner* owner) { return QZ::THolder<CPuzzle>(new CPuzzle(owner)); }

// The owner is borrowed and called without a null test: it must be valid and outlive the puzzle.
CPuzzle::CPuzzle(IOwner* owner) : m_owner(owner) {}

// The actions stop first because queued ones call methods of this object. The pieces and the
// picture are children of the strip and board movies, so they are taken out here rather than left
// behind on them.
CPuzzle::~CPuzzle() {
    m_worker.StopAll();
    if (Instance_Base* picture = m_picture.Get()) picture->RemoveFromParent(true);
    for (const Handle_IMovie& piece : m_pieces) {
        if (Instance_Base* live = piece.Get()) live->RemoveFromParent(true);
    }
    m_dragged = Handle_IMovie();
    SetCursorOverride(false);
}

Instance_Movie* CPuzzle::Board() const { return m_board.GetMovie(); }
Instance_Movie* CPuzzle::StripPlace() const { return m_stripPlace.GetMovie(); }

// The strip and the board have separate coordinate spaces, so a point goes through global
// coordinates. This lets a copy start exactly over its twin and fly back to it.
Point CPuzzle::StripToBoard(float x, float y) const {
    Vector2 p{x, y};
    if (Instance_Movie* place = StripPlace()) place->LocalToGlobal(p);
    if (Instance_Movie* board = Board()) board->GlobalToLocal(p);
    return Point(p.x, p.y);
}

// An empty list counts as not placed, since all_of alone would return true for it. A piece not yet
// found also keeps the puzzle open.
bool CPuzzle::AllPlaced() const {
    return m_record && !m_record->pieces.empty() &&
           std::all_of(m_record->pieces.begin(), m_record->pieces.end(),
                       [](const PuzzlePieceDef& p) { return p.found && p.placed; });
}

// The furthest the strip may scroll with its places still filled: 7 pieces give 3, and 3 pieces
// give 0. Both numbers become signed before the subtraction, as an unsigned 3 - 4 would wrap to a
// huge value.
int32_t CPuzzle::LastFirstShown() const {
    return std::max<int32_t>(0,
                             static_cast<int32_t>(m_stripPieces.size()) - static_cast<int32_t>(kStripPlaces));
}

void CPuzzle::SetCursorOverride(bool on) {
    if (Game* game = Game::Get()) game->cursorFrontSuspended = on;
}

void CPuzzle::Setup(const Handle_IMovie& strip, const Handle_IMovie& board, HabitatPuzzleDef* record) {
    m_strip = strip;
    m_board = board;
    auto* stripMovie = strip.GetMovie();
    Instance_Movie* boardMovie = Board();
    if (stripMovie) {
        m_stripPlace = stripMovie->FindChildByPath(u"pieces_place");
        if (!m_stripPlace.IsValid()) {
            m_stripPlace = stripMovie->CreateEmptyInstance(u"pieces_place");
            const Instance_Base* prev = stripMovie->FindChild(u"PrevButton");
            if (Instance_Base* place = m_stripPlace.Get())
                place->SetPosition((prev ? prev->GetX() : 0.0f) + 35.0f, stripMovie->GetHeight() / 2.2f);
        }
        // The strip's visible length is the gap between the two buttons less a margin: buttons at
        // 100 and 650 give 500.
        if (Instance_Base* p = stripMovie->FindChild(u"PrevButton")) {
            if (Instance_Base* n = stripMovie->FindChild(u"NextButton"))
                m_animator.clipLength = n->GetX() - p->GetX() - 50.0f;
        }
        if (Instance_Movie* root = RootOf(*stripMovie)) m_cursor = root->FindChildByPath(Game::kCursor);
    }
    m_record = record;
    if (!m_record || !boardMovie) return;
    BuildPuzzlePieces(*m_record);
    // AllPlaced reads the piece list, so this follows BuildPuzzlePieces. The result picks the
    // picture below and also tells CreatePieceInstance whether to add borders.
    m_complete = AllPlaced();
    const WString picture = NarrowToWide(m_record->habitatName) + (m_complete ? u"Photo" : u"Eskize");
    m_picture = boardMovie->CreateInstance(picture, picture);
    auto* pictureMovie = m_picture.GetMovie();
    // The last frame shows the picture in its end state at once; ShowPhoto is where a new photo's
    // animation plays.
    if (pictureMovie && pictureMovie->GetNumFrames() > 0)
        pictureMovie->SetFrame(pictureMovie->GetNumFrames() - 1);
    // A finished puzzle shows just its photo, with no pieces on the board or in the strip.
    if (m_complete) return;
    if (pictureMovie) {
        m_halfWidth = pictureMovie->GetWidth() / 2;
        m_halfHeight = pictureMovie->GetHeight() / 2;
    }
    Instance_Movie* place = StripPlace();
    for (PuzzlePieceDef& piece : m_record->pieces) {
        if (!piece.found) continue;
        if (piece.placed) {
            // A board position of exactly 0, 0 is taken as not set and is worked out from the
            // target. Targets are shifted by half the picture's size: in a picture 600 wide, a
            // target x of 100 becomes -200.
            if (piece.boardX == 0.0f && piece.boardY == 0.0f) {
                piece.boardX = piece.targetX - m_halfWidth;
                piece.boardY = piece.targetY - m_halfHeight;
            }
            if (Instance_Base* made = CreatePieceInstance(piece.name, *boardMovie).Get())
                made->SetPosition(piece.boardX, piece.boardY);
        } else if (place) {
            Instance_Base* made = CreatePieceInstance(piece.name, *place).Get();
            if (!made) continue;
            const float w = made->GetWidth();
            // One factor for both axes gives every strip piece the same width and keeps its
            // proportions.
            if (w > 0) made->SetScale(kStripPieceWidth / w, kStripPieceWidth / w);
            m_stripPieces.push_back(made->GetHandle());
        }
    }
    // A uniform shuffle from the game's generator.
    for (size_t i = m_stripPieces.size(); i > 1; --i) {
        const size_t j = static_cast<size_t>(Rand15::ThreadInstance().Next()) % i;
        std::swap(m_stripPieces[i - 1], m_stripPieces[j]);
    }
    m_animator.axis = {1.0f, 0.0f};
    m_animator.origin = {-12.0f, 0.0f};
    m_animator.duration = 0.5f;
    m_animator.spacing = 8.0f;
    // Pieces are added after the shuffle so that the animator has them in the same order as
    // m_stripPieces.
    for (const Handle_IMovie& piece : m_stripPieces) m_animator.Add(piece);
    m_animator.elapsed = 0.0f;
    m_animator.animating = true;
}

void CPuzzle::Update(float seconds) {
    m_animator.Advance(seconds);
    m_worker.Update(seconds);
}

Handle_IMovie CPuzzle::CreatePieceInstance(const WString& name, Instance_Movie& parent) {
    const Handle_IMovie handle = parent.CreateInstance(name, name);
    auto* piece = handle.GetMovie();
    if (!piece) return handle;
    if (!m_complete) {
        // The border covers the piece's picture wherever either has its origin.
        const QZ::TRect<float> art = LocalBounds(*piece, *piece);
        if (Instance_Base* border = piece->CreateInstance(u"PiceBorder", u"border").Get()) {
            const float bw = border->GetWidth(), bh = border->GetHeight();
            if (bw > 0 && bh > 0) border->SetScale((art.right - art.left) / bw, (art.bottom - art.top) / bh);
            // Measured again after scaling, since scaling moves the edges when the origin is not
            // in the corner. With the art's left at -40 and the frame's at -10, the border moves
            // to -30.
            const QZ::TRect<float> frame = LocalBounds(*border, *piece);
            border->SetPosition(art.left - frame.left, art.top - frame.top);
        }
    }
    m_pieces.push_back(handle);
    return handle;
}

void CPuzzle::FollowMouse(float x, float y) {
    Instance_Base* dragged = m_dragged.Get();
    Instance_Movie* board = Board();
    // While solving, m_dragged holds the copy that PlaceNextPiece is flying, and the pointer must
    // not pull it off its path.
    if (!dragged || !board || m_solving) return;
    Vector2 p{x, y};
    board->GlobalToLocal(p);
    dragged->SetPosition(p.x, p.y);
}

// A press on a strip piece takes it, first sending back one already held; a press elsewhere tries
// to drop the held piece. Presses during a slide leave the pieces alone, as they are still moving.
void CPuzzle::OnMouseDown(float x, float y) {
    if (m_solving) return;
    if (!m_animator.animating) {
        Handle_IMovie hit;
        for (const Handle_IMovie& piece : m_stripPieces) {
            Instance_Base* live = piece.Get();
            // The hidden twin of a held piece cannot be hit. Where pieces overlap, the later one
            // in the list wins.
            if (live && live->GetVisible() && IsPointInInstance(live, x, y)) hit = piece;
        }
        if (hit.IsValid()) {
            TakePiece(hit);
            m_pressHeld = m_dragged.IsValid();
            m_carried = false;
            m_pressAt = Point(x, y);
        } else {
            DropOrReturn();
        }
    }
    PlaceCursor();
}

// DropPiece releases the journal itself when it refuses a piece, and TakePiece with an empty
// handle then sends that piece back to the strip. With nothing in hand this does nothing.
void CPuzzle::DropOrReturn() {
    if (m_dragged.IsValid() && DropPiece(m_dragged)) {
        m_dragged = Handle_IMovie();
        m_owner->PauseJournal(0);
    } else {
        TakePiece(Handle_IMovie());
    }
}

void CPuzzle::PlaceCursor() {
    SetCursorOverride(true);
    if (Instance_Base* cursor = m_cursor.Get()) {
        // The cursor goes behind a held piece and in front of everything once the hand is empty.
        if (m_dragged.IsValid())
            cursor->MoveToBack();
        else
            cursor->MoveToFront();
    }
}

// Supports both ways of moving a piece. If the pointer went further than kDragDistance during the
// press, the release drops the piece; otherwise it was a click, and the piece stays in hand until
// the next press.
void CPuzzle::TrackRelease(float x, float y, bool buttonDown) {
    if (!m_pressHeld) return;
    // Once set, this stays set for the whole press, so carrying a piece out and back still counts
    // as a drag.
    if (std::hypot(x - m_pressAt.x, y - m_pressAt.y) > kDragDistance) m_carried = true;
    if (buttonDown) return;
    m_pressHeld = false;
    if (!m_carried || m_solving || !m_dragged.IsValid()) return;
    // The drop is judged by the piece's position, so it is brought to the release point first.
    FollowMouse(x, y);
    DropOrReturn();
    PlaceCursor();
}

// Returns the held piece, if there is one, then takes the one passed in; an empty handle makes it
// a plain return.
void CPuzzle::TakePiece(const Handle_IMovie& hit) {
    Instance_Movie* board = Board();
    if (Instance_Base* dragged = m_dragged.Get()) {
        Instance_Movie* place = StripPlace();
        Instance_Base* twin = place ? place->FindChild(dragged->GetName()) : nullptr;
        if (twin) {
            QZ::THolder<CActionBase> back = Fly(
                *dragged, kPieceSeconds, Line(PositionOf(*dragged), StripToBoard(twin->GetX(), twin->GetY())),
                Line(ScaleOf(*dragged), ScaleOf(*twin)));
            // The twin reappears and the copy is deleted only after the flight, so the piece is
            // not seen in two places.
            back->AddNextAction(QZ::THolder<CActionBase>(CSetVisibleAction::Create(twin->GetHandle(), true)))
                ->AddNextAction(QZ::THolder<CActionBase>(CDeleteAnimAction::Create(dragged->GetHandle())));
            m_worker.StartAction(back);
        } else {
            dragged->RemoveFromParent(true);
        }
        m_dragged = Handle_IMovie();
    }
    Instance_Base* piece = hit.Get();
    if (!piece || !board) return;
    // The copy that went back may still be on its way under this name: it goes now.
    if (Instance_Base* old = board->FindChild(piece->GetName())) old->RemoveFromParent(true);
    m_dragged = CreatePieceInstance(piece->GetName(), *board);
    auto* dragged = m_dragged.GetMovie();
    if (!dragged) return;
    m_owner->PauseJournal(kHeldPause);
    const Point at = StripToBoard(piece->GetX(), piece->GetY());
    dragged->SetPosition(at.x, at.y);
    dragged->SetScale(piece->GetScaleX(), piece->GetScaleY());
    // No position path is given, because FollowMouse moves the copy while it grows to full size.
    m_worker.StartAction(Fly(*dragged, kPieceSeconds, {}, Line(ScaleOf(*piece), Point(1, 1))));
    // The twin is hidden but stays in the strip: its place is kept, and it can be found by name as
    // the spot to return to.
    piece->SetVisible(false);
    if (Instance_Base* shadow = dragged->CreateInstance(u"PiceShadow", u"shadow").Get()) {
        shadow->MoveToBack();
        m_worker.StartAction(Fly(*shadow, kPieceSeconds, Line(Point(0, 0), Point(20, 50)),
                                 Line(Point(0.8f, 0.8f), Point(2.5f, 2.5f))));
    }
    PlaySoundEffect(u"Taking habitat piece", false);
}

void CPuzzle::RemoveFromStrip(const Handle_IMovie& piece) {
    m_animator.Remove(piece);
    auto it = std::find(m_stripPieces.begin(), m_stripPieces.end(), piece);
    if (it != m_stripPieces.end()) m_stripPieces.erase(it);
}

bool CPuzzle::DropPiece(const Handle_IMovie& draggedHandle) {
    auto* dragged = draggedHandle.GetMovie();
    PuzzlePieceDef* record = dragged && m_record ? m_record->FindPiece(dragged->GetName()) : nullptr;
    if (!record) {
        m_owner->PauseJournal(0);
        PlaySoundEffect(u"wrong move 2", false);
        return false;
    }
    const Point target(record->targetX - m_halfWidth, record->targetY - m_halfHeight);
    // Each axis is tested on its own, so the catching area is a square around the target; a
    // distance of exactly kSnap misses.
    if (!(std::fabs(target.x - dragged->GetX()) < kSnap && std::fabs(target.y - dragged->GetY()) < kSnap)) {
        m_owner->PauseJournal(0);
        PlaySoundEffect(u"wrong move 2", false);
        return false;
    }
    // The record is marked before the flight starts, so AllPlaced below already counts this piece.
    record->placed = true;
    record->boardX = target.x;
    record->boardY = target.y;
    QZ::THolder<CActionBase> move = Fly(*dragged, kPieceSeconds, Line(PositionOf(*dragged), target), {});
    if (Instance_Base* shadow = dragged->FindChild(u"shadow")) {
        // Runs the shadow's path from TakePiece backwards, starting at the offset and scale where
        // that one ended, and fades it out.
        QZ::THolder<CActionBase> back = Fly(*shadow, kPieceSeconds, Line(Point(20, 50), Point(0, 0)),
                                            Line(Point(2.5f, 2.5f), Point(0.8f, 0.8f)), Fade(1, 0));
        back->AddNextAction(QZ::THolder<CActionBase>(CDeleteAnimAction::Create(shadow->GetHandle())));
        m_worker.StartAction(back);
    }
    if (Instance_Movie* place = StripPlace()) {
        if (Instance_Base* twin = place->FindChild(dragged->GetName())) RemoveFromStrip(twin->GetHandle());
    }
    // The strip has just lost a piece and may be scrolled too far. With 7 pieces and the first
    // shown at 3, a drop leaves 6 and a limit of 2, so the strip slides back by one.
    if (m_firstShown > LastFirstShown()) {
        m_firstShown = LastFirstShown();
        m_animator.elapsed = 0.0f;
        m_animator.firstIndex = m_firstShown;
        m_animator.animating = true;
    }
    if (AllPlaced()) {
        m_complete = true;
        move->AddNextAction(Wait(0.1f))->AddNextAction(Call(this, &CPuzzle::OnComplete));
    } else {
        move->AddNextAction(QZ::THolder<CActionBase>(
            CExecuteAction1<uint32_t>::Create(0u, QZ::MakeMethodDelegate1(m_owner, &IOwner::PauseJournal))));
    }
    m_worker.StartAction(move);
    PlaySoundEffect(u"Putting habitat piece", false);
    return true;
}

// A slide still running is pushed through its full duration first, so the new one starts from
// settled places. The index is taken as given: the caller keeps it between 0 and LastFirstShown.
void CPuzzle::ScrollStrip(int32_t first) {
    if (m_animator.animating) m_animator.Advance(m_animator.duration);
    m_firstShown = first;
    m_animator.firstIndex = first;
    m_animator.elapsed = 0.0f;
    m_animator.animating = true;
}

// Locks the pointer out, scrolls to the start and queues one wait and one placement for each piece
// now in the strip. PlaceNextPiece takes from the front each time, so the count matches.
void CPuzzle::Solve() {
    m_owner->PauseJournal(kSolvePause);
    m_solving = true;
    m_firstShown = 0;
    m_animator.elapsed = 0.0f;
    m_animator.firstIndex = 0;
    m_animator.animating = true;
    m_animator.duration = 0.2f;
    for (size_t i = 0; i < m_stripPieces.size(); ++i) {
        m_worker.AddAction(Wait(kSolveInterval));
        m_worker.AddAction(Call(this, &CPuzzle::PlaceNextPiece));
    }
}

void CPuzzle::PlaceNextPiece() {
    Instance_Movie* board = Board();
    if (m_stripPieces.empty() || !board) return;
    const Handle_IMovie stripPiece = m_stripPieces.front();
    // Removed before the checks below, so every queued call uses up one piece even when its
    // instance is gone.
    m_stripPieces.erase(m_stripPieces.begin());
    Instance_Base* piece = stripPiece.Get();
    if (!piece) return;
    // A copy the player was holding, or one still flying back, has this same name and gives way to
    // the new copy.
    if (Instance_Base* old = board->FindChild(piece->GetName())) old->RemoveFromParent(true);
    m_dragged = CreatePieceInstance(piece->GetName(), *board);
    Instance_Base* copy = m_dragged.Get();
    PuzzlePieceDef* record = m_record ? m_record->FindPiece(piece->GetName()) : nullptr;
    m_animator.Remove(stripPiece);
    piece->SetVisible(false);
    if (!copy || !record) return;
    const Point from = StripToBoard(piece->GetX(), piece->GetY());
    copy->SetPosition(from.x, from.y);
    copy->SetScale(piece->GetScaleX(), piece->GetScaleY());
    record->placed = true;
    record->boardX = record->targetX - m_halfWidth;
    record->boardY = record->targetY - m_halfHeight;
    QZ::THolder<CActionBase> grow = Fly(*copy, kPieceSeconds, {}, Line(ScaleOf(*piece), Point(1, 1)));
    grow->AddNextAction(Fly(*copy, 0.5f, Line(from, Point(record->boardX, record->boardY)), {}))
        ->AddNextAction(QZ::THolder<CActionBase>(CPlaySoundAction::Create(u"Putting habitat piece")));
    // The last piece leads to the ending after a pause that lets it land.
    if (AllPlaced()) {
        m_complete = true;
        grow->AddNextAction(Wait(1.0f))->AddNextAction(Call(this, &CPuzzle::OnComplete));
    } else if (m_stripPieces.empty()) {
        // Some pieces were never found: the journal is free again once the strip is empty.
        m_worker.AddAction(QZ::THolder<CActionBase>(
            CExecuteAction1<uint32_t>::Create(0u, QZ::MakeMethodDelegate1(m_owner, &IOwner::PauseJournal))));
    }
    m_worker.StartAction(grow);
}

void CPuzzle::OnComplete() {
    GetCurrentProfile().progressGroups[2].insert(static_cast<uint32_t>(m_owner->GetHabitatIndex()));
    Instance_Movie* journal = m_owner->GetJournalMovie();
    if (journal) {
        Handle_IMovie letters = journal->FindChildByPath(u"letters");
        if (!letters.IsValid()) letters = journal->CreateInstance(u"PuzzleComplete_letters", u"letters");
        if (Instance_Base* live = letters.Get()) m_worker.AddAction(PlayLabelAndWait(*live, WString()));
    }
    m_worker.AddAction(Call(this, &CPuzzle::TakePhoto));
    PlaySoundEffect(u"Complete picture", false);
}

void CPuzzle::TakePhoto() {
    Instance_Movie* journal = m_owner->GetJournalMovie();
    auto* flash = journal ? journal->CreateInstance(u"Flash", u"Flash").GetMovie() : nullptr;
    PlaySoundEffect(u"Camera flash", false);
    float half = 0.0f;
    if (flash) {
        flash->SetPosition(512, 384);
        m_worker.AddAction(
            QZ::THolder<CActionBase>(CAnimationWaitAction::Create(flash->GetHandle(), WString(), true)));
        // Half the flash's length at 60 frames a second: 30 frames give 0.25 s. The wait runs
        // beside the flash, so the sketch is swapped for the photo in the middle of it; without a
        // flash the wait is zero.
        half = static_cast<float>(flash->GetNumFrames()) * 0.5f / 60.0f;
    }
    QZ::THolder<CActionBase> wait = Wait(half);
    wait->AddNextAction(Call(this, &CPuzzle::ShowPhoto));
    m_worker.StartAction(wait);
}

// Clears the pieces and the sketch, then queues the photo, the stamp and a short pause before
// pressing the owner's Done button, so the player sees the result before the page moves on.
void CPuzzle::ShowPhoto() {
    for (const Handle_IMovie& piece : m_pieces) {
        if (Instance_Base* live = piece.Get()) live->RemoveFromParent(true);
    }
    m_pieces.clear();
    m_stripPieces.clear();
    m_dragged = Handle_IMovie();
    if (Instance_Base* picture = m_picture.Get()) picture->RemoveFromParent(true);
    m_picture = Handle_IMovie();
    Instance_Movie* board = Board();
    if (!board || !m_record) return;
    const WString name = NarrowToWide(m_record->habitatName) + u"Photo";
    m_picture = board->CreateInstance(name, name);
    if (Instance_Base* photo = m_picture.Get()) m_worker.AddAction(PlayLabelAndWait(*photo, WString()));
    m_worker.AddAction(QZ::THolder<CActionBase>(CPlaySoundAction::Create(u"Stamp")));
    if (Instance_Movie* stamp = m_owner->GetStamp()) m_worker.AddAction(PlayLabelAndWait(*stamp, WString()));
    m_worker.AddAction(Wait(1.0f));
    m_worker.AddAction(QZ::THolder<CActionBase>(
        CExecuteAction::Create(QZ::MakeMethodDelegate0(m_owner, &IOwner::PressDoneButton))));
}
