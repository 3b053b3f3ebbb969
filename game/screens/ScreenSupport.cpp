#include "game/screens/ScreenSupport.h"

#include "engine/ui/Button.h"
#include "game/core/IPausable.h"

#include <vector>

using namespace ZelvEngine;

Screen* OpenPopup(const WString& name) {
    _ScreenMgr* screens = _ScreenMgr::Instance();
    if (!screens) return nullptr;
    return instance_cast<Screen>(screens->CreateScreen(name, name, false, false).Get());
}

void ResumeMainMenu() {
    _ScreenMgr* screens = _ScreenMgr::Instance();
    if (auto* menu = dynamic_cast<IPausable*>(screens ? screens->FindScreen(u"MainMenuScreen") : nullptr)) {
        menu->Pause(0);
    }
}

void PressOnEscape(Screen& popup, CButtonControl* button, uint32_t key) {
    _ScreenMgr* screens = _ScreenMgr::Instance();
    if (key != Button::kKeyEscape || !button || !button->GetEnabled() || !button->GetVisible() || !screens)
        return;
    const std::vector<Screen*> open = screens->GetOpenScreens();
    if (!open.empty() && open.back() == &popup) button->PressAsClick();
}
