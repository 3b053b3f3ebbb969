#pragma once
// What the scene needs of its owner (the user interface) and of the services behind it: the
// handle table every live instance is registered in, the definition library, the default
// instance class, the screen size and mouse, the console, bookmarks and global handlers, sounds,
// particle effects and emitters. The interface implements ISceneHost and installs itself with
// SetSceneHost; BasicSceneHost is a self-contained host for tools, benchmarks and tests.
//
// IInstanceRenderer and IInstanceCanvas are the drawing seams: the renderer installs one with
// SetInstanceRenderer. Without one, nothing is drawn and no canvas can be made.
//
// Main thread only. Neither installer takes ownership.

#include "engine/core/EngineString.h"
#include "engine/core/HandleTable.h"
#include "engine/core/Math.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ZelvEngine {

class DefinitionLibrary;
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
    virtual void Print(WStringView line) { (void)line; }
    virtual void SetBookmarked(const Handle_IMovie& handle, bool on) { (void)handle; (void)on; }
    virtual void AddGlobalHandler(const Handle_IMovie& handle) { (void)handle; }

    // Plays a declared sound once; the empty handle when it cannot be played.
    virtual Handle_IMovie StartSound(const WString& soundName) {
        (void)soundName;
        return Handle_IMovie{};
    }

    // Particle effects (the effect library and the effect instance class). An effect object is
    // opaque to the scene: made by CreateEffectObject, handed to AttachEffectObject (which gives
    // it to the effect instance, and then the instance owns it) or else DestroyEffectObject.
    virtual bool HasEffect(const WString& effectName) { (void)effectName; return false; }
    virtual void* CreateEffectObject(const WString& effectName) { (void)effectName; return nullptr; }
    virtual void DestroyEffectObject(void* effect) { (void)effect; }
    virtual RClass* GetEffectInstanceClass() { return nullptr; }
    // Gives the object to the effect instance and starts it (paused unless play).
    virtual void AttachEffectObject(Instance_Base* instance, void* effect, bool play) {
        (void)instance;
        DestroyEffectObject(effect);
        (void)play;
    }

    // Movie particle emitters, by their handles.
    virtual void UpdateEmitter(const Handle_IMovie& emitter, float seconds) { (void)emitter; (void)seconds; }
    virtual void DestroyEmitter(const Handle_IMovie& emitter) { (void)emitter; }
};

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
    void GetMousePosition(int32_t& x, int32_t& y) const override { x = m_mouseX; y = m_mouseY; }
    void SetMousePosition(int32_t x, int32_t y) { m_mouseX = x; m_mouseY = y; }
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

// An instance's debug drawing surface; coordinates in the instance's own space, colours
// 0xAARRGGBB. Pass 0 is drawn before the instance's children, pass 1 after them.
class IInstanceCanvas {
public:
    virtual ~IInstanceCanvas() = default;
    virtual void Clear() = 0;
    // True when neither pass has drawings.
    virtual bool IsClear() const = 0;
    virtual bool HasDrawings(uint32_t pass) const = 0;
    virtual void SetClearOnRender(bool on) = 0;
    virtual bool GetClearOnRender() const = 0;
    virtual void SetVisible(bool on) = 0;
    virtual bool GetVisible() const = 0;
    virtual void SetRenderPass(uint32_t pass) = 0;
    virtual void DrawLine(float x1, float y1, float x2, float y2, uint32_t color) = 0;
    virtual void DrawTriangle(float x1, float y1, float x2, float y2, float x3, float y3,
                              uint32_t color, bool filled) = 0;
    virtual void DrawRect(float x1, float y1, float x2, float y2, uint32_t color, bool filled) = 0;
    // Nothing for fewer than 3 segments.
    virtual void DrawCircle(float x, float y, float radius, uint32_t color, int32_t segments,
                            bool filled) = 0;
    // One line of literal text in the debug font of that pixel size (0..127).
    virtual void DrawTextLine(float x, float y, int32_t fontSize, uint32_t color,
                              const WString& text) = 0;
};

class IInstanceRenderer {
public:
    virtual ~IInstanceRenderer() = default;
    // A new canvas, or null when there is no device.
    virtual std::unique_ptr<IInstanceCanvas> CreateCanvas() = 0;
    // Sends what the sprite batch holds to the device (before anything drawn directly).
    virtual void FlushSprites() = 0;
    // Draws one pass of a canvas with the world matrix of its instance.
    virtual void DrawCanvas(IInstanceCanvas& canvas, const Matrix3& world, uint32_t pass) = 0;
    // Draws a movie particle emitter; false when its handle no longer resolves.
    virtual bool DrawEmitter(const Handle_IMovie& emitter, const Matrix3& world, float opacity) = 0;
    // One image quad: matrix maps the unit square centred on the origin onto the screen, uvRect
    // is left, top, right, bottom; textureId a texture resource, colour 0xAARRGGBB, flags the
    // render flags. pixelSnap puts texel centres on pixel centres.
    virtual void DrawImage(const Matrix3& matrix, const float uvRect[4], int32_t textureId, uint32_t color,
                           uint32_t flags, bool smooth, bool pixelSnap) {
        (void)matrix, (void)uvRect, (void)textureId, (void)color, (void)flags, (void)smooth, (void)pixelSnap;
    }
};

IInstanceRenderer* GetInstanceRenderer();
void SetInstanceRenderer(IInstanceRenderer* renderer);

}  // namespace ZelvEngine
