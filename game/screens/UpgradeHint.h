#pragma once
// The offer window of an island upgrade: the upgrade's name and picture, up to two costs with
// the shortfall marked, the animals it brings, and Buy / Cancel. The closed event carries the
// window's handle and whether the player bought.

#include "engine/scene/InstanceMovie.h"
#include "engine/ui/Component.h"
#include "framework/Delegate.h"
#include "game/core/Action.h"
#include "game/core/GameClass.h"
#include "game/core/GameData.h"
#include "game/core/GameServices.h"

class CButtonControl;

// Of the reasons' texts (children named after UpgradeRefusalName), only the one of `refusal`
// shows; nothing for a window without them.
void ShowUpgradeRefusal(ZelvEngine::Instance_Base* reasons, UpgradeRefusal refusal);

class CUpgradeHint : public ZelvEngine::Instance_Movie,
                     public ZelvEngine::IInstanceEventHandler,
                     public ZelvEngine::ButtonListener,
                     public CActionWorker {
    GAME_DECLARE_CLASS(CUpgradeHint)

    using ClosedEvent = QZ::CEvent2<ZelvEngine::Handle_IMovie, bool>;

    CUpgradeHint() = default;

    void Init(const ZelvEngine::WString& name) override;
    // Fires the closed event, then takes the window off the scene.
    virtual void Close(bool bought);
    void OnStart(const ZelvEngine::Handle_IMovie& movie) override;
    void OnUpdate(const ZelvEngine::Handle_IMovie& movie) override;
    void OnButtonClick(ZelvEngine::Button* button) override;

    // Buy is offered only for an affordable and allowed upgrade; a tutorial offer cannot be
    // declined. Otherwise the shortfall text says why.
    void UpdateBuyButton();
    // Hides, shows the offer of the location and index written meanwhile, shows again.
    void ChangeUpgrade();

    ClosedEvent& GetClosedEvent() { return m_closed; }
    CButtonControl* GetBuyButton() const { return m_buy; }
    CButtonControl* GetCancelButton() const { return m_cancel; }

    int32_t location = 0;  // 1 to 4, written by the island
    bool tutorial = false;
    int32_t upgradeIndex = -1;  // into the location's upgrades

private:
    void ShowUpgradeInfo(int32_t index);
    void ShowCurrentUpgrade() { ShowUpgradeInfo(m_pendingIndex); }
    void ShowCost(int32_t slot, int32_t resource, uint32_t amount);
    void ShowAnimals(const UpgradeDef& record);

    ClosedEvent m_closed;
    CButtonControl* m_buy = nullptr;
    CButtonControl* m_cancel = nullptr;
    ZelvEngine::Handle_IMovie m_shortfall;
    ZelvEngine::WString m_defaultName;  // the content's name text, for upgrades without an entry
    int32_t m_pendingIndex = -1;
    bool m_closing = false;
};
