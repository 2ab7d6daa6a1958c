/*
 * Builds a pupil list with group headings, group counts and a closing bar chart of the group
 * sizes. The bands and controls are laid out once here, and callbacks that share one state object
 * fill in the figures as the report runs. The start of a run clears that state, a group header
 * zeroes the count, each detail row adds one, the group footer prints and stores the total, and
 * the chart in the summary draws the stored totals.
 */
#include "reports/demo/DemoReport.h"

#include <QPainter>
#include <map>
#include <vector>

#include "core/dbf/cursor/Cursor.h"

namespace tarlo::reports {

namespace {

// The running count of the current group, and the label and size of each finished group in printed
// order. The chart's bars follow that order.
struct DemoState {
    int groupRows = 0;
    std::vector<std::pair<std::string, int>> groupSizes;
};

}  // namespace

std::unique_ptr<Report> makeDemoReport(dbf::Cursor &pupils, const DemoReportOptions &o) {
    auto r = std::make_unique<Report>();
    // Every callback holds a share of the state, so it lives on with the report after this
    // function returns.
    auto state = std::make_shared<DemoState>();
    r->title = "TARLO demonstration pupil list";
    r->page.landscape = true;
    r->page.printIfEmpty = true;
    r->setRowSource(std::make_unique<CursorRows>(pupils));
    const double w = r->page.bodyWidthUnits();
    const bool byClass = o.groupField == "CLASS";

    Band &ph = r->pageHeader("PageHeaderBand1", 44);
    ph.addText("lblTitleSysName", {0, 0, w, 14}, o.systemTitle).font.pointSize = 8;
    Control &title = ph.addText("lblReportTitle", {0, 16, w, 24}, r->title);
    title.font.pointSize = 14;
    title.font.bold = true;

    Band &ch = r->columnHeader("ColumnHeaderBand1", 70);
    const struct {
        const char *caption;
        double left, width;
        bool rotated;
    } columns[] = {{"Surname", 0, 160, false},    {"Forename", 165, 130, false},   {"Class", 300, 60, false},
                   {"Year group", 365, 20, true}, {"SEN status", 390, 20, true},   {"Reading", 420, 20, true},
                   {"Writing", 450, 20, true},    {"Number", 480, 20, true},       {"Using", 510, 20, true},
                   {"Shape", 540, 20, true},      {"Handling data", 570, 20, true}};
    for (const auto &c : columns) {
        // Rotated captions use the height from 0 to 66 and upright ones sit at 52 to 68, so both
        // end at about the rule drawn at 68.
        Control &t = ch.addText(std::string("lblHdg") + c.caption,
                                {c.left, c.rotated ? 0.0 : 52.0, c.width, c.rotated ? 66.0 : 16.0}, c.caption);
        t.font.bold = true;
        t.rotated = c.rotated;
    }
    ch.addShape("shpHeaderRule", {0, 68, w, 2}, ShapeKind::HorizontalLine);

    ReportGroup &g = r->addGroup("GroupHeader1", o.groupField, 24, "GroupFooter1", 26);
    g.header->forceNewPage = o.pagePerGroup;
    Control &gl = g.header->addText("lblGroupHeading", {0, 4, w, 18});
    gl.font.bold = true;
    gl.font.pointSize = 10;
    // The field name is copied into the callback, because the options belong to the caller and may
    // be gone when the report runs.
    g.header->beforePrint = [state, field = o.groupField, byClass](BandEvent &e) {
        state->groupRows = 0;
        const std::string value = displayText(e.data()->value(field));
        e.report.control("lblGroupHeading").text =
            (byClass ? "Class " : "DfE ") + (value.empty() ? std::string("(none)") : value);
    };
    Control &gf = g.footer->addText("lblGroupCount", {0, 4, w, 16});
    gf.font.italic = true;
    g.footer->beforePrint = [state, field = o.groupField](BandEvent &e) {
        const std::string value = displayText(e.data()->value(field));
        e.report.control("lblGroupCount").text = "Pupils in this group: " + std::to_string(state->groupRows);
        // A footer follows its group's last row, so the count is complete here. Pupils with a
        // blank group value are charted as "(none)".
        state->groupSizes.emplace_back(value.empty() ? "(none)" : value, state->groupRows);
    };

    Band &d = r->detail("DetailBand1", 15);
    d.addData("dbSurname", {0, 0, 160, 15}, "SURNAME");
    d.addData("dbForename", {165, 0, 130, 15}, "FORENAME");
    d.addData("dbClass", {300, 0, 60, 15}, "CLASS");
    d.addData("dbYearGrp", {365, 0, 25, 15}, "YEAR_GRP");
    d.addData("dbSen", {390, 0, 25, 15}, "SEN_STATUS");
    const char *fields[] = {"READING", "WRITING", "NUMBER", "USING", "SHAPE", "DATA"};
    // Steps of 30 from 420 put the six fields at 420, 450 and so on to 570, under the headings'
    // own positions; a change to one needs the same change to the other.
    for (int i = 0; i < 6; ++i) d.addData(std::string("db") + fields[i], {420.0 + 30 * i, 0, 28, 15}, fields[i]);
    d.beforePrint = [state](BandEvent &) { ++state->groupRows; };

    Band &s = r->summary("SummaryBand1", 420);
    s.forceNewPage = true;
    Control &st = s.addText("lblSummaryTitle", {0, 0, w, 20}, "Pupils in each group");
    st.font.bold = true;
    st.font.pointSize = 12;
    Control &chart = s.addChart("QRChart1", {0, 24, w, 390});
    chart.chart = [state](QPainter &p, const QRectF &target) {
        const auto &sizes = state->groupSizes;
        // The margins leave 50 units at the left for the scale and 50 below for the group names.
        const QRectF plot = target.adjusted(50, 10, -10, -50);
        p.setPen(QPen(Qt::black, 1));
        p.drawLine(plot.bottomLeft(), plot.bottomRight());
        p.drawLine(plot.bottomLeft(), plot.topLeft());
        // Starting at 1 keeps the division for the bar heights valid when no group has rows.
        int most = 1;
        for (const auto &[name, n] : sizes) most = std::max(most, n);
        QFont f("Arial");
        f.setPointSizeF(7);
        p.setFont(f);
        // Five scale marks at quarters of the largest group: for 30 pupils they read 0, 7.5, 15,
        // 22.5 and 30.
        for (int t = 0; t <= 4; ++t) {
            const double y = plot.bottom() - plot.height() * t / 4;
            p.drawText(QRectF(plot.left() - 48, y - 8, 42, 16), Qt::AlignRight | Qt::AlignVCenter,
                       QString::number(most * t / 4.0, 'g', 3));
        }
        // At most 60 bars are drawn, though the scale takes in every group. With no groups the
        // axes stand alone, and the return avoids dividing by zero.
        const std::size_t shown = std::min<std::size_t>(sizes.size(), 60);
        if (shown == 0) return;
        const double slot = plot.width() / double(shown);
        for (std::size_t i = 0; i < shown; ++i) {
            const double h = plot.height() * sizes[i].second / most;
            // A bar fills the middle 70% of its slot: 20 groups on a plot 600 wide give slots of
            // 30 and bars of 21, each set in by 4.5.
            const QRectF bar(plot.left() + slot * i + slot * 0.15, plot.bottom() - h, slot * 0.7, h);
            p.fillRect(bar, QColor(0, 102, 204));
            p.drawText(QRectF(bar.left() - 10, plot.bottom() + 4, bar.width() + 20, 14), Qt::AlignHCenter,
                       QString::fromStdString(sizes[i].first));
        }
    };

    Band &pf = r->pageFooter("PageFooterBand1", 50);
    pf.addPageNumber("lblPage", {w - 200, 2, 200, 14}, PageNumberKind::GroupPage, "Page ").alignment = HAlign::Right;
    addFooterLabels(pf, w, 20);
    SetReportFooter(*r, o.footer);

    // One report object can be run several times, for a PDF and then a preview, and without this
    // reset the chart would show the groups of earlier runs again.
    r->beforePrint = [state](ReportEvent &) {
        state->groupRows = 0;
        state->groupSizes.clear();
        return true;
    };
    return r;
}

}  // namespace tarlo::reports
