#pragma once
// Screen: a page or dialog of the interface, a container created by name under the screen
// manager's dialog layer. A modal screen dims what lies behind it with a full-window background
// and fades in when it starts and out when it is closed, in steps of 0.1 opacity per update (in
// single precision, so each fade takes exactly ten steps); it receives the named messages the
// manager broadcasts. States: 0 created, 1 fading in, 2 shown, 3 fading out, 4 removed (waiting
// for the manager to destroy it).
//
// _ScreenMgr: owns the dialog layer "_dialogs" under the root, keeps the open screens in
// stacking order (bottom first) and the closed ones until their destruction one step later,
// updates them once per fixed step, and creates, finds, brings to front, closes and messages
// them by name. Its lists keep each screen's handle beside its pointer and use a screen only
// while the handle still resolves to it, so a screen that leaves the scene any other way
// (removed by a script, by its parent, by the scene's teardown) is dropped, never touched.

#include "engine/core/EngineServices.h"
#include "engine/core/IConsoleHandler.h"
#include "engine/ui/Component.h"
#include "engine/ui/StateMachine.h"

#include <cstdint>
#include <vector>

namespace ZelvEngine {

class Screen;
class UserInterface;

class Screen : public Container {
    ZELV_DECLARE_RINSTANCECLASS(Screen)

    enum State : int32_t {
        kCreated = 0,
        kFadingIn = 1,
        kShown = 2,
        kFadingOut = 3,
        kRemoved = 4,
    };
    static constexpr float kFadeStep = 0.1f;

    Screen();

    ZELV_DECLARE_SCRIPT_CLASS(Screen)

    // Container initialisation, then size 0 x 0, position -1, -1 (centred), hidden, its own
    // event handler.
    void Init(const WString& name) override;

    // Takes the size from the movie's bounds when it has none; with a live dialog layer: sets
    // the modal flag, and for a modal screen starts it transparent and puts a "__UIScreenBack"
    // child (definition "BlackBack") behind its content, scaled over the whole client area, at
    // opacity 0.5 (0 when another open screen is modal already). Then places the screen and
    // brings it to the front (it is open from now on).
    void CreateBackground(bool modal);
    // The position (the background stays at the window's origin); remembered.
    void SetScreenPosition(int32_t x, int32_t y);
    // At the remembered position, or centred in the client area when it is -1, -1.
    void UpdatePlacement();

    virtual void Update();
    // Modal screens fade out; others are removed at once. The argument is not used here.
    virtual void Close(bool okButton);
    // Called when the screen starts to show; nothing here.
    virtual void OnShow() {}
    // A broadcast message; nothing here.
    virtual void OnMessage(const WString& /*name*/, const WString& /*value*/) {}

    // Any click of a button that reports to the screen closes it.
    void OnButtonClick(Button* button) override;
    // A plain screen neither joins an enclosing container nor runs the component start.
    void OnStart(const Handle_IMovie& /*movie*/) override {}
    // A modal screen, and any screen from its close until it is gone, keeps the presses that
    // land on it from what lies beneath.
    bool IsEatingMouse(const Handle_IMovie& movie) override;

    bool IsModal() const { return GetEatingMouse(); }
    int32_t GetState() const { return m_machine.GetState(); }
    int32_t GetPendingState() const { return m_machine.GetPendingState(); }
    float GetScreenWidth() const { return m_width; }
    float GetScreenHeight() const { return m_height; }
    const Handle_IMovie& GetBackground() const { return m_background; }

protected:
    class ScreenStateMachine : public StateMachine {
    public:
        explicit ScreenStateMachine(Screen& screen) : m_screen(screen) {}

    protected:
        void OnEnter(int32_t state) override;
        void OnExit(int32_t /*state*/) override {}
        void OnUpdate(int32_t state) override;

    private:
        Screen& m_screen;  // the screen this machine is a member of
    };

    float m_width = 0.0f;
    float m_height = 0.0f;
    bool m_closing = false;  // on its way out by a fade of its own: it keeps its presses
    int32_t m_positionX = -1;
    int32_t m_positionY = -1;
    Handle_IMovie m_background;
    ScreenStateMachine m_machine;
};

class _ScreenMgr : public IInstanceEventHandler, public IConsoleHandler, public IEngineScreenManager {
public:
    // Creates the empty movie "_dialogs" under the interface's root, with the manager as its
    // handler; the layer is live from its start event (the next scene update) on.
    explicit _ScreenMgr(UserInterface& ui);
    // Frees the lists; detaches from the layer when it still lives.
    ~_ScreenMgr() override;
    _ScreenMgr(const _ScreenMgr&) = delete;
    _ScreenMgr& operator=(const _ScreenMgr&) = delete;

    static _ScreenMgr* Instance();

    // The layer's start: it becomes the layer, is shown and registered as a global handler.
    void OnStart(const Handle_IMovie& movie) override;

    // An empty instance name means the definition name. A layer child of that name is returned
    // as it is, unless it is a closed screen waiting for its destruction: that one goes at
    // once. Otherwise the child is made from the definition (its class from the
    // definition's movie-class nugget, else the default) and, when asked and it is a screen,
    // gets its background. The empty handle when creation fails or the layer is not live yet.
    Handle_IMovie CreateScreen(const WString& definition, const WString& instanceName, bool withBackground,
                               bool modal);
    // The interface's library holds a definition of that name: CreateScreen can make it.
    bool HasDefinition(WStringView definition) const;
    // The first open screen, bottom first, of that exact name; null when none.
    Screen* FindScreen(WStringView name) const;
    // Closes the named open screen; false when there is none.
    bool CloseScreen(WStringView name, bool okButton);
    // Draws the layer last; appends a screen that is not open; an open one changes places with
    // the top entry and is drawn last in the layer.
    void BringToFront(Screen* screen);
    // An open screen moves to the removal list.
    void RemoveScreen(Screen* screen);
    // The topmost open screen that is modal, or null.
    Screen* GetTopModalScreen() const;
    // Another screen is drawn over this one in the layer; false for one not in the layer.
    bool IsDrawnOver(const Screen* screen) const;
    // OnMessage on every open screen, bottom first.
    void BroadcastMessage(const WString& name, const WString& value);
    // One fixed step: destroys the screens closed in an earlier step (those still fading out
    // are updated instead), then updates every open screen once, bottom first, including
    // screens opened during the pass.
    void Update() override;

    void OnConsoleCommand(const std::vector<WString>& /*args*/) override {}

    const Handle_IMovie& GetLayer() const { return m_layer; }
    bool IsLayerLive() const { return m_layer.IsValid(); }
    // The live open screens in stacking order; the live screens waiting for destruction.
    std::vector<Screen*> GetOpenScreens() const;
    std::vector<Screen*> GetRemovals() const;

private:
    struct Entry {
        Screen* screen;        // not owned: a child of the layer
        Handle_IMovie handle;  // the screen is used only while this resolves to it
        bool IsLive() const;
    };
    static Entry MakeEntry(Screen* screen);
    void DropDead(std::vector<Entry>& list);
    size_t IndexOf(const std::vector<Entry>& list, const Screen* screen) const;

    UserInterface& m_ui;
    Handle_IMovie m_layerMovie;  // the layer from its creation (its handler is this manager)
    Handle_IMovie m_layer;       // the layer once it started
    std::vector<Entry> m_open;
    std::vector<Entry> m_removals;
};

}  // namespace ZelvEngine
