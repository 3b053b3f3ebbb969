#include "game/screens/MainMenuScreen.h"

#include "engine/core/Random.h"
#include "engine/scene/TextInstance.h"
#include "game/controls/ButtonControl.h"
#include "game/core/FadeChanger.h"
#include "game/core/GameData.h"
#include "game/core/GameServices.h"
#include "game/core/Settings.h"
#include "game/effects/FGParticle.h"
#include "game/effects/SplineStrategy.h"
#include "game/screens/ConfirmDialogScreen.h"
#include "game/screens/CreditsScreen.h"
#include "game/screens/ScreenSupport.h"

using namespace ZelvEngine;

GAME_DEFINE_CLASS(MainMenuScreen, Screen)

namespace {

constexpr uint32_t kFirstPlayGroup = 5;
constexpr uint32_t kFirstPlayMark = 1;

bool HasFirstPlayMark() {
    const auto& groups = GetCurrentProfile().progressGroups;
    auto it = groups.find(kFirstPlayGroup);
    return it != groups.end() && it->second.count(kFirstPlayMark) != 0;
}

const std::vector<WaterfallLayer>& WaterLayers() {
    static const std::vector<WaterfallLayer> layers = {
        {u"images\\waterfall2.png", 1, 0.07f, 0.0f, 1.0f, 0.0f, 0.4f, 1, 0.5f, 0.85f, 0.021f, 0.0025f, 0.0f},
        {u"images\\waterfall3.png", 2, 0.0f, 0.0f, 0.3f, 0.0f, 0.4f, 2, 0.3f, 1.33f, 0.021f, 0.0025f, 0.0f},
        {u"images\\waterfall3.png", 2, 0.0f, 0.0f, 0.4f, 0.0f, 0.4f, 2, 0.3f, 0.53f, 0.013f, 0.0021f, 0.0f},
    };
    return layers;
}

const std::vector<WaterfallLayer>& FallLayers() {
    static const std::vector<WaterfallLayer> layers = {
        {u"images\\waterfall.png", 1, 0.0f, -1.0f, 2.0f, 0.0f, 0.5f, 1, 0.0f, 1.0f, 0.1f, 0.1f, 0.0f},
        {u"images\\waterfall.png", 1, 0.02f, -0.4f, 2.0f, 0.0f, 0.5f, 1, 0.0f, 1.0f, 0.1f, 0.1f, 0.0f},
        {u"images\\waterfall.png", 1, 0.0f, -0.6f, 1.0f, 0.0f, 0.2f, 2, 0.0f, 1.0f, 0.1f, 0.1f, 0.0f},
    };
    return layers;
}

}  // namespace

void MainMenuScreen::Update() {
    Screen::Update();
    m_falls.Advance(kScreenStep);
    m_water.Advance(kScreenStep);
    m_worker.Update(kScreenStep);
}

std::vector<CButtonControl*> MainMenuScreen::Buttons() const {
    return {m_playButton, m_playButton2, m_playerButton, m_optionsButton,
            m_helpButton, m_quitButton,  m_creditsButton};
}

void MainMenuScreen::OnStart(const Handle_IMovie& movie) {
    if (!movie.Get() || movie.Get()->GetName() != GetName()) return;
    CreateBackground(false);
    SetScreenPosition(0, 0);
    AddAsGlobalHandler();
    m_playButton = FindChildAs<CButtonControl>(*this, u"PanelBottom.PlayButton");
    m_playButton2 = FindChildAs<CButtonControl>(*this, u"PlayButton");
    m_playerButton = FindChildAs<CButtonControl>(*this, u"PanelLeft.PlayerButton");
    m_optionsButton = FindChildAs<CButtonControl>(*this, u"PanelBottom.OptionsButton");
    m_helpButton = FindChildAs<CButtonControl>(*this, u"PanelBottom.HelpButton");
    m_quitButton = FindChildAs<CButtonControl>(*this, u"PanelBottom.QuitButton");
    m_creditsButton = FindChildAs<CButtonControl>(*this, u"PanelBottom.CreditsButton");
    for (CButtonControl* b : Buttons()) {
        if (b) b->SetListener(this);
    }
    SetButtonsEnabled(m_buttonsEnabled);
    m_playerName = FindChildByPath(u"PanelLeft.PlayerButton.Text").AsText();
    CreateWater();
    RefreshPlayerName();
    CreateButterflies();
    AskPlayerName();
    GetClouds();
    FadeOrStopSound(u"..\\KestSplash3.ogg", true, 0.5f);
    PlaySoundIfIdle(u"Menu", true, true, 1.0f);
    ShowLogo();
}

void MainMenuScreen::ShowLogo() {
    // The title stands over the menu of every named player, the first menu of a new one too;
    // only the name question covers it.
    if (Instance_Base* logo = FindChildByPath(u"logo").Get())
        logo->SetVisible(m_landscapeShown && !GetCurrentProfile().name.empty());
}

void MainMenuScreen::SetButtonsEnabled(bool on) {
    m_buttonsEnabled = on;
    if (!m_playButton) return;
    for (CButtonControl* b : Buttons()) {
        if (b) b->SetEnabled(on);
    }
}

void MainMenuScreen::Pause(uint32_t flags) {
    SetButtonsEnabled(flags == 0);
    RefreshPlayerName();
    ShowLogo();
}

void MainMenuScreen::RefreshPlayerName() {
    if (auto* text = static_cast<Instance_Text*>(m_playerName.Get())) text->SetText(GetCurrentProfile().name);
}

void MainMenuScreen::AskPlayerName() {
    if (!GetCurrentProfile().name.empty()) return;
    SetButtonsEnabled(false);
    // Without the popup nobody could give a name, and the menu would stay locked.
    if (!OpenPopup(u"NewPlayerScreen")) SetButtonsEnabled(true);
}

void MainMenuScreen::CreateWater() {
    const Handle_IMovie place = FindChildByPath(u"PanelRight.WaterPlace").AsMovie();
    auto* placeMovie = place.GetMovie();
    if (!placeMovie) return;
    CreateWaterLayers(m_water, WaterLayers(), place, GetGameData().FindLayerSet("water_mainmenu"));
    CreateWaterLayers(m_falls, FallLayers(), place, GetGameData().FindLayerSet("faterfall"));
    auto* pine = instance_cast<CFGParticle>(
        placeMovie->CreateEmptyInstanceOfClass(u"PineParticle", "CFGParticle").Get());
    if (!pine) return;
    pine->Load(u"effects\\pina.fgp");
    pine->SetTexture(u"images\\particles_013.png");
    pine->localSpace = false;
    pine->SetEmitTime(-1.0f);
    pine->GetSystem().SetPosition(0.0f, 0.0f);
    pine->SetPosition(940.0f, 640.0f);
}

void MainMenuScreen::CreateButterflies() {
    if (!m_butterflies.empty()) return;
    auto* place = FindChildByPath(u"BaterflayPlace").GetMovie();
    if (!place) return;
    for (int i = 1; i <= 2; ++i) {
        const WString n = NarrowToWide(std::to_string(i));
        Instance_Base* b = place->CreateInstance(u"Butterflyes" + n, u"butterfly_" + n).Get();
        if (!b) continue;
        b->SetX(-100.0f);
        if (i == 2) b->SetScaleY(-1.0f);
        m_butterflies.push_back(b->GetHandle());
        m_butterflyDelay = static_cast<float>(i - 1) * 3.0f;
        FlyButterfly(b->GetHandle());
    }
}

void MainMenuScreen::HideButterflies() {
    for (const Handle_IMovie& h : m_butterflies) {
        if (Instance_Base* b = h.Get()) b->SetVisible(false);
    }
}

void MainMenuScreen::FlyButterfly(Handle_IMovie butterfly) {
    auto* movie = butterfly.GetMovie();
    if (!movie) return;
    movie->SetPaused(false);
    const PathDef* path = GetGameData().FindPath(WideToNarrow(movie->GetName()));
    if (!path) return;
    QZ::THolder<CActionBase> chain(CWaitAction::Create(m_butterflyDelay));
    chain
        ->AddNextAction(QZ::THolder<CActionBase>(
            CAnimalFlyAction::Create(butterfly, 25.0f, *path, {0.0f, 0.0f}, {1.0f, 0.0f})))
        ->AddNextAction(QZ::THolder<CActionBase>(
            CExecuteAction1<bool>::Create(true, QZ::MakeMethodDelegate1(movie, &Instance_Movie::SetPaused))))
        ->AddNextAction(QZ::THolder<CActionBase>(
            CWaitAction::Create(static_cast<float>(Rand15::ThreadInstance().Next() % 5))))
        ->AddNextAction(QZ::THolder<CActionBase>(CExecuteAction1<Handle_IMovie>::Create(
            butterfly, QZ::MakeMethodDelegate1(this, &MainMenuScreen::FlyButterfly))));
    m_worker.StartAction(chain);
}

Handle_IMovie MainMenuScreen::GetClouds() {
    if (m_clouds.IsValid()) return m_clouds;
    if (auto* place = FindChildByPath(u"CloudsPlace").GetMovie()) {
        m_clouds = place->CreateInstance(u"cloud_anim_main", u"clouds");
    }
    return m_clouds;
}

bool MainMenuScreen::OpenIntroComic() {
    Screen* comic = OpenPopup(u"ComicsScreen1");
    if (!comic) return false;
    comic->MoveToBack();
    return true;
}

void MainMenuScreen::PlayIntroComic() {
    HideButterflies();
    m_worker.StopAll();
    const Handle_IMovie clouds = GetClouds();
    m_worker.AddAction(CAnimationWaitAction::Create(clouds, u"hide"));
    // Made under the clouds, as the island is: not in the frame that answers the press.
    m_worker.AddAction(Call(this, &MainMenuScreen::OpenComicUnderClouds));
    UncoverUnderClouds(clouds);
    m_worker.AddAction(Call(this, &MainMenuScreen::CloseMenu));
}

void MainMenuScreen::UncoverUnderClouds(const Handle_IMovie& clouds) {
    // The screen beneath is drawn from the step after it is made; then the menu's own picture
    // goes while the clouds still cover it, so that they part over that screen, not the menu.
    m_worker.AddAction(CWaitAction::Create(kLandscapeSwapDelay));
    m_worker.AddAction(Call(this, &MainMenuScreen::HideLandscape));
    m_worker.AddAction(CAnimationWaitAction::Create(clouds, u"show_island"));
}

void MainMenuScreen::SetLandscapeShown(bool shown) {
    m_landscapeShown = shown;
    for (Instance_Base* child : GetChildren())
        if (child->GetName() != u"CloudsPlace") child->SetVisible(shown);
    ShowLogo();
}

void MainMenuScreen::OpenComicUnderClouds() {
    if (OpenIntroComic()) return;
    // Without the comic the island comes, and without that the menu again.
    OpenIslandUnderClouds();
    StartIsland();
}

void MainMenuScreen::PlayToIsland() {
    _ScreenMgr* screens = _ScreenMgr::Instance();
    Screen* left = screens ? screens->FindScreen(u"IslandScreen") : nullptr;
    if (auto* old = dynamic_cast<IIslandFromMainMenu*>(left); old && !old->ShowsCurrentPlayer()) {
        // The island left behind belongs to the player before a switch: its counters and
        // upgrades are not this player's. It goes at once, so a new one takes its name.
        left->RemoveFromParent(true);
        left = nullptr;
    }
    const bool reused = left != nullptr;
    if (reused) {
        // An island the menu was entered from still closes after its delay: taken back now, it
        // drops that close, or the menu would close over nothing.
        OpenIsland();
        StartIsland();
    } else if (!CanOpen(u"IslandScreen")) {
        // Closing the menu over nothing would leave a black screen.
        Pause(0);
        return;
    }
    HideButterflies();
    m_worker.StopAll();
    const Handle_IMovie clouds = GetClouds();
    m_worker.AddAction(CAnimationWaitAction::Create(clouds, u"hide"));
    // A new island is made and first drawn once the clouds cover the menu: its set-up and
    // first draw would otherwise hold the frame that answers the press.
    if (!reused) m_worker.AddAction(Call(this, &MainMenuScreen::OpenIslandUnderClouds));
    m_worker.AddAction(Call(this, &MainMenuScreen::StartIsland));
    UncoverUnderClouds(clouds);
    m_worker.AddAction(Call(this, &MainMenuScreen::CloseMenu));
}

bool MainMenuScreen::CanOpen(const WString& screen) {
    _ScreenMgr* screens = _ScreenMgr::Instance();
    return screens && screens->HasDefinition(screen);
}

Screen* MainMenuScreen::OpenIsland() {
    Screen* island = OpenPopup(u"IslandScreen");
    if (auto* pausable = dynamic_cast<IPausable*>(island)) pausable->Pause(IPausable::kFadePause);
    return island;
}

void MainMenuScreen::OpenIslandUnderClouds() {
    // Without an island the clouds open on the menu again.
    if (!OpenIsland()) EnterFromIsland();
}

void MainMenuScreen::StartIsland() {
    // By name in the layer: an island made in this step has not started, so it is not open yet.
    _ScreenMgr* screens = _ScreenMgr::Instance();
    Instance_Movie* layer = screens ? screens->GetLayer().GetMovie() : nullptr;
    if (auto* island =
            dynamic_cast<IIslandFromMainMenu*>(layer ? layer->FindChild(u"IslandScreen") : nullptr))
        island->StartFromMainMenu();
}

Screen* MainMenuScreen::OpenOrResume(const WString& name) {
    Screen* popup = OpenPopup(name);
    // No popup would ever resume the menu.
    if (!popup) Pause(0);
    return popup;
}

void MainMenuScreen::FadeOrResume(const WString& to) {
    if (!FadeChanger::StartScreenChange(GetName(), to, this)) Pause(0);
}

void MainMenuScreen::OnButtonClick(Button* button) {
    if (!button) return;
    Pause(IPausable::kFadePause);
    if (button == m_playButton || button == m_playButton2) {
        SetButtonsEnabled(false);
        if (HasFirstPlayMark()) {
            GetCurrentProfile().progressGroups[kFirstPlayGroup].erase(kFirstPlayMark);
            // Without the comic the first Play goes to the island as every later one does.
            if (CanOpen(u"ComicsScreen1")) {
                PlayIntroComic();
            } else {
                PlayToIsland();
            }
        } else {
            PlayToIsland();
        }
        if (m_buttonsEnabled) return;  // nothing could be opened
        m_worker.StartAction(PlayLabelAndWait(*this, u"hide"));
    } else if (button == m_optionsButton) {
        OpenOrResume(u"OptionsScreen");
    } else if (button == m_helpButton) {
        OpenOrResume(u"HelpScreen");
    } else if (button == m_playerButton) {
        OpenOrResume(u"PlayersScreen");
    } else if (button == m_creditsButton) {
        CreditsFromMainMenu = true;
        FadeOrResume(u"CreditsScreen");
    } else if (button == m_quitButton) {
        auto* question = instance_cast<ConfirmDialogScreen>(OpenPopup(u"ExitConfirmScreen"));
        if (!question) {
            Pause(0);
            return;
        }
        m_exitQuestion = question->GetHandle();
        question->GetClosedEvent().Set(QZ::MakeInstanceDelegate(this, &MainMenuScreen::OnExitConfirmClosed));
    } else {
        Pause(0);
    }
}

void MainMenuScreen::OnExitConfirmClosed(Handle_IMovie /*dialog*/, bool yes) {
    m_exitQuestion = Handle_IMovie{};
    if (yes) {
        FadeOrResume(WString());
    } else {
        Pause(0);
    }
}

void MainMenuScreen::OnKeyDown(const Handle_IMovie& /*movie*/, uint32_t key) {
    if (DebugModeEnabled) {
        if (!m_buttonsEnabled) return;
        if (key == kKeyDelete) {
            if (m_playButton && m_playButton->GetEnabled()) {
                ResetSavedData();
                AskPlayerName();
            }
        } else if (key == 'D') {
            DialogBlockSelector = -1;
            FadeChanger::StartScreenChange(GetName(), u"DialogScreen", this);
        } else if (key == 'C') {
            FadeChanger::StartScreenChange(GetName(), u"ComicsScreen3", this);
        }
    }
    if (m_buttonsEnabled) DebugLevelJump(GetDebugKeyMatcher(), key);
}

void MainMenuScreen::EnterFromIsland() {
    HideButterflies();
    m_worker.StopAll();
    SetButtonsEnabled(false);
    SetFrameFromLabel(u"show");
    // Made over the island, the menu shows only its clouds until they cover the island.
    HideLandscape();
    const Handle_IMovie clouds = GetClouds();
    m_worker.AddAction(CAnimationWaitAction::Create(clouds, u"show"));
    m_worker.AddAction(Call(this, &MainMenuScreen::ShowLandscape));
    m_worker.AddAction(CAnimationWaitAction::Create(clouds, u"hide_island"));
    m_worker.AddAction(Call(this, &MainMenuScreen::EnableButtons));
    m_worker.AddAction(Call(this, &MainMenuScreen::CreateButterflies));
    m_worker.StartAction(PlayLabelAndWait(*this, u"show"));
}
