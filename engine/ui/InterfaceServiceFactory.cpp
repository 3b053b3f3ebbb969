#include "engine/ui/InterfaceServiceFactory.h"

#include "engine/ui/Screen.h"
#include "engine/ui/UserInterface.h"

namespace ZelvEngine {

std::unique_ptr<IEngineUserInterface> InterfaceServiceFactory::CreateUserInterface(EngineManager& engine,
                                                                                   RInstanceClass* rootClass) {
    return std::make_unique<UserInterface>(&engine, rootClass);
}

std::unique_ptr<IEngineScreenManager> InterfaceServiceFactory::CreateScreenManager(EngineManager& engine) {
    (void)engine;
    UserInterface* ui = UserInterface::Instance();
    if (!ui || !ui->GetRoot()) return nullptr;
    return std::make_unique<_ScreenMgr>(*ui);
}

}  // namespace ZelvEngine
