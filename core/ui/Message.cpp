/*
 * Holds the rules message boxes share: button order, standard titles, the button chosen by
 * default, the answer a dismissal stands for, and line endings.
 */
#include "core/ui/Message.h"

namespace tarlo::ui {

const std::vector<Button> &buttonOrder() {
    static const std::vector<Button> order = {
        Button::Yes,    Button::No,  Button::Ok,      Button::Cancel,   Button::Abort, Button::Retry,
        Button::Ignore, Button::All, Button::NoToAll, Button::YesToAll, Button::Help,
    };
    return order;
}

std::vector<Button> Buttons::inOrder() const {
    std::vector<Button> out;
    for (Button b : buttonOrder())
        if (has(b)) out.push_back(b);
    return out;
}

std::string_view standardCaption(MessageKind kind) {
    switch (kind) {
    case MessageKind::Warning: return "Warning";
    case MessageKind::Error: return "Error";
    case MessageKind::Information: return "Information";
    case MessageKind::Confirmation: return "Confirm";
    case MessageKind::Custom: return {};
    }
    return {};
}

// The message's own choice counts only if that button is shown and is not Help. For Abort and
// Retry without a usable choice the result is Retry. None comes back only when no button is shown.
Button defaultButtonOf(const Message &m) {
    if (m.buttons.has(m.defaultButton) && m.defaultButton != Button::Help) return m.defaultButton;
    for (Button b : {Button::Ok, Button::Yes, Button::Retry})
        if (m.buttons.has(b)) return b;
    const auto shown = m.buttons.inOrder();
    return shown.empty() ? Button::None : shown.front();
}

// Cancel is also the answer when none of the three is shown, so callers can receive a button they
// did not offer.
Button dismissAnswerOf(Buttons buttons) {
    for (Button b : {Button::Cancel, Button::No, Button::Ok})
        if (buttons.has(b)) return b;
    return Button::Cancel;
}

// "a\r\nb\rc" becomes "a\nb\nc": a pair counts as one break, while "\r\r" stays two and so keeps
// its blank line.
std::string withLineFeeds(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace tarlo::ui
