#pragma once
// Image frames for particle effects from a definition library: the frame of an image name is
// what an image instance made from the last image definition of that name reports of its
// texture.

#include "engine/effects/RPfxEffect.h"

#include <functional>

namespace ZelvEngine {

class DefinitionLibrary;

class DefinitionImageFrames : public IPfxImageSource {
public:
    // library: asked on every call, since the definitions come and go with the interface.
    explicit DefinitionImageFrames(std::function<DefinitionLibrary*()> library)
        : m_library(std::move(library)) {}

    // False when there is no library, or the last definition of the name is missing or not an
    // image definition.
    bool MakeImageFrame(const WString& imageName, RPfxImageFrame& frame) override;

private:
    std::function<DefinitionLibrary*()> m_library;
};

}  // namespace ZelvEngine
