// Objects that scripts make with constructors, on the engine manager with the real interface
// and script manager (renderer and platform faked), up to the engine's end.

#include "StartupHelpers.h"

#include "engine/files/XmlNode.h"
#include "engine/scene/Definition.h"
#include "engine/script/LuaMgr2.h"
#include "engine/ui/InterfaceServiceFactory.h"
#include "engine/ui/UserInterface.h"

#include <gtest/gtest.h>

using namespace ZelvEngine;
using namespace startup;

namespace {

bool GlobalTrue(lua_State* L, const char* name) {
    lua_getglobal(L, name);
    const bool value = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return value;
}

// A movie made by a script holds children of the scene's handle table; it goes before the
// scene does, so its children unregister from a table that is still there (ASan watches).
TEST(EngineScriptObjects, ScriptMadeMoviesWithChildrenGoCleanlyAtTheEnd) {
    ContentFolder content;
    StartedEngine rig(EngineRig::kRender);
    ASSERT_TRUE(rig.Start());
    std::unique_ptr<EngineManager>& engine = rig.engine;
    UserInterface* ui = rig.Ui();
    ASSERT_NE(ui, nullptr);
    auto doc = ParseXmlText(R"(<Definitions>
        <Definition type="movie" name="dot" length="1" fps="60"/>
      </Definitions>)");
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(ui->GetDefinitionLibrary()->LoadDefinitionsFile(*doc));
    LuaMgr2* scripts = engine->GetScriptManager();
    ASSERT_NE(scripts, nullptr);
    ASSERT_TRUE(
        scripts->DoString(uR"(
        m = Make("Instance_Movie")()
        c = m:CreateInstance("dot", "c")
        c:CreateInstance("dot", "grandchild")
        -- dropped by the script: it still lives until the end
        Make("Instance_Movie")():CreateInstance("dot", "orphan")
        collectgarbage("collect")
        made = c ~= nil and c:IsValid() and m:GetChildByName("c.grandchild") ~= nil
    )"));
    EXPECT_TRUE(GlobalTrue(scripts->GetState(), "made"));
    engine.reset();
}

}  // namespace
