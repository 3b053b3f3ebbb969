#pragma once
// The start-up record that the program entry hands to the engine, and the game's contract with it.

#include "engine/core/EngineString.h"

#include <cstdint>
#include <vector>

namespace ZelvEngine {

class RInstanceClass;

// Start-up record; the engine keeps a copy for its whole life.
struct SZelvGameInitParams {
    WString title;                 // caption and name of the game; may be a string-table reference
    int32_t iconId = 0;            // icon resource id, 0 = none; only the low 16 bits count
    WString secondText;            // kept, never read
    void* instance = nullptr;      // the program's module
    void* parentWindow = nullptr;  // an existing window to attach to; not supported here, must be null
    int32_t clientWidth = 0;       // client size of the window and size of the interface, pixels
    int32_t clientHeight = 0;
    uint32_t backgroundColor = 0;         // byte 0 red, byte 1 green, byte 2 blue
    bool fullscreenAllowed = true;        // false forces a windowed start
    RInstanceClass* rootClass = nullptr;  // class of the interface root movie; null = its default
    WString startFolder;                  // made current at start; empty = the program's folder
};

// The game's side. The engine calls the first eight operations; the last four never.
class IZelvGame {
public:
    // After the splash screens; false makes start-up fail.
    virtual bool Init() = 0;
    // After every engine service exists, before the splash screens; the result is ignored.
    virtual bool LoadData() = 0;
    // The window was asked to close; only true lets it close.
    virtual bool OnCloseRequest() = 0;
    // The application became active again / lost activation. Strictly alternate.
    virtual void Resume() = 0;
    virtual void Pause() = 0;
    // Appends name/value pairs to the settings report.
    virtual void AddReportPairs(std::vector<WString>& /*names*/, std::vector<WString>& /*values*/) {}
    // Once, after the loop, before the engine tears itself down.
    virtual void OnClose() = 0;
    // Once per fixed step of 1/60 s while the game runs.
    virtual void Update() = 0;

    // Never called by the engine.
    virtual void Reserved1(bool& out) { out = false; }
    virtual bool Reserved2() { return true; }
    virtual void Reserved3() {}
    virtual void Reserved4() {}

    virtual ~IZelvGame() = default;
};

}  // namespace ZelvEngine
