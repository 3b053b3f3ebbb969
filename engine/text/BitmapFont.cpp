#include "engine/text/BitmapFont.h"

#include "engine/core/ResourceManager.h"
#include "engine/core/StringUtil.h"
#include "engine/files/XmlCache.h"
#include "engine/files/XmlNode.h"
#include "engine/render/TextureLoader.h"

#include <cmath>
#include <cstdint>

namespace ZelvEngine {

namespace {

std::map<WString, BitmapFontData*>& FontTable() {
    static std::map<WString, BitmapFontData*> table;
    return table;
}

// Integer attributes in automatic base; a missing one reads as 0.
int32_t IntAttribute(const XmlNode& node, WStringView name, int32_t missing = 0) {
    const WString* value = node.FindAttribute(name);
    return value ? StringUtil::ToInt(*value) : missing;
}

float FloatAttribute(const XmlNode& node, WStringView name) {
    const WString* value = node.FindAttribute(name);
    return value ? StringUtil::ToFloat(*value) : 0.0f;
}

// Damaged descriptions can hold any 32-bit values: positions are kept wide and brought back
// into 32 bits only here.
int32_t Clamp32(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return int32_t(v);
}

}  // namespace

BitmapFontData::BitmapFontData(WString name) : m_name(std::move(name)) { FontTable()[m_name] = this; }

BitmapFontData::~BitmapFontData() {
    auto it = FontTable().find(m_name);
    if (it != FontTable().end() && it->second == this) FontTable().erase(it);
}

BitmapFontData* BitmapFontData::Find(const WString& name) {
    auto it = FontTable().find(name);
    return it == FontTable().end() ? nullptr : it->second;
}

void BitmapFontData::ReleaseReference() {
    RemoveReference();
    DeleteIfUnreferenced();
}

const BitmapGlyph* BitmapFontData::FindGlyph(char16_t c) const {
    auto it = characters.find(c);
    return it == characters.end() ? nullptr : it->second.get();
}

bool BitmapFontData::FindKerning(char16_t first, char16_t second, int32_t& amount) const {
    auto it = kerningPairs.find({first, second});
    if (it == kerningPairs.end()) return false;
    amount = it->second;
    return true;
}

void BitmapFontData::Read(const XmlNode& root) {
    const XmlNode* common = root.FindElement(u"common");
    int32_t pageCount = common ? IntAttribute(*common, u"pages") : 0;
    if (pageCount < 0) pageCount = 0;
    if (pageCount > kMaxPages) pageCount = kMaxPages;
    pageTextures.assign(size_t(pageCount), 0);

    std::vector<XmlNode*> nodes;
    root.GetElements(u"pages/page", nodes);
    for (const XmlNode* page : nodes) {
        const int32_t id = IntAttribute(*page, u"id", -1);
        // An id outside the declared pages has no slot.
        if (id < 0 || id >= pageCount) continue;
        const WString file = page->GetAttributeString(u"file", u"");
        if (file.empty()) continue;
        ResourceManager* resources = ResourceManager::Get();
        const int32_t texture = TextureLoader::LoadTexture(u"fonts\\" + file, resources, false);
        // A page given twice keeps its last texture.
        if (pageTextures[size_t(id)] != 0 && resources) resources->Release(pageTextures[size_t(id)]);
        pageTextures[size_t(id)] = texture;
    }

    if (common) {
        lineHeight = IntAttribute(*common, u"lineHeight");
        base = IntAttribute(*common, u"base");
        scaleWidth = IntAttribute(*common, u"scaleW");
        scaleHeight = IntAttribute(*common, u"scaleH");
        extraAdvance = IntAttribute(*common, u"xadvance");
    }
    // A zero page size would give infinite coordinates.
    const float sw = scaleWidth > 0 ? float(scaleWidth) : 1.0f;
    const float sh = scaleHeight > 0 ? float(scaleHeight) : 1.0f;

    root.GetElements(u"chars/char", nodes);
    for (const XmlNode* c : nodes) {
        auto glyph = std::make_unique<BitmapGlyph>();
        glyph->width = uint32_t(IntAttribute(*c, u"width"));
        glyph->height = uint32_t(IntAttribute(*c, u"height"));
        const float uL = FloatAttribute(*c, u"x") / sw;
        const float vT = FloatAttribute(*c, u"y") / sh;
        const float uR = uL + float(glyph->width) / sw;
        const float vB = vT + float(glyph->height) / sh;
        glyph->uv[0] = {uL, vT};
        glyph->uv[1] = {uR, vT};
        glyph->uv[2] = {uR, vB};
        glyph->uv[3] = {uL, vB};
        glyph->xOffset = IntAttribute(*c, u"xoffset");
        glyph->yOffset = IntAttribute(*c, u"yoffset");
        glyph->xAdvance = IntAttribute(*c, u"xadvance");
        const int32_t page = IntAttribute(*c, u"page");
        glyph->textureId = (page >= 0 && page < pageCount) ? pageTextures[size_t(page)] : 0;
        glyph->channel = IntAttribute(*c, u"chnl");
        characters[char16_t(IntAttribute(*c, u"id"))] = std::move(glyph);
    }

    if (root.FindElement(u"kernings")) {
        root.GetElements(u"kernings/kerning", nodes);
        for (const XmlNode* k : nodes) {
            kerningPairs[{char16_t(IntAttribute(*k, u"first")), char16_t(IntAttribute(*k, u"second"))}] =
                IntAttribute(*k, u"amount");
        }
    }
}

BitmapFontData* AcquireBitmapFont(const WString& name) {
    XmlCache* cache = XmlCache::Get();
    const XmlNode* root = cache ? cache->GetDocument(u"fonts\\" + name) : nullptr;
    if (!root) return nullptr;
    BitmapFontData* font = BitmapFontData::Find(name);
    if (font) {
        font->Acquire();
        return font;
    }
    font = new BitmapFontData(name);
    font->Acquire();
    font->Read(*root);
    return font;
}

TextSize LayoutBitmapText(const BitmapFontData* font, WStringView text, uint32_t format, uint32_t boxWidth,
                          uint32_t boxHeight, std::vector<BitmapGlyphQuad>& quads) {
    quads.clear();
    const int64_t lineHeight = font ? font->lineHeight : 0;
    const int64_t extra = font ? font->extraAdvance : 0;
    int64_t penX = 0, lineY = 0;
    size_t lastSpace = 0;
    std::vector<size_t> lineEnds;
    float minX = 1.0f, maxX = -1.0f, minY = 1.0f, maxY = -1.0f;
    const float box = float(boxWidth);

    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'\n' || c == u'\r') {
            lineY += lineHeight;
            penX = 0;
            lineEnds.push_back(quads.size());
            // A space of an earlier line is no wrap point for this one.
            lastSpace = 0;
            continue;
        }
        const BitmapGlyph* glyph = font ? font->FindGlyph(c) : nullptr;
        if (!glyph) continue;
        int32_t amount = 0;
        if (i > 0 && font->FindKerning(text[i - 1], c, amount)) penX += amount;
        const float x = float(glyph->xOffset + penX);
        const float y = float(glyph->yOffset + lineY);
        const float right = x + float(glyph->width);
        const float bottom = y + float(glyph->height);
        BitmapGlyphQuad q;
        q.glyph = glyph;
        q.corners[0] = {x, y};
        q.corners[1] = {right, y};
        q.corners[2] = {right, bottom};
        q.corners[3] = {x, bottom};
        quads.push_back(q);
        if (c == u' ') lastSpace = quads.size();
        penX += extra + glyph->xAdvance;

        if ((format & kTextWordBreak) && right > box && lastSpace != 0 && lastSpace < quads.size()) {
            const BitmapGlyphQuad& first = quads[lastSpace];
            const int64_t shift = int64_t(Clamp32(std::trunc(first.corners[0].x))) - first.glyph->xOffset;
            for (size_t j = lastSpace; j < quads.size(); ++j)
                for (Vector2& p : quads[j].corners) {
                    p.x -= float(shift);
                    p.y += float(lineHeight);
                }
            lineY += lineHeight;
            penX -= shift;
            lineEnds.push_back(lastSpace - 1);
        }

        const BitmapGlyphQuad& L = quads.back();
        if (L.corners[0].y < minY) minY = y;
        if (L.corners[2].y > maxY) maxY = bottom;
        if (L.corners[0].x < minX) minX = x;
        if (L.corners[2].x > maxX) maxX = right;
    }
    lineEnds.push_back(quads.size());
    const TextSize size{Clamp32(std::trunc(double(maxX) - minX)), Clamp32(std::trunc(double(maxY) - minY))};

    if (lineEnds.front() != 0 && (format & (kTextCenter | kTextRight))) {
        size_t s = 0;
        for (size_t e : lineEnds) {
            // An empty line (or a wrap point at the start of its line) moves nothing.
            if (e <= s || e > quads.size()) continue;
            const BitmapGlyphQuad& last = quads[e - 1];
            const int64_t W =
                Clamp32(std::trunc(double(box) - (double(last.corners[0].x) - last.glyph->xOffset)));
            const int64_t offset = (format & kTextCenter) ? W / 2 : W;
            for (size_t j = s; j < e; ++j)
                for (Vector2& p : quads[j].corners) p.x += float(offset);
            s = e;
        }
    }

    if (lineEnds.back() != 0 && (format & (kTextVCenter | kTextBottom))) {
        const BitmapGlyphQuad& last = quads.back();
        const int64_t H = Clamp32(std::trunc(double(last.corners[2].y) - last.glyph->yOffset));
        const int64_t room = int64_t(boxHeight) - H;
        const int64_t offset = (format & kTextVCenter) ? room / 2 : room;
        for (BitmapGlyphQuad& q : quads)
            for (Vector2& p : q.corners) p.y += float(offset);
    }
    return size;
}

}  // namespace ZelvEngine
