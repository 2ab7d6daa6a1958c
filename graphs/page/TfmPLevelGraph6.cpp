/*
 * Lays out a landscape report in which each detail row is a whole page with its own chart. Before
 * a rendering the records are split into pages; the row source then steps through them, and the
 * detail band fills its labels and chart from the current one. pages_, next_ and current_ carry
 * the position between these callbacks, which hold this object's address, so it must not move
 * while the report is in use.
 */
#include "graphs/page/TfmPLevelGraph6.h"

#include "core/GlobalVariables.h"
#include "core/LookupLists.h"
#include "core/analysis/AnalysisServices.h"
#include "core/base/CursorReading.h"
#include "core/dbf/DbfError.h"
#include "graphs/qt/ChartScene.h"

namespace tarlo::graphs {

namespace {

reports::Control &text(reports::Band &band, const char *name, QRectF rect, bool bold = false, double points = 9) {
    reports::Control &c = band.addText(name, rect);
    c.font.bold = bold;
    c.font.pointSize = points;
    c.wordWrap = true;
    return c;
}

// Used both to size the detail band and to create the footer, so the two always fill the page
// together.
constexpr double kFooterHeight = 40;

}  // namespace

TfmPLevelGraph6::TfmPLevelGraph6(PupilChartParts parts, dbf::Cursor &p6, std::string subject, YearSeriesTable yearSlots,
                                 const reports::GroupReportRequest &group, const reports::FooterClock &clock)
    : parts_(parts), p6_(p6),
      logic_(P6Parts{parts.lookups, parts.analysis}, std::move(subject), std::move(yearSlots), group.basisNeed, group),
      report_(std::make_unique<reports::Report>()) {
    using reports::Band;
    using reports::BandEvent;
    reports::Report &rep = *report_;
    rep.title = logic_.reportTitle();
    rep.page.landscape = true;
    // The pages are read afresh at each rendering (preview, print, save).
    rep.beforePrint = [this](reports::ReportEvent &) {
        // An empty field means no grouping, and the heading is then left blank.
        const std::string field = logic_.group().groupField;
        pages_ = logic_.paginate(
            p6_,
            [this, field](const dbf::Cursor &record) -> std::string {
                if (field.empty()) return {};
                // A grouping the headings do not know (a field P6Data.dbf lacks) is headed by its value.
                try {
                    return core::GroupHeadingText({parts_.lookups, parts_.pupilData}, record, field, true);
                } catch (const dbf::DbfError &) {
                    return core::trimmedText(record, "GROUP_VAL");
                }
            },
            logic_.group().groupBySex);
        // Without this a second rendering, such as printing after a preview, would start past the
        // last page and find no rows.
        next_ = 0;
        return true;
    };
    // next_ is the page to fetch and current_ the one being printed. They are kept apart because
    // the detail band reads current_ after next_ has already advanced. An empty page list yields
    // no rows.
    rep.setRowSource(std::make_unique<reports::NeedDataRows>([this] {
        if (next_ >= pages_.size()) return false;
        current_ = next_++;
        return true;
    }));
    const double w = rep.page.bodyWidthUnits();
    const double h = rep.page.heightUnits() - reports::unitsFromMm(rep.page.marginTopMm + rep.page.marginBottomMm) -
                     kFooterHeight;

    Band &d = rep.detail("DetailBand1", h);
    d.forceNewPage = true;
    text(d, "lblSysName", {0, 0, w, 20}, true, 12).text = parts_.years.fullSystemTitle();
    text(d, "lblReportTitle", {0, 22, w, 20}, true, 11);
    text(d, "lblIntro", {0, 44, w, 30}, false, 8);
    text(d, "lblGroupName", {0, 76, w * 0.6, 18}, true, 10);
    text(d, "lblBasisNeed", {w * 0.6, 76, w * 0.4, 18}).alignment = reports::HAlign::Right;
    text(d, "lblProgressNote", {0, 96, w, 30}, false, 8);
    // The chart ends at h - 20, leaving the bottom strip for the page label that starts at h - 18.
    d.addChart("QRChart1", {0, 128, w, h - 128 - 20});
    text(d, "lblPage", {0, h - 18, w, 16}).alignment = reports::HAlign::Right;
    // A group's first page carries the full title, introduction and progress note. Later pages use
    // continuation wording and blank the other two, which must be done explicitly because the same
    // controls serve each page.
    d.beforePrint = [this](BandEvent &e) {
        reports::Report &r = e.report;
        const P6Page &p = pages_.at(current_);
        r.control("lblReportTitle").text = p.firstOfGroup ? logic_.groupTitle(p) : logic_.continuationTitle(p);
        r.control("lblIntro").text = p.firstOfGroup ? logic_.intro() : std::string();
        r.control("lblGroupName").text = p.firstOfGroup ? p.groupName : logic_.continuationGroupName(p);
        r.control("lblBasisNeed").text = logic_.basisNeedLine();
        r.control("lblProgressNote").text = p.firstOfGroup ? logic_.progressNote() : std::string();
        r.control("lblPage").text = "Page " + std::to_string(p.pageInGroup);
        // The chart is worked out now and stored in the closure, so painting does not depend on
        // where current_ stands by then.
        r.control("QRChart1").chart = [spec = logic_.chart(p, parts_.lookups.Levels)](QPainter &painter,
                                                                                   const QRectF &target) {
            qt::paintChart(spec, painter, target);
        };
    };

    Band &pf = rep.pageFooter("PageFooterBand1", kFooterHeight);
    reports::addFooterLabels(pf, w, 10);
    // Comes after addFooterLabels, which creates the labels in the footer band.
    reports::SetReportFooter(rep, reports::footerContextFrom(parts_.user, parts_.installation, parts_.years), clock);
}

}  // namespace tarlo::graphs
