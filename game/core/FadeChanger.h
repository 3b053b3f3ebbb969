#pragma once
// The screen fade: a dark movie ("DarkFade") over the whole display that closes the screen
// being left while the display is dark, opens the next one beneath it and uncovers the display
// again. One fade runs at a time. A fade without a screen to show ends the program instead; a
// fade to a screen the pack does not define leaves the player on the screen they were on.
// Main thread only, inside the scene update.

#include "engine/scene/InstanceMovie.h"
#include "game/core/Action.h"
#include "game/core/GameClass.h"
#include "game/core/IPausable.h"

#include <cstdint>

// The journal screen opens one of its pages for a fade that leads to it.
class IJournalPageTarget {
public:
    virtual ~IJournalPageTarget() = default;
    virtual void OpenPage(int32_t pageType, int32_t pageId, int32_t flags) = 0;
};

class FadeChanger : public ZelvEngine::Instance_Movie,
                    public ZelvEngine::IInstanceEventHandler,
                    public CActionWorker {
    GAME_DECLARE_CLASS(FadeChanger)

    // The definition every fade is made from, and the name it gets in the dialog layer.
    static constexpr char16_t kDefinition[] = u"DarkFade";

    // Starts a change from the open screen `from` (empty: close nothing) to the screen `to`
    // (empty: end the program). Null, and nothing done, while another fade runs or when no fade
    // can be made; otherwise pausable (when given) is paused with IPausable::kFadePause.
    static FadeChanger* StartScreenChange(const ZelvEngine::WString& from, const ZelvEngine::WString& to,
                                          IPausable* pausable);
    // The fade made last; it resolves exactly while a fade runs.
    static ZelvEngine::Handle_IMovie& ActiveFadeHandle();
    static bool IsFading() { return ActiveFadeHandle().IsValid(); }

    // The active handle goes with the fade it names: a later scene must never resolve it.
    ~FadeChanger() override;
    void Init(const ZelvEngine::WString& name) override;

    // Starts the sequence: "show", then the swap.
    void OnCreated();
    // The display is dark: close, open (and the journal page), then "hide" and away.
    void SwapScreens();

    void OnStart(const ZelvEngine::Handle_IMovie& movie) override;
    void OnUpdate(const ZelvEngine::Handle_IMovie& movie) override;

    ZelvEngine::WString screenToLeave;
    ZelvEngine::WString screenToShow;
    bool journalPageRequest = false;
    int32_t journalPageType = 0;
    int32_t journalPageId = -1;

private:
    // Whether the screen to show has a definition the screen manager can open.
    bool CanShow() const;

    // The screen paused for this fade: resumed only while it is still the open screen to leave.
    IPausable* m_paused = nullptr;
};
