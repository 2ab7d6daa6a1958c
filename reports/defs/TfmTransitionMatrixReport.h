#pragma once
// The printed transition matrix: the matrix's table (both grids, captions on teal, counts on the
// colours of the colouring shown) laid out by the one table report on an A4 landscape page,
// under the analysis's titles and a drawing of what the table cannot say: the legend of the
// colouring, the warnings, the learner count and the axes.

#include <memory>
#include <string>

#include "analysis/TransitionMatrix.h"
#include "reports/common/ReportFooter.h"
#include "reports/document/Report.h"

namespace tarlo::reports {

class TableReport;

// Everything the report is given before it is made, besides the matrix.
struct TransitionReportInputs {
    bool quartiles = false;  // "Quartiles" colouring, else "Progress"
    std::string fullSystemTitle;
    std::string title;
    std::string years;
    std::string scope;
    std::string colourCoding, quartileWarning, note;
    std::string dataExists;  // the caption of the learner count
    int learnerCount = 0;
    std::string topAxis, leftAxis;
    std::string ofstedFilter;  // empty: not printed
    ReportFooterContext footer;
    FooterClock clock = localFooterTime;
};

// The inputs as the matrix window fills them from its parameters.
TransitionReportInputs transitionReportInputs(const analysis::TransitionMatrix &matrix);

class TfmTransitionMatrixReport {
public:
    static constexpr const char *kReportTitle = "Progress analysis report";
    static constexpr const char *kFileName = "TARLO transition matrix";

    TfmTransitionMatrixReport(const analysis::TransitionMatrix &matrix, TransitionReportInputs inputs);
    ~TfmTransitionMatrixReport();
    Report &report();
    const table::ReportTable &table() const;

private:
    std::unique_ptr<TableReport> form_;
};

}  // namespace tarlo::reports
