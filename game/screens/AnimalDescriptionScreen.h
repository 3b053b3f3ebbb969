#pragma once
// The popups after a photo: a newly photographed animal with its description (the photo is
// kept in the profile when the popup opens), an already photographed one that offers to keep
// the old picture or use the new one, and a photo of no animal. The very first photo of the
// game, with hints on, leads from the popup straight to the journal's wildlife page.

#include "engine/ui/Screen.h"
#include "framework/Delegate.h"
#include "game/core/Action.h"
#include "game/core/GameClass.h"
#include "game/core/Settings.h"

class CButtonControl;

class AnimalDescriptionScreen : public ZelvEngine::Screen {
    GAME_DECLARE_CLASS(AnimalDescriptionScreen)

    using ClosedEvent = QZ::CEvent2<ZelvEngine::Handle_IMovie, bool>;

    AnimalDescriptionScreen() = default;

    void OnStart(const ZelvEngine::Handle_IMovie& movie) override;
    void OnButtonClick(ZelvEngine::Button* button) override;
    void Update() override;
    void Close(bool okButton) override;
    virtual void FireClosed(bool answer);
    virtual void FindButtons();
    void ShowAnimal();

    // The photo shown (not owned; it outlives the popup).
    void SetPhoto(AnimalPhoto* photo) { m_photo = photo; }
    AnimalPhoto* GetPhoto() const { return m_photo; }
    // The list index of a newly photographed animal: once its photo is kept it joins the
    // photos the journal has still to show. -1: none.
    void SetNewAnimalIndex(int32_t index) { m_newAnimal = index; }
    ClosedEvent& GetClosedEvent() { return m_closed; }

protected:
    // The photo copied into the profile's record of its animal.
    void StorePhoto();
    void Hide();

    CActionWorker m_worker;
    AnimalPhoto* m_photo = nullptr;
    ClosedEvent m_closed;
    CButtonControl* m_okButton = nullptr;
    ZelvEngine::Handle_IMovie m_photoPlace;
    int32_t m_newAnimal = -1;
    bool m_hiding = false;
};

class AnimalAlreadyScreen : public AnimalDescriptionScreen {
    GAME_DECLARE_CLASS(AnimalAlreadyScreen)

    AnimalAlreadyScreen() = default;

    void OnStart(const ZelvEngine::Handle_IMovie& movie) override;
    void OnButtonClick(ZelvEngine::Button* button) override;
    void FindButtons() override;
    // Esc answers as Cancel: the old picture stays.
    void OnKeyDown(const ZelvEngine::Handle_IMovie& movie, uint32_t key) override;

private:
    CButtonControl* m_cancelButton = nullptr;
    CButtonControl* m_useNewButton = nullptr;
};
