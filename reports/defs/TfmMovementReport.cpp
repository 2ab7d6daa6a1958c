/*
 * Turns a set of inputs and a cursor over the comparison data into a finished table report. The
 * constructor works in one pass: it copies the table choices into a request, has the table built
 * from the cursor, composes heading and introduction, then hands table and options to the form
 * that the accessors read. A separate function gathers the inputs from a dispatcher's request.
 */
#include "reports/defs/TfmMovementReport.h"

#include "core/base/Text.h"
#include "reports/common/TableReport.h"
#include "reports/defs/ComparisonTexts.h"

namespace tarlo::reports {

using namespace tarlo::table;

// The parameter is moved into in_ first, so the body must read in_ and not inputs.
TfmMovementReport::TfmMovementReport(MovementReportInputs inputs, dbf::Cursor &compData) : in_(std::move(inputs)) {
    MovementTableRequest request;
    request.scope = in_.scope;
    request.groupCaption = in_.groupCaption;
    request.reportGroupField = in_.reportGroupField;
    request.groupByPercentileBand = in_.groupByPercentileBand;
    request.groupByResultBand = in_.groupByResultBand;
    request.schoolNumberBeforeName = in_.schoolNumberBeforeName;
    request.names = in_.names;
    auto table = std::make_shared<ReportTable>(movementTable(request, compData));
    // The table and the page heading share this text: a scope of "All pupils" gives the title
    // followed by " for All pupils".
    table->title = in_.title + " for " + in_.scope;

    TableReportOptions o;
    o.heading.systemTitle = in_.fullSystemTitle;
    o.heading.title = table->title;
    o.heading.subtitle = basisNeedLine(in_.basisNeedChoice);
    // Grouped by band, the colours of names say nothing, so their two paragraphs go.
    const bool byBand = in_.groupByPercentileBand || in_.groupByResultBand;
    std::string intro = "This report lists assessment data for the years " + in_.startText + " and " + in_.endText +
                        ", and analyses progress over this period in terms of a comparison of actual progress "
                        "against expected progress, and also by change in percentile ranking over the period.";
    // Two carriage returns leave a blank line between paragraphs; each optional paragraph brings
    // its own pair, so a skipped one leaves no gap.
    intro += std::string("\r\r") + kIntroBasisNeed;
    if (!byBand) {
        intro += std::string("\r\r") + kIntroOutOfRange;
        intro += std::string("\r\r") + kIntroMissingLevels;
    }
    if (!in_.percentileNote.empty()) intro += "\r\r" + in_.percentileNote;
    o.heading.intro = intro;
    o.heading.key = {{"High percentile movement threshold", std::to_string(in_.highThreshold)},
                     {"Low percentile movement threshold", std::to_string(in_.lowThreshold)}};
    o.footer = in_.footer;
    o.clock = in_.clock;
    o.landscape = true;
    o.printIfEmpty = true;
    o.groupHeadings = true;
    o.metrics.pointSize = 8;
    o.metrics.rowHeight = 15;
    o.metrics.cellHeight = 13;
    o.metrics.cellGap = 6;
    o.metrics.headingRule = false;
    // The table pointer is empty after this move, so its title has to be set and copied into the
    // heading beforehand.
    form_ = std::make_unique<TableReport>(std::move(table), std::move(o));
    form_->report().title = kReportTitle;
}

// Defined here because the header only forward-declares TableReport, and unique_ptr needs the
// complete type to delete it.
TfmMovementReport::~TfmMovementReport() = default;

Report &TfmMovementReport::report() { return form_->report(); }

const ReportTable &TfmMovementReport::table() const { return form_->table(); }

MovementReportInputs movementReportInputs(const analysis::CompDataParts &parts, const std::string &basisNeedChoice,
                                          const MovementReportRequest &request) {
    MovementReportInputs in;
    in.title = request.title;
    in.scope = request.scope;
    in.groupCaption = request.groupCaption;
    in.startText = request.startText;
    in.endText = request.endText;
    in.groupByPercentileBand = request.groupByPercentileBand;
    in.groupByResultBand = request.groupByResultBand;
    in.reportGroupField = request.groupField;
    // Fills the shared base part of the inputs; the fields set above are the request's own.
    fillCompDataReportInputs(in, parts, basisNeedChoice);
    return in;
}

}  // namespace tarlo::reports
