#pragma once
// What the scene needs of its owner (the user interface) and of the services behind it: the
// handle table every live instance is registered in, the definition library, the default
// instance class, the screen size and mouse, the console, bookmarks and global handlers, sounds,
// particle effects and emitters. The interface implements ISceneHost and installs itself with
// SetSceneHost; BasicSceneHost is a self-contained host for tools, benchmarks and tests.
//
// The scene draws through the renderer's seam (engine/render/InstanceRenderer.h).
//
// Main thread only. Neither installer takes ownership.

#include "engine/core/EngineString.h"
#include "engine/core/HandleTable.h"
#include "engine/core/Math.h"
#include "engine/render/InstanceRenderer.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ZelvEngine {

class DefinitionLibrary;
class IPfxSpriteSink;
class Instance_Base;
class RClass;

class ISceneHost {
public:
    virtual ~ISceneHost() = default;

    // Adds the instance to the handle table (slot kind 1), stores the handle as the instance's
    // own handle and counts it live.
    virtual void RegisterInstance(Instance_Base* instance) = 0;
    // Removes a valid handle from the table and counts the instance gone; nothing otherwise.
    virtual void UnregisterInstance(const Handle_IMovie& handle) = 0;

    // The library definitions are looked up in; null when there is none.
    virtual DefinitionLibrary* GetDefinitionLibrary() = 0;
    // The class of instances created without a definition or class (Instance_Movie unless the
    // interface says otherwise).
    virtual RClass* GetDefaultInstanceClass();

    virtual int32_t GetScreenWidth() const { return 1024; }
    virtual int32_t GetScreenHeight() const { return 768; }
    virtual void GetMousePosition(int32_t& x, int32_t& y) const { x = y = 0; }

    // One console line (debug dumps and instance console commands).
    virtual void Print(WStringView /*line*/) {}
    virtual void SetBookmarked(const Handle_IMovie& /*handle*/, bool /*on*/) {}
    virtual void AddGlobalHandler(const Handle_IMovie& /*handle*/) {}

    // Plays a declared sound once; the empty handle when it cannot be played.
    virtual Handle_IMovie StartSound(const WString& /*soundName*/) { return Handle_IMovie{}; }

    // Particle effects (the effect library and the effect instance class). An effect object is
    // opaque to the scene: made by CreateEffectObject, handed to AttachEffectObject (which gives
    // it to the effect instance, and then the instance owns it) or else DestroyEffectObject.
    // The defaults ask the installed ISceneEffects (none: no effects, nothing attached).
    virtual bool HasEffect(const WString& effectName);
    virtual void* CreateEffectObject(const WString& effectName);
    virtual void DestroyEffectObject(void* effect);
    virtual RClass* GetEffectInstanceClass();
    // Gives the object to the effect instance and starts it (held unless play).
    virtual void AttachEffectObject(Instance_Base* instance, void* effect, bool play);

    // Movie particle emitters, by their handles; the defaults ask the installed ISceneEffects.
    virtual void UpdateEmitter(const Handle_IMovie& emitter, float seconds);
    virtual void DestroyEmitter(const Handle_IMovie& emitter);
};

// The particle services behind the host's default effect and emitter hooks, with the meaning
// of those hooks. The service factory installs engine/effects' own (the live EffectLibrary,
// Instance_Effect and the live EmitterManager) while the program starts, so the scene needs
// nothing of effects.
class ISceneEffects {
public:
    virtual ~ISceneEffects() = default;
    virtual bool HasEffect(const WString& effectName) = 0;
    virtual void* CreateEffectObject(const WString& effectName) = 0;
    virtual void DestroyEffectObject(void* effect) = 0;
    virtual RClass* GetEffectInstanceClass() = 0;
    virtual void AttachEffectObject(Instance_Base* instance, void* effect, bool play) = 0;
    virtual void UpdateEmitter(const Handle_IMovie& emitter, float seconds) = 0;
    virtual void DestroyEmitter(const Handle_IMovie& emitter) = 0;
};

// The installed effect services, or null (a program without engine/effects).
ISceneEffects* GetSceneEffects();
void SetSceneEffects(ISceneEffects* effects);

// The installed host, or null.
ISceneHost* GetSceneHost();
void SetSceneHost(ISceneHost* host);

// A host that owns its handle table: registration, a live count, a definition library of the
// caller's, console lines kept in memory. Installs itself while it lives (restoring the host
// it replaced when it goes).
class BasicSceneHost : public ISceneHost {
public:
    explicit BasicSceneHost(DefinitionLibrary* library = nullptr);
    ~BasicSceneHost() override;
    BasicSceneHost(const BasicSceneHost&) = delete;
    BasicSceneHost& operator=(const BasicSceneHost&) = delete;

    void RegisterInstance(Instance_Base* instance) override;
    void UnregisterInstance(const Handle_IMovie& handle) override;
    DefinitionLibrary* GetDefinitionLibrary() override { return m_library; }
    void SetDefinitionLibrary(DefinitionLibrary* library) { m_library = library; }
    void Print(WStringView line) override { m_lines.emplace_back(line); }
    void GetMousePosition(int32_t& x, int32_t& y) const override {
        x = m_mouseX;
        y = m_mouseY;
    }
    void SetMousePosition(int32_t x, int32_t y) {
        m_mouseX = x;
        m_mouseY = y;
    }
    void SetBookmarked(const Handle_IMovie& handle, bool on) override;

    HandleTable& GetHandleTable() { return m_table; }
    int32_t GetLiveInstanceCount() const { return m_live; }
    const std::vector<WString>& GetLines() const { return m_lines; }
    const std::vector<Handle_IMovie>& GetBookmarks() const { return m_bookmarks; }

private:
    ISceneHost* m_previous;
    DefinitionLibrary* m_library;  // not owned
    HandleTable m_table;
    int32_t m_live = 0;
    int32_t m_mouseX = 0;
    int32_t m_mouseY = 0;
    std::vector<WString> m_lines;
    std::vector<Handle_IMovie> m_bookmarks;
};

}  // namespace ZelvEngine
