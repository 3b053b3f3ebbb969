#pragma once
// CreditsScreen: the credits movie, left by any click for the main menu or, when it was
// reached from the ending comic, for the island.

#include "engine/ui/Screen.h"
#include "game/core/GameClass.h"

// True at start and after the main menu's credits button; the ending comic clears it.
extern bool CreditsFromMainMenu;

class CreditsScreen : public ZelvEngine::Screen {
    GAME_DECLARE_CLASS(CreditsScreen)

    CreditsScreen() = default;

    // Background (not dimmed), at 512, 384, the credits playing.
    void OnStart(const ZelvEngine::Handle_IMovie& movie) override;
    // Any button: a fade to where the credits were reached from; once it runs no further event
    // reaches the screen, and a refused fade leaves the next click to try again.
    void OnMouseDown(const ZelvEngine::Handle_IMovie& movie, int32_t button) override;
};
