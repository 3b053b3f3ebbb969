#pragma once
// The sample content pack on screen until the game's own screens land: mounts the library
// "sample" from the folder of that name beside the program and shows its movie "SampleScene"
// from the top-left corner of the window, drawn through the scene's sprite-batch renderer.

#include "engine/render/RenderManager.h"
#include "engine/render/SceneRenderer.h"
#include "engine/scene/Definition.h"
#include "engine/scene/InstanceMovie.h"
#include "engine/scene/SceneHost.h"

#include <memory>

namespace ZelvEngine {
class EngineManager;
}

class SampleScene final : public ZelvEngine::IRenderHooks {
public:
    SampleScene();
    ~SampleScene() override;
    SampleScene(const SampleScene&) = delete;
    SampleScene& operator=(const SampleScene&) = delete;

    // False when the pack is not there or does not load; nothing is shown then.
    bool Load(ZelvEngine::EngineManager& engine);
    // One fixed step of the movie's timeline.
    void Update();
    bool IsShown() const { return m_movie.IsValid(); }

    void RenderScene() override;

private:
    ZelvEngine::DefinitionLibrary m_library;
    ZelvEngine::BasicSceneHost m_host{&m_library};
    ZelvEngine::SceneRenderer m_renderer;
    std::unique_ptr<ZelvEngine::Instance_Movie> m_root;
    ZelvEngine::Handle_IMovie m_movie;
    ZelvEngine::RenderManager* m_hooked = nullptr;  // the renderer these hooks are set on
};
