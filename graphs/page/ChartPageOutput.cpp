/*
 * Builds a printable page on demand, for a chart or for a transition matrix, and sends it to one
 * of two outputs: Save goes to the saved-reports folder, any other value prints. Both kinds of
 * page get the system title and a footer read from the user, installation and years at the time of
 * the call. The two output functions own the page they build, and it is destroyed when they
 * return.
 */
#include "graphs/page/ChartPageOutput.h"

#include "analysis/TransitionMatrix.h"
#include "core/GlobalVariables.h"
#include "graphs/page/TfmGraphReportL.h"
#include "reports/common/SaveReport.h"
#include "reports/defs/TfmTransitionMatrixReport.h"
#include "reports/qt/ReportPrinter.h"

namespace tarlo::graphs {

namespace {

// The page of the request's kind with its labels and chart, the program's title and footer.
std::unique_ptr<TfmGraphReportL> makeChartPage(const ChartPageParts &parts, const ChartPageRequest &request) {
    auto page = std::make_unique<TfmGraphReportL>(request.kind, "", parts.years.fullSystemTitle(),
                                                  reports::footerContextFrom(parts.user, parts.installation, parts.years),
                                                  parts.levels);
    page->fill(request);
    return page;
}

}  // namespace

void outputChartPage(const ChartPageParts &parts, ui::UserInterface &ui, const ChartPageRequest &request, PageOutput how,
                     QWidget *parent) {
    std::unique_ptr<TfmGraphReportL> page = makeChartPage(parts, request);
    if (how == PageOutput::Save)
        page->save(ui, parts.folders.SavedReportsFolder, request.fileName);
    else
        page->print(parent, ui);
}

std::unique_ptr<reports::TfmTransitionMatrixReport> makeTransitionMatrixReport(const ChartPageParts &parts,
                                                                            const analysis::TransitionMatrix &matrix) {
    // The matrix fills the inputs first and the title and footer are set on top, so those two
    // assignments must stay between this call and the move into the report.
    reports::TransitionReportInputs in = reports::transitionReportInputs(matrix);
    in.fullSystemTitle = parts.years.fullSystemTitle();
    in.footer = reports::footerContextFrom(parts.user, parts.installation, parts.years);
    return std::make_unique<reports::TfmTransitionMatrixReport>(matrix, std::move(in));
}

void outputTransitionMatrix(const ChartPageParts &parts, ui::UserInterface &ui, const analysis::TransitionMatrix &matrix,
                            PageOutput how, QWidget *parent) {
    // Kept in a local because the save and print calls work on the Report it hands out, so it has
    // to live until they return.
    auto report = makeTransitionMatrixReport(parts, matrix);
    if (how == PageOutput::Save)
        reports::saveWithPageList(ui, report->report(), parts.folders.SavedReportsFolder,
                                  reports::TfmTransitionMatrixReport::kFileName);
    else
        reports::printReportWithDialog(report->report(), parent, ui);
}

}  // namespace tarlo::graphs
