#pragma once
// The island between levels: the map with its habitats and castle (CLocationStrategy), four
// upgrade buttons, the resource counters, and Play, Journal and Menu. Pressing an upgrade
// button opens the offer window; a purchase builds the upgrade with a ribbon-and-sparkle
// effect, a completed set announces the next one, and the thirty-second purchase leads to the
// ending comic. Pause bits: 0x04 the three main buttons off, 0x20 the map ignores the pointer,
// 0x80 the upgrade buttons off.

#include "engine/ui/Screen.h"
#include "game/controls/ButtonControl.h"
#include "game/core/Action.h"
#include "game/core/GameClass.h"
#include "game/core/IPausable.h"
#include "game/screens/LocationStrategy.h"
#include "game/screens/MainMenuScreen.h"

#include <map>
#include <utility>
#include <vector>

class CUpgradeHint;
class CUpgradeButton;
class MapMenuScreen;
struct PlayerProfile;

// The habitat the wildlife photo screen shows (0 to 4; 5 the scene behind the castle) and the
// point it zooms in from, both written at the click that opens it.
extern int32_t WildlifeHabitat;
extern ZelvEngine::Vector2 WildlifeZoomOrigin;

class IslandScreen : public ZelvEngine::Screen, public IPausable, public IIslandFromMainMenu {
    GAME_DECLARE_CLASS(IslandScreen)

    static constexpr uint32_t kButtonsOff = 0x04;
    static constexpr uint32_t kMapOff = 0x20;
    static constexpr uint32_t kUpgradesOff = 0x80;
    static constexpr uint32_t kUpgradePressed = 0x24;
    static constexpr uint32_t kTotalUpgrades = 32;

    // Saves the Setting file first: the island is where a run's progress is kept.
    IslandScreen();
    ~IslandScreen() override;

    void Init(const ZelvEngine::WString& name) override;
    void OnStart(const ZelvEngine::Handle_IMovie& movie) override;
    void OnShow() override;
    void Update() override;
    void OnKeyDown(const ZelvEngine::Handle_IMovie& movie, uint32_t key) override;
    void OnMouseDown(const ZelvEngine::Handle_IMovie& movie, int32_t button) override;
    void OnButtonClick(ZelvEngine::Button* button) override;
    void Pause(uint32_t flags) override;
    // The hints' hold: the island's buttons as the hint asks, but its Menu stays reachable.
    void PauseForHint(uint32_t flags);
    void StartFromMainMenu() override;
    bool ShowsCurrentPlayer() const override;

    void OnPopupClosed(ZelvEngine::Handle_IMovie sender, bool accepted);
    void OnHintShown(ZelvEngine::Handle_IMovie hint);
    void OnUpgradeButtonPress(ZelvEngine::Handle_IMovie button, MouseButtons mouseButton);
    void OpenUpgradeHint(uint32_t location);

    void UpdateResourceCounters();
    void UpdateGlows(bool off);
    void UpdateSparkles(bool off);
    void EnableUpgradeButtons(bool enable);
    void BlinkUpgradeButtons(int32_t location);

    uint32_t GetPauseFlags() const { return m_pauseFlags; }
    CLocationStrategy* GetLocationStrategy() const { return m_strategy.Get(); }
    CUpgradeHint* GetUpgradeOffer() const { return m_offer; }
    const ZelvEngine::Handle_IMovie& GetRefusal() const { return m_refusal; }
    CActionWorker& GetWorker() { return m_worker; }
    CUpgradeButton* GetUpgradeButton(int32_t location) const;

private:
    void InitUpgradeButton(const ZelvEngine::WString& name, int32_t location);
    void Enter();
    void EnterAfterPhoto();
    void PrepareHints();
    void ShowIslandHints();
    void ShowAttentionMarks();
    void HighlightPlayButton();
    void PlayUpgradeEffect(float w, float h, float x0, float y0, float x1, float y1);
    void StartBurst(ZelvEngine::Handle_IMovie burst);
    void FlashUpgradeButtons();
    void OpenWildlife(int32_t location);
    void OpenMapMenu();
    void OpenMainMenu();
    void CloseAfterDelay();
    void GoToLevel();
    void GoToJournal();
    void GoToThirdComic();
    void Resume() { Pause(0); }
    void PauseForPopup() { Pause(kFadePause); }
    void QueuePauseBehindHint();
    // The hold under the map menu is kept while it is open and given back when it closes.
    void HoldForMapMenu();
    void GiveBackAfterMapMenu();
    void SetHintInput(bool on);
    void PutLessonAside();
    void UpdateGlowsOn() { UpdateGlows(false); }
    void UpdateSparklesOn() { UpdateSparkles(false); }
    void CloseScreen() { Close(false); }
    bool ShowHint(const char16_t* name);
    // "NewUpgradesText" played after `after` and removed at its end; its handle (may be empty).
    ZelvEngine::Handle_IMovie AnnounceNewSet(QZ::THolder<CActionBase> after);

    // What the hint worker pauses: the island, through PauseForHint.
    class HintHold : public IPausable {
    public:
        explicit HintHold(IslandScreen& island) : m_island(island) {}
        void Pause(uint32_t flags) override { m_island.PauseForHint(flags); }

    private:
        IslandScreen& m_island;
    };
    // The island as the map menu found it.
    struct MenuHold {
        bool held = false;
        uint32_t flags = 0;
        bool mapPaused = false;
        bool byHint = false;
        std::vector<std::pair<ZelvEngine::Handle_IMovie, bool>> buttons;  // and whether enabled
    };

    CActionWorker m_worker;
    HintHold m_hintHold{*this};
    MenuHold m_underMenu;
    CButtonControl* m_play = nullptr;
    CButtonControl* m_menu = nullptr;
    CButtonControl* m_journal = nullptr;
    CButtonControl* m_tutorialOk = nullptr;
    CUpgradeHint* m_offer = nullptr;
    MapMenuScreen* m_mapMenu = nullptr;
    ZelvEngine::Handle_IMovie m_upgradePlace;
    ZelvEngine::Handle_IMovie m_refusal;
    std::map<ZelvEngine::WString, int32_t> m_upgradeButtons;
    QZ::THolder<CLocationStrategy> m_strategy;
    uint32_t m_pauseFlags = 0;
    bool m_heldByHint = false;  // the pause is a hint's, which leaves the Menu reachable
    int32_t m_tutorialLocation = 0;
    QZ::THolder<CActionBase> m_pendingPurchase;
    bool m_showPending = false;
    // The player the island was set up for (0: none yet): its counters, built upgrades and
    // hints are his.
    uint64_t m_player = 0;
    ZelvEngine::WString m_playerName;
};
