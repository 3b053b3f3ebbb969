#include "engine/render/TextSource.h"

namespace ZelvEngine {

namespace {
// Plain pointers, set during static initialisation by the text module: zero before any of it.
ICanvasTextSource* g_source = nullptr;
CanvasTextSourceMaker g_maker = nullptr;
}  // namespace

ICanvasTextSource* GetCanvasTextSource() { return g_source; }
void SetCanvasTextSource(ICanvasTextSource* source) { g_source = source; }

CanvasTextSourceMaker GetCanvasTextSourceMaker() { return g_maker; }
void SetCanvasTextSourceMaker(CanvasTextSourceMaker maker) { g_maker = maker; }

}  // namespace ZelvEngine
