#pragma once
// Fills the string table from "StringTable.xml".

namespace ZelvEngine {

class StringTable;

// Reads "StringTable.xml" through the XML cache, keeping white space (which switches the
// parser's condensing off for the rest of the process). A missing file leaves the table empty
// and answers true. An "Entry" without "id", or with an empty or missing "Text", ends the load
// with false; entries read before it stay. Each text is trimmed, split into lines, each line
// trimmed and blank lines dropped, and joined with line feeds again.
bool LoadStringTable(StringTable& table);

}  // namespace ZelvEngine
