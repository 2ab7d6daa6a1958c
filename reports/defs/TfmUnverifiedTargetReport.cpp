#include "reports/defs/TfmUnverifiedTargetReport.h"

#include <cmath>

#include "core/AppContext.h"
#include "core/base/Text.h"
#include "core/conversions/NcYears.h"
#include "reports/common/ReportHeading.h"

namespace tarlo::reports {

UnverifiedTargetReportRequest unverifiedTargetReportRequest(const core::AppContext &ctx, const std::string &year) {
    UnverifiedTargetReportRequest q;
    q.UnverifiedTargetYear = year;
    q.helpLine = ctx.settings.SupportHelpLine;
    q.helpTech = ctx.settings.SupportHelpTech;
    q.helpOper = ctx.settings.SupportHelpOper;
    q.fullSystemTitle = ctx.years.FullSystemTitle;
    q.ncYears = &ctx.lookups.NcYears;
    q.footer = footerContextFrom(ctx.user, ctx.installation, ctx.years);
    return q;
}

std::string TfmUnverifiedTargetReport::title() const {
    return "Export warning - pupils with unverified targets for Summer " + request_.UnverifiedTargetYear + " found";
}

std::string TfmUnverifiedTargetReport::introduction() const {
    const UnverifiedTargetReportRequest &q = request_;
    const std::string support = !core::trimmed(q.helpLine).empty() ? q.helpLine : q.helpTech + "\r" + q.helpOper;
    return "The following pupils due for inclusion in your export of data have one or more unverified targets for "
           "Summer " +
           q.UnverifiedTargetYear +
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
    report_ = std::make_unique<Report>();
    Report &r = *report_;
    r.title = title();
    r.page.printIfEmpty = true;
    const double w = r.page.bodyWidthUnits();
    addReportHeading(r, {.systemTitle = request_.fullSystemTitle,
                         .title = title(),
                         .scope = {},
                         .continuationScope = {},
                         .intro = introduction()});

    const struct {
        const char *name, *caption;
        double left, width;
    } columns[] = {{"Surname", "Surname", 0, 0.35}, {"Forename", "Forename", 0.36, 0.3},
                   {"NcYear", "NC Year", 0.67, 0.12}, {"Class", "Class", 0.8, 0.2}};
    Band &ch = r.columnHeader("ColumnHeaderBand1", 28);
    Band &d = r.detail("DetailBand1", 15);
    for (const auto &c : columns) {
        ch.addText(std::string("lblHead") + c.name, {c.left * w, 8, c.width * w, 15}, c.caption).font.bold = true;
        d.addText(std::string("lbl") + c.name, {c.left * w, 0, c.width * w, 15});
    }
    ch.addShape("shpHeadRule", {0, 25, w, 0}, ShapeKind::HorizontalLine);
    d.beforePrint = [this](BandEvent &e) {
        RowSource *row = e.data();
        if (!row) return;
        Report &rep = e.report;
        auto text = [&](const char *field) { return core::trimmedRight(row->value(field).asText()); };
        rep.control("lblSurname").text = text("SURNAME");
        rep.control("lblForename").text = text("FORENAME");
        rep.control("lblClass").text = text("CLASS");
        const dbf::Value group = row->value("YEAR_GRP");
        rep.control("lblNcYear").text =
            request_.ncYears && !group.isBlank()
                ? core::YearGroupToNcYear(*request_.ncYears, std::to_string(std::lround(group.asNumber())))
                : std::string();
    };
    addPageFooter(r, request_.footer, request_.clock);
    // The rows from the first record of the caller's filter and order.
    r.setRowSource(std::make_unique<CursorRows>(year));
}

}  // namespace tarlo::reports
