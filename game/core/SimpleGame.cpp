#include "game/core/SimpleGame.h"

#include "engine/audio/Audio.h"
#include "engine/core/Console.h"
#include "engine/core/EngineManager.h"
#include "engine/core/KRTVClient.h"
#include "engine/core/Random.h"
#include "engine/core/TimeManager.h"
#include "engine/files/FileManager.h"
#include "engine/files/SystemPrefs.h"
#include "engine/files/UserData.h"
#include "engine/ui/Screen.h"
#include "engine/ui/UserInterface.h"
#include "framework/FileDataStream.h"
#include "game/core/CaptureTargets.h"
#include "game/core/FadeChanger.h"
#include "game/core/Game.h"
#include "game/core/GameData.h"
#include "game/core/LevelData.h"
#include "game/core/Settings.h"
#include "platform/os/MessageBox.h"

#include <cstdio>
#include <ctime>
#include <string>
#include <utility>

using ZelvEngine::Handle_IMovie;
using ZelvEngine::Instance_Movie;
using ZelvEngine::WString;

namespace {

constexpr uint32_t kClearColor = 0xFF00FFFF;
// Steps without a closing screen before the tables are read again: the last one removed is
// deleted in the step after it stops resolving.
constexpr int kRestartQuietSteps = 2;

Instance_Movie* Root() {
    auto* ui = ZelvEngine::UserInterface::Instance();
    return ui ? ui->GetRoot() : nullptr;
}

// Reads both tables; the name of the first one that is missing or could not be read whole,
// empty when both were.
std::string ReadTables() {
    std::string failed;
    const auto read = [&](const char* name, bool (*reader)(QZ::CInputStream&)) {
        bool whole = false;
        const bool found = LoadGameDataFile(name, [&](QZ::CInputStream& in) { return whole = reader(in); });
        if ((!found || !whole) && failed.empty()) failed = name;
    };
    read("leveldata.bin", &LoadLevelData);
    read("gamedata.bin", &LoadGameData);
    return failed;
}

// The texts need the font list from data.dat (or the loose folder in its place): without it
// every text would show as a blank block.
constexpr char16_t kFontList[] = u"fonts\\fonts.xml";

bool HasSystemContent() {
    ZelvEngine::FileManager* files = ZelvEngine::FileManager::Get();
    return files && !files->Open(kFontList).IsEmpty();
}

void ReportCannotStart(const std::string& file) {
    std::fprintf(stderr, "%s is missing or damaged: the game cannot start\n", file.c_str());
}

}  // namespace

std::string& LevelOverrideText() {
    static std::string text;
    return text;
}

ZelvEngine::SZelvGameInitParams GameInitParams() {
    ZelvEngine::SZelvGameInitParams p;
    p.title = u"Solvenna";
    p.iconId = 101;
    p.secondText = u"SLVN-0000-0000-0";
    p.clientWidth = 1024;
    p.clientHeight = 768;
    p.backgroundColor = 0;
    p.fullscreenAllowed = false;
    return p;  // startFolder empty: the program's folder
}

bool LoadGameDataFile(const std::string& name, const std::function<bool(QZ::CInputStream&)>& reader) {
    auto in = QZ::HGENS::CDataInputStream::Create();
    if (!in->Open(".\\" + name) && !in->Open("Binary\\" + name)) return false;
    reader(*in);
    return true;
}

SimpleGame::SimpleGame(ZelvEngine::EngineManager& engine) : m_engine(engine) {}

// Runs after the engine manager is gone: nothing here may reach the scene.
SimpleGame::~SimpleGame() = default;

bool SimpleGame::LoadData() {
    m_damagedTable = ReadTables();
    LoadSettingsFile();
    // The display settings are written only as the game ends, when no popup can say they were not.
    if (auto* store = ZelvEngine::UserData::Get()) {
        std::string problem = ZelvEngine::CheckSystemPrefsWritable(*store);
        if (!problem.empty()) AddSavedGameNotice(std::move(problem));
    }
    return true;
}

bool SimpleGame::RefuseStart() {
    // The engine ends the program without a word; whoever started it should learn why.
    if (!m_damagedTable.empty()) {
        ReportCannotStart(m_damagedTable);
        return true;
    }
    if (!HasSystemContent()) {
        ReportCannotStart("data.dat");
        return true;
    }
    if (IsSettingFileProtected()) {
        // Played on, this session could never be saved without writing over the player's file.
        const std::string why = GetSettingFileState() == SettingFileState::Unreadable
                                    ? "could not be read"
                                    : "is damaged, and no copy of it could be kept";
        platform::os::ShowMessageBox("Your saved game " + why + ": " + SettingFileLocation() +
                                         ". It has been left as it is, and the game ends so as not to "
                                         "write over it.",
                                     ZelvEngine::WideToNarrow(GameInitParams().title));
        return true;
    }
    return false;
}

bool SimpleGame::Init() {
    if (RefuseStart()) return false;
    auto* audio = ZelvEngine::Audio::Get();
    if (audio) audio->StartSoundFile(kSplashMusic, true);
    for (const char16_t* library : kLibraries) {
        if (!m_engine.MountLibrary(library, library, true, false)) {
            ReportCannotStart(ZelvEngine::WideToNarrow(library) + ".dat");
            return false;
        }
    }
    if (audio) audio->LoadConfig();
    ApplyVolumes(false);
    ZelvEngine::Rand15::ThreadInstance().Seed(static_cast<uint32_t>(std::time(nullptr)));
    ZelvEngine::Rand15::EffectsInstance().Seed(static_cast<uint32_t>(std::time(nullptr)));
    m_game = std::make_unique<Game>(this);
    if (auto* render = m_engine.RenderMgr()) render->SetClearColor(kClearColor, false);
    m_initialised = true;
    // The engine.xml switch would stop the steps at the first loss of focus before the game has
    // shown its overlay; from here the game sets it once the overlay is up.
    m_engine.SetPauseOnLostFocus(false);
    if (auto* ui = ZelvEngine::UserInterface::Instance(); ui && ui->GetConsole()) {
        ui->GetConsole()->RegisterFunction(u"restart", 0, this);
        ui->GetConsole()->RegisterFunction(u"cursor", 1, this);
    }
    return true;
}

void SimpleGame::Update() {
    if (m_paused) {
        Instance_Movie* overlay = m_pauseOverlay.GetMovie();
        if (!m_pauseOverlay.IsValid()) {
            if (Instance_Movie* root = Root()) {
                m_pauseOverlay = root->CreateInstance(kPauseScreen, kPauseScreen);
                if ((overlay = m_pauseOverlay.GetMovie())) {
                    overlay->SetFrameFromLabel(u"show");
                    overlay->SetPlaying(true);
                }
            }
            if (auto* audio = ZelvEngine::Audio::Get()) audio->PauseAll(true);
        }
        // Once "show" has played the engine may idle while the window stays inactive.
        overlay = m_pauseOverlay.GetMovie();
        if (!overlay || !overlay->GetPlaying()) m_engine.SetPauseOnLostFocus(true);
        return;
    }
    if (Instance_Movie* overlay = m_pauseOverlay.GetMovie(); overlay && !overlay->GetPlaying()) {
        overlay->RemoveFromParent(false);
        m_pauseOverlay = Handle_IMovie();
    }
    if (m_restart.pending) FinishRestart();
    if (m_game) {
        if (m_game->GetState() == Game::kCreated) m_game->SetState(Game::kRunning);
        m_game->StateMachine::Update();
    }
}

void SimpleGame::Pause() {
    if (!m_initialised) return;
    m_paused = true;
    if (Instance_Movie* overlay = m_pauseOverlay.GetMovie()) overlay->RemoveFromParent(false);
    m_pauseOverlay = Handle_IMovie();
    Broadcast(u"On");
}

void SimpleGame::Resume() {
    m_paused = false;
    m_engine.SetPauseOnLostFocus(false);
    if (Instance_Movie* overlay = m_pauseOverlay.GetMovie()) {
        overlay->SetFrameFromLabel(u"hide");
        overlay->SetPlaying(true);
    }
    if (auto* audio = ZelvEngine::Audio::Get()) audio->PauseAll(false);
    Broadcast(u"Off");
}

void SimpleGame::Broadcast(const char16_t* value) {
    if (auto* screens = ZelvEngine::_ScreenMgr::Instance()) screens->BroadcastMessage(u"GamePause", value);
}

bool SimpleGame::OnCloseRequest() {
    SaveSettingsFile();
    m_engine.Tick(false);
    return true;
}

void SimpleGame::OnClose() {
    SaveSettingsFile();
    ReleaseCaptureTargets();
    if (m_game) m_game->Detach();
    const auto* time = ZelvEngine::TimeManager::Instance();
    ZelvEngine::KRTVClient_GameClosed(time ? time->Total(0) / 1000.0 : 0.0);
}

void SimpleGame::OnConsoleCommand(const std::vector<WString>& args) {
    if (args.empty()) return;
    if (args[0] == u"restart") {
        Restart();
    } else if (args[0] == u"cursor") {
        m_cursorPrint = args.size() > 1 && args[1] == u"print";
    }
}

void SimpleGame::Restart() {
    auto* screens = ZelvEngine::_ScreenMgr::Instance();
    Instance_Movie* layer = screens ? screens->GetLayer().GetMovie() : nullptr;
    if (!layer || m_restart.pending) return;
    // Every removal detaches at once: walk a copy.
    std::vector<Handle_IMovie> children;
    layer->GetChildHandles(children, false);
    for (const Handle_IMovie& child : children) {
        ZelvEngine::Instance_Base* instance = child.Get();
        if (!instance) continue;
        if (auto* screen = ZelvEngine::instance_cast<ZelvEngine::Screen>(instance))
            screen->Close(false);
        else
            instance->RemoveFromParent(true);
    }
    m_restart.closing = std::move(children);
    m_restart.saved = SaveSettingsFile();
    m_restart.pending = true;
    m_restart.quietSteps = 0;
}

void SimpleGame::FinishRestart() {
    // The closing screens (a level holds its level's tables) must be gone before the tables
    // they point into are read again.
    bool closing = false;
    for (const Handle_IMovie& h : m_restart.closing) closing = closing || h.IsValid();
    auto* screens = ZelvEngine::_ScreenMgr::Instance();
    if (screens && !screens->GetRemovals().empty()) closing = true;
    m_restart.quietSteps = closing ? 0 : m_restart.quietSteps + 1;
    if (m_restart.quietSteps < kRestartQuietSteps) return;

    // gamedata.bin's default block replaces the settings as the tables are read: the
    // session's players must outlive that. A save that failed leaves their progress only in
    // memory, so only a saved file is read back.
    CSettings session = GetSettings();
    ReadTables();
    GetSettings() = std::move(session);
    if (m_restart.saved) LoadSettingsFile();
    m_restart = {};
    FadeChanger::StartScreenChange(WString(), Game::kMainMenu, nullptr);
}
