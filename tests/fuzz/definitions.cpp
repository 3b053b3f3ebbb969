// Definition loading on arbitrary documents: the bytes are parsed as a content document and
// read as a definitions file, its "Meta" child (or else itself) as a libraries_meta.xml, and
// the references are checked.
#include "engine/files/XmlNode.h"
#include "engine/scene/Definition.h"
#include "engine/scene/DefinitionMovie.h"

#include <cstdint>
#include <cstdlib>

using namespace ZelvEngine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto root = ParseXmlDocument(data, size, false);
    if (!root) return 0;
    DefinitionLibrary library;
    library.LoadDefinitionsFile(*root);
    const XmlNode* meta = root->FindElement(u"Meta");
    library.LoadMeta(meta ? *meta : *root);
    library.CheckReferences();
    for (const XmlNode* child : root->GetChildren()) {
        const WString* name = child->FindAttribute(u"name");
        if (!name) continue;
        const Definition_Base* d = library.FindDefinition(*name);
        if (!d || d->GetType() != Definition_Base::kMovie) continue;
        const auto* movie = static_cast<const Definition_Movie*>(d);
        for (const MovieTrack& track : movie->GetTracks()) {
            for (uint32_t f = 0; f <= movie->GetLength(); ++f) movie->GetKey(track.trackIndex, f);
        }
    }
    return 0;
}
