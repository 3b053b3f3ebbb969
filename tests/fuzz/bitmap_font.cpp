// Bitmap-font descriptions on arbitrary documents: the bytes are parsed as a content document,
// read into a font and used to lay out a few texts with every alignment and wrapping.
#include "engine/files/XmlNode.h"
#include "engine/text/BitmapFont.h"

#include <cstdint>
#include <vector>

using namespace ZelvEngine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto root = ParseXmlDocument(data, size, false);
    if (!root) return 0;
    auto* font = new BitmapFontData(u"fuzz.fnt");
    font->Acquire();
    font->Read(*root);
    std::vector<BitmapGlyphQuad> quads;
    for (const char16_t* text : {u"AB CD\nEF GH", u" \nA B", u"\r\n", u""}) {
        for (uint32_t format : {0x0u, 0x11u, 0x12u, 0x14u, 0x18u}) {
            LayoutBitmapText(font, text, format, 16, 16, quads);
        }
    }
    font->ReleaseReference();
    return 0;
}
