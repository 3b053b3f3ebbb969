#pragma once
// How widgets reach the text child they show. Text instances do not exist in the scene yet, so
// for now a widget keeps its own copy of the text, finds its text child by name among its
// children (any instance kind) and hands the text to it through SetWidgetChildText, which does
// nothing until text instances arrive. The width of the first characters is measured by an
// installable measurer (none: 0), which text instances will provide.

#include "engine/core/EngineString.h"
#include "engine/core/HandleTable.h"

namespace ZelvEngine {

class Instance_Base;
class Instance_Movie;

// The child of that dotted path, to be used as a text instance.
Handle_IMovie FindWidgetTextChild(const Instance_Movie& owner, WStringView path);
// Shows the text on the text child.
void SetWidgetChildText(Instance_Base& child, const WString& text);

// Width in pixels that the text child takes for the text.
using WidgetTextMeasurer = float (*)(Instance_Base& child, WStringView text);
float MeasureWidgetChildText(Instance_Base& child, WStringView text);
// Null restores the default (0 for every text).
void SetWidgetTextMeasurer(WidgetTextMeasurer measurer);

}  // namespace ZelvEngine
