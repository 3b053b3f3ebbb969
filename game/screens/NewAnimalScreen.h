#pragma once
// A notice that names new animals, each with a description picture drawn at random, and
// closes on OK (or on any left click when the content has no OK button).

#include "engine/ui/Screen.h"
#include "framework/Delegate.h"
#include "game/core/Action.h"
#include "game/core/GameClass.h"

#include <vector>

class CButtonControl;

class NewAnimalScreen : public ZelvEngine::Screen {
    GAME_DECLARE_CLASS(NewAnimalScreen)

    struct NewAnimal {
        ZelvEngine::WString name;
    };
    using ClosedEvent = QZ::CEvent2<ZelvEngine::Handle_IMovie, bool>;

    NewAnimalScreen() = default;

    void OnStart(const ZelvEngine::Handle_IMovie& movie) override;
    void OnMouseDown(const ZelvEngine::Handle_IMovie& movie, int32_t button) override;
    void OnButtonClick(ZelvEngine::Button* button) override;
    void Update() override;
    void Close(bool okButton) override;
    virtual void FireClosed(bool answer);

    ClosedEvent& GetClosedEvent() { return m_closed; }
    std::vector<NewAnimal>& GetNewAnimals() { return m_animals; }

private:
    void Hide();

    CActionWorker m_worker;
    ClosedEvent m_closed;
    CButtonControl* m_okButton = nullptr;
    std::vector<NewAnimal> m_animals;
    bool m_hiding = false;
};
