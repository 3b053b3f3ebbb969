#pragma once
// "texts\Descriptions.xml": the display names of animals and upgrades and the animals'
// descriptions. Sections "Animals/Animal" (id "id<animal name>", "name", "description"),
// "Upgrades/Upgrade" (id the upgrade's name, "name") and "AnimalNotifications/Notification".
// The first entry whose id matches exactly wins.

#include "engine/core/EngineString.h"

namespace ZelvEngine {
class XmlNode;
}

inline constexpr char16_t kDescriptionsFile[] = u"texts\\Descriptions.xml";

// The entry of the section whose "id" equals id, in the given document; null when the
// document or the entry is missing.
const ZelvEngine::XmlNode* FindDescription(const ZelvEngine::XmlNode* document,
                                           ZelvEngine::WStringView section, const ZelvEngine::WString& id);
// The same in the content's descriptions file, read once through the XML cache.
const ZelvEngine::XmlNode* FindDescription(ZelvEngine::WStringView section, const ZelvEngine::WString& id);
// An entry's attribute, "Not found" when the entry lacks it.
ZelvEngine::WString DescriptionText(const ZelvEngine::XmlNode& entry, ZelvEngine::WStringView attribute);

inline const ZelvEngine::XmlNode* FindAnimalDescription(const ZelvEngine::WString& animal) {
    return FindDescription(u"Animals/Animal", u"id" + animal);
}
inline const ZelvEngine::XmlNode* FindUpgradeDescription(const ZelvEngine::WString& upgrade) {
    return FindDescription(u"Upgrades/Upgrade", upgrade);
}
