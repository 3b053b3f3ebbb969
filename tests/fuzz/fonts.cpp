// The fonts configuration "fonts\fonts.xml" with one font file beside it, both from the input
// (two length bytes, the configuration, then the font file): the text renderer opens them as
// the engine does at start, and a few requests are measured and drawn.
#include "engine/files/FileManager.h"
#include "engine/files/XmlCache.h"
#include "engine/text/FontTypes.h"
#include "engine/text/TextRenderer.h"
#include "tests/support/MemorySource.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

using namespace ZelvEngine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const size_t configSize = std::min<size_t>(size - 2, size_t(data[0]) | size_t(data[1]) << 8);
    std::map<WString, std::string> files;
    files[u"fonts\\fonts.xml"] = std::string(reinterpret_cast<const char*>(data + 2), configSize);
    files[u"fonts\\fuzz.ttf"] =
        std::string(reinterpret_cast<const char*>(data + 2 + configSize), size - 2 - configSize);

    FileManager fileManager;
    fileManager.AddSource(new ZelvTest::MemorySource(&files));
    XmlCache cache;
    TextRenderer renderer;
    std::vector<uint8_t> pixels(64 * 32 * 4);
    TextBitmap target{pixels.data(), 64, 32, 64 * 4, TextPixelFormat::B8G8R8A8};
    for (const char16_t* face : {u"Fuzz", u"Arial", u"X"}) {
        for (const int32_t points : {4, 12, 200}) {
            const int32_t font = renderer.GetFont(FontDesc{face, points, 0, 0, 0}, false, false);
            if (font < 0) continue;
            renderer.MeasureText(font, u"Ab ^ff0000cd^^");
            renderer.MeasureTextWrapped(font, u"one two three", 20);
            renderer.RenderText(font, u"Ab\nc", 64, 32, 0, target);
            renderer.ReleaseFont(font);
        }
    }
    return 0;
}
