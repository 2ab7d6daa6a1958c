#include "graphs/page/ChartPageOutput.h"

#include "analysis/TransitionMatrix.h"
#include "core/AppContext.h"
#include "graphs/page/TfmGraphReportL.h"
#include "reports/common/SaveReport.h"
#include "reports/defs/TfmTransitionMatrixReport.h"
#include "reports/qt/ReportPrinter.h"

namespace tarlo::graphs {

namespace {

// The page of the request's kind with its labels and chart, the program's title and footer.
std::unique_ptr<TfmGraphReportL> makeChartPage(core::AppContext &ctx, const ChartPageRequest &request) {
    auto page = std::make_unique<TfmGraphReportL>(request.kind, "", ctx.years.fullSystemTitle(),
                                                  reports::footerContextFrom(ctx.user, ctx.installation, ctx.years),
                                                  ctx.lookups.Levels);
    page->fill(request);
    return page;
}

}  // namespace

void outputChartPage(core::AppContext &ctx, ui::UserInterface &ui, const ChartPageRequest &request, PageOutput how,
                     QWidget *parent) {
    std::unique_ptr<TfmGraphReportL> page = makeChartPage(ctx, request);
    if (how == PageOutput::Save)
        page->save(ui, ctx.folders.SavedReportsFolder, request.fileName);
    else
        page->print(parent, ui);
}

std::unique_ptr<reports::TfmTransitionMatrixReport> makeTransitionMatrixReport(core::AppContext &ctx,
                                                                            const analysis::TransitionMatrix &matrix) {
    reports::TransitionReportInputs in = reports::transitionReportInputs(matrix);
    in.fullSystemTitle = ctx.years.fullSystemTitle();
    in.footer = reports::footerContextFrom(ctx.user, ctx.installation, ctx.years);
    return std::make_unique<reports::TfmTransitionMatrixReport>(matrix, std::move(in));
}

void outputTransitionMatrix(core::AppContext &ctx, ui::UserInterface &ui, const analysis::TransitionMatrix &matrix,
                            PageOutput how, QWidget *parent) {
    auto report = makeTransitionMatrixReport(ctx, matrix);
    if (how == PageOutput::Save)
        reports::saveWithPageList(ui, report->report(), ctx.folders.SavedReportsFolder,
                                  reports::TfmTransitionMatrixReport::kFileName);
    else
        reports::printReportWithDialog(report->report(), parent, ui);
}

}  // namespace tarlo::graphs
