/*
 * Builds a one-page landscape report around a single chart and lets callers fill, save or print
 * it. The constructor lays out a title, a chain of alternative heading bands, one detail band with
 * the chart, and a footer; the kind string decides which heading keeps its height and how much is
 * left for the chart. Callers then set label texts and hand over a chart, either through fill or
 * through label and setChart, before save or print renders the shared report object. Controls are
 * found by name, so the name strings tie the layout to its callers.
 */
#include "graphs/page/TfmGraphReportL.h"

#include <cmath>

#include <QPainter>

#include "core/conversions/LevelTable.h"
#include "graphs/kinds/PctlGrph.h"
#include "graphs/model/ChartGeometry.h"
#include "graphs/page/PageText.h"
#include "graphs/qt/ChartScene.h"
#include "reports/document/RowSource.h"
#include "reports/qt/ReportPrinter.h"

namespace tarlo::graphs {

namespace {

using reports::Band;
using reports::Control;

// Design units (1/96 inch) across the A4 landscape body within 10 mm margins.
constexpr double kWidth = 1047;
// With the 26-unit title band and the 40-unit footer this makes 717 units, just inside the roughly
// 718 that 190 mm comes to at 96 per inch. Raising any of the three needs an equal cut elsewhere.
constexpr double kChartDesignHeight = 651;

struct HeadingBand {
    const char *name;
    double height;
};
// These heights repeat the ones build passes to addChild. chartHeight subtracts the figure from
// this table while the band takes its own from build, so a height changed in only one place leaves
// a gap or overfills the page.
constexpr HeadingBand kHeadings[] = {{"PctlPupilPageHeader", 112},
                                     {"PctlPageHeader", 64},
                                     {"Comp1PageHeader", 118},
                                     {"Comp3PageHeader", 88},
                                     {"PGPageHeader", 104}};

// Several kinds share a band, so "Comp2" prints under the "Comp1" heading. An unknown kind gives
// null, which chartHeight and build both read as no heading at all.
const char *headingOf(std::string_view kind) {
    if (kind == "PercentilePupil") return "PctlPupilPageHeader";
    if (kind == "PercentileSchool" || kind == "Percentile") return "PctlPageHeader";
    if (kind == "Comp1" || kind == "Comp2") return "Comp1PageHeader";
    if (kind == "Comp3") return "Comp3PageHeader";
    if (kind == "PG") return "PGPageHeader";
    return nullptr;
}


}  // namespace

// The level table is kept by reference and must outlive this object, since setChart reads it for
// axis names. An empty scale is replaced here, so scale_ holds a usable name from the start.
TfmGraphReportL::TfmGraphReportL(std::string kind, std::string scale, const std::string &fullSystemTitle,
                                 const reports::ReportFooterContext &footer, const core::LevelTable &levels,
                                 const reports::FooterClock &clock)
    : kind_(std::move(kind)), scale_(scale.empty() ? "NC Levels" : std::move(scale)), levels_(levels),
      report_(std::make_unique<reports::Report>()) {
    build(fullSystemTitle);
    // Has to follow build, which creates the footer band and its labels.
    reports::SetReportFooter(*report_, footer, clock);
}

// Gives the chart what the heading leaves: "Comp1" gets 651 - 118 = 533 and "PG" gets 651 - 104 =
// 547. build uses the result for both the detail band and the chart control, so the two agree.
double TfmGraphReportL::chartHeight() const {
    const char *shown = headingOf(kind_);
    if (!shown) return kChartDesignHeight;
    for (const HeadingBand &h : kHeadings)
        if (std::string_view(h.name) == shown) return kChartDesignHeight - h.height;
    return kChartDesignHeight;
}

// Creates the controls for every kind, whichever one is in force, then collapses the headings that
// are not wanted. Texts left empty here are for the caller to supply; captions with fixed wording
// are set at once.
void TfmGraphReportL::build(const std::string &fullSystemTitle) {
    reports::Report &r = *report_;
    r.title = "TARLO graph";
    r.page.landscape = true;
    r.page.pageHeaderOnFirstPage = true;
    r.page.pageFooterOnLastPage = true;
    r.page.printIfEmpty = true;

    Band &header = r.pageHeader("PageHeaderBand1", 26);
    pageText(header, "lblTitleSysName", {0, 0, kWidth, 22}, fullSystemTitle, true, 12);

    // The heading bands, chained in this order; all but the kind's collapse to nothing.
    Band &pupil = header.addChild("PctlPupilPageHeader", 112);
    pageText(pupil, "lblPctlPupilTitle", {0, 0, kWidth, 20}, {}, true, 11);
    pageText(pupil, "lblPctlPupilBasisNeed", {0, 22, kWidth, 16});
    Control &pupilNote = pageText(pupil, "lblPctlPupilNote", {0, 40, kWidth, 16}, {}, false, 8);
    pupilNote.wordWrap = true;
    pageText(pupil, "lblPctlPupilNeedsHdg", {0, 60, 320, 16}, "TARLO categories of need for analysis", true, 8);
    pageText(pupil, "lblPctlPupilLearnDiffHdg", {0, 76, 190, 16}, "Degree of learning difficulty", false, 8);
    pageText(pupil, "lblPctlPupilLearnDiff", {192, 76, 80, 16}, {}, false, 8);
    pageText(pupil, "lblPctlPupilOtherNeed1Hdg", {0, 92, 190, 16}, "Other category of need 1", false, 8);
    pageText(pupil, "lblPctlPupilOtherNeed1", {192, 92, 80, 16}, {}, false, 8);
    pageText(pupil, "lblPctlPupilOtherNeed2Hdg", {290, 92, 170, 16}, "Other category of need 2", false, 8);
    pageText(pupil, "lblPctlPupilOtherNeed2", {462, 92, 80, 16}, {}, false, 8);
    pageText(pupil, "lblPctlPupilClassHdg", {560, 60, 90, 16}, "Class", false, 8);
    pageText(pupil, "lblPctlPupilClass", {652, 60, 120, 16}, {}, false, 8);
    pageText(pupil, "lblPctlPupilNcYearHdg", {560, 76, 90, 16}, "NC Year", false, 8);
    pageText(pupil, "lblPctlPupilNcYear", {652, 76, 120, 16}, {}, false, 8);
    pageText(pupil, "lblPctlPupilSenStatusHdg", {790, 60, 110, 16}, "SEN status", false, 8);
    pageText(pupil, "lblPctlPupilSenStatus", {902, 60, 145, 16}, {}, false, 8);
    pageText(pupil, "lblPctlPupilProvisionHdg", {790, 76, 110, 16}, "Type of provision", false, 8);
    pageText(pupil, "lblPctlPupilProvision", {902, 76, 145, 16}, {}, false, 8);

    // Each heading is added as a child of the one before it, not of the page header, which is what
    // makes them a chain. Moving a band means re-parenting its successor as well.
    Band &pctl = pupil.addChild("PctlPageHeader", 64);
    pageText(pctl, "lblPctlTitle", {0, 0, kWidth, 20}, {}, true, 11);
    pageText(pctl, "lblPctlBasisNeed", {0, 22, kWidth, 16});
    Control &pctlNote = pageText(pctl, "lblPctlNote", {0, 40, kWidth, 22}, {}, false, 8);
    pctlNote.wordWrap = true;

    // The left column holds titles and notes up to 700, captions run from 712 to 962 and counts
    // from 964 to 1004. The result total at 1014 is 33 wide and so ends at 1047, the full body
    // width. The note ends at 70 + 46 = 116, inside the band's 118.
    Band &comp1 = pctl.addChild("Comp1PageHeader", 118);
    pageText(comp1, "lblComp1Title", {0, 0, 700, 20}, {}, true, 11);
    pageText(comp1, "lblComp1Years", {0, 20, 700, 16});
    pageText(comp1, "lblComp1BasisNeed", {0, 36, 700, 16});
    pageText(comp1, "lblComp1Scope", {0, 52, 700, 16});
    Control &comp1Note = pageText(comp1, "lblComp1Note", {0, 70, 700, 46}, {}, false, 8);
    comp1Note.wordWrap = true;
    pageText(comp1, "lblTotal", {712, 0, 250, 16}, "Total number of pupils selected", false, 8);
    pageText(comp1, "lblMissingData", {712, 16, 250, 16}, "Pupils missing either start or end result", false, 8);
    pageText(comp1, "lblOutOfRange", {712, 32, 250, 16}, "Pupils with one or more results out of range", false, 8);
    pageText(comp1, "lblComparison", {712, 48, 250, 16}, "Pupils for whom comparison possible", false, 8);
    pageText(comp1, "lblTotalCount", {964, 0, 40, 16}, {}, true, 8);
    pageText(comp1, "lblMissingCount", {964, 16, 40, 16}, {}, true, 8);
    pageText(comp1, "lblResultOutOfRangeCount", {964, 32, 40, 16}, {}, true, 8);
    pageText(comp1, "lblComparisonCount", {964, 48, 40, 16}, {}, true, 8);
    Control &bracket1 = comp1.addShape("imgBracketComp1", {1004, 16, 6, 48}, reports::ShapeKind::VerticalLine);
    // The bracket and its total stay off until a caller enables them by name; while the bracket is
    // off, the placing handler below leaves both where they are.
    bracket1.enabled = false;
    Control &total1 = pageText(comp1, "lblTotalResultCountComp1", {1014, 16, 33, 64}, {}, false, 7);
    total1.enabled = false;
    total1.wordWrap = true;

    Band &comp3 = comp1.addChild("Comp3PageHeader", 88);
    // The title names both points and can run long: a smaller face keeps it clear of the counts.
    pageText(comp3, "lblComp3Title", {0, 0, 700, 20}, {}, true, 9);
    pageText(comp3, "lblComp3BasisNeed", {0, 20, 700, 16});
    pageText(comp3, "lblComp3Scope", {0, 36, 700, 16});
    Control &comp3Note = pageText(comp3, "lblComp3Note", {0, 54, 700, 32}, {}, false, 8);
    comp3Note.wordWrap = true;
    pageText(comp3, "lblComp3Total", {712, 0, 280, 16}, "Total number of pupils selected", false, 8);
    pageText(comp3, "lblComp3Data", {712, 16, 280, 16}, "Pupils with results in both start and end year", false, 8);
    pageText(comp3, "lblComp3TotalCount", {994, 0, 50, 16}, {}, true, 8);
    pageText(comp3, "lblComp3DataCount", {994, 16, 50, 16}, {}, true, 8);

    Band &pg = comp3.addChild("PGPageHeader", 104);
    pageText(pg, "lblPGTitle", {0, 0, 700, 20}, {}, true, 11);
    pageText(pg, "lblPGScope", {0, 20, 700, 16});
    pageText(pg, "lblPGYears", {0, 36, 700, 16});
    Control &pgNote = pageText(pg, "lblPGNote", {0, 54, 700, 48}, {}, false, 8);
    pgNote.wordWrap = true;
    pageText(pg, "lblPgTotal", {712, 0, 250, 16}, "Total number of pupils selected", false, 8);
    pageText(pg, "lblPgMissingData", {712, 16, 250, 16}, "Pupils missing either start or end result", false, 8);
    pageText(pg, "lblPgDataExists", {712, 32, 250, 16}, "Pupils for whom progress can be calculated", false, 8);
    pageText(pg, "lblPgTotalCount", {964, 0, 40, 16}, {}, true, 8);
    pageText(pg, "lblPgMissingDataCount", {964, 16, 40, 16}, {}, true, 8);
    pageText(pg, "lblPgDataExistsCount", {964, 32, 40, 16}, {}, true, 8);
    Control &bracketPg = pg.addShape("imgBracketPG", {1004, 16, 6, 32}, reports::ShapeKind::VerticalLine);
    bracketPg.enabled = false;
    Control &totalPg = pageText(pg, "lblTotalResultCountPG", {1014, 16, 33, 64}, {}, false, 7);
    totalPg.enabled = false;
    totalPg.wordWrap = true;

    // Every heading band but the kind's takes no space.
    const char *shown = headingOf(kind_);
    // Only the height goes to zero. The band and its controls remain in the report, so looking up
    // a label of another kind's heading still finds it. With an unknown kind all five collapse and
    // the chart takes the full 651.
    for (const HeadingBand &h : kHeadings)
        if (!shown || std::string_view(h.name) != shown) r.band(h.name).height = 0;

    const double chartH = chartHeight();
    // Title, heading, chart and footer together fill the 190 mm between the margins exactly;
    // a taller detail band would push the chart onto a second page.
    Band &detail = r.detail("DetailBand1", chartH);
    detail.addChart("QRChart1", {0, 0, kWidth, chartH});
    // The chart is the page's one detail row: without a row the detail band, and with it the
    // chart, would never print.
    r.setRowSource(std::make_unique<reports::RecordRows>(std::vector<core::FieldRecord>(1)));
    // Callers enable what they use.
    Control &threshold = detail.addShape("shpThreshold", {800, 8, 240, 40});
    // The box spans 800 to 1040 across and 8 to 48 down; the two caption rows and their values
    // below are placed to fall inside it. Box, captions and values are separate controls, so each
    // has to be enabled on its own.
    threshold.enabled = false;
    // The row position also picks the wording: a top under 20 is the high threshold. Moving the
    // first row to 20 or beyond would give both rows the low caption.
    for (auto [name, top] : {std::pair{"lblHighThreshold", 10.0}, std::pair{"lblLowThreshold", 28.0}}) {
        Control &c =
            pageText(detail, name, {806, top, 190, 16},
                 top < 20 ? "High percentile movement threshold" : "Low percentile movement threshold", false, 8);
        c.enabled = false;
    }
    for (auto [name, top] : {std::pair{"lblHighThresholdVal", 10.0}, std::pair{"lblLowThresholdVal", 28.0}}) {
        Control &c = pageText(detail, name, {1000, top, 36, 16}, {}, true, 8);
        c.enabled = false;
    }
    // Has neither text nor visibility yet, so a caller must give it both. It overlaps the top of
    // the chart area instead of taking height from it.
    Control &warning = pageText(detail, "lblQuartileWarning", {0, 12, 700, 16}, {}, true, 8);
    warning.color = Qt::red;
    warning.enabled = false;

    Band &footer = r.pageFooter("PageFooterBand1", 40);
    reports::addFooterLabels(footer, kWidth, 4);

    // The bracket beside the comparison and guidance counts follows the widest count.
    auto placeBracket = [this](const char *bracket, std::initializer_list<const char *> counts, const char *total) {
        // The names are copied into a vector because the initializer list's own storage does not
        // last until printing. The handler also holds this object's address, so the object must
        // stay where it was built for as long as the report is used.
        return [this, bracket, counts = std::vector<const char *>(counts), total](reports::BandEvent &) {
            Control &b = report_->control(bracket);
            // Placing waits until the band prints because the counts are filled in after build has
            // finished.
            if (!b.enabled) return;
            double widest = 0;
            // Width is estimated at 7 units a character. With counts "12", "3" and "105" the
            // widest is 21, so the bracket goes to 964 + 21 + 8 = 993 and the total to 1009.
            for (const char *name : counts)
                widest = std::max(widest, 7.0 * static_cast<double>(report_->control(name).text.size()));
            const double left = report_->control(counts.front()).rect.left() + widest + 8;
            b.rect.moveLeft(left);
            report_->control(total).rect.moveLeft(left + 16);
        };
    };
    // "Comp2" shows this same band but gets no handler, so its bracket would keep the fixed
    // position at 1004 if enabled.
    if (kind_ == "Comp1")
        comp1.beforePrint =
            placeBracket("imgBracketComp1", {"lblMissingCount", "lblResultOutOfRangeCount", "lblComparisonCount"},
                         "lblTotalResultCountComp1");
    if (kind_ == "PG")
        pg.beforePrint =
            placeBracket("imgBracketPG", {"lblPgMissingDataCount", "lblPgDataExistsCount"}, "lblTotalResultCountPG");
}

// Takes the chart by value, so the changes for paper never reach the chart on screen. The kind
// decides which adjustments apply, and a later call replaces the earlier chart completely.
void TfmGraphReportL::setChart(ChartSpec chart, bool keepTitle) {
    chart.background = colours::White;
    if (!keepTitle) chart.title.clear();
    chart.subtitle.clear();
    const bool percentile = kind_ == "PercentilePupil" || kind_ == "PercentileSchool" || kind_ == "Percentile";
    if (percentile || kind_ == "Comp3") {
        auto label = [this](double v, double inc) { return levelAxisLabel(levels_, scale_, v, inc); };
        nameTicks(chart, AxisSide::Left, label);
        nameTicks(chart, AxisSide::Right, label);
        // This kind has levels along the bottom as well, whereas the percentile kinds have them
        // only at the sides.
        if (kind_ == "Comp3") nameTicks(chart, AxisSide::Bottom, label);
    }
    if (kind_ == "Comp1" || kind_ == "Comp3" || kind_ == "PG")
        for (Series &s : chart.series)
            if (s.marks.visible) s.marks.hideZero = true;
    // The first series supplies the bars and the second the numbers printed on them, matched by
    // point index. With only one series, each bar gets an empty mark.
    if (kind_ == "Comp2" && chart.count() > 0)
        for (int i = 0; i < static_cast<int>(chart.at(0).points.size()); ++i)
            chart.at(0).points[static_cast<std::size_t>(i)].mark = CompGraph2GetMarkText(chart, i);
    chart_ = std::move(chart);
    // The closure owns a copy of the description, so rendering can happen later and more than
    // once. It copies from chart_ because the parameter has just been moved from; altering chart_
    // afterwards would not change the printed page without a new closure.
    report_->control("QRChart1").chart = [spec = chart_](QPainter &painter, const QRectF &target) {
        qt::paintChart(spec, painter, target);
    };
}

// Labels the request does not name keep whatever state they had, including one left by an earlier
// fill. Each name must match a control created in build.
void TfmGraphReportL::fill(const ChartPageRequest &request) {
    for (const PageLabel &l : request.labels) {
        Control &c = report_->control(l.name);
        // An empty text keeps the wording from build, so a request can switch on a fixed caption
        // such as lblHighThreshold without repeating it. Visibility is overwritten either way, so
        // an empty text cannot be used to clear a label.
        if (!l.text.empty()) c.text = l.text;
        c.enabled = l.enabled;
    }
    setChart(request.chart, true);
}

// Cuts towards zero without rounding: 4.9 gives "4" and -0.5 gives "0". A missing second series or
// an index outside it gives an empty string.
std::string TfmGraphReportL::CompGraph2GetMarkText(const ChartSpec &chart, int index) {
    if (chart.count() < 2 || index < 0 || index >= static_cast<int>(chart.at(1).points.size())) return {};
    const double v = chart.at(1).points[static_cast<std::size_t>(index)].y;
    // Converting NaN or infinity to an integer is undefined, so such points leave here with no
    // mark.
    if (!std::isfinite(v)) return {};
    return std::to_string(static_cast<long long>(std::trunc(v)));
}

reports::SaveResult TfmGraphReportL::save(ui::UserInterface &ui, const std::string &savedReportsFolder,
                                          const std::string &fileName) {
    return reports::saveWithPageList(ui, *report_, savedReportsFolder, fileName);
}

bool TfmGraphReportL::print(QWidget *parent, ui::UserInterface &ui) {
    return reports::printReportWithDialog(*report_, parent, ui);
}

}  // namespace tarlo::graphs
