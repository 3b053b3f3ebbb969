/*
 * Plays the credits and, on a mouse press, requests a fade to the screen that CreditsFromMainMenu
 * selects.
 */
#include "game/screens/CreditsScreen.h"

#include "game/core/FadeChanger.h"

using namespace ZelvEngine;

GAME_DEFINE_CLASS(CreditsScreen, Screen)

bool CreditsFromMainMenu = true;

void CreditsScreen::OnStart(const Handle_IMovie& movie) {
    // Start events of child movies must not set the screen up again.
    if (movie.Get() != this) return;
    CreateBackground(false);
    SetScreenPosition(512, 384);
    SetPlaying(true);
}

void CreditsScreen::OnMouseDown(const Handle_IMovie& /*movie*/, int32_t /*button*/) {
    const WString target = CreditsFromMainMenu ? u"MainMenuScreen" : u"IslandScreen";
    if (FadeChanger::StartScreenChange(GetName(), target, nullptr)) SetEventHandler(nullptr);
}
