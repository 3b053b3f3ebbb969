// "texts\Descriptions.xml" from arbitrary bytes: every lookup of the animal, upgrade and
// notification sections either finds an entry of the asked id or nothing.
#include "engine/files/XmlNode.h"
#include "game/screens/Descriptions.h"

#include <cstdint>
#include <cstdlib>

using namespace ZelvEngine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto document = ParseXmlDocument(data, size, false);
    const struct {
        const char16_t* section;
        const char16_t* id;
    } lookups[] = {{u"Animals/Animal", u"idFox"},
                   {u"Animals/Animal", u""},
                   {u"Upgrades/Upgrade", u"upgrade1"},
                   {u"AnimalNotifications/Notification", u""},
                   {u"", u""},
                   {u"/", u"x"}};
    for (const auto& l : lookups) {
        const XmlNode* entry = FindDescription(document.get(), l.section, l.id);
        if (!entry) continue;
        if (entry->GetAttributeString(u"id", u"") != l.id) std::abort();
        if (DescriptionText(*entry, u"name").empty() && !entry->FindAttribute(u"name")) std::abort();
        (void)DescriptionText(*entry, u"description");
    }
    return 0;
}
