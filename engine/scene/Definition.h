#pragma once
// Definitions: the named, shared descriptions from which scene instances are made. An image
// definition names a texture (optionally one rectangle of an atlas); a movie definition
// (DefinitionMovie.h) describes a timeline. Definitions never change once loaded, apart from
// the nuggets libraries_meta.xml attaches; instances keep only the name and index of theirs.
//
// Several definitions may share a name: each knows its index among them, and lookups ask for
// an index or for the last one (index -1), which is the newest.

#include "engine/core/EngineString.h"
#include "engine/core/Math.h"
#include "engine/scene/Nugget.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace ZelvEngine {

class DefinitionLibrary;
class EngineManager;
class Instance_Base;
class RClass;
class XmlNode;

class Definition_Base {
public:
    enum Type : int32_t { kImage = 0, kMovie = 1 };

    Definition_Base(Type type, WString name, DefinitionLibrary* library);
    Definition_Base(const Definition_Base&) = delete;
    Definition_Base& operator=(const Definition_Base&) = delete;

    // A new instance named instanceName, made from this definition (cls, when given, chooses
    // the class where the kind allows a choice); its nuggets' first pass has run. Null when
    // nothing could be made. The caller owns the instance.
    virtual Instance_Base* CreateInstance(const WString& instanceName, RClass* cls) = 0;
    // A "Nuggets" element for this definition (empty instanceName: appended to the
    // definition's own nuggets) or for one of its tracks (movies only; the base ignores it).
    virtual void AddNuggets(const XmlNode& nuggets, const WString& instanceName);
    // Destroys the definition's nuggets (a movie also those of its tracks).
    virtual void ClearNuggets();
    virtual ~Definition_Base();
    // Reads the definition from its "Definition" element; false on a structural error.
    virtual bool Load(const XmlNode& element) = 0;

    Type GetType() const { return m_type; }
    const WString& GetName() const { return m_name; }
    int32_t GetIndex() const { return m_index; }
    void SetIndex(int32_t index) { m_index = index; }
    DefinitionLibrary* GetLibrary() const { return m_library; }  // not owned; owns this
    const NuggetList& GetNuggets() const { return m_nuggets; }
    // The class of the first nugget that supplies one, or null.
    RClass* GetMovieClass() const { return m_nuggets.movieClass; }

protected:
    NuggetList m_nuggets;

private:
    Type m_type;
    WString m_name;
    int32_t m_index = 0;
    DefinitionLibrary* m_library;
};

// Where an image instance's picture sits: its size, the matrix mapping the unit quad centred
// on the origin onto the picture's rectangle inside the image, and the texture rectangle.
struct ImageLayout {
    uint32_t width = 0;
    uint32_t height = 0;
    Matrix3 quad;
    float uvLeft = 0.0f;
    float uvTop = 0.0f;
    float uvRight = 0.0f;
    float uvBottom = 0.0f;
};

class Definition_Image : public Definition_Base {
public:
    // The atlas rectangle of the "bi" attribute, in its order. W == 0: no atlas rectangle.
    struct AtlasRect {
        uint32_t logicalWidth = 0;   // W
        uint32_t logicalHeight = 0;  // H
        uint32_t width = 0;          // w
        uint32_t height = 0;         // h
        uint32_t x = 0;              // in the texture
        uint32_t y = 0;
        uint32_t offsetX = 0;  // of the rectangle inside the logical image
        uint32_t offsetY = 0;
    };

    Definition_Image(WString name, DefinitionLibrary* library);
    Definition_Image(WString name, WString src, DefinitionLibrary* library);
    ~Definition_Image() override;

    // An Instance_Image showing the texture (also when the texture cannot be had); cls is
    // ignored.
    Instance_Base* CreateInstance(const WString& instanceName, RClass* cls) override;
    // "src" required; optional "bi" with exactly eight unsigned numbers separated by blanks.
    bool Load(const XmlNode& element) override;

    const WString& GetSrc() const { return m_src; }
    const AtlasRect& GetAtlas() const { return m_atlas; }
    bool HasAtlas() const { return m_atlas.logicalWidth != 0; }

    // The layout of an instance over a texture whose picture is pictureWidth x pictureHeight
    // inside an allocation of textureWidth x textureHeight. Without a texture (a zero
    // allocation) the texture rectangle stays all 0 and the size is the atlas's logical size,
    // or 0 x 0 without atlas.
    ImageLayout ComputeLayout(uint32_t pictureWidth, uint32_t pictureHeight, uint32_t textureWidth,
                              uint32_t textureHeight) const;

    // The alpha of each pixel of the image for the hit test, one byte per pixel; built by the
    // first hit test that needs it and shared by every instance. Empty until then.
    std::vector<uint8_t>& AlphaMask() { return m_alphaMask; }
    bool HasAlphaMask() const { return !m_alphaMask.empty(); }
    // The mask with the size it was built for: instances of one definition may differ in size
    // (a texture of their own, a copy of another image), so lookups check against it.
    void SetAlphaMask(std::vector<uint8_t> mask, uint32_t width, uint32_t height) {
        m_alphaMask = std::move(mask);
        m_alphaMaskWidth = width;
        m_alphaMaskHeight = height;
    }
    uint32_t AlphaMaskWidth() const { return m_alphaMaskWidth; }
    uint32_t AlphaMaskHeight() const { return m_alphaMaskHeight; }

private:
    WString m_src;
    AtlasRect m_atlas;
    std::vector<uint8_t> m_alphaMask;
    uint32_t m_alphaMaskWidth = 0;
    uint32_t m_alphaMaskHeight = 0;
};

class DefinitionLibrary {
public:
    // Counts from loading one definitions file.
    struct LoadCounts {
        uint32_t newNames = 0;  // definitions stored under a name new to the library
        uint32_t appended = 0;  // definitions appended to an existing name's list
    };

    DefinitionLibrary() = default;
    ~DefinitionLibrary();
    DefinitionLibrary(const DefinitionLibrary&) = delete;
    DefinitionLibrary& operator=(const DefinitionLibrary&) = delete;

    // Mounts one content library's documents (either root may be null):
    // - librariesRoot: each "library" child names, by "file", a definitions file, which is
    //   read afresh through the XML cache and loaded; a missing "file", a file that does not
    //   load or a definitions file that fails ends the call with false (definitions already
    //   added stay);
    // - with checkReferences, every library track must then name a known definition;
    // - metaRoot: "Definition" entries attach nuggets to the last definition of their name,
    //   their "Instance" entries to that movie's track of that name; unknown names are skipped.
    bool Load(const WString& library, EngineManager* engine, const XmlNode* librariesRoot,
              const XmlNode* metaRoot, bool checkReferences);
    // Loads the "Definition" children of one definitions file's root, all or nothing: when one
    // fails, none is added and the answer is false. Two of one name in the file: the later
    // wins. They are added in ascending name order.
    bool LoadDefinitionsFile(const XmlNode& root, LoadCounts* counts = nullptr);
    // Attaches the nuggets of a libraries_meta.xml root.
    void LoadMeta(const XmlNode& metaRoot);

    // The definition of that name at index (-1: the last), or null; an empty name gives null.
    Definition_Base* FindDefinition(WStringView name, int32_t index = -1) const;
    // Appends a new image definition (no atlas, no nuggets) to the name's list; false for an
    // empty name.
    bool AddImageDefinition(const WString& name, const WString& src);
    // Destroys every definition of that name and forgets the name.
    void RemoveDefinitions(const WString& name);
    // True when every library track of the last movie definition of every name names a known
    // definition.
    bool CheckReferences() const;

    // How many definitions share the name.
    size_t GetDefinitionCount(WStringView name) const;
    size_t GetNameCount() const { return m_definitions.size(); }

private:
    using List = std::vector<std::unique_ptr<Definition_Base>>;
    bool LoadFile(const WString& fileName, const XmlNode* librariesRoot, const XmlNode* metaRoot);

    std::map<WString, List, std::less<>> m_definitions;
};

// A new definition from a "Definition" element ("type" image or movie in any letter case,
// "name" required; the kind's Load must pass), or null.
std::unique_ptr<Definition_Base> CreateDefinition(const XmlNode& element, DefinitionLibrary* library);

}  // namespace ZelvEngine
