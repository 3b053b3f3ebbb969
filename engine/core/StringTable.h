#pragma once
// The localisation table: numbered texts from "StringTable.xml", looked up by
// StringUtil::Localize for "|N" references. Filled once at start-up (LoadStringTable in
// engine/files). Main thread only.

#include "engine/core/EngineString.h"

#include <cstdint>
#include <map>

namespace ZelvEngine {

class StringTable {
public:
    // Sets the global pointer.
    StringTable();
    // Clears the global pointer.
    ~StringTable();
    StringTable(const StringTable&) = delete;
    StringTable& operator=(const StringTable&) = delete;

    // The live table, or null.
    static StringTable* Get();

    // The text of id, or an empty string.
    const WString& Lookup(uint32_t id) const;

    // Stores text under id (a later one replaces an earlier one).
    void Set(uint32_t id, WString text) { m_entries[id] = std::move(text); }
    size_t Count() const { return m_entries.size(); }

private:
    std::map<uint32_t, WString> m_entries;
};

}  // namespace ZelvEngine
