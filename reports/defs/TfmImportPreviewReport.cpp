/*
 * Previews the assessment data staged for an import, before it is taken over. A catalogue
 * describes each import's form class: its leading columns and its aspect columns.
 * importPreviewTable looks up the form class there and turns the staging rows into a table, with
 * texts from importPreviewTexts. The constructor builds that table, runs through the staging rows
 * a second time for the legend, lays out the report and finally turns the aspect captions on their
 * side. Both passes move the one staging cursor, so nothing else may rely on its position
 * meanwhile.
 */
#include "reports/defs/TfmImportPreviewReport.h"

#include <algorithm>

#include "core/base/CursorReading.h"
#include "core/dbf/cursor/Cursor.h"
#include "reports/document/Band.h"
#include "reports/document/Control.h"
#include "reports/document/Report.h"

namespace tarlo::reports {

using namespace tarlo::table;

namespace {

using Cols = std::vector<ImportPreviewColumn>;

// Pairs of caption and staging field, in the order the columns are printed. ICT1 to ICT3 are
// strands of ICT and follow a rule of their own in importPreviewTable.
const Cols kPivatsAspects = {{"Reading", "READING"},        {"Writing", "WRITING"},
                             {"Speaking", "SPEAKING"},      {"Listening", "LISTENING"},
                             {"Number", "NUMBER"},          {"Using", "USING"},
                             {"Shape", "SHAPE"},            {"Sci enquiry", "SCIENQRY"},
                             {"Life procs", "LIFEPROC"},    {"Materials", "MATERIALS"},
                             {"Phys proc", "PHYSPROC"},     {"Finding things out", "ICT1"},
                             {"Developing ideas", "ICT2"},  {"Exchanging info", "ICT3"},
                             {"Computing", "ICT"},          {"Interacting", "INTERACT"},
                             {"Independent", "INDEPEND"},   {"Attention", "ATTENTION"}};
// The twelve columns that the other five form classes start with; each adds its further subjects
// through plus().
const Cols kCore = {{"Reading", "READING"}, {"Writing", "WRITING"},   {"Speaking", "SPEAKING"},
                    {"Listening", "LISTENING"}, {"Number", "NUMBER"}, {"Using", "USING"},
                    {"Shape", "SHAPE"},     {"Data", "DATA"},         {"Sci enquiry", "SCIENQRY"},
                    {"Life procs", "LIFEPROC"}, {"Materials", "MATERIALS"}, {"Phys proc", "PHYSPROC"}};

// Takes the first list by value, so that kCore itself stays unchanged.
Cols plus(Cols a, const Cols &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The PIVATS 5 columns without PIVATS 5 outcomes: science strands, ICT, personal development.
bool pivats5Disabled(const std::string &field) {
    // The whole field name has to match, which is why ICT is listed beside its three strands.
    for (const char *f : {"SCIENQRY", "LIFEPROC", "MATERIALS", "PHYSPROC", "ICT1", "ICT2", "ICT3", "ICT", "INTERACT",
                          "INDEPEND", "ATTENTION"})
        if (field == f) return true;
    return false;
}

// A column's text: a date field (the B Squared and BAREonline ASSESSED) as dd/MM/yyyy.
std::string text(const dbf::Cursor &t, const std::string &field) {
    // The staging tables do not all have the same fields. One that is missing gives an empty text
    // instead of being read.
    return t.fieldIndex(field) >= 0 ? core::fieldText(t, field) : std::string();
}

}  // namespace

// The list is built on the first call and not changed afterwards, so pointers to its members stay
// valid. That first call has to come after this file's column lists have been initialised. Three
// of the form classes share the staging table taInterimCTF, so the table's name does not identify
// the import; the form class does.
const std::vector<ImportPreviewMember> &importPreviewMembers() {
    static const std::vector<ImportPreviewMember> members = {
        {"TfmPivatsReport", "PivatsDataReport", "taInterimPivats", {{"Assessed", "ASSESSED"}}, kPivatsAspects},
        {"TfmBSquaredReport", "BSquaredDataReport", "taInterimBSquared", {{"Assessed", "ASSESSED"}},
         plus(kCore, {{"Art", "ART"}, {"Citizenship", "CITIZEN"}, {"Design", "DESIGN"}, {"Geography", "GEOGRAPHY"},
                      {"History", "HISTORY"}, {"Computing", "ICT"}, {"Music", "MUSIC"}, {"PE", "PE"},
                      {"PSHE", "PSHE"}, {"RE", "RE"}})},
        {"TfmCTFReport", "CTFDataReport", "taInterimCTF",
         {{"Stage", "STAGE", 38}, {"Year", "YEAR", 38}, {"Result Qual.", "RES_QUAL", 44}},
         plus(kCore, {{"Art", "ART"}, {"Design", "DESIGN"}, {"Geography", "GEOGRAPHY"}, {"History", "HISTORY"},
                      {"Computing", "ICT"}, {"MFL", "MFL"}, {"Music", "MUSIC"}, {"PE", "PE"},
                      {"Citizen", "CITIZEN"}})},
        {"TfmExcelReport", "ExcelDataReport", "taInterimCTF", {{"Year", "YEAR"}, {"Class", "CLASS"}},
         plus(kCore, {{"Art", "ART"}, {"MFL", "MFL"}, {"Design", "DESIGN"}, {"Geography", "GEOGRAPHY"},
                      {"History", "HISTORY"}, {"Computing", "ICT"}, {"Music", "MUSIC"}, {"PE", "PE"},
                      {"PSHE", "PSHE"}, {"Citizen", "CITIZEN"}, {"RE", "RE"}, {"Interacting", "INTERACT"},
                      {"Independent", "INDEPEND"}, {"Attention", "ATTENTION"}}),
         false, false},
        {"TfmAM7Report", "AM7DataReport", "taInterimCTF", {},
         plus(kCore, {{"Art", "ART"}, {"MFL", "MFL"}, {"Design", "DESIGN"}, {"Geography", "GEOGRAPHY"},
                      {"History", "HISTORY"}, {"Computing", "ICT"}, {"Music", "MUSIC"}, {"PE", "PE"},
                      {"PSHE", "PSHE"}, {"Citizen", "CITIZEN"}, {"RE", "RE"}, {"Interacting", "INTERACT"},
                      {"Independent", "INDEPEND"}, {"Attention", "ATTENTION"}}),
         true, false},
        {"TfmBareOnlineReport", "BareOnlineDataReport", "taInterimBareOnline", {{"Assessed", "ASSESSED"}},
         plus(kCore, {{"Art", "ART"}, {"Design", "DESIGN"}, {"Geography", "GEOGRAPHY"}, {"History", "HISTORY"},
                      {"Computing", "ICT"}, {"MFL", "MFL"}, {"Music", "MUSIC"}, {"PE", "PE"}, {"PSHE", "PSHE"},
                      {"RE", "RE"}})},
    };
    return members;
}

// The class name must match exactly. An unknown one gives null, which both importPreviewTable and
// the constructor check for.
const ImportPreviewMember *importPreviewMember(std::string_view formClass) {
    for (const ImportPreviewMember &m : importPreviewMembers())
        if (m.formClass == formClass) return &m;
    return nullptr;
}

// The texts are chosen by form class first and by mode second. The last pair serves any class not
// tested before it, so a new import without a branch of its own would print the texts of
// TfmBareOnlineReport.
ImportPreviewTexts importPreviewTexts(const ImportPreviewReportRequest &r) {
    const std::string &V = r.variant, &F = r.fullSystemTitle, &K = r.kind;
    // Only three of the form classes have texts for this mode. TfmCTFReport, TfmExcelReport and
    // TfmAM7Report return their import texts whatever the mode is.
    const bool invalid = r.mode == "InvalidScores";
    // The end of the first paragraph in each import text. The error texts leave it out, as they
    // announce no import.
    const std::string over = ", over-writing any existing assessment results for the aspects listed for all pupils "
                             "shown on the report.";
    if (r.formClass == "TfmPivatsReport") {
        // The variant is put into the titles and sentences as it stands, so it has to be a name
        // that reads well in front of "data error report".
        if (invalid)
            return {V + " data error report", "Invalid scores found in " + V + " export file",
                    "The following scores in the " + V + " CSV export file are invalid.",
                    "Please verify the integrity of your " + V + " data and then create a new " + V +
                        " CSV export file before attempting to import data from " + V + " again."};
        return {V + " data report", "Assessment data to be imported from " + V + " export file",
                "This report lists the assessment results found in the " + V +
                    " export file that are about to be imported into TARLO" + over,
                "Please check these assessment results carefully to check they are complete and correct, noting that "
                "the values shown on this report are the TARLO levels corresponding to the " + V +
                    " outcomes found in the " + V +
                    " CSV export file, and that TARLO levels indicate the amount by which a child exceeds a given "
                    "level, whereas PIVATS levels indicate the degree of progress towards a given level.  For further "
                    "information on the correlation of PIVATS levels to TARLO levels, please refer to the TARLO Help "
                    "system."};
    }
    if (r.formClass == "TfmBSquaredReport") {
        if (invalid)
            return {"B Squared data error report", "Invalid scores found in B Squared export file",
                    "The following scores in the B Squared XML export file are invalid.  The numeric score values "
                    "equating to assessment levels that are included in the B Squared XML export file should be in "
                    "the range 1.00 to 22.00.",
                    "Please verify the integrity of your B Squared data, and then create a new B Squared XML export "
                    "file before attempting to import data again."};
        return {"B Squared data report", "Assessment data to be imported from B Squared export file",
                "This report lists the assessment results for the aspects selected for import from B Squared that "
                "have been found in the B Squared XML export file and that are about to be imported into " + F + over,
                "Please check these assessment results carefully to check they are complete and correct, noting that "
                "the values shown on this report are the TARLO levels corresponding to the numeric B Squared scores "
                "found in the B Squared XML export file, and that TARLO levels indicate the amount by which a child "
                "exceeds a given level, whereas B Squared levels indicate the degree of progress towards a given "
                "level.  For further information on the correlation of B Squared levels to TARLO levels, please "
                "refer to the TARLO Help system."};
    }
    if (r.formClass == "TfmCTFReport")
        return {"CTF data report", "Assessment data to be imported from CTF export file",
                "This report lists the assessment results for the aspects selected for import from the CTF file that "
                "have been found in the CTF export file and that are about to be imported into " + F + over,
                "Please check these assessment results carefully to check they are complete and correct, noting that "
                "the values shown on this report are the TARLO levels corresponding to the scores found in the CTF "
                "export file. Please refer to the TARLO Help system."};
    // The request's kind is set into the middle of the sentences ("lists the ... selected for
    // import"), so it has to be a plural phrase. An empty one would leave a gap in the text.
    if (r.formClass == "TfmExcelReport")
        return {"Excel/CSV data report", "Stage 6: Preview the data to be imported from Excel/CSV export file",
                "This report lists the " + K +
                    " selected for import from the Excel spreedsheet or CSV file that have been found in the "
                    "Excel/CSV export file and that are about to be imported into " + F + over,
                "Please check the " + K +
                    " carefully to check they are complete and correct, noting that the values shown on this report "
                    "are the TARLO levels corresponding to the scores found in the Excel/CSV export file. Please "
                    "refer to the TARLO Help system."};
    if (r.formClass == "TfmAM7Report")
        return {"AM7 data report", "Stage 5: Assessment data to be imported from AM7 export file",
                "This report lists the " + K +
                    " selected for import from the AM7 file that have been found in the AM7 export file and that are "
                    "about to be imported into " + F + over,
                "Please check the " + K +
                    " carefully to check they are complete and correct, noting that the values shown on this report "
                    "are the TARLO levels corresponding to the scores found in the AM7 export file. Please refer to "
                    "the TARLO Help system."};
    // Reached by any form class that has not returned above.
    if (invalid)
        return {"BareOnline data error report", "Invalid scores found in BAREonline export file",
                "The following scores in the BAREonline data export file are invalid.  The numeric score values "
                "equating to assessment levels that are included in the BareOnline data export file should be in "
                "the range 1.00 to 22.00.",
                "Please verify the integrity of your BAREonline data, and then create a new BAREonline data export "
                "file before attempting to import data again."};
    return {"BareOnline data report", "Assessment data to be imported from BAREonline export file",
            "This report lists the assessment results for the aspects selected for import from BAREonline that have "
            "been found in the BareOnline data export file and that are about to be imported into " + F + over,
            "Please check these assessment results carefully to check they are complete and correct, noting that the "
            "values shown on this report are the TARLO levels corresponding to the numeric BAREonline scores found "
            "in the BareOnline data export file.  For further information on the correlation of BAREonline levels "
            "to TARLO levels, please refer to the TARLO Help system."};
}

// Reads the staging table from its first row to its last and leaves the cursor past the end. The
// rows come in the order the cursor gives them. Each row gets exactly as many cells as there are
// columns: a blank cell is added where there is nothing to show, so that later values do not slip
// to the left.
std::shared_ptr<ReportTable> importPreviewTable(const ImportPreviewReportRequest &r, dbf::Cursor &staging) {
    const ImportPreviewMember *m = importPreviewMember(r.formClass);
    auto table = std::make_shared<ReportTable>();
    // An unknown form class gives a table without title, columns or rows.
    if (!m) return table;
    const ImportPreviewTexts texts = importPreviewTexts(r);
    table->title = texts.reportTitle;
    // The order of the columns is fixed: name, UPN if the member has one, mark, extras, aspects.
    // The cells below are added in the same order, and the constructor counts the aspects back
    // from the end.
    table->columns.push_back(Column::text("Name", 150));
    if (m->upn) table->columns.push_back(Column::text("UPN", 100));
    table->columns.push_back(Column::text("", 18));  // the mark
    for (const ImportPreviewColumn &c : m->extras) table->columns.push_back(Column::text(c.caption, c.width));
    // The columns so far keep their widths, so that a UPN shows whole with the mark clear of it;
    // the aspect columns share what is left of the landscape page (the report would otherwise
    // narrow every column alike).
    PageSetup landscape;
    landscape.landscape = true;
    double identity = 0;
    for (const Column &c : table->columns) identity += c.width;
    // What the identity columns leave is shared equally, between 1 and 40 units a column. For 21
    // aspects, 630 units left give 30 each, and 1050 would give 50 but are held to 40. If nothing
    // is left the width is 1, not zero or negative. A member without aspects is handled first,
    // which avoids dividing by zero.
    const double aspectWidth =
        m->aspects.empty() ? 40.0
                           : std::clamp((landscape.bodyWidthUnits() - identity) / static_cast<double>(m->aspects.size()),
                                        1.0, 40.0);
    for (const ImportPreviewColumn &c : m->aspects) {
        Column column = Column::text(c.caption, aspectWidth, true);
        column.alignment = Align::Center;
        table->columns.push_back(column);
    }
    // Both flags are false for the other form classes. Within TfmPivatsReport every variant except
    // the one named here counts as pivats4.
    const bool pivats5 = r.formClass == "TfmPivatsReport" && r.variant == "PIVATS 5";
    const bool pivats4 = r.formClass == "TfmPivatsReport" && r.variant != "PIVATS 5";
    const auto listed = [&r](const std::string &field) {
        for (const std::string &f : r.aspectList)
            if (f == field) return true;
        return false;
    };
    // Asked once before the loop, because the aspect list does not change from row to row.
    const bool ictListed = listed("ICT");
    std::string lastPupil;
    for (bool on = staging.first(); on; on = staging.next()) {
        // Skipped rows do not reach lastPupil. If a pupil's first row passes the check and the
        // second fails it, the second is the first one listed and still shows the name. Without a
        // failsCheck function no row is left out.
        if (r.mode == "InvalidScores" && r.failsCheck && !r.failsCheck(staging)) continue;
        std::vector<Cell> cells;
        const std::string name = text(staging, "SURNAME") + ", " + text(staging, "FORENAME");
        const std::string upn = text(staging, "UPN");
        // The UPN is part of the key, so two pupils of the same name next to each other both show
        // theirs.
        const std::string key = name + upn;
        // Only the row before is compared, so a pupil's rows must be adjacent for the name to
        // appear once. The order A, A, B, A prints A, blank, B, A. The first row always shows its
        // name, since the key holds at least the ", " and cannot equal the empty start value.
        const bool first = !m->nameOncePerPupil || key != lastPupil;
        lastPupil = key;
        cells.push_back(first ? Cell::text(name) : Cell());
        if (m->upn) cells.push_back(first ? Cell::text(upn) : Cell());
        const int status = core::integerField(staging, "STATUS");
        // Status 99 is an error and gets a red X, any other status but 0 is a warning and gets an
        // orange "!". The constructor sorts the statuses in the same way for the legend, so the
        // two have to be changed together.
        if (status == 99)
            cells.push_back(Cell::text("X").bold().coloured(kRed));
        else if (status != 0)
            cells.push_back(Cell::text("!").bold().coloured(Rgb{230, 140, 0}));
        else
            cells.emplace_back();
        for (const ImportPreviewColumn &c : m->extras) cells.push_back(Cell::text(text(staging, c.field)));
        for (const ImportPreviewColumn &c : m->aspects) {
            const bool strand = c.field == "ICT1" || c.field == "ICT2" || c.field == "ICT3";
            // With ICT in the aspect list, pivats5 leaves ICT and its three strands blank, while
            // pivats4 shows all four: the strands go by the listing of ICT, not by their own
            // names. Elsewhere a column shows its value only if its own field is listed. A column
            // that is not shown keeps its place with blank cells.
            const bool shown = pivats5 ? !pivats5Disabled(c.field) && listed(c.field)
                               : strand ? pivats4 && ictListed
                                        : listed(c.field);
            // The value comes from the request's cell function, not straight from the field.
            // Without such a function the aspect cells are blank.
            const std::string value = shown && r.cell ? r.cell(staging, c.field) : std::string();
            cells.push_back(value.empty() ? Cell() : Cell::text(value));
        }
        table->addRow(std::move(cells));
    }
    return table;
}

// Does all its work at construction and keeps no reference to the cursor itself. The table has to
// be complete before the second pass, as both use the same cursor.
TfmImportPreviewReport::TfmImportPreviewReport(const ImportPreviewReportRequest &r, dbf::Cursor &staging) {
    auto table = importPreviewTable(r, staging);
    const ImportPreviewTexts texts = importPreviewTexts(r);
    bool errors = false, warnings = false;
    for (bool on = staging.first(); on; on = staging.next()) {
        const int status = core::integerField(staging, "STATUS");
        errors = errors || status == 99;
        warnings = warnings || (status != 0 && status != 99);
    }
    // Puts the cursor back on the first row, since the pass above has run it past the last.
    staging.first();
    // The single help line is preferred. Only when it is empty are the two other support texts
    // printed, one under the other.
    std::string support = !r.supportHelpLine.empty() ? r.supportHelpLine : r.supportHelpTech + "\r" + r.supportHelpOper;
    TableReportOptions o;
    o.heading.systemTitle = r.fullSystemTitle;
    o.heading.title = texts.headerTitle;
    o.heading.intro = texts.intro1 + "\r\r" + texts.intro2 + "\r\r" + support;
    // The legend, only for the statuses the table holds.
    std::string legend;
    if (errors)
        legend += std::string("X  ") +
                  (r.formClass == "TfmBSquaredReport" ? kPreviewErrorLegendBSquared : kPreviewErrorLegend);
    // The line break is added only after an error line, so a legend with warnings alone does not
    // start with an empty line.
    if (warnings) legend += (legend.empty() ? "" : "\r") + std::string("!  ") + kPreviewWarningLegend;
    // The legend stands under the title on the first page only; the pages after it show the header
    // title with "(continued)" in that place.
    o.heading.scope = legend;
    o.heading.continuationScope = texts.headerTitle + " (continued)";
    o.footer = r.footer;
    o.clock = r.clock;
    o.landscape = true;
    o.printIfEmpty = true;
    // The table is shared with the form and not moved, because its columns are counted again
    // below.
    form_ = std::make_unique<TableReport>(table, o);
    form_->report().title = texts.reportTitle;
    // The aspect captions read upwards, so that narrow columns show them whole.
    const ImportPreviewMember *m = importPreviewMember(r.formClass);
    // Skipped when the report has no column header band or the form class is unknown.
    if (Band *head = form_->report().columnHeaderIf(); head && m) {
        constexpr double kCaptionHeight = 84;
        // The aspects are the last columns. With 22 columns, 18 of them aspects, firstAspect is 4,
        // so columns 0 to 3 stay upright and lblHeading5 is the first to be turned.
        const std::size_t firstAspect = table->columns.size() - m->aspects.size();
        for (const auto &control : head->controls()) {
            const std::string &name = control->name();
            if (name.rfind("lblHeading", 0) != 0) continue;
            // The number after the ten letters of "lblHeading" counts from 1, so lblHeading1 is
            // column 0. std::stoul throws if no digits follow, so other controls in this band must
            // not have names that start this way.
            const std::size_t column = std::stoul(name.substr(10)) - 1;
            if (column < firstAspect) {
                // Upright captions are moved down to stand on the same level as the foot of the
                // turned ones: one 15 high starts at 69.
                control->rect.moveTop(kCaptionHeight - control->rect.height());
                continue;
            }
            control->rotated = true;
            control->alignment = HAlign::Left;  // from the bottom of the band up
            control->wordWrap = false;
            control->autoStretch = false;
            // Starting at 2 with a height of 84, the turned caption ends at 86, inside the band's
            // height of 90 set below. The 4 extra units of width give the turned line of text more
            // room than its narrow column has.
            control->rect = QRectF(control->rect.left(), 2, control->rect.width() + 4, kCaptionHeight);
        }
        // Set after the loop and with room to spare, so that the band encloses the captions that
        // were just made taller.
        head->height = kCaptionHeight + 6;
    }
}

}  // namespace tarlo::reports
