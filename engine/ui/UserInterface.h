#pragma once
// UserInterface: the engine's interface root. Owns the root movie "root" of the scene graph, the
// handle table every scene instance is registered in, the definition library of the mounted
// content libraries, the console, and all input state: the input listeners, the global key
// handlers, the hover list under the pointer and the three per-button lists of movies the
// pointer left while the button was held.
//
// Every mouse-button and key event goes first to the input listeners, then to the scene: mouse
// events to the movies under the pointer (their handler slot, then their script callback), key
// events to the global handlers. Handlers and scripts may remove instances (their own movie
// included), open or close screens and add or remove listeners during any call: every step
// resolves its handle again before each call, and a dead entry gets nothing further.
//
// It is the scene's host (ISceneHost) while it lives, and the engine manager's interface
// (IEngineUserInterface). One instance at a time, reached through Instance(); main thread only,
// under the engine lock.

#include "engine/core/EngineServices.h"
#include "engine/core/EngineString.h"
#include "engine/core/HandleTable.h"
#include "engine/core/IConsoleHandler.h"
#include "engine/scene/SceneHost.h"
#include "engine/script/LuaObject.h"
#include "engine/ui/InputEvents.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ZelvEngine {

class Console;
class ConsoleOverlay;
class DefinitionLibrary;
class EngineManager;
class Instance_Base;
class Instance_Movie;
class RInstanceClass;

class UserInterface : public IConsoleHandler,
                      public LuaStrongSubclass,
                      public ISceneHost,
                      public IEngineUserInterface {
public:
    // engine may be null (tools and tests: no window, no cursor, no client size but our own).
    // A root class that is not Instance_Movie or derived from it is replaced by Instance_Movie.
    // Installs itself as the scene host and sets the global pointer.
    UserInterface(EngineManager* engine, RInstanceClass* rootClass);
    // Deletes the root (and the whole scene), then the definitions, then the console; restores
    // the scene host it replaced and clears the global pointer.
    ~UserInterface() override;
    UserInterface(const UserInterface&) = delete;
    UserInterface& operator=(const UserInterface&) = delete;

    // The live interface, or null.
    static UserInterface* Instance();
    // The client size screens and panels are placed in: the start-up record's when it gives
    // one, else the live interface's; 1024 x 768 without an interface.
    static void GetClientSize(int32_t& width, int32_t& height);

    // Creates the root movie "root" from the root class, registers and bookmarks it, creates
    // the console and an empty definition library. False only when the root cannot be made.
    bool Init();

    // ---- listeners and handlers ----
    // Appends unless present; not owned. Listeners are called in registration order.
    void AddInputListener(IEventListener* listener);
    // Removes every occurrence.
    void RemoveInputListener(IEventListener* listener);
    // Appends unless an equal handle is present; dead handles are dropped by the key dispatch.
    void AddGlobalHandler(const Handle_IMovie& handle) override;
    void SetBookmarked(const Handle_IMovie& handle, bool on) override;

    // ---- input (from the render window) ----
    // button 0 left, 1 right, 2 middle; flags: key-state bits of the message (8 Ctrl, 4 Shift).
    void OnMouseDown(int32_t button, uint32_t flags) override;
    void OnMouseUp(int32_t button, uint32_t flags) override;
    // Client position (the window layer reports positions in the interface frame).
    void OnMouseMove(int16_t x, int16_t y) override;
    // clear: the pointer left the window; everything hovered is left.
    void UpdateHover(bool clear) override;
    // The window layer gives positions in the interface frame, so the screen-to-client chain
    // of the message is the identity and the point is taken as it stands.
    void UpdateMousePosition(int32_t x, int32_t y);
    void OnChar(char16_t ch) override;
    void OnKeyDown(uint16_t key) override;
    void OnKeyUp(uint16_t key) override;
    // While the global handlers are handed a key-down: its number, one of its own in the
    // process (a handler learns whether another already took that very press); 0 otherwise.
    static uint32_t CurrentKeyDown();

    // Places the custom cursor and draws the root through the scene's draw seam; then the root's
    // canvas is cleared, so drawings on it last one frame.
    void Render() override;

    // ---- IEngineUserInterface ----
    bool Initialize() override { return Init(); }
    void SetSize(int32_t width, int32_t height) override;
    bool IsButtonDown(int32_t button) const override;
    void SetMouseInside(bool inside) override { m_mouseInside = inside; }
    int32_t GetCursorCount() const override { return m_cursorCount; }
    void SetCursorCount(int32_t count) override { m_cursorCount = count; }
    void UpdateRoot() override;
    Console* GetConsole() override { return m_console.get(); }
    const Console* GetConsole() const { return m_console.get(); }
    // The console's overlay with its "Log" and "Instance Tree" pages; null before Init.
    ConsoleOverlay* GetConsoleOverlay() const { return m_overlay.get(); }
    void RegisterConsoleFunction(const WString& name, int32_t argCount, IConsoleHandler& handler) override;
    DefinitionLibrary* GetDefinitionLibrary() override { return m_definitions.get(); }
    // Adds a listener that hands every event to the forwarder (kept until the interface goes).
    void AddInputForwarder(const ClientInputForwarder& forwarder) override;

    // ---- ISceneHost ----
    void RegisterInstance(Instance_Base* instance) override;
    void UnregisterInstance(const Handle_IMovie& handle) override;
    int32_t GetScreenWidth() const override { return m_width; }
    int32_t GetScreenHeight() const override { return m_height; }
    void GetMousePosition(int32_t& x, int32_t& y) const override {
        x = m_mouseX;
        y = m_mouseY;
    }
    void Print(WStringView line) override;
    // Through the live sound manager, once; the channel's handle (empty without sound).
    Handle_IMovie StartSound(const WString& soundName) override;

    // The interface's own console function: nothing.
    void OnConsoleCommand(const std::vector<WString>& /*args*/) override {}

    // ---- accessors ----
    Instance_Movie* GetRoot() const { return m_root; }
    const Handle_IMovie& GetRootHandle() const { return m_rootHandle; }
    HandleTable& GetHandleTable() { return m_table; }
    EngineManager* GetEngineManager() const { return m_engine; }
    RInstanceClass* GetRootClass() const { return m_rootClass; }
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    int32_t GetMouseX() const { return m_mouseX; }
    int32_t GetMouseY() const { return m_mouseY; }
    int32_t GetRootRelativeX() const { return m_rootX; }
    int32_t GetRootRelativeY() const { return m_rootY; }
    bool IsMouseInside() const { return m_mouseInside; }
    int32_t GetLiveInstanceCount() const { return m_live; }
    const std::vector<Handle_IMovie>& GetHoverList() const { return m_hover; }
    const std::vector<Handle_IMovie>& GetOutsideList(int32_t button) const {
        return m_outside[button >= 0 && button < 3 ? button : 0];
    }
    const std::vector<Handle_IMovie>& GetGlobalHandlers() const { return m_globalHandlers; }
    const std::vector<Handle_IMovie>& GetBookmarks() const { return m_bookmarks; }
    const std::vector<IEventListener*>& GetInputListeners() const { return m_listeners; }
    // Written by the game: the cursor movie under the root, and whether it is to be shown.
    Handle_IMovie& CustomCursor() { return m_customCursor; }
    void SetCustomCursor(const Handle_IMovie& cursor) { m_customCursor = cursor; }
    bool GetCustomCursorEnabled() const { return m_customCursorEnabled; }
    void SetCustomCursorEnabled(bool on) { m_customCursorEnabled = on; }

private:
    bool IsListener(IEventListener* listener) const;
    void SendToListeners(const Event_Base& event);
    Event_Mouse MakeMouseEvent(int32_t type, int32_t button, uint32_t flags) const;
    void UpdateSystemCursor();
    template <class Call>
    void ForEachGlobalHandler(Call call);

    EngineManager* m_engine;  // not owned; may be null
    RInstanceClass* m_rootClass;
    ISceneHost* m_previousHost;

    std::vector<IEventListener*> m_listeners;  // not owned
    std::vector<Handle_IMovie> m_globalHandlers;
    int32_t m_width = 800;
    int32_t m_height = 600;
    int32_t m_mouseX = 0;
    int32_t m_mouseY = 0;
    int32_t m_rootX = 0;
    int32_t m_rootY = 0;
    bool m_buttonDown[3] = {};

    HandleTable m_table;
    int32_t m_live = 0;
    Instance_Movie* m_root = nullptr;  // owned
    Handle_IMovie m_rootHandle;
    std::unique_ptr<DefinitionLibrary> m_definitions;
    std::unique_ptr<Console> m_console;
    std::unique_ptr<ConsoleOverlay> m_overlay;  // the console's; after the console in teardown

    std::vector<Handle_IMovie> m_hoverCandidates;
    std::vector<Handle_IMovie> m_hover;
    std::vector<Handle_IMovie> m_outside[3];
    Handle_IMovie m_customCursor;
    bool m_mouseInside = false;
    bool m_customCursorEnabled = false;
    int32_t m_cursorCount = 0;
    std::vector<Handle_IMovie> m_bookmarks;
    std::vector<std::unique_ptr<IEventListener>> m_ownedListeners;  // the forwarder adapter
};

}  // namespace ZelvEngine
