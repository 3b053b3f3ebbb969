/*
 * Opens popups through the screen manager, resumes the main menu and fills in the wallpaper hint,
 * quietly doing nothing when the screen or movie concerned is not there.
 */
#include "game/screens/ScreenSupport.h"

#include "engine/scene/TextInstance.h"
#include "game/core/GameServices.h"
#include "game/core/IPausable.h"

using namespace ZelvEngine;

Screen* OpenPopup(const WString& name) {
    _ScreenMgr* screens = _ScreenMgr::Instance();
    if (!screens) return nullptr;
    return instance_cast<Screen>(screens->CreateScreen(name, name, false, false).Get());
}

void ResumeMainMenu() {
    _ScreenMgr* screens = _ScreenMgr::Instance();
    // The menu is reached through IPausable alone, so its screen class need not be known here.
    if (auto* menu = dynamic_cast<IPausable*>(screens ? screens->FindScreen(u"MainMenuScreen") : nullptr)) {
        menu->Pause(0);
    }
}

void ShowWallpaperOutcome(const Handle_IMovie& hint, bool saved, int32_t n) {
    Instance_Movie* movie = hint.GetMovie();
    if (!movie) return;
    if (auto* where = FindChildAs<Instance_Text>(*movie, u"where")) where->SetText(WallpaperTarget(n));
    // These two texts and the caption are never visible together.
    for (const char16_t* name : {u"failed", u"where"})
        if (Instance_Base* text = movie->FindChild(name)) text->SetVisible(!saved);
    if (Instance_Base* caption = movie->FindChild(u"caption")) caption->SetVisible(saved);
}
