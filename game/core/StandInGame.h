#pragma once
// A small stand-in for the game object while the content pack lacks the game's four
// libraries: it starts, runs and closes like the game does (close requests get one tick
// without the game update, then yes), and shows the sample content pack when it lies beside
// the program.

#include "engine/core/ZelvGame.h"
#include "engine/core/HandleTable.h"

#include <memory>

namespace ZelvEngine {
class EngineManager;
}

class StandInGame : public ZelvEngine::IZelvGame {
public:
    explicit StandInGame(ZelvEngine::EngineManager& engine) : m_engine(engine) {}

    // Shows the sample pack when it is there; the game starts without it too.
    bool Init() override;
    bool LoadData() override { return true; }
    bool OnCloseRequest() override;
    void Resume() override {}
    void Pause() override {}
    void OnClose() override {}
    void Update() override { ++m_updates; }

    unsigned long Updates() const { return m_updates; }
    bool ShowsSample() const { return m_sample.IsValid(); }

private:
    ZelvEngine::EngineManager& m_engine;
    unsigned long m_updates = 0;
    ZelvEngine::Handle_IMovie m_sample;
};
