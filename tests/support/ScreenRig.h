#pragma once
// The set-up the interface tests share: a user interface without an engine manager at the
// game's size, the screen manager over it and the game's fixed step (the scene, then the
// screens). Each test keeps its own content, tables and services; Stop (or the rig's end)
// closes the screens before the interface goes. Interface may be a test's own kind of
// UserInterface made from the same arguments.

#include "engine/ui/Screen.h"
#include "engine/ui/UserInterface.h"

#include <cstdint>
#include <memory>

namespace ZelvTest {

template <class Interface = ZelvEngine::UserInterface>
class BasicScreenRig {
public:
    BasicScreenRig() = default;
    ~BasicScreenRig() { Stop(); }
    BasicScreenRig(const BasicScreenRig&) = delete;
    BasicScreenRig& operator=(const BasicScreenRig&) = delete;

    // The interface with its root at width x height; false when it cannot start.
    bool Start(int32_t width = 1024, int32_t height = 768) {
        if (!ui.Init()) return false;
        ui.SetSize(width, height);
        return true;
    }
    // The screen manager, and one pass of the scene so that its layer is live.
    void OpenScreens() {
        screens = std::make_unique<ZelvEngine::_ScreenMgr>(ui);
        ui.UpdateRoot();
    }
    void Step(int count = 1) {
        for (int i = 0; i < count; ++i) {
            ui.UpdateRoot();
            if (screens) screens->Update();
        }
    }
    void Stop() { screens.reset(); }

    Interface ui{nullptr, nullptr};
    std::unique_ptr<ZelvEngine::_ScreenMgr> screens;
};

using ScreenRig = BasicScreenRig<>;

}  // namespace ZelvTest
