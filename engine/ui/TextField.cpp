#include "engine/ui/TextField.h"

#include "engine/script/LuaBinding.h"
#include "engine/ui/Button.h"
#include "engine/ui/WidgetText.h"
#include "platform/os/NativeWindow.h"

namespace ZelvEngine {

ZELV_DEFINE_RINSTANCECLASS(TextField, Component, ZELV_FACTORY(TextField), u"TextField",
                           &TextField::BindScriptClass)

namespace {

constexpr int32_t kLeft = 0;

enum Key : uint32_t {
    kBackspace = 8,
    kSpace = 32,
    kEnd = 35,
    kHome = 36,
    kLeftArrow = 37,
    kRightArrow = 39,
    kDelete = 46,
};

// The character a key inserts, or 0. Virtual-key codes have no lower-case letters: 97 to 105
// are keypad digits and the codes above them are keypad operators and function keys, which
// insert nothing.
char16_t InsertedCharacter(uint32_t key, bool upper) {
    if (key == kSpace || (key >= '0' && key <= '9')) return static_cast<char16_t>(key);
    if (key >= 'A' && key <= 'Z') return static_cast<char16_t>(upper ? key : key + 32);
    if (key >= 96 && key <= 105) return static_cast<char16_t>(key - 48);
    return 0;
}

}  // namespace

void TextField::BindScriptClass() { lua::BindPlainClass<TextField, Component>(); }

void TextField::CreateScriptTable(const char* className) {
    lua::CreateScriptTableFor<TextField>(this, className);
}

void TextField::Init(const WString& name) {
    Component::Init(name);
    m_caretIndex = 0;
    m_enabled = true;
    m_maxLength = kDefaultMaxLength;
    SetEventHandler(this);
}

WString TextField::GetText() const {
    Instance_Base* child = m_textChild.Get();
    return child ? GetWidgetChildText(*child) : WString();
}

void TextField::SetText(const WString& text) {
    m_caretIndex = static_cast<int32_t>(text.size());
    ShowTextAndCaret(text);
}

void TextField::ShowTextAndCaret(const WString& text) {
    Instance_Base* child = m_textChild.Get();
    if (!child) return;
    SetWidgetChildText(*child, text);
    // Measured on what the child shows (it may have localised the text).
    const WString shown = GetWidgetChildText(*child);
    const size_t count = std::min(static_cast<size_t>(std::max(m_caretIndex, 0)), shown.size());
    PlaceCaret(MeasureWidgetChildText(*child, WStringView(shown).substr(0, count)));
}

void TextField::PlaceCaret(float width) {
    if (Instance_Base* caret = m_caret.Get()) caret->SetX(width + kCaretGap);
}

void TextField::SetEnabled(bool on) {
    Component::SetEnabled(on);
    if (m_focused) {
        if (Container* container = GetParentContainer()) container->ClearFocus(false);
    }
}

void TextField::SetVisualState(int32_t state) {
    Instance_Base* caret = m_caret.Get();
    const float x = caret ? caret->GetX() : 0.0f;
    Component::SetVisualState(state);
    if ((caret = m_caret.Get())) caret->SetX(x);
}

void TextField::OnFocusChanged(bool focused) {
    Component::OnFocusChanged(focused);
    auto* caret = m_caret.GetMovie();
    if (!caret) return;
    if (focused) {
        caret->SetVisible(true);
        caret->SetFrame(0);
        caret->SetPlaying(true);
    } else {
        caret->SetVisible(false);
        caret->SetPlaying(false);
    }
}

void TextField::OnStart(const Handle_IMovie& movie) {
    m_caret = FindChildByPath(u"bar").AsMovie();
    m_textChild = FindWidgetTextChild(*this, u"text");
    Component::OnStart(movie);
    AddAsGlobalHandler();
    SetText(WString());
    OnFocusChanged(false);
}

void TextField::OnMouseDown(const Handle_IMovie& /*movie*/, int32_t button) {
    if (!m_enabled || button != kLeft) return;
    if (Container* container = GetParentContainer()) container->SetFocus(this);
}

void TextField::OnMouseEnter(const Handle_IMovie& /*movie*/) { widget::OnMouseEnter(*this); }

void TextField::OnMouseLeave(const Handle_IMovie& /*movie*/) {
    if (m_enabled) SetVisualState(0);
}

void TextField::OnKeyDown(const Handle_IMovie& /*movie*/, uint32_t key) {
    if (!m_enabled || !m_focused || !m_textChild.Get()) return;
    if (key >= 106 && key <= 111) return;
    if (auto* caret = m_caret.GetMovie()) caret->SetFrame(0);
    const bool upper = platform::os::IsCapsLockOn() != platform::os::IsShiftHeld();
    WString text = GetText();
    const int32_t length = static_cast<int32_t>(text.size());
    if (m_caretIndex > length) m_caretIndex = length;
    if (m_caretIndex < 0) m_caretIndex = 0;

    if (const char16_t ch = InsertedCharacter(key, upper)) {
        if (length > m_maxLength) return;
        text.insert(static_cast<size_t>(m_caretIndex), 1, ch);
        ++m_caretIndex;
    } else {
        switch (key) {
        case kBackspace:
            if (m_caretIndex > 0) {
                text.erase(static_cast<size_t>(m_caretIndex - 1), 1);
                --m_caretIndex;
            }
            break;
        case kDelete:
            if (m_caretIndex < length) text.erase(static_cast<size_t>(m_caretIndex), 1);
            break;
        case kHome: m_caretIndex = 0; break;
        case kEnd: m_caretIndex = length; break;
        case kLeftArrow:
            if (m_caretIndex > 0) --m_caretIndex;
            break;
        case kRightArrow:
            if (m_caretIndex < length) ++m_caretIndex;
            break;
        default: return;
        }
    }
    ShowTextAndCaret(text);
    PlaySoundEvent(u"tf_click");
}

}  // namespace ZelvEngine
