#pragma once
// The guidance and reference documents of the Help menu: PDF files in the program folder, each
// opened with the desktop's viewer, and the support text. No Qt.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarlo::core {
class DesktopOpener;
struct SettingsGlobals;
}
namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::help {

struct GuidanceDocument {
    std::string_view action;
    std::string_view fileName;  // empty: the action opens nothing
};

// Every document action of the Guidance notes and Reference menus, in menu order.
const std::vector<GuidanceDocument> &guidanceDocuments();

// The document an action opens; `acCSVSpecification` follows the edition. Nothing for an action
// that is not a document action or has no document.
std::optional<std::string> documentFileFor(std::string_view action, bool laEdition);

// Opens the action's document from the program folder (missing: the standard missing-file error).
void OpenGuidanceDocument(ui::UserInterface &ui, core::DesktopOpener &opener, std::string_view action, bool laEdition,
                          const std::string &programFolder);

// `acSupport`: the help line when there is one, otherwise the technical and operational texts.
std::string SupportText(const core::SettingsGlobals &settings);

}  // namespace tarlo::help
