#pragma once
// What the engine manager, its main loop and the render window need of the services that it
// owns but that live in other modules (interface, screens, renderer, sound, user files). Each is
// a small interface here; the services implement it (or an adapter does), and an
// EngineServiceFactory makes them during start-up. A factory that returns null for a service
// makes start-up skip that service's step, and every later use of it is skipped too.

#include "engine/core/EngineString.h"

#include <cstdint>
#include <memory>
#include <utility>

namespace platform::os {
class NativeWindow;
}

namespace ZelvEngine {

class ClientInputForwarder;
class Console;
class DefinitionImageFrames;
class DefinitionLibrary;
class EffectLibrary;
class EmitterManager;
class EngineManager;
class FileManager;
class IConsoleHandler;
class LuaMgr2;
class RInstanceClass;
class StringTable;
class UserData;
class XmlCache;

// The display and sound preferences kept in System.prefs.
struct EnginePrefs {
    bool fullscreen = false;
    bool audioEnabled = true;
    bool softwareDevice = false;
    bool autoDetectSoftware = false;
};

// What engine.xml sets; these defaults stand when it is missing.
struct EngineSettings {
    bool pauseOnLostFocus = true;
    bool customCursorRefused = false;
    uint32_t audioChannelCount = 16;
};

// The user interface as the engine drives it: input from the render window, the scene update
// of each step, and the console.
class IEngineUserInterface {
public:
    virtual ~IEngineUserInterface() = default;
    virtual bool Initialize() = 0;
    virtual void SetSize(int32_t width, int32_t height) = 0;

    // button: 0 left, 1 right, 2 middle; flags: the mouse message's key-state bits.
    virtual void OnMouseDown(int32_t button, uint32_t flags) = 0;
    virtual void OnMouseUp(int32_t button, uint32_t flags) = 0;
    virtual void OnMouseMove(int16_t x, int16_t y) = 0;  // client coordinates
    virtual void OnKeyDown(uint16_t key) = 0;            // virtual-key code
    virtual void OnKeyUp(uint16_t key) = 0;
    virtual void OnChar(char16_t ch) = 0;
    virtual void UpdateHover(bool clear) = 0;
    virtual bool IsButtonDown(int32_t button) const = 0;
    virtual void SetMouseInside(bool inside) = 0;
    // The system cursor's display count as last returned to the interface.
    virtual int32_t GetCursorCount() const = 0;
    virtual void SetCursorCount(int32_t count) = 0;

    // The scene update of one fixed step, from the root movie down.
    virtual void UpdateRoot() = 0;
    // The console the engine's console queue is run through; null when there is none (the
    // queued lines are then dropped).
    virtual Console* GetConsole() { return nullptr; }
    // Draws the interface: the custom cursor and the scene from the root movie (called by the
    // renderer inside its scene).
    virtual void Render() {}
    // Binds a console function name (with its argument count) to its handler.
    virtual void RegisterConsoleFunction(const WString& /*name*/, int32_t /*argCount*/,
                                         IConsoleHandler& /*handler*/) {}
    // The definitions of the mounted content libraries; null while the interface has none.
    virtual DefinitionLibrary* GetDefinitionLibrary() { return nullptr; }
    // Adds the publisher client's forwarder to the input listeners (only when the client
    // accepted the start-up block).
    virtual void AddInputForwarder(const ClientInputForwarder& /*forwarder*/) {}
};

class IEngineScreenManager {
public:
    virtual ~IEngineScreenManager() = default;
    virtual void Update() = 0;  // one fixed step of the open screens
};

// Renderer state words.
enum : uint32_t {
    kRenderStateInitial = 0,
    kRenderStateRunning = 0x1000,
    kRenderStateTrouble = 0x100,  // bit shared by every device-trouble state
};

class IEngineRenderManager {
public:
    virtual ~IEngineRenderManager() = default;
    virtual bool Init(platform::os::NativeWindow& window, bool fullscreen) = 0;
    virtual uint32_t State() const = 0;
    // Repairs the device while not running, else draws and presents one frame.
    virtual void Update() = 0;
    // Presents the last frame again.
    virtual void Repaint() = 0;
    virtual void SetFullscreen(bool fullscreen) = 0;
    virtual bool PresentsFullscreen() const = 0;
    virtual bool IsSwitchingMode() const = 0;
    virtual bool HasCustomCursor() const = 0;
    virtual void CheckWindowMonitor() = 0;
    virtual void RecreateDevice() = 0;
    virtual bool IsSoftwareDevice() const = 0;
    virtual bool IsSoftwareForced() const = 0;
    virtual bool IsBackBuffer16Bit() const = 0;
    // The colour each frame is cleared to (0xAARRGGBB) and whether the colour is cleared at all.
    virtual void SetClearColor(uint32_t /*argb*/, bool /*clearColorBuffer*/) {}
};

class IEngineAudio {
public:
    virtual ~IEngineAudio() = default;
    virtual void SetEnabled(bool enabled) = 0;
    virtual bool IsEnabled() const = 0;
    virtual bool Init(uint32_t channelCount) = 0;
    virtual void MuteAll(bool mute) = 0;  // acts only when the state changes
    virtual void Update() = 0;
    // Reads the sound configuration of the libraries mounted so far (when "input" is mounted).
    virtual bool LoadConfig() { return true; }
};

// Window.prefs: the saved window position (kept enciphered in the user's local-data folder).
class IWindowPrefsStore {
public:
    virtual ~IWindowPrefsStore() = default;
    // False when the file is missing or unreadable.
    virtual bool Load(int32_t& x, int32_t& y) = 0;
    virtual void Save(int32_t x, int32_t y) = 0;
};

// Owns a service whose class may be incomplete where the owner is declared: the deleter is
// fixed where the object is handed over, so the owner can be torn down without the service's
// header.
template <class T>
class ServiceSlot {
public:
    ServiceSlot() = default;
    ~ServiceSlot() { Reset(); }
    ServiceSlot(const ServiceSlot&) = delete;
    ServiceSlot& operator=(const ServiceSlot&) = delete;
    ServiceSlot(ServiceSlot&& other) noexcept { *this = std::move(other); }
    ServiceSlot& operator=(ServiceSlot&& other) noexcept {
        if (this != &other) {
            Reset();
            m_ptr = std::exchange(other.m_ptr, nullptr);
            m_deleter = std::exchange(other.m_deleter, nullptr);
        }
        return *this;
    }
    template <class U>
    static ServiceSlot Of(U* p) {
        ServiceSlot slot;
        slot.Reset(p);
        return slot;
    }

    template <class U>
    void Reset(U* p) {
        Reset();
        m_ptr = p;
        m_deleter = [](T* q) { delete static_cast<U*>(q); };
    }
    void Reset() {
        T* p = m_ptr;
        m_ptr = nullptr;
        if (p && m_deleter) m_deleter(p);
        m_deleter = nullptr;
    }
    T* get() const { return m_ptr; }
    T* operator->() const { return m_ptr; }
    explicit operator bool() const { return m_ptr != nullptr; }

private:
    T* m_ptr = nullptr;
    void (*m_deleter)(T*) = nullptr;
};

// Makes the services of the layers above core, so that the engine manager needs none of their
// headers. The program's factory is engine/ui/InterfaceServiceFactory; tests derive from it to
// fake some services. The factory outlives every engine manager it serves.
class EngineServiceFactory {
public:
    virtual ~EngineServiceFactory() = default;

    // Content and user files. The file manager comes with the "System" sources: the archive
    // "data.dat", then the loose folder "input\".
    virtual ServiceSlot<XmlCache> CreateXmlCache(EngineManager&) { return {}; }
    virtual ServiceSlot<FileManager> CreateFileManager(EngineManager&) { return {}; }
    // Fills the table from "StringTable.xml"; false when the file is damaged.
    virtual bool LoadStringTable(EngineManager&, StringTable&) { return true; }
    // Reads engine.xml into settings (left as they are without the file).
    virtual void ReadEngineSettings(EngineManager&, EngineSettings&) {}
    // The user-data store, its folders named after the resolved title, its key after the record's.
    virtual ServiceSlot<UserData> CreateUserData(EngineManager&) { return {}; }
    // System.prefs (else the shipped defaults) into prefs; a damaged saved file is deleted.
    virtual void LoadSystemPrefs(EngineManager&, EnginePrefs& /*prefs*/) {}
    virtual void SaveSystemPrefs(EngineManager&, const EnginePrefs& /*prefs*/) {}
    // The script manager, started; false when it cannot start (start-up fails).
    virtual bool CreateScriptManager(EngineManager&, ServiceSlot<LuaMgr2>& /*out*/) { return true; }
    // Shutdown's first step: deletes the objects that scripts made.
    virtual void ReleaseScriptObjects(EngineManager&) {}
    // The console commands of the services this factory made (the script manager's).
    virtual void RegisterConsoleCommands(EngineManager&, IEngineUserInterface& /*ui*/) {}
    // The emitter manager, and the effect library with the images it takes from the
    // interface's definitions.
    virtual void CreateEffectServices(EngineManager&, ServiceSlot<EmitterManager>& /*emitters*/,
                                      ServiceSlot<EffectLibrary>& /*effects*/,
                                      ServiceSlot<DefinitionImageFrames>& /*images*/) {}
    // EngineManager::MountLibrary's work; false without the content services.
    virtual bool MountLibrary(EngineManager&, const WString& /*name*/, const WString& /*folder*/,
                              bool /*checkReferences*/, bool /*skipLoad*/) {
        return false;
    }
    // Shows the splash screens; true when the user quit meanwhile.
    virtual bool RunSplashScreens(EngineManager&) { return false; }

    // The interface, the screens, the renderer, the sound.
    virtual std::unique_ptr<IEngineUserInterface> CreateUserInterface(EngineManager&, RInstanceClass*) {
        return nullptr;
    }
    virtual std::unique_ptr<IEngineScreenManager> CreateScreenManager(EngineManager&) { return nullptr; }
    virtual std::unique_ptr<IEngineRenderManager> CreateRenderManager(EngineManager&) { return nullptr; }
    virtual std::unique_ptr<IEngineAudio> CreateAudio(EngineManager&) { return nullptr; }
    virtual std::unique_ptr<IWindowPrefsStore> CreateWindowPrefsStore(EngineManager&) { return nullptr; }
};

}  // namespace ZelvEngine
