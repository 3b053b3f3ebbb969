// Every game class the engine creates by name: registered with its parent and short name,
// created by name, and bound to a script class of its own name under its parent's.
// Add a row for each class as it lands.

#include "engine/core/RClass.h"
#include "engine/script/LuaMgr2.h"

#include <gtest/gtest.h>

#include <string>

extern "C" {
#include <lua.h>
}

using namespace ZelvEngine;

namespace {

struct Row {
    // Serves as the lookup key in the C++ registry and as the field of the Lua registry that holds
    // the script class, so one spelling has to work for both.
    const char* name;
    // The direct parent, not just an ancestor: CBack1 names CAlphaWildlife, although
    // Instance_Movie is further up its chain.
    const char* parent;
    const char16_t* shortName;  // null: the class name
};

// A row's class must descend from Instance_Movie, because the script test looks for that entry
// among its parents. Display names may repeat: MapMenuScreen shows as IngameMenuScreen, which is
// also a class with a row of its own.
const Row kClasses[] = {
    {"FadeChanger", "Instance_Movie", nullptr},
    {"CButtonControl", "Button", nullptr},
    {"CSliderControl", "Slider", nullptr},
    {"CVSliderControl", "VSlider", nullptr},
    {"CToolTip", "Instance_Movie", nullptr},
    {"CListBoxControl", "Component", nullptr},
    {"CListBoxItem", "Component", nullptr},
    {"CFGParticle", "Instance_Movie", nullptr},
    {"CFGMovie", "Instance_Movie", nullptr},
    {"CMovieParticle", "Instance_Movie", nullptr},
    {"CDeformGrid", "Instance_Movie", nullptr},
    {"CDeformLoft", "Instance_Movie", nullptr},
    {"CAlphaWildlife", "Instance_Movie", nullptr},
    {"CBack1", "CAlphaWildlife", nullptr},
    {"CBack2", "CAlphaWildlife", nullptr},
    {"CBack3", "CAlphaWildlife", nullptr},
    {"CBack4", "CAlphaWildlife", nullptr},
    {"CBack5", "CAlphaWildlife", nullptr},
    {"CBack6", "CAlphaWildlife", nullptr},
    {"CLocationBorder", "Instance_Movie", nullptr},
    {"DialogScreen", "Screen", nullptr},
    {"FinalScreen", "Screen", nullptr},
    {"JournalScreen", "Screen", nullptr},
    {"CPageEffect", "Instance_Movie", nullptr},
    {"NewAnimalScreen", "Screen", nullptr},
    {"AnimalDescriptionScreen", "Screen", nullptr},
    {"AnimalAlreadyScreen", "AnimalDescriptionScreen", nullptr},
    {"WildlifeScreen", "Screen", nullptr},
    {"CUpgradeButton", "CButtonControl", nullptr},
    {"CSuccessionUnitButton", "CButtonControl", nullptr},
    {"CSuccessionUpgrades", "Instance_Movie", nullptr},
    {"CUpgradeHint", "Instance_Movie", nullptr},
    {"ComicsScreen", "Screen", nullptr},
    {"IslandScreen", "Screen", nullptr},
    {"GameScreen", "Screen", nullptr},
    {"LevelStatisticsScreen", "Screen", nullptr},
    {"LevelLostScreen", "Screen", u"LevelStatisticsScreen"},
    {"ConfirmDialogScreen", "Screen", nullptr},
    {"ChangePlayerScreen", "Screen", nullptr},
    {"NewPlayerScreen", "Screen", nullptr},
    {"HelpScreen", "Screen", nullptr},
    {"OptionsScreen", "Screen", nullptr},
    {"MapMenuScreen", "OptionsScreen", u"IngameMenuScreen"},
    {"CreditsScreen", "Screen", nullptr},
    {"MainMenuScreen", "Screen", nullptr},
    {"IngameMenuScreen", "OptionsScreen", nullptr},
};

TEST(ReflectedGameClasses, RegisteredWithParentAndShortNameAndCreatedByName) {
    for (const Row& row : kClasses) {
        SCOPED_TRACE(row.name);
        RClass* found = RClassRegistry::Find(std::string_view(row.name));
        auto* record = instance_cast<RInstanceClass>(found);
        // ASSERT leaves the whole test, so the rows after a missing class go unchecked, while a
        // failed EXPECT lets the loop go on.
        ASSERT_NE(record, nullptr);
        ASSERT_NE(record->GetParent(), nullptr);
        EXPECT_STREQ(record->GetParent()->GetName(), row.parent);
        // The null test comes first so that no WString is built from a null pointer. FadeChanger
        // expects its own name widened, LevelLostScreen expects LevelStatisticsScreen.
        EXPECT_EQ(record->GetDisplayName(), row.shortName ? WString(row.shortName) : NarrowToWide(row.name));
        EXPECT_NE(record->GetScriptRegistration(), nullptr);

        RObject* object = record->Create();
        ASSERT_NE(object, nullptr);
        // Catches a factory that makes the wrong type: if CBack1's built a plain CAlphaWildlife,
        // the object would report the parent's record.
        EXPECT_EQ(object->GetClass(), record);
        RObject::Destroy(object);
    }
}

TEST(ReflectedGameClasses, ScriptClassesInheritTheirParents) {
    LuaMgr2 mgr;
    ASSERT_TRUE(mgr.Init());
    lua_State* L = mgr.GetState();
    for (const Row& row : kClasses) {
        SCOPED_TRACE(row.name);
        // Own parent and the whole chain up to the movie class; a constructor that makes an
        // object of the class itself.
        const std::string check = std::string("local r = debug.getregistry()\n") + "local c = r." + row.name +
                                  "\nok = c ~= nil and c.__parents." + row.parent + " == r." + row.parent +
                                  " and c.__parents.Instance_Movie == r.Instance_Movie" +
                                  " and c.__constructor ~= nil and getmetatable(Make('" + row.name +
                                  "')()) == c\n";
        // Success here means only that the chunk ran; the verdict is in the global ok. For a class
        // absent from the registry, the first test ends the "and" chain, so ok becomes false
        // without indexing nil.
        ASSERT_TRUE(mgr.DoString(NarrowToWide(check)));
        // The global outlives each chunk, but a stale value is not read, since a failed run has
        // already left the test.
        lua_getglobal(L, "ok");
        EXPECT_TRUE(lua_toboolean(L, -1));
        // Takes off the value pushed by lua_getglobal, so the stack does not grow from row to row.
        lua_pop(L, 1);
    }
}

}  // namespace
