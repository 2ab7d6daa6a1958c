#include "reports/defs/TfmTransitionMatrixReport.h"

namespace tarlo::reports {

namespace {

using Matrix = analysis::TransitionMatrix;

constexpr double kCellWidth = 36, kCellHeight = 16, kLegendRow = 14;
constexpr double kTitleHeight = 150, kColumnHeaderHeight = 112;

QColor colourOf(analysis::Rgb24 rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

std::string cellName(bool nc, bool heading, int n) {
    return std::string(heading ? "lblHdg" : "lblCell") + (nc ? "NC" : "P") + std::to_string(n);
}
std::string shapeName(bool nc, bool heading, int n) {
    return std::string(heading ? "shpHdg" : "shpCell") + (nc ? "NC" : "P") + std::to_string(n);
}

}  // namespace

TransitionReportInputs transitionReportInputs(const Matrix &matrix) {
    const analysis::TransitionParams &p = matrix.params();
    TransitionReportInputs in;
    in.quartiles = matrix.quartileMode();
    in.title = p.transitionText + " for '" + p.SubjectName + "' for current NC Year " + p.ncYearText;
    in.years = p.periodText;
    in.scope = p.ScopeText;
    in.colourCoding = matrix.colourCodingText();
    in.quartileWarning = matrix.quartileWarningText();
    in.note = in.quartiles ? p.quartileNote : p.progressNote;
    in.dataExists = matrix.dataExistsText();
    in.learnerCount = p.LearnerCount;
    in.topAxis = p.topAxisInfo;
    in.leftAxis = p.leftAxisInfo;
    in.ofstedFilter = matrix.ofstedFilterText();
    return in;
}

// The NC family's columns 12 and 13 (levels 1 and 2) span three cells each, under the P
// family's sub-levels.
double TfmTransitionMatrixReport::cellLeft(bool nc, int column) {
    if (!nc || column <= 12) return column * kCellWidth;
    if (column == 13) return 15 * kCellWidth;
    return (column + 4) * kCellWidth;
}

double TfmTransitionMatrixReport::cellWidth(bool nc, int column) {
    return nc && (column == 12 || column == 13) ? 3 * kCellWidth : kCellWidth;
}

TfmTransitionMatrixReport::TfmTransitionMatrixReport(const Matrix &matrix, TransitionReportInputs inputs)
    : matrix_(matrix), in_(std::move(inputs)) {
    report_ = std::make_unique<Report>();
    Report &r = *report_;
    r.title = kReportTitle;
    r.page.landscape = true;
    r.page.marginLeftMm = r.page.marginTopMm = r.page.marginRightMm = r.page.marginBottomMm = 10;
    const double w = r.page.bodyWidthUnits();
    buildHeader(w);
    buildColumnHeader(w);
    buildRows(w);
    Band &pf = r.pageFooter("PageFooterBand1", 50);
    pf.addShape("shpFooterRule", {0, 0, w, 1}, ShapeKind::HorizontalLine);
    pf.addPageNumber("lblPage", {0, 4, w, 14}, PageNumberKind::Page, "Page ").alignment = HAlign::Right;
    addFooterLabels(pf, w, 20);
    r.setRowSource(std::make_unique<NeedDataRows>([this] { return QuickRep1NeedData(); }));
    r.beforePrint = [this](ReportEvent &) {
        counter_ = 0;
        SetReportFooter(*report_, in_.footer, in_.clock);
        return true;
    };
    FormCreate(w);
}

void TfmTransitionMatrixReport::buildHeader(double w) {
    Report &r = *report_;
    // The page header prints nothing itself; its child carries the titles.
    Band &ph = r.pageHeader("PageHeaderBand", 0);
    ph.beforePrint = [](BandEvent &e) { e.printBand = false; };
    Band &t = ph.addChild("NewGroupPageHeader", kTitleHeight);
    auto line = [&t, w](const char *name, double y, double h, const std::string &text, double size = 9,
                        bool bold = false) -> Control & {
        Control &c = t.addText(name, {0, y, w, h}, text);
        c.font.pointSize = size;
        c.font.bold = bold;
        c.alignment = HAlign::Center;
        c.wordWrap = true;
        return c;
    };
    line("lblNewGroupSysName", 0, 16, in_.fullSystemTitle, 8);
    line("lblTMTitle", 18, 22, in_.title, 13, true);
    line("lblTMYears", 42, 16, in_.years, 10);
    line("lblTMScope", 60, 16, in_.scope, 10);
    line("lblTMColourCoding", 78, 16, in_.colourCoding, 9, true);
    line("lblTMNote", 96, 30, in_.note, 8);
    Control &caption = t.addText("lblPgDataExists", {w / 2 - 250, 130, 400, 16}, in_.dataExists);
    caption.alignment = HAlign::Right;
    caption.font.pointSize = 9;
    Control &count = t.addText("lblPgDataExistsCount", {w / 2 + 156, 130, 60, 16}, std::to_string(in_.learnerCount));
    count.font.pointSize = 9;
    count.font.bold = true;
}

void TfmTransitionMatrixReport::buildColumnHeader(double w) {
    Band &h = report_->columnHeader("ColumnHeaderBand1", kColumnHeaderHeight);
    const bool five = !in_.quartiles && matrix_.ks2ToKs4();
    const double frameWidth = in_.quartiles ? 149 : 131;
    const double left = w - frameWidth - 6;
    Control &shadow = h.addShape("shpLegendShadow", {left + 1, 5, frameWidth, 5 * kLegendRow + 8});
    shadow.fillColor = Qt::black;
    Control &frame = h.addShape("shpLegend", {left, 4, frameWidth, 5 * kLegendRow + 8});
    frame.fillColor = Qt::white;
    const std::vector<analysis::LegendItem> items = matrix_.legend(in_.quartiles, true);
    for (int i = 0; i < 5; ++i) {
        const int n = 4 - i;
        const double y = 8 + i * kLegendRow;
        Control &s = h.addShape("shpLegend" + std::to_string(n), {left + 6, y + 2, 16, 9});
        Control &l = h.addText("lblLegend" + std::to_string(n), {left + 28, y, frameWidth - 32, kLegendRow});
        l.font.pointSize = 8;
        if (i < static_cast<int>(items.size())) {
            s.fillColor = colourOf(items[static_cast<std::size_t>(i)].colour);
            s.penColor = items[static_cast<std::size_t>(i)].colour == analysis::matrix_colours::kWhite
                             ? QColor(128, 128, 128)
                             : s.fillColor;
            l.text = items[static_cast<std::size_t>(i)].caption;
        }
    }
    auto text = [&h](const char *name, QRectF rect, const std::string &value, HAlign align) -> Control & {
        Control &c = h.addText(name, rect, value);
        c.font.pointSize = 9;
        c.alignment = align;
        c.wordWrap = true;
        return c;
    };
    Control &warning = text("lblTMQuartileWarning", {0, 44, left - 10, 28}, in_.quartileWarning, HAlign::Center);
    warning.color = Qt::red;
    Control &ofsted = text("lblOfstedFilter", {0, 72, left - 10, 14}, in_.ofstedFilter, HAlign::Center);
    ofsted.enabled = !in_.ofstedFilter.empty();
    text("lblNumberOfPupils", {0, 94, w, 16}, "Number of learners", HAlign::Center).font.bold = true;
    text("lblTopAxisInformation", {0, 80, w, 14}, in_.topAxis, HAlign::Center);
    // Without a fifth legend row the legend and the band close up by one row.
    if (!five) {
        for (const char *name : {"shpLegend0", "lblLegend0"}) report_->control(name).enabled = false;
        frame.rect.setHeight(frame.rect.height() - kLegendRow);
        shadow.rect.setHeight(frame.rect.height());
        h.height -= kLegendRow;
        for (const char *name : {"lblTMQuartileWarning", "lblOfstedFilter", "lblNumberOfPupils", "lblTopAxisInformation"})
            report_->control(name).rect.translate(0, -kLegendRow);
    }
}

void TfmTransitionMatrixReport::buildRows(double) {
    Report &r = *report_;
    Band &d = r.detail("DetailBand1", 0);
    d.beforePrint = [](BandEvent &e) { e.printBand = false; };
    const int r1 = matrix_.rowCount(Matrix::P), r2 = matrix_.rowCount(Matrix::Nc);
    Band &hp = d.addChild("HeadingBandP", kCellHeight);
    Band &dp = hp.addChild("DetailBandP", kCellHeight);
    Band &hn = dp.addChild("HeadingBandNC", kCellHeight);
    Band &dn = hn.addChild("DetailBandNC", kCellHeight);
    // Exactly one of the four prints per row, by the row counter after the row was filled.
    hp.beforePrint = [this](BandEvent &e) { e.printBand = counter_ == 1; };
    dp.beforePrint = [this, r1](BandEvent &e) {
        e.printBand = counter_ > 1 && counter_ < r1 + 1;
        // The left axis prints once, beside the rows from the first data row down.
        e.report.control("lblLeftAxisInformation").enabled = counter_ == 2;
    };
    hn.beforePrint = [this, r1](BandEvent &e) { e.printBand = counter_ == r1 + 1; };
    dn.beforePrint = [this, r1, r2](BandEvent &e) { e.printBand = counter_ > r1 + 1 && counter_ < r1 + r2 + 1; };
    struct Family {
        Band *band;
        bool nc, heading;
        int count;
    } families[] = {{&hp, false, true, kMaxColumnsP},
                    {&dp, false, false, kMaxColumnsP},
                    {&hn, true, true, kMaxColumnsNc},
                    {&dn, true, false, kMaxColumnsNc}};
    for (const Family &f : families)
        for (int n = 0; n < f.count; ++n) {
            const QRectF rect(cellLeft(f.nc, n), 0, cellWidth(f.nc, n), kCellHeight);
            Control &s = f.band->addShape(shapeName(f.nc, f.heading, n), rect);
            s.penColor = QColor(Qt::transparent);
            s.penWidth = 0;
            Control &c = f.band->addText(cellName(f.nc, f.heading, n), rect);
            c.alignment = HAlign::Center;
            c.font.pointSize = 8;
            c.frame.left = c.frame.bottom = true;
        }
    // The left axis reads upwards beside the rows, from the first data row down.
    Control &axis = dp.addText("lblLeftAxisInformation", {0, 0, 16, 10}, in_.leftAxis);
    axis.rotated = true;
    axis.reachesBelowBand = true;
    axis.alignment = HAlign::Center;
    axis.font.pointSize = 9;
}

void TfmTransitionMatrixReport::FormCreate(double w) {
    Report &r = *report_;
    const int c1 = matrix_.columnCount(Matrix::P), c2 = matrix_.columnCount(Matrix::Nc);
    // Unused columns do not print; the last used one of each family closes with a right frame.
    for (bool heading : {true, false}) {
        for (int n = 0; n < kMaxColumnsP; ++n) {
            r.control(cellName(false, heading, n)).enabled = n < c1;
            r.control(shapeName(false, heading, n)).enabled = n < c1;
        }
        for (int n = 0; n < kMaxColumnsNc; ++n) {
            r.control(cellName(true, heading, n)).enabled = n < c2;
            r.control(shapeName(true, heading, n)).enabled = n < c2;
        }
        r.control(cellName(false, heading, c1 - 1)).frame.right = true;
        r.control(cellName(true, heading, c2 - 1)).frame.right = true;
    }
    // Centre the columns on the page.
    const double shift = (w - cellLeft(false, c1)) / 2;
    for (bool nc : {false, true})
        for (bool heading : {true, false})
            for (int n = 0; n < (nc ? kMaxColumnsNc : kMaxColumnsP); ++n) {
                r.control(cellName(nc, heading, n)).rect.translate(shift, 0);
                r.control(shapeName(nc, heading, n)).rect.translate(shift, 0);
            }
    Control &axis = r.control("lblLeftAxisInformation");
    axis.rect = QRectF(shift - 22, 0, 18,
                       (matrix_.rowCount(Matrix::P) - 1) * kCellHeight + matrix_.rowCount(Matrix::Nc) * kCellHeight);
}

bool TfmTransitionMatrixReport::QuickRep1NeedData() {
    const int r1 = matrix_.rowCount(Matrix::P), r2 = matrix_.rowCount(Matrix::Nc);
    if (counter_ >= r1 + r2) return false;
    if (counter_ < r1)
        fillRow(false, counter_ == 0, counter_);
    else
        fillRow(true, counter_ == r1, counter_ - r1);
    ++counter_;
    return true;
}

void TfmTransitionMatrixReport::fillRow(bool nc, bool heading, int gridRow) {
    const Matrix::Grid g = nc ? Matrix::Nc : Matrix::P;
    Report &r = *report_;
    for (int n = 0; n < matrix_.columnCount(g); ++n) {
        Control *c = r.findControl(cellName(nc, heading, n));
        Control *s = r.findControl(shapeName(nc, heading, n));
        if (!c || !s) continue;
        c->text = matrix_.cellText(g, n, gridRow);
        s->fillColor = colourOf(matrix_.colour(g, n, gridRow, in_.quartiles));
        const bool caption = matrix_.isCaption(n, gridRow);
        c->font.bold = caption;
        c->color = caption ? QColor(Qt::white) : QColor(Qt::black);
    }
}

}  // namespace tarlo::reports
