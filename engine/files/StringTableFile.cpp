#include "engine/files/StringTableFile.h"

#include "engine/core/StringTable.h"
#include "engine/core/StringUtil.h"
#include "engine/files/XmlCache.h"
#include "engine/files/XmlNode.h"

#include <vector>

namespace ZelvEngine {

bool LoadStringTable(StringTable& table) {
    XmlCache* cache = XmlCache::Get();
    XmlNode* root = cache ? cache->GetDocument(u"StringTable.xml", true) : nullptr;
    if (!root) return true;  // no table: references stay as they are written
    std::vector<XmlNode*> entries;
    root->GetElements(u"Entry", entries);
    for (const XmlNode* entry : entries) {
        const WString* id = entry->FindAttribute(u"id");
        if (!id) return false;
        const WString& raw = entry->GetText(u"Text");
        if (raw.empty()) return false;
        // The XML layout indents every line of a multi-line text; keep only the words.
        std::vector<WString> lines;
        StringUtil::Split(StringUtil::Trim(raw), lines, u'\n', true);
        table.Set(StringUtil::ToUInt(*id), StringUtil::Join(lines));
    }
    return true;
}

}  // namespace ZelvEngine
