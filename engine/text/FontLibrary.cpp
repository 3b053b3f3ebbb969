#include "engine/text/FontLibrary.h"

#include "engine/core/StringUtil.h"
#include "engine/files/FileManager.h"
#include "engine/files/UserData.h"
#include "engine/files/XmlCache.h"
#include "engine/files/XmlNode.h"
#include "platform/gdi/SystemFont.h"
#include "platform/os/DiskFile.h"
#include "platform/os/FileIo.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>

namespace ZelvEngine {

namespace {

FontLibrary* g_fontLibrary = nullptr;

// Larger files are not fonts we could use; refusing them bounds what a listing can make us load.
constexpr uint64_t kMaxFontFileBytes = uint64_t(64) << 20;

uint32_t TargetFlags(WStringView value, uint32_t base) {
    if (value.empty()) return base & (kLoadTargetLight | kLoadTargetMono);
    if (EqualsIgnoringCase(value, u"light")) return kLoadTargetLight;
    if (EqualsIgnoringCase(value, u"none")) return kLoadTargetMono;
    return 0;  // "normal" and anything unknown
}

void SetFlag(uint32_t& flags, uint32_t flag, bool on) { flags = on ? (flags | flag) : (flags & ~flag); }

}  // namespace

FontRenderOptions ReadFontRenderOptions(const XmlNode& node, const FontRenderOptions& base) {
    FontRenderOptions o = base;
    uint32_t flags = base.loadFlags & ~(kLoadTargetLight | kLoadTargetMono);
    const WString* antialias = node.FindAttribute(u"antialias");
    flags |= TargetFlags(antialias ? WStringView(*antialias) : WStringView(), base.loadFlags);
    SetFlag(flags, kLoadNoHinting, node.GetBool(u"disableHinting", (base.loadFlags & kLoadNoHinting) != 0));
    SetFlag(flags, kLoadNoAutohint,
            node.GetBool(u"disableAutoHinting", (base.loadFlags & kLoadNoAutohint) != 0));
    SetFlag(flags, kLoadForceAutohint,
            node.GetBool(u"forceAutoHinting", (base.loadFlags & kLoadForceAutohint) != 0));
    o.loadFlags = flags | kLoadNoBitmap;
    o.gamma = node.GetDouble(u"gamma", base.gamma);
    o.heightMultiplier = node.GetDouble(u"heightMultiplier", base.heightMultiplier);
    auto pair = [&](const char16_t* name, FontOffset def) {
        auto p = node.GetIntPair(name, {def.x, def.y});
        return FontOffset{p.first, p.second};
    };
    o.leftOffset = pair(u"offsetLeftAlign", base.leftOffset);
    o.centerOffset = pair(u"offsetCenterAlign", base.centerOffset);
    o.rightOffset = pair(u"offsetRightAlign", base.rightOffset);
    return o;
}

FontLibrary::FontLibrary() { g_fontLibrary = this; }

FontLibrary::~FontLibrary() {
    // Each face reads from its bytes until it is done, so the faces go first.
    for (auto& f : faces_) {
        if (f->face) FT_Done_Face(f->face);
        f->face = nullptr;
    }
    faces_.clear();
    if (library_) FT_Done_FreeType(library_);
    library_ = nullptr;
    if (g_fontLibrary == this) g_fontLibrary = nullptr;
}

FontLibrary* FontLibrary::Get() { return g_fontLibrary; }

void FontLibrary::Init() {
    if (FT_Init_FreeType(&library_) != 0) {
        library_ = nullptr;
        return;
    }
    defaults_ = FontRenderOptions{};
    XmlCache* cache = XmlCache::Get();
    const XmlNode* config = cache ? cache->GetDocument(u"fonts\\fonts.xml") : nullptr;
    if (config) {
        if (const XmlNode* options = config->FindElement(u"options"))
            defaults_ = ReadFontRenderOptions(*options, defaults_);
        std::vector<XmlNode*> files;
        config->GetElements(u"/file", files);
        for (const XmlNode* file : files) {
            WString src = file->GetAttributeString(u"src", u"");
            if (!file->GetBool(u"system", false)) {
                LoadFontFile(src);
            } else if (EndsWithIgnoringCase(src, u".ttf") || EndsWithIgnoringCase(src, u".ttc") ||
                       EndsWithIgnoringCase(src, u".otf")) {
                LoadSystemFont(src);
            }
        }
    }
    if (FileManager* files = FileManager::Get()) {
        std::vector<WString> names;
        files->Enumerate(u"fonts/*", &names);
        for (const WString& name : names)
            if (EndsWithIgnoringCase(name, u".ttf") || EndsWithIgnoringCase(name, u".otf"))
                LoadFontFile(name);
    }
    if (!config) return;
    std::vector<XmlNode*> aliases;
    config->GetElements(u"/alias", aliases);
    for (const XmlNode* alias : aliases) {
        const XmlNode* from = alias->FindElement(u"from");
        const XmlNode* to = alias->FindElement(u"to");
        if (!from || !to) continue;
        FontAlias a;
        a.fromName = from->GetAttributeString(u"name", u"");
        a.toName = to->GetAttributeString(u"name", u"");
        if (a.fromName.empty() || a.toName.empty()) continue;
        a.fromBold = from->GetBool(u"bold", false);
        a.fromItalic = from->GetBool(u"italic", false);
        a.toBold = to->GetBool(u"bold", false);
        a.toItalic = to->GetBool(u"italic", false);
        aliases_.push_back(std::move(a));
    }
    std::vector<XmlNode*> renders;
    config->GetElements(u"/render", renders);
    for (const XmlNode* render : renders) {
        FontDesc desc;
        desc.name = render->GetAttributeString(u"name", u"");
        desc.size = StringUtil::ToInt(render->GetAttributeString(u"size", u""));
        desc.bold = render->GetBool(u"bold", false) ? 1 : 0;
        desc.italic = render->GetBool(u"italic", false) ? 1 : 0;
        renderEntries_.emplace_back(std::move(desc), ReadFontRenderOptions(*render, defaults_));
    }
}

FontFace* FontLibrary::FindLoaded(const WString& fileName) const {
    for (const auto& f : faces_)
        if (EqualsIgnoringCase(f->fileName, fileName)) return f.get();
    return nullptr;
}

FontFace* FontLibrary::LoadFontFile(const WString& fileName) {
    if (FontFace* loaded = FindLoaded(fileName)) return loaded;
    FileManager* files = FileManager::Get();
    if (!library_ || !files || fileName.empty()) return nullptr;
    FileSource source = files->Open(u"fonts\\" + fileName);
    if (source.IsEmpty()) return nullptr;
    std::vector<uint8_t> bytes(source.Data(), source.Data() + source.Size());
    return LoadFromMemory(fileName, std::move(bytes));
}

FontFace* FontLibrary::LoadSystemFont(const WString& fileName) {
    if (FontFace* loaded = FindLoaded(fileName)) return loaded;
    if (!library_ || fileName.empty()) return nullptr;
    // The fonts folder keeps its files in subfolders here; a file not directly in it is found
    // by its name among the installed fonts.
    std::string path = WideToNarrow(GetFontsFolder() + fileName);
    if (fileName.find(u'/') != WString::npos || fileName.find(u'\\') != WString::npos ||
        platform::os::QueryPath(path) != platform::os::PathKind::File)
        path = platform::gdi::FindInstalledFontFile(WideToNarrow(fileName));
    if (path.empty()) return nullptr;
    platform::os::ReadOnlyFile file;
    uint64_t size = 0;
    if (!file.Open(path) || !file.Size(size) || size == 0 || size > kMaxFontFileBytes) return nullptr;
    std::vector<uint8_t> bytes(size);
    if (!file.ReadAt(0, bytes.data(), bytes.size())) return nullptr;
    return LoadFromMemory(fileName, std::move(bytes));
}

FontFace* FontLibrary::LoadFromMemory(const WString& fileName, std::vector<uint8_t> bytes) {
    if (!library_ || bytes.empty()) return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(library_, bytes.data(), FT_Long(bytes.size()), 0, &face) != 0) return nullptr;
    return RegisterFace(fileName, std::move(bytes), face);
}

FontFace* FontLibrary::RegisterFace(const WString& fileName, std::vector<uint8_t> bytes, FT_Face face) {
    auto record = std::make_unique<FontFace>();
    record->family = NarrowToWide(face->family_name ? face->family_name : "");
    record->bold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    record->italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    record->fileName = fileName;
    // Moving the vector keeps its buffer, which the face already reads from.
    record->bytes = std::move(bytes);
    record->face = face;
    if (!FT_HAS_KERNING(face) && !FT_IS_FIXED_WIDTH(face) && EndsWithIgnoringCase(fileName, u".otf")) {
        record->kerning = ParseOtfFont(record->bytes.data(), record->bytes.size());
        face->generic.data = record->kerning.get();
        face->generic.finalizer = nullptr;
    }
    faces_.push_back(std::move(record));
    return faces_.back().get();
}

FontMatch FontLibrary::FindFont(WStringView name, bool bold, bool italic, int32_t size, bool underline,
                                bool raw) const {
    FontMatch match;
    if (!library_) return match;
    WString wanted(name);
    for (const FontAlias& a : aliases_) {
        if (a.fromBold == bold && a.fromItalic == italic && EqualsIgnoringCase(a.fromName, wanted)) {
            wanted = a.toName;
            bold = a.toBold;
            italic = a.toItalic;
            break;
        }
    }
    for (const auto& f : faces_) {
        if (f->bold == bold && f->italic == italic && EqualsIgnoringCase(f->family, wanted)) {
            match.face = f.get();
            break;
        }
    }
    if (!match.face) return match;
    FontDesc request;
    request.name = wanted;
    request.size = size;
    request.bold = bold ? 1 : 0;
    request.italic = italic ? 1 : 0;
    request.underline = underline ? 1 : 0;
    for (const auto& entry : renderEntries_) {
        if (FontDescMatchesAnySize(entry.first, request)) {
            match.options = entry.second;
            return match;
        }
    }
    match.options = defaults_;
    if (raw) {
        match.options.heightMultiplier = 0;
        match.options.leftOffset = match.options.centerOffset = match.options.rightOffset = {};
    }
    return match;
}

}  // namespace ZelvEngine
