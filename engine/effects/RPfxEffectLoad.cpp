// Building a prototype effect from its "ParticleEffect" element.

#include "engine/effects/RPfxEffect.h"

#include "engine/core/RClass.h"
#include "engine/core/StringUtil.h"
#include "engine/effects/RPfxActionBase.h"
#include "engine/files/XmlNode.h"
#include "engine/scene/TextCompare.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

namespace ZelvEngine {

using Effects::RPfxActionBase;

namespace {

enum class EventKind { kCreation, kDestruction, kTimed };

struct Item {
    int32_t layer = 0;
    EventKind kind = EventKind::kTimed;
    float time = 0.0f;
    RPfxActionBase* action = nullptr;  // owned by the family once appended
};

// "true" / "false" in any case; other values keep the default.
bool ReadFlag(const XmlNode& node, const char16_t* name, bool defaultValue) {
    const WString* value = node.FindAttribute(name);
    if (!value) return defaultValue;
    if (EqualsIgnoringAsciiCase(*value, u"true")) return true;
    if (EqualsIgnoringAsciiCase(*value, u"false")) return false;
    return defaultValue;
}

// The action of a "BehaviorItem": the first child element of its "Action" child, naming the
// class "RPfx" + its element name. Null when there is none or it names no action class.
RPfxActionBase* MakeAction(const XmlNode& item, const XmlNode*& element) {
    const XmlNode* holder = item.FindElement(u"Action");
    if (!holder || holder->GetChildren().empty()) return nullptr;
    element = holder->GetChildren().front();
    const std::string className = "RPfx" + WideToNarrow(element->GetName());
    const RClass* cls = RClassRegistry::Find(std::string_view(className));
    if (!cls || !cls->IsA(RPfxActionBase::StaticClass())) return nullptr;
    return instance_cast<RPfxActionBase>(cls->Create());
}

void DestroyAction(RPfxActionBase* action) { RObject::Destroy(action); }

void ReadTemplate(const XmlNode& tmpl, RPfxFamily& family) {
    family.SetName(tmpl.GetAttributeString(u"name", u""));
    if (const WString* lifetime = tmpl.FindAttribute(u"lifetime"))
        family.SetLifetime(StringUtil::ToFloat(*lifetime));
    int32_t regX = 0, regY = 0;
    if (const WString* v = tmpl.FindAttribute(u"regx")) regX = StringUtil::ToInt(*v);
    if (const WString* v = tmpl.FindAttribute(u"regy")) regY = StringUtil::ToInt(*v);
    family.SetRegistration(regX, regY);
    family.SetAutoEmit(ReadFlag(tmpl, u"autoemit", false));
    family.SetAdditive(ReadFlag(tmpl, u"additive", true));
    if (const WString* image = tmpl.FindAttribute(u"image"); image && !image->empty())
        family.AddImageFrame(*image);

    std::vector<Item> items;
    std::vector<RPfxActionBase*> familyActions;
    std::vector<XmlNode*> behaviour;
    tmpl.GetElements(u"BehaviorItem", behaviour);
    for (const XmlNode* node : behaviour) {
        if (const WString* enabled = node->FindAttribute(u"enabled");
            enabled && EqualsIgnoringAsciiCase(*enabled, u"false"))
            continue;
        Item item;
        if (const WString* layer = node->FindAttribute(u"layer")) item.layer = StringUtil::ToInt(*layer);
        if (const WString* event = node->FindAttribute(u"event")) {
            if (EqualsIgnoringAsciiCase(*event, u"creation"))
                item.kind = EventKind::kCreation;
            else if (EqualsIgnoringAsciiCase(*event, u"destruction"))
                item.kind = EventKind::kDestruction;
            else
                item.time = StringUtil::ToFloat(*event);
        }
        // A time that is not a number cannot be ordered among the others.
        if (item.kind == EventKind::kTimed && std::isnan(item.time)) continue;

        const XmlNode* element = nullptr;
        item.action = MakeAction(*node, element);
        if (item.action) {
            item.action->Load(*element);
            item.action->SetFamily(&family);
            item.action->SetLabel(node->GetAttributeString(u"label", u""));
            if (item.action->IsFamilyAction()) {
                familyActions.push_back(item.action);
                continue;
            }
            family.AddAction(item.action);
        }
        items.push_back(item);
    }

    // The event blocks, by layer number (file order among equals).
    auto block = [&items](EventKind kind, RPfxLayer& into) {
        std::vector<const Item*> chosen;
        for (const Item& item : items)
            if (item.kind == kind && item.action) chosen.push_back(&item);
        std::stable_sort(chosen.begin(), chosen.end(),
                         [](const Item* a, const Item* b) { return a->layer < b->layer; });
        for (const Item* item : chosen) into.actions.push_back(item->action);
    };
    block(EventKind::kCreation, family.CreationBlock());
    block(EventKind::kDestruction, family.DestructionBlock());

    // Timed layers: sweep the item times in order. Each layer number is one slot holding the
    // action that runs from its item's time on; every new time closes a layer holding the
    // slots' actions. Slots live in a map, so a huge or negative layer number costs nothing.
    std::vector<const Item*> timed;
    for (const Item& item : items)
        if (item.kind == EventKind::kTimed) timed.push_back(&item);
    std::stable_sort(timed.begin(), timed.end(),
                     [](const Item* a, const Item* b) { return a->time < b->time; });
    std::map<int32_t, RPfxActionBase*> slots;
    float start = 0.0f;
    auto close = [&](float next) {
        if (!(next > start)) return;
        RPfxLayer& layer = family.AddLayer(start, next);
        for (const auto& [number, action] : slots)
            if (action) layer.actions.push_back(action);
        start = next;
    };
    for (const Item* item : timed) {
        close(item->time);
        slots[item->layer] = item->action;
        if (item->action) item->action->SetStartTime(item->time);
    }
    close(RPfxEffect::kEndOfTime);
    if (family.GetLayers().empty()) family.AddLayer(0.0f, RPfxEffect::kEndOfTime);

    for (RPfxActionBase* action : familyActions) {
        action->ApplyToFamily();
        DestroyAction(action);
    }
}

}  // namespace

std::unique_ptr<RPfxEffect> RPfxEffect::Load(const XmlNode& particleEffect, WString name,
                                             IPfxImageSource* images) {
    auto effect = std::make_unique<RPfxEffect>();
    effect->m_name = std::move(name);
    effect->m_images = images;
    std::vector<XmlNode*> templates;
    particleEffect.GetElements(u"Template", templates);
    for (const XmlNode* tmpl : templates) ReadTemplate(*tmpl, effect->AddFamily());
    effect->m_images = nullptr;
    return effect;
}

}  // namespace ZelvEngine
