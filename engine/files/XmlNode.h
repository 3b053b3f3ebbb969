#pragma once
// The engine's XML element tree. Documents are parsed by TinyXML and converted at once into
// XmlNode trees of wide strings; the TinyXML document is dropped right after.
//
// Paths are "/"-separated element names, blanks around each component removed, a leading "/"
// ignored, compared exactly (case-sensitive).

#include "engine/core/EngineString.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ZelvEngine {

class XmlNode {
public:
    XmlNode() = default;
    // Destroys the children, unless the node is a root held by the XmlCache (the cache clears
    // that flag before it destroys a root it holds).
    ~XmlNode();
    XmlNode(const XmlNode&) = delete;
    XmlNode& operator=(const XmlNode&) = delete;

    const WString& GetName() const { return m_name; }
    void SetName(WString name) { m_name = std::move(name); }
    // The element's own character data: its text and CDATA pieces joined in document order,
    // without the text of child elements.
    const WString& GetOwnText() const { return m_text; }
    // Sets the own text and clears the leaf flag.
    void SetText(WString text);
    // True while the node has neither children nor text.
    bool IsLeaf() const { return m_leaf; }

    // Child elements in document order; the node owns them.
    const std::vector<XmlNode*>& GetChildren() const { return m_children; }
    // Appends child (ownership passes to this node) and clears the leaf flag.
    void AddChild(XmlNode* child);
    void AddChild(std::unique_ptr<XmlNode> child) { AddChild(child.release()); }

    // The element the path leads to (first matching child at every step); the node itself for
    // a path without components; null when a step has no match.
    const XmlNode* FindElement(WStringView path) const;
    XmlNode* FindElement(WStringView path);
    // Empties out, then lists every child named like the last component of the element that
    // the other components lead to (first match at each of those steps). An empty path lists
    // nothing.
    void GetElements(WStringView path, std::vector<XmlNode*>& out) const;
    // Own text of FindElement(path), or an empty string.
    const WString& GetText(WStringView path) const;
    // First direct child whose name equals name without regard to (ASCII) letter case.
    XmlNode* FindChild(WStringView name) const;

    // Attributes, ordered by name (case-sensitive names; setting one again replaces it).
    const std::map<WString, WString>& GetAttributes() const { return m_attributes; }
    // The stored value or null.
    const WString* FindAttribute(WStringView name) const;
    // True and the value; false and an empty value when missing.
    bool GetAttribute(WStringView name, WString& value) const;
    WString GetAttributeString(WStringView name, WStringView defaultValue) const;
    // Missing: the default. Present: true exactly for "true", "t", "yes", "y", "1" (any case).
    bool GetBool(WStringView name, bool defaultValue) const;
    // Missing: the default. Present: the leading decimal number (locale-independent), 0 when
    // there is none.
    double GetDouble(WStringView name, double defaultValue) const;
    // Missing: the default. Present: two base-10 integers (clamped to 32 bits), the second
    // read one character after the end of the first ("3,4"); 0 for a missing second one.
    std::pair<int32_t, int32_t> GetIntPair(WStringView name, std::pair<int32_t, int32_t> defaultValue) const;
    void SetAttribute(WString name, WString value);

    // The tree as indented text: four blanks per level, attributes in name order, an
    // empty-element tag for a leaf, children in place of text, no XML declaration. Texts and
    // values are escaped ("&", "<", ">", '"'), so the output parses back to the same tree.
    WString ToString() const;

    // Name of the file a cached root was loaded from.
    const WString& GetDocumentName() const { return m_documentName; }
    void SetDocumentName(WString name) { m_documentName = std::move(name); }
    bool IsHeldByCache() const { return m_heldByCache; }
    void SetHeldByCache(bool held) { m_heldByCache = held; }

private:
    void Write(WString& out, int depth) const;

    std::vector<XmlNode*> m_children;
    WString m_name;
    WString m_text;
    std::map<WString, WString> m_attributes;
    bool m_leaf = true;
    WString m_documentName;
    bool m_heldByCache = false;
};

// The position of the first node in [first, last) whose "id" attribute (missing reads as
// empty) equals id exactly; last when none does.
std::vector<XmlNode*>::const_iterator FindChildById(std::vector<XmlNode*>::const_iterator first,
                                                    std::vector<XmlNode*>::const_iterator last,
                                                    WStringView id);

// Parses UTF-8 (or TinyXML-detected) text into a new tree from the document's first element.
// Null on a parse error or when there is no root element. Uses the process-wide white-space
// setting as it stands.
std::unique_ptr<XmlNode> ParseXmlText(const std::string& text);

// Parses the bytes of a content document: files shorter than 3 bytes and UTF-16BE (FE FF)
// are refused; FF FE marks UTF-16LE, converted to UTF-8; anything else is taken as it stands.
// keepWhiteSpace switches TinyXML's white-space condensing off for the rest of the process.
std::unique_ptr<XmlNode> ParseXmlDocument(const uint8_t* data, size_t size, bool keepWhiteSpace);

// UTF-16LE code units (count units, zero ends the text early) -> UTF-8.
std::string Utf16LeToUtf8(const uint8_t* data, size_t units);

}  // namespace ZelvEngine
