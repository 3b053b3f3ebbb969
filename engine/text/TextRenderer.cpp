#include "engine/text/TextRenderer.h"

#include "engine/text/FontLibrary.h"
#include "engine/text/FreeTypeFont.h"
#include "engine/text/GdiFont.h"

namespace ZelvEngine {

namespace {
TextRenderer* g_textRenderer = nullptr;
}  // namespace

std::unique_ptr<ICanvasTextSource> MakeTextRenderer() { return std::make_unique<TextRenderer>(); }

TextRenderer::TextRenderer() : library_(std::make_unique<FontLibrary>()) {
    g_textRenderer = this;
    SetCanvasTextSource(this);
    library_->Init();
}

TextRenderer::~TextRenderer() {
    // Fonts refer to the library's faces: they go first.
    table_.clear();
    library_.reset();
    if (g_textRenderer == this) g_textRenderer = nullptr;
    if (GetCanvasTextSource() == this) SetCanvasTextSource(nullptr);
}

int32_t TextRenderer::GetCanvasFont(int32_t size) {
    FontDesc desc;
    desc.name = u"Lucida Console";
    desc.size = size;
    return GetFont(desc, true, true);
}

void TextRenderer::MeasureCanvasText(int32_t font, WStringView text, int32_t& width, int32_t& height) {
    const TextSize measured = MeasureText(font, text);
    width = measured.width;
    height = measured.height;
}

bool TextRenderer::RenderCanvasText(int32_t font, WStringView text, int32_t width, int32_t height,
                                    std::vector<uint8_t>& pixels) {
    TextBitmapBuffer bitmap(width, height, TextPixelFormat::B8G8R8A8);
    if (bitmap.Width() == 0 || !RenderText(font, text, width, height, 0, bitmap.View())) return false;
    pixels = bitmap.Bytes();
    return true;
}

TextRenderer* TextRenderer::Get() { return g_textRenderer; }

int32_t TextRenderer::GetFont(const FontDesc& desc, bool raw, bool gdi) {
    if (desc.name.empty() || desc.size < 4) return -1;
    // The flags are part of the key: a debug-canvas font and a text font of the same face and
    // size are different fonts.
    for (size_t i = 0; i < table_.size(); ++i) {
        Entry* e = table_[i].get();
        if (e && e->raw == raw && e->gdi == gdi && FontDescMatches(e->desc, desc)) {
            ++e->references;
            return int32_t(i);
        }
    }
    std::unique_ptr<Font> font;
    if (gdi)
        font = std::make_unique<GdiFont>(desc);
    else
        font = std::make_unique<FreeTypeFont>(desc, raw);
    if (!font->IsValid()) return -1;
    auto entry = std::make_unique<Entry>();
    entry->references = 1;
    entry->font = std::move(font);
    entry->desc = desc;
    entry->raw = raw;
    entry->gdi = gdi;
    for (size_t i = 0; i < table_.size(); ++i) {
        if (!table_[i]) {
            table_[i] = std::move(entry);
            return int32_t(i);
        }
    }
    table_.push_back(std::move(entry));
    return int32_t(table_.size() - 1);
}

void TextRenderer::ReleaseFont(int32_t index) {
    if (index < 0 || size_t(index) >= table_.size() || !table_[size_t(index)]) return;
    Entry& e = *table_[size_t(index)];
    if (--e.references > 0) return;
    table_[size_t(index)].reset();
    if (size_t(index) == table_.size() - 1) table_.pop_back();
}

bool TextRenderer::AddFontReference(int32_t index) {
    if (index < 0 || size_t(index) >= table_.size() || !table_[size_t(index)]) return false;
    ++table_[size_t(index)]->references;
    return true;
}

Font* TextRenderer::GetFontAt(int32_t index) const {
    if (index < 0 || size_t(index) >= table_.size() || !table_[size_t(index)]) return nullptr;
    return table_[size_t(index)]->font.get();
}

int32_t TextRenderer::GetReferenceCount(int32_t index) const {
    if (index < 0 || size_t(index) >= table_.size() || !table_[size_t(index)]) return 0;
    return table_[size_t(index)]->references;
}

TextSize TextRenderer::MeasureText(int32_t index, WStringView text) {
    Font* f = GetFontAt(index);
    return f ? f->MeasureText(text) : TextSize{};
}

TextSize TextRenderer::MeasureTextWrapped(int32_t index, WStringView text, int32_t width) {
    Font* f = GetFontAt(index);
    return f ? f->MeasureTextWrapped(text, width) : TextSize{};
}

uint32_t TextRenderer::CleanFormat(uint32_t format) {
    for (uint32_t pair : {0x3u, 0xCu, 0x30u})
        if ((format & pair) == pair) format &= ~pair;
    return format;
}

bool TextRenderer::RenderText(int32_t index, WStringView text, int32_t width, int32_t height, uint32_t format,
                              const TextBitmap& target) {
    Font* f = GetFontAt(index);
    return f && f->RenderText(text, width, height, CleanFormat(format), target);
}

TextTextureRecord TextRenderer::GetTextTexture(uint32_t format, int32_t index, WStringView text,
                                               uint32_t width, uint32_t height) {
    Font* f = GetFontAt(index);
    if (!f) return TextTextureRecord{};
    return f->TextCache().Get(*f, text, width, height, CleanFormat(format));
}

void TextRenderer::ClearTextCaches() {
    for (const auto& entry : table_)
        if (entry && entry->font) entry->font->TextCache().Clear();
}

}  // namespace ZelvEngine
