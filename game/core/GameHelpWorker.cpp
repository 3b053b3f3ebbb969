/*
 * Runs each tutorial hint as a queue of steps on the screen's action worker. PrepareHints picks
 * the hints a screen may show, ShowHint or ShowPendingHint hands one to DisplayHint, and that
 * creates the movie and queues the pause, the delay, the animations and the wait for a click. The
 * queued FinishHint then chooses between the next hint of the chain, a farewell hint and the end.
 * m_current marks the hint in progress and m_pending the one to follow, while the profile
 * remembers which were shown.
 */
#include "game/core/GameHelpWorker.h"

#include "engine/scene/InstanceMovie.h"
#include "engine/ui/Button.h"
#include "game/core/Action.h"
#include "game/core/GameData.h"
#include "game/core/GameServices.h"
#include "game/core/SceneActions.h"
#include "game/core/Settings.h"
#include "game/core/StandardActions.h"

#include <algorithm>

using ZelvEngine::Handle_IMovie;
using ZelvEngine::Instance_Movie;
using ZelvEngine::WString;

namespace {

CGameHelpWorker* g_worker = nullptr;

constexpr char16_t kOkButton[] = u"Ok";
constexpr char16_t kDontShowBox[] = u"DonotshowButton";

// The argument is stored when the action is queued and used when the step runs, possibly seconds
// later. Movies are passed as handles for that reason: the step resolves the handle again and
// copes with a movie that has gone.
template <class T>
QZ::THolder<CActionBase> Call(CGameHelpWorker* worker, void (CGameHelpWorker::*method)(T), T value) {
    auto action = CExecuteAction1<T>::Create(std::move(value), QZ::MakeMethodDelegate1(worker, method));
    return QZ::THolder<CActionBase>(action);
}

void RecordShown(int32_t index) { GetCurrentProfile().shownHints.push_back(static_cast<uint32_t>(index)); }

}  // namespace

CGameHelpWorker::CGameHelpWorker() { g_worker = this; }

CGameHelpWorker::~CGameHelpWorker() {
    // Another worker may have registered since, and its pointer must stay.
    if (g_worker == this) g_worker = nullptr;
}

CGameHelpWorker* CGameHelpWorker::Get() { return g_worker; }

const TutorialHintDef* CGameHelpWorker::Hint(int32_t index) const { return GetGameData().GetHint(index); }

int32_t CGameHelpWorker::NextOf(const TutorialHintDef& hint) const {
    return Hint(hint.next) ? hint.next : -1;
}

void CGameHelpWorker::PrepareHints(const Handle_IMovie& screenMovie) {
    // Listeners that the previous screen left on the event are dropped too, so they are not called
    // for this screen's hints.
    m_hintShown.Clear();
    m_pending = -1;
    m_current = -1;
    m_pausable = nullptr;
    m_worker = nullptr;
    m_screen = screenMovie;
    m_menuHints.clear();
    const PlayerProfile& profile = GetCurrentProfile();
    m_hintsEnabled = profile.hintsEnabled;
    const std::vector<TutorialHintDef>& hints = GetGameData().hints;
    for (size_t i = 0; i < hints.size(); ++i) {
        const TutorialHintDef& h = hints[i];
        const bool shown =
            std::find(profile.shownHints.begin(), profile.shownHints.end(), i) != profile.shownHints.end();
        // "always" overrides the player's switch but not the record of shown hints. Of two entries
        // with the same name the later index stays in the map.
        if (h.enabled && h.group == kMenuGroup && (m_hintsEnabled || h.always) && !shown)
            m_menuHints[h.name] = static_cast<int32_t>(i);
    }
}

void CGameHelpWorker::ReleaseScreen(IPausable* pausable, CActionWorker* worker) {
    // The comparison matters when screens overlap: an old screen that goes after a new one has
    // attached must not cut the new one off.
    if (pausable && m_pausable == pausable) m_pausable = nullptr;
    if (worker && m_worker == worker) m_worker = nullptr;
}

void CGameHelpWorker::Reset() {
    m_hintShown.Clear();
    m_pausable = nullptr;
    m_worker = nullptr;
    m_menuHints.clear();
    m_screen = m_hintMovie = m_okButton = Handle_IMovie();
    m_current = m_pending = -1;
    m_closeWait = QZ::THolder<CWaitMouseAction>();
}

Handle_IMovie CGameHelpWorker::ShowHint(const WString& name, float delay, const WString& sound) {
    // One hint runs at a time. A request made meanwhile is refused, not queued, and its hint stays
    // collected.
    if (m_current >= 0) return {};
    auto it = m_menuHints.find(name);
    if (it == m_menuHints.end()) return {};
    const int32_t index = it->second;
    const TutorialHintDef* hint = Hint(index);
    if (!hint || (!m_hintsEnabled && !hint->always)) return {};
    // Kept for OnHintAppeared, which runs after the delay. Later hints of the same chain play this
    // sound as well.
    m_sound = sound;
    Handle_IMovie shown = DisplayHint(index, delay);
    // A hint that could not come up stays available and unrecorded.
    if (shown.IsValid() && !hint->repeatable) {
        RecordShown(index);
        m_menuHints.erase(name);
    }
    return shown;
}

void CGameHelpWorker::ShowPendingHint() {
    const int32_t index = m_pending;
    if (index < 0) return;
    RecordShown(index);
    // Must be cleared before the release below, because SetScreenPause ignores 0 while a hint is
    // pending.
    m_pending = -1;
    // The screen was kept paused for this hint: without it the chain ends here.
    if (!DisplayHint(index, 0.0f).IsValid()) SetScreenPause(0);
}

Handle_IMovie CGameHelpWorker::DisplayHint(int32_t index, float delay) {
    const TutorialHintDef* hint = Hint(index);
    Instance_Movie* screen = m_screen.GetMovie();
    if (!hint || !screen || !m_worker) return {};
    Handle_IMovie movieHandle = screen->CreateInstance(hint->name, hint->name);
    Instance_Movie* movie = movieHandle.GetMovie();
    // No movie, nothing to wait for: the screen must not be paused for a hint nobody sees.
    if (!movie) return {};
    m_current = index;
    m_hintMovie = movieHandle;
    // Placement 0 uses the fixed point (512, 384), 1 the hint's own x and y; with other values the
    // movie stays where it was created.
    if (hint->placement == 0) movie->SetPosition(512.0f, 384.0f);
    if (hint->placement == 1) movie->SetPosition(hint->x, hint->y);

    // A hint without an "Ok" child gets an empty one, so that the mouse wait has a movie to refer
    // to.
    Handle_IMovie ok = movie->HasChild(kOkButton) ? movie->FindChild(kOkButton)->GetHandle()
                                                  : movie->CreateEmptyInstance(kOkButton);
    m_okButton = ok;
    m_boxChecked = !m_hintsEnabled;
    if (auto* box = ZelvEngine::instance_cast<ZelvEngine::CheckBox>(movie->FindChild(kDontShowBox))) {
        box->SetChecked(m_boxChecked);
        box->SetListener(this);
    }
    if (Instance_Movie* okMovie = ok.GetMovie()) okMovie->EnableInputWithChildren(true);

    // A positive delay from the caller wins. With 1.5 in the table, a caller's 0 waits 1.5 and a
    // caller's 2 waits 2.
    const float wait = delay > 0.0f ? delay : hint->delay;
    m_worker->AddAction(Call<uint32_t>(this, &CGameHelpWorker::SetScreenPause, hint->pause));
    if (wait > 0.0f) m_worker->AddAction(CWaitAction::Create(wait));
    m_worker->AddAction(Call<Handle_IMovie>(this, &CGameHelpWorker::BringHintToFront, movieHandle));
    m_worker->AddAction(Call<Handle_IMovie>(this, &CGameHelpWorker::OnHintAppeared, movieHandle));
    m_worker->AddAction(CAnimationWaitAction::Create(movieHandle, u"show"));
    m_worker->AddAction(Call<Handle_IMovie>(this, &CGameHelpWorker::ApplyDontShowBox, movieHandle));
    // Held in a member so that OnHintDone can end the wait without a click.
    m_closeWait = CWaitMouseAction::Create(ok, CWaitMouseAction::kMouseDown);
    m_worker->AddAction(m_closeWait);
    m_worker->AddAction(CAnimationWaitAction::Create(movieHandle, u"hide", true));
    // Has to be queued ahead of the final SetScreenPause(0): it sets m_pending, and with a hint
    // pending that call leaves the screen paused.
    m_worker->AddAction(Call<WString>(this, &CGameHelpWorker::FinishHint, hint->name));
    m_worker->AddAction(Call<uint32_t>(this, &CGameHelpWorker::SetScreenPause, 0u));
    return movieHandle;
}

void CGameHelpWorker::SetScreenPause(uint32_t value) {
    if (!m_pausable) return;
    if (value == 0 && m_pending >= 0) return;
    m_pausable->Pause(value);
}

void CGameHelpWorker::BringHintToFront(Handle_IMovie hint) {
    if (ZelvEngine::Instance_Base* movie = hint.Get()) movie->MoveToFront();
}

void CGameHelpWorker::ApplyDontShowBox(Handle_IMovie hint) {
    // The box clears itself when it starts, after the hint movie was made: set it again once
    // "show" has played, when it has surely started.
    if (Instance_Movie* movie = hint.GetMovie()) {
        if (auto* box = ZelvEngine::instance_cast<ZelvEngine::CheckBox>(movie->FindChild(kDontShowBox)))
            box->SetChecked(m_boxChecked);
    }
}

void CGameHelpWorker::OnHintAppeared(Handle_IMovie hint) {
    ApplyDontShowBox(hint);
    m_hintShown.Fire(hint);
    PlaySoundEffect(m_sound, false);
}

void CGameHelpWorker::FinishHint(WString name) {
    const TutorialHintDef* current = Hint(m_current);
    // After OnHintDone the queued step still arrives. The name check keeps it from ending a
    // different hint that has become current by then.
    if (!current || current->name != name) return;
    m_pending = NextOf(*current);
    // With hints switched off, the chain goes on only into a hint marked "always".
    if (m_pending >= 0 && !m_hintsEnabled && !Hint(m_pending)->always) m_pending = -1;
    const int32_t last = static_cast<int32_t>(GetGameData().hints.size()) - 1;
    if (m_hintsEnabled || m_current == last) {
        m_current = -1;
        return;
    }
    // Hints are off: the farewell hint (the table's last) shows once.
    const std::vector<uint32_t>& shown = GetCurrentProfile().shownHints;
    m_current = -1;
    if (std::find(shown.begin(), shown.end(), static_cast<uint32_t>(last)) != shown.end()) return;
    RecordShown(last);
    // DisplayHint derives the box state from this flag. Raising it for the one call brings the
    // farewell up with its box unticked, and the player's choice is restored right after.
    m_hintsEnabled = true;
    DisplayHint(last, 0.0f);
    m_hintsEnabled = false;
}

bool CGameHelpWorker::OnHintDone() {
    if (m_closeWait) {
        // Lets the queue move on to the "hide" animation, while the FinishHint call below takes
        // effect at once instead of after it.
        m_closeWait->SetFinished(true);
        m_closeWait = QZ::THolder<CWaitMouseAction>();
    }
    const TutorialHintDef* current = Hint(m_current);
    if (!current) return false;
    FinishHint(current->name);
    return true;
}

WString CGameHelpWorker::GetCurrentHintName() const {
    const TutorialHintDef* current = Hint(m_current);
    return current ? current->name : WString();
}

void CGameHelpWorker::OnCheckBoxChanged(ZelvEngine::CheckBox* checkBox) {
    if (!checkBox) return;
    // A ticked box means no hints. The profile learns of it at once, but the farewell is
    // considered only when the current hint finishes.
    m_hintsEnabled = !checkBox->IsChecked();
    GetCurrentProfile().hintsEnabled = m_hintsEnabled;
}
