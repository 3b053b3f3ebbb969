/*
 * Makes the journal's sheets and gives them their common page handling, and plays the artefact
 * page. A table of factories maps each page kind to its sheet. A sheet builds its page inside the
 * journal's "PagePlace" and becomes its event handler, so the page's start comes back to OnStart.
 * The artefact sheet then pauses the journal and queues its animations on its own worker. The
 * pause ends with ResumeJournal or, after the last new piece, leads through the page's "show"
 * label and an effect to the final screen.
 */
#include "game/screens/JournalSheets.h"

#include "engine/ui/Screen.h"
#include "game/board/BoardObjects.h"
#include "game/controls/ButtonControl.h"
#include "game/core/GameData.h"
#include "game/core/GameServices.h"
#include "game/core/LevelData.h"
#include "game/core/Settings.h"
#include "game/core/SoundActions.h"
#include "game/screens/JournalScreen.h"
#include "game/screens/PuzzleSheet.h"
#include "game/screens/ScreenSupport.h"
#include "game/screens/WildlifeSheet.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

using namespace ZelvEngine;

namespace {

// Gives every sheet class one function signature, so that the table can hold plain pointers; the
// result is converted to a holder of the base class.
template <class Sheet>
QZ::THolder<CBaseSheet> MakeSheet(const Handle_IMovie& journal) {
    return QZ::THolder<CBaseSheet>(Sheet::Create(journal));
}

// The sheet of each kind of page, by JournalPageType.
std::array<SheetFactory, 4>& Factories() {
    static std::array<SheetFactory, 4> factories{
        nullptr,                     // kJournalNoPage
        &MakeSheet<CWildlifeSheet>,  // kJournalWildlifePage
        &MakeSheet<CPuzzleSheet>,    // kJournalPuzzlePage
        &MakeSheet<CArtefactSheet>,  // kJournalArtefactPage
    };
    return factories;
}

// Piece names count from 1, while the profile's marks count from 0: mark 0 belongs to "art1".
WString PieceName(int32_t n) { return u"art" + NarrowToWide(std::to_string(n)); }

// Group 1 of the profile: the artefact pieces not shown yet.
std::set<uint32_t>& NewPieces() { return GetCurrentProfile().progressGroups[1]; }

}  // namespace

// Refuses a kind outside the table. A null factory is accepted and makes the kind unavailable, in
// which case JournalScreen::OpenPage keeps the sheet that is open.
bool SetSheetFactory(JournalPageType kind, SheetFactory factory) {
    if (kind < 0 || static_cast<size_t>(kind) >= Factories().size()) return false;
    Factories()[static_cast<size_t>(kind)] = factory;
    return true;
}

// Null means either a kind outside the table or one without a sheet; callers need not tell them
// apart.
SheetFactory GetSheetFactory(JournalPageType kind) {
    if (kind < 0 || static_cast<size_t>(kind) >= Factories().size()) return nullptr;
    return Factories()[static_cast<size_t>(kind)];
}

// ---- CBaseSheet ----

CBaseSheet::CBaseSheet(const Handle_IMovie& journal) : m_journalHandle(journal) {
    // If the journal or its "PagePlace" is not found, m_pagePlace stays empty and MakePage later
    // returns null.
    if (Instance_Movie* movie = LiveMovie(journal)) {
        if (auto* place = instance_cast<Instance_Movie>(movie->FindChild(u"PagePlace")))
            m_pagePlace = place->GetHandle();
    }
}

// The page and its buttons can outlive the sheet when DestroyPage was not called, so they must not
// keep pointing here. The comparisons leave a handler or listener alone that someone else has set
// since.
CBaseSheet::~CBaseSheet() {
    Instance_Movie* page = LiveMovie(m_page);
    if (page && page->GetEventHandler() == this) page->SetEventHandler(nullptr);
    for (CButtonControl* b : {GetNextButton(), GetPrevButton()})
        if (b && b->GetListener() == this) b->SetListener(nullptr);
}

JournalScreen* CBaseSheet::GetJournal() const { return instance_cast<JournalScreen>(m_journalHandle.Get()); }

CButtonControl* CBaseSheet::GetNextButton() const { return instance_cast<CButtonControl>(m_next.Get()); }

CButtonControl* CBaseSheet::GetPrevButton() const { return instance_cast<CButtonControl>(m_prev.Get()); }

// Returns null without a page place. Setting the handler is what brings the page's start and frame
// changes to this sheet.
Instance_Movie* CBaseSheet::MakePage(const WString& definition, const WString& name) {
    Instance_Movie* place = LiveMovie(m_pagePlace);
    if (!place) return nullptr;
    m_page = place->CreateInstance(definition, name);
    Instance_Movie* page = LiveMovie(m_page);
    if (page) page->SetEventHandler(this);
    return page;
}

void CBaseSheet::DestroyPage() {
    Instance_Movie* page = LiveMovie(m_page);
    if (page) {
        // Detached before removal, so that taking the page away cannot call back into the sheet.
        if (page->GetEventHandler() == this) page->SetEventHandler(nullptr);
        page->RemoveFromParent(true);
    }
    m_page = m_next = m_prev = Handle_IMovie();
}

// Searches the page MakePage has just made, so it must run after it. Either button may be missing;
// its handle then stays empty and the getters give null.
void CBaseSheet::FindNavigationButtons() {
    m_next = m_prev = Handle_IMovie();
    Instance_Movie* page = LiveMovie(m_page);
    if (!page) return;
    if (auto* next = instance_cast<CButtonControl>(page->FindChild(u"NextButton"))) {
        next->SetListener(this);
        m_next = next->GetHandle();
    }
    if (auto* prev = instance_cast<CButtonControl>(page->FindChild(u"PrevButton"))) {
        prev->SetListener(this);
        m_prev = prev->GetHandle();
    }
}

void CBaseSheet::OnStart(const Handle_IMovie& movie) {
    // The null test matters: without a page, m_page.Get() is null too and would match a null
    // movie.
    if (movie.Get() == nullptr || movie.Get() != m_page.Get()) return;
    Instance_Movie* journal = LiveMovie(m_journalHandle);
    if (!journal) return;
    if (auto* solve = FindChildAs<CButtonControl>(*journal, u"SolveButton")) {
        // SolveButton belongs to the journal, not to the page, so each sheet has to switch it on
        // or off for its own kind.
        const bool puzzle = m_kind == kJournalPuzzlePage;
        solve->SetEnabled(puzzle);
        solve->SetVisible(puzzle);
    }
}

int32_t CBaseSheet::PageCount(JournalPageType kind) {
    switch (kind) {
    // Five animals fill a page, and a remainder gets none: 25 and 27 animals both give 5 pages.
    case kJournalWildlifePage: return static_cast<int32_t>(GetGameData().animals.size() / 5);
    case kJournalPuzzlePage:
        // Pages past the level data's puzzles would have no puzzle to show.
        return static_cast<int32_t>(std::min<size_t>(5, GetLevelData().puzzles.size()));
    default: return 1;
    }
}

// A button with nowhere to lead is hidden, while a locked one stays visible but disabled. With 5
// pages, index 0 hides the previous button and index 4 the next. The artefact kind returns early,
// which leaves its buttons as OnStart set them.
void CBaseSheet::UpdateNavigation() {
    if (m_kind != kJournalWildlifePage && m_kind != kJournalPuzzlePage) return;
    const int32_t pages = PageCount(m_kind);
    if (CButtonControl* next = GetNextButton()) {
        next->SetEnabled(m_index < pages - 1 && !m_locked);
        next->SetVisible(m_index < pages - 1);
    }
    if (CButtonControl* prev = GetPrevButton()) {
        prev->SetEnabled(m_index > 0 && !m_locked);
        prev->SetVisible(m_index > 0);
    }
}

// Reached from JournalScreen::Pause, so the page's arrows follow the journal's pause.
void CBaseSheet::SetLocked(bool locked) {
    if (locked == m_locked) return;
    m_locked = locked;
    UpdateNavigation();
}

// ---- CArtefactSheet ----

QZ::THolder<CArtefactSheet> CArtefactSheet::Create(const Handle_IMovie& journal) {
    return QZ::THolder<CArtefactSheet>(new CArtefactSheet(journal));
}

CArtefactSheet::~CArtefactSheet() {
    // Queued calls such as ResumeJournal hold a pointer to this sheet and must not run after it is
    // gone.
    m_worker.StopAll();
    if (auto* effect = instance_cast<Instance_Effect>(m_finaleEffect.Get()))
        if (effect->GetDeathHandler() == this) effect->SetDeathHandler(nullptr);
}

// Advances by the fixed step, whatever time is passed in.
void CArtefactSheet::Update(float /*elapsed*/) { m_worker.Update(CActionBase::kStep); }

void CArtefactSheet::CreatePage(int32_t index) {
    m_kind = kJournalArtefactPage;
    MakePage(kPageDefinition, kPageName);
    FindNavigationButtons();
    m_index = index;
}

void CArtefactSheet::DestroyPage() {
    // The effect dies with the page and must not call back into a sheet that is going.
    if (auto* effect = instance_cast<Instance_Effect>(m_finaleEffect.Get()))
        if (effect->GetDeathHandler() == this) effect->SetDeathHandler(nullptr);
    m_finaleEffect = Handle_IMovie();
    CBaseSheet::DestroyPage();
}

Instance_Movie* CArtefactSheet::Piece(int32_t n) const {
    Instance_Movie* page = LiveMovie(m_page);
    return page ? page->FindChildByPath(PieceName(n)).GetMovie() : nullptr;
}

void CArtefactSheet::OnStart(const Handle_IMovie& movie) {
    if (movie.Get() == nullptr || movie.Get() != m_page.Get()) return;
    CBaseSheet::OnStart(movie);
    // There is one artefact page, so both arrows are switched off for good.
    for (CButtonControl* b : {GetNextButton(), GetPrevButton()}) {
        if (!b) continue;
        b->SetEnabled(false);
        b->SetVisible(false);
    }
    ShowPage(m_index);
}

void CArtefactSheet::ResumeJournal() {
    if (JournalScreen* journal = GetJournal()) journal->Pause(0);
}

// Pauses the journal, sets the old pieces to their final look, plays the arrival of the new ones,
// and queues the step that follows. The new marks are used up here, so the next opening shows
// those pieces as already placed.
void CArtefactSheet::ShowPage(int32_t /*index*/) {
    Instance_Movie* page = LiveMovie(m_page);
    JournalScreen* journal = GetJournal();
    if (journal) journal->Pause(IPausable::kFadePause);
    // First in the queue, so the pause cannot end before the page turn has. Without a journal, 1 s
    // stands in for the turn's duration.
    m_worker.AddAction(Hold(CWaitAction::Create(journal ? journal->GetTurnDuration() : 1.0f)));

    const PlayerProfile& profile = GetCurrentProfile();
    // The count and the marks come from the saved file: nothing past the twelfth piece exists.
    const int32_t count = static_cast<int32_t>(std::min<uint32_t>(profile.artefactsFound, kPieces));
    std::vector<int32_t> fresh;
    for (uint32_t mark : NewPieces())
        if (mark < static_cast<uint32_t>(kPieces)) fresh.push_back(static_cast<int32_t>(mark));

    if (count > 0 && page) {
        if (Instance_Base* text = page->FindChild(u"Text")) text->SetVisible(false);
    }
    if (!fresh.empty()) {
        // One sound is played however many pieces are new, after the same half second as their
        // bursts and arrivals.
        QZ::THolder<CActionBase> chain = Hold(CWaitAction::Create(0.5f));
        chain->AddNextAction(Hold(CPlaySoundAction::Create(u"New artifact")));
        m_worker.StartAction(chain);
    }
    // Pieces before the first new one are already in place. With 5 found and marks 3 and 4 new,
    // pieces 1 to 3 get their last frame, pieces 4 and 5 play "show", and pieces 6 to 12 are
    // hidden.
    const int32_t placed = fresh.empty() ? count : *std::min_element(fresh.begin(), fresh.end());
    for (int32_t i = 1; i <= placed; ++i) {
        if (Instance_Movie* piece = Piece(i)) {
            // Frames count from 0. The test keeps an unsigned 0 - 1 from wrapping to a huge frame
            // number.
            const uint32_t frames = piece->GetNumFrames();
            piece->SetFrame(frames > 0 ? frames - 1 : 0);
        }
    }
    Handle_IMovie effects;
    if (page) {
        if (Instance_Base* holder = page->FindChild(u"efect")) effects = holder->GetHandle();
    }
    for (int32_t k : fresh) {
        // Mark k is piece k + 1. A piece missing from the page is skipped without holding up the
        // others.
        Instance_Movie* piece = Piece(k + 1);
        if (!piece) continue;
        QZ::THolder<CActionBase> burst = Hold(CWaitAction::Create(0.5f));
        if (effects.IsValid())
            burst->AddNextAction(
                Hold(CEffectWaitAction::Create(effects, u"alfa_" + piece->GetName(), 0.0f, 0.0f)));
        m_worker.StartAction(burst);
        QZ::THolder<CActionBase> arrival = Hold(CWaitAction::Create(0.5f));
        arrival->AddNextAction(Hold(CAnimationWaitAction::Create(piece->GetHandle(), u"show")));
        m_worker.StartAction(arrival);
    }
    // Stands ahead of the call queued below, so the resume or the finale waits for the arrivals.
    m_worker.AddAction(Hold(CActionsWaitAction::Create(&m_worker)));

    if (count >= kPieces) {
        // With everything found earlier, the page goes straight to its last frame and the separate
        // pieces are hidden. With new pieces among them, the page is played to its finale instead.
        if (fresh.empty()) {
            if (page) {
                const uint32_t frames = page->GetNumFrames();
                page->SetFrame(frames > 0 ? frames - 1 : 0);
            }
            for (int32_t i = 1; i <= kPieces; ++i)
                if (Instance_Movie* piece = Piece(i)) piece->SetVisible(false);
            m_worker.AddAction(Call(this, &CArtefactSheet::ResumeJournal));
        } else {
            // No resume is queued on this path: the journal stays paused until OpenFinale.
            m_worker.AddAction(Call(this, &CArtefactSheet::PlayComplete));
        }
    } else {
        m_worker.AddAction(Call(this, &CArtefactSheet::ResumeJournal));
        for (int32_t i = count + 1; i <= kPieces; ++i)
            if (Instance_Movie* piece = Piece(i)) piece->SetVisible(false);
    }
    // Safe for the actions queued above, which were built from the copy in fresh.
    NewPieces().clear();
}

// Sets the page running; OnFrameChanged takes over when it reaches the label "show".
void CArtefactSheet::PlayComplete() {
    if (Instance_Movie* page = LiveMovie(m_page)) page->SetPlaying(true);
    PlaySoundEffect(u"Complete artifact", false);
}

void CArtefactSheet::OnFrameChanged(const Handle_IMovie& movie) {
    Instance_Movie* page = LiveMovie(m_page);
    if (!page || movie.Get() != page || page->GetCurrentLabel() != u"show") return;
    // One finale per page, though the content may pass "show" again.
    if (m_finaleStarted) return;
    m_finaleStarted = true;
    float w = 0.0f, h = 0.0f;
    if (Instance_Base* artifact = page->FindChild(u"artifact")) {
        w = artifact->GetWidth();
        h = artifact->GetHeight();
    }
    // Offset by half the artefact's size and 20 units more in y: at 200 by 100 the effect lies at
    // -100, -70. Without an "artifact" child it lies at 0, -20.
    m_finaleEffect = page->CreateEffect(u"alfa_artefact", u"alfa_artefact", -w / 2.0f, -h / 2.0f - 20.0f);
    if (auto* effect = instance_cast<Instance_Effect>(m_finaleEffect.Get())) {
        effect->SetDeathHandler(this);
        return;
    }
    // Without the effect nothing would ever open the finale, and the journal stays paused.
    m_finaleEffect = Handle_IMovie();
    OpenFinale();
}

void CArtefactSheet::OnEffectDeath(Instance_Effect* effect) {
    // Detached and forgotten first, so that neither DestroyPage nor the destructor touches the
    // dying effect again.
    if (effect) effect->SetDeathHandler(nullptr);
    m_finaleEffect = Handle_IMovie();
    OpenFinale();
}

void CArtefactSheet::OpenFinale() {
    _ScreenMgr* screens = _ScreenMgr::Instance();
    // A pack without the finale must not leave the journal paused for good.
    if (!screens || !screens->CreateScreen(u"FinalScreen", u"FinalScreen", false, false).IsValid())
        ResumeJournal();
}
