#include "engine/ui/InterfaceServiceFactory.h"

#include "engine/audio/Audio.h"
#include "engine/core/Console.h"
#include "engine/core/EngineManager.h"
#include "engine/render/ImageCache.h"
#include "engine/render/ImageLoader.h"
#include "engine/render/TextureLoader.h"
#include "engine/scene/InstanceMovie.h"
#include "engine/text/TextRenderer.h"
#include "engine/ui/Screen.h"
#include "engine/ui/UserInterface.h"

namespace ZelvEngine {

InterfaceServiceFactory::InterfaceServiceFactory() = default;

InterfaceServiceFactory::~InterfaceServiceFactory() {
    // The texture loader must not keep a loader that goes with us (another factory's stays).
    if (m_imageLoader && &TextureLoader::GetImageLoader() == m_imageLoader.get()) TextureLoader::SetImageLoader(nullptr);
}

std::unique_ptr<IEngineUserInterface> InterfaceServiceFactory::CreateUserInterface(EngineManager& engine,
                                                                                   RInstanceClass* rootClass) {
    return std::make_unique<UserInterface>(&engine, rootClass);
}

std::unique_ptr<IEngineScreenManager> InterfaceServiceFactory::CreateScreenManager(EngineManager& engine) {
    (void)engine;
    UserInterface* ui = UserInterface::Instance();
    if (!ui || !ui->GetRoot()) return nullptr;
    return std::make_unique<_ScreenMgr>(*ui);
}

std::unique_ptr<IEngineRenderManager> InterfaceServiceFactory::CreateRenderManager(EngineManager& engine) {
    if (!m_imageLoader) {
        // The cache places its files through the live user-data store at each call, so it
        // outlives the engine's store safely; the loader reads through the live file manager.
        m_imageCache = std::make_unique<ImageCache>(nullptr, &ImageCache::ProgramVersionText);
        m_imageLoader = std::make_unique<ImageLoader>(nullptr, m_imageCache.get());
    }
    TextureLoader::SetImageLoader(m_imageLoader.get());
    std::unique_ptr<RenderManager> render = RenderManager::CreateForEngine(engine);
    m_hooks.engine = &engine;
    render->SetHooks(&m_hooks);
    return render;
}

void InterfaceServiceFactory::InterfaceHooks::RenderScene() {
    if (IEngineUserInterface* ui = engine ? engine->Interface() : nullptr) ui->Render();
}

void InterfaceServiceFactory::InterfaceHooks::ResetRootPosition() {
    UserInterface* ui = UserInterface::Instance();
    if (Instance_Movie* root = ui ? ui->GetRoot() : nullptr) root->SetPosition(0.0f, 0.0f);
}

void InterfaceServiceFactory::InterfaceHooks::ClearTextCaches() {
    // The caches' textures are dynamic: a new device cannot reload them, so each text is
    // rendered again on its next request.
    if (TextRenderer* text = TextRenderer::Get()) text->ClearTextCaches();
}

std::unique_ptr<IEngineAudio> InterfaceServiceFactory::CreateAudio(EngineManager& engine) {
    ResourceManager* resources = engine.GetResourceManager();
    if (!resources) return nullptr;
    auto audio = std::make_unique<Audio>(*resources);
    if (IEngineUserInterface* ui = engine.Interface()) {
        for (const Audio::Command& c : Audio::Commands()) ui->RegisterConsoleFunction(c.name, c.argCount, *audio);
        // Looked up at each reply: the interface (and its console) goes before the sound manager.
        EngineManager* owner = &engine;
        audio->SetConsolePrinter([owner](WStringView text) {
            IEngineUserInterface* live = owner->Interface();
            if (Console* console = live ? live->GetConsole() : nullptr) console->Print(text);
        });
    }
    return audio;
}

}  // namespace ZelvEngine
