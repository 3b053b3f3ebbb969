#pragma once
// The localisation table: numbered texts from "StringTable.xml", looked up by
// StringUtil::Localize for "|N" references. Filled once at start-up. Main thread only.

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

    // Reads "StringTable.xml" through the XML cache, keeping white space (which switches the
    // parser's condensing off for the rest of the process). A missing file leaves the table
    // empty and answers true. An "Entry" without "id", or with an empty or missing "Text",
    // ends the load with false; entries read before it stay. Each text is trimmed, split into
    // lines, each line trimmed and blank lines dropped, and joined with line feeds again.
    bool Load();
    // The text of id, or an empty string.
    const WString& Lookup(uint32_t id) const;

    // Stores text under id (a later one replaces an earlier one).
    void Set(uint32_t id, WString text) { m_entries[id] = std::move(text); }
    size_t Count() const { return m_entries.size(); }

private:
    std::map<uint32_t, WString> m_entries;
};

}  // namespace ZelvEngine
