#pragma once
// The journal's sheets. The journal shows one page at a time; each kind of page is a sheet: a
// small held object that makes the page movie inside the journal's "PagePlace", is that movie's
// event handler and its navigation buttons' listener, gets the journal's forwarded clicks and
// one update per step, animates what changed since the player last looked, and goes when the
// player turns to another kind of page.
//
// CBaseSheet holds what every sheet shares; CArtefactSheet shows the twelve artefact pieces
// and, once the twelfth is set, the whole artefact and the finale. The factory of each kind of
// page stands in one list in JournalSheets.cpp; the journal makes its sheets through it.

#include "engine/effects/InstanceEffect.h"
#include "engine/scene/InstanceMovie.h"
#include "engine/ui/Component.h"
#include "framework/RefCount.h"
#include "game/core/Action.h"

#include <cstdint>

class CButtonControl;
class JournalScreen;

// The kinds of page, as the journal's page requests name them.
enum JournalPageType : int32_t {
    kJournalNoPage = 0,
    kJournalWildlifePage = 1,
    kJournalPuzzlePage = 2,
    kJournalArtefactPage = 3,
};

class CBaseSheet : public QZ::CRefCount,
                   public ZelvEngine::IInstanceEventHandler,
                   public ZelvEngine::ButtonListener {
public:
    // journal: the journal screen's own handle; its "PagePlace" is looked up here.
    explicit CBaseSheet(const ZelvEngine::Handle_IMovie& journal);
    // The page keeps no pointer to a sheet that is gone.
    ~CBaseSheet() override;

    // Once per step, from the journal's update.
    virtual void Update(float elapsed) = 0;
    // Fills and animates the page; each sheet calls it once its page movie has started.
    virtual void ShowPage(int32_t index) = 0;
    // Sets the kind, makes the page movie in the page place with this sheet as its handler,
    // finds the navigation buttons and keeps the index.
    virtual void CreatePage(int32_t index) = 0;
    // Removes the page movie (and lets go of it and its buttons).
    virtual void DestroyPage();
    // Asked before the journal leaves the page.
    virtual bool CanLeave() { return true; }
    // The journal is paused (true) or runs again; the navigation buttons follow.
    virtual void SetLocked(bool locked);
    // The sheet's own worker, when it has one: the journal waits on it.
    virtual CActionWorker* GetWorker() { return nullptr; }

    // "NextButton" and "PrevButton", direct children of the page, with this sheet as listener.
    void FindNavigationButtons();

    // The page has started: the journal's "SolveButton" is there only for the puzzle.
    void OnStart(const ZelvEngine::Handle_IMovie& movie) override;

    JournalPageType GetKind() const { return m_kind; }
    int32_t GetPageIndex() const { return m_index; }
    bool IsLocked() const { return m_locked; }
    const ZelvEngine::Handle_IMovie& GetPage() const { return m_page; }
    const ZelvEngine::Handle_IMovie& GetPagePlace() const { return m_pagePlace; }
    const ZelvEngine::Handle_IMovie& GetJournalHandle() const { return m_journalHandle; }
    // The journal behind the handle, or null when it is gone or no journal.
    JournalScreen* GetJournal() const;
    CButtonControl* GetNextButton() const;
    CButtonControl* GetPrevButton() const;

    // Pages of a kind: animals / 5 for the photos, the puzzles of the level data (at most 5)
    // for the habitat puzzles, 1 otherwise.
    static int32_t PageCount(JournalPageType kind);

protected:
    // Makes the definition in the page place under the instance name as the page.
    ZelvEngine::Instance_Movie* MakePage(const ZelvEngine::WString& definition,
                                         const ZelvEngine::WString& name);
    void UpdateNavigation();

    bool m_locked = false;
    int32_t m_index = -1;
    JournalPageType m_kind = kJournalNoPage;
    ZelvEngine::Handle_IMovie m_journalHandle;
    ZelvEngine::Handle_IMovie m_pagePlace;
    ZelvEngine::Handle_IMovie m_page;
    ZelvEngine::Handle_IMovie m_next;
    ZelvEngine::Handle_IMovie m_prev;
};

// A sheet kind's factory, given the journal's handle.
using SheetFactory = QZ::THolder<CBaseSheet> (*)(const ZelvEngine::Handle_IMovie& journal);
// Replaces (or with null removes) the factory of a kind, as the journal's tests do; false for
// a kind out of range.
bool SetSheetFactory(JournalPageType kind, SheetFactory factory);
// The factory of a kind; null when none is entered.
SheetFactory GetSheetFactory(JournalPageType kind);

// The artefacts page: twelve piece movies "art1".."art12". Pieces found earlier stand in place
// at once, pieces new since the last visit ("New artifact") arrive with their effects half a
// second in, the rest are hidden. The journal stays paused until the page has turned and every
// arrival has played. With all twelve found the page plays the whole artefact; at its "show"
// frame the effect "alfa_artefact" starts, and when it has burnt out "FinalScreen" opens.
class CArtefactSheet : public CBaseSheet, public ZelvEngine::EffectDeathEventHandler {
public:
    static constexpr char16_t kPageDefinition[] = u"ArtefactScreen";
    static constexpr char16_t kPageName[] = u"ArtefactsPage";
    static constexpr int32_t kPieces = 12;

    static QZ::THolder<CArtefactSheet> Create(const ZelvEngine::Handle_IMovie& journal);
    ~CArtefactSheet() override;

    // Advances the worker by one step whatever the elapsed time.
    void Update(float elapsed) override;
    void ShowPage(int32_t index) override;
    void CreatePage(int32_t index) override;
    void DestroyPage() override;
    void SetLocked(bool locked) override { m_locked = locked; }
    CActionWorker* GetWorker() override { return &m_worker; }

    void OnStart(const ZelvEngine::Handle_IMovie& movie) override;
    void OnFrameChanged(const ZelvEngine::Handle_IMovie& movie) override;
    void OnEffectDeath(ZelvEngine::Instance_Effect* effect) override;
    void OnButtonClick(ZelvEngine::Button* /*button*/) override {}

    // The whole artefact: the page's timeline plays, "Complete artifact" sounds.
    void PlayComplete();
    // "FinalScreen" over the journal; without one the journal runs on.
    void OpenFinale();

    const ZelvEngine::Handle_IMovie& GetFinaleEffect() const { return m_finaleEffect; }

private:
    explicit CArtefactSheet(const ZelvEngine::Handle_IMovie& journal) : CBaseSheet(journal) {}
    // Piece movie n (1 to 12) of the page, or null.
    ZelvEngine::Instance_Movie* Piece(int32_t n) const;
    void ResumeJournal();

    CActionWorker m_worker;
    ZelvEngine::Handle_IMovie m_finaleEffect;
    bool m_finaleStarted = false;
};
