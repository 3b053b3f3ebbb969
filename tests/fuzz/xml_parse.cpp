// The XML layer on arbitrary bytes: parse as a content document, walk the tree through the
// getters, and check that the writer's output parses again.
#include "engine/files/XmlNode.h"

#include <tinyxml.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace ZelvEngine;

namespace {

void Walk(const XmlNode& node, int depth) {
    std::vector<XmlNode*> list;
    node.GetElements(u"a/b", list);
    node.FindElement(u"/x/y");
    node.FindChild(u"A");
    (void)node.GetText(u"Text");
    for (const auto& [name, value] : node.GetAttributes()) {
        node.GetBool(name, false);
        node.GetDouble(name, 0.0);
        node.GetIntPair(name, {0, 0});
    }
    FindChildById(node.GetChildren().begin(), node.GetChildren().end(), u"1");
    for (const XmlNode* c : node.GetChildren()) Walk(*c, depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Both settings of the process-wide white-space switch, chosen by the last byte.
    TiXmlBase::SetCondenseWhiteSpace(size == 0 || (data[size - 1] & 1) == 0);
    auto tree = ParseXmlDocument(data, size, false);
    if (!tree) return 0;
    Walk(*tree, 0);
    // Whatever was read must survive being written out: the writer escapes what needs it.
    const std::string text = WideToNarrow(tree->ToString());
    auto again = ParseXmlText(text);
    if (!again) std::abort();
    return 0;
}
