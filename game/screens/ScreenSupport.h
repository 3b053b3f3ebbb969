#pragma once
// Small helpers the game's screens share: typed child lookups, popups opened over the current
// screen, the main menu resumed when a popup closes, and the actions screens queue most.

#include "engine/ui/Screen.h"
#include "game/controls/ButtonControl.h"
#include "game/controls/EscapeKey.h"
#include "game/core/Action.h"
#include "game/core/SceneActions.h"
#include "game/core/StandardActions.h"

// The descendant at path (names joined by ".") when it is of class T; else null.
template <class T>
T* FindChildAs(ZelvEngine::Instance_Movie& movie, ZelvEngine::WStringView path) {
    return ZelvEngine::instance_cast<T>(movie.FindChildByPath(path).Get());
}

// Opens (or finds) the popup of that definition and instance name, without background; null
// when it cannot be made or is no screen.
ZelvEngine::Screen* OpenPopup(const ZelvEngine::WString& name);
// The open "MainMenuScreen" resumed (IPausable::Pause with 0), when there is one.
void ResumeMainMenu();
// A hint that tells of a wallpaper copied to the pictures folder (ExportWallpaper) says what
// came of the copy: its "caption" when it was made; else "failed", with "where" naming the file
// it was to be.
void ShowWallpaperOutcome(const ZelvEngine::Handle_IMovie& hint, bool saved, int32_t n);

// An animation wait on a movie's label.
inline QZ::THolder<CActionBase> PlayLabelAndWait(ZelvEngine::Instance_Base& movie,
                                                 const ZelvEngine::WString& label) {
    return QZ::THolder<CActionBase>(CAnimationWaitAction::Create(movie.GetHandle(), label));
}
// A deferred call of target->method().
template <class T, class U>
QZ::THolder<CActionBase> Call(T* target, void (U::*method)()) {
    return QZ::THolder<CActionBase>(CExecuteAction::Create(QZ::MakeMethodDelegate0(target, method)));
}

// The step every screen advances its worker by.
constexpr float kScreenStep = 1.0f / 60.0f;
