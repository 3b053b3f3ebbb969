/*
 * Decides which popup may answer a press of Esc, by comparing the popup's screen with the last
 * open one and remembering the number of the press already used.
 */
#include "game/controls/EscapeKey.h"

#include "engine/ui/Button.h"
#include "engine/ui/Screen.h"
#include "engine/ui/UserInterface.h"
#include "game/controls/ButtonControl.h"

#include <algorithm>
#include <vector>

using namespace ZelvEngine;

namespace {
uint32_t g_escapeTaken = 0;  // the key-down that Esc last answered
}  // namespace

bool StandsOnTop(const Instance_Base& popup) {
    _ScreenMgr* screens = _ScreenMgr::Instance();
    const std::vector<Screen*> open = screens ? screens->GetOpenScreens() : std::vector<Screen*>();
    // The nearest ancestor that is an open screen decides; a popup inside no open screen is never
    // on top.
    for (const Instance_Base* i = &popup; i; i = i->GetParent()) {
        if (std::find(open.begin(), open.end(), i) != open.end()) return i == open.back();
    }
    return false;
}

bool TakeEscape(const Instance_Base& popup, uint32_t key) {
    // Outside the interface's hand-out (a direct call) each call is a press of its own.
    const uint32_t press = UserInterface::CurrentKeyDown();
    if (key != Button::kKeyEscape || (press != 0 && press == g_escapeTaken) || !StandsOnTop(popup))
        return false;
    // Recorded only on success, so a refused popup leaves the press for another.
    g_escapeTaken = press;
    return true;
}

bool PressOnEscape(const Instance_Base& popup, CButtonControl* button, uint32_t key) {
    // TakeEscape comes last because it uses up the press: a hidden or disabled button must not
    // consume it.
    if (!button || !button->GetEnabled() || !button->GetVisible() || !TakeEscape(popup, key)) return false;
    button->PressAsClick();
    return true;
}
