#include "engine/ui/Panel.h"

#include "engine/script/LuaBinding.h"
#include "engine/ui/UserInterface.h"

#include <string>

namespace ZelvEngine {

ZELV_DEFINE_RINSTANCECLASS(Panel, Container, ZELV_FACTORY(Panel), u"Panel", &Panel::BindScriptClass)
ZELV_DEFINE_RINSTANCECLASS(BitmapNumber, Instance_Movie, ZELV_FACTORY(BitmapNumber), u"BitmapNumber",
                           &BitmapNumber::BindScriptClass)

// ---- Panel ----

void Panel::BindScriptClass() { lua::BindPlainClass<Panel, Container>(); }

void Panel::CreateScriptTable(const char* className) { lua::CreateScriptTableFor<Panel>(this, className); }

void Panel::Init(const WString& name) {
    Container::Init(name);
    SetEventHandler(this);
}

void Panel::SetPanelPosition(float x, float y) { SetPosition(x, y); }

void Panel::CenterBox(float ox, float oy, float w, float h) {
    int32_t clientWidth = 0, clientHeight = 0;
    UserInterface::GetClientSize(clientWidth, clientHeight);
    const float width = static_cast<float>(clientWidth);
    const float height = static_cast<float>(clientHeight);
    const float x = (width - ox) * 0.5f + ox - w * 0.5f;
    const float y = (height - oy) * 0.5f + oy - h * 0.5f;
    SetPanelPosition(x, y);
}

void Panel::CenterIn(float ox, float oy) { CenterBox(ox, oy, GetWidth(), GetHeight()); }

void Panel::Center() { CenterIn(0.0f, 0.0f); }

// ---- BitmapNumber ----

void BitmapNumber::BindScriptClass() { lua::BindPlainClass<BitmapNumber, Instance_Movie>(); }

void BitmapNumber::CreateScriptTable(const char* className) {
    lua::CreateScriptTableFor<BitmapNumber>(this, className);
}

void BitmapNumber::Init(const WString& name) {
    Instance_Movie::Init(name);
    SetEventHandler(this);
}

void BitmapNumber::OnStart(const Handle_IMovie& /*movie*/) {
    for (;;) {
        const WString name = u"digit_" + NarrowToWide(std::to_string(m_digitCount));
        Instance_Base* child = FindChild(name);
        const Handle_IMovie handle = child ? child->GetHandle().AsMovie() : Handle_IMovie{};
        auto* digit = handle.GetMovie();
        if (!digit) break;
        Digit record{handle, digit->FindChildByPath(u"minus"), digit->FindChildByPath(u"point")};
        if (Instance_Base* minus = record.minus.Get()) minus->SetVisible(false);
        if (Instance_Base* point = record.point.Get()) point->SetVisible(false);
        m_digits.push_back(record);
        ++m_digitCount;
    }
}

}  // namespace ZelvEngine
