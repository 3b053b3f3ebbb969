#include "engine/ui/Screen.h"

#include "engine/ui/Button.h"

#include "engine/scene/Definition.h"
#include "engine/script/LuaBinding.h"
#include "engine/ui/UserInterface.h"

#include <algorithm>

namespace ZelvEngine {

ZELV_DEFINE_RINSTANCECLASS(Screen, Container, ZELV_FACTORY(Screen), u"Screen", &Screen::BindScriptClass)

namespace {

_ScreenMgr* g_screenManager = nullptr;

}  // namespace

// ---- Screen ----

Screen::Screen() : m_machine(*this) {}

void Screen::BindScriptClass() { lua::BindPlainClass<Screen, Container>(); }

void Screen::CreateScriptTable(const char* className) { lua::CreateScriptTableFor<Screen>(this, className); }

void Screen::Init(const WString& name) {
    Container::Init(name);
    m_width = 0.0f;
    m_height = 0.0f;
    m_positionX = -1;
    m_positionY = -1;
    SetVisible(false);
    SetEventHandler(this);
}

void Screen::CreateBackground(bool modal) {
    if (m_width == 0.0f && m_height == 0.0f) {
        m_width = GetWidth();
        m_height = GetHeight();
    }
    _ScreenMgr* manager = _ScreenMgr::Instance();
    if (!manager || !manager->IsLayerLive()) return;
    SetEatingMouse(modal);
    if (modal) {
        SetOpacity(0.0f);
        bool otherModal = false;
        for (Screen* s : manager->GetOpenScreens()) {
            if (s != this && s->IsModal()) otherModal = true;
        }
        const Handle_IMovie back = CreateInstance(u"BlackBack", u"__UIScreenBack");
        if (Instance_Movie* movie = back.GetMovie()) {
            m_background = back;
            int32_t cw = 0, ch = 0;
            UserInterface::GetClientSize(cw, ch);
            const float w = movie->GetWidth();
            const float h = movie->GetHeight();
            // Content without a size cannot be stretched; it is left at its own scale.
            movie->SetScale(w > 0.0f ? static_cast<float>(cw + 1) / w : 1.0f,
                            h > 0.0f ? static_cast<float>(ch + 1) / h : 1.0f);
            movie->SetVisible(true);
            movie->SetOpacity(otherModal ? 0.0f : 0.5f);
            movie->SetEventHandler(this);
            movie->SetAllowFiltering(false);
            movie->MoveToBack();
        }
    }
    UpdatePlacement();
    m_positionX = -1;
    m_positionY = -1;
    manager->BringToFront(this);
}

void Screen::SetScreenPosition(int32_t x, int32_t y) {
    SetPosition(static_cast<float>(x), static_cast<float>(y));
    if (Instance_Base* back = m_background.Get())
        back->SetPosition(static_cast<float>(-x), static_cast<float>(-y));
    m_positionX = x;
    m_positionY = y;
}

void Screen::UpdatePlacement() {
    if (m_positionX != -1 && m_positionY != -1) {
        SetScreenPosition(m_positionX, m_positionY);
        return;
    }
    int32_t cw = 0, ch = 0;
    UserInterface::GetClientSize(cw, ch);
    const int32_t x = static_cast<int32_t>(static_cast<float>(cw / 2) - m_width * 0.5f);
    const int32_t y = static_cast<int32_t>(static_cast<float>(ch / 2) - m_height * 0.5f);
    SetScreenPosition(x, y);
}

void Screen::Update() { m_machine.Update(); }

void Screen::Close(bool /*okButton*/) { m_machine.SetState(IsModal() ? kFadingOut : kRemoved); }

void Screen::OnButtonClick(Button* button) { Close(button && button->IsOkButton()); }

bool Screen::IsEatingMouse(const Handle_IMovie& movie) {
    // The close often enables what lies under the screen, which stays in the scene until the
    // manager's next step: a quick second click would reach a control it still covers.
    const auto closing = [](int32_t state) { return state == kFadingOut || state == kRemoved; };
    return Container::IsEatingMouse(movie) || m_closing || closing(GetState()) || closing(GetPendingState());
}

void Screen::ScreenStateMachine::OnUpdate(int32_t state) {
    Screen& s = m_screen;
    switch (state) {
    case kCreated: SetState(kFadingIn); break;
    case kFadingIn:
        // Single precision on purpose: ten steps of 0.1f reach 1 (in double it would take 11).
        if (s.m_background.IsValid() && s.GetOpacity() < 1.0f) {
            s.SetOpacity(std::min(s.GetOpacity() + kFadeStep, 1.0f));
        } else {
            SetState(kShown);
        }
        break;
    case kFadingOut:
        if (s.m_background.IsValid() && s.GetOpacity() > 0.0f) {
            s.SetOpacity(std::max(s.GetOpacity() - kFadeStep, 0.0f));
        } else {
            SetState(kRemoved);
        }
        break;
    default: break;
    }
}

void Screen::ScreenStateMachine::OnEnter(int32_t state) {
    if (state == kFadingIn) {
        m_screen.SetVisible(true);
        m_screen.OnShow();
    } else if (state == kRemoved) {
        if (_ScreenMgr* manager = _ScreenMgr::Instance()) manager->RemoveScreen(&m_screen);
    }
}

// ---- _ScreenMgr ----

_ScreenMgr::_ScreenMgr(UserInterface& ui) : m_ui(ui) {
    g_screenManager = this;
    if (Instance_Movie* root = ui.GetRoot()) {
        m_layerMovie = root->CreateEmptyInstance(u"_dialogs");
        if (auto* layer = m_layerMovie.GetMovie()) layer->SetEventHandler(this);
    }
}

_ScreenMgr::~_ScreenMgr() {
    // The layer keeps a pointer to its handler: take it back while the layer lives. Once the
    // interface is gone (it goes first at shutdown) so are the layer and the handle table.
    if (UserInterface::Instance() != &m_ui) {
        if (g_screenManager == this) g_screenManager = nullptr;
        return;
    }
    if (auto* layer = m_layerMovie.GetMovie()) {
        if (layer->GetEventHandler() == this) layer->SetEventHandler(nullptr);
    }
    m_open.clear();
    m_removals.clear();
    if (g_screenManager == this) g_screenManager = nullptr;
}

_ScreenMgr* _ScreenMgr::Instance() { return g_screenManager; }

bool _ScreenMgr::Entry::IsLive() const { return screen && handle.Get() == screen; }

_ScreenMgr::Entry _ScreenMgr::MakeEntry(Screen* screen) { return Entry{screen, screen->GetHandle()}; }

void _ScreenMgr::DropDead(std::vector<Entry>& list) {
    list.erase(std::remove_if(list.begin(), list.end(), [](const Entry& e) { return !e.IsLive(); }),
               list.end());
}

size_t _ScreenMgr::IndexOf(const std::vector<Entry>& list, const Screen* screen) const {
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].screen == screen && list[i].IsLive()) return i;
    }
    return SIZE_MAX;
}

void _ScreenMgr::OnStart(const Handle_IMovie& movie) {
    Instance_Base* instance = movie.Get();
    if (!instance || instance->GetName() != u"_dialogs") return;
    m_layer = movie;
    instance->SetVisible(true);
    m_ui.AddGlobalHandler(movie);
}

std::vector<Screen*> _ScreenMgr::GetOpenScreens() const {
    std::vector<Screen*> out;
    for (const Entry& e : m_open) {
        if (e.IsLive()) out.push_back(e.screen);
    }
    return out;
}

std::vector<Screen*> _ScreenMgr::GetRemovals() const {
    std::vector<Screen*> out;
    for (const Entry& e : m_removals) {
        if (e.IsLive()) out.push_back(e.screen);
    }
    return out;
}

Handle_IMovie _ScreenMgr::CreateScreen(const WString& definition, const WString& instanceName,
                                       bool withBackground, bool modal) {
    auto* layer = m_layer.GetMovie();
    if (!layer) return Handle_IMovie{};
    const WString name = instanceName.empty() ? definition : instanceName;
    if (Instance_Base* existing = layer->FindChild(name)) {
        // A screen closed and waiting for its destruction is not handed back: what the caller
        // puts into it would go with it in the next step. It goes now, and a new one is made.
        auto* closed = instance_cast<Screen>(existing);
        const size_t at = closed ? IndexOf(m_removals, closed) : SIZE_MAX;
        if (at == SIZE_MAX) return existing->GetHandle();
        m_removals.erase(m_removals.begin() + static_cast<std::ptrdiff_t>(at));
        closed->RemoveFromParent(true);
    }
    const Handle_IMovie handle = layer->CreateInstance(definition, name);
    if (withBackground) {
        if (Screen* screen = instance_cast<Screen>(handle.Get())) screen->CreateBackground(modal);
    }
    return handle;
}

bool _ScreenMgr::HasDefinition(WStringView definition) const {
    const DefinitionLibrary* library = m_ui.GetDefinitionLibrary();
    return library && library->FindDefinition(definition);
}

Screen* _ScreenMgr::FindScreen(WStringView name) const {
    for (const Entry& e : m_open) {
        if (e.IsLive() && e.screen->GetName() == name) return e.screen;
    }
    return nullptr;
}

bool _ScreenMgr::CloseScreen(WStringView name, bool okButton) {
    Screen* screen = FindScreen(name);
    if (!screen) return false;
    screen->Close(okButton);
    return true;
}

void _ScreenMgr::BringToFront(Screen* screen) {
    Instance_Base* layer = m_layer.Get();
    if (!layer || !screen || screen->GetHandle().Get() != screen) return;
    layer->MoveToFront();
    DropDead(m_open);
    const size_t at = IndexOf(m_open, screen);
    if (at == SIZE_MAX) {
        m_open.push_back(MakeEntry(screen));
        return;
    }
    std::swap(m_open[at], m_open.back());
    screen->MoveToFront();
}

void _ScreenMgr::RemoveScreen(Screen* screen) {
    const size_t at = IndexOf(m_open, screen);
    if (at == SIZE_MAX) return;
    m_removals.push_back(m_open[at]);
    m_open.erase(m_open.begin() + static_cast<std::ptrdiff_t>(at));
}

Screen* _ScreenMgr::GetTopModalScreen() const {
    for (size_t i = m_open.size(); i-- > 0;) {
        if (m_open[i].IsLive() && m_open[i].screen->IsModal()) return m_open[i].screen;
    }
    return nullptr;
}

bool _ScreenMgr::IsDrawnOver(const Screen* screen) const {
    const Instance_Movie* layer = m_layer.GetMovie();
    if (!layer || !screen) return false;
    const std::vector<Instance_Base*>& drawn = layer->GetDrawList();
    const auto at = std::find(drawn.begin(), drawn.end(), screen);
    return at != drawn.end() && std::any_of(at + 1, drawn.end(), [](Instance_Base* s) {
               return instance_cast<Screen>(s) != nullptr;
           });
}

void _ScreenMgr::BroadcastMessage(const WString& name, const WString& value) {
    // A screen may close or open screens on a message: walk the entries as they stood and
    // message only those still open and alive.
    const std::vector<Entry> open = m_open;
    for (const Entry& e : open) {
        if (e.IsLive() && IndexOf(m_open, e.screen) != SIZE_MAX) e.screen->OnMessage(name, value);
    }
}

void _ScreenMgr::Update() {
    // 1. Removal pass.
    const std::vector<Entry> removals = m_removals;
    for (const Entry& e : removals) {
        auto it = std::find_if(m_removals.begin(), m_removals.end(),
                               [&](const Entry& r) { return r.screen == e.screen && r.handle == e.handle; });
        if (it == m_removals.end()) continue;
        if (!e.IsLive()) {
            m_removals.erase(it);
            continue;
        }
        if (e.screen->GetState() == Screen::kFadingOut || e.screen->GetPendingState() == Screen::kFadingOut) {
            e.screen->Update();
            continue;
        }
        m_removals.erase(it);
        e.screen->RemoveFromParent(true);
    }

    // 2. Update pass: every open screen once, bottom first. Screens may open, close, reorder
    //    or remove screens meanwhile, so each round takes the lowest open screen not updated
    //    yet in this pass.
    std::vector<Handle_IMovie> done;
    for (;;) {
        Screen* next = nullptr;
        for (const Entry& e : m_open) {
            if (e.IsLive() && std::find(done.begin(), done.end(), e.handle) == done.end()) {
                next = e.screen;
                done.push_back(e.handle);
                break;
            }
        }
        if (!next) break;
        next->Update();
    }
    DropDead(m_open);
}

}  // namespace ZelvEngine
