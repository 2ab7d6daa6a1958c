#pragma once
// Which help file and which help context a request uses. No Qt: the viewer and the F1 filter
// (TfmHelpViewer, QtHelpSystem) ask these.

#include <optional>
#include <string>
#include <vector>

namespace tarlo::help {

// The help file every help request opens, beside the program and copied by start-up into the
// computer's working folder.
inline constexpr const char *kHelpFileName = "TarloHelp.qch";

// The file a request uses: the one it names, else the program's help file; nothing when that
// file does not exist (the request then does nothing).
std::optional<std::string> resolveHelpFile(const std::string &given, const std::string &programHelpFile);

// F1: the highlighted menu item's context, else the first context found from the focused control
// up through its parents to its window (`focusChain`, focused control first), else 0 (contents).
int contextForF1(int highlightedMenuItemContext, const std::vector<int> &focusChain);

}  // namespace tarlo::help
