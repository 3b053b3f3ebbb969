#pragma once
// Two classes the island's content may name for its movies: a panel that slides away when its
// close button is clicked, and a unit button with a locked look.

#include "engine/scene/InstanceMovie.h"
#include "engine/ui/Button.h"
#include "framework/Delegate.h"
#include "game/controls/ButtonControl.h"
#include "game/core/Action.h"
#include "game/core/GameClass.h"

#include <array>

class CSuccessionUnitButton : public CButtonControl, public CActionWorker {
    GAME_DECLARE_CLASS(CSuccessionUnitButton)

    CSuccessionUnitButton() = default;

    void Init(const ZelvEngine::WString& name) override;
    void OnStart(const ZelvEngine::Handle_IMovie& movie) override;
    void OnMouseDown(const ZelvEngine::Handle_IMovie& movie, int32_t button) override;
    void OnMouseEnter(const ZelvEngine::Handle_IMovie& movie) override;
    void OnMouseLeave(const ZelvEngine::Handle_IMovie& movie) override;

    // Locked until told otherwise: a content movie of this class starts with the locked look.
    bool unlocked = false;
};

class CSuccessionUpgrades : public ZelvEngine::Instance_Movie,
                            public ZelvEngine::IInstanceEventHandler,
                            public ZelvEngine::ButtonListener,
                            public CActionWorker {
    GAME_DECLARE_CLASS(CSuccessionUpgrades)

    using ClosedEvent = QZ::CEvent2<ZelvEngine::Handle_IMovie, bool>;

    CSuccessionUpgrades() = default;

    void Init(const ZelvEngine::WString& name) override;
    // Fires the closed event, then removes the companion and the panel.
    virtual void Close(bool result);
    void OnStart(const ZelvEngine::Handle_IMovie& movie) override;
    void OnUpdate(const ZelvEngine::Handle_IMovie& movie) override;
    void OnButtonClick(ZelvEngine::Button* button) override;

    ClosedEvent& GetClosedEvent() { return m_closed; }
    CButtonControl* GetCloseButton() const { return m_closeButton; }

    ZelvEngine::Handle_IMovie content;
    bool idle = true;
    bool canClose = true;
    std::array<float, 4> area{0.0f, 0.0f, 0.0f, 0.0f};  // left, top, right, bottom
    ZelvEngine::Handle_IMovie companion;

private:
    ClosedEvent m_closed;
    CButtonControl* m_closeButton = nullptr;
};
