#include "game/core/StandInGame.h"

#include "engine/core/EngineManager.h"
#include "engine/render/RenderManager.h"

std::unique_ptr<ZelvEngine::IEngineRenderManager> StandInServices::CreateRenderManager(ZelvEngine::EngineManager& engine) {
    return ZelvEngine::RenderManager::CreateForEngine(engine);
}

bool StandInGame::Init() {
    m_sample = std::make_unique<SampleScene>();
    if (!m_sample->Load(m_engine)) m_sample.reset();
    return true;
}

void StandInGame::Update() {
    ++m_updates;
    if (m_sample) m_sample->Update();
}

bool StandInGame::OnCloseRequest() {
    // Settings would be saved here; one more tick shows the last state without advancing it.
    m_engine.Tick(false);
    return true;
}

ZelvEngine::SZelvGameInitParams GameInitParams() {
    ZelvEngine::SZelvGameInitParams p;
    p.title = u"Solvenna";
    p.iconId = 101;
    p.clientWidth = 1024;
    p.clientHeight = 768;
    p.fullscreenAllowed = false;
    return p;  // startFolder empty: the program's folder
}

