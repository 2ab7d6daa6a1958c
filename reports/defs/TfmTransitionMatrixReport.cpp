/*
 * Lays out a computed transition matrix as a landscape table report with a drawn legend. The
 * caller first copies the matrix's captions, warnings and learner count into a plain inputs
 * struct, can then set the system title, footer and clock, which that copy leaves at their
 * defaults, and constructs the report from the same matrix. The constructor takes the table and
 * the legend for the colouring the inputs name and hands both to a table report, which it owns and
 * to which the accessors forward.
 */
#include "reports/defs/TfmTransitionMatrixReport.h"

#include "reports/common/TableReport.h"

namespace tarlo::reports {

namespace {

using Matrix = analysis::TransitionMatrix;

constexpr double kLegendRow = 14, kLineHeight = 15;

// The colour is packed with red in bits 16 to 23, green in 8 to 15 and blue in the lowest byte, so
// 0xFF8000 gives 255, 128, 0.
QColor colourOf(analysis::Rgb24 rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

// The framed legend at the right, the warnings and the learner count at the left, and the axes'
// captions over the grid's columns and beside its rows.
TableDrawing matrixDrawing(std::vector<analysis::LegendItem> legend, const TransitionReportInputs &in) {
    // Each entry takes 14 units, with 4 of padding above and below: five entries give 78. This is
    // worked out before the legend is moved into the lambda below.
    const double legendHeight = double(legend.size()) * kLegendRow + 8;
    TableDrawing d;
    // Room for the taller of the legend and the three possible lines at the left, then for the two
    // axis lines and a margin. Five entries give max(78, 45) + 30 + 10 = 118.
    d.height = std::max(legendHeight, 3 * kLineHeight) + 2 * kLineHeight + 10;
    // The lambda owns its legend and a copy of the inputs, because it is called after this
    // function has returned.
    d.draw = [legend = std::move(legend), in, legendHeight](Band &band, double w) {
        const double frameWidth = in.quartiles ? 149 : 131, left = w - frameWidth - 6;
        Control &shadow = band.addShape("shpLegendShadow", {left + 1, 5, frameWidth, legendHeight});
        shadow.fillColor = Qt::black;
        Control &frame = band.addShape("shpLegend", {left, 4, frameWidth, legendHeight});
        frame.fillColor = Qt::white;
        for (std::size_t i = 0; i < legend.size(); ++i) {
            const double y = 8 + double(i) * kLegendRow;
            const std::string n = std::to_string(i);
            Control &swatch = band.addShape("shpLegend" + n, {left + 6, y + 2, 16, 9});
            swatch.fillColor = colourOf(legend[i].colour);
            // A white swatch would vanish on the white frame, so it gets a grey outline; the
            // others are outlined in their own colour.
            swatch.penColor = legend[i].colour == analysis::matrix_colours::kWhite ? QColor(128, 128, 128)
                                                                                    : swatch.fillColor;
            Control &caption = band.addText("lblLegend" + n, {left + 28, y, frameWidth - 32, kLegendRow},
                                            legend[i].caption);
            caption.font.pointSize = 8;
        }
        double y = 4;
        // Each call moves y down one line, so a warning that is left out leaves no gap. The width
        // stops 10 units short of the legend.
        auto line = [&band, &y, left](const char *name, const std::string &text, bool bold = false) -> Control & {
            Control &c = band.addText(name, {0, y, left - 10, kLineHeight}, text);
            c.font.pointSize = 9;
            c.font.bold = bold;
            c.fit = TextFit::Fit;
            y += kLineHeight;
            return c;
        };
        line("lblDataExists", in.dataExists + ": " + std::to_string(in.learnerCount), true);
        if (!in.quartileWarning.empty()) line("lblQuartileWarning", in.quartileWarning).color = Qt::red;
        if (!in.ofstedFilter.empty()) line("lblOfstedFilter", in.ofstedFilter);
        // The axis lines are placed from the bottom of the band, clear of the legend: at a height
        // of 118 they start at 84 and 99, while the legend's shadow ends at 83.
        y = band.height - 2 * kLineHeight - 4;
        line("lblLeftAxis", "Rows: " + in.leftAxis);
        Control &top = band.addText("lblTopAxis", {0, y, w, kLineHeight}, in.topAxis + "  -  Number of learners");
        top.font.pointSize = 9;
        top.font.bold = true;
        top.alignment = HAlign::Center;
        top.fit = TextFit::Fit;
    };
    return d;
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

TfmTransitionMatrixReport::TfmTransitionMatrixReport(const Matrix &matrix, TransitionReportInputs in) {
    // in.quartiles picks the table here and the legend below, so the two must be asked for with
    // the same flag to agree.
    auto table = std::make_shared<table::ReportTable>(matrix.table(in.quartiles));
    table->title = in.title;
    TableReportOptions o;
    o.heading.systemTitle = in.fullSystemTitle;
    o.heading.title = in.title;
    o.heading.scope = in.scope;
    o.heading.subtitle = in.years;
    // The note goes on a line of its own; an empty one adds no line break.
    o.heading.intro = in.colourCoding + (in.note.empty() ? "" : "\r" + in.note);
    o.footer = in.footer;
    o.clock = in.clock;
    o.landscape = true;
    o.columnHeadings = false;
    o.fitToWidth = false;
    o.centred = true;
    o.metrics.pointSize = 8;
    o.metrics.cellGap = 0;
    o.metrics.totalRule = false;
    o.metrics.cellFrames = true;
    o.drawing = matrixDrawing(matrix.legend(in.quartiles, true), in);
    form_ = std::make_unique<TableReport>(std::move(table), std::move(o));
    form_->report().title = kReportTitle;
}

// Defined here because the header only declares TableReport, and unique_ptr needs the complete
// type to delete it.
TfmTransitionMatrixReport::~TfmTransitionMatrixReport() = default;

Report &TfmTransitionMatrixReport::report() { return form_->report(); }

const table::ReportTable &TfmTransitionMatrixReport::table() const { return form_->table(); }

}  // namespace tarlo::reports
