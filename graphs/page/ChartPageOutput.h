#pragma once
// A window's chart page made from its description, printed or saved, and freed.

#include <memory>

#include "graphs/kinds/ChartPageRequest.h"

class QWidget;

namespace tarlo::ui {
class UserInterface;
}
namespace tarlo::analysis {
class TransitionMatrix;
}
namespace tarlo::reports {
class TfmTransitionMatrixReport;
}

namespace tarlo::graphs {

// Print: the print dialog, then printing unless cancelled. Save: the three-entry list in the
// saved-reports folder under the request's proposed name.
void outputChartPage(const ChartPageParts &parts, ui::UserInterface &ui, const ChartPageRequest &request, PageOutput how,
                     QWidget *parent);

// The printed transition matrix of a matrix as its window shows it, with the program's title and
// footer.
std::unique_ptr<reports::TfmTransitionMatrixReport> makeTransitionMatrixReport(const ChartPageParts &parts,
                                                                            const analysis::TransitionMatrix &matrix);
// Print: the printer set-up, then printing unless cancelled. Save: "TARLO transition matrix" in
// the saved-reports folder (PDF, pictures, RTF).
void outputTransitionMatrix(const ChartPageParts &parts, ui::UserInterface &ui, const analysis::TransitionMatrix &matrix,
                            PageOutput how, QWidget *parent);

}  // namespace tarlo::graphs
