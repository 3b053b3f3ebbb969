#pragma once
// The player's notebook: one sheet at a time (wildlife photos, habitat puzzles or artefacts),
// switched with the tab buttons, each change of page shown by the page curl. A ladybird flies
// over it; the first photo of a group brings its tutorial hint; DoneButton fades back to the
// island. Always entered through a fade, which names the page to open (IJournalPageTarget).
//
// Tabs: "IslandButton" opens the puzzle page, "WildLifeButton" the photos, "ArtefactButton"
// the artefacts. The open page's tab is drawn over "PagePlace" and cannot be pressed.

#include "engine/ui/Screen.h"
#include "game/core/Action.h"
#include "game/core/FadeChanger.h"
#include "game/core/GameClass.h"
#include "game/core/IPausable.h"
#include "game/screens/JournalSheets.h"

#include <cstdint>
#include <vector>

class CButtonControl;
class CPageEffect;

class JournalScreen : public ZelvEngine::Screen, public IPausable, public IJournalPageTarget {
    GAME_DECLARE_CLASS(JournalScreen)

    static constexpr uint32_t kDebugKey = '1';

    // Making a journal writes the Setting file.
    JournalScreen();
    // The open page goes first, then the sheet.
    ~JournalScreen() override;
    void Init(const ZelvEngine::WString& name) override;

    // Opens the sheet of a kind on a page; the kind already open is left alone unless forced.
    void OpenPage(JournalPageType type, int32_t id, bool force);
    // A fade's page request.
    void OpenPage(int32_t pageType, int32_t pageId, int32_t flags) override {
        OpenPage(static_cast<JournalPageType>(pageType), pageId, flags != 0);
    }
    // The curl over the open sheet's page; backward runs it from the turned state to flat.
    void StartPageTurn(bool backward);
    // A copy of the open page beneath a backward turn.
    void KeepPageCopy();
    // Leaves for the photo screen of a habitat.
    void GoToWildlife(int32_t habitat);
    float GetTurnDuration() const { return m_turnDuration; }

    // Any non-zero word pauses; the tabs and DoneButton answer only at 0.
    void Pause(uint32_t flags) override;

    void Update() override;
    void OnShow() override;
    void OnStart(const ZelvEngine::Handle_IMovie& movie) override;
    void OnMouseDown(const ZelvEngine::Handle_IMovie& movie, int32_t button) override;
    void OnKeyDown(const ZelvEngine::Handle_IMovie& movie, uint32_t key) override;
    void OnButtonClick(ZelvEngine::Button* button) override;

    CBaseSheet* GetSheet() const { return m_sheet.Get(); }
    CPageEffect* GetPageEffect() const;
    const ZelvEngine::Handle_IMovie& GetPageCopy() const { return m_pageCopy; }
    uint32_t GetPauseFlags() const { return m_pauseFlags; }
    CButtonControl* GetCurrentTab() const { return m_currentTab; }
    CActionWorker& GetWorker() { return m_worker; }
    const ZelvEngine::Handle_IMovie& GetLadybird() const { return m_ladybird; }
    // The number the next page-turn effect's name carries ("anim%d"), over the whole run.
    static uint32_t& PageTurnCounter();

private:
    void StartLadybirdFlight();
    void OnHintShown(ZelvEngine::Handle_IMovie hint);
    CButtonControl* TabOf(JournalPageType type) const;
    void RaiseCurrentTab();
    void LeaveJournal();

    CActionWorker m_worker;
    uint32_t m_pauseFlags = 0;
    QZ::THolder<CBaseSheet> m_sheet;
    ZelvEngine::Handle_IMovie m_ladybird;
    ZelvEngine::Handle_IMovie m_pageCopy;
    CButtonControl* m_artefactButton = nullptr;
    CButtonControl* m_wildlifeButton = nullptr;
    CButtonControl* m_islandButton = nullptr;
    CButtonControl* m_doneButton = nullptr;
    CButtonControl* m_currentTab = nullptr;
    CButtonControl* m_solveButton = nullptr;
    QZ::THolder<CActionBase> m_panelSlide;
    ZelvEngine::Handle_IMovie m_pageEffect;
    float m_turnElapsed = 0.0f;
    float m_turnDuration = 1.0f;
    float m_turnDirection = 1.0f;
    std::vector<ZelvEngine::WString> m_savedCaptions;
    bool m_started = false;
    bool m_wildlifeAfterHint = false;
    bool m_hintsPrepared = false;
};
