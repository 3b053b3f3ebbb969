#include "engine/ui/Panel.h"

#include "engine/core/EngineManager.h"
#include "engine/script/LuaBinding.h"
#include "engine/ui/UserInterface.h"

#include <string>

namespace ZelvEngine {

ZELV_DEFINE_RINSTANCECLASS(Panel, Container, ZELV_FACTORY(Panel), u"Panel", &Panel::BindScriptClass)
ZELV_DEFINE_RINSTANCECLASS(BitmapNumber, Instance_Movie, ZELV_FACTORY(BitmapNumber), u"BitmapNumber",
                           &BitmapNumber::BindScriptClass)

namespace {

// The engine manager's client size, else the interface's.
void ClientSize(float& width, float& height) {
    width = 1024.0f;
    height = 768.0f;
    UserInterface* ui = UserInterface::Instance();
    if (!ui) return;
    width = static_cast<float>(ui->GetWidth());
    height = static_cast<float>(ui->GetHeight());
    if (EngineManager* engine = ui->GetEngineManager()) {
        if (engine->Params().clientWidth > 0 && engine->Params().clientHeight > 0) {
            width = static_cast<float>(engine->Params().clientWidth);
            height = static_cast<float>(engine->Params().clientHeight);
        }
    }
}

}  // namespace

// ---- Panel ----

void Panel::BindScriptClass() {
    ScriptClassName() = "Panel";
    lua::ClassBinder binder(lua::ScriptManagerState());
    binder.AddParent(Container::ScriptClassName());
    binder.SetConstructor(&lua::ScriptConstructor<Panel>);
    binder.Register<Panel>();
}

void Panel::CreateScriptTable(const char* className) { lua::CreateScriptTableFor<Panel>(this, className); }

void Panel::Init(const WString& name) {
    Container::Init(name);
    SetEventHandler(this);
}

void Panel::SetPanelPosition(float x, float y) { SetPosition(x, y); }

void Panel::CenterBox(float ox, float oy, float w, float h) {
    float width = 0.0f;
    float height = 0.0f;
    ClientSize(width, height);
    const float x = (width - ox) * 0.5f + ox - w * 0.5f;
    const float y = (height - oy) * 0.5f + oy - h * 0.5f;
    SetPanelPosition(x, y);
}

void Panel::CenterIn(float ox, float oy) { CenterBox(ox, oy, GetWidth(), GetHeight()); }

void Panel::Center() { CenterIn(0.0f, 0.0f); }

// ---- BitmapNumber ----

void BitmapNumber::BindScriptClass() {
    ScriptClassName() = "BitmapNumber";
    lua::ClassBinder binder(lua::ScriptManagerState());
    binder.AddParent(Instance_Movie::ScriptClassName());
    binder.SetConstructor(&lua::ScriptConstructor<BitmapNumber>);
    binder.Register<BitmapNumber>();
}

void BitmapNumber::CreateScriptTable(const char* className) {
    lua::CreateScriptTableFor<BitmapNumber>(this, className);
}

void BitmapNumber::Init(const WString& name) {
    Instance_Movie::Init(name);
    SetEventHandler(this);
}

void BitmapNumber::OnStart(const Handle_IMovie& movie) {
    (void)movie;
    for (;;) {
        const WString name = u"digit_" + NarrowToWide(std::to_string(m_digitCount));
        Instance_Base* child = FindChild(name);
        const Handle_IMovie handle = child ? child->GetHandle().AsMovie() : Handle_IMovie{};
        auto* digit = static_cast<Instance_Movie*>(handle.Get());
        if (!digit) break;
        Digit record{handle, digit->FindChildByPath(u"minus"), digit->FindChildByPath(u"point")};
        if (Instance_Base* minus = record.minus.Get()) minus->SetVisible(false);
        if (Instance_Base* point = record.point.Get()) point->SetVisible(false);
        m_digits.push_back(record);
        ++m_digitCount;
    }
}

}  // namespace ZelvEngine
