#pragma once
// The journal's puzzle pages, one per habitat: the page "PazlPage" with the jigsaw's board and
// stamp, and the strip panel below the journal ("PlacePanel.PazzlePanel", made from
// "panel_pices" when the journal has none) that slides up while it holds pieces or the picture
// is complete. The journal's SolveButton places the remaining pieces; the strip's
// WildlifeButton leads to the habitat's photo screen once the picture is complete.

#include "game/screens/Jigsaw.h"
#include "game/screens/JournalSheets.h"

class CPuzzleSheet : public CBaseSheet, public CPuzzle::IOwner {
public:
    static constexpr char16_t kPageDefinition[] = u"PazlPage";
    static constexpr int32_t kHabitats = 5;

    static QZ::THolder<CPuzzleSheet> Create(const ZelvEngine::Handle_IMovie& journal);
    ~CPuzzleSheet() override;

    void Update(float elapsed) override;
    void ShowPage(int32_t index) override;
    void CreatePage(int32_t index) override;
    void DestroyPage() override;
    bool CanLeave() override;
    void SetLocked(bool locked) override;
    CActionWorker* GetWorker() override { return &m_worker; }

    void OnStart(const ZelvEngine::Handle_IMovie& movie) override;
    void OnMouseDown(const ZelvEngine::Handle_IMovie& movie, int32_t button) override;
    void OnButtonClick(ZelvEngine::Button* button) override;

    // ---- CPuzzle::IOwner ----
    void PauseJournal(uint32_t flags) override;
    ZelvEngine::Instance_Movie* GetJournalMovie() override;
    ZelvEngine::Instance_Movie* GetStamp() override;
    int32_t GetHabitatIndex() override { return m_index; }
    void PressDoneButton() override;

    CPuzzle* GetPuzzle() const { return m_puzzle.Get(); }
    ZelvEngine::Instance_Movie* GetStripPanel() const;
    float GetShownY() const { return m_shownY; }
    float GetHiddenY() const { return m_hiddenY; }

private:
    explicit CPuzzleSheet(const ZelvEngine::Handle_IMovie& journal) : CBaseSheet(journal) {}
    CButtonControl* Button(const ZelvEngine::Handle_IMovie& handle) const;
    bool StripHasPieces() const;
    void EndTurn(uint32_t flags);

    CActionWorker m_worker;
    QZ::THolder<CPuzzle> m_puzzle;
    ZelvEngine::Handle_IMovie m_stripPanel, m_board, m_stamp;
    ZelvEngine::Handle_IMovie m_stripPrev, m_stripNext, m_solve, m_wildlife;
    float m_shownY = 0, m_hiddenY = 0;
    bool m_leaveHintShown = false;
};
