#pragma once
// The tutorial hints of the screens outside the levels (group "MENU" of the hint table): a
// screen attaches the worker, asks for a hint by name when the player reaches what it
// explains, and shows the next hint of a chain from its update. Each hint pauses the screen,
// comes up after its delay, waits for its "Ok" and hides again; a hint with a next one keeps
// the screen paused until the chain ends. One worker for the program, owned by Game.
//
// The current hint is kept by its table index, never by reference: the tables may be read
// again while the program runs.

#include "engine/core/HandleTable.h"
#include "engine/ui/Component.h"
#include "framework/Delegate.h"
#include "game/core/IPausable.h"

#include <cstdint>
#include <map>

class CActionWorker;
class CWaitMouseAction;
struct TutorialHintDef;

class CGameHelpWorker : public ZelvEngine::CheckBoxListener {
public:
    static constexpr char kMenuGroup[] = "MENU";

    CGameHelpWorker();
    ~CGameHelpWorker() override;
    CGameHelpWorker(const CGameHelpWorker&) = delete;
    CGameHelpWorker& operator=(const CGameHelpWorker&) = delete;

    // The live worker, or null.
    static CGameHelpWorker* Get();

    // Attaches the worker to a screen and collects the hints it may still show there. The
    // screen then sets its pausable and worker.
    void PrepareHints(const ZelvEngine::Handle_IMovie& screenMovie);
    void SetPausable(IPausable* pausable) { m_pausable = pausable; }
    void SetActionWorker(CActionWorker* worker) { m_worker = worker; }
    // A screen going away lets go of the worker (the pointers are cleared when they are its).
    void ReleaseScreen(IPausable* pausable, CActionWorker* worker);
    // Forgets the screen, the hint and its actions; before the scene goes at shutdown.
    void Reset();

    // Shows a collected hint; the hint movie, or the empty handle when nothing was shown.
    ZelvEngine::Handle_IMovie ShowHint(const ZelvEngine::WString& name, float delay,
                                       const ZelvEngine::WString& sound);
    bool HasPendingHint() const { return m_pending >= 0; }
    void ShowPendingHint();
    // Closes the current hint as its "Ok" would; false when no hint is current.
    bool OnHintDone();
    ZelvEngine::WString GetCurrentHintName() const;

    void OnCheckBoxChanged(ZelvEngine::CheckBox* checkBox) override;

    // Called with the hint movie when a hint comes up.
    QZ::CEvent3& HintShownEvent() { return m_hintShown; }

    // The sequence's steps.
    void SetScreenPause(uint32_t value);
    void BringHintToFront(ZelvEngine::Handle_IMovie hint);
    void OnHintAppeared(ZelvEngine::Handle_IMovie hint);
    void ApplyDontShowBox(ZelvEngine::Handle_IMovie hint);
    void FinishHint(ZelvEngine::WString name);

    bool GetHintsEnabled() const { return m_hintsEnabled; }
    const std::map<ZelvEngine::WString, int32_t>& GetMenuHints() const { return m_menuHints; }
    int32_t GetPendingHint() const { return m_pending; }

private:
    ZelvEngine::Handle_IMovie DisplayHint(int32_t index, float delay);
    const TutorialHintDef* Hint(int32_t index) const;
    // The next index of a hint, or -1 when it names no hint of the table.
    int32_t NextOf(const TutorialHintDef& hint) const;

    QZ::CEvent3 m_hintShown;
    IPausable* m_pausable = nullptr;    // not owned
    CActionWorker* m_worker = nullptr;  // not owned
    std::map<ZelvEngine::WString, int32_t> m_menuHints;
    ZelvEngine::Handle_IMovie m_screen;
    ZelvEngine::Handle_IMovie m_hintMovie;
    ZelvEngine::Handle_IMovie m_okButton;
    int32_t m_current = -1;
    ZelvEngine::WString m_sound;
    QZ::THolder<CWaitMouseAction> m_closeWait;
    bool m_hintsEnabled = true;
    bool m_boxChecked = false;  // the "don't show" box of the hint on screen
    int32_t m_pending = -1;
};
