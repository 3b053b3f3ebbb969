#pragma once
// Instance_Base: one node of the scene graph. It sits in its parent movie's space with a
// position, scale and rotation about a registration point, an opacity, render flags (blend
// mode and mask bits), visibility and an input flag. Everything outside its parent reaches it
// through its Handle_IMovie, which resolves while the instance is registered (from the moment
// its parent links it until it is detached).
//
// Geometry: the local matrix maps a point of the instance's own space into its parent's:
// scale about the registration point, then rotate, then translate. Matrix and bounds (four
// corners in the parent's space) are cached; a transform change marks the instance's corners
// and those of every ancestor stale.
//
// Every instance is a script object (script class "Instance_Base" and below).

#include "engine/core/EngineString.h"
#include "engine/core/HandleTable.h"
#include "engine/core/Math.h"
#include "engine/core/RClass.h"
#include "engine/render/RenderFlags.h"
#include "engine/script/LuaObject.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ZelvEngine {

class IInstanceCanvas;
class Instance_Movie;

// The base of every scene instance's native class. The class it derives from is the script
// object base: the one line to change should the script base change.
using InstanceScriptBase = LuaStrongSubclass;

class Instance_Base : public InstanceScriptBase {
    ZELV_DECLARE_RINSTANCECLASS(Instance_Base)

    // Every field at its Init default (so an instance made by a script constructor, which
    // never runs Init, is still sound); kind movie until a kind's Init says otherwise.
    Instance_Base();
    // Deletes the canvas; unregisters the handle when it is still valid.
    ~Instance_Base() override;
    Instance_Base(const Instance_Base&) = delete;
    Instance_Base& operator=(const Instance_Base&) = delete;

    // ---- script ----
    // CreateScriptTable connects a new script table of that class (null: the instance's own)
    // when there is none and the script manager has a state.
    ZELV_DECLARE_SCRIPT_CLASS(Instance_Base)

    // ---- virtual operations ----
    // Names the instance and sets every default.
    virtual void Init(const WString& name);
    // Two console lines: the path and class, then opacity, position, scale, rotation, bounds.
    virtual void DumpDebugInfo();
    virtual bool IsCullable() const { return true; }
    virtual void SetRenderFlags(uint32_t flags);
    // Images store the colour, movies pass it to their children; nothing here.
    virtual void SetColor(uint32_t /*argb*/) {}
    virtual void SetAllowFiltering(bool on);
    virtual void SetDropShadow(float dx, float dy, uint32_t argb);
    // The words of one console command, the command first.
    virtual void OnConsoleCommand(const std::vector<WString>& words);
    // Fills the four corners (own space) of what the instance shows; false when it has nothing
    // to bound (such an instance is never hit and left out of its parent's bounds). The base
    // has no content of its own: a point at its origin.
    virtual bool UpdateBounds(float corners[8]);
    // Draws the instance (base: nothing).
    virtual void Render(const Matrix3& parentWorld, float parentOpacity);
    // Marks the instance removed and unregisters its handle.
    virtual void Detach();
    // Copies the placement and appearance of another instance (not its name, kind, handles or
    // definition).
    virtual void CopyFrom(const Instance_Base& source);
    // Effects: advances by seconds; true when the effect has finished (and has told its
    // listener). Other kinds: false.
    virtual bool AdvanceEffect(float /*seconds*/) { return false; }
    // Images: the pixel test at a point of their own space (already known to be >= 0).
    virtual bool HitTestPixel(float /*x*/, float /*y*/) const { return true; }

    // ---- identity ----
    const WString& GetName() const { return m_name; }
    int32_t GetKind() const { return m_kind; }
    const Handle_IMovie& GetHandle() const { return m_handle; }
    const Handle_IMovie& GetParentHandle() const { return m_parent; }
    Instance_Movie* GetParent() const;
    bool IsRemoved() const { return m_removed; }
    const WString& GetDefinitionName() const { return m_definitionName; }
    int32_t GetDefinitionIndex() const { return m_definitionIndex; }
    void SetDefinition(const WString& name, int32_t index) {
        m_definitionName = name;
        m_definitionIndex = index;
    }
    int32_t GetTrackIndex() const { return m_trackIndex; }
    void SetTrackIndex(int32_t index) { m_trackIndex = index; }
    // The path of names from the root down, joined by ".".
    WString GetPath() const;

    // Set by the host's registration and by the parent's linking.
    void SetOwnHandle(const Handle_IMovie& handle) { m_handle = handle; }
    void SetParentHandle(const Handle_IMovie& handle) { m_parent = handle; }

    // ---- placement ----
    void SetPosition(float x, float y);
    void SetX(float x);
    void SetY(float y);
    void SetScale(float x, float y);
    void SetScaleX(float x);
    void SetScaleY(float y);
    void SetRotation(float radians);
    void SetRegistrationPoint(float x, float y);
    // Fixed local bounds in place of the computed ones (for culling and hit tests only).
    void SetClipRect(float x, float y, float width, float height);
    float GetX() const { return m_x; }
    float GetY() const { return m_y; }
    float GetScaleX() const { return m_scaleX; }
    float GetScaleY() const { return m_scaleY; }
    float GetRotation() const { return m_rotation; }
    float GetRegistrationX() const { return m_regX; }
    float GetRegistrationY() const { return m_regY; }
    bool HasClipRect() const { return m_boundsRectSet; }

    // ---- appearance ----
    void SetOpacity(float opacity);
    void SetVisible(bool on);
    void SetInputEnabled(bool on) { m_inputEnabled = on; }
    float GetOpacity() const { return m_opacity; }
    bool GetVisible() const { return m_visible; }
    bool GetInputEnabled() const { return m_inputEnabled; }
    uint32_t GetRenderFlags() const { return m_renderFlags; }
    bool GetAllowFiltering() const { return m_allowFiltering; }
    float GetDropShadowX() const { return m_shadowX; }
    float GetDropShadowY() const { return m_shadowY; }
    uint32_t GetDropShadowColor() const { return m_shadowColor; }
    // Stores the flags in this instance only (linking a child takes its parent's flags so).
    void StoreRenderFlags(uint32_t flags) { m_renderFlags = flags; }

    void ToggleMaskBase(bool on);
    void ToggleMaskIn(bool on);
    void ToggleMaskOut(bool on);
    void ToggleMaskClear(bool on);

    // ---- draw order in the parent ----
    void MoveToFront();
    void MoveToBack();
    void MoveBehind(const Handle_IMovie& sibling);
    void MoveInFrontOf(const Handle_IMovie& sibling);
    // Just in front of the sibling, when this instance is behind it now.
    void KeepInFrontOf(const Handle_IMovie& sibling);

    // ---- other ----
    // The debug canvas; made on first use when create is true and a renderer can make one.
    IInstanceCanvas* GetCanvas(bool create);
    // Removes this instance from its parent (deleted at the end of the parent's next update).
    // A timeline child is removed only while its parent is frozen. clearHandlers: a movie's
    // handlers, and those of every movie below it, are detached first (only when the removal
    // takes place). Nothing when already removed.
    void RemoveFromParent(bool clearHandlers);
    void SetIsBookmarked(bool on);
    // Plays the sound of the definition's sound-effect nugget for the event (name compared
    // without regard to case); the empty handle when there is none.
    Handle_IMovie PlaySoundEvent(WStringView eventName);

    // ---- geometry ----
    const Matrix3& GetLocalMatrix();
    // Marks the corners stale here and on every ancestor; matrixToo also the local matrix.
    void InvalidateTransform(bool matrixToo);
    // Rebuilds the corners when stale.
    void UpdateCachedBounds();
    // Corners in the parent's space, in the order (left, top), (left, bottom), (right, top),
    // (right, bottom); check HasBounds first.
    const float* GetCorners() {
        UpdateCachedBounds();
        return m_corners;
    }
    // False when the instance has nothing to bound.
    bool HasBounds() {
        UpdateCachedBounds();
        return !m_boundsEmpty;
    }
    // Global bounds: minimum x, minimum y, maximum x, maximum y (an instance without bounds:
    // its global origin).
    void GetBounds(float& minX, float& minY, float& maxX, float& maxY);
    // Bounds in the instance's own space (where its children and its local mouse position
    // are); false when it has nothing to bound.
    bool GetLocalBounds(float& minX, float& minY, float& maxX, float& maxY);
    float GetWidth();
    float GetHeight();
    // A point of this instance's space to global space, and back, in place.
    void LocalToGlobal(Vector2& point);
    void GlobalToLocal(Vector2& point);
    float LocalToGlobalX(float x);
    float LocalToGlobalY(float y);
    float GlobalToLocalX(float x);
    float GlobalToLocalY(float y);
    // The instance hit at a point of the parent's space (see the movie for what is a target).
    // childlessTargets: a childless movie may itself be the target; inputOnly: skip instances
    // whose input is off; hits (optional) collects every movie holding a hit leaf and its
    // movie ancestors up to this one.
    Handle_IMovie HitTest(const Vector2& point, bool childlessTargets, bool inputOnly,
                          std::vector<Handle_IMovie>* hits);
    // HitTest of a global point without flags or list.
    Handle_IMovie GetInstanceAt(const Vector2& globalPoint);
    // Global bounds entirely off the host's screen.
    bool IsOffScreen();

protected:
    void SetKind(int32_t kind) { m_kind = kind; }
    // The world matrix under a parent's: local matrix, then the parent's.
    Matrix3 WorldMatrix(const Matrix3& parentWorld);

    friend class Instance_Movie;

    WString m_name;
    int32_t m_kind = 0;
    Handle_IMovie m_handle;
    Handle_IMovie m_parent;
    bool m_removed = false;
    WString m_definitionName;
    int32_t m_definitionIndex = 0;
    int32_t m_trackIndex = -1;
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_rotation = 0.0f;
    float m_scaleX = 1.0f;
    float m_scaleY = 1.0f;
    float m_regX = 0.0f;
    float m_regY = 0.0f;
    Matrix3 m_localMatrix = Matrix3::Identity();
    bool m_matrixValid = false;
    float m_corners[8] = {};
    float m_boundsRect[4] = {};
    bool m_boundsRectSet = false;
    bool m_cornersValid = false;
    bool m_boundsEmpty = false;
    uint32_t m_renderFlags = RenderFlags::kAlpha;
    float m_opacity = 1.0f;
    std::unique_ptr<IInstanceCanvas> m_canvas;  // owned
    float m_shadowX = 0.0f;
    float m_shadowY = 0.0f;
    uint32_t m_shadowColor = 0xFF000000u;
    bool m_allowFiltering = true;
    bool m_visible = true;
    bool m_inputEnabled = true;
    bool m_hitMark = false;

private:
    void ResetDefaults();
    void MoveBeside(const Handle_IMovie& sibling, bool inFront);
};

}  // namespace ZelvEngine
