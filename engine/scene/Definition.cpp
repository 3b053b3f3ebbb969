#include "engine/scene/Definition.h"

#include "engine/core/StringUtil.h"
#include "engine/files/XmlCache.h"
#include "engine/files/XmlNode.h"
#include "engine/scene/DefinitionMovie.h"
#include "engine/scene/TextCompare.h"

#include <utility>

namespace ZelvEngine {

// ---- Definition_Base ----

Definition_Base::Definition_Base(Type type, WString name, DefinitionLibrary* library)
    : m_type(type), m_name(std::move(name)), m_library(library) {}

Definition_Base::~Definition_Base() = default;

void Definition_Base::AddNuggets(const XmlNode& nuggets, const WString& instanceName) {
    if (instanceName.empty()) CreateNuggets(m_nuggets, &nuggets);
}

void Definition_Base::ClearNuggets() { ZelvEngine::ClearNuggets(m_nuggets); }

// ---- Definition_Image ----

Definition_Image::Definition_Image(WString name, DefinitionLibrary* library)
    : Definition_Base(kImage, std::move(name), library) {}

Definition_Image::Definition_Image(WString name, WString src, DefinitionLibrary* library)
    : Definition_Base(kImage, std::move(name), library), m_src(std::move(src)) {}

Definition_Image::~Definition_Image() = default;

bool Definition_Image::Load(const XmlNode& element) {
    const WString* src = element.FindAttribute(u"src");
    if (!src) return false;
    m_src = *src;
    m_atlas = AtlasRect{};
    const WString* bi = element.FindAttribute(u"bi");
    if (!bi) return true;
    std::vector<WString> parts;
    if (StringUtil::Split(*bi, parts, u' ', true) != 8) return false;
    uint32_t values[8];
    for (int i = 0; i < 8; ++i) values[i] = StringUtil::ToUInt(parts[i]);
    m_atlas =
        AtlasRect{values[0], values[1], values[2], values[3], values[4], values[5], values[6], values[7]};
    return true;
}

ImageLayout Definition_Image::ComputeLayout(uint32_t pictureWidth, uint32_t pictureHeight,
                                            uint32_t textureWidth, uint32_t textureHeight) const {
    ImageLayout layout;
    // Without an allocation there is nothing to divide by: the texture rectangle stays 0
    // rather than turning into infinities that would spread into bounds and hit tests.
    const bool haveTexture = textureWidth != 0 && textureHeight != 0;
    const float tw = static_cast<float>(textureWidth);
    const float th = static_cast<float>(textureHeight);
    if (HasAtlas()) {
        const AtlasRect& a = m_atlas;
        layout.width = a.logicalWidth;
        layout.height = a.logicalHeight;
        layout.quad.SetRect(a.width, a.height, static_cast<int32_t>(a.offsetX),
                            static_cast<int32_t>(a.offsetY));
        if (haveTexture) {
            layout.uvLeft = static_cast<float>(a.x) / tw;
            layout.uvTop = static_cast<float>(a.y) / th;
            layout.uvRight = (static_cast<float>(a.x) + static_cast<float>(a.width)) / tw;
            layout.uvBottom = (static_cast<float>(a.y) + static_cast<float>(a.height)) / th;
        }
        return layout;
    }
    if (!haveTexture) pictureWidth = pictureHeight = 0;
    layout.width = pictureWidth;
    layout.height = pictureHeight;
    layout.quad.SetRect(pictureWidth, pictureHeight, 0, 0);
    if (haveTexture) {
        layout.uvRight = static_cast<float>(pictureWidth) / tw;
        layout.uvBottom = static_cast<float>(pictureHeight) / th;
    }
    return layout;
}

// ---- CreateDefinition ----

std::unique_ptr<Definition_Base> CreateDefinition(const XmlNode& element, DefinitionLibrary* library) {
    const WString* type = element.FindAttribute(u"type");
    const WString* name = element.FindAttribute(u"name");
    if (!type || !name) return nullptr;
    std::unique_ptr<Definition_Base> definition;
    if (EqualsIgnoringAsciiCase(*type, u"movie")) {
        definition = std::make_unique<Definition_Movie>(*name, library);
    } else if (EqualsIgnoringAsciiCase(*type, u"image")) {
        definition = std::make_unique<Definition_Image>(*name, library);
    } else {
        return nullptr;
    }
    if (!definition->Load(element)) return nullptr;
    return definition;
}

// ---- DefinitionLibrary ----

DefinitionLibrary::~DefinitionLibrary() = default;

bool DefinitionLibrary::Load(const WString& /*library*/, EngineManager* /*engine*/,
                             const XmlNode* librariesRoot, const XmlNode* metaRoot, bool checkReferences) {
    // The mount restricts file lookups to the library before it calls this; nothing here
    // depends on the library's name or on the engine manager.
    if (librariesRoot) {
        for (const XmlNode* child : librariesRoot->GetChildren()) {
            if (child->GetName() != u"library") continue;
            const WString* file = child->FindAttribute(u"file");
            if (!file) return false;
            if (!LoadFile(*file, librariesRoot, metaRoot)) return false;
        }
        if (checkReferences && !CheckReferences()) return false;
    }
    if (metaRoot) LoadMeta(*metaRoot);
    return true;
}

bool DefinitionLibrary::LoadFile(const WString& fileName, const XmlNode* librariesRoot,
                                 const XmlNode* metaRoot) {
    // A library list that names itself or the meta document: re-reading that file would
    // destroy a root still in use, so the root in hand is read as it stands.
    for (const XmlNode* held : {librariesRoot, metaRoot}) {
        if (held && held->IsHeldByCache() && held->GetDocumentName() == fileName) {
            return LoadDefinitionsFile(*held);
        }
    }
    XmlCache* cache = XmlCache::Get();
    if (!cache) return false;
    cache->RemoveDocument(fileName);
    const XmlNode* root = cache->GetDocument(fileName);
    if (!root) return false;
    return LoadDefinitionsFile(*root);
}

bool DefinitionLibrary::LoadDefinitionsFile(const XmlNode& root, LoadCounts* counts) {
    std::map<WString, std::unique_ptr<Definition_Base>> loaded;
    for (const XmlNode* child : root.GetChildren()) {
        if (child->GetName() != u"Definition") continue;
        std::unique_ptr<Definition_Base> definition = CreateDefinition(*child, this);
        if (!definition) return false;  // the map destroys what this file made so far
        WString name = definition->GetName();
        loaded[std::move(name)] = std::move(definition);
    }
    LoadCounts local;
    for (auto& [name, definition] : loaded) {
        auto it = m_definitions.find(name);
        if (it == m_definitions.end()) {
            definition->SetIndex(0);
            List list;
            list.push_back(std::move(definition));
            m_definitions.emplace(name, std::move(list));
            ++local.newNames;
        } else {
            definition->SetIndex(static_cast<int32_t>(it->second.size()));
            it->second.push_back(std::move(definition));
            ++local.appended;
        }
    }
    if (counts) *counts = local;
    return true;
}

void DefinitionLibrary::LoadMeta(const XmlNode& metaRoot) {
    for (const XmlNode* entry : metaRoot.GetChildren()) {
        if (entry->GetName() != u"Definition") continue;
        const WString* name = entry->FindAttribute(u"name");
        if (!name) continue;
        Definition_Base* definition = FindDefinition(*name, -1);
        if (!definition) continue;
        if (const XmlNode* nuggets = entry->FindElement(u"Nuggets")) {
            definition->AddNuggets(*nuggets, WString());
        }
        for (const XmlNode* instance : entry->GetChildren()) {
            if (instance->GetName() != u"Instance") continue;
            const WString* instanceName = instance->FindAttribute(u"name");
            const XmlNode* nuggets = instance->FindElement(u"Nuggets");
            if (!instanceName || !nuggets) continue;
            definition->AddNuggets(*nuggets, *instanceName);
        }
    }
}

Definition_Base* DefinitionLibrary::FindDefinition(WStringView name, int32_t index) const {
    if (name.empty()) return nullptr;
    auto it = m_definitions.find(name);
    if (it == m_definitions.end() || it->second.empty()) return nullptr;
    const List& list = it->second;
    if (index == -1) return list.back().get();
    if (index < 0 || static_cast<size_t>(index) >= list.size()) return nullptr;
    return list[static_cast<size_t>(index)].get();
}

bool DefinitionLibrary::AddImageDefinition(const WString& name, const WString& src) {
    if (name.empty()) return false;
    auto definition = std::make_unique<Definition_Image>(name, src, this);
    List& list = m_definitions[name];
    // Its index is its place in the list, so that a lookup by an instance's stored index
    // finds this definition even when the name was already taken.
    definition->SetIndex(static_cast<int32_t>(list.size()));
    list.push_back(std::move(definition));
    return true;
}

void DefinitionLibrary::RemoveDefinitions(const WString& name) {
    if (name.empty()) return;
    m_definitions.erase(name);
}

bool DefinitionLibrary::CheckReferences() const {
    uint32_t missing = 0;
    for (const auto& [name, list] : m_definitions) {
        if (list.empty()) continue;
        if (list.back()->GetType() != Definition_Base::kMovie) continue;
        const auto* movie = static_cast<const Definition_Movie*>(list.back().get());
        for (const MovieTrack& track : movie->GetTracks()) {
            if (track.kind == MovieTrack::kLibrary && !FindDefinition(track.definition, -1)) {
                ++missing;
            }
        }
    }
    return missing == 0;
}

size_t DefinitionLibrary::GetDefinitionCount(WStringView name) const {
    auto it = m_definitions.find(name);
    return it == m_definitions.end() ? 0 : it->second.size();
}

}  // namespace ZelvEngine
