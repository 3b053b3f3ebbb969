#pragma once
// The standard actions on scene instances: showing and deleting an instance, waiting for a
// particle effect or a movie's animation to end, and waiting for a mouse event on a movie.
// Instances are reached through weak handles and tested before every use. Each is made by its
// Create factory, which returns it held.

#include "engine/core/HandleTable.h"
#include "engine/scene/InstanceMovie.h"
#include "framework/Delegate.h"
#include "game/core/StandardActions.h"

// Sets an instance's visibility when it starts (the factory shows it); then it has finished.
class CSetVisibleAction : public CActionBase {
public:
    static QZ::THolder<CSetVisibleAction> Create(ZelvEngine::Handle_IMovie instance, bool visible = true);
    void Start() override;

private:
    CSetVisibleAction(ZelvEngine::Handle_IMovie instance, bool visible)
        : m_instance(instance), m_visible(visible) {}

    ZelvEngine::Handle_IMovie m_instance;
    bool m_visible;
};

// Removes an instance from its parent when it starts (when it still exists); then it has
// finished.
class CDeleteAnimAction : public CActionBase {
public:
    static QZ::THolder<CDeleteAnimAction> Create(ZelvEngine::Handle_IMovie instance);
    void Start() override;

private:
    explicit CDeleteAnimAction(ZelvEngine::Handle_IMovie instance) : m_instance(instance) {}

    ZelvEngine::Handle_IMovie m_instance;
};

// Creates a particle effect in a parent movie when it starts and waits until the effect is
// gone. With an empty effect name it waits on the parent itself.
class CEffectWaitAction : public CInstanceExistsWaitAction {
public:
    static QZ::THolder<CEffectWaitAction> Create(ZelvEngine::Handle_IMovie parent, ZelvEngine::WString effect,
                                                 float x, float y,
                                                 QZ::THolder<QZ::IHandleDelegate> parentSource = {});
    void Start() override;

private:
    CEffectWaitAction(ZelvEngine::Handle_IMovie parent, ZelvEngine::WString effect, float x, float y)
        : CInstanceExistsWaitAction(parent), m_effect(std::move(effect)), m_x(x), m_y(y) {}

    ZelvEngine::WString m_effect;
    float m_x, m_y;
};

// Shows a movie, sends it to a label (frame 0 for an empty label), plays it and waits until
// its timeline stops or the movie is gone; optionally steps the movie itself and removes it at
// the end.
class CAnimationWaitAction : public CActionBase {
public:
    static QZ::THolder<CAnimationWaitAction> Create(ZelvEngine::Handle_IMovie movie,
                                                    ZelvEngine::WString label, bool removeAtEnd = false,
                                                    bool updateItself = false,
                                                    QZ::THolder<QZ::IHandleDelegate> source = {});
    void Start() override;
    void Update(float elapsed) override;
    void Stop() override;

    QZ::CHandleEvent& GetHandleSource() { return m_source; }

private:
    CAnimationWaitAction(ZelvEngine::Handle_IMovie movie, ZelvEngine::WString label, bool removeAtEnd,
                         bool updateItself)
        : m_movie(movie), m_label(std::move(label)), m_removeAtEnd(removeAtEnd),
          m_updateItself(updateItself) {}
    ZelvEngine::Instance_Movie* Movie() const;

    ZelvEngine::Handle_IMovie m_movie;
    ZelvEngine::WString m_label;
    bool m_removeAtEnd;
    bool m_updateItself;
    QZ::CHandleEvent m_source;
};

// Waits for one mouse event on a movie. While it runs it is the movie's event handler and
// passes the movie's frame, start, mouse and timeline-stop events on to the handler it
// replaced; at Stop the movie gets that handler back.
class CWaitMouseAction : public CActionBase, public ZelvEngine::IInstanceEventHandler {
public:
    enum MouseEvent : int32_t { kMouseDown = 0, kMouseUp = 1, kMouseEnter = 2, kMouseLeave = 3 };

    static QZ::THolder<CWaitMouseAction> Create(ZelvEngine::Handle_IMovie movie, int32_t event = kMouseDown);
    // Gives the movie its handler back if it still has this one.
    ~CWaitMouseAction() override;

    void Start() override;
    void Stop() override;

    void OnFrameChanged(const ZelvEngine::Handle_IMovie& movie) override;
    void OnStart(const ZelvEngine::Handle_IMovie& movie) override;
    void OnMouseDown(const ZelvEngine::Handle_IMovie& movie, int32_t button) override;
    void OnMouseEnter(const ZelvEngine::Handle_IMovie& movie) override;
    void OnMouseLeave(const ZelvEngine::Handle_IMovie& movie) override;
    void OnMouseUp(const ZelvEngine::Handle_IMovie& movie, int32_t button) override;
    void OnMouseUpOutside(const ZelvEngine::Handle_IMovie& movie, int32_t button) override;
    void OnTimelineStop(const ZelvEngine::Handle_IMovie& movie) override;

private:
    CWaitMouseAction(ZelvEngine::Handle_IMovie movie, int32_t event) : m_movie(movie), m_event(event) {}
    ZelvEngine::Instance_Movie* Movie() const;
    void Restore();
    void Seen(int32_t event) {
        if (event == m_event) SetFinished(true);
    }

    ZelvEngine::Handle_IMovie m_movie;
    int32_t m_event;
    ZelvEngine::IInstanceEventHandler* m_previous = nullptr;  // not owned
    bool m_installed = false;
};
