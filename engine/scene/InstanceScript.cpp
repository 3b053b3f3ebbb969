// Script class "Instance_Base": the methods every scene instance has in script. Each reads self
// and its arguments, calls one native operation and pushes its result; on the table of an
// instance that is gone it does nothing and returns nothing.

#include "engine/scene/Instance.h"
#include "engine/scene/InstanceScriptSupport.h"
#include "engine/scene/SceneHost.h"
#include "engine/script/LuaBinding.h"

namespace ZelvEngine {

namespace {

// Defines wrap_Instance_<Name>: self as an Instance_Base, then body; results counts what the
// body pushed.
#define ZELV_INSTANCE_METHOD(Name, ...) ZELV_SCRIPT_METHOD(Instance, Instance_Base, Name, __VA_ARGS__)

// Wraps a method body so that it runs only with a canvas in hand; when GetCanvas returns null
// nothing is drawn and no result is pushed, so a getter such as CanvasIsClear then yields nothing
// instead of false. The body is taken as variadic arguments because braces do not protect commas
// from the preprocessor: a declaration like "float x, y;" would otherwise split it into several
// macro arguments.
#define ZELV_INSTANCE_CANVAS(Name, ...)                  \
    ZELV_INSTANCE_METHOD(Name, {                         \
        IInstanceCanvas* canvas = self->GetCanvas(true); \
        if (canvas) {                                    \
            __VA_ARGS__                                  \
        }                                                \
    })

// A refused value leaves the instance's flags as they were, and since no result is pushed in
// either case, script cannot tell the two apart by a return value.
ZELV_INSTANCE_METHOD(SetMaterial, {
    uint32_t flags = 0;
    // The sprite batch knows blend modes up to AddColor; a higher one from script is refused.
    if (args.UInt(2, flags) && (flags & RenderFlags::kBlendMask) <= RenderFlags::kAddColor) {
        // Only the bits under kBlendMask were compared; the other bits go through exactly as
        // script gave them. The call is virtual, so on a movie it runs the override of
        // Instance_Movie.
        self->SetRenderFlags(flags);
    }
})
// clang-format off
ZELV_INSTANCE_METHOD(SetInputEnabled, { bool on; if (args.Bool(2, on)) self->SetInputEnabled(on); })
ZELV_INSTANCE_METHOD(SetOpacity, { float v; if (args.Number(2, v)) self->SetOpacity(v); })
ZELV_INSTANCE_METHOD(GetOpacity, { lua_pushnumber(L, self->GetOpacity()); results = 1; })
ZELV_INSTANCE_METHOD(SetColor, { uint32_t c; if (args.UInt(2, c)) self->SetColor(c); })
ZELV_INSTANCE_METHOD(SetPosition, {
    float x, y;
    if (args.Number(2, x) && args.Number(3, y)) self->SetPosition(x, y);
})
ZELV_INSTANCE_METHOD(SetX, { float v; if (args.Number(2, v)) self->SetX(v); })
ZELV_INSTANCE_METHOD(SetY, { float v; if (args.Number(2, v)) self->SetY(v); })
ZELV_INSTANCE_METHOD(GetX, { lua_pushnumber(L, self->GetX()); results = 1; })
ZELV_INSTANCE_METHOD(GetY, { lua_pushnumber(L, self->GetY()); results = 1; })
ZELV_INSTANCE_METHOD(GlobalToLocalX, {
    float v;
    if (args.Number(2, v)) { lua_pushnumber(L, self->GlobalToLocalX(v)); results = 1; }
})
ZELV_INSTANCE_METHOD(GlobalToLocalY, {
    float v;
    if (args.Number(2, v)) { lua_pushnumber(L, self->GlobalToLocalY(v)); results = 1; }
})
ZELV_INSTANCE_METHOD(LocalToGlobalX, {
    float v;
    if (args.Number(2, v)) { lua_pushnumber(L, self->LocalToGlobalX(v)); results = 1; }
})
ZELV_INSTANCE_METHOD(LocalToGlobalY, {
    float v;
    if (args.Number(2, v)) { lua_pushnumber(L, self->LocalToGlobalY(v)); results = 1; }
})
ZELV_INSTANCE_METHOD(GetWidth, { lua_pushnumber(L, self->GetWidth()); results = 1; })
ZELV_INSTANCE_METHOD(GetHeight, { lua_pushnumber(L, self->GetHeight()); results = 1; })
ZELV_INSTANCE_METHOD(GetVisible, { results = lua::PushBool(L, self->GetVisible()); })
ZELV_INSTANCE_METHOD(SetRegistrationPoint, {
    float x, y;
    if (args.Number(2, x) && args.Number(3, y)) self->SetRegistrationPoint(x, y);
})
ZELV_INSTANCE_METHOD(SetRotation, { float v; if (args.Number(2, v)) self->SetRotation(v); })
ZELV_INSTANCE_METHOD(SetScale, {
    float x, y;
    if (args.Number(2, x) && args.Number(3, y)) self->SetScale(x, y);
})
ZELV_INSTANCE_METHOD(SetScaleX, { float v; if (args.Number(2, v)) self->SetScaleX(v); })
ZELV_INSTANCE_METHOD(SetScaleY, { float v; if (args.Number(2, v)) self->SetScaleY(v); })
ZELV_INSTANCE_METHOD(GetScaleX, { lua_pushnumber(L, self->GetScaleX()); results = 1; })
ZELV_INSTANCE_METHOD(GetScaleY, { lua_pushnumber(L, self->GetScaleY()); results = 1; })
ZELV_INSTANCE_METHOD(SetVisible, { bool on; if (args.Bool(2, on)) self->SetVisible(on); })

ZELV_INSTANCE_CANVAS(CanvasClear, { canvas->Clear(); })
ZELV_INSTANCE_CANVAS(CanvasIsClear, { results = lua::PushBool(L, canvas->IsClear()); })
ZELV_INSTANCE_CANVAS(CanvasSetClearOnRender, { bool on; if (args.Bool(2, on)) canvas->SetClearOnRender(on); })
ZELV_INSTANCE_CANVAS(CanvasGetClearOnRender, { results = lua::PushBool(L, canvas->GetClearOnRender()); })
ZELV_INSTANCE_CANVAS(CanvasSetVisible, { bool on; if (args.Bool(2, on)) canvas->SetVisible(on); })
ZELV_INSTANCE_CANVAS(CanvasGetVisible, { results = lua::PushBool(L, canvas->GetVisible()); })
// clang-format on
ZELV_INSTANCE_CANVAS(CanvasDrawLine, {
    float x1, y1, x2, y2;
    uint32_t c;
    if (args.Number(2, x1) && args.Number(3, y1) && args.Number(4, x2) && args.Number(5, y2) &&
        args.UInt(6, c)) {
        // Reached only when all five arguments were read: self is argument 1, the coordinates are
        // 2 to 5 and the colour is 6. One bad argument drops the whole line, which also keeps the
        // uninitialized locals from being used.
        canvas->DrawLine(x1, y1, x2, y2, c);
    }
})

bool ReadTriangle(lua::ArgCheck& args, float v[6], uint32_t& c) {
    // Self holds position 1, so the corner values start at 2: i = 0 reads argument 2 and i = 5
    // reads argument 7.
    for (int i = 0; i < 6; ++i) {
        // Stopping here leaves the rest of v and the colour unset. The callers declare both
        // without initial values, so they must test the result before using either.
        if (!args.Number(2 + i, v[i])) return false;
    }
    // The colour follows the six corner values, at 2 + 6 = 8. A change to the number of values has
    // to move this index too.
    return args.UInt(8, c);
}

// The outline and the filled variant read the same arguments through ReadTriangle and differ only
// in the last flag of DrawTriangle, so a change to the argument order belongs in the reader, where
// both pick it up.
ZELV_INSTANCE_CANVAS(CanvasDrawTriangle, {
    float v[6];
    uint32_t c;
    if (ReadTriangle(args, v, c)) canvas->DrawTriangle(v[0], v[1], v[2], v[3], v[4], v[5], c, false);
})
ZELV_INSTANCE_CANVAS(CanvasDrawTriangleFilled, {
    float v[6];
    uint32_t c;
    if (ReadTriangle(args, v, c)) canvas->DrawTriangle(v[0], v[1], v[2], v[3], v[4], v[5], c, true);
})

bool ReadRect(lua::ArgCheck& args, float v[4], uint32_t& c) {
    // In a script call obj:CanvasDrawRect(10, 20, 30, 40, c) the table itself is argument 1, so 10
    // is read from position 2 into v[0], 40 from position 5 into v[3], and c from position 6.
    for (int i = 0; i < 4; ++i) {
        // As in ReadTriangle, false means the outputs may be only partly filled and must not be
        // read.
        if (!args.Number(2 + i, v[i])) return false;
    }
    return args.UInt(6, c);
}

// The four values are passed to DrawRect in the order script gave them; false asks for the outline
// and true, in the variant below, for the filled shape.
ZELV_INSTANCE_CANVAS(CanvasDrawRect, {
    float v[4];
    uint32_t c;
    if (ReadRect(args, v, c)) canvas->DrawRect(v[0], v[1], v[2], v[3], c, false);
})
ZELV_INSTANCE_CANVAS(CanvasDrawRectFilled, {
    float v[4];
    uint32_t c;
    if (ReadRect(args, v, c)) canvas->DrawRect(v[0], v[1], v[2], v[3], c, true);
})

bool ReadCircle(lua::ArgCheck& args, float v[3], uint32_t& c, int32_t& segments) {
    // Reads three numbers from 2 to 4, the colour from 5 and the segment count from 6. The count
    // is signed and is not range checked here; both callers do that themselves. The chain stops at
    // the first argument that fails, leaving the later outputs unset.
    return args.Number(2, v[0]) && args.Number(3, v[1]) && args.Number(4, v[2]) && args.UInt(5, c) &&
           args.Int(6, segments);
}

// The circle is drawn as n segments, and fewer than three cannot enclose an area, so 2, 0 or a
// negative count draws nothing. The test of n must stay behind ReadCircle in the condition,
// because n has no value until that call succeeds.
ZELV_INSTANCE_CANVAS(CanvasDrawCircle, {
    float v[3];
    uint32_t c;
    int32_t n;
    if (ReadCircle(args, v, c, n) && n >= 3) canvas->DrawCircle(v[0], v[1], v[2], c, n, false);
})
ZELV_INSTANCE_CANVAS(CanvasDrawCircleFilled, {
    float v[3];
    uint32_t c;
    int32_t n;
    if (ReadCircle(args, v, c, n) && n >= 3) canvas->DrawCircle(v[0], v[1], v[2], c, n, true);
})
ZELV_INSTANCE_CANVAS(CanvasDrawTextLine, {
    float x, y;
    int32_t font;
    uint32_t c;
    const char* text = nullptr;
    // The debug font exists in sizes 0 to 127 only.
    if (args.Number(2, x) && args.Number(3, y) && args.Int(4, font) && args.UInt(5, c) &&
        args.String(6, text) && font >= 0 && font <= 127) {
        // Both ends of the font range were tested because the size arrives signed: 0 and 127 pass,
        // -1 and 128 draw nothing. The text is widened only here, after args.String has set the
        // pointer, which starts out null.
        canvas->DrawTextLine(x, y, font, c, NarrowToWide(text));
    }
})
ZELV_INSTANCE_CANVAS(CanvasSetRenderPass, {
    uint32_t pass;
    if (args.UInt(2, pass)) canvas->SetRenderPass(pass);
})

// clang-format off
ZELV_INSTANCE_METHOD(MoveToFront, { self->MoveToFront(); })
ZELV_INSTANCE_METHOD(MoveToBack, { self->MoveToBack(); })
ZELV_INSTANCE_METHOD(ToggleMaskBase, { bool on; if (args.Bool(2, on)) self->ToggleMaskBase(on); })
ZELV_INSTANCE_METHOD(ToggleMaskIn, { bool on; if (args.Bool(2, on)) self->ToggleMaskIn(on); })
ZELV_INSTANCE_METHOD(ToggleMaskOut, { bool on; if (args.Bool(2, on)) self->ToggleMaskOut(on); })
ZELV_INSTANCE_METHOD(ToggleMaskClear, { bool on; if (args.Bool(2, on)) self->ToggleMaskClear(on); })
ZELV_INSTANCE_METHOD(SetAllowFiltering, { bool on; if (args.Bool(2, on)) self->SetAllowFiltering(on); })
ZELV_INSTANCE_METHOD(SetIsBookmarked, { bool on; if (args.Bool(2, on)) self->SetIsBookmarked(on); })
// clang-format on
ZELV_INSTANCE_METHOD(SetDropShadow, {
    float dx, dy;
    uint32_t c;
    if (args.Number(2, dx) && args.Number(3, dy) && args.UInt(4, c)) self->SetDropShadow(dx, dy, c);
})

#define ZELV_BIND(Name) ZELV_BIND_SCRIPT_METHOD(binder, Instance, Name)

}  // namespace

// Builds the script class from the wrappers above. Defining a wrapper does not put it in the
// class: a new method needs its ZELV_INSTANCE_METHOD or ZELV_INSTANCE_CANVAS definition and a
// ZELV_BIND line here with the same name.
void Instance_Base::BindScriptClass() {
    // The ZELV_BIND macro refers to this local by name, so it has to stay in scope and be called
    // binder.
    lua::ClassBinder binder(lua::ScriptManagerState());
    // Names the script class of InstanceScriptBase as the parent, so the list below holds only
    // what this level adds.
    binder.AddParent(InstanceScriptBase::ScriptClassName());
    ZELV_BIND(SetMaterial);
    ZELV_BIND(SetInputEnabled);
    ZELV_BIND(SetOpacity);
    ZELV_BIND(GetOpacity);
    ZELV_BIND(SetColor);
    ZELV_BIND(SetPosition);
    ZELV_BIND(SetX);
    ZELV_BIND(SetY);
    ZELV_BIND(GetX);
    ZELV_BIND(GetY);
    ZELV_BIND(GlobalToLocalX);
    ZELV_BIND(GlobalToLocalY);
    ZELV_BIND(LocalToGlobalX);
    ZELV_BIND(LocalToGlobalY);
    ZELV_BIND(GetWidth);
    ZELV_BIND(GetHeight);
    ZELV_BIND(GetVisible);
    ZELV_BIND(SetRegistrationPoint);
    ZELV_BIND(SetRotation);
    ZELV_BIND(SetScale);
    ZELV_BIND(SetScaleX);
    ZELV_BIND(SetScaleY);
    ZELV_BIND(GetScaleX);
    ZELV_BIND(GetScaleY);
    ZELV_BIND(SetVisible);
    ZELV_BIND(CanvasClear);
    ZELV_BIND(CanvasIsClear);
    ZELV_BIND(CanvasSetClearOnRender);
    ZELV_BIND(CanvasGetClearOnRender);
    ZELV_BIND(CanvasSetVisible);
    ZELV_BIND(CanvasGetVisible);
    ZELV_BIND(CanvasDrawLine);
    ZELV_BIND(CanvasDrawTriangle);
    ZELV_BIND(CanvasDrawTriangleFilled);
    ZELV_BIND(CanvasDrawRect);
    ZELV_BIND(CanvasDrawRectFilled);
    ZELV_BIND(CanvasDrawCircle);
    ZELV_BIND(CanvasDrawCircleFilled);
    ZELV_BIND(CanvasDrawTextLine);
    ZELV_BIND(CanvasSetRenderPass);
    ZELV_BIND(MoveToFront);
    ZELV_BIND(MoveToBack);
    ZELV_BIND(ToggleMaskBase);
    ZELV_BIND(ToggleMaskIn);
    ZELV_BIND(ToggleMaskOut);
    ZELV_BIND(ToggleMaskClear);
    ZELV_BIND(SetAllowFiltering);
    ZELV_BIND(SetIsBookmarked);
    ZELV_BIND(SetDropShadow);
    binder.SetConstructor(&lua::ScriptConstructor<Instance_Base>);
    binder.Register<Instance_Base>();
}

// Pushes the script table of an instance onto L and returns how many values were pushed, 1 or 0,
// so a wrapper can use the return value as its result count. A null instance pushes nothing.
int PushInstanceTable(lua_State* L, Instance_Base* instance, const char* scriptClass) {
    if (!instance) return 0;
    // The table is made on the first push only. An instance that already has one keeps it, and
    // scriptClass is then ignored, even when it names another class.
    if (!instance->GetScriptState()) instance->CreateScriptTable(scriptClass);
    // Read after the creation step, since a script state may exist only from then on; the null
    // test below covers the case where there is still none.
    lua_State* state = instance->GetScriptState();
    if (!state || !instance->PushTable()) return 0;
    // PushTable is given no state, so the table lands on the instance's own stack, which may
    // belong to a different coroutine than L. The move pops it there and pushes it on L, leaving
    // the other stack balanced. lua_xmove requires both to be threads of the same Lua state.
    if (state != L) lua_xmove(state, L, 1);
    return 1;
}

}  // namespace ZelvEngine
