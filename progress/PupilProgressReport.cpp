#include "progress/PupilProgressReport.h"

#include "progress/ProgressReportTable.h"
#include "reports/common/ReportHeading.h"

namespace tarlo::progress {

using reports::Band;
using reports::Control;
using reports::HAlign;

namespace {

constexpr double kHeadingTop = 0;   // the spans over progress pairs
constexpr double kSpanHeight = 24;  // two lines
constexpr double kCaptionTop = 26;  // the column captions
constexpr double kCaptionHeight = 46;  // four lines ("Current target / for Summer / 2011")
constexpr double kNcYearTop = 74;   // "NC Yr" under result and target columns
constexpr double kFirstRowTop = 92;
constexpr double kRowHeight = 16;
constexpr double kGroupGap = 10;  // between the aspects and the averages

QColor colourOf(CellColour c) {
    switch (c) {
    case CellColour::Red: return QColor(Qt::red);
    case CellColour::Green: return QColor(0, 128, 0);
    case CellColour::Normal: break;
    }
    return QColor(Qt::black);
}

// The columns of a view that carry a progress pair's span and an NC year.
bool spanColumn(ProgressView v, int c) { return v == ProgressView::Results && (c == 2 || c == 5 || c == 8); }
bool ncYearColumn(ProgressView v, int c) {
    return v == ProgressView::Results && (c == 1 || c == 4 || c == 7 || c == 10);
}

std::string headingName(int column, const char *what) { return std::string("lblHead") + what + std::to_string(column); }

}  // namespace

std::string PupilProgressReport::titleOf(ProgressView view) {
    switch (view) {
    case ProgressView::CurrentYear: return "TARLO current-year progress report";
    case ProgressView::Targets: return "TARLO target vs actual report";
    case ProgressView::Results: break;
    }
    return "TARLO 'end of year' progress report";
}

bool PupilProgressReport::columnOn(int column) const {
    const PupilProgressReportRequest &q = request_;
    // The current-year report hides only its target columns.
    return columnShown(q.view, column, q.currentTargetsOn, q.view == ProgressView::CurrentYear || q.yearAheadTargetsOn);
}

double PupilProgressReport::left(int column, bool header) const {
    const PupilProgressReportRequest &q = request_;
    if (q.view == ProgressView::CurrentYear) return currentYearReportColumnLeft(column, header, q.currentTargetsOn);
    return columnLeft(q.view, column, header, q.currentTargetsOn, q.yearAheadTargetsOn);
}

PupilProgressReport::PupilProgressReport(PupilProgressReportRequest request) : request_(std::move(request)) {
    report_ = std::make_unique<reports::Report>();
    reports::Report &r = *report_;
    r.title = titleOf(request_.view);
    r.page.landscape = false;
    r.page.marginLeftMm = 8;
    r.page.marginRightMm = 8;
    const double w = r.page.bodyWidthUnits();

    Band &d = r.detail("DetailBand1", 0);
    d.forceNewPage = true;
    // Below the heading, which a long name may make two lines high.
    Band &b = reports::addPupilPageHeading(d, w, 96);
    b.addText("lblClass", {0, 0, 40, 14}, "Class").font.bold = true;
    b.addText("lblClassValue", {40, 0, 130, 14});
    b.addText("lblNcYear", {180, 0, 55, 14}, "NC Year").font.bold = true;
    b.addText("lblNcYearValue", {235, 0, 60, 14});
    b.addText("lblSenStatus", {300, 0, w - 300, 14});
    // The pupil's needs and provision as stored, one box each.
    b.addText("dbLearnDiff", {0, 16, 90, 14});
    b.addText("dbOtherNeed1", {95, 16, 90, 14});
    b.addText("dbOtherNeed2", {190, 16, 90, 14});
    b.addText("dbProvision", {300, 16, w - 300, 14});
    b.addText("lblBasisNeed", {0, 34, w, 14}).font.bold = true;
    Control &note = b.addText("lblPRepCaNote", {0, 50, w, 28});
    note.wordWrap = true;
    note.font.pointSize = 7.5;
    Control &unverified = b.addText("lblPRepUnverifiedTargets", {0, 80, w, 14},
                                    "Note: Target values shown in red are unverified targets based on "
                                    "TARLO-generated expected outcome levels");
    unverified.color = QColor(Qt::red);

    // The table: headings, then a row per aspect and per average.
    const int columns = columnCount(request_.view);
    Band &t = d.addChild("ChildBand1", 0);
    const double cellWidth = request_.view == ProgressView::Results ? 46 : 60;
    std::array<double, kMaxColumns + 1> centres{};
    std::array<bool, kMaxColumns + 1> shown{};
    for (int c = 1; c <= columns; ++c) {
        centres[static_cast<std::size_t>(c)] = left(c, false) + cellWidth / 2;
        shown[static_cast<std::size_t>(c)] = columnOn(c);
    }
    // Each heading stays over its own column, wrapped into the room its neighbours leave.
    const auto boxes = headingBoxes(centres, shown, 4, cellWidth + 20);
    // The NC years stand under every third column only and may take the room between.
    std::array<bool, kMaxColumns + 1> ncShown{};
    for (int c = 1; c <= columns; ++c)
        ncShown[static_cast<std::size_t>(c)] = ncYearColumn(request_.view, c) && shown[static_cast<std::size_t>(c)];
    const auto ncBoxes = headingBoxes(centres, ncShown, 4, 2 * cellWidth);
    for (int c = 1; c <= columns; ++c) {
        const HeadingBox &box = boxes[static_cast<std::size_t>(c)];
        if (spanColumn(request_.view, c)) {
            const HeadingBox &pair = boxes[static_cast<std::size_t>(c + 1)];
            const double right = shown[static_cast<std::size_t>(c + 1)] ? pair.right() : box.right();
            Control &span = t.addText(headingName(c, "Span"), {box.left, kHeadingTop, right - box.left, kSpanHeight});
            span.wordWrap = true;
            span.alignment = HAlign::Center;
            span.font.pointSize = 7;
            span.font.bold = true;
            span.enabled = shown[static_cast<std::size_t>(c)];
        }
        Control &caption = t.addText(headingName(c, "Caption"), {box.left, kCaptionTop, box.width, kCaptionHeight});
        caption.wordWrap = true;
        caption.alignment = HAlign::Center;
        caption.font.pointSize = 7;
        caption.enabled = shown[static_cast<std::size_t>(c)];
        if (ncYearColumn(request_.view, c)) {
            const HeadingBox &under = ncBoxes[static_cast<std::size_t>(c)];
            Control &nc = t.addText(headingName(c, "NcYear"), {under.left, kNcYearTop, under.width, 14});
            nc.alignment = HAlign::Center;
            nc.font.pointSize = 7;
            nc.enabled = shown[static_cast<std::size_t>(c)];
        }
    }
    double top = kFirstRowTop;
    bool inGroups = false;
    for (const ProgressRow &row : request_.tableRows) {
        if (row.group && !inGroups) {
            top += kGroupGap;
            inGroups = true;
        }
        Control &caption = t.addText("lblCaption" + row.key, {0, top, left(1, false) - 8, kRowHeight}, row.caption);
        caption.font.bold = row.group;
        for (int c = 1; c <= columns; ++c) {
            Control &cell =
                t.addText(cellLabelName(request_.view, row, c), {left(c, false), top, cellWidth, kRowHeight});
            cell.alignment = HAlign::Center;
            cell.font.bold = row.group;
            // A hidden column leaves nothing on the page.
            cell.enabled = shown[static_cast<std::size_t>(c)];
            if (cell.enabled) cells_.push_back(&cell);
        }
        top += kRowHeight;
    }
    t.height = top + 4;
    if (request_.view == ProgressView::Targets) {
        // The key to the colours of the outcome and progress cells.
        Band &key = t.addChild("ChildBandKey", 70);
        key.addText("lblKeyCaption", {0, 6, w, 14}, "Key to colour coding:").font.bold = true;
        const std::pair<const char *, CellColour> entries[] = {
            {"Progress exceeds target or expectation", CellColour::Green},
            {"Progress meets target", CellColour::Normal},
            {"Progress below target or expectation", CellColour::Red}};
        double y = 22;
        int n = 0;
        for (const auto &[text, colour] : entries) {
            Control &entry = key.addText("lblKey" + std::to_string(++n), {20, y, w - 20, 14}, text);
            entry.color = colourOf(colour);
            y += 15;
        }
    }

    reports::addPageFooter(r, request_.footer, request_.clock);

    r.setRowSource(std::move(request_.data));
    d.beforePrint = [this](reports::BandEvent &e) { DetailBand1BeforePrint(e); };
    table_ = std::make_shared<table::ReportTable>();
    r.table = table_;
    // Every rendering fills the table anew, a pupil at a time.
    r.beforePrint = [this](reports::ReportEvent &) {
        *table_ = table::ReportTable();
        table_->title = titleOf(request_.view);
        return true;
    };
    FormCreate();
}

void PupilProgressReport::FormCreate() {
    reports::Report &r = *report_;
    r.control("qrlblPRepTitleBanner").text = request_.fullSystemTitle;
}

void PupilProgressReport::DetailBand1BeforePrint(reports::BandEvent &) {
    reports::Report &r = *report_;
    const PupilPage page = request_.pageOfRow ? request_.pageOfRow() : PupilPage{};
    const ProgressTable &t = page.table;
    // The current-year page names the pupil by FULLNAME, the 'end of year' page as the panel does.
    std::string heading =
        request_.view == ProgressView::CurrentYear ? "TARLO current-year progress report for " + page.fullName : t.title;
    if (!page.className.empty()) heading += " in class " + page.className;
    r.control("lblPRepNameClass").text = heading;
    r.title = titleOf(request_.view);
    r.control("lblClassValue").text = page.className;
    r.control("lblNcYearValue").text = page.ncYear;
    r.control("lblSenStatus").text = page.senStatus;
    r.control("dbLearnDiff").text = page.learnDiff;
    r.control("dbOtherNeed1").text = page.otherNeed1;
    r.control("dbOtherNeed2").text = page.otherNeed2;
    r.control("dbProvision").text = page.provision;
    r.control("lblBasisNeed").text = t.basisLine;
    r.control("lblPRepCaNote").text = t.basisNote;
    r.control("lblPRepUnverifiedTargets").enabled = t.unverifiedNote;

    const int columns = columnCount(request_.view);
    for (int c = 1; c <= columns; ++c) {
        const ColumnHeading &h = t.headings[static_cast<std::size_t>(c)];
        if (Control *span = r.findControl(headingName(c, "Span"))) span->text = h.span;
        r.control(headingName(c, "Caption")).text = h.caption;
        if (Control *nc = r.findControl(headingName(c, "NcYear")))
            nc->text = h.ncYear.empty() ? std::string() : "NC Yr " + h.ncYear;
    }
    for (Control *cell : cells_) {
        const ProgressCell *value = t.cell(cell->name());
        cell->text = value && value->shown ? (value->tick ? std::string("\u2713") : value->text) : std::string();
        cell->color = value ? colourOf(value->colour) : QColor(Qt::black);
    }
    for (const ProgressRow &row : t.rows)
        if (Control *caption = r.findControl("lblCaption" + row.key)) caption->text = row.caption;
    appendProgressTable(*table_, t, heading);
    ++printed_;
}

}  // namespace tarlo::progress
