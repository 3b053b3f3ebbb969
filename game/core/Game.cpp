#include "game/core/Game.h"

#include "engine/scene/TextInstance.h"
#include "engine/ui/Screen.h"
#include "engine/ui/UserInterface.h"
#include "game/core/FadeChanger.h"
#include "game/core/LevelData.h"
#include "game/core/Settings.h"
#include "game/core/SimpleGame.h"

using ZelvEngine::Handle_IMovie;
using ZelvEngine::Instance_Movie;
using ZelvEngine::WString;

namespace {

Game* g_game = nullptr;

}  // namespace

Game::Game(SimpleGame* owner) : m_owner(owner) {
    g_game = this;
    if (auto* ui = ZelvEngine::UserInterface::Instance(); ui && ui->GetRoot()) {
        m_root = ui->GetRootHandle();
        ui->GetRoot()->SetEventHandler(this);
        ui->AddGlobalHandler(m_root);
    }
    SetState(kCreated);
}

Game::~Game() {
    Detach();
    if (g_game == this) g_game = nullptr;
}

Game* Game::Get() { return g_game; }

void Game::Detach() {
    m_hints.Reset();
    // The handle table lives with the interface: once that is gone there is nothing to detach.
    if (!ZelvEngine::UserInterface::Instance()) {
        m_root = Handle_IMovie();
        return;
    }
    if (Instance_Movie* root = m_root.GetMovie(); root && root->GetEventHandler() == this)
        root->SetEventHandler(nullptr);
    m_root = Handle_IMovie();
}

void Game::OnEnter(int32_t state) {
    if (state != kRunning) return;
    auto* ui = ZelvEngine::UserInterface::Instance();
    if (ui && ui->GetRoot()) {
        m_cursor = ui->GetRoot()->CreateInstance(kCursor, kCursor);
        ui->SetCustomCursor(m_cursor);
    }
    std::string& levelOverride = GetLevelData().levelOverrideText;
    if (!LevelOverrideText().empty()) levelOverride = LevelOverrideText();
    if (levelOverride.size() > 2) {
        CreateProfile(kTester, GetSettings().currentProfileName.empty());
        auto* screens = ZelvEngine::_ScreenMgr::Instance();
        if (screens && screens->CreateScreen(kLevelScreen, WString(), true, false).IsValid()) return;
        // Without a level screen there is no developer start: the menu comes instead.
    }
    StartNormally();
}

void Game::StartNormally() {
    GetLevelData().levelOverrideText.clear();
    if (auto* screens = ZelvEngine::_ScreenMgr::Instance()) {
        // Built once so that its content is ready before the menu shows; never shown.
        const Handle_IMovie island = screens->CreateScreen(kIsland, WString(), false, false);
        if (ZelvEngine::Instance_Base* i = island.Get()) {
            i->MoveToBack();
            i->RemoveFromParent(true);
        }
    }
    FadeChanger::StartScreenChange(WString(), kMainMenu, nullptr);
}

void Game::ShowNotices() {
    auto* screens = ZelvEngine::_ScreenMgr::Instance();
    if (!screens || !screens->IsLayerLive()) return;
    if (ZelvEngine::Screen* open = screens->FindScreen(kNotice)) {
        if (screens->IsDrawnOver(open)) screens->BringToFront(open);
        return;
    }
    // A fade would close the screen beneath and, with it, hide the popup behind the next one.
    std::string text;
    if (!HasSavedGameNotice() || FadeChanger::IsFading() || !TakeSavedGameNotice(text)) return;
    // Without the popup the notice stays on standard error, where it was written.
    Instance_Movie* notice = screens->CreateScreen(kNotice, WString(), false, false).GetMovie();
    if (auto* message = notice ? ZelvEngine::instance_cast<ZelvEngine::Instance_Text>(
                                     notice->FindChildByPath(u"message").Get())
                               : nullptr)
        message->SetText(ZelvEngine::NarrowToWide(text));
}

void Game::OnUpdate(int32_t state) {
    if (state != kRunning) return;
    ShowNotices();
    if (cursorFrontSuspended) return;
    auto* screens = ZelvEngine::_ScreenMgr::Instance();
    ZelvEngine::Instance_Base* cursor = m_cursor.Get();
    if (screens && cursor) cursor->KeepInFrontOf(screens->GetLayer());
}

void Game::OnMouseDown(const Handle_IMovie& /*movie*/, int32_t /*button*/) {
    if (m_owner && m_owner->IsPaused()) m_owner->Resume();
}
