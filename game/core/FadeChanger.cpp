#include "game/core/FadeChanger.h"

#include "engine/core/EngineManager.h"
#include "engine/ui/Screen.h"
#include "framework/Delegate.h"
#include "game/core/SceneActions.h"
#include "game/core/StandardActions.h"

using ZelvEngine::Handle_IMovie;
using ZelvEngine::WString;

GAME_DEFINE_CLASS(FadeChanger, ZelvEngine::Instance_Movie)

Handle_IMovie& FadeChanger::ActiveFadeHandle() {
    static Handle_IMovie handle;
    return handle;
}

FadeChanger* FadeChanger::StartScreenChange(const WString& from, const WString& to, IPausable* pausable) {
    if (IsFading()) return nullptr;
    auto* screens = ZelvEngine::_ScreenMgr::Instance();
    auto* layer = screens ? screens->GetLayer().GetMovie() : nullptr;
    if (!layer) return nullptr;
    ActiveFadeHandle() = layer->CreateInstance(kDefinition, kDefinition, StaticClass());
    FadeChanger* fade = ZelvEngine::instance_cast<FadeChanger>(ActiveFadeHandle().Get());
    if (!fade) return nullptr;
    // Screens opened while it runs (the new one bringing itself to the front as it starts, a
    // popup it opens) stay beneath it, so the whole display darkens and brightens.
    layer->KeepChildInFront(ActiveFadeHandle());
    fade->screenToLeave = from;
    fade->screenToShow = to;
    // Paused only once the fade exists: a failed fade must not freeze the screen for good.
    if (pausable) pausable->Pause(IPausable::kFadePause);
    fade->m_paused = pausable;
    return fade;
}

FadeChanger::~FadeChanger() {
    if (ActiveFadeHandle() == GetHandle()) ActiveFadeHandle() = Handle_IMovie();
}

void FadeChanger::Init(const WString& name) {
    Instance_Movie::Init(name);
    SetEventHandler(this);
}

void FadeChanger::OnStart(const Handle_IMovie& movie) {
    if (movie == GetHandle()) OnCreated();
}

void FadeChanger::OnUpdate(const Handle_IMovie& /*movie*/) { CActionWorker::Update(CActionBase::kStep); }

void FadeChanger::OnCreated() {
    // The movie is laid out around its centre.
    SetPosition(512.0f, 384.0f);
    AddAction(CAnimationWaitAction::Create(GetHandle(), u"show"));
    AddAction(CExecuteAction::Create(QZ::MakeMethodDelegate0(this, &FadeChanger::SwapScreens)));
}

bool FadeChanger::CanShow() const {
    auto* screens = ZelvEngine::_ScreenMgr::Instance();
    return screens && screens->HasDefinition(screenToShow);
}

void FadeChanger::SwapScreens() {
    auto* screens = ZelvEngine::_ScreenMgr::Instance();
    if (!screenToShow.empty() && screens && !CanShow()) {
        // The pack has no such screen: closing this one would leave an empty window, so the
        // player stays where they are and that screen runs on.
        if (m_paused && dynamic_cast<IPausable*>(screens->FindScreen(screenToLeave)) == m_paused)
            m_paused->Pause(0);
        MoveToFront();
        AddAction(CAnimationWaitAction::Create(GetHandle(), u"hide", true));
        return;
    }
    if (!screenToLeave.empty() && screens) screens->CloseScreen(screenToLeave, false);
    if (screenToShow.empty()) {
        // Stays dark: the main loop ends after this tick.
        if (auto* engine = ZelvEngine::EngineManager::Instance()) engine->quit = true;
        return;
    }
    if (screens) {
        Handle_IMovie shown = screens->CreateScreen(screenToShow, WString(), true, false);
        if (journalPageRequest) {
            if (auto* journal = dynamic_cast<IJournalPageTarget*>(shown.Get()))
                journal->OpenPage(journalPageType, journalPageId, 0);
        }
    }
    MoveToFront();
    AddAction(CAnimationWaitAction::Create(GetHandle(), u"hide", true));
}
