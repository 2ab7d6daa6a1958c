/*
 * Lays out and fills the landscape page that the printed level graphs of a pupil share. The
 * constructor places the controls once, with the chart and detail texts left empty. For each row
 * printed, the band's beforePrint asks the derived form for page() and copies its texts, chart and
 * captions into those controls, then reads the details from taMinus0. The year table's position is
 * therefore the state everything hangs on: page(), pupilName() and basisKey() all speak of the
 * record it stands on.
 */
#include "graphs/page/PupilGraphReport.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

#include "core/GlobalVariables.h"
#include "core/LookupLists.h"
#include "core/modules/TdmPupilData.h"
#include "core/analysis/AnalysisServices.h"
#include "core/base/CursorReading.h"
#include "graphs/qt/ChartScene.h"
#include "reports/defs/YearTableRows.h"

namespace tarlo::graphs {

namespace {

// Unlike pageText, these controls wrap, which the note and long detail texts need in their fixed
// boxes.
reports::Control &text(reports::Band &band, const char *name, QRectF rect, std::string value = {}, bool bold = false,
                       double points = 9) {
    reports::Control &c = band.addText(name, rect, std::move(value));
    c.font.bold = bold;
    c.font.pointSize = points;
    c.wordWrap = true;
    return c;
}

// Taken off the body height as well as given to the footer band, so that the pupil's band and the
// footer fit on one page together.
constexpr double kFooterHeight = 40;
constexpr double kCaptionStrip = 22;

}  // namespace

void paintChartWithCaptions(const ChartSpec &chart, const std::vector<CategoryCaption> &captions, QPainter &painter,
                            const QRectF &target) {
    // Without captions the chart gets the whole target, with no strip kept free at the bottom.
    if (captions.empty()) {
        qt::paintChart(chart, painter, target);
        return;
    }
    const QRectF area(target.left(), target.top(), target.width(), target.height() - kCaptionStrip);
    const QRectF device = painter.worldTransform().mapRect(area);
    const double dpiX = painter.device() ? painter.device()->logicalDpiX() : 96;
    const double dpiY = painter.device() ? painter.device()->logicalDpiY() : 96;
    // The scene is laid out in 96 dpi units whatever the device, so text and lines keep their
    // proportions: 3000 device pixels at 300 dpi become 960 units.
    const QSizeF logical(device.width() * 96.0 / dpiX, device.height() * 96.0 / dpiY);
    // An area under one unit draws nothing; the return comes before save(), so there is nothing to
    // restore.
    if (logical.width() < 1 || logical.height() < 1) return;
    qt::ChartScene scene(chart, logical);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    scene.render(painter, area);
    // The categories' edges in the page's units, from the plot map of the scene as drawn.
    const double sx = area.width() / logical.width();
    // Read after render(), since the captions have to line up with the plot as it was drawn. The
    // map belongs to `scene`, which must outlive its use below.
    const PlotMap &map = scene.plotMap();
    auto xOf = [&](double category) { return area.left() + map.px(category) * sx; };
    QFont font = painter.font();
    font.setPointSizeF(8);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QPen(Qt::black, 1));
    const double top = area.bottom() + 2, bottom = target.bottom();
    for (const CategoryCaption &c : captions) {
        // Half a category is added on either side: a run from 0 to 2 reaches from -0.5 to 2.5, so
        // the next run, starting at 3, shares its edge.
        const double left = xOf(c.first - 0.5), right = xOf(c.last + 0.5);
        painter.drawLine(QPointF(left, top), QPointF(left, bottom));
        painter.drawLine(QPointF(right, top), QPointF(right, bottom));
        // A caption keeps to one line, set smaller where its categories are narrow.
        const QString caption = QString::fromStdString(c.text);
        QFont fitted = font;
        // Goes down from 8 points in halves and stops at 5.5, at most five steps. A caption still
        // too wide then runs over its edges, as clipping is off. The 4 units keep the text clear
        // of the rules.
        while (fitted.pointSizeF() > 5.5 && QFontMetricsF(fitted, painter.device()).horizontalAdvance(caption) >
                                                 right - left - 4)
            fitted.setPointSizeF(fitted.pointSizeF() - 0.5);
        painter.setFont(fitted);
        painter.drawText(QRectF(left, top, right - left, bottom - top), Qt::AlignCenter | Qt::TextDontClip, caption);
    }
    painter.restore();
}

PupilGraphReport::~PupilGraphReport() = default;

// An empty basis choice becomes "Ignore", so the later lookups have a choice to work with. page()
// is pure virtual and must not be called from here; it is first reached through beforePrint, when
// the derived form is complete.
PupilGraphReport::PupilGraphReport(PupilChartParts parts, std::string title, PupilGraphRecords records,
                                   std::string basisChoice, const reports::FooterClock &clock)
    : parts_(parts), report_(std::make_unique<reports::Report>()),
      basisChoice_(basisChoice.empty() ? std::string("Ignore") : std::move(basisChoice)) {
    using reports::Band;
    using reports::BandEvent;
    reports::Report &rep = *report_;
    rep.title = std::move(title);
    rep.page.landscape = true;
    core::TableComponent &year = parts_.pupilData.taMinus0;
    if (records == PupilGraphRecords::All)
        rep.setRowSource(std::make_unique<reports::YearTableRows>(year));
    else
        rep.setRowSource(std::make_unique<reports::CurrentRecordRows>(year));
    const double w = rep.page.bodyWidthUnits();
    const double h = rep.page.heightUnits() - reports::unitsFromMm(rep.page.marginTopMm + rep.page.marginBottomMm) -
                     kFooterHeight;

    // The whole page is the pupil's band: one page each.
    Band &d = rep.detail("DetailBand1", h);
    d.forceNewPage = true;
    text(d, "lblTitleSysName", {0, 0, w, 22}, parts_.years.fullSystemTitle(), true, 12);
    text(d, "lblNameClass", {0, 24, w, 20}, {}, true, 11);
    text(d, "lblBasisNeed", {0, 46, w, 16});
    text(d, "lblNote", {0, 64, w, 34}, {}, false, 8);
    // The chart starts at 100 and ends 6 units above the details, which take the last 100 units,
    // so its height is h - 206.
    const double chartTop = 100, detailsTop = h - 100;
    d.addChart("QRChart1", {0, chartTop, w, detailsTop - chartTop - 6});

    text(d, "lblNeedsCaption", {0, detailsTop, 420, 16}, "TARLO categories of need for analysis", true, 9);
    const char *needLabels[3] = {"Degree of learning difficulty", "Other category of need 1",
                                 "Other category of need 2"};
    const char *needNames[3] = {"LEARN_DIFF", "OTHERNEED1", "OTHERNEED2"};
    for (int i = 0; i < 3; ++i) {
        text(d, (std::string("lblNeedLabel") + std::to_string(i + 1)).c_str(), {0, detailsTop + 20 + 18.0 * i, 180, 16},
             needLabels[i]);
        // These controls carry the field's own name, which lets beforePrint fill them by one loop
        // over field names; renaming one breaks that match.
        text(d, needNames[i], {185, detailsTop + 20 + 18.0 * i, 240, 16});
    }
    const char *detailLabels[4] = {"Class", "Type of provision", "SEN status", "NC Year"};
    // SEN status and NC year have label names instead, because their values are looked up and not
    // copied from the field.
    const char *detailNames[4] = {"CLASS", "PROVISION", "lblSenStatus", "lblNcYearValue"};
    for (int i = 0; i < 4; ++i) {
        text(d, (std::string("lblDetailLabel") + std::to_string(i + 1)).c_str(),
             {520, detailsTop + 2 + 18.0 * i, 140, 16}, detailLabels[i]);
        text(d, detailNames[i], {665, detailsTop + 2 + 18.0 * i, w - 665, 16});
    }

    // Captures `this`, so the form has to live as long as its report is being printed or
    // previewed.
    d.beforePrint = [this, &year](BandEvent &e) {
        reports::Report &r = e.report;
        const PupilGraphPage p = page();
        r.control("lblNameClass").text = p.texts.nameClass;
        r.control("lblBasisNeed").text = p.texts.basisNeed;
        r.control("lblNote").text = p.texts.note;
        // The painter function may run after this handler has returned, so it takes its own copies
        // of the chart and captions; `p` is gone by then.
        r.control("QRChart1").chart = [chart = p.chart, captions = p.captions](QPainter &painter,
                                                                                const QRectF &target) {
            paintChartWithCaptions(chart, captions, painter, target);
        };
        for (const char *f : {"LEARN_DIFF", "OTHERNEED1", "OTHERNEED2", "CLASS", "PROVISION"})
            r.control(f).text = core::trimmedText(year, f);
        // A pupil without a status gets a blank, and the list is not searched for an empty code.
        const std::string sen = core::trimmedText(year, "SEN_STATUS");
        r.control("lblSenStatus").text =
            sen.empty() ? std::string() : core::listValue(parts_.lookups.SenStatusLongNames, sen);
        r.control("lblNcYearValue").text = year.lookupField("NC_YEAR").asText();
    };

    Band &pf = rep.pageFooter("PageFooterBand1", kFooterHeight);
    reports::addFooterLabels(pf, w, 10);
    reports::SetReportFooter(rep, reports::footerContextFrom(parts_.user, parts_.installation, parts_.years), clock);
}

std::string PupilGraphReport::pupilName() const {
    const core::TableComponent &t = parts_.pupilData.taMinus0;
    return core::trimmedText(t, "FORENAME") + " " + core::trimmedText(t, "SURNAME");
}

// Worked out afresh at each call, because the result depends on the record as well as on the
// choice.
std::string PupilGraphReport::basisKey() const {
    return core::SetBasisNeed(parts_.analysis, basisChoice_, parts_.pupilData.taMinus0);
}

// The choice is copied into the function, so the sources do not need this form for it.
LevelGraphSources PupilGraphReport::sources() const {
    return levelGraphSources(parts_, [choice = basisChoice_] { return choice; });
}

}  // namespace tarlo::graphs
