#pragma once
// MainMenuScreen: the first interactive screen. It shows the current player's name, the water
// and waterfall layers, falling pine needles, two butterflies and the clouds, plays the menu
// music, asks for a name while the current player has none, and leads to the island (Play;
// the intro comic on a profile's first Play), the options, help and player popups, the credits
// and the quit question. Every click first pauses the menu (all buttons off); the popups resume
// it when they close. While the hidden debug mode is on it offers three developer keys; every
// key-down is fed to the debug level jump while the buttons are on.

#include "engine/ui/Screen.h"
#include "game/core/Action.h"
#include "game/core/GameClass.h"
#include "game/core/IPausable.h"
#include "game/effects/DeformMesh.h"

#include <vector>

class CButtonControl;

// What the main menu needs of the island it opens beneath itself on Play.
class IIslandFromMainMenu {
public:
    virtual ~IIslandFromMainMenu() = default;
    // The clouds have covered the menu: the island starts.
    virtual void StartFromMainMenu() = 0;
    // False once the island was set up for a player who is no longer the current one.
    virtual bool ShowsCurrentPlayer() const = 0;
};

class MainMenuScreen : public ZelvEngine::Screen, public IPausable {
    GAME_DECLARE_CLASS(MainMenuScreen)

    static constexpr uint32_t kKeyDelete = 0x2E;
    // Three steps: long enough for a screen made under the clouds to be drawn.
    static constexpr float kLandscapeSwapDelay = 3.0f / 60.0f;

    MainMenuScreen() = default;

    // The state machine, the water layers, the worker.
    void Update() override;
    void OnStart(const ZelvEngine::Handle_IMovie& movie) override;
    void OnKeyDown(const ZelvEngine::Handle_IMovie& movie, uint32_t key) override;
    void OnButtonClick(ZelvEngine::Button* button) override;

    // 0 resumes (buttons on), anything else pauses (buttons off); the name is shown again.
    void Pause(uint32_t flags) override;
    // The island opened the menu over itself: the clouds uncover the menu, then it takes input.
    void EnterFromIsland();

    void SetButtonsEnabled(bool on);
    bool GetButtonsEnabled() const { return m_buttonsEnabled; }
    void RefreshPlayerName();
    // Opens "NewPlayerScreen" while the current player has no name.
    void AskPlayerName();
    void CreateButterflies();
    void HideButterflies();
    void FlyButterfly(ZelvEngine::Handle_IMovie butterfly);
    ZelvEngine::Handle_IMovie GetClouds();
    void CreateWater();
    // "ComicsScreen1" beneath the menu; false when it cannot be made.
    bool OpenIntroComic();
    void OnExitConfirmClosed(ZelvEngine::Handle_IMovie dialog, bool yes);

    CActionWorker& GetWorker() { return m_worker; }
    const std::vector<ZelvEngine::Handle_IMovie>& GetButterflies() const { return m_butterflies; }

private:
    void PlayToIsland();
    void PlayIntroComic();
    void StartIsland();
    // The pack defines that screen.
    static bool CanOpen(const ZelvEngine::WString& screen);
    // The island opened beneath the menu, paused; null when it cannot be made.
    ZelvEngine::Screen* OpenIsland();
    void OpenIslandUnderClouds();
    void OpenComicUnderClouds();
    // Queues the swap of the menu's picture for the screen beneath, then the clouds parting.
    void UncoverUnderClouds(const ZelvEngine::Handle_IMovie& clouds);
    // Everything of the menu but its clouds.
    void SetLandscapeShown(bool shown);
    void HideLandscape() { SetLandscapeShown(false); }
    void ShowLandscape() { SetLandscapeShown(true); }
    void CloseMenu() { Close(false); }
    void ShowLogo();
    void EnableButtons() { SetButtonsEnabled(true); }
    // A popup of that name, or the menu resumes when it cannot be opened.
    ZelvEngine::Screen* OpenOrResume(const ZelvEngine::WString& name);
    void FadeOrResume(const ZelvEngine::WString& to);
    std::vector<CButtonControl*> Buttons() const;

    CActionWorker m_worker;
    bool m_buttonsEnabled = true;
    bool m_landscapeShown = true;
    float m_butterflyDelay = 0.0f;
    ZelvEngine::Handle_IMovie m_clouds;
    std::vector<ZelvEngine::Handle_IMovie> m_butterflies;
    // Children of the menu, looked up at its start.
    CButtonControl* m_playButton = nullptr;
    CButtonControl* m_playButton2 = nullptr;
    CButtonControl* m_playerButton = nullptr;
    CButtonControl* m_optionsButton = nullptr;
    CButtonControl* m_helpButton = nullptr;
    CButtonControl* m_quitButton = nullptr;
    CButtonControl* m_creditsButton = nullptr;
    ZelvEngine::Handle_IMovie m_exitQuestion;
    ZelvEngine::Handle_IMovie m_playerName;
    WaterfallLayers m_falls;
    WaterfallLayers m_water;
};
