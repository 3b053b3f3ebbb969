#include "engine/core/StringTable.h"

#include "engine/core/StringUtil.h"
#include "engine/files/XmlCache.h"
#include "engine/files/XmlNode.h"

#include <vector>

namespace ZelvEngine {

namespace {
StringTable* g_stringTable = nullptr;
}

StringTable::StringTable() { g_stringTable = this; }

StringTable::~StringTable() {
    if (g_stringTable == this) g_stringTable = nullptr;
}

StringTable* StringTable::Get() { return g_stringTable; }

bool StringTable::Load() {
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
        m_entries[StringUtil::ToUInt(*id)] = StringUtil::Join(lines);
    }
    return true;
}

const WString& StringTable::Lookup(uint32_t id) const {
    auto it = m_entries.find(id);
    return it == m_entries.end() ? EmptyWString() : it->second;
}

}  // namespace ZelvEngine
