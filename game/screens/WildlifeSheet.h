#pragma once
// The journal's wildlife pages: five animals a page in the order of the game data's animal
// list, each slot "Photo1".."Photo5" with the animal's name and, once photographed, the photo
// and the animal's Latin title. Photos taken since the pages were last seen appear with a
// sparkle; a click on a photo opens its description popup.

#include "game/screens/JournalSheets.h"

class CWildlifeSheet : public CBaseSheet {
public:
    static constexpr char16_t kPageDefinition[] = u"IslandPicturesPage";
    static constexpr int32_t kSlots = 5;

    static QZ::THolder<CWildlifeSheet> Create(const ZelvEngine::Handle_IMovie& journal);
    // An open description popup no longer reports to this sheet.
    ~CWildlifeSheet() override;

    void Update(float elapsed) override;
    void ShowPage(int32_t index) override;
    void CreatePage(int32_t index) override;
    CActionWorker* GetWorker() override { return &m_worker; }

    void OnStart(const ZelvEngine::Handle_IMovie& movie) override;
    void OnMouseEnter(const ZelvEngine::Handle_IMovie& movie) override;
    void OnMouseLeave(const ZelvEngine::Handle_IMovie& movie) override;
    void OnMouseUp(const ZelvEngine::Handle_IMovie& movie, int32_t button) override;
    void OnButtonClick(ZelvEngine::Button* button) override;

    void ShowNewPhotos();
    void OnDescriptionClosed(ZelvEngine::Handle_IMovie popup, bool answer);

    const ZelvEngine::Handle_IMovie& GetPopup() const { return m_popup; }
    // Slot i (0 to 4) of the page, or null.
    ZelvEngine::Instance_Movie* Slot(int32_t i) const;

private:
    explicit CWildlifeSheet(const ZelvEngine::Handle_IMovie& journal) : CBaseSheet(journal) {}
    // The slot's number 0 to 4 when the movie is a slot of the page, else -1.
    int32_t SlotIndex(const ZelvEngine::Instance_Base* movie) const;
    void ResumeJournal();

    CActionWorker m_worker;
    ZelvEngine::Handle_IMovie m_popup;
};
