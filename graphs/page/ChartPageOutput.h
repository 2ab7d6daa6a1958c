#pragma once
// A window's chart page made from its description, printed or saved, and freed.

#include <memory>

#include "analysis/TransitionMatrix.h"
#include "graphs/kinds/ChartPageRequest.h"
#include "reports/defs/TfmTransitionMatrixReport.h"
#include "graphs/page/TfmGraphReportL.h"

class QWidget;

namespace tarlo::core {
class AppContext;
}

namespace tarlo::graphs {

// The page of the request's kind with its labels and chart, the program's title and footer.
std::unique_ptr<TfmGraphReportL> makeChartPage(core::AppContext &ctx, const ChartPageRequest &request);

// Print: the print dialog, then printing unless cancelled. Save: the three-entry list in the
// saved-reports folder under the request's proposed name.
void outputChartPage(core::AppContext &ctx, ui::UserInterface &ui, const ChartPageRequest &request, PageOutput how,
                     QWidget *parent);

// The printed transition matrix of a matrix as its window shows it, with the program's title and
// footer.
std::unique_ptr<reports::TfmTransitionMatrixReport> makeTransitionMatrixReport(core::AppContext &ctx,
                                                                            const analysis::TransitionMatrix &matrix);
// Print: the printer set-up, then printing unless cancelled. Save: "TARLO transition matrix" in
// the saved-reports folder (PDF, pictures, RTF).
void outputTransitionMatrix(core::AppContext &ctx, ui::UserInterface &ui, const analysis::TransitionMatrix &matrix,
                            PageOutput how, QWidget *parent);

}  // namespace tarlo::graphs
