#pragma once
// How widgets reach the text child they show: a widget finds its text child by name among its
// children and hands the text to it when that child is a text instance (any other kind shows
// nothing). Widths come from the text instance's own measure, or
// from an installed measurer (tests).

#include "engine/core/EngineString.h"
#include "engine/core/HandleTable.h"

namespace ZelvEngine {

class Instance_Base;
class Instance_Movie;

// The child of that dotted path, to be used as a text instance.
Handle_IMovie FindWidgetTextChild(const Instance_Movie& owner, WStringView path);
// Shows the text on the text child.
void SetWidgetChildText(Instance_Base& child, const WString& text);
// What the text child shows; empty for a child that is no text instance.
WString GetWidgetChildText(Instance_Base& child);

// Width in pixels that the text child takes for the text.
using WidgetTextMeasurer = float (*)(Instance_Base& child, WStringView text);
float MeasureWidgetChildText(Instance_Base& child, WStringView text);
// Null restores the default (the text instance measures; other kinds give 0).
void SetWidgetTextMeasurer(WidgetTextMeasurer measurer);

}  // namespace ZelvEngine
