/*
 * Holds at most one journal sheet and routes button clicks, mouse presses, the debug key and time
 * steps to it. OpenPage swaps sheets: it starts the curl on the old page, destroys that page, then
 * makes the new sheet through its kind's factory. It can run before OnStart has found the buttons,
 * so OnStart looks up the current tab again and reapplies a stored pause. Timed work runs on
 * m_worker, which is also lent to the hint worker and is stepped after the sheet in Update. A
 * turn's effect and page copy live until Update sees the turn's time run out.
 */
#include "game/screens/JournalScreen.h"

#include "engine/scene/TextInstance.h"
#include "engine/ui/UserInterface.h"
#include "game/board/BoardObjects.h"
#include "game/controls/ButtonControl.h"
#include "game/core/FlyAction.h"
#include "game/core/GameData.h"
#include "game/core/GameHelpWorker.h"
#include "game/core/GameServices.h"
#include "game/core/Settings.h"
#include "game/effects/PageEffect.h"
#include "game/effects/SplineStrategy.h"
#include "game/screens/IslandScreen.h"
#include "game/screens/ScreenSupport.h"

#include <string>

using namespace ZelvEngine;

GAME_DEFINE_CLASS(JournalScreen, Screen)

namespace {

// Waits until a sheet's own worker runs nothing; holds the sheet, so a page turned meanwhile
// leaves no worker behind that the wait would read.
class CSheetIdleWaitAction : public CActionBase {
public:
    explicit CSheetIdleWaitAction(QZ::THolder<CBaseSheet> sheet) : m_sheet(std::move(sheet)) {}
    void Update(float /*elapsed*/) override {
        CActionWorker* worker = m_sheet ? m_sheet->GetWorker() : nullptr;
        // A sheet without a worker counts as idle, so the wait ends at its first update instead of
        // blocking the queue.
        if (!worker || worker->IsIdle()) SetFinished(true);
    }
    void Stop() override { m_sheet = {}; }

private:
    QZ::THolder<CBaseSheet> m_sheet;
};

WString Numbered(const char16_t* base, int32_t n) { return base + NarrowToWide(std::to_string(n)); }

// Slots count from 1: slot 3 reads the path "Photo3.text.text". The result can be null, and the
// callers test for it.
Instance_Text* CaptionOf(Instance_Movie& page, int32_t slot) {
    return instance_cast<Instance_Text>(page.FindChildByPath(Numbered(u"Photo", slot) + u".text.text").Get());
}

}  // namespace

// One counter serves every journal of the run, because the static outlives the screen.
uint32_t& JournalScreen::PageTurnCounter() {
    static uint32_t counter = 0;
    return counter;
}

JournalScreen::JournalScreen() { SaveSettingsFile(); }

JournalScreen::~JournalScreen() {
    if (m_sheet) {
        m_sheet->DestroyPage();
        m_sheet = {};
    }
    m_savedCaptions.clear();
    m_panelSlide = {};
    // OpenPage gave the hint worker this screen and the address of m_worker. Both end with this
    // destructor, so the hint worker has to let go of them while they still exist.
    if (CGameHelpWorker* hints = CGameHelpWorker::Get()) hints->ReleaseScreen(this, &m_worker);
    m_worker.StopAll();
}

void JournalScreen::Init(const WString& name) {
    Screen::Init(name);
    // Lets the next OnStart run its one-time setup again.
    m_started = false;
}

CPageEffect* JournalScreen::GetPageEffect() const { return instance_cast<CPageEffect>(m_pageEffect.Get()); }

// Null stands for a kind without a tab, and also for a tab whose button OnStart has not found yet.
CButtonControl* JournalScreen::TabOf(JournalPageType type) const {
    switch (type) {
    case kJournalWildlifePage: return m_wildlifeButton;
    case kJournalPuzzlePage: return m_islandButton;
    case kJournalArtefactPage: return m_artefactButton;
    default: return nullptr;
    }
}

// Puts the open page's tab in front of the page and disables it. OpenPage undoes both when the
// sheet is replaced.
void JournalScreen::RaiseCurrentTab() {
    if (!m_currentTab) return;
    if (Instance_Base* place = FindChild(u"PagePlace")) m_currentTab->MoveInFrontOf(place->GetHandle());
    m_currentTab->SetEnabled(false);
}

// Serves two movies: the journal itself, and the page copy, for which KeepPageCopy names this
// screen as event handler. Starts of other movies are ignored.
void JournalScreen::OnStart(const Handle_IMovie& movie) {
    if (movie.Get() == this) {
        // A repeated start must not register the global handler or launch the ladybird a second
        // time.
        if (m_started) return;
        m_started = true;
        CreateBackground(false);
        SetScreenPosition(0, 0);
        StartLadybirdFlight();
        if (UserInterface* ui = UserInterface::Instance()) ui->AddGlobalHandler(GetHandle());
        m_islandButton = FindChildAs<CButtonControl>(*this, u"IslandButton");
        m_doneButton = FindChildAs<CButtonControl>(*this, u"DoneButton");
        m_wildlifeButton = FindChildAs<CButtonControl>(*this, u"WildLifeButton");
        m_artefactButton = FindChildAs<CButtonControl>(*this, u"ArtefactButton");
        m_solveButton = FindChildAs<CButtonControl>(*this, u"SolveButton");
        if (m_sheet) {
            // A sheet opened before this point got no tab, since the button pointers were still
            // null then. The lookup is repeated now that they are set.
            m_currentTab = TabOf(m_sheet->GetKind());
            if (m_sheet->GetKind() == kJournalWildlifePage &&
                CountPhotographedAnimals(m_sheet->GetPageIndex()) == 1) {
                // The wait is added before the hint is requested, because the hint worker shares
                // m_worker: the sheet's own actions are to finish first.
                if (m_sheet->GetWorker())
                    m_worker.AddAction(QZ::THolder<CActionBase>(new CSheetIdleWaitAction(m_sheet)));
                if (CGameHelpWorker* hints = CGameHelpWorker::Get())
                    hints->ShowHint(u"tutorial23", 0.0f, u"Tutorial_show");
            }
            RaiseCurrentTab();
        }
        // A Pause that arrived while there was no current tab only stored its flags; now they can
        // take effect on the buttons.
        if (m_pauseFlags != 0) Pause(m_pauseFlags);
        return;
    }
    Instance_Movie* copy = LiveMovie(m_pageCopy);
    if (!copy || movie.Get() != copy) return;
    if (auto* prev = FindChildAs<Component>(*copy, u"PrevButton")) prev->SetEnabled(false);
    if (copy->GetDefinitionName() != u"IslandPicturesPage") return;
    // Slot i takes entry i - 1, so "Photo1" gets the first saved caption. The second bound covers
    // a list shorter than five, such as an empty one.
    for (int32_t i = 1; i <= 5 && i <= static_cast<int32_t>(m_savedCaptions.size()); ++i) {
        if (Instance_Text* text = CaptionOf(*copy, i)) {
            text->SetText(WString());
            text->SetText(m_savedCaptions[static_cast<size_t>(i - 1)]);
        }
    }
}

// Replaces the open sheet in a fixed order: the turn effect takes the old page, the old tab drops
// back, the old page is destroyed, and only then is the new sheet made. With force, a page of the
// same kind is rebuilt, which the debug key uses to show changed progress.
void JournalScreen::OpenPage(JournalPageType type, int32_t id, bool force) {
    SheetFactory make = GetSheetFactory(type);
    if (m_sheet) {
        if (m_sheet->GetKind() == type && !force) return;
        // A kind of page this game has no sheet for keeps the open one.
        if (!make && type >= kJournalWildlifePage && type <= kJournalArtefactPage) return;
        // Has to come before DestroyPage, since the effect is given the open sheet's page and is
        // created in its page place.
        StartPageTurn(false);
        if (m_currentTab) {
            if (Instance_Base* place = FindChild(u"PagePlace")) m_currentTab->MoveBehind(place->GetHandle());
            m_currentTab->SetEnabled(true);
        }
        // A forced rebuild skips the slide, as the puzzle kind may be staying open.
        if (m_sheet->GetKind() == kJournalPuzzlePage && !force) {
            if (Instance_Base* panel = FindChildByPath(u"PlacePanel.PazzlePanel").Get()) {
                const QZ::TPoint<float> from{panel->GetX(), panel->GetY()};
                // The panel travels by its own height: at y 480 and 120 high it ends at y 600,
                // after 0.2 s.
                const QZ::TPoint<float> to{from.x, from.y + panel->GetHeight()};
                m_panelSlide = Hold(CFlyAction::Create(
                    panel->GetHandle(), 0.2f,
                    QZ::THolder<PointStrategy>(DoLineStrategy<QZ::TPoint<float>>::Create(from, to)),
                    QZ::THolder<PointStrategy>(DoNothingStrategy<QZ::TPoint<float>>::Create()),
                    QZ::THolder<FloatStrategy>(DoNothingStrategy<float>::Create()),
                    QZ::THolder<FloatStrategy>(DoNothingStrategy<float>::Create())));
                m_worker.StartAction(m_panelSlide);
            }
        }
        m_sheet->DestroyPage();
        m_sheet = {};
    } else if (CGameHelpWorker* hints = CGameHelpWorker::Get(); hints && !m_hintsPrepared) {
        // Once per journal: a request for a page the game lacks leaves no sheet behind.
        m_hintsPrepared = true;
        hints->PrepareHints(GetHandle());
        hints->SetPausable(this);
        hints->SetActionWorker(&m_worker);
        hints->HintShownEvent().Clear();
        hints->HintShownEvent().Add(QZ::MakeMethodDelegate1(this, &JournalScreen::OnHintShown));
    }
    // Without a new sheet there is no current tab either, and Pause then does no more than store
    // its word.
    m_currentTab = nullptr;
    if (make) {
        m_sheet = make(GetHandle());
        if (m_sheet) {
            m_sheet->CreatePage(id);
            m_currentTab = TabOf(type);
        }
    }
    if (m_currentTab && m_sheet) RaiseCurrentTab();
}

void JournalScreen::OnButtonClick(Button* button) {
    if (!button) return;
    // While the puzzle sheet refuses to be left, every button except SolveButton is swallowed
    // here, the tabs and DoneButton included.
    if (m_sheet && m_sheet->GetKind() == kJournalPuzzlePage && button != m_solveButton &&
        !m_sheet->CanLeave())
        return;
    if (button == m_doneButton) {
        LeaveJournal();
    } else if (button == m_islandButton) {
        OpenPage(kJournalPuzzlePage, 0, false);
    } else if (button == m_wildlifeButton) {
        OpenPage(kJournalWildlifePage, 0, false);
    } else if (button == m_artefactButton) {
        OpenPage(kJournalArtefactPage, 0, false);
    } else if (m_sheet) {
        // The local holder keeps the sheet alive through the call, even if its handler leads back
        // to OpenPage, which clears m_sheet.
        QZ::THolder<CBaseSheet> sheet = m_sheet;
        sheet->OnButtonClick(button);
    }
}

void JournalScreen::LeaveJournal() { FadeChanger::StartScreenChange(GetName(), u"IslandScreen", this); }

void JournalScreen::OnMouseDown(const Handle_IMovie& movie, int32_t button) {
    Screen::OnMouseDown(movie, button);
    // Tests for equality, not for any pause: under another non-zero word the press still reaches
    // the sheet.
    if (!m_sheet || m_pauseFlags == IPausable::kFadePause) return;
    QZ::THolder<CBaseSheet> sheet = m_sheet;
    sheet->OnMouseDown(movie, button);
}

void JournalScreen::OnKeyDown(const Handle_IMovie& movie, uint32_t key) {
    Screen::OnKeyDown(movie, key);
    if (!DebugModeEnabled || key != kDebugKey || !m_sheet) return;
    const int32_t id = m_sheet->GetPageIndex();
    if (m_sheet->GetKind() == kJournalPuzzlePage) {
        if (HabitatPuzzleDef* puzzle = GetHabitatPuzzle(id)) {
            // A placed piece counts only once it is found as well.
            for (PuzzlePieceDef& piece : puzzle->pieces) piece.found = piece.placed = true;
        }
        // Forced, because the kind is already open and an ordinary request would return without
        // showing the new state.
        OpenPage(kJournalPuzzlePage, id, true);
    } else if (m_sheet->GetKind() == kJournalArtefactPage) {
        CActionWorker* worker = m_sheet->GetWorker();
        // Progress is left alone while the sheet's actions are still running.
        if (worker && !worker->IsIdle()) return;
        PlayerProfile& p = GetCurrentProfile();
        // Marks start at 0. Setting them all as new makes the rebuilt page play the arrivals again
        // instead of showing the pieces as already placed.
        for (uint32_t mark = 0; mark < kArtefactCount; ++mark) p.progressGroups[1].insert(mark);
        p.artefactsFound = kArtefactCount;
        OpenPage(kJournalArtefactPage, id, true);
    }
}

// The new word replaces the old one and is not merged with it: 0x40 after 0xEF leaves 0x40, and a
// single Pause(0) ends the pause whoever began it.
void JournalScreen::Pause(uint32_t flags) {
    m_pauseFlags = flags;
    if (!m_currentTab) return;
    if (m_sheet) m_sheet->SetLocked(flags != 0);
    for (CButtonControl* b : {m_wildlifeButton, m_artefactButton, m_islandButton, m_doneButton}) {
        if (!b) continue;
        b->SetEnabled(flags == 0);
        // A tab's disabled look is the open page's: a tab the pause holds keeps its resting look.
        if (flags != 0 && b != m_doneButton && b != m_currentTab) {
            b->SetFrame(0);
            b->SetPlaying(false);
        }
    }
    // The loop above enables all four buttons at 0, so the open page's tab has to be disabled
    // again.
    m_currentTab->SetEnabled(false);
}

void JournalScreen::StartPageTurn(bool backward) {
    PlaySoundEffect(u"Entering Journal", false);
    m_turnDirection = backward ? -1.0f : 1.0f;
    // At most one curl runs; a turn begun during another one drops the first at once.
    if (Instance_Base* running = m_pageEffect.Get()) running->RemoveFromParent(true);
    m_pageEffect = Handle_IMovie();
    if (!m_sheet) return;
    Instance_Movie* place = LiveMovie(m_sheet->GetPagePlace());
    if (!place) return;
    // The counter moves on after use, giving "anim0", "anim1" and so on, so no two effects share a
    // name.
    const WString name = Numbered(u"anim", static_cast<int32_t>(PageTurnCounter()++));
    m_pageEffect = place->CreateEmptyInstanceOfClass(name, "CPageEffect");
    if (CPageEffect* effect = GetPageEffect()) effect->SetPage(m_sheet->GetPage());
    m_turnElapsed = 0.0f;
}

// Must be called while the old page still exists, because the copy is cloned from it. An earlier
// copy is removed first, and without an open page none is made.
void JournalScreen::KeepPageCopy() {
    if (Instance_Base* old = m_pageCopy.Get()) old->RemoveFromParent(true);
    m_pageCopy = Handle_IMovie();
    if (!m_sheet) return;
    Instance_Movie* place = LiveMovie(m_sheet->GetPagePlace());
    Instance_Movie* page = LiveMovie(m_sheet->GetPage());
    if (!place || !page) return;
    m_pageCopy = place->CreateCloneInstance(page->GetHandle(), MakeAnimName());
    // Brings the copy's start to OnStart, which disables its PrevButton and writes the saved
    // captions back.
    if (Instance_Movie* copy = LiveMovie(m_pageCopy)) copy->SetEventHandler(this);
    if (page->GetDefinitionName() != u"IslandPicturesPage") return;
    m_savedCaptions.clear();
    for (int32_t i = 1; i <= 5; ++i) {
        Instance_Text* text = CaptionOf(*page, i);
        // A missing caption is stored as an empty string, so that later entries keep their slot.
        m_savedCaptions.push_back(text ? text->GetText() : WString());
    }
}

void JournalScreen::GoToWildlife(int32_t habitat) {
    // Paused before the fade starts, so the tabs and DoneButton cannot begin another change
    // meanwhile.
    Pause(IPausable::kFadePause);
    WildlifeHabitat = habitat;
    FadeChanger::StartScreenChange(GetName(), u"WildLifeScreen", this);
}

void JournalScreen::OnHintShown(Handle_IMovie hint) {
    Instance_Base* shown = hint.Get();
    // The hint comes up while its own sequence is still being queued: the way to the photo
    // screen is queued behind it from the next update, so it runs once the hint is closed.
    if (shown && shown->GetName() == u"tutorial23") m_wildlifeAfterHint = true;
}

void JournalScreen::StartLadybirdFlight() {
    if (!FindChild(u"ladybird")) CreateInstance(u"sonechko", u"ladybird");
    Instance_Base* ladybird = FindChild(u"ladybird");
    m_ladybird = ladybird ? ladybird->GetHandle() : Handle_IMovie();
    const PathDef* path = GetGameData().FindPath("ladybird_1");
    // Without its path the ladybird stays where the content put it.
    if (!ladybird || !path) return;
    QZ::THolder<CActionBase> flight =
        Hold(CAnimalFlyAction::Create(m_ladybird, 120.0f, *path, {0.0f, 0.0f}, {1.0f, 0.0f}));
    // The flight ends by calling this method again, which finds the same ladybird by name and
    // sends it off once more. The loop lasts until the worker is stopped.
    flight->AddNextAction(Call(this, &JournalScreen::StartLadybirdFlight));
    m_worker.StartAction(flight);
}

void JournalScreen::OnShow() { PlaySoundIfIdle(u"Menu", true, true, 1.0f); }

void JournalScreen::Update() {
    Screen::Update();
    // The sheet goes first: a wait of the journal on the sheet's worker sees it finished in
    // the same step.
    if (m_sheet) {
        // Held for the length of the call, as the sheet's step may replace m_sheet.
        QZ::THolder<CBaseSheet> sheet = m_sheet;
        sheet->Update(kScreenStep);
    }
    m_worker.Update(kScreenStep);
    if (m_wildlifeAfterHint) {
        // Cleared first, so that the departure is queued once per hint.
        m_wildlifeAfterHint = false;
        m_worker.AddAction(Hold(CExecuteAction1<int32_t>::Create(
            0, QZ::MakeMethodDelegate1(this, &JournalScreen::GoToWildlife))));
    }
    CGameHelpWorker* hints = CGameHelpWorker::Get();
    if (hints && hints->HasPendingHint()) hints->ShowPendingHint();
    CPageEffect* effect = GetPageEffect();
    if (!effect) return;
    m_turnElapsed += kScreenStep;
    // With a duration of 1 s, 0.25 s gives t = 0.25; a backward turn mirrors that to 0.75.
    float t = m_turnElapsed / m_turnDuration;
    // The end is handled before the curl is updated, so UpdateCurl never gets 1 in a forward turn
    // or 0 in a backward one. The copy is needed only under the curl and goes with it.
    if (t >= 1.0f) {
        effect->RemoveFromParent(true);
        m_pageEffect = Handle_IMovie();
        if (Instance_Base* copy = m_pageCopy.Get()) copy->RemoveFromParent(true);
        m_pageCopy = Handle_IMovie();
        return;
    }
    if (m_turnDirection < 0.0f) t = 1.0f - t;
    effect->UpdateCurl(t);
    // Repeated each step because OpenPage creates the new page after the effect, which would
    // otherwise lie beneath it.
    effect->MoveToFront();
}
