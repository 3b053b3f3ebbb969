#include "game/screens/ScreenSupport.h"

#include "game/core/IPausable.h"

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
