#include "game/core/StandInGame.h"

#include "engine/audio/Audio.h"
#include "engine/core/EngineManager.h"
#include "engine/scene/InstanceMovie.h"
#include "engine/ui/UserInterface.h"

using namespace ZelvEngine;

bool StandInGame::Init() {
    // The sample pack: the library "sample" from the folder of that name beside the program,
    // its movie "SampleScene" placed at the top-left corner of the interface's root.
    auto* ui = dynamic_cast<UserInterface*>(m_engine.Interface());
    if (ui && ui->GetRoot() && m_engine.MountLibrary(u"sample", u"sample", true, false))
        m_sample = ui->GetRoot()->CreateInstance(u"SampleScene", u"sample");
    // The sound classes and sounds of every library mounted so far.
    if (auto* audio = dynamic_cast<Audio*>(m_engine.Audio())) audio->LoadConfig();
    return true;
}

bool StandInGame::OnCloseRequest() {
    // Settings would be saved here; one more tick shows the last state without advancing it.
    m_engine.Tick(false);
    return true;
}
