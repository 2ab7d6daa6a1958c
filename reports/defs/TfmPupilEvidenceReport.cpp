/*
 * Builds a landscape report of one pupil's evidence records, with a tick column for the aspects a
 * record supports. makePupilEvidenceReport gathers the names, footer and evidence cursor, and the
 * constructor then lays out the bands once in FormCreate. When the report asks for rows,
 * chooseEvidenceRows turns the cursor into a list of record numbers, filtered or sorted by year.
 * Before a detail row prints, DetailBand1BeforePrint reads the record the shared cursor stands on
 * and sets that row's ticks, file text and picture. The two sides meet through control names, so a
 * name changed in the layout must change in the handler too.
 */
#include "reports/defs/TfmPupilEvidenceReport.h"

#include <QPainter>
#include <algorithm>
#include <QPainterPath>

#include "core/modules/TdmPupilData.h"
#include "core/base/CursorReading.h"
#include "core/dbf/cursor/Cursor.h"
#include "reports/document/Report.h"

namespace tarlo::reports {

// Anything other than exactly "Print" gets the saving caption, an empty action included.
std::string EvidenceReportDialogState::caption() const {
    return EvidenceDialogAction == "Print" ? "Set options for printing Evidence..."
                                           : "Set options for saving Evidence...";
}

std::string EvidenceReportDialogState::yearCaption() const {
    return "Report Evidence for " + EvidenceDialogYear.text();
}

namespace {

// The aspect columns: heading and the result field whose tick prints under it.
struct AspectColumn {
    const char *heading;
    // Also the suffix of the control names "lblAspectHdg" and "img". The detail handler finds a
    // tick by "img" plus a name from aspectFields_, so a spelling that differs between the two
    // lists leaves that tick untouched from row to row.
    const char *field;
};
constexpr AspectColumn kAspectColumns[] = {
    {"Reading", "READING"},
    {"Writing", "WRITING"},
    {"Speaking", "SPEAKING"},
    {"Listening", "LISTENING"},
    {"Number", "NUMBER"},
    {"Using", "USING"},
    {"Shape", "SHAPE"},
    {"Handling data", "DATA"},
    {"Sci enquiry", "SCIENQRY"},
    {"Life procs", "LIFEPROC"},
    {"Materials", "MATERIALS"},
    {"Phys proc", "PHYSPROC"},
    {"Art & design", "ART"},
    {"Citizenship", "CITIZEN"},
    {"Design & tech", "DESIGN"},
    {"Geography", "GEOGRAPHY"},
    {"History", "HISTORY"},
    {"Music", "MUSIC"},
    {"PE", "PE"},
    {"Computing", "ICT"},
    {"MFL", "MFL"},
    {"PSHE", "PSHE"},
    {"RE", "RE"},
    {"Interacting", "INTERACT"},
    {"Independent", "INDEPEND"},
    {"Attention", "ATTENTION"},
};

// The 26 aspect columns run from 566 to 566 + 26 * 18.5 = 1047. The details text ends at 334 + 222
// = 556, which leaves a gap of 10 before the first of them.
constexpr double kAspectLeft = 566;
constexpr double kAspectWidth = 18.5;

QImage drawTick() {
    QImage image(32, 32, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels, so it is cleared before the tick is drawn; the
    // transparent ground lets the page show through.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor(0, 128, 0), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    QPainterPath path;
    path.moveTo(5, 17);
    path.lineTo(13, 25);
    path.lineTo(27, 7);
    p.drawPath(path);
    return image;
}

// A field the table lacks and a blank value both count as no tick. The index is tested first so
// that field() is not asked for a name that is not there.
bool logicalField(const dbf::Cursor &c, const std::string &field) {
    if (c.fieldIndex(field) < 0) return false;
    const dbf::Value v = c.field(field);
    return !v.isBlank() && v.asLogical();
}

}  // namespace

// Walks the whole cursor and leaves it past the last record, so a caller that needs its position
// must restore it. A closed or empty cursor gives an empty list.
std::vector<std::uint32_t> chooseEvidenceRows(dbf::Cursor &evidence, core::Year year) {
    struct Row {
        std::string year;
        std::uint32_t recno;
    };
    std::vector<Row> rows;
    if (!evidence.isOpen()) return {};
    for (evidence.first(); !evidence.isEmpty() && !evidence.eof(); evidence.next()) {
        std::string y = core::trimmedText(evidence, "YEAR");
        // The year is trimmed so that padding in the field cannot spoil the comparison. Moving y
        // is fine here because the test has already finished with it.
        if (!year.known() || y == year.text()) rows.push_back({std::move(y), evidence.recno()});
    }
    // All years: a year's items together under its year line, the years in order.
    if (!year.known())
        std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) { return a.year < b.year; });
    std::vector<std::uint32_t> out;
    out.reserve(rows.size());
    for (const Row &r : rows) out.push_back(r.recno);
    return out;
}

// The cursor is held by reference and must outlive the report. FormCreate runs in the body because
// it needs the tick image and the Report object already made.
TfmPupilEvidenceReport::TfmPupilEvidenceReport(dbf::Cursor &evidence, const std::vector<std::string> &aspectFields,
                                               EvidenceReportInput input, EvidenceReportMedia media)
    : evidence_(evidence), aspectFields_(aspectFields), input_(std::move(input)), media_(std::move(media)),
      tick_(drawTick()), report_(std::make_unique<Report>()) {
    FormCreate();
}

TfmPupilEvidenceReport::~TfmPupilEvidenceReport() = default;

void TfmPupilEvidenceReport::FormCreate() {
    // Exactly "All" selects all years; any other scope is treated as a single year. The same flag
    // decides the title, the year group and the row filter, which keeps the three in step.
    const bool all = input_.EvidenceReportScope == "All";
    const std::string name = input_.forename + " " + input_.surname;
    title_ = all ? "Individual Pupil Evidence Report for all years for " + name
                 : "Individual Pupil Evidence Report for " + input_.EvidenceReportYear.text() + " for " + name;
    Report &r = *report_;
    // The report's own title names it in the preview and the saved file.
    r.title = title_;
    r.page.landscape = true;
    r.page.pageHeaderOnFirstPage = false;
    r.page.pageFooterOnLastPage = true;
    r.page.printIfEmpty = true;
    // Taken after landscape is set, since the titles and rules below span this width.
    const double w = r.page.bodyWidthUnits();

    // The first page: system name, title and introduction; from page 2 the short continuation
    // header.
    Band &title = r.titleBand("NewGroupPageHeader", 70);
    title.addText("lblNewGroupSysName", {0, 0, w, 16}, input_.fullSystemTitle).font.pointSize = 8;
    Control &tt = title.addText("lblNewGroupReportTitle", {0, 18, w, 24}, title_);
    tt.font.pointSize = 14;
    tt.font.bold = true;
    // A pupil's names may fill their fields: the title is then set smaller rather than run off the page.
    tt.fit = TextFit::Fit;
    title.addText("meIntro", {0, 46, w, 18}, "This is a report of evidence available.").font.pointSize = 9;
    Band &cont = r.pageHeader("ContinuationPageHeader", 44);
    cont.addText("lblContinuationSysName", {0, 0, w, 16}, input_.fullSystemTitle).font.pointSize = 8;
    Control &ct = cont.addText("lblContinuationReportTitle", {0, 18, w, 22}, title_);
    ct.font.pointSize = 12;
    ct.font.bold = true;
    ct.fit = TextFit::Fit;

    // The rotated aspect headings fill the height down to the rule at 82. The level headings start
    // at 66 and are 15 high, so they end at 81, just above the same rule.
    Band &head = r.columnHeader("ColumnHeaderBand1", 84);
    auto heading = [&head](const char *n, QRectF rect, const char *text) {
        Control &c = head.addText(n, rect, text);
        c.font.pointSize = 8;
        c.font.bold = true;
    };
    heading("lblTypeHdg", {0, 66, 56, 15}, "Type");
    heading("lblFileTypeHdg", {60, 66, 110, 15}, "File type");
    heading("lblSummaryHdg", {174, 66, 150, 15}, "Summary");
    heading("lblDetailsHdg", {334, 66, 220, 15}, "Details");
    for (std::size_t i = 0; i < std::size(kAspectColumns); ++i) {
        Control &c = head.addText(std::string("lblAspectHdg") + kAspectColumns[i].field,
                                  {kAspectLeft + static_cast<double>(i) * kAspectWidth, 0, kAspectWidth, 82},
                                  kAspectColumns[i].heading);
        c.rotated = true;
        c.font.pointSize = 7;
    }
    head.addShape("shpHeadRule", {0, 82, w, 1}, ShapeKind::HorizontalLine);

    if (all) {
        // Grouping on YEAR relies on chooseEvidenceRows keeping a year's records together;
        // unsorted rows would split a year under repeated headings.
        ReportGroup &g = r.addGroup("QRGroup1", "YEAR", 22);
        Control &y = g.header->addText("lblYear", {0, 4, 40, 15}, "Year");
        y.font.pointSize = 9;
        y.font.bold = true;
        Control &yv = g.header->addData("dbYear", {44, 4, 80, 15}, "YEAR");
        yv.font.pointSize = 9;
        yv.font.bold = true;
    }

    Band &detail = r.detail("DetailBand1", 56);
    // This label prints under the "File type" heading at 60, while the picture below prints under
    // "Type" at 0. Both start empty and are filled for a row by the handler.
    detail.addText("lblType", {60, 4, 110, 30}).wordWrap = true;
    detail.addImage("QRImage1", {2, 3, 50, 50});
    Control &summary = detail.addData("dbSummary", {174, 4, 152, 48}, "SUMMARY");
    summary.wordWrap = true;
    Control &details = detail.addData("dbDetails", {334, 4, 222, 48}, "DETAILS");
    details.wordWrap = true;
    details.autoStretch = true;
    // The tick image is set here once and a row merely switches it on or off. The 12 wide tick
    // starts 3 into its 18.5 wide column, so the one for "Number" (i = 4) is at 566 + 74 + 3 =
    // 643.
    for (std::size_t i = 0; i < std::size(kAspectColumns); ++i)
        detail.addImage(std::string("img") + kAspectColumns[i].field,
                        {kAspectLeft + static_cast<double>(i) * kAspectWidth + 3, 18, 12, 12}, tick_);
    detail.addShape("shpRowRule", {0, 55, w, 1}, ShapeKind::HorizontalLine).penColor = QColor(192, 192, 192);
    detail.beforePrint = [this](BandEvent &e) { DetailBand1BeforePrint(e); };

    Band &pf = r.pageFooter("PageFooterBand1", 48);
    pf.addPageNumber("lblPage", {0, 2, w, 14}, PageNumberKind::Page, "Page ").alignment = HAlign::Right;
    addFooterLabels(pf, w, 18);
    // The footer is filled when printing starts, not when the form is built, so the clock is not
    // handed over before then.
    r.beforePrint = [this](ReportEvent &) {
        SetReportFooter(*report_, input_.footer, input_.clock);
        return true;
    };
    r.setRowSource(
        std::make_unique<CursorRecordRows>(evidence_, [all, year = input_.EvidenceReportYear](dbf::Cursor &c) {
            return chooseEvidenceRows(c, all ? core::Year() : year);
        }));
}

// The same controls serve all rows, so text, colour and picture are set afresh on each path
// through here; a value left alone would carry over from the row before.
void TfmPupilEvidenceReport::DetailBand1BeforePrint(BandEvent &) {
    Report &r = *report_;
    for (const std::string &field : aspectFields_)
        if (Control *img = r.findControl("img" + field)) img->enabled = logicalField(evidence_, field);

    const std::string fileName = core::fieldText(evidence_, "FILENAME");
    // An empty path stands for a missing file. It also results when no evidenceFile callback was
    // supplied, so a named file then prints as missing.
    const std::string path = fileName.empty() || !media_.evidenceFile ? std::string() : media_.evidenceFile(fileName);
    Control &type = r.control("lblType");
    Control &picture = r.control("QRImage1");
    type.color = Qt::black;
    if (fileName.empty()) {
        type.text.clear();
    } else if (path.empty()) {
        type.text = kEvidenceFileMissingText;
        type.color = Qt::red;
    } else {
        type.text = media_.typeText ? media_.typeText(path) : std::string();
    }
    // A record with no file name gets the error picture as well, but without the red text.
    if (path.empty()) {
        picture.image = media_.errorPicture;
        return;
    }
    const std::string thumbnail = core::fieldText(evidence_, "THUMBNAIL");
    const std::string thumbPath =
        thumbnail.empty() || !media_.thumbnailFile ? std::string() : media_.thumbnailFile(thumbnail);
    QImage image;
    // A thumbnail that fails to load leaves the image null, so the choice falls through to the
    // sound picture and then the file icon. If none of them yields an image, a null one is
    // assigned, which clears the previous row's picture.
    if (!thumbPath.empty()) image.load(QString::fromStdString(thumbPath));
    if (image.isNull() && media_.isAudio && media_.isAudio(path)) image = media_.audioPicture;
    if (image.isNull() && media_.fileIcon) image = media_.fileIcon(path);
    picture.image = image;
}

std::unique_ptr<TfmPupilEvidenceReport> makePupilEvidenceReport(const PupilReportParts &parts, const std::string &scope,
                                                                core::Year year, EvidenceReportMedia media) {
    EvidenceReportInput in;
    in.fullSystemTitle = parts.years.fullSystemTitle();
    in.forename = core::fieldText(parts.pupilData.taMinus0, "FORENAME");
    in.surname = core::fieldText(parts.pupilData.taMinus0, "SURNAME");
    in.EvidenceReportScope = scope;
    in.EvidenceReportYear = year;
    in.footer = footerContextFrom(parts.user, parts.installation, parts.years);
    std::vector<std::string> fields;
    for (const core::AspectRow &a : parts.lookups.Subjects.aspects) fields.push_back(a.resultField);
    // The casts give both branches the type dbf::Cursor&, so the result refers to the real table
    // and not to a temporary. The scope test must match the one in FormCreate.
    dbf::Cursor &table = scope == "All" ? static_cast<dbf::Cursor &>(parts.pupilData.taEvidence2)
                                        : static_cast<dbf::Cursor &>(parts.pupilData.taEvidence);
    return std::make_unique<TfmPupilEvidenceReport>(table, fields, std::move(in), std::move(media));
}

}  // namespace tarlo::reports
