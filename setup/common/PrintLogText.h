#pragma once
// Printing an installer's or uninstaller's log as plain text.

#include <string>

class QPrinter;

namespace tarlo::setup {

// Prints a text on a printer that is set up already; false when the printer fails.
bool printLogText(const std::string &title, const std::string &text, QPrinter &printer);

}  // namespace tarlo::setup
