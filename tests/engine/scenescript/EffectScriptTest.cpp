// The script class "Instance_Effect" through real Lua: the target point, the root particle and
// the live count, with the binding's argument checks.

#include "../effects/PfxTestSupport.h"
#include "../scene/SceneTestSupport.h"

#include "engine/effects/InstanceEffect.h"
#include "engine/scene/InstanceScriptSupport.h"
#include "engine/script/LuaCall.h"
#include "engine/script/LuaMgr2.h"
#include "engine/script/ScriptPreprocessor.h"
#include "support/SceneEffectsRig.h"

using namespace ZelvEngine;
using namespace ZelvTest;

namespace {

// Each test gets a fresh Lua manager, an empty root movie and a set of effect files held in
// memory. Global makes an effect under the root and publishes its script table, Run executes a
// script against it, and the tests then compare what Lua saw with the C++ instance. Script errors
// arrive through the reporter and collect in errors.
class EffectInstanceScriptTest : public SceneTest {
protected:
    ScopedSceneEffects sceneEffects;
    void SetUp() override {
        ScriptPreprocessor::ResetSystemMacrosForTesting();
        lua::SetErrorReporter([this](const std::string& m) { errors.push_back(m); });
        ASSERT_TRUE(mgr.Init());
        MakeRoot();
        source = new MemorySource(&content);
        ASSERT_TRUE(files.AddSource(source));
        // "long" emits its root particle by itself, so there is something to select. "still" has
        // no autoemit, which gives the tests an effect whose live count stays 0.
        content[EffectLibrary::EffectFileName(u"long")] =
            PfxTest::EffectFile("<Template name=\"root\" lifetime=\"100\" autoemit=\"true\"/>");
        content[EffectLibrary::EffectFileName(u"still")] =
            PfxTest::EffectFile("<Template name=\"a\" lifetime=\"100\"/>");
    }
    void TearDown() override {
        // The scene goes first, while script errors can still be recorded. The reporter captures
        // this fixture, so it must be cleared before the fixture dies.
        SceneTest::TearDown();
        lua::SetErrorReporter(nullptr);
        ScriptPreprocessor::ResetSystemMacrosForTesting();
    }
    // Makes the effect child and the script global of that name.
    Instance_Effect* Global(const char* global, const char16_t* effect) {
        const Handle_IMovie h = root->CreateEffect(effect, NarrowToWide(global), 10.0f, 20.0f, true);
        auto* e = static_cast<Instance_Effect*>(h.AsEffect().Get());
        lua_State* L = mgr.GetState();
        // The null test comes first, so nothing is pushed for a failed creation. On success
        // exactly one table is on the stack, and lua_setglobal pops it again.
        if (!e || PushInstanceTable(L, e) != 1) return nullptr;
        lua_setglobal(L, global);
        return e;
    }
    bool Run(const char* script) {
        errors.clear();
        const bool ok = mgr.DoString(NarrowToWide(script));
        // A reported error fails the test even when DoString returns true, because a misfit
        // argument is reported without ending the script.
        for (const std::string& e : errors) ADD_FAILURE() << e;
        return ok;
    }

    std::vector<std::string> errors;
    LuaMgr2 mgr;
    // Declared before files, so it outlives the MemorySource that points at it.
    std::map<WString, std::string> content;
    XmlCache cache;
    FileManager files;
    MemorySource* source = nullptr;  // owned by files
    EffectLibrary effects;
};

TEST_F(EffectInstanceScriptTest, TargetRootParticleAndCount) {
    Instance_Effect* e = Global("fx", u"long");
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(Run(R"(
        fx:SetTargetPosition(3, 4)
        fx:SetTargetX(7)
        tx, ty = fx:GetTargetX(), fx:GetTargetY()
        fx:SetTargetY(9)
        ty2 = fx:GetTargetY()
        selected = fx:SelectRootParticle()
        fx:SetSelectedParticlePosition(15, 26, true)
        fx:SetSelectedParticleVelocity(1, 2)
        count = fx:GetLiveParticleCount()
        x = fx:GetX()
    )"));
    lua_State* L = mgr.GetState();
    // lua_tonumber gives 0 for a global that is nil, so a variable the script never set reads as
    // 0. The pop keeps the stack level between calls.
    auto number = [L](const char* name) {
        lua_getglobal(L, name);
        const double v = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return v;
    };
    EXPECT_EQ(number("tx"), 7.0);
    // SetTargetX(7) replaced only the x of the earlier (3, 4).
    EXPECT_EQ(number("ty"), 4.0);
    EXPECT_EQ(number("ty2"), 9.0);
    EXPECT_EQ(number("count"), 1.0);
    EXPECT_EQ(number("x"), 10.0);  // the parent class's methods too
    EXPECT_FLOAT_EQ(e->GetEffect()->GetTargetX(), 7.0f);
    lua_getglobal(L, "selected");
    EXPECT_TRUE(lua_toboolean(L, -1));
    lua_pop(L, 1);
    RPfxParticle* p = e->GetSelectedParticle();
    ASSERT_NE(p, nullptr);
    // The script passed (15, 26) with true, and the effect stands at (10, 20): the particle stores
    // the difference, (5, 6).
    EXPECT_FLOAT_EQ(p->x, 5.0f);
    EXPECT_FLOAT_EQ(p->y, 6.0f);
    EXPECT_FLOAT_EQ(p->vy, 2.0f);
}

TEST_F(EffectInstanceScriptTest, ArgumentChecksEmptyEffectsAndDeadInstances) {
    Instance_Effect* e = Global("fx", u"still");
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(Run(R"(
        assert(fx:SelectRootParticle() == false)
        fx:SetSelectedParticlePosition(1, 2, false)
        assert(fx:GetLiveParticleCount() == 0)
        -- Made by the constructor: no effect, so the setters do nothing and getters answer 0.
        bare = Make("Instance_Effect")()
        bare:SetTargetPosition(1, 2)
        assert(bare:GetTargetX() == 0 and bare:SelectRootParticle() == false)
        assert(bare:GetLiveParticleCount() == 0)
    )"));
    // Misfit arguments do nothing and answer nothing; the script runs on and the misfits are
    // reported.
    errors.clear();
    // Calls DoString directly, since Run would turn the two expected reports into failures.
    // select('#', ...) counts results, so it tells "no value" from a returned nil.
    EXPECT_TRUE(
        mgr.DoString(uR"(
        local x = fx:GetTargetX()
        assert(select('#', fx:SetTargetX("left")) == 0 and fx:GetTargetX() == x)
        assert(select('#', fx:SetSelectedParticlePosition(1, 2)) == 0)
        misfitsDone = true
    )"));
    ASSERT_EQ(errors.size(), 2u);
    // The colon call passes fx as argument 1, so the first written argument is number 2.
    EXPECT_NE(errors[0].find("bad argument #2 to 'SetTargetX'"), std::string::npos);
    EXPECT_NE(errors[1].find("'SetSelectedParticlePosition'"), std::string::npos);
    errors.clear();
    EXPECT_FLOAT_EQ(e->GetEffect()->GetTargetX(), 0.0f);
    // Gone from the scene: methods answer nothing.
    e->RemoveFromParent(false);
    root->Update();
    root->Update();
    // The global fx still holds the script table although the instance is gone, so the calls must
    // cope with a table that has no live instance.
    ASSERT_TRUE(Run(R"(
        assert(fx:GetTargetX() == nil)
        fx:SetTargetX(3)
    )"));
}

}  // namespace
