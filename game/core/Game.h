#pragma once
// The game's top-level state machine and the owner of the game-wide interface pieces: the
// custom cursor and the tutorial hint worker. On its first update it chooses the first screen:
// straight into a level when the level-override text names one (a developer start), otherwise
// a fade to the main menu. A click on the interface root ends a pause. What the player must be
// told of the saved game comes up in its own popup.

#include "engine/scene/InstanceMovie.h"
#include "engine/ui/StateMachine.h"
#include "game/core/GameHelpWorker.h"

class SimpleGame;

class Game : public ZelvEngine::StateMachine, public ZelvEngine::IInstanceEventHandler {
public:
    enum State : int32_t { kCreated = 0, kRunning = 2 };

    static constexpr char16_t kCursor[] = u"custom_cursor";
    static constexpr char16_t kMainMenu[] = u"MainMenuScreen";
    static constexpr char16_t kLevelScreen[] = u"GameScreen";
    static constexpr char16_t kIsland[] = u"IslandScreen";
    static constexpr char16_t kTester[] = u"Tester";
    // The popup that tells the player of the saved game (its text in the child "message").
    static constexpr char16_t kNotice[] = u"NoticeScreen";

    // owner: not owned, may be null (then no pause to end).
    explicit Game(SimpleGame* owner);
    ~Game() override;
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // The live game, or null.
    static Game* Get();

    // Lets go of the interface root before the engine tears the scene down.
    void Detach();

    CGameHelpWorker& GetHintWorker() { return m_hints; }
    const ZelvEngine::Handle_IMovie& GetCursor() const { return m_cursor; }
    // While set, the custom cursor is not kept above the dialog layer.
    bool cursorFrontSuspended = false;

    void OnMouseDown(const ZelvEngine::Handle_IMovie& movie, int32_t button) override;

protected:
    void OnEnter(int32_t state) override;
    void OnExit(int32_t /*state*/) override {}
    void OnUpdate(int32_t state) override;
    using ZelvEngine::IInstanceEventHandler::OnUpdate;

private:
    void StartNormally();
    // A notice of the saved game waiting, and no fade: the popup opens with it over whatever
    // is shown, and stays in front of what opens later.
    void ShowNotices();

    SimpleGame* m_owner;
    CGameHelpWorker m_hints;
    ZelvEngine::Handle_IMovie m_cursor;
    ZelvEngine::Handle_IMovie m_root;
};
