/*
 * Splits file filter text into description and pattern pairs, and builds the messages of inform
 * and ask, which both go through the virtual message() and leave the caption empty so that the
 * kind's standard one applies.
 */
#include "core/ui/UserInterface.h"

#include <utility>

namespace tarlo::ui {

namespace {

// Keeps empty parts: "a|b|" gives "a", "b" and "", and empty text gives one empty part.
std::vector<std::string> split(std::string_view text, char sep) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(sep, start);
        parts.emplace_back(text.substr(start, end == std::string_view::npos ? text.npos : end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

}  // namespace

std::vector<FileFilter> parseFileFilter(std::string_view filter) {
    std::vector<FileFilter> out;
    const auto parts = split(filter, '|');
    // Stepping by pairs while i + 1 is in range drops an odd last part, such as the empty one
    // after a trailing '|'.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].empty() && parts[i + 1].empty()) continue;
        FileFilter f{parts[i], {}};
        for (const auto &p : split(parts[i + 1], ';'))
            if (!p.empty()) f.patterns.push_back(p);
        out.push_back(std::move(f));
    }
    return out;
}

void UserInterface::inform(MessageKind kind, std::string text, int helpContext) {
    message({.kind = kind, .text = std::move(text), .buttons = Button::Ok, .helpContext = helpContext});
}

Button UserInterface::ask(MessageKind kind, std::string text, Buttons buttons, Button defaultButton, int helpContext) {
    return message({.kind = kind,
                    .text = std::move(text),
                    .buttons = buttons,
                    .defaultButton = defaultButton,
                    .helpContext = helpContext});
}

}  // namespace tarlo::ui
