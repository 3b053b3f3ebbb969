#include "engine/ui/WidgetText.h"

#include "engine/scene/InstanceMovie.h"
#include "engine/scene/TextInstance.h"

namespace ZelvEngine {

namespace {
WidgetTextMeasurer g_measurer = nullptr;
}  // namespace

Handle_IMovie FindWidgetTextChild(const Instance_Movie& owner, WStringView path) {
    return owner.FindChildByPath(path);
}

void SetWidgetChildText(Instance_Base& child, const WString& text) {
    if (auto* textChild = instance_cast<Instance_Text>(&child)) textChild->SetText(text);
}

WString GetWidgetChildText(Instance_Base& child) {
    auto* textChild = instance_cast<Instance_Text>(&child);
    return textChild ? textChild->GetText() : WString();
}

float MeasureWidgetChildText(Instance_Base& child, WStringView text) {
    if (g_measurer) return g_measurer(child, text);
    if (auto* textChild = instance_cast<Instance_Text>(&child))
        return static_cast<float>(textChild->MeasureText(text).width);
    return 0.0f;
}

void SetWidgetTextMeasurer(WidgetTextMeasurer measurer) { g_measurer = measurer; }

}  // namespace ZelvEngine
