#pragma once
// The comic pages: a full-screen movie whose pictures ("frame<n>" labels) advance by clicks.
// "ComicsScreen1" and "ComicsScreen2" tell the beginning and lead to the island; "ComicsScreen3"
// tells the ending and leads to the credits. The first comic shows the island, whose upgrades
// its labels switch on ("mapwupgr") and off ("mapwoupgr").

#include "engine/ui/Screen.h"
#include "game/core/Action.h"
#include "game/core/GameClass.h"

class CButtonControl;

class ComicsScreen : public ZelvEngine::Screen {
    GAME_DECLARE_CLASS(ComicsScreen)

    ComicsScreen() = default;

    void Init(const ZelvEngine::WString& name) override;
    void Update() override;
    void Close(bool okButton) override;
    void OnStart(const ZelvEngine::Handle_IMovie& movie) override;
    void OnMouseDown(const ZelvEngine::Handle_IMovie& movie, int32_t button) override;
    void OnFrameChanged(const ZelvEngine::Handle_IMovie& movie) override;
    void OnTimelineStop(const ZelvEngine::Handle_IMovie& movie) override;
    void OnButtonClick(ZelvEngine::Button* button) override;

    // Every upgrade element of the island picture on (built look, effects running) or off.
    void ShowIslandUpgrades(bool upgraded);

    int32_t GetPicture() const { return m_picture; }
    // The page is seen: no fade runs and no other screen stands in front of it. Only then does
    // a click turn it; one meant for the menu that hides over it must not.
    bool IsShown() const;
    bool IsEndReached() const { return m_endReached; }
    const ZelvEngine::Handle_IMovie& GetIsland() const { return m_island; }

private:
    CActionWorker m_worker;
    ZelvEngine::Handle_IMovie m_island;
    int32_t m_picture = 0;
    bool m_endReached = false;
    CButtonControl* m_continue = nullptr;
};
