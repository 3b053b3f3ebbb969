#include "engine/ui/InterfaceServiceFactory.h"

#include "engine/audio/Audio.h"
#include "engine/core/Console.h"
#include "engine/core/EngineManager.h"
#include "engine/core/StringUtil.h"
#include "engine/effects/DefinitionImageFrames.h"
#include "engine/effects/EffectLibrary.h"
#include "engine/effects/EmitterManager.h"
#include "engine/effects/SceneEffects.h"
#include "engine/files/FileManager.h"
#include "engine/files/LooseFiles.h"
#include "engine/files/StringTableFile.h"
#include "engine/files/SystemPrefs.h"
#include "engine/files/UserData.h"
#include "engine/files/WindowPrefsStore.h"
#include "engine/files/XmlCache.h"
#include "engine/files/XmlNode.h"
#include "engine/files/ZipSource.h"
#include "engine/render/ImageCache.h"
#include "engine/render/ImageLoader.h"
#include "engine/render/TextureLoader.h"
#include "engine/scene/Definition.h"
#include "engine/scene/InstanceMovie.h"
#include "engine/script/LuaMgr2.h"
#include "engine/text/TextRenderer.h"
#include "engine/ui/Screen.h"
#include "engine/ui/SplashScreens.h"
#include "engine/ui/UserInterface.h"

namespace ZelvEngine {

InterfaceServiceFactory::InterfaceServiceFactory() = default;

InterfaceServiceFactory::~InterfaceServiceFactory() {
    // The texture loader must not keep a loader that goes with us (another factory's stays).
    if (m_imageLoader && &TextureLoader::GetImageLoader() == m_imageLoader.get())
        TextureLoader::SetImageLoader(nullptr);
}

namespace {
const WString kSystemLibrary = u"System";
}

ServiceSlot<XmlCache> InterfaceServiceFactory::CreateXmlCache(EngineManager&) {
    return ServiceSlot<XmlCache>::Of(new XmlCache);
}

ServiceSlot<FileManager> InterfaceServiceFactory::CreateFileManager(EngineManager&) {
    // Either source may be missing.
    auto* files = new FileManager;
    files->AddSource(new FSCompressedSource(WString(u"data.dat"), kSystemLibrary));
    files->AddSource(new FSLooseFiles(WString(u"input\\"), kSystemLibrary));
    return ServiceSlot<FileManager>::Of(files);
}

bool InterfaceServiceFactory::LoadStringTable(EngineManager&, StringTable& table) {
    return ZelvEngine::LoadStringTable(table);
}

void InterfaceServiceFactory::ReadEngineSettings(EngineManager& engine, EngineSettings& settings) {
    if (XmlCache* cache = engine.GetXmlCache()) ZelvEngine::ReadEngineSettings(*cache, settings);
}

ServiceSlot<UserData> InterfaceServiceFactory::CreateUserData(EngineManager& engine) {
    return ServiceSlot<UserData>::Of(new UserData(engine.Title(), engine.Params().title));
}

void InterfaceServiceFactory::LoadSystemPrefs(EngineManager& engine, EnginePrefs& prefs) {
    ZelvEngine::LoadSystemPrefs(engine.GetUserData(), engine.GetXmlCache(), prefs);
}

void InterfaceServiceFactory::SaveSystemPrefs(EngineManager& engine, const EnginePrefs& prefs) {
    if (UserData* store = engine.GetUserData()) ZelvEngine::SaveSystemPrefs(*store, prefs);
}

bool InterfaceServiceFactory::CreateScriptManager(EngineManager&, ServiceSlot<LuaMgr2>& out) {
    auto* scripts = new LuaMgr2;
    out.Reset(scripts);
    return scripts->Init();
}

void InterfaceServiceFactory::ReleaseScriptObjects(EngineManager& engine) {
    if (LuaMgr2* scripts = engine.GetScriptManager()) scripts->DeleteScriptObjects();
}

void InterfaceServiceFactory::RegisterConsoleCommands(EngineManager& engine, IEngineUserInterface& ui) {
    if (LuaMgr2* scripts = engine.GetScriptManager()) scripts->RegisterConsoleCommands(ui);
}

std::unique_ptr<IWindowPrefsStore> InterfaceServiceFactory::CreateWindowPrefsStore(EngineManager& engine) {
    UserData* store = engine.GetUserData();
    if (!store) return nullptr;
    return std::make_unique<UserDataWindowPrefs>(*store);
}

void InterfaceServiceFactory::CreateEffectServices(EngineManager& engine,
                                                   ServiceSlot<EmitterManager>& emitters,
                                                   ServiceSlot<EffectLibrary>& effects,
                                                   ServiceSlot<DefinitionImageFrames>& images) {
    // The scene plays effects and movie emitters through these services.
    SetSceneEffects(&LiveSceneEffects());
    emitters.Reset(new EmitterManager);
    // Effect images come from the interface's definitions as they are when an effect loads.
    EngineManager* owner = &engine;
    auto* frames = new DefinitionImageFrames([owner]() -> DefinitionLibrary* {
        IEngineUserInterface* ui = owner->Interface();
        return ui ? ui->GetDefinitionLibrary() : nullptr;
    });
    images.Reset(frames);
    effects.Reset(new EffectLibrary(frames));
}

bool InterfaceServiceFactory::MountLibrary(EngineManager& engine, const WString& name, const WString& folder,
                                           bool checkReferences, bool skipLoad) {
    FileManager* files = engine.GetFileManager();
    XmlCache* xml = engine.GetXmlCache();
    if (!files || !xml) return false;
    files->ClearOverride();
    if (!files->HasSourceNamed(name)) {
        const WString archive = name.find(u'.') == WString::npos ? name + u".dat" : name;
        files->AddSource(new FSCompressedSource(archive, name));
        files->AddSource(new FSLooseFiles(folder + u"\\", name));
    }
    if (skipLoad) return true;

    // While the library is read, names resolve in its own sources only.
    files->SetOverride(name);
    if (folder == u"input" && engine.Audio()) engine.Audio()->LoadConfig();
    bool ok = false;
    xml->RemoveDocument(u"libraries.xml");
    if (XmlNode* libraries = xml->GetDocument(u"libraries.xml")) {
        xml->RemoveDocument(u"libraries_meta.xml");
        XmlNode* meta = xml->GetDocument(u"libraries_meta.xml");
        IEngineUserInterface* ui = engine.Interface();
        DefinitionLibrary* definitions = ui ? ui->GetDefinitionLibrary() : nullptr;
        ok = !definitions || definitions->Load(name, &engine, libraries, meta, checkReferences);
    }
    files->ClearOverride();
    return ok;
}

bool InterfaceServiceFactory::RunSplashScreens(EngineManager& engine) {
    return ZelvEngine::RunSplashScreens(engine);
}

std::unique_ptr<IEngineUserInterface> InterfaceServiceFactory::CreateUserInterface(
    EngineManager& engine, RInstanceClass* rootClass) {
    return std::make_unique<UserInterface>(&engine, rootClass);
}

std::unique_ptr<IEngineScreenManager> InterfaceServiceFactory::CreateScreenManager(
    EngineManager& /*engine*/) {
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
    // The render manager makes the process's text renderer with its first device.
    SetCanvasTextSourceMaker(&MakeTextRenderer);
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
        for (const Audio::Command& c : Audio::Commands())
            ui->RegisterConsoleFunction(c.name, c.argCount, *audio);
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
