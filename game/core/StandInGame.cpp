#include "game/core/StandInGame.h"

#include "engine/core/EngineManager.h"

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

