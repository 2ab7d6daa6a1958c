/*
 * Turns the CTF export table into a paged report by filling in the options of the general table
 * report. The constructor derives the table at once and hands over callbacks for group headings
 * and for keeping rows together, which the report calls later. Those callbacks read request_, so
 * the request is kept for the object's lifetime.
 */
#include "export/formats/TfmCtfExportReport.h"

#include <cstdlib>

#include "core/GlobalVariables.h"
#include "core/base/Text.h"
#include "export/formats/CtfExportTable.h"
#include "reports/common/TableReport.h"

namespace tarlo::exports {

TfmCtfExportReport::TfmCtfExportReport(CtfExportReportRequest request, std::shared_ptr<const EoksTables> tables,
                                       dbf::Cursor &year)
    : request_(std::move(request)) {
    // Reads request_ and not request, which has already been moved from.
    auto table = std::make_shared<table::ReportTable>(ctfExportTable(*tables, year, request_.ncYears, request_.levels));
    table->title = kTitle;
    reports::TableReportOptions o;
    o.heading.systemTitle = request_.appTitle;
    o.heading.title = kTitle;
    o.footer = request_.footer;
    o.clock = request_.clock;
    o.landscape = true;
    o.groupHeadings = true;
    // Each key stage's pages: its title ("(continued)" after the first) and, on the first, the
    // introduction for its year group.
    o.groupHeading = [this](const table::TableRow &header) {
        // The first group key is the year group as text: "6" gives the introduction for NC Year 6,
        // and a header without keys gives 0.
        reports::ReportHeading h;
        h.systemTitle = request_.appTitle;
        h.title = header.title;
        h.continuationTitle = header.title + " (continued)";
        h.intro = introduction(header.groupKeys.empty() ? 0 : std::atoi(header.groupKeys.front().c_str()));
        return h;
    };
    // A pupil's three rows stay on one page: the first of them looks ahead to the others.
    o.rowsKeptTogether = [rows = table](std::size_t row) {
        // Returns the length of the pupil's block on its first row and 1 on every other row. If
        // rows 4 to 6 share both keys, row 4 gives 7 - 4 = 3 and rows 5 and 6 give 1. Rows with
        // fewer than two keys belong to no pupil and stand alone. The line break between the keys
        // keeps "1" and "12" apart from "11" and "2".
        const auto &all = rows->rows();
        const auto pupilOf = [&all](std::size_t i) {
            const std::vector<std::string> &k = all[i].groupKeys;
            return k.size() < 2 ? std::string() : k[0] + '\n' + k[1];
        };
        const std::string pupil = pupilOf(row);
        if (pupil.empty() || (row > 0 && pupilOf(row - 1) == pupil)) return std::size_t(1);
        std::size_t end = row + 1;
        while (end < all.size() && pupilOf(end) == pupil) ++end;
        return end - row;
    };
    // The subjects' and aspects' headings on their side over their narrow columns.
    o.columnLooks.resize(table->columns.size());
    // The first two columns keep upright headings.
    for (std::size_t c = 2; c < o.columnLooks.size(); ++c) o.columnLooks[c].rotatedHeading = true;
    o.metrics.headingHeight = 116;
    o.metrics.pointSize = 8;
    o.metrics.rowHeight = 15;
    o.metrics.cellHeight = 13;
    o.metrics.headingRule = false;
    o.metrics.totalRule = false;
    form_ = std::make_unique<reports::TableReport>(std::move(table), std::move(o));
    form_->report().title = kTitle;
}

// Defined here because the header only forward-declares TableReport, and unique_ptr needs the
// complete type to delete it.
TfmCtfExportReport::~TfmCtfExportReport() = default;

reports::Report &TfmCtfExportReport::report() { return form_->report(); }

const table::ReportTable &TfmCtfExportReport::table() const { return form_->table(); }

std::string TfmCtfExportReport::introduction(int yearGroup) const {
    const CtfExportReportRequest &q = request_;
    // A helpLine of blanks counts as missing, and helpTech and helpOper then take its place on two
    // lines.
    const std::string support = !core::trimmed(q.helpLine).empty() ? q.helpLine : q.helpTech + "\r" + q.helpOper;
    return "This report lists the assessment results recorded in TARLO for pupils in NC Year " +
           std::to_string(yearGroup) +
           " and the End of Key Stage Teacher Assessments that these equate to.\r"
           "The End of Key Stage Teacher Assessments derived from your TARLO assessment results are calculated in "
           "accordance with the data collection requirements for Key Stages 1, 2 and 3, and take account of the "
           "cross-validation requirements for assessments at P Scales and National Curriculum levels.\r"
           "Please check these assessment results carefully to verify they are complete and correct.\r"
           "For further information, please refer to the guidance notes available via the menu option 'Help | "
           "Guidance notes'\r" +
           support;
}

}  // namespace tarlo::exports
