// Script classes "Instance_Text", "TextureText" and "BitmapText". The two drawing classes add no
// methods of their own. On the table of a text that is gone every method does nothing.

#include "engine/core/StringUtil.h"
#include "engine/scene/TextInstance.h"
#include "engine/script/LuaBinding.h"

namespace ZelvEngine {

namespace {

#define ZELV_TEXT_METHOD(Name, ...) ZELV_SCRIPT_METHOD(Text, Instance_Text, Name, __VA_ARGS__)

// A style flag: a boolean, or a number (non-zero is on).
bool Flag(lua_State* L, lua::ArgCheck& args, int index, bool& out) {
    if (lua_type(L, index) == LUA_TNUMBER) {
        out = lua_tonumber(L, index) != 0;
        return true;
    }
    return args.Bool(index, out);
}

ZELV_TEXT_METHOD(SetColor, {
    int32_t r, g, b;
    if (args.Int(2, r) && args.Int(3, g) && args.Int(4, b)) {
        // Stored as computed: components above 255 run into the neighbouring bytes.
        self->SetColorUnmasked(uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b));
    }
})
ZELV_TEXT_METHOD(SetFont, {
    const char* face = nullptr;
    int32_t size = 0;
    bool bold = false, italic = false;
    if (args.String(2, face) && args.Int(3, size) && Flag(L, args, 4, bold) && Flag(L, args, 5, italic)) {
        self->SetFont(StringUtil::Utf8ToWide(face), size, bold, italic);
    }
})
ZELV_TEXT_METHOD(SetText, {
    const char* text = nullptr;
    if (args.String(2, text)) self->SetText(StringUtil::Utf8ToWide(text));
})
ZELV_TEXT_METHOD(GetText, {
    const std::string text = WideToNarrow(self->GetText());
    lua_pushlstring(L, text.data(), text.size());
    results = 1;
})
ZELV_TEXT_METHOD(SetQuadDropShadow, {
    float distance;
    uint32_t color;
    if (args.Number(2, distance) && args.UInt(3, color)) {
        self->SetQuadDropShadow(distance != 0.0f);
        self->SetDropShadow(distance, distance, color);
    }
})
ZELV_TEXT_METHOD(GetTextRenderWidth, {
    lua_pushnumber(L, self->MeasureOwnText().width);
    results = 1;
})
ZELV_TEXT_METHOD(GetTextRenderHeight, {
    lua_pushnumber(L, self->MeasureOwnText().height);
    results = 1;
})

}  // namespace

void Instance_Text::BindScriptClass() {
    lua::ClassBinder binder(lua::ScriptManagerState());
    binder.AddParent(Instance_Base::ScriptClassName());
    binder.AddMethod("SetColor", &wrap_Text_SetColor);
    binder.AddMethod("SetFont", &wrap_Text_SetFont);
    binder.AddMethod("SetText", &wrap_Text_SetText);
    binder.AddMethod("GetText", &wrap_Text_GetText);
    binder.AddMethod("SetQuadDropShadow", &wrap_Text_SetQuadDropShadow);
    binder.AddMethod("GetTextRenderWidth", &wrap_Text_GetTextRenderWidth);
    binder.AddMethod("GetTextRenderHeight", &wrap_Text_GetTextRenderHeight);
    binder.SetConstructor(&lua::ScriptConstructor<Instance_Text>);
    binder.Register<Instance_Text>();
}

void TextureText::BindScriptClass() { lua::BindPlainClass<TextureText, Instance_Text>(); }

void BitmapText::BindScriptClass() { lua::BindPlainClass<BitmapText, Instance_Text>(); }

}  // namespace ZelvEngine
