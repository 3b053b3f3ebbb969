#include "engine/ui/UserInterface.h"

#include "engine/audio/Audio.h"
#include "engine/core/ClientInputForwarder.h"
#include "engine/core/Console.h"
#include "engine/core/EngineManager.h"
#include "engine/core/FrameClock.h"
#include "engine/core/RenderWindow.h"
#include "engine/scene/Definition.h"
#include "engine/scene/InstanceMovie.h"
#include "engine/script/LuaCall.h"
#include "engine/script/LuaMgr2.h"
#include "engine/ui/ConsoleOverlay.h"
#include "engine/ui/ConsoleOverlayInstanceTree.h"

#include <algorithm>
#include <cmath>

namespace ZelvEngine {

namespace {

UserInterface* g_interface = nullptr;
// Process-wide, so that a number kept from an interface that is gone never meets a new one's.
uint32_t g_keyDowns = 0;
uint32_t g_currentKeyDown = 0;

constexpr uint32_t kFlagCtrl = 8;
constexpr uint32_t kFlagShift = 4;

const char* const kDownCallbacks[3] = {"OnLeftMouseDown", "OnRightMouseDown", "OnMiddleMouseDown"};
const char* const kUpCallbacks[3] = {"OnLeftMouseUp", "OnRightMouseUp", "OnMiddleMouseUp"};
const char* const kUpOutsideCallbacks[3] = {"OnLeftMouseUpOutside", "OnRightMouseUpOutside",
                                            "OnMiddleMouseUpOutside"};

// Calls the instance's script method name(self[, argument]) when its table has one. Script
// errors end the callback only.
void CallScript(Instance_Base* instance, const char* name) {
    lua_State* L = instance->GetScriptState();
    if (!L || !instance->PushMethod(name)) return;
    lua::CallFunction(L, 1);
}

void CallScriptWithString(Instance_Base* instance, const char* name, const std::string& text) {
    lua_State* L = instance->GetScriptState();
    if (!L || !instance->PushMethod(name)) return;
    lua_pushlstring(L, text.data(), text.size());
    lua::CallFunction(L, 2);
}

void CallScriptWithNumber(Instance_Base* instance, const char* name, double value) {
    lua_State* L = instance->GetScriptState();
    if (!L || !instance->PushMethod(name)) return;
    lua_pushnumber(L, value);
    lua::CallFunction(L, 2);
}

// A key code as a one-character narrow string, as the single-byte code page has it: codes below
// 256 map to themselves, anything else (and 0) gives the empty string.
std::string KeyToNarrow(uint32_t key) {
    if (key == 0 || key > 0xFF) return std::string();
    return std::string(1, static_cast<char>(key));
}

bool Contains(const std::vector<Handle_IMovie>& list, const Handle_IMovie& h) {
    return std::find(list.begin(), list.end(), h) != list.end();
}

void EraseFirst(std::vector<Handle_IMovie>& list, const Handle_IMovie& h) {
    auto it = std::find(list.begin(), list.end(), h);
    if (it != list.end()) list.erase(it);
}

// Hands the interface's events to the publisher's client.
class ForwardingListener : public IEventListener {
public:
    ForwardingListener(const ClientInputForwarder& forwarder, EngineManager* engine)
        : m_forwarder(forwarder), m_engine(engine) {}
    void OnEvent(const Event_Base* event) override {
        if (!event) return;
        const double time =
            (m_engine && m_engine->GetFrameClock()) ? m_engine->GetFrameClock()->GameTimeSeconds() : 0.0;
        if (event->type == kEventMouseDown || event->type == kEventMouseUp) {
            const auto* m = static_cast<const Event_Mouse*>(event);
            m_forwarder.Forward(event->type, m->button, m->x, m->y, 0, time);
        } else if (event->type == kEventKeyDown || event->type == kEventKeyUp) {
            const auto* k = static_cast<const Event_Key*>(event);
            m_forwarder.Forward(event->type, 0, 0, 0, k->key, time);
        }
    }

private:
    const ClientInputForwarder& m_forwarder;
    EngineManager* m_engine;  // not owned
};

}  // namespace

UserInterface::UserInterface(EngineManager* engine, RInstanceClass* rootClass)
    : m_engine(engine), m_rootClass(rootClass), m_previousHost(GetSceneHost()) {
    if (!m_rootClass || !m_rootClass->IsA(Instance_Movie::StaticClass()))
        m_rootClass = Instance_Movie::StaticClass();
    g_interface = this;
    SetSceneHost(this);
}

UserInterface::~UserInterface() {
    // The scene goes first, while the host and its handle table still stand: every instance
    // unregisters itself on the way.
    Instance_Movie* root = m_root;
    m_root = nullptr;
    delete root;
    m_rootHandle = Handle_IMovie{};
    m_definitions.reset();
    m_console.reset();
    m_overlay.reset();
    m_listeners.clear();
    m_ownedListeners.clear();
    if (GetSceneHost() == this) SetSceneHost(m_previousHost);
    if (g_interface == this) g_interface = nullptr;
}

UserInterface* UserInterface::Instance() { return g_interface; }

void UserInterface::GetClientSize(int32_t& width, int32_t& height) {
    width = 1024;
    height = 768;
    UserInterface* ui = g_interface;
    if (!ui) return;
    width = ui->m_width;
    height = ui->m_height;
    if (ui->m_engine && ui->m_engine->Params().clientWidth > 0 && ui->m_engine->Params().clientHeight > 0) {
        width = ui->m_engine->Params().clientWidth;
        height = ui->m_engine->Params().clientHeight;
    }
}

bool UserInterface::Init() {
    if (m_root) return true;
    RObject* object = m_rootClass->Create();
    Instance_Movie* root = instance_cast<Instance_Movie>(object);
    if (!root) {
        RObject::Destroy(object);
        return false;
    }
    m_root = root;
    m_root->Init(u"root");
    RegisterInstance(m_root);
    m_rootHandle = m_root->GetHandle();
    SetBookmarked(m_rootHandle, true);

    m_console = std::make_unique<Console>();
    m_console->SetScriptRunner([](const WString& source) {
        if (LuaMgr2* mgr = LuaMgr2::Get()) mgr->DoString(source);
    });
    if (m_engine) m_console->SetRenderWindowClass(WideToNarrow(m_engine->Title()) + "_Render");
    m_overlay = std::make_unique<ConsoleOverlay>(*this);
    m_overlay->AddPage(&CConsoleOverlayPrintBuffer::Page());
    m_overlay->AddPage(&CConsoleOverlayInstanceTree::Page());
    m_console->SetOverlay(m_overlay.get());
    m_definitions = std::make_unique<DefinitionLibrary>();
    return true;
}

// ---- registration ----

void UserInterface::RegisterInstance(Instance_Base* instance) {
    if (!instance) return;
    instance->SetOwnHandle(m_table.Add(instance, HandleTable::kKindInstance));
    ++m_live;
}

void UserInterface::UnregisterInstance(const Handle_IMovie& handle) {
    if (handle.table != &m_table || !handle.IsValid()) return;
    m_table.Remove(handle);
    --m_live;
}

void UserInterface::Print(WStringView line) {
    if (m_console) m_console->Print(line);
}

Handle_IMovie UserInterface::StartSound(const WString& soundName) {
    Audio* audio = Audio::Get();
    return audio ? audio->StartSound(soundName, false).AsTableHandle() : Handle_IMovie{};
}

void UserInterface::RegisterConsoleFunction(const WString& name, int32_t argCount, IConsoleHandler& handler) {
    if (m_console) m_console->RegisterFunction(name, argCount, &handler);
}

void UserInterface::AddInputForwarder(const ClientInputForwarder& forwarder) {
    m_ownedListeners.push_back(std::make_unique<ForwardingListener>(forwarder, m_engine));
    AddInputListener(m_ownedListeners.back().get());
}

void UserInterface::SetSize(int32_t width, int32_t height) {
    m_width = width;
    m_height = height;
}

bool UserInterface::IsButtonDown(int32_t button) const {
    return button >= 0 && button < 3 && m_buttonDown[button];
}

void UserInterface::AddInputListener(IEventListener* listener) {
    if (listener && !IsListener(listener)) m_listeners.push_back(listener);
}

void UserInterface::RemoveInputListener(IEventListener* listener) {
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

bool UserInterface::IsListener(IEventListener* listener) const {
    return std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end();
}

void UserInterface::AddGlobalHandler(const Handle_IMovie& handle) {
    if (!Contains(m_globalHandlers, handle)) m_globalHandlers.push_back(handle);
}

void UserInterface::SetBookmarked(const Handle_IMovie& handle, bool on) {
    if (on) {
        if (!Contains(m_bookmarks, handle)) m_bookmarks.push_back(handle);
    } else {
        EraseFirst(m_bookmarks, handle);
    }
}

void UserInterface::SendToListeners(const Event_Base& event) {
    // A listener may add or remove listeners: walk a copy, and skip one that was removed
    // meanwhile (it may be gone).
    const std::vector<IEventListener*> listeners = m_listeners;
    for (IEventListener* listener : listeners) {
        if (IsListener(listener)) listener->OnEvent(&event);
    }
}

Event_Mouse UserInterface::MakeMouseEvent(int32_t type, int32_t button, uint32_t flags) const {
    Event_Mouse e(type);
    e.left = m_buttonDown[0];
    e.right = m_buttonDown[1];
    e.middle = m_buttonDown[2];
    e.x = m_mouseX;
    e.y = m_mouseY;
    e.ctrl = (flags & kFlagCtrl) != 0;
    e.shift = (flags & kFlagShift) != 0;
    e.button = button;
    return e;
}

// ---- hover ----

void UserInterface::UpdateHover(bool clear) {
    m_hoverCandidates.clear();
    if (!clear && m_root) {
        const Vector2 p{static_cast<float>(m_mouseX), static_cast<float>(m_mouseY)};
        m_root->HitTest(p, false, true, &m_hoverCandidates);
    }

    // Cut after the first movie that eats the mouse.
    for (size_t i = 0; i < m_hoverCandidates.size(); ++i) {
        Instance_Movie* movie = m_hoverCandidates[i].GetMovie();
        if (!movie) continue;
        IInstanceEventHandler* handler = movie->GetEventHandler();
        const bool eats = handler ? handler->IsEatingMouse(m_hoverCandidates[i]) : movie->GetEatingMouse();
        if (eats) {
            m_hoverCandidates.resize(i + 1);
            break;
        }
    }
    // The candidates as they stand now: the calls below may run a nested refresh.
    const std::vector<Handle_IMovie> kept = m_hoverCandidates;

    // Leave pass, over the list as it stood: the calls may change it.
    const std::vector<Handle_IMovie> current = m_hover;
    for (const Handle_IMovie& h : current) {
        if (!h.IsValid()) {
            EraseFirst(m_hover, h);
            continue;
        }
        if (Contains(kept, h)) continue;
        if (Instance_Movie* movie = h.GetMovie()) {
            if (IInstanceEventHandler* handler = movie->GetEventHandler()) handler->OnMouseLeave(h);
        }
        if (Instance_Base* instance = h.Get()) CallScript(instance, "OnMouseLeave");
        if (h.IsValid()) {
            for (int32_t b = 0; b < 3; ++b) {
                if (m_buttonDown[b]) m_outside[b].push_back(h);
            }
        }
        EraseFirst(m_hover, h);
    }

    // Enter pass.
    std::vector<Handle_IMovie> next;
    for (const Handle_IMovie& h : kept) {
        if (!Contains(m_hover, h)) {
            for (auto& outside : m_outside) EraseFirst(outside, h);
            if (Instance_Movie* movie = h.GetMovie()) {
                if (IInstanceEventHandler* handler = movie->GetEventHandler()) handler->OnMouseEnter(h);
            }
            if (Instance_Base* instance = h.Get()) CallScript(instance, "OnMouseEnter");
        }
        if (h.IsValid() && !Contains(next, h)) next.push_back(h);
    }
    m_hover.swap(next);

    // Over pass.
    const std::vector<Handle_IMovie> hovered = m_hover;
    for (const Handle_IMovie& h : hovered) {
        if (!h.IsValid()) {
            EraseFirst(m_hover, h);
            continue;
        }
        if (Instance_Movie* movie = h.GetMovie()) {
            if (IInstanceEventHandler* handler = movie->GetEventHandler()) handler->OnMouseOver(h);
        }
    }
}

// ---- mouse ----

void UserInterface::OnMouseDown(int32_t button, uint32_t flags) {
    if (button < 0 || button > 2) return;
    // An open console overlay is offered the press first; what it takes goes no further.
    if (m_console && m_console->IsOverlayOpen() && m_console->OnOverlayMouseDown(button, flags, 0)) return;
    UpdateHover(false);
    if (m_buttonDown[button]) return;
    m_buttonDown[button] = true;

    SendToListeners(MakeMouseEvent(kEventMouseDown, button, flags));

    const bool debugDump = button == 1 && (flags & kFlagCtrl);
    const std::vector<Handle_IMovie> hovered = m_hover;
    for (const Handle_IMovie& h : hovered) {
        Instance_Base* instance = h.Get();
        if (!instance || !instance->GetInputEnabled()) continue;
        if (debugDump) {
            instance->DumpDebugInfo();
            continue;
        }
        if (Instance_Movie* movie = h.GetMovie()) {
            if (IInstanceEventHandler* handler = movie->GetEventHandler()) handler->OnMouseDown(h, button);
        }
        // Every held button counts, not only the one just pressed.
        for (int32_t b = 0; b < 3; ++b) {
            Instance_Base* live = h.Get();
            if (!live) break;
            if (m_buttonDown[b]) CallScript(live, kDownCallbacks[b]);
        }
    }
}

void UserInterface::OnMouseUp(int32_t button, uint32_t flags) {
    if (button < 0 || button > 2) return;
    UpdateHover(false);
    if (!m_buttonDown[button]) return;
    m_buttonDown[button] = false;

    SendToListeners(MakeMouseEvent(kEventMouseUp, button, flags));

    if (button == 1 && (flags & kFlagCtrl)) {
        m_outside[1].clear();
        return;
    }

    const std::vector<Handle_IMovie> hovered = m_hover;
    for (const Handle_IMovie& h : hovered) {
        Instance_Base* instance = h.Get();
        if (!instance) continue;
        if (instance->GetInputEnabled()) {
            if (Instance_Movie* movie = h.GetMovie()) {
                if (IInstanceEventHandler* handler = movie->GetEventHandler()) handler->OnMouseUp(h, button);
            }
        }
        if (Instance_Base* live = h.Get()) CallScript(live, kUpCallbacks[button]);
    }

    // Taken out first: movies left during these calls start a list for the next release.
    std::vector<Handle_IMovie> outside;
    outside.swap(m_outside[button]);
    for (const Handle_IMovie& h : outside) {
        Instance_Base* instance = h.Get();
        if (!instance) continue;
        if (instance->GetInputEnabled()) {
            if (Instance_Movie* movie = h.GetMovie()) {
                if (IInstanceEventHandler* handler = movie->GetEventHandler())
                    handler->OnMouseUpOutside(h, button);
            }
        }
        if (Instance_Base* live = h.Get()) CallScript(live, kUpOutsideCallbacks[button]);
    }
}

void UserInterface::UpdateMousePosition(int32_t x, int32_t y) {
    m_mouseX = x;
    m_mouseY = y;
    const float rx = m_root ? m_root->GetX() : 0.0f;
    const float ry = m_root ? m_root->GetY() : 0.0f;
    m_rootX = static_cast<int32_t>(std::trunc(static_cast<float>(x) - rx));
    m_rootY = static_cast<int32_t>(std::trunc(static_cast<float>(y) - ry));
}

void UserInterface::OnMouseMove(int16_t x, int16_t y) {
    UpdateMousePosition(x, y);
    UpdateHover(false);
    UpdateSystemCursor();
    m_mouseInside = true;
}

void UserInterface::UpdateSystemCursor() {
    platform::os::NativeWindow* window =
        (m_engine && m_engine->Window()) ? m_engine->Window()->Native() : nullptr;
    if (!window) return;
    const bool allowed = !m_engine->CustomCursorRefused();
    // The flag as it stood before this move: the first move into the window keeps the system
    // cursor.
    const bool hide = allowed && m_customCursorEnabled && m_mouseInside && m_customCursor.IsValid();
    int32_t count = m_cursorCount;
    if (hide) {
        // Bounded: a counter that never moves must not hang the message handler.
        for (int i = 0; i < 64 && count >= 0; ++i) count = window->ShowCursor(false);
    } else {
        for (int i = 0; i < 64 && count < 0; ++i) count = window->ShowCursor(true);
    }
    m_cursorCount = count;
}

// ---- keys ----

// By index: a handler may register further global handlers (they get this call too); handles
// of instances that are gone are dropped on the way.
template <class Call>
void UserInterface::ForEachGlobalHandler(Call call) {
    for (size_t i = 0; i < m_globalHandlers.size();) {
        const Handle_IMovie h = m_globalHandlers[i];
        if (!h.IsValid()) {
            m_globalHandlers.erase(m_globalHandlers.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        ++i;
        call(h);
    }
}

void UserInterface::OnChar(char16_t ch) {
    ForEachGlobalHandler([&](const Handle_IMovie& h) {
        if (Instance_Movie* movie = h.GetMovie()) {
            if (IInstanceEventHandler* handler = movie->GetEventHandler()) handler->OnChar(h, ch);
        }
    });
}

uint32_t UserInterface::CurrentKeyDown() { return g_currentKeyDown; }

void UserInterface::OnKeyDown(uint16_t key) {
    if (m_overlay && m_overlay->OnKeyDown(key)) return;
    const uint32_t outer = g_currentKeyDown;
    g_currentKeyDown = ++g_keyDowns;
    Event_Key event(kEventKeyDown);
    event.key = key;
    SendToListeners(event);
    ForEachGlobalHandler([&](const Handle_IMovie& h) {
        if (key < 128) {
            if (Instance_Base* instance = h.Get())
                CallScriptWithString(instance, "OnCharDown", KeyToNarrow(key));
            if (Instance_Base* instance = h.Get()) CallScriptWithNumber(instance, "OnKeyDown", key);
        }
        if (Instance_Movie* movie = h.GetMovie()) {
            if (IInstanceEventHandler* handler = movie->GetEventHandler()) handler->OnKeyDown(h, key);
        }
    });
    g_currentKeyDown = outer;
}

void UserInterface::OnKeyUp(uint16_t key) {
    Event_Key event(kEventKeyUp);
    event.key = key;
    SendToListeners(event);
    ForEachGlobalHandler([&](const Handle_IMovie& h) {
        if (Instance_Base* instance = h.Get()) CallScriptWithString(instance, "OnKeyUp", KeyToNarrow(key));
        if (Instance_Movie* movie = h.GetMovie()) {
            if (IInstanceEventHandler* handler = movie->GetEventHandler()) handler->OnKeyUp(h, key);
        }
    });
}

// ---- update and drawing ----

void UserInterface::UpdateRoot() {
    if (m_root) m_root->Update();
    if (m_overlay) m_overlay->Update();
}

void UserInterface::Render() {
    if (!m_root) return;
    if (Instance_Base* cursor = m_customCursor.Get()) {
        cursor->SetVisible(m_mouseInside && m_customCursorEnabled);
        cursor->SetPosition(static_cast<float>(m_rootX), static_cast<float>(m_rootY));
    }
    m_root->Render(Matrix3::Identity(), 1.0f);
    if (IInstanceCanvas* canvas = m_root->GetCanvas(false)) canvas->Clear();
}

}  // namespace ZelvEngine
