#pragma once
// Private to engine/text: the loaded FreeType faces, aliases and render options behind the
// TextRenderer.

#include "engine/text/FontTypes.h"
#include "engine/text/OtfKerning.h"

#include <memory>
#include <vector>

// FreeType's handles, declared opaque: only the text module's sources include FreeType.
struct FT_FaceRec_;
struct FT_LibraryRec_;

namespace ZelvEngine {

class XmlNode;

// One loaded face and the bytes it reads from.
struct FontFace {
    WString family;
    bool bold = false;
    bool italic = false;
    FT_FaceRec_* face = nullptr;  // owned; done before its bytes are freed
    WString fileName;             // as the configuration or the folder listing gave it
    std::vector<uint8_t> bytes;
    std::unique_ptr<COtfHeader> kerning;  // GPOS pair kerning for ".otf" faces, or null
};

struct FontAlias {
    WString fromName, toName;
    bool fromBold = false, fromItalic = false, toBold = false, toItalic = false;
};

struct FontMatch {
    FontFace* face = nullptr;  // owned by the library; null when no face serves the request
    FontRenderOptions options;
};

class FontLibrary {
public:
    FontLibrary();
    // Ends every face before its bytes are freed, then FreeType.
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    static FontLibrary* Get();

    // Starts FreeType, reads "fonts\fonts.xml" and loads the configured and listed font files.
    void Init();
    FontFace* LoadFontFile(const WString& fileName);
    FontFace* LoadSystemFont(const WString& fileName);
    // Opens face 0 of the bytes; null (bytes dropped) when FreeType refuses them.
    FontFace* LoadFromMemory(const WString& fileName, std::vector<uint8_t> bytes);
    FontMatch FindFont(WStringView name, bool bold, bool italic, int32_t size, bool underline,
                       bool raw) const;

    FT_LibraryRec_* Library() const { return library_; }
    const FontRenderOptions& Defaults() const { return defaults_; }
    const std::vector<std::unique_ptr<FontFace>>& Faces() const { return faces_; }
    const std::vector<FontAlias>& Aliases() const { return aliases_; }

private:
    FontFace* FindLoaded(const WString& fileName) const;
    FontFace* RegisterFace(const WString& fileName, std::vector<uint8_t> bytes, FT_FaceRec_* face);

    FT_LibraryRec_* library_ = nullptr;
    std::vector<std::unique_ptr<FontFace>> faces_;
    std::vector<FontAlias> aliases_;
    std::vector<std::pair<FontDesc, FontRenderOptions>> renderEntries_;
    FontRenderOptions defaults_;
};

// Reads the render-option attributes of an element, each missing one taken from base.
// Load flag 0x8 is always added.
FontRenderOptions ReadFontRenderOptions(const XmlNode& node, const FontRenderOptions& base);

}  // namespace ZelvEngine
