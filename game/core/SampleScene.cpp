#include "game/core/SampleScene.h"

#include "engine/core/EngineManager.h"
#include "engine/files/FileManager.h"
#include "engine/files/XmlCache.h"

using namespace ZelvEngine;

SampleScene::SampleScene() = default;

SampleScene::~SampleScene() {
    // The renderer may be gone already (it goes with the engine).
    if (m_hooked && RenderManager::Instance() == m_hooked) m_hooked->SetHooks(nullptr);
    m_root.reset();
}

bool SampleScene::Load(EngineManager& engine) {
    FileManager* files = engine.GetFileManager();
    XmlCache* cache = engine.GetXmlCache();
    if (!files || !cache || !engine.MountLibrary(u"sample", u"sample", true, true)) return false;
    // Only the pack's own sources while its documents are read.
    files->SetOverride(u"sample");
    cache->RemoveDocument(u"libraries.xml");
    cache->RemoveDocument(u"libraries_meta.xml");
    const XmlNode* libraries = cache->GetDocument(u"libraries.xml");
    const XmlNode* meta = libraries ? cache->GetDocument(u"libraries_meta.xml") : nullptr;
    const bool loaded = libraries && m_library.Load(u"sample", &engine, libraries, meta, true);
    files->ClearOverride();
    if (!loaded) return false;

    m_root = std::make_unique<Instance_Movie>();
    m_root->Init(u"root");
    m_host.RegisterInstance(m_root.get());
    m_movie = m_root->CreateInstance(u"SampleScene", u"sample");
    if (!m_movie.IsValid()) return false;
    if (RenderManager* render = RenderManager::Instance()) {
        render->SetHooks(this);
        m_hooked = render;
    }
    return true;
}

void SampleScene::Update() {
    if (m_root) m_root->Update();
}

void SampleScene::RenderScene() {
    if (m_root) SceneRenderer::RenderRoot(*m_root);
}
