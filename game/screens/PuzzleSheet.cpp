/*
 * Runs one habitat's jigsaw page in the journal. CreatePage gathers the movies it needs from the
 * page and from the journal itself, and once the page starts, OnStart calls ShowPage, which builds
 * the puzzle, pauses the journal and queues on m_worker the wait for the page turn and the call
 * that resumes it. Update drives that worker and then the puzzle, so nothing queued happens
 * without it. Presses and clicks are passed to the puzzle, whose strip decides which buttons are
 * usable.
 */
#include "game/screens/PuzzleSheet.h"

#include "engine/ui/UserInterface.h"
#include "game/controls/ButtonControl.h"
#include "game/core/FlyAction.h"
#include "game/core/GameHelpWorker.h"
#include "game/core/GameServices.h"
#include "game/screens/JournalScreen.h"
#include "game/screens/ScreenSupport.h"

#include <algorithm>

using namespace ZelvEngine;

QZ::THolder<CPuzzleSheet> CPuzzleSheet::Create(const Handle_IMovie& journal) {
    return QZ::THolder<CPuzzleSheet>(new CPuzzleSheet(journal));
}

// Queued actions hold a delegate to this sheet, so they are stopped before anything else goes. The
// strip's buttons belong to the journal's panel and can outlast the sheet; each is released only
// while it still names this sheet as listener, so one claimed by another listener keeps it.
CPuzzleSheet::~CPuzzleSheet() {
    m_worker.StopAll();
    m_puzzle = {};
    for (const Handle_IMovie& h : {m_stripPrev, m_stripNext, m_wildlife}) {
        if (CButtonControl* b = Button(h); b && b->GetListener() == this) b->SetListener(nullptr);
    }
}

CButtonControl* CPuzzleSheet::Button(const Handle_IMovie& handle) const {
    return instance_cast<CButtonControl>(handle.Get());
}
Instance_Movie* CPuzzleSheet::GetStripPanel() const { return m_stripPanel.GetMovie(); }
Instance_Movie* CPuzzleSheet::GetJournalMovie() { return m_journalHandle.GetMovie(); }
Instance_Movie* CPuzzleSheet::GetStamp() { return m_stamp.GetMovie(); }

// False as well while no puzzle exists, which is the state before ShowPage and after DestroyPage.
bool CPuzzleSheet::StripHasPieces() const { return m_puzzle && !m_puzzle->GetStripPieces().empty(); }

void CPuzzleSheet::PauseJournal(uint32_t flags) {
    if (JournalScreen* journal = GetJournal()) journal->Pause(flags);
}

// Queued by ShowPage behind the turn's wait with flags 0, which lifts the pause set there.
void CPuzzleSheet::EndTurn(uint32_t flags) {
    // A hint that came up during the turn holds the journal until it is closed; its own close
    // resumes it.
    const CGameHelpWorker* hints = CGameHelpWorker::Get();
    if (hints && !hints->GetCurrentHintName().empty()) return;
    PauseJournal(flags);
}

// Goes through the journal's own click handler, so the result is the same as a click on its
// DoneButton; without a journal or a button nothing happens.
void CPuzzleSheet::PressDoneButton() {
    JournalScreen* journal = GetJournal();
    if (!journal) return;
    if (auto* done = FindChildAs<CButtonControl>(*journal, u"DoneButton")) journal->OnButtonClick(done);
}

void CPuzzleSheet::CreatePage(int32_t index) {
    m_kind = kJournalPuzzlePage;
    Instance_Movie* page = MakePage(kPageDefinition, kPageDefinition);
    if (page) {
        m_board = page->FindChildByPath(u"PazlBoardPlace");
        m_stamp = page->FindChildByPath(u"Stamp");
    }
    // The strip and the SolveButton are looked up in the journal, not in the page, so a strip made
    // for an earlier page is found again here and not made twice.
    Instance_Movie* journal = GetJournalMovie();
    if (journal) {
        m_stripPanel = journal->FindChildByPath(u"PlacePanel.PazzlePanel");
        if (!m_stripPanel.IsValid()) {
            if (auto* place = FindChildAs<Instance_Movie>(*journal, u"PlacePanel"))
                m_stripPanel = place->CreateInstance(u"panel_pices", u"PazzlePanel");
        }
        m_solve = journal->FindChildByPath(u"SolveButton");
    }
    // With a strip 120 high, Y becomes 60 as the hidden position and 60 - 120 = -60 as the shown
    // one. Both are derived from the height alone, so a strip left raised by an earlier page
    // starts hidden again.
    if (Instance_Movie* strip = GetStripPanel()) {
        strip->MoveToBack();
        strip->SetY(strip->GetHeight() / 2);
        m_hiddenY = strip->GetY();
        m_shownY = m_hiddenY - strip->GetHeight();
        for (auto [name, handle] :
             {std::pair{u"PrevButton", &m_stripPrev}, std::pair{u"NextButton", &m_stripNext},
              std::pair{u"WildlifeButton", &m_wildlife}}) {
            // A button that is not found leaves its handle empty, so no old handle survives and
            // later lookups give null.
            auto* button = FindChildAs<CButtonControl>(*strip, name);
            *handle = button ? button->GetHandle() : Handle_IMovie();
            if (button) button->SetListener(this);
        }
    }
    FindNavigationButtons();
    // Pages past the level data's puzzles have nothing to show.
    m_index = std::clamp(index, 0, std::max(0, PageCount(kJournalPuzzlePage) - 1));
}

void CPuzzleSheet::OnStart(const Handle_IMovie& movie) {
    // Start events of other movies are ignored. The null test matters because an empty m_page
    // would otherwise match a null movie.
    if (movie.Get() == nullptr || movie.Get() != m_page.Get()) return;
    CBaseSheet::OnStart(movie);
    // CreatePage only stored the clamped index; the puzzle is built now that the page has started.
    ShowPage(m_index);
}

// The index is used as given: OnStart passes the clamped one and OnButtonClick checks the ends
// before it calls.
void CPuzzleSheet::ShowPage(int32_t index) {
    m_index = index;
    HabitatPuzzleDef* record = GetHabitatPuzzle(index);
    // The old puzzle is let go before the new one is set up on the same strip and board.
    m_puzzle = {};
    m_puzzle = CPuzzle::Create(this);
    m_puzzle->Setup(m_stripPanel, m_board, record);
    JournalScreen* journal = GetJournal();
    // The journal stays paused until EndTurn runs, after a wait as long as the page turn, or one
    // second when there is no journal.
    PauseJournal(IPausable::kFadePause);
    m_worker.AddAction(
        QZ::THolder<CActionBase>(CWaitAction::Create(journal ? journal->GetTurnDuration() : 1.0f)));
    // Read after Setup, since it is the new puzzle's strip that counts.
    const bool pieces = StripHasPieces();
    if (Instance_Base* solve = m_solve.Get()) solve->SetVisible(pieces);
    if (Instance_Movie* stamp = GetStamp()) {
        const uint32_t frames = stamp->GetNumFrames();
        // A complete picture shows the stamp's last frame, 9 of 10 frames, and an incomplete one
        // frame 0. The test for frames keeps 0 - 1 from wrapping round in the unsigned count.
        stamp->SetFrame(m_puzzle->IsComplete() && frames > 0 ? frames - 1 : 0);
    }
    if (Instance_Movie* strip = GetStripPanel()) {
        // The slide starts from the strip's present Y, so a strip already in place stays put, and
        // X never changes.
        const float y = IsHabitatPuzzleComplete(index) || pieces ? m_shownY : m_hiddenY;
        m_worker.StartAction(QZ::THolder<CActionBase>(
            CFlyAction::Create(strip->GetHandle(), 0.2f,
                               QZ::THolder<PointStrategy>(DoLineStrategy<QZ::TPoint<float>>::Create(
                                   {strip->GetX(), strip->GetY()}, {strip->GetX(), y})),
                               {}, {}, {})));
    }
    m_worker.AddAction(QZ::THolder<CActionBase>(
        CExecuteAction1<uint32_t>::Create(0u, QZ::MakeMethodDelegate1(this, &CPuzzleSheet::EndTurn))));
    if (CGameHelpWorker* hints = CGameHelpWorker::Get())
        hints->ShowHint(u"tutorial17", 0.0f, u"Tutorial_show");
    if (Instance_Base* solve = m_solve.Get()) solve->SetVisible(pieces);
    UpdateNavigation();
}

// Actions and puzzle go first, while the page they work on still exists.
void CPuzzleSheet::DestroyPage() {
    m_worker.StopAll();
    m_puzzle = {};
    CBaseSheet::DestroyPage();
}

// More than a question: it may open a hint. Only the first puzzle can hold the player, when every
// piece is found, at least one is not placed, and the hint really opens. With 12 pieces found and
// 11 placed the answer is false if "tutorial19" comes up; with 10 found it is true at once.
bool CPuzzleSheet::CanLeave() {
    if (m_index > 0) return true;
    const HabitatPuzzleDef* record = GetHabitatPuzzle(0);
    if (!record) return true;
    const bool allFound = std::all_of(record->pieces.begin(), record->pieces.end(),
                                      [](const PuzzlePieceDef& p) { return p.found; });
    const bool allPlaced = std::all_of(record->pieces.begin(), record->pieces.end(),
                                       [](const PuzzlePieceDef& p) { return p.placed; });
    if (!allFound || allPlaced) return true;
    CGameHelpWorker* hints = CGameHelpWorker::Get();
    return !(hints && hints->ShowHint(u"tutorial19", 0.0f, u"Tutorial_show").IsValid());
}

// The wildlife button follows only the completed picture and ignores the lock; solving and
// scrolling need both pieces in the strip and no lock.
void CPuzzleSheet::SetLocked(bool locked) {
    if (CButtonControl* wildlife = Button(m_wildlife)) wildlife->SetEnabled(IsHabitatPuzzleComplete(m_index));
    const bool pieces = StripHasPieces();
    for (const Handle_IMovie& h : {m_solve, m_stripNext, m_stripPrev}) {
        if (CButtonControl* b = Button(h)) b->SetEnabled(pieces && !locked);
    }
    CBaseSheet::SetLocked(locked);
}

void CPuzzleSheet::Update(float elapsed) {
    // The worker advances by a fixed step per call, whatever the elapsed time, and does so even
    // when there is no strip or puzzle.
    m_worker.Update(CActionBase::kStep);
    if (!m_stripPanel.IsValid() || !m_puzzle) return;
    // The local holder keeps the puzzle alive to the end of the call, even if something it
    // triggers replaces or clears m_puzzle.
    QZ::THolder<CPuzzle> puzzle = m_puzzle;
    puzzle->Update(elapsed);
    Instance_Movie* journal = GetJournalMovie();
    Instance_Base* root = journal;
    while (root && root->GetParent()) root = root->GetParent();
    // The cursor is measured in the topmost movie, the same space OnMouseDown uses, so picking up,
    // dragging and releasing agree.
    if (auto* top = instance_cast<Instance_Movie>(root)) {
        const Vector2 mouse = top->GetLocalMousePosition();
        puzzle->FollowMouse(mouse.x, mouse.y);
        const UserInterface* ui = UserInterface::Instance();
        puzzle->TrackRelease(mouse.x, mouse.y, ui && ui->IsButtonDown(0));
    }
}

void CPuzzleSheet::OnMouseDown(const Handle_IMovie& movie, int32_t button) {
    // A press reaches the sheet directly from the page and once more through the journal: only
    // the journal's own counts, so one press picks up one piece.
    if (button != 0 || !m_puzzle || m_puzzle->IsSolving() || movie.Get() != m_journalHandle.Get()) return;
    Instance_Base* journal = m_journalHandle.Get();
    Instance_Base* root = journal;
    while (root && root->GetParent()) root = root->GetParent();
    auto* top = instance_cast<Instance_Movie>(root);
    if (!top) return;
    const Vector2 mouse = top->GetLocalMousePosition();
    QZ::THolder<CPuzzle> puzzle = m_puzzle;
    puzzle->OnMouseDown(mouse.x, mouse.y);
}

void CPuzzleSheet::OnButtonClick(ZelvEngine::Button* button) {
    if (!button) return;
    JournalScreen* journal = GetJournal();
    // An empty handle never matches, so a missing button cannot be taken for the clicked one.
    const auto is = [&](const Handle_IMovie& h) {
        return h.IsValid() && button == static_cast<ZelvEngine::Button*>(Button(h));
    };
    const int32_t stripCount = m_puzzle ? static_cast<int32_t>(m_puzzle->GetStripPieces().size()) : 0;
    if (is(m_next)) {
        // The index is tested before CanLeave, so clicking at the last page does not bring up the
        // hint.
        if (m_index < PageCount(kJournalPuzzlePage) - 1 && CanLeave() && journal) {
            journal->StartPageTurn(false);
            ShowPage(m_index + 1);
        }
    } else if (is(m_prev)) {
        if (m_index > 0 && CanLeave() && journal) {
            // Going back, the copy of the current page must be taken before ShowPage changes it,
            // and the turn starts only afterwards; going forward, the turn starts first.
            journal->KeepPageCopy();
            ShowPage(m_index - 1);
            journal->StartPageTurn(true);
        }
    } else if (is(m_stripPrev)) {
        if (m_puzzle && m_puzzle->GetFirstShown() > 0) m_puzzle->ScrollStrip(m_puzzle->GetFirstShown() - 1);
    } else if (is(m_stripNext)) {
        // Scrolling stops with the last four pieces in view: of 6 pieces the first shown can reach
        // 2. With 3 pieces the limit is -1, so it never scrolls; this needs the signed count.
        if (m_puzzle && m_puzzle->GetFirstShown() < stripCount - 4)
            m_puzzle->ScrollStrip(m_puzzle->GetFirstShown() + 1);
    } else if (is(m_solve)) {
        if (m_puzzle && !m_puzzle->IsSolving()) {
            m_puzzle->Solve();
            if (CButtonControl* solve = Button(m_solve)) solve->SetEnabled(false);
        }
    } else if (is(m_wildlife)) {
        if (journal) journal->GoToWildlife(m_index);
    }
}
