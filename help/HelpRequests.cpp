/*
 * Makes the two decisions behind a help request, which file to use and which context to show, as
 * plain functions that keep no state.
 */
#include "help/HelpRequests.h"

#include <filesystem>

namespace tarlo::help {

std::optional<std::string> resolveHelpFile(const std::string &given, const std::string &programHelpFile) {
    const std::string &file = given.empty() ? programHelpFile : given;
    std::error_code ec;
    // The error code overload makes an unreadable path count as missing instead of throwing.
    if (file.empty() || !std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    return file;
}

int contextForF1(int highlightedMenuItemContext, const std::vector<int> &focusChain) {
    if (highlightedMenuItemContext > 0) return highlightedMenuItemContext;
    for (int context : focusChain)
        if (context > 0) return context;
    return 0;
}

}  // namespace tarlo::help
