#pragma once
// The main window's assessment-import actions: `acPivatsData` (source choice, years, the PIVATS
// import with its subjects dialog), `acBSquaredData` and `acBareOnlineData` (source and subject
// choices, years, the import) and `acImportCTF` (the one-off question when another tool is the
// definitive source, years, the import). The frame (exclusive use, the lock of the import areas,
// the audit method and the "Pre-..." integrity check) is declared with the standard actions and
// runs first.

#include <functional>
#include <string>
#include <string_view>

#include "import/assessment/ExternalSources.h"

class QWidget;

namespace tarlo::core {
class AppContext;
class TableComponent;
struct EditCapture;
}  // namespace tarlo::core
namespace tarlo::ui {
class UserInterface;
}
namespace tarlo::actions {
class ActionRegistry;
}
namespace tarlo::reports {
class ReportDispatcher;
}
namespace tarlo::validation {
class ValidationWindows;
}

namespace tarlo::imports::assessment {

struct AssessmentImportServices;

struct AssessmentWindows {
    std::function<QWidget *()> parent;
    reports::ReportDispatcher *reports = nullptr;
    validation::ValidationWindows *validation = nullptr;
    // The audit trail's capture of the edit under way (the imported-aspect flags).
    std::function<core::EditCapture *()> editCapture;
};

// The options dialog's aspect choice: the PIVATS dialog, or the B Squared or BAREonline one, over
// ExternalData.dbf held open by the caller; true when it saved.
bool showSourceAspectsDialog(ExternalSourceParts parts, core::TableComponent &externalData, const std::string &source,
                             ui::UserInterface &ui, QWidget *parent);
// That choice over the running program's ExternalData.dbf, for the options dialog.
std::function<bool(const std::string &source)> sourceAspectsChoice(core::AppContext &ctx, ui::UserInterface &ui,
                                                                   std::function<QWidget *()> parent);

// The preview of an import's staged data, shown through the report dispatcher. The Excel/CSV
// and AM7 wizards hand the kind of data they import, which the preview names ("This report
// lists the assessment results for 2010/2011 selected ..."), and PIVATS the variant of its file
// ("PIVATS 5 data report"); it travels as the request's filter text. Empty without a dispatcher.
std::function<void(std::string_view report, std::string_view resultsKind)> importPreview(
    reports::ReportDispatcher *reports);

void registerAssessmentActions(actions::ActionRegistry &actions, core::AppContext &ctx, ui::UserInterface &ui,
                               AssessmentWindows windows);

}  // namespace tarlo::imports::assessment
