#pragma once
// A message box as logic asks for it: kind, caption, text, buttons, default button, help context.
// The answer is the button pressed; its value is the modal result the suite stores and compares.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarlo::ui {

enum class MessageKind { Warning, Error, Information, Confirmation, Custom };

// Values are the modal results (OK 1 ... Yes to all 10). Help opens help and closes nothing.
enum class Button : std::uint8_t {
    None = 0,
    Ok = 1,
    Cancel = 2,
    Abort = 3,
    Retry = 4,
    Ignore = 5,
    Yes = 6,
    No = 7,
    All = 8,
    NoToAll = 9,
    YesToAll = 10,
    Help = 11,
};

// A set of buttons; a box shows them left to right in the fixed order of buttonOrder().
class Buttons {
public:
    constexpr Buttons() = default;
    constexpr Buttons(Button b) : bits_(bit(b)) {}  // NOLINT: a single button is a set

    constexpr Buttons operator|(Buttons o) const { return fromBits(bits_ | o.bits_); }
    constexpr bool has(Button b) const { return b != Button::None && (bits_ & bit(b)) != 0; }
    constexpr bool empty() const { return bits_ == 0; }
    constexpr bool operator==(const Buttons &) const = default;

    // The buttons of the set in the order they are shown.
    std::vector<Button> inOrder() const;

private:
    static constexpr std::uint16_t bit(Button b) { return b == Button::None ? 0 : std::uint16_t(1u << unsigned(b)); }
    static constexpr Buttons fromBits(std::uint16_t bits) {
        Buttons s;
        s.bits_ = bits;
        return s;
    }
    std::uint16_t bits_ = 0;
};

constexpr Buttons operator|(Button a, Button b) { return Buttons(a) | b; }

// Yes, No, OK, Cancel, Abort, Retry, Ignore, All, No to all, Yes to all, Help.
const std::vector<Button> &buttonOrder();

struct Message {
    MessageKind kind = MessageKind::Information;
    std::string caption;  // empty: the standard caption of the kind
    std::string text;     // lines separated by "\r"
    Buttons buttons = Button::Ok;
    Button defaultButton = Button::None;  // None: the standard default (see defaultButtonOf)
    int helpContext = 0;
};

// "Warning", "Error", "Information", "Confirm"; empty for Custom, which takes the program's title.
std::string_view standardCaption(MessageKind kind);

// The button that is the default and has the focus: the message's own when it is one of its
// buttons, otherwise OK, else Yes, else Retry, else the first button; None without buttons.
Button defaultButtonOf(const Message &m);

// The answer when the box is dismissed without a button (Escape or the window's close button):
// Cancel when offered, else No, else OK, else Cancel as any closed window answers.
Button dismissAnswerOf(Buttons buttons);

// The message text with its line breaks ("\r", "\r\n" or "\n") as line feeds, for display.
std::string withLineFeeds(std::string_view text);

}  // namespace tarlo::ui
