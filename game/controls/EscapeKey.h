#pragma once
// Esc as the answer of the popup on top: one press answers one popup, whichever of the popups
// and screens that hear the key hears it first.

#include <cstdint>

namespace ZelvEngine {
class Instance_Base;
}
class CButtonControl;

// The popup (or the screen it stands in) is the top open screen: nothing opened over it takes
// the keys.
bool StandsOnTop(const ZelvEngine::Instance_Base& popup);
// This press of Esc taken for the popup: false for another key, when the popup does not stand
// on top, or when something already took the press (a question that Esc closes must not let it
// reach the screen it uncovers).
bool TakeEscape(const ZelvEngine::Instance_Base& popup, uint32_t key);
// Esc answered as a click on the popup's button, while the button can be clicked and the press
// can be taken (TakeEscape); true when it was.
bool PressOnEscape(const ZelvEngine::Instance_Base& popup, CButtonControl* button, uint32_t key);
