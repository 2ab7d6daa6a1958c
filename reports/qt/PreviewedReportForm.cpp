/*
 * Fetches a report through the stored callback and sends it either to the modal preview or
 * straight to the default printer.
 */
#include "reports/qt/PreviewedReportForm.h"

#include "reports/qt/QtReportPreview.h"
#include "reports/qt/ReportPrinter.h"

namespace tarlo::reports {

PreviewedReportForm::PreviewedReportForm(ui::UserInterface &ui, std::string savedReportsFolder, QWidget *parent,
                                         std::function<Report &()> report, std::shared_ptr<void> keep)
    : ui_(ui), savedReportsFolder_(std::move(savedReportsFolder)), parent_(parent), report_(std::move(report)),
      keep_(std::move(keep)) {}

void PreviewedReportForm::preview() {
    // The callback runs at output time, not in the constructor; this call returns once the preview
    // window is closed.
    previewReport(report_(), ui_, {.savedReportsFolder = savedReportsFolder_}, parent_);
}

void PreviewedReportForm::print() { printReportDirect(report_(), ui_); }

}  // namespace tarlo::reports
