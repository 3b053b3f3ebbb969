/*
 * Finds description entries by a linear scan of one section, either in a document the caller
 * passes or in the one the XML cache supplies.
 */
#include "game/screens/Descriptions.h"

#include "engine/files/XmlCache.h"
#include "engine/files/XmlNode.h"

#include <vector>

using namespace ZelvEngine;

const XmlNode* FindDescription(const XmlNode* document, WStringView section, const WString& id) {
    if (!document) return nullptr;
    std::vector<XmlNode*> entries;
    document->GetElements(section, entries);
    for (const XmlNode* entry : entries)
        if (entry && entry->GetAttributeString(u"id", u"") == id) return entry;
    return nullptr;
}

const XmlNode* FindDescription(WStringView section, const WString& id) {
    XmlCache* cache = XmlCache::Get();
    if (!cache) return nullptr;
    // A missing document needs no check here, because the other overload answers null for it.
    return FindDescription(cache->GetDocument(kDescriptionsFile), section, id);
}

WString DescriptionText(const XmlNode& entry, WStringView attribute) {
    return entry.GetAttributeString(attribute, u"Not found");
}
