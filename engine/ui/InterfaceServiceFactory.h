#pragma once
// The engine's service factory for the interface: the real UserInterface and _ScreenMgr. The
// program hands one to the engine manager; a factory that also makes other services derives
// from it.

#include "engine/core/EngineServices.h"

namespace ZelvEngine {

class InterfaceServiceFactory : public EngineServiceFactory {
public:
    // A UserInterface over the engine manager with the record's root class (initialised by the
    // engine manager).
    std::unique_ptr<IEngineUserInterface> CreateUserInterface(EngineManager& engine,
                                                              RInstanceClass* rootClass) override;
    // A _ScreenMgr over the live interface; null when there is none.
    std::unique_ptr<IEngineScreenManager> CreateScreenManager(EngineManager& engine) override;
};

}  // namespace ZelvEngine
