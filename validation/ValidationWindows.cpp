/*
 * Joins one error list to its window and its report service, and passes that same list to
 * validations through services(). Reports flow back through a callback that prints or previews
 * them.
 */
#include "validation/ValidationWindows.h"

#include "core/GlobalVariables.h"
#include "core/ui/UserInterface.h"
#include "reports/qt/QtReportPreview.h"
#include "reports/qt/ReportPrinter.h"
#include "validation/TfmMatchUpnConfirmationDlg.h"

namespace tarlo::validation {

// The initialisers read parts_, not the moved-from parameter, which relies on parts_ being
// declared first. The callback captures this, so the object must stay where it was built.
ValidationWindows::ValidationWindows(ValidationWindowParts parts, ui::UserInterface &ui,
                                     std::function<QWidget *()> parent)
    : parts_(std::move(parts)), ui_(ui), parent_(std::move(parent)),
      list_(parts_.validation.years, parts_.reports.basicRep.import, ui), view_(list_, nullptr),
      reports_(parts_.reports, ui, [this](reports::Report &report, std::string_view action) {
          // Any action other than "Print" opens the preview.
          if (action == "Print")
              reports::printReportDirect(report, ui_);
          else
              reports::previewReport(report, ui_, {.savedReportsFolder = parts_.folders.SavedReportsFolder},
                                     parent_ ? parent_() : nullptr);
      }) {
    // Linked only here because the view's constructor already needs the list.
    list_.setView(&view_);
    list_.setReports(&reports_);
}

ValidationServices ValidationWindows::services(const core::ImportRun *run) {
    return {parts_.validation, ui_, list_, run};
}

// setMatchReport must come first: calling an empty std::function throws std::bad_function_call.
void ValidationWindows::previewMatchReport(std::string_view fileText) {
    // Given by the assessment imports when the program is put together.
    matchReport_(fileText);
}

bool ValidationWindows::confirmMatches(MatchUpnConfirmation &dialog) {
    TfmMatchUpnConfirmationDlg window(dialog, parent_ ? parent_() : nullptr);
    return window.exec() == QDialog::Accepted;
}

}  // namespace tarlo::validation
