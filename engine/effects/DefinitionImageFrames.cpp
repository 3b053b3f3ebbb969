#include "engine/effects/DefinitionImageFrames.h"

#include "engine/scene/Definition.h"
#include "engine/scene/InstanceImage.h"

#include <memory>

namespace ZelvEngine {

bool DefinitionImageFrames::MakeImageFrame(const WString& imageName, RPfxImageFrame& frame) {
    DefinitionLibrary* library = m_library ? m_library() : nullptr;
    auto* definition =
        dynamic_cast<Definition_Image*>(library ? library->FindDefinition(imageName) : nullptr);
    if (!definition) return false;
    std::unique_ptr<Instance_Base> instance(definition->CreateInstance(WString(), nullptr));
    const auto* image = dynamic_cast<const Instance_Image*>(instance.get());
    if (!image) return false;
    frame.imageName = imageName;
    frame.texture = uint32_t(image->GetTextureInfo(frame.rect, nullptr, &frame.textureMatrix));
    return true;
}

}  // namespace ZelvEngine
