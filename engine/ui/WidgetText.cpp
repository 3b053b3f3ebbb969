#include "engine/ui/WidgetText.h"

#include "engine/scene/InstanceMovie.h"

namespace ZelvEngine {

namespace {
WidgetTextMeasurer g_measurer = nullptr;
}  // namespace

Handle_IMovie FindWidgetTextChild(const Instance_Movie& owner, WStringView path) {
    return owner.FindChildByPath(path);
}

void SetWidgetChildText(Instance_Base& child, const WString& text) {
    (void)child;
    (void)text;
}

float MeasureWidgetChildText(Instance_Base& child, WStringView text) {
    return g_measurer ? g_measurer(child, text) : 0.0f;
}

void SetWidgetTextMeasurer(WidgetTextMeasurer measurer) { g_measurer = measurer; }

}  // namespace ZelvEngine
