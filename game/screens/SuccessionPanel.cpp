/*
 * Gives a unit button a locked look and behaviour, and lets a panel slide off the screen and
 * remove itself. The button chooses between its base class's handling and the "disabled" labels by
 * its unlocked flag. The panel's close click queues a slide and then Close on its own worker,
 * which OnUpdate advances.
 */
#include "game/screens/SuccessionPanel.h"

#include "game/core/FlyAction.h"
#include "game/screens/ScreenSupport.h"

using namespace ZelvEngine;

GAME_DEFINE_CLASS(CSuccessionUnitButton, CButtonControl)
GAME_DEFINE_CLASS(CSuccessionUpgrades, Instance_Movie)

// ---- unit button ----

void CSuccessionUnitButton::Init(const WString& name) {
    CButtonControl::Init(name);
    StopAll();
    unlocked = false;
}

// The look is chosen here only, so unlocked must be set after Init, which clears it, and before
// the movie starts; a later change affects the mouse handling but not the frame shown.
void CSuccessionUnitButton::OnStart(const Handle_IMovie& movie) {
    CButtonControl::OnStart(movie);
    if (movie.Get() != this) return;
    if (unlocked) {
        SetFrame(0);
        SetPlaying(false);
    } else {
        PlayLabel(u"disabled");
    }
}

void CSuccessionUnitButton::OnMouseDown(const Handle_IMovie& movie, int32_t button) {
    // While locked, the press never reaches the base class.
    if (unlocked) CButtonControl::OnMouseDown(movie, button);
}

void CSuccessionUnitButton::OnMouseEnter(const Handle_IMovie& movie) {
    if (unlocked) return CButtonControl::OnMouseEnter(movie);
    if (movie.Get() != this) return;
    PlayLabel(u"disabled_over");
    // The base handler is bypassed while locked, so the event is fired here and listeners still
    // learn of the hover.
    MouseEnterEvent().Fire(movie);
}

void CSuccessionUnitButton::OnMouseLeave(const Handle_IMovie& movie) {
    if (unlocked) return CButtonControl::OnMouseLeave(movie);
    if (movie.Get() != this) return;
    PlayLabel(u"disabled_leave");
    MouseLeaveEvent().Fire(movie);
}

// ---- panel ----

void CSuccessionUpgrades::Init(const WString& name) {
    Instance_Movie::Init(name);
    StopAll();
    content = companion = Handle_IMovie();
    idle = canClose = true;
    area = {0.0f, 0.0f, 0.0f, 0.0f};
    m_closeButton = nullptr;
    SetEventHandler(this);
}

void CSuccessionUpgrades::OnStart(const Handle_IMovie& movie) {
    if (movie.Get() != this) return;
    m_closeButton = FindChildAs<CButtonControl>(*this, u"ClosedButton");
    if (!m_closeButton) return;
    m_closeButton->SetListener(this);
    m_closeButton->SetEnabled(idle);
}

void CSuccessionUpgrades::OnUpdate(const Handle_IMovie& movie) {
    if (movie.Get() != this) return;
    // The worker advances before the idle test because a closing panel is already idle while its
    // slide runs.
    CActionWorker::Update(kScreenStep);
    if (idle) return;
    const Vector2 p = CursorInRoot(*this);
    // The edges count as inside: with an area of 100, 50, 300, 250 the point (300, 50) is in.
    // Outside it, content that has stopped on its "hide" label is set playing again.
    const bool inside = area[0] <= p.x && p.x <= area[2] && area[1] <= p.y && p.y <= area[3];
    auto* shown = content.GetMovie();
    if (inside || !shown) return;
    if (shown->GetCurrentLabel() == u"hide" && !shown->GetPlaying()) shown->SetPlaying(true);
}

void CSuccessionUpgrades::OnButtonClick(Button* /*button*/) {
    if (idle) return;
    if (canClose) {
        // Set before the slide is queued, so a second click during it is ignored.
        idle = true;
        if (m_closeButton) m_closeButton->SetEnabled(false);
    }
    const float x = GetX();
    AddAction(CFlyAction::Create(GetHandle(), 0.5f,
                                 QZ::THolder<PointStrategy>(DoLineStrategy<QZ::TPoint<float>>::Create(
                                     QZ::TPoint<float>(x, 0.0f), QZ::TPoint<float>(x, 600.0f))),
                                 {}, {}, {}));
    AddAction(QZ::THolder<CActionBase>(
        CExecuteAction1<bool>::Create(false, QZ::MakeMethodDelegate1(this, &CSuccessionUpgrades::Close))));
}

void CSuccessionUpgrades::Close(bool result) {
    // Keep the panel while the handlers run and while it takes itself off the scene.
    const Handle_IMovie self = GetHandle();
    m_closed.Fire(self, result);
    // A handler may already have destroyed the panel, in which case no member may be touched,
    // companion included.
    if (!self.Get()) return;
    // Detached first, so the removal below sends no events back to this handler.
    SetEventHandler(nullptr);
    if (Instance_Base* other = companion.Get()) other->RemoveFromParent(true);
    if (Instance_Base* panel = self.Get()) panel->RemoveFromParent(true);
}
