#pragma once
// Text in the scene graph (instance kind 2). Instance_Text holds what every text has: the
// string (localised when set), its colour, its format flags (TextFormat), its box in its own
// space and a drop-shadow mode; it draws nothing itself. TextureText draws the string with an
// outline font of the TextRenderer as one textured quad; BitmapText draws it glyph by glyph
// from a bitmap font (".fnt").

#include "engine/scene/Instance.h"
#include "engine/text/BitmapFont.h"
#include "engine/text/FontTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ZelvEngine {

class Instance_Text : public Instance_Base {
    ZELV_DECLARE_RINSTANCECLASS(Instance_Text)

    Instance_Text();
    ~Instance_Text() override = default;

    ZELV_DECLARE_SCRIPT_CLASS(Instance_Text)

    // Instance_Base::Init, then colour 0xFFFFFFFF, format 0, kind text, input off.
    void Init(const WString& name) override;
    // Keeps the colour's low 24 bits (0xRRGGBB).
    void SetColor(uint32_t argb) override;
    // The box: (0, 0) to (box width, box height).
    bool UpdateBounds(float corners[8]) override;
    void CopyFrom(const Instance_Base& source) override;

    virtual void SetBoxWidth(uint32_t width);
    virtual void SetBoxHeight(uint32_t height);
    virtual void SetTrackIndex(int32_t index) { Instance_Base::SetTrackIndex(index); }
    // -1 unless the text draws with an outline font.
    virtual int32_t GetFontIndex() const { return -1; }
    // A plain Instance_Text measures nothing: (0, 0).
    virtual TextSize MeasureText(WStringView text);
    virtual TextSize MeasureOwnText();
    // False here: a plain text has no font.
    virtual bool SetFont(const WString& face, int32_t size, bool bold, bool italic);
    // When the text differs from the stored one, stores StringUtil::Localize of it.
    virtual void SetText(const WString& text);

    const WString& GetText() const { return m_text; }
    uint32_t GetColor() const { return m_color; }
    // The colour as given, unmasked (the script method's way).
    void SetColorUnmasked(uint32_t color) { m_color = color; }
    uint32_t GetFormat() const { return m_format; }
    void SetFormat(uint32_t format) { m_format = format; }
    uint32_t GetBoxWidth() const { return m_boxWidth; }
    uint32_t GetBoxHeight() const { return m_boxHeight; }
    bool GetQuadDropShadow() const { return m_quadDropShadow; }
    void SetQuadDropShadow(bool on) { m_quadDropShadow = on; }

protected:
    // World matrix with the translation truncated unless the text is drawn smoothed; the
    // colour with the opacity in its alpha byte.
    Matrix3 DrawMatrix(const Matrix3& parentWorld, bool& smooth);
    uint32_t DrawColor(float opacity) const;
    // The canvas pass, drawn with a flushed sprite batch when it has something.
    void DrawCanvasPass(const Matrix3& world, uint32_t pass);

    uint32_t m_color = 0xFFFFFFFFu;
    uint32_t m_format = 0;
    WString m_text;
    bool m_quadDropShadow = false;
    uint32_t m_boxWidth = 0;
    uint32_t m_boxHeight = 0;
};

class TextureText : public Instance_Text {
    ZELV_DECLARE_RINSTANCECLASS(TextureText)

    TextureText() = default;
    // Gives back the font index.
    ~TextureText() override;

    ZELV_DECLARE_SCRIPT_CLASS(TextureText)

    void Init(const WString& name) override;
    void Render(const Matrix3& parentWorld, float parentOpacity) override;
    // Also shares a TextureText source's font (one more reference on its entry).
    void CopyFrom(const Instance_Base& source) override;

    int32_t GetFontIndex() const override { return m_fontIndex; }
    TextSize MeasureText(WStringView text) override;
    // The stored text wrapped to the box width.
    TextSize MeasureOwnText() override;
    // TextRenderer::GetFont of (face, size, bold, italic); the old font stays on failure.
    bool SetFont(const WString& face, int32_t size, bool bold, bool italic) override;

private:
    void ReleaseFont();
    int32_t m_fontIndex = -1;
};

class BitmapText : public Instance_Text {
    ZELV_DECLARE_RINSTANCECLASS(BitmapText)

    BitmapText() = default;
    // Gives back the font.
    ~BitmapText() override;

    ZELV_DECLARE_SCRIPT_CLASS(BitmapText)

    void Render(const Matrix3& parentWorld, float parentOpacity) override;
    // Also shares a BitmapText source's font and lays the copied text out.
    void CopyFrom(const Instance_Base& source) override;

    // Lays the text out into a scratch list; the instance's own layout stays.
    TextSize MeasureText(WStringView text) override;
    // The laid-out size of the stored text.
    TextSize MeasureOwnText() override { return m_layoutSize; }
    // Loads the bitmap font "fonts\" + face (the other arguments are not used) and lays the
    // text out again with it. False, keeping font and layout, when there is no such file.
    bool SetFont(const WString& face, int32_t size, bool bold, bool italic) override;
    // Localised as Instance_Text; a changed text is laid out.
    void SetText(const WString& text) override;

    const BitmapFontData* GetFontData() const { return m_font; }
    const std::vector<BitmapGlyphQuad>& GetQuads() const { return m_quads; }

private:
    void SetFontData(BitmapFontData* font);  // takes over the caller's reference
    void Layout();

    BitmapFontData* m_font = nullptr;  // one counted reference
    std::vector<BitmapGlyphQuad> m_quads;
    TextSize m_layoutSize;
};

}  // namespace ZelvEngine
