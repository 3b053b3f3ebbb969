#include "engine/core/StringTable.h"

namespace ZelvEngine {

namespace {
StringTable* g_stringTable = nullptr;
}

StringTable::StringTable() { g_stringTable = this; }

StringTable::~StringTable() {
    if (g_stringTable == this) g_stringTable = nullptr;
}

StringTable* StringTable::Get() { return g_stringTable; }

const WString& StringTable::Lookup(uint32_t id) const {
    auto it = m_entries.find(id);
    return it == m_entries.end() ? EmptyWString() : it->second;
}

}  // namespace ZelvEngine
