#pragma once
// The game object the engine drives: it loads the binary tables and the profile file before
// the splash screens, mounts the content libraries and creates the state machine after them,
// updates the state machine every fixed step, shows a pause overlay while the window is
// inactive, saves the Setting file when the window closes, and offers the console commands
// "restart" and "cursor".

#include "engine/core/HandleTable.h"
#include "engine/core/IConsoleHandler.h"
#include "engine/core/ZelvGame.h"
#include "framework/DataStream.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ZelvEngine {
class EngineManager;
}
class Game;

// The command line, kept by the program entry when it is not empty (option words included).
std::string& LevelOverrideText();

// The start-up record: "Solvenna", icon 101, 1024 x 768, windowed only, working folder = the
// program's folder.
ZelvEngine::SZelvGameInitParams GameInitParams();

// Opens ".\name", else "Binary\name", and hands the stream to the reader; false (nothing read)
// when neither opens.
bool LoadGameDataFile(const std::string& name, const std::function<bool(QZ::CInputStream&)>& reader);

class SimpleGame : public ZelvEngine::IZelvGame, public ZelvEngine::IConsoleHandler {
public:
    // The content libraries, in mount order.
    static constexpr const char16_t* kLibraries[] = {u"particles", u"main_menu", u"main", u"other"};
    static constexpr char16_t kSplashMusic[] = u"..\\KestSplash3.ogg";
    static constexpr char16_t kPauseScreen[] = u"PauseScreen";

    explicit SimpleGame(ZelvEngine::EngineManager& engine);
    ~SimpleGame() override;
    SimpleGame(const SimpleGame&) = delete;
    SimpleGame& operator=(const SimpleGame&) = delete;

    bool Init() override;
    bool LoadData() override;
    bool OnCloseRequest() override;
    void Resume() override;
    void Pause() override;
    void OnClose() override;
    void Update() override;
    void Reserved1(bool& out) override { out = false; }

    void OnConsoleCommand(const std::vector<ZelvEngine::WString>& args) override;

    bool IsInitialised() const { return m_initialised; }
    bool IsPaused() const { return m_paused; }
    bool GetCursorPrint() const { return m_cursorPrint; }
    Game* GetGame() const { return m_game.get(); }
    const ZelvEngine::Handle_IMovie& GetPauseOverlay() const { return m_pauseOverlay; }
    // True from "restart" until the closed screens are gone and the data is read again.
    bool IsRestarting() const { return m_restart.pending; }

private:
    // A start without what the game needs is refused, saying why: a data table or data.dat
    // missing or damaged, or a Setting file that could not be taken and must stay as it is.
    bool RefuseStart();
    void Restart();
    void FinishRestart();
    void Broadcast(const char16_t* value);

    ZelvEngine::EngineManager& m_engine;
    bool m_initialised = false;
    bool m_paused = false;
    bool m_cursorPrint = false;
    std::string m_damagedTable;  // the first table LoadData could not read whole
    ZelvEngine::Handle_IMovie m_pauseOverlay;
    std::unique_ptr<Game> m_game;
    struct {
        bool pending = false;
        bool saved = false;
        int quietSteps = 0;  // steps in a row without a closing screen left
        std::vector<ZelvEngine::Handle_IMovie> closing;
    } m_restart;
};
