// The script class "Instance_Text" and its two drawing classes through real Lua.

#include "../text/TextTestSupport.h"

#include "engine/scene/InstanceScriptSupport.h"
#include "engine/scene/TextInstance.h"
#include "engine/script/LuaCall.h"
#include "engine/script/LuaMgr2.h"
#include "engine/script/ScriptPreprocessor.h"

using namespace ZelvEngine;
using namespace texttest;

namespace {

class TextInstanceScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        content.CopyFont("DejaVuSans.ttf");
        content.Write("fonts/tiny.fnt",
                      R"(<font><common lineHeight="8" scaleW="8" scaleH="8" pages="0"/><chars>
            <char id="65" x="0" y="0" width="4" height="6" xoffset="0" yoffset="1" xadvance="5" page="0"/></chars></font>)");
        env = std::make_unique<TextEnv>(content);
        ScriptPreprocessor::ResetSystemMacrosForTesting();
        lua::SetErrorReporter([this](const std::string& m) { errors.push_back(m); });
        mgr = std::make_unique<LuaMgr2>();
        ASSERT_TRUE(mgr->Init());
    }
    void TearDown() override {
        mgr.reset();
        lua::SetErrorReporter(nullptr);
        ScriptPreprocessor::ResetSystemMacrosForTesting();
        env.reset();
    }
    bool Run(const char* script) {
        errors.clear();
        const bool ok = mgr->DoString(NarrowToWide(script));
        for (const std::string& e : errors) ADD_FAILURE() << e;
        return ok;
    }
    // Makes the instance's table the global `name`.
    void Expose(Instance_Base* instance, const char* name) {
        lua_State* L = mgr->GetState();
        ASSERT_EQ(PushInstanceTable(L, instance), 1);
        lua_setglobal(L, name);
    }

    ContentFolder content;
    std::unique_ptr<TextEnv> env;
    std::vector<std::string> errors;
    std::unique_ptr<LuaMgr2> mgr;
};

}  // namespace

TEST_F(TextInstanceScriptTest, MethodsReachTheNativeText) {
    TextureText text;
    text.Init(u"t");
    text.SetBoxWidth(300);
    Expose(&text, "t");
    ASSERT_TRUE(Run(R"(
        t:SetFont("DejaVu Sans", 14, false, false)
        t:SetText("Grüße")
        assert(t:GetText() == "Grüße")
        assert(t:GetTextRenderWidth() > 20 and t:GetTextRenderHeight() > 8)
        t:SetColor(1, 2, 3)
        t:SetQuadDropShadow(2, 0xFF000000)
        t:SetPosition(5, 6)  -- the instance base's methods are inherited
    )"));
    EXPECT_GE(text.GetFontIndex(), 0);
    EXPECT_EQ(text.GetText(), u"Gr\u00fc\u00dfe");
    EXPECT_EQ(text.GetColor(), 0x010203u);
    EXPECT_TRUE(text.GetQuadDropShadow());
    EXPECT_EQ(text.GetDropShadowX(), 2.0f);
    EXPECT_EQ(text.GetDropShadowColor(), 0xFF000000u);
    EXPECT_EQ(text.GetX(), 5.0f);
    // The script colour is stored as computed, without a mask; a zero distance turns the
    // quad shadow off.
    ASSERT_TRUE(Run("t:SetColor(256, 0, 1) t:SetQuadDropShadow(0, 0)"));
    EXPECT_EQ(text.GetColor(), 0x01000001u);
    EXPECT_FALSE(text.GetQuadDropShadow());
    // An unknown face keeps the font.
    const int32_t font = text.GetFontIndex();
    ASSERT_TRUE(Run("t:SetFont('No Such Face', 14, false, false)"));
    EXPECT_EQ(text.GetFontIndex(), font);
    // A text of the wrong type changes nothing.
    const WString before = text.GetText();
    errors.clear();
    EXPECT_TRUE(mgr->DoString(u"t:SetText({})"));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("bad argument #2 to 'SetText'"), std::string::npos);
    errors.clear();
    EXPECT_EQ(text.GetText(), before);
}

TEST_F(TextInstanceScriptTest, ConstructorsMakeEachClass) {
    ASSERT_TRUE(Run(R"(
        local r = debug.getregistry()
        assert(r.TextureText.__parents.Instance_Text == r.Instance_Text)
        assert(r.BitmapText.__parents.Instance_Text == r.Instance_Text)
        plain = Make("Instance_Text")()
        plain:SetText("abc")
        assert(plain:GetText() == "abc")
        assert(plain:GetTextRenderWidth() == 0)
        bitmap = Make("BitmapText")()
        bitmap:SetFont("tiny.fnt", 0, 0, 0)
        bitmap:SetText("AA")
        assert(bitmap:GetTextRenderWidth() == 9, bitmap:GetTextRenderWidth())
        assert(bitmap:GetTextRenderHeight() == 6)
        outline = Make("TextureText")()
        outline:SetFont("DejaVu Sans", 12, false, false)
        outline:SetText("x")
        plain, bitmap, outline = nil, nil, nil
        collectgarbage()
    )"));
}

TEST_F(TextInstanceScriptTest, AGoneTextIgnoresCalls) {
    auto text = std::make_unique<TextureText>();
    text->Init(u"t");
    Expose(text.get(), "t");
    text.reset();
    EXPECT_TRUE(Run(R"(t:SetText("late") assert(t:GetText() == nil))"));
}
