#pragma once
// TextField: a one-line text entry. The text shows on the child "text", the caret is the
// blinking child movie "bar" placed 3 pixels after the measured width of the characters before
// it. The field takes its container's focus on a left press and edits its text with the keys
// it receives as a global key handler while it is enabled and focused: letters, digits, space
// and keypad digits insert (Caps Lock exclusive-or Shift gives upper case), Backspace, Delete,
// Home, End, Left and Right edit and move; each handled key plays "tf_click". Insertions stop
// once the text is longer than the maximum length (so the maximum of 15 lets 16 characters in).

#include "engine/ui/Component.h"

namespace ZelvEngine {

class TextField : public Component {
    ZELV_DECLARE_RINSTANCECLASS(TextField)

    static constexpr int32_t kDefaultMaxLength = 15;
    static constexpr float kCaretGap = 3.0f;

    TextField() = default;

    ZELV_DECLARE_SCRIPT_CLASS(TextField)

    // Movie initialisation; caret at 0; enabled; maximum length 15; its own event handler.
    void Init(const WString& name) override;

    // Gives the text to the text child (when it is live), puts the caret after it.
    void SetText(const WString& text);
    // What the text child holds (the text lives there, whoever set it); empty when it is gone.
    WString GetText() const;
    void SetMaxLength(int32_t length) { m_maxLength = length; }
    int32_t GetMaxLength() const { return m_maxLength; }
    int32_t GetCaretIndex() const { return m_caretIndex; }
    const Handle_IMovie& GetCaret() const { return m_caret; }
    const Handle_IMovie& GetTextChild() const { return m_textChild; }
    // The caret's x = width + 3.
    void PlaceCaret(float width);

    // Enables or disables; a focused field then gives up its container's focus (on every call).
    void SetEnabled(bool on) override;
    // A frame change must not move the caret.
    void SetVisualState(int32_t state) override;
    // Shows and restarts the caret's blink, or hides and stops it.
    void OnFocusChanged(bool focused) override;

    // ---- IInstanceEventHandler ----
    // Finds "bar" and "text", joins the container, becomes a global key handler, empty text,
    // unfocused.
    void OnStart(const Handle_IMovie& movie) override;
    void OnMouseDown(const Handle_IMovie& movie, int32_t button) override;
    void OnMouseEnter(const Handle_IMovie& movie) override;
    void OnMouseLeave(const Handle_IMovie& movie) override;
    void OnKeyDown(const Handle_IMovie& movie, uint32_t key) override;

private:
    // Shows the text and puts the caret at the measured width of the characters before it.
    void ShowTextAndCaret(const WString& text);

    int32_t m_caretIndex = 0;
    int32_t m_maxLength = kDefaultMaxLength;
    Handle_IMovie m_caret;
    Handle_IMovie m_textChild;
};

}  // namespace ZelvEngine
