#pragma once
// The printed transition matrix: one A4 landscape page with the analysis's titles, the legend of
// the colouring shown, the two grids as the window shows them (captions, counts, cell colours)
// and the common footer. Rows come one at a time from the matrix: the P grid's caption row and
// data rows, then the NC grid's.

#include <memory>
#include <string>

#include "analysis/TransitionMatrix.h"
#include "reports/common/ReportFooter.h"
#include "reports/document/Report.h"

namespace tarlo::reports {

// Everything the report is given before it is made, besides the matrix.
struct TransitionReportInputs {
    bool quartiles = false;  // "Quartiles" colouring, else "Progress"
    std::string fullSystemTitle;
    std::string title;       // lblTMTitle
    std::string years;       // lblTMYears
    std::string scope;       // lblTMScope
    std::string colourCoding, quartileWarning, note;
    std::string dataExists;  // lblPgDataExists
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
    static constexpr int kMaxColumnsP = 26, kMaxColumnsNc = 22;

    TfmTransitionMatrixReport(const analysis::TransitionMatrix &matrix, TransitionReportInputs inputs);
    Report &report() { return *report_; }

    // Where a cell of a family sits (before the centring shift) and how wide it is.
    static double cellLeft(bool nc, int column);
    static double cellWidth(bool nc, int column);

private:
    void buildHeader(double w);
    void buildColumnHeader(double w);
    void buildRows(double w);
    void FormCreate(double w);
    bool QuickRep1NeedData();
    void fillRow(bool nc, bool heading, int gridRow);

    const analysis::TransitionMatrix &matrix_;
    TransitionReportInputs in_;
    std::unique_ptr<Report> report_;
    int counter_ = 0;
};

}  // namespace tarlo::reports
