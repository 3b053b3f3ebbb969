/*
 * Checks the widget classes from the Lua side, on top of the widget fixture. ButtonScriptTest adds
 * a script manager and collects Lua error messages, which Run turns into test failures. One test
 * builds each class from script alone; the other lets a script find and move widgets that C++
 * placed in the scene, then clicks with the pointer to see that both sides share the same object.
 */
#include "WidgetTestSupport.h"

#include "engine/script/LuaCall.h"
#include "engine/script/LuaMgr2.h"

using namespace ZelvEngine;
using namespace widgettest;

namespace {

// The widget classes through Lua: each has a script class of its own name whose parent is the
// one of the class registry, a constructor through "Make", and the movie methods of its
// ancestors on the widgets of the scene.
class ButtonScriptTest : public WidgetTest {
protected:
    // The reporter is installed first so that it is in place while the manager and the interface
    // start.
    void SetUp() override {
        lua::SetErrorReporter([this](const std::string& m) { errors.push_back(m); });
        ASSERT_TRUE(mgr.Init());
        WidgetTest::SetUp();
    }
    void TearDown() override {
        WidgetTest::TearDown();
        // The reporter captures this fixture, so it must be cleared before the fixture is
        // destroyed.
        lua::SetErrorReporter(nullptr);
    }
    // Old messages are dropped first, so each reported error belongs to this script. Errors are
    // added as failures even when DoString returns true.
    bool Run(const std::string& script) {
        errors.clear();
        const bool ok = mgr.DoString(NarrowToWide(script));
        for (const std::string& e : errors) ADD_FAILURE() << e;
        return ok;
    }
    LuaMgr2 mgr;
    std::vector<std::string> errors;
};

TEST_F(ButtonScriptTest, ButtonAndTheOtherWidgetsAreScriptClasses) {
    struct Case {
        const char* name;
        const char* parent;
    };
    // The parent is the direct one: VSlider sits beside Slider under Component, not below it.
    const Case cases[] = {{"Button", "Component"},      {"CheckBox", "Component"},
                          {"RadioButton", "Component"}, {"Slider", "Component"},
                          {"VSlider", "Component"},     {"TextField", "Component"},
                          {"Panel", "Container"},       {"BitmapNumber", "Instance_Movie"}};
    for (const Case& c : cases) {
        RClass* cls = RClassRegistry::Find(std::string_view(c.name));
        ASSERT_NE(cls, nullptr) << c.name;
        ASSERT_NE(cls->GetParent(), nullptr) << c.name;
        EXPECT_EQ(std::string(cls->GetParent()->GetName()), c.parent) << c.name;
        const std::string n = c.name;
        // The metatable must be the very table stored in the Lua registry under the class name,
        // not just an equal one.
        EXPECT_TRUE(Run("local o = Make(\"" + n +
                        "\")()\n"
                        "assert(o ~= nil and o:IsValid(), 'made')\n"
                        "assert(getmetatable(o) == debug.getregistry()[\"" +
                        n +
                        "\"], 'class')\n"
                        "assert(o:GetX() == 0)\n"
                        "o:Release()\n"))
            << c.name;
    }
}

TEST_F(ButtonScriptTest, ButtonInTheSceneHasItsClassTableAndMovieMethods) {
    // This is the fixture's C++ helper, not the Lua Make used above.
    Button* b = Make<Button>(u"btn", u"go", 100, 100);
    Slider* s = Make<Slider>(u"slider", u"s", 100, 300, 200, 20);
    ASSERT_TRUE(b && s);
    Step();
    // The three frames come from length="3" of btn, and _handle from the slider definition.
    ASSERT_TRUE(Run(R"(
        local b = root:GetChildByName("box"):GetChildByName("go")
        assert(getmetatable(b) == debug.getregistry()["Button"])
        assert(b:GetNumFrames() == 3)
        b:SetX(120)
        local s = root:GetChildByName("box"):GetChildByName("s")
        assert(getmetatable(s) == debug.getregistry()["Slider"])
        assert(s:GetChildByName("_handle") ~= nil)
    )"));
    EXPECT_FLOAT_EQ(b->GetX(), 120.0f);
    // The button still clicks where the script put it.
    Click(130, 110);
    // The name comes from the bttn_click entry in kWidgetMeta; a single element means one click
    // asked for one sound.
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"button sound"}));
}

}  // namespace
