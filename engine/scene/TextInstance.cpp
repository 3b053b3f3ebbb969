#include "engine/scene/TextInstance.h"

#include "engine/core/StringUtil.h"
#include "engine/render/RenderManager.h"
#include "engine/render/SpriteBatch.h"
#include "engine/scene/SceneHost.h"
#include "engine/script/LuaBinding.h"
#include "engine/text/TextRenderer.h"

#include <cmath>

namespace ZelvEngine {

ZELV_DEFINE_RINSTANCECLASS(Instance_Text, Instance_Base, ZELV_FACTORY(Instance_Text), u"Text",
                           &Instance_Text::BindScriptClass)
// Bitmap texts show the same display name as outline texts.
ZELV_DEFINE_RINSTANCECLASS(TextureText, Instance_Text, ZELV_FACTORY(TextureText), u"TextureText",
                           &TextureText::BindScriptClass)
ZELV_DEFINE_RINSTANCECLASS(BitmapText, Instance_Text, ZELV_FACTORY(BitmapText), u"TextureText",
                           &BitmapText::BindScriptClass)

namespace {

SpriteBatch* Batch() {
    RenderManager* rm = RenderManager::Instance();
    return rm ? rm->GetSpriteBatch() : nullptr;
}

uint32_t OpacityByte(float opacity) { return uint32_t(int32_t(opacity * 255.0f)) & 0xFFu; }

}  // namespace

// ---- Instance_Text ----------------------------------------------------------------------

Instance_Text::Instance_Text() {
    SetKind(InstanceKind::Text);
    m_inputEnabled = false;
}

void Instance_Text::CreateScriptTable(const char* className) {
    lua::CreateScriptTableFor<Instance_Text>(this, className);
}

void Instance_Text::Init(const WString& name) {
    Instance_Base::Init(name);
    m_color = 0xFFFFFFFFu;
    m_format = 0;
    SetKind(InstanceKind::Text);
    m_inputEnabled = false;
}

void Instance_Text::SetColor(uint32_t argb) { m_color = argb & 0xFFFFFFu; }

bool Instance_Text::UpdateBounds(float corners[8]) {
    const float w = float(m_boxWidth), h = float(m_boxHeight);
    const float c[8] = {0.0f, 0.0f, 0.0f, h, w, 0.0f, w, h};
    for (int i = 0; i < 8; ++i) corners[i] = c[i];
    return true;
}

void Instance_Text::CopyFrom(const Instance_Base& source) {
    Instance_Base::CopyFrom(source);
    if (const Instance_Text* s = instance_cast<Instance_Text>(&source)) {
        m_color = s->m_color;
        m_format = s->m_format;
        m_text = s->m_text;
        m_boxWidth = s->m_boxWidth;
        m_boxHeight = s->m_boxHeight;
        m_quadDropShadow = s->m_quadDropShadow;
    }
}

void Instance_Text::SetBoxWidth(uint32_t width) {
    m_boxWidth = width;
    InvalidateTransform(false);
}

void Instance_Text::SetBoxHeight(uint32_t height) {
    m_boxHeight = height;
    InvalidateTransform(false);
}

TextSize Instance_Text::MeasureText(WStringView /*text*/) { return TextSize{}; }

TextSize Instance_Text::MeasureOwnText() { return TextSize{}; }

bool Instance_Text::SetFont(const WString& /*face*/, int32_t /*size*/, bool /*bold*/, bool /*italic*/) {
    return false;
}

void Instance_Text::SetText(const WString& text) {
    if (text != m_text) m_text = StringUtil::Localize(text);
}

Matrix3 Instance_Text::DrawMatrix(const Matrix3& parentWorld, bool& smooth) {
    Matrix3 world = WorldMatrix(parentWorld);
    smooth = m_allowFiltering && !Matrix3::IsAxisAligned(world);
    if (!smooth) {
        world.m[2][0] = std::trunc(world.m[2][0]);
        world.m[2][1] = std::trunc(world.m[2][1]);
    }
    return world;
}

uint32_t Instance_Text::DrawColor(float opacity) const { return OpacityByte(opacity) << 24 | m_color; }

void Instance_Text::DrawCanvasPass(const Matrix3& world, uint32_t pass) {
    IInstanceRenderer* renderer = GetInstanceRenderer();
    if (!renderer || !m_canvas || !m_canvas->GetVisible() || !m_canvas->HasDrawings(pass)) return;
    renderer->FlushSprites();
    renderer->DrawCanvas(*m_canvas, world, pass);
}

// ---- TextureText ------------------------------------------------------------------------

TextureText::~TextureText() { ReleaseFont(); }

void TextureText::CreateScriptTable(const char* className) {
    lua::CreateScriptTableFor<TextureText>(this, className);
}

void TextureText::ReleaseFont() {
    if (m_fontIndex >= 0) {
        if (TextRenderer* tr = TextRenderer::Get()) tr->ReleaseFont(m_fontIndex);
    }
    m_fontIndex = -1;
}

void TextureText::Init(const WString& name) {
    Instance_Text::Init(name);
    ReleaseFont();
}

void TextureText::CopyFrom(const Instance_Base& source) {
    Instance_Text::CopyFrom(source);
    if (&source == this) return;
    ReleaseFont();
    const TextureText* s = instance_cast<TextureText>(&source);
    TextRenderer* tr = TextRenderer::Get();
    if (s && s->m_fontIndex >= 0 && tr && tr->AddFontReference(s->m_fontIndex)) m_fontIndex = s->m_fontIndex;
}

TextSize TextureText::MeasureText(WStringView text) {
    TextRenderer* tr = TextRenderer::Get();
    return tr ? tr->MeasureText(m_fontIndex, text) : TextSize{};
}

TextSize TextureText::MeasureOwnText() {
    TextRenderer* tr = TextRenderer::Get();
    return tr ? tr->MeasureTextWrapped(m_fontIndex, m_text, int32_t(m_boxWidth)) : TextSize{};
}

bool TextureText::SetFont(const WString& face, int32_t size, bool bold, bool italic) {
    TextRenderer* tr = TextRenderer::Get();
    if (!tr) return false;
    FontDesc desc;
    desc.name = face;
    desc.size = size;
    desc.bold = bold;
    desc.italic = italic;
    const int32_t index = tr->GetFont(desc, false, false);
    if (index < 0) return false;
    ReleaseFont();
    m_fontIndex = index;
    return true;
}

void TextureText::Render(const Matrix3& parentWorld, float parentOpacity) {
    if (!m_visible) return;
    const float opacity = m_opacity * parentOpacity;
    bool smooth = false;
    const Matrix3 world = DrawMatrix(parentWorld, smooth);
    Matrix3 rect;
    rect.SetRect(m_boxWidth, m_boxHeight, 0, 0);
    const Matrix3 quad = Matrix3::Multiply(world, rect);
    const uint32_t color = DrawColor(opacity);

    DrawCanvasPass(world, 0);
    TextRenderer* tr = TextRenderer::Get();
    const TextTextureRecord record =
        tr ? tr->GetTextTexture(m_format, m_fontIndex, m_text, m_boxWidth, m_boxHeight) : TextTextureRecord{};
    const UVRect uv{record.uLeft, record.vTop, record.uRight, record.vBottom};
    if (SpriteBatch* batch = Batch()) {
        if (m_shadowX != 0.0f || m_shadowY != 0.0f) {
            auto shadow = [&](float dx, float dy, uint32_t c) {
                Matrix3 moved = quad;
                moved.m[2][0] += dx;
                moved.m[2][1] += dy;
                batch->AddImageQuad(moved, uv, record.resourceId, c, m_renderFlags, smooth, false);
            };
            if (m_quadDropShadow) {
                const float ax = std::fabs(m_shadowX), ay = std::fabs(m_shadowY);
                const uint32_t alpha = uint32_t(int32_t(float(m_shadowColor >> 24) * opacity)) & 0xFFu;
                const uint32_t c = alpha << 24 | (m_shadowColor & 0xFFFFFFu);
                shadow(ax, ay, c);
                shadow(-ax, ay, c);
                shadow(ax, -ay, c);
                shadow(-ax, -ay, c);
            } else {
                shadow(m_shadowX, m_shadowY, m_shadowColor);
            }
        }
        batch->AddImageQuad(quad, uv, record.resourceId, color, m_renderFlags, smooth, false);
    }
    DrawCanvasPass(world, 1);
}

// ---- BitmapText -------------------------------------------------------------------------

BitmapText::~BitmapText() { SetFontData(nullptr); }

void BitmapText::CreateScriptTable(const char* className) {
    lua::CreateScriptTableFor<BitmapText>(this, className);
}

void BitmapText::SetFontData(BitmapFontData* font) {
    BitmapFontData* old = m_font;
    m_font = font;
    if (old) {
        // The quads point into the old font's glyphs.
        if (old != font) m_quads.clear();
        old->ReleaseReference();
    }
}

void BitmapText::Layout() {
    m_layoutSize = LayoutBitmapText(m_font, m_text, m_format, m_boxWidth, m_boxHeight, m_quads);
}

bool BitmapText::SetFont(const WString& face, int32_t /*size*/, bool /*bold*/, bool /*italic*/) {
    BitmapFontData* font = AcquireBitmapFont(face);
    if (!font) return false;
    SetFontData(font);
    // Never leave quads pointing at glyphs of a font that may have gone.
    Layout();
    return true;
}

void BitmapText::SetText(const WString& text) {
    if (text == m_text) return;
    WString localized = StringUtil::Localize(text);
    if (localized == m_text) return;
    m_text = std::move(localized);
    Layout();
}

TextSize BitmapText::MeasureText(WStringView text) {
    std::vector<BitmapGlyphQuad> scratch;
    return LayoutBitmapText(m_font, text, m_format, m_boxWidth, m_boxHeight, scratch);
}

void BitmapText::CopyFrom(const Instance_Base& source) {
    Instance_Text::CopyFrom(source);
    if (&source == this) return;
    const BitmapText* s = instance_cast<BitmapText>(&source);
    BitmapFontData* font = s ? s->m_font : nullptr;
    if (font) font->Acquire();
    SetFontData(font);
    Layout();
}

void BitmapText::Render(const Matrix3& parentWorld, float parentOpacity) {
    if (!m_visible) return;
    const float opacity = m_opacity * parentOpacity;
    bool smooth = false;
    const Matrix3 world = DrawMatrix(parentWorld, smooth);
    const uint32_t color = DrawColor(opacity);
    DrawCanvasPass(world, 0);
    if (SpriteBatch* batch = Batch()) {
        for (const BitmapGlyphQuad& q : m_quads) {
            batch->AddQuad(q.corners, world, q.glyph->uv, q.glyph->textureId, color, m_renderFlags, smooth,
                           true);
        }
    }
    DrawCanvasPass(world, 1);
}

}  // namespace ZelvEngine
