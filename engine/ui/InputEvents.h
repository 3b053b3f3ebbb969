#pragma once
// The input records of one dispatch and the listeners that see every one of them before the
// scene does. Records live on the dispatcher's stack for the length of one dispatch.

#include <cstdint>

namespace ZelvEngine {

enum EventType : int32_t {
    kEventMouseDown = 0,
    kEventMouseUp = 1,
    kEventKeyDown = 2,
    kEventKeyUp = 3,
};

struct Event_Base {
    explicit Event_Base(int32_t t) : type(t) {}
    virtual ~Event_Base() = default;
    int32_t type;  // EventType
};

struct Event_Mouse : Event_Base {
    explicit Event_Mouse(int32_t t) : Event_Base(t) {}
    // Button-down state after this event's change.
    bool left = false;
    bool right = false;
    bool middle = false;
    int32_t x = 0;  // client position
    int32_t y = 0;
    bool ctrl = false;
    bool shift = false;
    int32_t button = 0;  // 0 left, 1 right, 2 middle
};

struct Event_Key : Event_Base {
    explicit Event_Key(int32_t t) : Event_Base(t) {}
    uint16_t key = 0;  // virtual-key code
};

// Sees every mouse-button and key event of the interface before the scene. A listener may add
// or remove listeners (itself included) from OnEvent.
class IEventListener {
public:
    virtual void OnEvent(const Event_Base* event) = 0;
    virtual ~IEventListener() = default;
};

}  // namespace ZelvEngine
