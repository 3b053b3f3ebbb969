#pragma once
// The engine's service factory, everything the running program needs: the content and user
// files, the script manager, the real UserInterface and _ScreenMgr, the render manager with the
// media hooks (the interface's scene every frame, the canvas manager made with the first device,
// text caches and mesh buffers let go and rebuilt with the device, the root put back before a
// reset), the scene's drawing seam over the sprite batch, the sound manager with its console
// commands, the particle effects and the splash screens.
// The program hands one to the engine manager and keeps it past the engine's shutdown; a
// factory that makes other services (or fakes some) derives from it.

#include "engine/core/EngineServices.h"
#include "engine/effects/SceneRenderer.h"
#include "engine/render/RenderCanvas.h"
#include "engine/render/RenderManager.h"

#include <memory>

namespace ZelvEngine {

class ImageCache;
class ImageLoader;

class InterfaceServiceFactory : public EngineServiceFactory {
public:
    InterfaceServiceFactory();
    ~InterfaceServiceFactory() override;
    InterfaceServiceFactory(const InterfaceServiceFactory&) = delete;
    InterfaceServiceFactory& operator=(const InterfaceServiceFactory&) = delete;

    ServiceSlot<XmlCache> CreateXmlCache(EngineManager& engine) override;
    ServiceSlot<FileManager> CreateFileManager(EngineManager& engine) override;
    bool LoadStringTable(EngineManager& engine, StringTable& table) override;
    void ReadEngineSettings(EngineManager& engine, EngineSettings& settings) override;
    ServiceSlot<UserData> CreateUserData(EngineManager& engine) override;
    void LoadSystemPrefs(EngineManager& engine, EnginePrefs& prefs) override;
    void SaveSystemPrefs(EngineManager& engine, const EnginePrefs& prefs) override;
    bool CreateScriptManager(EngineManager& engine, ServiceSlot<LuaMgr2>& out) override;
    void ReleaseScriptObjects(EngineManager& engine) override;
    void RegisterConsoleCommands(EngineManager& engine, IEngineUserInterface& ui) override;
    // Window.prefs in the engine's user-data store (none without one).
    std::unique_ptr<IWindowPrefsStore> CreateWindowPrefsStore(EngineManager& engine) override;
    void CreateEffectServices(EngineManager& engine, ServiceSlot<EmitterManager>& emitters,
                              ServiceSlot<EffectLibrary>& effects,
                              ServiceSlot<DefinitionImageFrames>& images) override;
    // Adds the library's archive and loose folder once, then reads its "libraries.xml" and
    // "libraries_meta.xml" into the interface's definition library (sound settings too, for
    // "input").
    bool MountLibrary(EngineManager& engine, const WString& name, const WString& folder, bool checkReferences,
                      bool skipLoad) override;
    bool RunSplashScreens(EngineManager& engine) override;

    // A UserInterface over the engine manager with the record's root class (initialised by the
    // engine manager).
    std::unique_ptr<IEngineUserInterface> CreateUserInterface(EngineManager& engine,
                                                              RInstanceClass* rootClass) override;
    // A _ScreenMgr over the live interface; null when there is none.
    std::unique_ptr<IEngineScreenManager> CreateScreenManager(EngineManager& engine) override;
    // The render manager as the engine makes it, its scene hook drawing the engine's interface.
    // Textures decode through the image loader with the image cache from now on.
    std::unique_ptr<IEngineRenderManager> CreateRenderManager(EngineManager& engine) override;
    // Audio over the engine's resource manager (null without one); its console commands go to
    // the interface's console, and so do its replies.
    std::unique_ptr<IEngineAudio> CreateAudio(EngineManager& engine) override;

    // The hooks given to the render manager; branches that add frame parts extend them.
    IRenderHooks& Hooks() { return m_hooks; }

private:
    struct InterfaceHooks : RenderMediaHooks {
        EngineManager* engine = nullptr;
        void RenderScene() override;
        void ResetRootPosition() override;
        void ClearTextCaches() override;
    };
    SceneRenderer m_sceneRenderer;
    InterfaceHooks m_hooks;
    std::unique_ptr<ImageCache> m_imageCache;
    std::unique_ptr<ImageLoader> m_imageLoader;
};

}  // namespace ZelvEngine
