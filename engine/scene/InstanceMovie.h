#pragma once
// Instance_Movie: the container node of the scene graph and the base of every interface class.
// It owns named children (names unique among siblings), keeps them in a draw order, creates
// them from library definitions or classes, plays the timeline of its movie definition, and
// reports its life and timeline to one IInstanceEventHandler through a queue of events that is
// delivered once per update step.
//
// Removal never deletes at once: a removed child leaves the lists and stops resolving through
// its handle at once, and is deleted at the end of its former parent's next update step, so
// code still running inside it (a handler, a script) finishes safely.

#include "engine/scene/Instance.h"

#include <deque>
#include <optional>

namespace ZelvEngine {

class Definition_Movie;
class Instance_Movie;

// A movie's events. Every operation takes the movie's own handle; all but IsEatingMouse do
// nothing by default. The movie never deletes its handler: whoever owns one detaches it
// (SetEventHandler(null) or ClearEventHandlers) before deleting it. A handler may create or
// remove instances, its movie included, in any call.
class IInstanceEventHandler {
public:
    virtual ~IInstanceEventHandler() = default;
    // The movie's eats-mouse flag (false when the handle does not resolve).
    virtual bool IsEatingMouse(const Handle_IMovie& movie);
    virtual void OnFrameChanged(const Handle_IMovie& /*movie*/) {}
    // clang-format off
    virtual void OnChar(const Handle_IMovie& /*movie*/, char16_t /*ch*/) {}
    virtual void OnKeyDown(const Handle_IMovie& /*movie*/, uint32_t /*key*/) {}
    virtual void OnKeyUp(const Handle_IMovie& /*movie*/, uint32_t /*key*/) {}
    virtual void OnLabel(const Handle_IMovie& /*movie*/, const WString& /*label*/) {}
    virtual void OnStart(const Handle_IMovie& /*movie*/) {}
    // button: 0 left, 1 right, 2 middle.
    virtual void OnMouseDown(const Handle_IMovie& /*movie*/, int32_t /*button*/) {}
    virtual void OnMouseEnter(const Handle_IMovie& /*movie*/) {}
    virtual void OnMouseLeave(const Handle_IMovie& /*movie*/) {}
    virtual void OnMouseUp(const Handle_IMovie& /*movie*/, int32_t /*button*/) {}
    virtual void OnMouseUpOutside(const Handle_IMovie& /*movie*/, int32_t /*button*/) {}
    // clang-format on
    virtual void OnMouseOver(const Handle_IMovie& /*movie*/) {}
    virtual void OnUpdate(const Handle_IMovie& /*movie*/) {}
    virtual void OnTimelineStop(const Handle_IMovie& /*movie*/) {}
    // At once, when the movie is detached; its last call.
    virtual void OnRemoved(const Handle_IMovie& /*movie*/) {}
    // At once, when the movie is linked into its parent.
    virtual void OnCreate(const Handle_IMovie& /*movie*/) {}
};

class Instance_Movie : public Instance_Base {
    ZELV_DECLARE_RINSTANCECLASS(Instance_Movie)

    // Kinds of queued events.
    enum EventKind : int32_t {
        kEventStart = 2,
        kEventLabel = 4,
        kEventFrameChanged = 5,
        kEventUpdate = 6,
        kEventTimelineStop = 7,
    };
    // Nested jumps one frame entry may make before a jump counts as a stop (content whose
    // frames jump to each other).
    static constexpr int32_t kMaxJumpDepth = 16;
    // Frames one update step may enter; the rest of a larger step is dropped.
    static constexpr int32_t kMaxFramesPerStep = 1024;

    Instance_Movie();
    // Deletes every child and pending child, destroys the particle emitters; the handler is
    // not touched.
    ~Instance_Movie() override;

    // ---- script ----
    ZELV_DECLARE_SCRIPT_CLASS(Instance_Movie)

    // ---- Instance_Base overrides ----
    // A movie named "root" also becomes the script global "root".
    void Init(const WString& name) override;
    void DumpDebugInfo() override;
    bool IsCullable() const override;
    void SetRenderFlags(uint32_t flags) override;
    void SetColor(uint32_t argb) override;
    void SetAllowFiltering(bool on) override;
    void SetDropShadow(float dx, float dy, uint32_t argb) override;
    void OnConsoleCommand(const std::vector<WString>& words) override;
    bool UpdateBounds(float corners[8]) override;
    void Render(const Matrix3& parentWorld, float parentOpacity) override;
    // OnRemoved, then every child's Detach, then the base's.
    void Detach() override;
    void CopyFrom(const Instance_Base& source) override;
    virtual void SetPlayingRecursive(bool on);

    // ---- creation (each returns the new child's handle, or the empty handle) ----
    // The common path: definition (empty: none, the class or the default class is made), the
    // child's name (unique among the children), start (enter the first frame of a new movie),
    // class (null: the definition's or the default). created receives the object.
    Handle_IMovie CreateChild(const WString& definition, const WString& name, bool start, RClass* cls,
                              Instance_Base** created = nullptr);
    Handle_IMovie CreateInstance(const WString& definition, const WString& name, RClass* cls = nullptr);
    // The class named (kept only when it is an instance class), then CreateInstance.
    Handle_IMovie CreateInstanceCustom(const WString& definition, const WString& name,
                                       std::string_view className);
    Handle_IMovie CreateEmptyInstance(const WString& name, RClass* cls = nullptr);
    Handle_IMovie CreateEmptyInstanceOfClass(const WString& name, std::string_view className);
    // A copy of a live instance (with a movie's timeline frame and children); refused when
    // this movie lies inside the source's subtree.
    Handle_IMovie CreateCloneInstance(const Handle_IMovie& source, const WString& name);
    // A particle effect child; an empty name becomes the effect's name and a process-wide count.
    // play false: the effect starts paused.
    Handle_IMovie CreateEffect(const WString& effect, const WString& name, float x, float y,
                               bool play = true);

    // ---- children ----
    bool HasChild(WStringView name) const;
    Instance_Base* FindChild(WStringView name) const;
    // The descendant named by names joined by "." from position start.
    Handle_IMovie FindChildByPath(WStringView path, size_t start = 0) const;
    void GetChildHandles(std::vector<Handle_IMovie>& out, bool inDrawOrder) const;
    const std::vector<Instance_Base*>& GetChildren() const { return m_children; }
    const std::vector<Instance_Base*>& GetDrawList() const { return m_drawList; }
    // The child stays last in the draw list while it lives: children added or moved to the
    // front later go behind it. An empty handle (or one of another movie) holds nothing.
    void KeepChildInFront(const Handle_IMovie& child);
    size_t GetPendingDeletionCount() const { return m_pending.size(); }
    // Removes the child of that name (a timeline child only while this movie is frozen).
    void RemoveChild(WStringView name);
    // Detaches a child of this movie that is not removed yet: out of both lists, pending
    // deletion. False (nothing done) for anything else.
    bool DetachChild(Instance_Base* child);
    // The parent removes this movie by name.
    void DeleteSelf();
    void EnableInputWithChildren(bool on);
    void AddAsGlobalHandler();
    // Draw-order moves of Instance_Base.
    void MoveInDrawList(Instance_Base* child, size_t position);
    size_t DrawIndexOf(const Instance_Base* child) const;

    // ---- events ----
    void SetEventHandler(IInstanceEventHandler* handler);
    IInstanceEventHandler* GetEventHandler() const { return m_handler; }
    void ClearEventHandlers();
    // Queues when there is a handler (true); a start without one marks the start pending.
    bool QueueEvent(int32_t kind, const WString* label = nullptr);
    void DeliverEvents();
    size_t GetQueuedEventCount() const { return m_queue.size(); }

    // ---- effects and particles ----
    void AttachEmitter(const Handle_IMovie& emitter) { m_emitters.push_back(emitter); }
    const std::vector<Handle_IMovie>& GetEmitters() const { return m_emitters; }
    void DeleteAllParticles();
    void RemoveEffectsRecursive();

    // ---- timeline ----
    // One update step of 1/60 s of this movie and its subtree.
    void Update();
    void SetFrame(uint32_t frame);
    void EnterFrame();
    bool CreateTrackInstances();
    uint32_t GetNumFrames() const;
    uint32_t GetFrame() const { return m_frame; }
    int32_t GetLastEnteredFrame() const { return m_lastFrame; }
    WString GetFrameLabel(uint32_t frame) const;
    WString GetCurrentLabel() const;
    bool FindLabelFrame(WStringView label, uint32_t& frame) const;
    int64_t FindFrameFromLabel(WStringView label) const;
    bool SetFrameFromLabel(WStringView label);
    void SetPlaying(bool on) { m_playing = on; }
    bool GetPlaying() const { return m_playing; }
    void SetPaused(bool on) { m_paused = on; }
    bool GetPaused() const { return m_paused; }
    void SetReverse(bool on) { m_reverse = on; }
    bool GetReverse() const { return m_reverse; }
    void SetFrozen(bool on) { m_frozen = on; }
    bool GetFrozen() const { return m_frozen; }
    // While set, Update does nothing: no script update, no timeline step, no children.
    void SetUpdateSuspended(bool on) { m_updateSuspended = on; }
    bool GetUpdateSuspended() const { return m_updateSuspended; }
    // Ignored for infinities and NaN, which would make a step enter frames without end.
    void SetFrameMultiplier(float multiplier);
    float GetFrameMultiplier() const { return m_multiplier; }
    float GetAccumulator() const { return m_accumulator; }
    void SetOnUpdateEnabled(bool on) { m_onUpdateEnabled = on; }
    bool GetOnUpdateEnabled() const { return m_onUpdateEnabled; }
    void SetEatingMouse(bool on) { m_eatsMouse = on; }
    bool GetEatingMouse() const { return m_eatsMouse; }
    // Free text of the timeline track that made this movie, for the game.
    void SetUserData(const WString& text) { m_userData = text; }
    const WString& GetUserData() const { return m_userData; }
    void SetPausedRecursive(bool on);
    void SetReverseRecursive(bool on);

    // The host's mouse position in this movie's space.
    Vector2 GetLocalMousePosition();
    // The movie's definition (by name and index), or null.
    const Definition_Movie* GetDefinition() const;

    // Calls the script method name(self) when the table has one.
    bool CallScript(const char* name);

private:
    struct QueuedEvent {
        int32_t kind;
        std::optional<WString> label;
    };

    // Links a new child: parent handle, flags, registration.
    void LinkChild(Instance_Base* child);
    // Appends a linked child to both lists (on top) and marks the bounds stale.
    void AddToLists(Instance_Base* child);
    // Puts the child kept in front back at the end of the draw list.
    void HoldFrontChild();
    Handle_IMovie CloneChild(const Instance_Base& source, const WString& name);
    bool IsInSubtreeOf(const Instance_Base& ancestor) const;
    void DeletePending();
    void EnterFrameAt(int32_t jumpDepth);

    std::vector<Instance_Base*> m_children;  // owned, creation order
    std::vector<Instance_Base*> m_pending;   // owned, detached
    std::vector<Instance_Base*> m_drawList;  // the children, drawn first to last
    Handle_IMovie m_frontChild;              // kept last in m_drawList while it lives
    std::vector<Instance_Base*> m_scratch;   // children snapshot of the outermost update
    int32_t m_lastFrame = -1;
    uint32_t m_frame = 0;
    float m_accumulator = 0.0f;
    float m_multiplier = 1.0f;
    bool m_playing = false;
    bool m_paused = false;
    bool m_reverse = false;
    bool m_frozen = false;
    bool m_updateSuspended = false;
    IInstanceEventHandler* m_handler = nullptr;  // not owned
    std::deque<QueuedEvent> m_queue;
    bool m_startPending = false;
    bool m_onUpdateEnabled = false;
    std::vector<Handle_IMovie> m_emitters;
    bool m_eatsMouse = false;
    WString m_userData;
    int32_t m_updateDepth = 0;  // nested Update calls of this movie
    bool m_jumpCut = false;     // a jump of the current frame entry was cut off
};

// The instance when it is a movie (by its kind), else null.
Instance_Movie* AsMovie(Instance_Base* instance);

}  // namespace ZelvEngine
