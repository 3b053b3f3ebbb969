/*
 * Shows tutorial hints over a board in answer to the board's value events. Start sorts the hints
 * still to be shown into lists by trigger id; OnValueChanged takes the first of a list when its
 * conditions fit. ShowHint then builds the movie, its decorations and an action chain that leads
 * from the hold on the board through the wait for "Ok" to CloseHint, which may leave a successor
 * for the next Update. One hint is current at a time, and m_serial tells the callbacks of a chain
 * whether their hint is still that one.
 */
#include "game/board/BoardHelpStrategy.h"

#include "engine/scene/InstanceMovie.h"
#include "engine/ui/Button.h"
#include "engine/ui/UserInterface.h"
#include "game/board/BonusStrategy.h"
#include "game/board/GameScreen.h"
#include "game/core/SceneActions.h"
#include "game/core/SceneRoots.h"
#include "game/core/Settings.h"
#include "game/core/SoundActions.h"
#include "game/core/StandardActions.h"
#include "game/effects/FGParticle.h"
#include "game/effects/HightLightAnim.h"

#include <algorithm>
#include <functional>

using QZ::THolder;
using ZelvEngine::Handle_IMovie;
using ZelvEngine::Instance_Base;
using ZelvEngine::Instance_Movie;
using ZelvEngine::WString;

namespace {

constexpr char16_t kStarFile[] = u"effects\\rect_star.fgp";
// Stands for a wait without end: it is finished by hand when the closing value arrives, the level
// ends or the hint is closed.
constexpr float kLongWait = 10000000.0f;

// One call at the point a chain reaches it.
class CCallAction : public CActionBase {
public:
    static THolder<CActionBase> Create(std::function<void()> call) {
        return THolder<CActionBase>(new CCallAction(std::move(call)));
    }
    void Start() override {
        // Keeps the action alive while the call runs, since the call may drop the other references
        // to it.
        const THolder<CActionBase> self(this);
        SetFinished(true);
        if (m_call) m_call();
    }

private:
    explicit CCallAction(std::function<void()> call) : m_call(std::move(call)) {}
    std::function<void()> m_call;
};

// Hints are recorded by their position in the game data, so reordering that list changes which
// ones a profile counts as shown.
bool Shown(int32_t index) {
    const auto& shown = GetCurrentProfile().shownHints;
    return std::find(shown.begin(), shown.end(), static_cast<uint32_t>(index)) != shown.end();
}

}  // namespace

THolder<CBoardHelpStrategy> CBoardHelpStrategy::Create(const Handle_IMovie& host) {
    return THolder<CBoardHelpStrategy>(new CBoardHelpStrategy(host));
}

CBoardHelpStrategy::~CBoardHelpStrategy() {
    // The hint movie may outlive the level for the fade out: its check box must not call a
    // strategy that is gone.
    if (Instance_Movie* movie = LiveMovie(m_hintMovie)) {
        auto* box = ZelvEngine::instance_cast<ZelvEngine::CheckBox>(
            LiveInstance(movie->FindChildByPath(u"DonotshowButton")));
        if (box && box->GetListener() == this) box->SetListener(nullptr);
    }
    // These glows run in the board outside the hint's own chain, so they have to be ended
    // separately.
    for (const auto& action : m_standalone) action->SetFinished(true);
}

// Null for an index outside the list, so m_current can be passed while it is -1.
const TutorialHintDef* CBoardHelpStrategy::Hint(int32_t index) const {
    const auto& hints = GetGameData().hints;
    return index >= 0 && static_cast<size_t>(index) < hints.size() ? &hints[static_cast<size_t>(index)]
                                                                   : nullptr;
}

void CBoardHelpStrategy::RecordShown(int32_t index) {
    GetCurrentProfile().shownHints.push_back(static_cast<uint32_t>(index));
}

void CBoardHelpStrategy::Start(CMatchBoard& board) {
    m_board = &board;
    m_hintsEnabled = GetCurrentProfile().hintsEnabled;
    const auto& hints = GetGameData().hints;
    const std::string level = board.GetLevel() ? board.GetLevel()->name : std::string();
    for (size_t i = 0; i < hints.size(); ++i) {
        const TutorialHintDef& h = hints[i];
        const int32_t index = static_cast<int32_t>(i);
        if (!h.enabled || Shown(index)) continue;
        // Entered before the filters below, so a hint of this group can be found by name even when
        // it gets no trigger. With equal names the later hint wins.
        if (h.group == kDefaultGroup) m_defaultHints[h.name] = index;
        // An empty group fits every level, another one only the level of that name.
        if (!h.group.empty() && h.group != level) continue;
        if (!m_hintsEnabled && !h.always) continue;
        // Only ids a board value can carry: a damaged id must not size the lists.
        if (h.triggerId >= static_cast<uint32_t>(kBoardValueCount)) continue;
        if (m_triggers.size() <= h.triggerId) m_triggers.resize(h.triggerId + 1);
        // Each list keeps the order of the game data, which decides the hint that is tried first.
        m_triggers[h.triggerId].push_back(index);
    }
    if (level == "Stage1_1") {
        m_firstLevel = true;
        // The first level goes without the idle hint; a board without moves is still renewed.
        if (IMatchStrategy* rules = board.GetMatchStrategy()) rules->SetIdleHintEnabled(false);
    }
    // Collected once; each anchor leaves the list when the view first reaches it.
    m_anchors = board.GetObjectsWithAttribute(kAttrAnchor);
}

void CBoardHelpStrategy::Update(CMatchBoard& board, float&) {
    if (m_pending < 0) return;
    const int32_t pending = m_pending;
    // Taken out first, so a pending hint is tried once, whether or not it can be shown.
    m_pending = -1;
    if (Hint(pending)) ShowHint(board, pending, CellPair());
    // The next hint held the board from its predecessor's close; one that does not come (hints
    // switched off) gives it back.
    if (m_current < 0) Lock(kPauseNone);
}

// Special ids come first, and one of them may turn id and arg into another event. What remains is
// matched against the trigger lists or, while a hint is current, only against that hint's closing
// id; triggers are not counted during that time.
void CBoardHelpStrategy::OnValueChanged(CMatchBoard& board, int32_t id, int32_t arg, float value,
                                        const CellPair& extra) {
    const std::string level = board.GetLevel() ? board.GetLevel()->name : std::string();
    if (id == LevelOver) {
        // The level screen waits for an idle board: nothing of the hints may run on for ever. A
        // hint on screen with its own "Ok" is read first (the level's last piece may have brought
        // it); the results follow its press.
        for (const auto& action : m_standalone) action->SetFinished(true);
        m_standalone.clear();
        if (m_longWait) m_longWait->SetFinished(true);
        // True while a hint's own "Ok" is on screen and not yet pressed. A hint with an empty
        // substitute button does not count, as the player sees nothing to press.
        const bool answered =
            m_closeWait && !m_closeWait->IsFinished() && m_ownOk && LiveInstance(m_hintMovie);
        if (!answered) {
            // Set before the wait is finished, because the close chain reads it to decide whether
            // the board's selection is to be cleared.
            m_closedByValue = true;
            if (m_closeWait) m_closeWait->SetFinished(true);
            ReleaseScreen();
        }
    }
    if (id == PowerUpCollected) {
        const auto& objects = GetLevelData().gameObjectDefs;
        if (arg >= 0 && static_cast<size_t>(arg) < objects.size()) {
            // The path goes from the collected object to its bonus item and on to the hint named
            // after that item with "_n" added. Erasing the entry keeps the hint from coming twice
            // in one level.
            const auto& items = GetGameData().items;
            const auto item = items.find(objects[static_cast<size_t>(arg)].bonusItemId);
            if (item != items.end()) {
                const auto hint = m_defaultHints.find(item->second.firstName + u"_n");
                if (hint != m_defaultHints.end()) {
                    // Copied out because erase invalidates the iterator.
                    const int32_t index = hint->second;
                    RecordShown(index);
                    m_defaultHints.erase(hint);
                    ShowHint(board, index, extra);
                }
            }
        }
    }
    if (id == ElapsedTime && m_firstLevel && value > 60.0f) {
        m_firstLevel = false;
        HighlightFloorTiles(board);
    }
    // A view that reaches an anchor is turned into a MeterFull event with the anchor's kind as
    // argument, so the code below treats both alike. One event uses up one anchor, and the loop
    // must stop there because erase invalidates its iterator.
    if (id == ViewMoved) {
        for (auto it = m_anchors.begin(); it != m_anchors.end(); ++it) {
            const CGameObjectBase& a = **it;
            if (!a.Covers(extra.x, extra.y)) continue;
            id = MeterFull;
            arg = a.definition ? static_cast<int32_t>(a.definition->kind) : 0;
            m_anchors.erase(it);
            break;
        }
    }
    // Argument 2 is what CloseHint looks for when "tutorial30" closes.
    if (id == KeyItemCollected && level == "Stage1_5") m_seenArgs.insert(2);
    if (id == MeterFull) m_seenArgs.insert(arg);

    if (m_current < 0) {
        if (id < 0 || static_cast<size_t>(id) >= m_triggers.size() ||
            m_triggers[static_cast<size_t>(id)].empty())
            return;
        std::vector<int32_t>& list = m_triggers[static_cast<size_t>(id)];
        // Only the front hint is considered; those behind it wait until it has been shown.
        const int32_t index = list.front();
        const TutorialHintDef* hint = Hint(index);
        if (!hint) return;
        // Counts events while this hint is in front, also those whose argument does not fit. With
        // a count of 3 and a filter of -1 the third event shows it.
        const int32_t count = ++m_counts[index];
        // MeterFull ignores the count and needs the exact argument; -1 accepts every argument for
        // the other ids only.
        const bool accepted = id == MeterFull
                                  ? arg == hint->argumentFilter
                                  : count >= static_cast<int32_t>(hint->count) &&
                                        (hint->argumentFilter == -1 || hint->argumentFilter == arg);
        if (!accepted) return;
        // Recorded and removed before the show, because the hint's markers can raise values that
        // lead back into this method.
        RecordShown(index);
        list.erase(list.begin());
        ShowHint(board, index, extra);
    } else if (const TutorialHintDef* hint = Hint(m_current);
               hint && hint->closeId != 0 && static_cast<int32_t>(hint->closeId) == id) {
        // If "Ok" is still awaited, the value closes the hint and the board's selection stays. If
        // it was pressed earlier, the chain stands in the long wait, and finishing that lets it go
        // on.
        if (m_closeWait && !m_closeWait->IsFinished()) m_closedByValue = true;
        if (m_closeWait) m_closeWait->SetFinished(true);
        if (m_longWait) m_longWait->SetFinished(true);
    }
}

void CBoardHelpStrategy::Lock(BoardPauseType type) {
    // An ended level takes no new hold from a hint; one it holds is still given back. A hint
    // holds the board and the clock, never the level's Menu.
    if (m_board && (m_board->GetLevelOver() == 0 || type == kPauseNone))
        m_board->HoldBoard(this, type, HoldScope::BoardOnly);
}

// The old hint is closed before the new one gathers its highlights and extras, since CloseHint
// would clear those as well. m_serial rises before the chains are built, so that their callbacks
// carry the new number.
void CBoardHelpStrategy::ShowHint(CMatchBoard& board, int32_t index, CellPair point) {
    const TutorialHintDef* given = Hint(index);
    if (!given || (!m_hintsEnabled && !given->always)) return;
    // An ended level waits for an idle board before its results: no hint may start now.
    if (board.GetLevelOver() != 0) return;
    CloseHint(false);
    // This can be another hint than the one asked for. Its movie, placement, pause and decorations
    // are used, while the close chain is still built from given.
    const int32_t current = PrepareSpecialHint(board, index, point);
    const TutorialHintDef& hint = *Hint(current);
    Instance_Movie* host = LiveMovie(m_host);
    const Handle_IMovie movieHandle = host ? host->CreateInstance(hint.name, hint.name) : Handle_IMovie();
    Instance_Movie* movie = LiveMovie(movieHandle);
    if (!movie) {
        // Nothing to click: the board would wait under the hint's pause for ever.
        StopHighlights();
        Lock(kPauseNone);
        return;
    }
    m_current = current;
    const uint32_t serial = ++m_serial;
    m_hintMovie = movieHandle;
    movie->MoveToFront();
    PlaceHint(board, *movie, hint, point);
    // The next steps depend on each other: the show chain waits on the button found here, and the
    // close chain is attached to the wait which the show chain creates.
    PrepareOk(*movie);
    const THolder<CActionBase> start = MakeShowChain(movieHandle, hint, serial);
    AddDecorations(board, hint, movieHandle);
    AddCloseChain(movieHandle, *given, serial);
    StartShowing(board, hint, start);
    // When a marker has shown another hint, m_highlights belongs to that one and must not be
    // attached to this start.
    if (!RaiseMarkers(board, hint, serial)) return;
    for (const auto& h : m_highlights) start->AddNextAction(h);
}

void CBoardHelpStrategy::PlaceHint(CMatchBoard& board, Instance_Movie& movie, const TutorialHintDef& hint,
                                   CellPair point) {
    // Placement 0 is the middle of a 1024 by 768 screen, 1 the hint's own coordinates and 2 the
    // cell of the event. Other values leave the movie where it was created.
    if (hint.placement == 0) {
        movie.SetPosition(512.0f, 384.0f);
    } else if (hint.placement == 1) {
        movie.SetPosition(hint.x, hint.y);
    } else if (hint.placement == 2) {
        const float s = board.GetLevel() ? board.GetLevel()->spacing.columnSpacing : 0.0f;
        // The column spacing serves both axes: cell (3, 2) with a spacing of 50 gives (150, 100)
        // in the board movie. The way through global coordinates is needed because the hint has a
        // different parent.
        ZelvEngine::Vector2 p{static_cast<float>(point.x) * s, static_cast<float>(point.y) * s};
        if (Instance_Base* boardMovie = LiveInstance(board.GetBoardMovie())) boardMovie->LocalToGlobal(p);
        if (Instance_Movie* parent = movie.GetParent()) parent->GlobalToLocal(p);
        movie.SetPosition(p.x, p.y);
    }
}

void CBoardHelpStrategy::PrepareOk(Instance_Movie& movie) {
    m_okButton = movie.FindChildByPath(u"Ok");
    // Remembered for the end of the level, where only a real "Ok" is waited for. The empty
    // substitute gives the chain something to wait on.
    m_ownOk = LiveInstance(m_okButton) != nullptr;
    if (!m_ownOk) m_okButton = movie.CreateEmptyInstance(u"Ok");
    if (Instance_Movie* ok = LiveMovie(m_okButton)) ok->EnableInputWithChildren(true);
}

THolder<CActionBase> CBoardHelpStrategy::MakeShowChain(const Handle_IMovie& movie,
                                                       const TutorialHintDef& hint, uint32_t serial) {
    const THolder<CActionBase> start = CCallAction::Create([this] { Lock(kPauseResultsOpening); });
    m_closeWait = CWaitMouseAction::Create(m_okButton, CWaitMouseAction::kMouseDown);
    const BoardPauseType after = static_cast<BoardPauseType>(hint.pause);
    start->AddNextAction(THolder<CActionBase>(CAnimationWaitAction::Create(movie, u"show")))
        ->AddNextAction(CCallAction::Create([this, after, serial] {
            // A hint replaced during its "show" animation must not put its pause over that of its
            // successor.
            if (serial != m_serial) return;
            Lock(after);
            // The check box takes its state once it has started (its start clears it).
            SetUpCheckBox();
        }))
        ->AddNextAction(THolder<CActionBase>(m_closeWait));
    // Attached to start itself and not to the end of the chain, where it would wait for the press.
    start->AddNextAction(THolder<CActionBase>(CPlaySoundAction::Create(u"Tutorial_show")));
    return start;
}

void CBoardHelpStrategy::AddDecorations(CMatchBoard& board, const TutorialHintDef& hint,
                                        const Handle_IMovie& movie) {
    for (const HintStepDef& step : hint.steps) AddHintStep(board, step);
    // The hint and its decorations stand above whatever the board's effects create later.
    const Instance_Movie* host = LiveMovie(m_host);
    std::vector<Handle_IMovie> front{movie};
    // Only extras that are children of the host are put in front; a star inside the map panel
    // stays in its panel.
    for (const Handle_IMovie& extra : m_extras) {
        const Instance_Base* made = LiveInstance(extra);
        if (made && made->GetParent() == host) front.push_back(extra);
    }
    board.SetFrontMovies(std::move(front));
    for (const HintRectDef& r : hint.rectangles) {
        // Start and size become inclusive bounds: left column 2 with 3 columns allows 2 to 4. The
        // count tells CloseHint how many entries to take off the end again.
        board.AllowedCells.push_back({static_cast<int32_t>(r.leftColumn), static_cast<int32_t>(r.topRow),
                                      static_cast<int32_t>(r.leftColumn + r.columns) - 1,
                                      static_cast<int32_t>(r.topRow + r.rows) - 1});
        ++m_rectangles;
    }
}

// Needs the m_closeWait made by MakeShowChain. After it come clearing the selection, the "hide"
// animation, freeing the front, the optional long wait, giving back the board and finally
// CloseHint.
void CBoardHelpStrategy::AddCloseChain(const Handle_IMovie& movie, const TutorialHintDef& given,
                                       uint32_t serial) {
    m_closedByValue = false;
    // The press on "Ok" also reaches the board under it: the chip it selected there goes again.
    THolder<CActionBase> tail = m_closeWait->AddNextAction(CCallAction::Create([this, serial] {
        if (serial == m_serial && !m_closedByValue && m_board) m_board->SelectCell(CellHolder());
    }));
    tail = tail->AddNextAction(THolder<CActionBase>(CAnimationWaitAction::Create(movie, u"hide", true)));
    // Gone from the screen: nothing is kept in front of the board's effects any more.
    tail = tail->AddNextAction(CCallAction::Create([this, serial] {
        if (serial == m_serial) ReleaseScreen();
    }));
    m_longWait.Reset();
    // With a closing id, "Ok" only hides the movie: the hint stays current, and its hold on the
    // board lasts until the value arrives.
    if (given.closeId != 0) {
        m_longWait = THolder<CActionBase>(CWaitAction::Create(kLongWait));
        tail = tail->AddNextAction(m_longWait);
    }
    // A close chain acts only for its own hint: one that another hint has replaced ends quietly.
    tail->AddNextAction(CCallAction::Create([this, serial] {
        if (serial == m_serial) Lock(kPauseNone);
    }));
    // Comes after the hold is given back, because CloseHint may take a new one for the next hint,
    // which would otherwise be lost.
    tail->AddNextAction(CCallAction::Create([this, serial] {
        if (serial == m_serial) CloseHint(true);
    }));
}

void CBoardHelpStrategy::StartShowing(CMatchBoard& board, const TutorialHintDef& hint,
                                      const THolder<CActionBase>& start) {
    // Due, the hint holds the board from now on, also while its start waits behind the board's
    // other actions (the opening): no move slips in before it.
    Lock(kPauseLevelEnding);
    // The delay is put in front of the whole chain, so the sound and the animation wait too.
    if (hint.delay > 0.0f) {
        THolder<CActionBase> wait(CWaitAction::Create(hint.delay));
        wait->AddNextAction(start);
        board.AddAction(wait);
    } else {
        board.AddAction(start);
    }
}

bool CBoardHelpStrategy::RaiseMarkers(CMatchBoard& board, const TutorialHintDef& hint, uint32_t serial) {
    const std::vector<HintMarkerDef> markers = hint.markers;  // a marker may show another hint
    for (const HintMarkerDef& m : markers) {
        board.SetValue(static_cast<int32_t>(m.id), m.argument, m.value,
                       CellPair(static_cast<int32_t>(m.x), static_cast<int32_t>(m.y)));
        // A changed serial means that a marker's value has shown another hint; the remaining
        // markers are dropped.
        if (serial != m_serial) return false;
    }
    return true;
}

void CBoardHelpStrategy::SetUpCheckBox() {
    Instance_Movie* movie = LiveMovie(m_hintMovie);
    if (!movie) return;
    auto* box = ZelvEngine::instance_cast<ZelvEngine::CheckBox>(
        LiveInstance(movie->FindChildByPath(u"DonotshowButton")));
    if (!box) return;
    // The box means "do not show", the reverse of the flag. It is set before the listener is
    // attached, so this call is not taken for the player's click.
    box->SetChecked(!m_hintsEnabled);
    box->SetListener(this);
}

void CBoardHelpStrategy::ReleaseScreen() {
    if (m_board) m_board->SetFrontMovies({});
}

// The close chain passes true, so that a successor can follow; ShowHint passes false, since it
// brings the next hint itself. The clean-up up to the waits also runs when no hint is current.
void CBoardHelpStrategy::CloseHint(bool scheduleNext) {
    StopHighlights();
    ReleaseScreen();
    for (const Handle_IMovie& extra : m_extras) RemoveMovie(extra);
    m_extras.clear();
    if (m_closeWait) {
        // The "hide" step comes behind these waits, so a replaced hint can leave the screen only
        // once they are finished.
        m_closeWait->SetFinished(true);
        if (m_longWait) m_longWait->SetFinished(true);
        m_closeWait.Reset();
    }
    m_longWait.Reset();
    const TutorialHintDef* hint = Hint(m_current);
    if (!hint) {
        m_current = -1;
        return;
    }
    // Only what this hint added, and never below it: the farewell below closes no further.
    for (; m_rectangles > 0 && m_board && !m_board->AllowedCells.empty(); --m_rectangles)
        m_board->AllowedCells.pop_back();
    m_rectangles = 0;
    if (scheduleNext) {
        if (hint->next >= 0 && !Shown(hint->next)) m_pending = hint->next;
        // Takes precedence over the hint's own next. The 30 is a position in the hint list, so it
        // depends on the order of the game data.
        if (hint->name == u"tutorial30" && m_seenArgs.count(2)) m_pending = 30;
        // The next hint is due now: it holds the board until it shows on the next update.
        if (m_pending >= 0) Lock(kPauseLevelEnding);
    }
    const int32_t last = static_cast<int32_t>(GetGameData().hints.size()) - 1;
    const int32_t closed = m_current;
    // Cleared first: the farewell's own show closes nothing further.
    m_current = -1;
    // The last hint of the list is the farewell after hints are switched off; comparing with last
    // keeps it from following itself.
    if (m_switchedOff && closed != last && m_board) {
        RecordShown(last);
        m_switchedOff = false;
        // ShowHint refuses ordinary hints while the flag is off, so it is raised for this one
        // call.
        m_hintsEnabled = true;
        ShowHint(*m_board, last, CellPair());
        m_hintsEnabled = false;
    }
}

// Adds the highlights that certain hints need, chosen by name, and returns the index of the hint
// to show. The index must be valid, which ShowHint checks beforehand.
int32_t CBoardHelpStrategy::PrepareSpecialHint(CMatchBoard& board, int32_t index, CellPair point) {
    StopHighlights();
    const TutorialHintDef* hint = Hint(index);
    const WString& name = hint->name;
    Instance_Movie* host = LiveMovie(m_host);
    if (name == u"tutorial8" || name == u"tutorial9" || name == u"tutorial15") {
        std::vector<Handle_IMovie> targets;
        for (const auto& piece : board.GetObjectsWithAttribute(kAttrMapPiece)) {
            Instance_Base* movie = LiveInstance(piece->movie);
            if (!movie) continue;
            ZelvEngine::Vector2 p{0.0f, 0.0f};
            // The piece's own origin decides: only pieces whose origin lies within the board's
            // screen area get stars.
            movie->LocalToGlobal(p);
            if (p.x >= CMatchBoard::kBoardLeft && p.x <= CMatchBoard::kBoardRight &&
                p.y >= CMatchBoard::kBoardTop && p.y <= CMatchBoard::kBoardBottom)
                targets.push_back(piece->movie);
        }
        // The stars stand in the level screen, under the hint that points at them.
        m_highlights.push_back(THolder<CActionBase>(
            CHightLightAnim::Create(targets, -1.0f, CHightLightAnim::kStars, m_host, kStarFile)));
        // From column 11 on, the variant "tutorial9b" is shown instead, as long as it is still
        // unseen.
        if (name == u"tutorial9" && point.x > 10) {
            const auto b = m_defaultHints.find(u"tutorial9b");
            if (b != m_defaultHints.end()) {
                const int32_t other = b->second;
                RecordShown(other);
                m_defaultHints.erase(b);
                return other;
            }
        }
    } else if (name == u"tutorial14" || name == u"tutorial30" || name == u"tutorial29") {
        std::vector<Handle_IMovie> targets;
        if (name == u"tutorial29") {
            for (const auto& lock : board.GetObjectsWithAttribute(kAttrLock)) {
                if (LiveInstance(lock->movie)) targets.push_back(lock->movie);
            }
        } else {
            for (const CellHolder& cell : board.GetCells()) {
                const CTileBase* floor = cell->FloorTile();
                if (floor && floor->definition && floor->definition->movieName == u"sand_stone")
                    targets.push_back(floor->movie);
            }
        }
        m_highlights.push_back(THolder<CActionBase>(
            CHightLightAnim::Create(targets, -1.0f, CHightLightAnim::kTint, m_host, kStarFile)));
    } else if (name == u"tutorial31") {
        const Handle_IMovie icon =
            host ? host->FindChildByPath(CPowerUpIcon::GetLastAnimName()) : Handle_IMovie();
        THolder<CActionBase> glow(
            CHightLightAnim::Create({icon}, -1.0f, CHightLightAnim::kTint, Handle_IMovie(), kStarFile));
        // Kept apart from m_highlights, so the glow outlives its hint. It ends with the level or
        // with this strategy.
        m_standalone.push_back(glow);
        board.StartAction(glow);
    } else if (name == u"tutorial38" && host) {
        Instance_Movie* map = LiveMovie(host->FindChildByPath(u"BottomPanel.Map"));
        auto* star = map ? ZelvEngine::instance_cast<CFGParticle>(
                               LiveInstance(map->CreateEmptyInstanceOfClass(u"HiLight", "CFGParticle")))
                         : nullptr;
        if (star) {
            star->Load(u"effects\\map.fgp");
            star->SetTexture(CHightLightAnim::kStarTexture);
            star->GetSystem().emitterX = 0.0f;
            star->GetSystem().emitterY = 0.0f;
            star->SetPosition(-40.0f, -55.0f);
            // Listed as an extra so that CloseHint removes it with the hint.
            m_extras.push_back(star->GetHandle());
        }
    }
    return index;
}

void CBoardHelpStrategy::AddHintStep(CMatchBoard&, const HintStepDef& step) {
    Instance_Movie* host = LiveMovie(m_host);
    if (!host) return;
    Instance_Base* made = nullptr;
    if (step.kind == 1) {
        auto* particle = ZelvEngine::instance_cast<CFGParticle>(
            LiveInstance(host->CreateEmptyInstanceOfClass(MakeAnimName(), "CFGParticle")));
        if (particle) {
            particle->Load(step.name);
            particle->SetTexture(CHightLightAnim::kStarTexture);
            made = particle;
        }
    } else if (step.kind == 2) {
        const Handle_IMovie instance = host->CreateInstance(step.name, MakeAnimName());
        made = LiveInstance(instance);
        // A scaleX of -1 keeps the movie's own scale, and scaleY is then ignored.
        if (made && step.scaleX != -1.0f) made->SetScale(step.scaleX, step.scaleY);
        if (made && step.highlightFlags != 0) {
            // Only collected here; ShowHint attaches it to the hint's start once the markers have
            // been raised.
            m_highlights.push_back(THolder<CActionBase>(CHightLightAnim::Create(
                {instance}, -1.0f, static_cast<int32_t>(step.highlightFlags), Handle_IMovie(), kStarFile)));
        }
    }
    if (!made) return;
    made->SetPosition(step.x, step.y);
    m_extras.push_back(made->GetHandle());
}

void CBoardHelpStrategy::HighlightFloorTiles(CMatchBoard& board) {
    std::vector<Handle_IMovie> targets;
    for (const CellHolder& cell : board.GetCells()) {
        const CTileBase* floor = cell->FloorTile();
        // Takes the floor tiles of visible cells that still have strength left.
        if (cell->visible && floor && floor->strength > 0.0f && LiveInstance(floor->movie))
            targets.push_back(floor->movie);
    }
    const float limit = board.GetLevel() ? board.GetLevel()->timeLimit : 0.0f;
    // The call comes just after 60 seconds, so limit - 70 more seconds reach to 10 before the end:
    // a limit of 180 gives 110, up to about 170.
    THolder<CActionBase> glow(
        CHightLightAnim::Create(targets, limit - 70.0f, CHightLightAnim::kTint, Handle_IMovie(), kStarFile));
    m_standalone.push_back(glow);
    board.StartAction(glow);
}

void CBoardHelpStrategy::StopHighlights() {
    // The board or a chain may hold these actions too, so dropping the references alone would not
    // stop them.
    for (const auto& h : m_highlights) h->SetFinished(true);
    m_highlights.clear();
}

void CBoardHelpStrategy::OnCheckBoxChanged(ZelvEngine::CheckBox* checkBox) {
    if (!checkBox) return;
    // The choice goes into the profile at once, but the hint on screen stays until it is closed.
    // m_switchedOff then brings the farewell; clearing the box before that cancels it.
    m_hintsEnabled = !checkBox->IsChecked();
    GetCurrentProfile().hintsEnabled = m_hintsEnabled;
    m_switchedOff = !m_hintsEnabled;
}
