#pragma once
// The seam between the canvases and the text module: canvases write their debug text through
// the live ICanvasTextSource (the text module's TextRenderer is one). The render manager makes
// a source at start-up through the maker the service factory sets (the text module's
// MakeTextRenderer), so render needs nothing of text, and a program without text draws canvases
// without their text.

#include "engine/core/EngineString.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ZelvEngine {

class ICanvasTextSource {
public:
    virtual ~ICanvasTextSource() = default;

    // A font of the fixed-pitch debug face at that pixel size, -1 when none serves it. Each
    // font taken is given back with ReleaseCanvasFont.
    virtual int32_t GetCanvasFont(int32_t size) = 0;
    virtual void ReleaseCanvasFont(int32_t font) = 0;
    // The text's size in pixels in the font; 0 x 0 for a font that is not there.
    virtual void MeasureCanvasText(int32_t font, WStringView text, int32_t& width, int32_t& height) = 0;
    // Draws the text into pixels: width x height B8G8R8A8 pixels, rows packed, row 0 the text's
    // bottom row. False when it cannot be drawn.
    virtual bool RenderCanvasText(int32_t font, WStringView text, int32_t width, int32_t height,
                                  std::vector<uint8_t>& pixels) = 0;
};

// The live source, or null.
ICanvasTextSource* GetCanvasTextSource();
void SetCanvasTextSource(ICanvasTextSource* source);

// What the render manager calls at start-up when no source lives; null until a module
// registers one.
using CanvasTextSourceMaker = std::unique_ptr<ICanvasTextSource> (*)();
CanvasTextSourceMaker GetCanvasTextSourceMaker();
void SetCanvasTextSourceMaker(CanvasTextSourceMaker maker);

}  // namespace ZelvEngine
