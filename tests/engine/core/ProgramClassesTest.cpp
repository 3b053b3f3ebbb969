// This program links the whole engine and the game, as the program does: the classes each
// module registers from its static initialisers survive the link.

#include "engine/core/RClass.h"
#include "support/RegistryCheck.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgramClasses, EveryModuleRegistersItsClassesAndEachIsCreatedByName) {
    using ZelvEngine::RClassRegistry;
    for (const char* name : {"Instance_Movie", "RMaterialNugget", "Instance_Text", "Instance_Effect",
                             "RPfxGravityAction", "Screen", "TextField"})
        EXPECT_NE(RClassRegistry::Find(name), nullptr) << name;
    ZelvTest::CheckEveryRegisteredClass();
}

}  // namespace
