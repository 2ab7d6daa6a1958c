/*
 * Lays out a finished log table as a landscape report under a fixed title and introduction. The
 * constructor works out which rows belong together on a page and then passes the table on to the
 * TableReport, which serves report(), table() and hasLines() from then on.
 */
#include "reports/defs/TfmExpectedLevelLogReport.h"

#include "core/table/ReportTable.h"
#include "reports/common/TableReport.h"

namespace tarlo::reports {

using namespace tarlo::table;

const char *const TfmExpectedLevelLogReport::kIntroduction =
    "This report details the outcome of the process of generating expected outcome levels for each subject for "
    "each of the pupils selected.\rWhere expected outcome levels could not be generated for a subject, an "
    "explanation of the reason(s) for this is given, enabling you to make any appropriate changes to pupil data "
    "before attempting to generate expected outcome levels for the pupil again.";

TfmExpectedLevelLogReport::TfmExpectedLevelLogReport(std::shared_ptr<const ReportTable> log,
                                                     const ExpectedLevelLogRequest &request) {
    TableReportOptions o;
    o.heading = {.systemTitle = request.fullSystemTitle, .title = kTitle, .intro = kIntroduction};
    o.footer = request.footer;
    o.clock = request.clock;
    o.metrics.headingRule = true;
    o.metrics.pointSize = 8;
    o.metrics.rowHeight = 15;
    o.landscape = true;
    // A pupil's line and all its aspects on one page: a page never starts with a list of
    // aspects whose pupil was named on the page before.
    std::vector<std::size_t> kept(log->rows().size(), 1);
    // Each pupil's header row gets the length of its block, the other rows keep 1. With a header
    // at row 0, details at 1 to 3 and the next header at 4, kept[0] becomes 4. A header without
    // details gets 1, and a row of another kind ends the block.
    for (std::size_t i = 0; i < log->rows().size(); ++i) {
        if (log->rows()[i].kind != RowKind::GroupHeader) continue;
        std::size_t end = i + 1;
        while (end < log->rows().size() && log->rows()[end].kind == RowKind::Detail) ++end;
        kept[i] = end - i;
    }
    o.rowsKeptTogether = [kept = std::move(kept)](std::size_t row) {
        return row < kept.size() ? kept[row] : std::size_t(1);
    };
    // The log is moved last, after its rows have been counted; the lambda above has its own copy
    // of the counts.
    form_ = std::make_unique<TableReport>(std::move(log), std::move(o));
}

TfmExpectedLevelLogReport::~TfmExpectedLevelLogReport() = default;

Report &TfmExpectedLevelLogReport::report() { return form_->report(); }

const ReportTable &TfmExpectedLevelLogReport::table() const { return form_->table(); }

bool TfmExpectedLevelLogReport::hasLines() const { return !form_->table().empty(); }

}  // namespace tarlo::reports
