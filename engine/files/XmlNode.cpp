#include "engine/files/XmlNode.h"

#include "engine/core/StringUtil.h"

#include <tinyxml.h>

namespace ZelvEngine {

namespace {

// Path components: split at "/", blanks around each removed, an empty first one dropped.
std::vector<WString> PathComponents(WStringView path) {
    std::vector<WString> parts;
    size_t i = 0;
    const size_t n = path.size();
    while (i <= n) {
        size_t j = path.find(u'/', i);
        if (j == WStringView::npos) j = n;
        WString part = StringUtil::Trim(path.substr(i, j - i));
        if (!(parts.empty() && part.empty() && i == 0)) parts.push_back(std::move(part));
        if (j >= n) break;
        i = j + 1;
    }
    return parts;
}

XmlNode* FirstChildNamed(const XmlNode* node, const WString& name) {
    for (XmlNode* c : node->GetChildren())
        if (c->GetName() == name) return c;
    return nullptr;
}

WChar AsciiLower(WChar c) { return (c >= u'A' && c <= u'Z') ? WChar(c - u'A' + u'a') : c; }

bool EqualsNoCase(WStringView a, WStringView b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}

void AppendEscaped(WString& out, const WString& s) {
    for (WChar c : s) {
        switch (c) {
        case u'&': out += u"&amp;"; break;
        case u'<': out += u"&lt;"; break;
        case u'>': out += u"&gt;"; break;
        case u'"': out += u"&quot;"; break;
        default: out.push_back(c); break;
        }
    }
}

// TinyXML, the conversion and the destructors all recurse once per element level; a hostile
// file nested thousands deep would overflow the stack. No engine or user file comes near this.
constexpr int kMaxDepth = 1000;

// Deepest element nesting of the text, skipping comments, CDATA, processing instructions,
// declarations and quoted attribute values. Stops counting once past the limit.
int NestingDepth(const std::string& t) {
    int depth = 0, deepest = 0;
    const size_t n = t.size();
    auto skipTo = [&](size_t from, const char* end) {
        const size_t e = t.find(end, from);
        return e == std::string::npos ? n : e + std::char_traits<char>::length(end);
    };
    size_t i = 0;
    while (i < n) {
        // clang-format off
        if (t[i] != '<') { ++i; continue; }
        if (t.compare(i, 4, "<!--") == 0) { i = skipTo(i + 4, "-->"); continue; }
        if (t.compare(i, 9, "<![CDATA[") == 0) { i = skipTo(i + 9, "]]>"); continue; }
        if (i + 1 < n && (t[i + 1] == '?' || t[i + 1] == '!')) { i = skipTo(i + 2, ">"); continue; }
        if (i + 1 < n && t[i + 1] == '/') { --depth; i = skipTo(i + 2, ">"); continue; }
        // clang-format on
        // An opening tag: walk to its end, over quoted values, to see whether it closes itself.
        size_t j = i + 1;
        bool selfClosing = false;
        while (j < n && t[j] != '>') {
            if (t[j] == '"' || t[j] == '\'') {
                const size_t q = t.find(t[j], j + 1);
                j = q == std::string::npos ? n : q + 1;
                continue;
            }
            selfClosing = t[j] == '/';
            ++j;
        }
        if (!selfClosing && ++depth > deepest) deepest = depth;
        if (deepest > kMaxDepth) break;
        i = j < n ? j + 1 : n;
    }
    return deepest;
}

std::unique_ptr<XmlNode> BuildNode(const TiXmlElement* element) {
    auto node = std::make_unique<XmlNode>();
    node->SetName(NarrowToWide(element->Value() ? element->Value() : ""));
    WString text;
    bool hasContent = false;
    for (const TiXmlNode* child = element->FirstChild(); child; child = child->NextSibling()) {
        switch (child->Type()) {
        case TiXmlNode::TINYXML_ELEMENT: {
            auto built = BuildNode(child->ToElement());
            if (!built) return nullptr;
            node->AddChild(std::move(built));
            hasContent = true;
            break;
        }
        case TiXmlNode::TINYXML_TEXT:
            text += NarrowToWide(child->Value() ? child->Value() : "");
            hasContent = true;
            break;
        default: break;  // comments, declarations and unknown nodes do not count
        }
    }
    if (hasContent) node->SetText(std::move(text));
    for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next())
        node->SetAttribute(NarrowToWide(a->Name() ? a->Name() : ""),
                           NarrowToWide(a->Value() ? a->Value() : ""));
    return node;
}

}  // namespace

XmlNode::~XmlNode() {
    if (m_heldByCache) return;
    for (XmlNode* c : m_children) delete c;
}

void XmlNode::SetText(WString text) {
    m_text = std::move(text);
    m_leaf = false;
}

void XmlNode::AddChild(XmlNode* child) {
    if (!child) return;
    m_children.push_back(child);
    m_leaf = false;
}

const XmlNode* XmlNode::FindElement(WStringView path) const {
    const XmlNode* node = this;
    for (const WString& part : PathComponents(path)) {
        node = FirstChildNamed(node, part);
        if (!node) return nullptr;
    }
    return node;
}

XmlNode* XmlNode::FindElement(WStringView path) {
    return const_cast<XmlNode*>(static_cast<const XmlNode*>(this)->FindElement(path));
}

void XmlNode::GetElements(WStringView path, std::vector<XmlNode*>& out) const {
    out.clear();
    const std::vector<WString> parts = PathComponents(path);
    if (parts.empty()) return;
    const XmlNode* node = this;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        node = FirstChildNamed(node, parts[i]);
        if (!node) return;
    }
    for (XmlNode* c : node->m_children)
        if (c->m_name == parts.back()) out.push_back(c);
}

const WString& XmlNode::GetText(WStringView path) const {
    const XmlNode* node = FindElement(path);
    return node ? node->m_text : EmptyWString();
}

XmlNode* XmlNode::FindChild(WStringView name) const {
    for (XmlNode* c : m_children)
        if (EqualsNoCase(c->m_name, name)) return c;
    return nullptr;
}

const WString* XmlNode::FindAttribute(WStringView name) const {
    auto it = m_attributes.find(WString(name));
    return it == m_attributes.end() ? nullptr : &it->second;
}

bool XmlNode::GetAttribute(WStringView name, WString& value) const {
    const WString* v = FindAttribute(name);
    if (!v) {
        value.clear();
        return false;
    }
    value = *v;
    return true;
}

WString XmlNode::GetAttributeString(WStringView name, WStringView defaultValue) const {
    const WString* v = FindAttribute(name);
    return v ? *v : WString(defaultValue);
}

bool XmlNode::GetBool(WStringView name, bool defaultValue) const {
    const WString* v = FindAttribute(name);
    if (!v) return defaultValue;
    for (WStringView word : {u"true", u"t", u"yes", u"y", u"1"})
        if (EqualsNoCase(*v, word)) return true;
    return false;
}

double XmlNode::GetDouble(WStringView name, double defaultValue) const {
    const WString* v = FindAttribute(name);
    if (!v) return defaultValue;
    size_t used;
    return ParseDoublePrefix(*v, used);
}

std::pair<int32_t, int32_t> XmlNode::GetIntPair(WStringView name,
                                                std::pair<int32_t, int32_t> defaultValue) const {
    const WString* v = FindAttribute(name);
    if (!v) return defaultValue;
    const WStringView s(*v);
    bool neg;
    uint64_t mag;
    size_t used = 0;
    std::pair<int32_t, int32_t> result{0, 0};
    if (ParseIntegerPrefix(s, 10, neg, mag, used)) result.first = ToInt32Clamped(neg, mag);
    // The second number starts one character (the separator) after the first.
    const size_t second = used + 1;
    if (second < s.size() && ParseIntegerPrefix(s.substr(second), 10, neg, mag, used))
        result.second = ToInt32Clamped(neg, mag);
    return result;
}

void XmlNode::SetAttribute(WString name, WString value) { m_attributes[std::move(name)] = std::move(value); }

WString XmlNode::ToString() const {
    WString out;
    Write(out, 0);
    return out;
}

void XmlNode::Write(WString& out, int depth) const {
    const WString indent(static_cast<size_t>(depth) * 4, u' ');
    out += indent;
    out += u'<';
    out += m_name;
    for (const auto& [name, value] : m_attributes) {
        out += u' ';
        out += name;
        out += u"=\"";
        AppendEscaped(out, value);
        out += u'"';
    }
    if (m_leaf) {
        out += u"/>\n";
        return;
    }
    out += u'>';
    if (!m_children.empty()) {
        out += u'\n';
        for (const XmlNode* c : m_children) c->Write(out, depth + 1);
        out += indent;
    } else {
        AppendEscaped(out, m_text);
    }
    out += u"</";
    out += m_name;
    out += u">\n";
}

std::vector<XmlNode*>::const_iterator FindChildById(std::vector<XmlNode*>::const_iterator first,
                                                    std::vector<XmlNode*>::const_iterator last,
                                                    WStringView id) {
    for (; first != last; ++first)
        if (StringUtil::Equals((*first)->GetAttributeString(u"id", u""), id)) return first;
    return last;
}

std::string Utf16LeToUtf8(const uint8_t* data, size_t units) {
    WString wide;
    wide.reserve(units);
    for (size_t i = 0; i < units; ++i) {
        const WChar c = static_cast<WChar>(data[2 * i] | (data[2 * i + 1] << 8));
        if (c == 0) break;
        wide.push_back(c);
    }
    return WideToNarrow(wide);
}

std::unique_ptr<XmlNode> ParseXmlText(const std::string& text) {
    // The parser reads a C string. In UTF-8 mode it steps over a whole multi-byte sequence
    // at once, so a lead byte at the very end carries it up to three bytes past the
    // terminator: the zero padding keeps those reads inside the buffer.
    std::string padded(text.c_str());
    if (NestingDepth(padded) > kMaxDepth) return nullptr;
    padded.append(8, '\0');
    TiXmlDocument doc;
    doc.Parse(padded.c_str(), nullptr, TIXML_ENCODING_UNKNOWN);
    if (doc.Error()) return nullptr;
    const TiXmlElement* root = doc.RootElement();
    if (!root) return nullptr;
    return BuildNode(root);
}

std::unique_ptr<XmlNode> ParseXmlDocument(const uint8_t* data, size_t size, bool keepWhiteSpace) {
    if (!data || size < 3) return nullptr;
    if (data[0] == 0xFE && data[1] == 0xFF) return nullptr;  // UTF-16BE is not supported
    std::string text;
    if (data[0] == 0xFF && data[1] == 0xFE)
        text = Utf16LeToUtf8(data + 2, (size - 2) / 2);
    else
        text.assign(reinterpret_cast<const char*>(data), size);
    // Never switched back on: from here on every document keeps its white space.
    if (keepWhiteSpace) TiXmlBase::SetCondenseWhiteSpace(false);
    return ParseXmlText(text);
}

}  // namespace ZelvEngine
