/*
 * Lists the pupils whose unverified targets an export will leave out, under a heading that
 * explains the warning. The constructor stores the request first, because the title and
 * introduction take their wording from it, then reads the rows from the cursor and passes
 * everything to a table report that it owns.
 */
#include "reports/defs/TfmUnverifiedTargetReport.h"

#include "core/base/Text.h"
#include "reports/common/TableReport.h"
#include "reports/defs/UnverifiedTargetTable.h"

namespace tarlo::reports {

using namespace tarlo::table;

std::string TfmUnverifiedTargetReport::title() const {
    return "Export warning - pupils with unverified targets for Summer " + request_.UnverifiedTargetYear.text() +
           " found";
}

std::string TfmUnverifiedTargetReport::introduction() const {
    const UnverifiedTargetReportRequest &q = request_;
    // A help line of nothing but spaces counts as blank, and the technical and operator texts then
    // take its place on two lines.
    const std::string support = !core::trimmed(q.helpLine).empty() ? q.helpLine : q.helpTech + "\r" + q.helpOper;
    return "The following pupils due for inclusion in your export of data have one or more unverified targets for "
           "Summer " +
           q.UnverifiedTargetYear.text() +
           ".  To avoid the risk of mis-interpretation of unverified targets, any unverified targets based on "
           "Tarlo-generated expected outcome levels will be excluded from the data exported by Tarlo.\r\r"
           "If you wish to review the unverified targets that will be excluded from this export of data for any of "
           "the pupils listed below prior to exporting your data, please cancel this export when prompted; "
           "unverified targets can be reviewed and verified, where appropriate, via the main TARLO data entry "
           "screen\r\r" +
           support;
}

TfmUnverifiedTargetReport::TfmUnverifiedTargetReport(UnverifiedTargetReportRequest request, dbf::Cursor &year)
    : request_(std::move(request)) {
    // The rows are copied during construction, so the caller's filter and order must be set on the
    // cursor beforehand.
    auto table = std::make_shared<ReportTable>(unverifiedTargetTable(year, request_.ncYears));
    table->title = title();
    TableReportOptions o;
    o.heading = {.systemTitle = request_.fullSystemTitle, .title = title(), .intro = introduction()};
    o.footer = request_.footer;
    o.clock = request_.clock;
    // A closed or empty cursor gives a table without rows; the report is still to print then, with
    // its heading and introduction.
    o.printIfEmpty = true;
    o.metrics.headingRule = true;
    o.metrics.pointSize = 8;
    o.metrics.rowHeight = 15;
    form_ = std::make_unique<TableReport>(std::move(table), std::move(o));
}

// TableReport is complete only in this source, so the destructor cannot be left to the header.
TfmUnverifiedTargetReport::~TfmUnverifiedTargetReport() = default;

Report &TfmUnverifiedTargetReport::report() { return form_->report(); }

const ReportTable &TfmUnverifiedTargetReport::table() const { return form_->table(); }

}  // namespace tarlo::reports
