/*
 * Builds the log report, which takes over the table, and prints or previews it at once.
 */
#include "reports/qt/ExpectedLevelLogActions.h"

#include <memory>

#include "core/table/ReportTable.h"
#include "reports/defs/TfmExpectedLevelLogReport.h"
#include "reports/qt/PreviewedReportForm.h"

namespace tarlo::reports {

void runExpectedLevelLogReport(ui::UserInterface &ui, const std::string &savedReportsFolder, QWidget *parent,
                               table::ReportTable log, const std::string &fullSystemTitle,
                               const ReportFooterContext &footer, bool print) {
    ExpectedLevelLogRequest q;
    q.fullSystemTitle = fullSystemTitle;
    q.footer = footer;
    // The table is moved in rather than copied, so log must not be used after this.
    auto definition =
        std::make_shared<TfmExpectedLevelLogReport>(std::make_shared<table::ReportTable>(std::move(log)), q);
    // Leaving here, before a form is made, means that an empty log opens no window and prints
    // nothing.
    if (!definition->hasLines()) return;
    std::unique_ptr<ReportForm> form = previewedReportForm(ui, savedReportsFolder, parent, std::move(definition));
    if (print)
        form->print();
    else
        form->preview();
}

}  // namespace tarlo::reports
