/*
 * Produces a checking sheet per pupil, with the pupil's details at the top and a table of aspects
 * against assessment results and targets. The constructor settles whether history is shown, then
 * FormCreate words the introduction for the school's data source and passes the output of
 * recordingSheetTable to a TableReport. That function walks taMinus0 from first to last record,
 * and its helpers read whatever record the cursor stands on, so they must not move it. Last year's
 * figures come from a second table that lastYearOf positions on the same pupil.
 */
#include "reports/defs/TfmPupilRep2.h"

#include <array>
#include <string_view>

#include "core/audit/AutoTargets.h"
#include "core/base/CursorReading.h"
#include "core/catalogue/TableFields.h"
#include "core/conversions/Calculate.h"
#include "core/conversions/LevelTable.h"
#include "core/modules/PupilKey.h"
#include "core/modules/TdmPupilData.h"
#include "reports/common/ReportHeading.h"

namespace tarlo::reports {

std::string showHistoricCaption(const core::YearGlobals &years) {
    return "Show results for " + years.yearText(-1) + " and targets for " + years.yearText() + " set in " +
           years.yearText(-1);
}

// Sets just the system title and footer. The menu captions used in the introduction and the clock
// keep their defaults unless the caller fills them in before building the form.
PupilRep2Input pupilRep2Input(const PupilReportParts &parts) {
    PupilRep2Input in;
    in.fullSystemTitle = parts.years.fullSystemTitle();
    in.footer = footerContextFrom(parts.user, parts.installation, parts.years);
    return in;
}

namespace {

using namespace tarlo::table;

// The aspect table: a subject heading before the aspects it names (with its note), then rows.
struct GroupHeading {
    int firstAspect;
    const char *text;
};
// A group runs up to the next firstAspect, so Mathematics covers aspects 4 to 7. Entries must stay
// in ascending order, because recordingSheetTable steps through them once and would pass over one
// that is out of order.
constexpr GroupHeading kGroups[] = {
    {0, "Language and Literacy"}, {4, "Mathematics"}, {8, "Science"},
    {12, "Foundation subjects"},  {21, "PSHE"},       {22, "Religious Education"},
    {23, "Personal and Social"},
};
constexpr int kHandlingData = 7;
constexpr int kAspects = 26;

constexpr double kNameWidth = 214;
constexpr double kColumnWidth = 98;

// The five columns of levels, of which those that print close up from the left.
enum SheetColumn { ResultMinus1, TargetMinus1, ResultThisYear, TargetPlus1, TargetPlus2 };

// Returns 0 for no level, whether the table is closed, empty or off a record, the field is absent,
// or the value is blank. Callers print 0 as an empty cell.
int code(const dbf::Cursor &t, const std::string &field) {
    if (!t.isOpen() || t.isEmpty() || t.recno() == 0 || t.fieldIndex(field) < 0) return 0;
    const dbf::Value v = t.field(field);
    return v.isBlank() ? 0 : static_cast<int>(v.asNumber());
}

bool onRecord(const dbf::Cursor &t) { return t.isOpen() && !t.isEmpty() && t.recno() != 0; }

std::array<bool, 5> printingColumns(const PupilReportParts &parts, bool showHistory) {
    return {showHistory, showHistory, true, parts.targets.CurrentTargetsOn, parts.targets.YearAheadTargetsOn};
}

// Last year's record of the pupil taMinus0 stands on, or null.
dbf::Cursor *lastYearOf(core::TdmPupilData &data) {
    core::TableComponent &t0 = data.taMinus0;
    core::TableComponent &m1 = data.taMinus(1);
    const double id = t0.field(fields::Year::PUPIL_ID.name).asNumber();
    if (onRecord(m1) && m1.field(fields::Year::PUPIL_ID.name).asNumber() == id) return &m1;
    // The key is a pupil id, so seeking makes sense only while the active order is PUPIL_ID. A
    // table tied to a master is left out of this step.
    if (m1.isOpen() && !m1.master() && m1.order() == "PUPIL_ID" && m1.seek(core::pupilKey(id))) return &m1;
    if (m1.isOpen() && m1.locate(fields::Year::PUPIL_ID.name, dbf::Value::number(id))) return &m1;
    return nullptr;
}

// The block at the top of a pupil's sheet: the census needs, TARLO's categories of need, then
// class, NC year, SEN status and provision. What comes from the school's MIS is in italics.
std::vector<RecordField> pupilFields(const PupilReportParts &parts) {
    core::TableComponent &t0 = parts.pupilData.taMinus0;
    const core::SettingsGlobals &s = parts.settings;
    const bool mis = s.MisSims || s.MisCtf;
    CellStyle title;
    title.bold = true;
    std::vector<RecordField> out;
    auto add = [&out](int column, std::string caption, std::string value, bool italic, bool writeIn) {
        RecordField f;
        f.column = column;
        f.caption = std::move(caption);
        f.captionStyle.italic = italic;
        // An empty value becomes an empty cell, but the styles are still applied after it, so a
        // blank item can keep its line to write on.
        f.value = value.empty() ? Cell() : Cell::text(std::move(value));
        f.value.style.italic = italic;
        f.value.style.writeIn = writeIn;
        out.push_back(std::move(f));
    };
    out.push_back({0, "School Census needs data", {}, title});
    add(0, "School Census need 1", core::fieldText(t0, fields::Year::PLASCNEED1.name), mis, true);
    add(0, "School Census need 2", core::fieldText(t0, fields::Year::PLASCNEED2.name), mis, true);
    add(0, "School Census need 3", core::fieldText(t0, fields::Year::PLASCNEED3.name), mis, true);
    out.push_back({1, "TARLO categories of need for analysis", {}, title});
    add(1, "Degree of learning difficulty", core::fieldText(t0, fields::Year::LEARN_DIFF.name), false, true);
    add(1, "Other category of need 1", core::fieldText(t0, fields::Year::OTHERNEED1.name), false, false);
    add(1, "Other category of need 2", core::fieldText(t0, fields::Year::OTHERNEED2.name), false, false);
    // Class is italic with SIMS alone, while NC year and SEN status are italic with either source.
    add(2, "Class", core::fieldText(t0, fields::Year::CLASS.name), s.MisSims, true);
    add(2, "NC Year", t0.lookupField(fields::NcYears::NC_YEAR.name).asText(), mis, true);
    // The field holds a short code that is turned into its long name through the lookup list; a
    // blank code skips the lookup and stays blank.
    const std::string sen = core::fieldText(t0, fields::Year::SEN_STATUS.name);
    add(2, "SEN status", sen.empty() ? std::string() : core::listValue(parts.lookups.SenStatusLongNames, sen), mis,
        true);
    add(2, "Type of provision", core::fieldText(t0, fields::Year::PROVISION.name), false, true);
    return out;
}

}  // namespace

// Groups are nested two deep, pupil then subject, and have to be closed in reverse order. taMinus0
// is left past its last record.
ReportTable recordingSheetTable(const PupilReportParts &parts, bool showHistory) {
    const core::YearGlobals &years = parts.years;
    ReportTable t;
    t.title = kPupilRep2Title;
    const std::array<bool, 5> printing = printingColumns(parts, showHistory);
    const std::string headings[] = {
        "Assessment result for Summer " + years.yearText(-1),
        "Target for Summer " + years.yearText() + " in place at Summer " + years.yearText(-1), "Current assessment",
        "Current target for Summer " + years.yearText(), "Current target for Summer " + years.yearText(1)};
    t.columns.push_back(Column::text("Aspect", kNameWidth));
    for (int c = 0; c < 5; ++c) {
        // A column dropped here must have its cell dropped below under the same flag, or later
        // cells slide under the wrong heading. Without history and year-ahead targets three
        // columns remain, 214 + 2 * 98 = 410 wide.
        if (!printing[std::size_t(c)]) continue;
        Column col = Column::level(headings[c], kColumnWidth);
        col.alignment = Align::Center;
        t.columns.push_back(std::move(col));
    }
    t.levels = {GroupLevel{.name = "Pupil", .newPage = true, .footer = false},
                GroupLevel{.name = "Subject", .footer = false}};

    core::TableComponent &t0 = parts.pupilData.taMinus0;
    const core::LevelTable &levels = parts.lookups.Levels;
    const auto &aspects = parts.lookups.Subjects.aspects;
    const bool anyRows = t0.isOpen() && !t0.isEmpty();
    // The comma expressions move the cursor and then test for the end. With no rows the && stops
    // before first() is called, and the table is finished without pupils.
    for (bool more = anyRows && (t0.first(), !t0.eof()); more; more = (t0.next(), !t0.eof())) {
        const std::string forename = core::fieldText(t0, fields::Year::FORENAME.name);
        const std::string surname = core::fieldText(t0, fields::Year::SURNAME.name);
        const std::string cls = core::fieldText(t0, fields::Year::CLASS.name);
        t.beginGroup(core::fieldText(t0, fields::Year::PUPIL_ID.name), "Data recording and checking sheet for " +
                                                                           forename + " " + surname +
                                                                           (cls.empty() ? "" : " in class " + cls));
        if (TableRow *header = t.openHeader()) header->fields = pupilFields(parts);

        // Unverified automatic targets, as the progress report finds them.
        auto logical = [&t0](std::string_view field) {
            return t0.fieldIndex(field) >= 0 && !t0.field(field).isBlank() && t0.field(field).asLogical();
        };
        const bool verified1 = logical(fields::Year::TGT1_VERFD.name);
        const bool verified2 = logical(fields::Year::TGT2_VERFD.name);
        // Both sets start all false, so nothing is marked red unless the run has a stamp and this
        // pupil's targets are unverified.
        core::PerAspect<bool> auto1{}, auto2{};
        if (!parts.targets.AutoTargets1Stamp.empty() && !verified1)
            auto1 = core::FindAutoTargetFlags(parts.autoTargets(), 1);
        if (!parts.targets.AutoTargets2Stamp.empty() && !verified2)
            auto2 = core::FindAutoTargetFlags(parts.autoTargets(), 2);
        // Looked up once per pupil. Null, for a pupil without a record last year, makes the
        // history cells blank while their columns stay in place.
        const dbf::Cursor *t1 = showHistory ? lastYearOf(parts.pupilData) : nullptr;

        std::size_t g = 0;
        for (int a = 0; a < kAspects && a < static_cast<int>(aspects.size()); ++a) {
            if (g < std::size(kGroups) && kGroups[g].firstAspect == a) {
                // One open group means the pupil's alone, so at aspect 0 there is nothing to
                // close. From the second heading on, the previous subject is closed first,
                // otherwise the subjects would nest in each other.
                if (t.openGroups() > 1) t.endGroup();
                std::string text = kGroups[g].text;
                if (a == 23) text += "  [Levels P1i to P15]";
                t.beginGroup(text);
                ++g;
            }
            const core::AspectRow &row = aspects[static_cast<std::size_t>(a)];
            const std::string t1Field = core::aspectFieldName(row, core::AspectValueKind::CurrentTarget);
            const std::string t2Field = core::aspectFieldName(row, core::AspectValueKind::YearAheadTarget);
            std::vector<Cell> cells{Cell::text(a == kHandlingData ? row.name + "  [NC Levels only]" : row.name)};
            // This year's columns keep a line to write on while empty; last year's are history.
            auto level = [&](int c, bool writeIn, bool red) {
                Cell cell = c > 0 ? Cell::level(c, core::LevelNameOfCode(levels, c)) : Cell();
                cell.style.writeIn = writeIn;
                if (red && c > 0) cell = cell.coloured(kRed);
                cells.push_back(std::move(cell));
            };
            const auto i = static_cast<std::size_t>(a);
            if (printing[ResultMinus1]) level(t1 ? code(*t1, row.resultField) : 0, false, false);
            // Last year's record kept this year's target as its year-ahead one, so the field is
            // t2Field and not t1Field.
            if (printing[TargetMinus1]) level(t1 ? code(*t1, t2Field) : 0, false, false);
            // Needs no test, because printingColumns always returns true for this column.
            level(code(t0, row.resultField), true, false);
            if (printing[TargetPlus1]) level(code(t0, t1Field), true, auto1[i]);
            if (printing[TargetPlus2]) level(code(t0, t2Field), true, auto2[i]);
            t.addRow(std::move(cells));
        }
        // The last subject has no following heading to close it. The test covers an empty aspect
        // list, where no subject was opened.
        if (t.openGroups() > 1) t.endGroup();
        // One verified set is not enough to drop the note; both flags must be on. It spans the
        // columns actually built and is added before the pupil's group ends, so it stays on that
        // pupil's sheet.
        if (!(verified1 && verified2)) {
            TableRow note;
            note.kind = RowKind::Summary;
            Cell text = Cell::text(kPupilRep2UnverifiedNote).coloured(kRed).spanning(int(t.columns.size()));
            note.cells = {std::move(text)};
            t.addRow(std::move(note));
        }
        t.endGroup();
    }
    t.finish();
    return t;
}

TfmPupilRep2::TfmPupilRep2(const PupilReportParts &parts, const PupilRep2Options &options, PupilRep2Input input)
    : parts_(parts), input_(std::move(input)) {
    // Ticking the option has no effect without at least one year of history.
    showHistory_ = parts_.years.HistoryYearCount >= 1 && options.chkShowHistoric;
    FormCreate();
}

TfmPupilRep2::~TfmPupilRep2() = default;

Report &TfmPupilRep2::report() { return form_->report(); }

const ReportTable &TfmPupilRep2::table() const { return form_->table(); }

void TfmPupilRep2::FormCreate() {
    const core::SettingsGlobals &s = parts_.settings;
    std::string first = "This report lists the assessment and target data that is recorded in TARLO.";
    std::string second = "Please check this report carefully, and use it to record any additional information or "
                         "corrections; ";
    // SIMS is tested first, so its wording wins if both source flags are set.
    if (s.MisSims) {
        first += "  Data that originates from your SIMS system is shown in italics.";
        second += " where amendments are required to any item shown in italics, please make the necessary changes "
                  "using SIMS, run the SIMS .net data export report, and then use the 'File | " +
                  input_.simsActionCaption + "' menu option to refresh the data held in Tarlo.";
    } else if (s.MisCtf) {
        first += "  Data that originates from your school MIS is shown in italics.";
        second += " where amendments are required to any item shown in italics, please make the necessary changes "
                  "using your school MIS, create a new Common Transfer File, then use the 'File | " +
                  input_.ctfActionCaption + "' menu option to refresh the data held in Tarlo.";
    } else {
        first += "  Data that can only be edited via the menu option 'Data | Basic pupil data' in Tarlo is shown in "
                 "italics.";
        second += " where amendments are required to any item shown in italics, please make the necessary changes in "
                  "Tarlo via the menu option 'Data | Basic pupil data'.";
    }
    intro_ = {first};
    // The empty entry becomes a blank line once the paragraphs are joined with line breaks below.
    if (s.MisNone) intro_.push_back({});
    intro_.push_back(second);

    TableReportOptions o;
    o.heading.systemTitle = input_.fullSystemTitle;
    o.heading.title = kPupilRep2Title;
    o.footer = input_.footer;
    o.clock = input_.clock;
    o.fitToWidth = false;
    o.metrics.pointSize = 8.5;
    o.metrics.headingHeight = 44;
    o.metrics.totalRule = false;
    // The aspects need no heading over them.
    o.columnLooks = {ColumnLook{.heading = std::string()}};
    RecordPageLayout &l = o.recordPages.emplace();
    const double w = PageSetup{}.bodyWidthUnits();
    // Each entry reads as left edge, caption width and value width: 0 + 140 + 80 ends at 220, 20
    // short of the next block at 240. The last value starts at 500 + 112 = 612 and takes the rest
    // of the page width.
    l.blockColumns = {{0, 140, 80}, {240, 170, 70}, {500, 112, w - 612}};
    for (std::size_t i = 0; i < intro_.size(); ++i) l.intro += (i ? "\n" : "") + intro_[i];
    // The pupils are read here, while the form is being built, so the tables must already be open
    // and filtered.
    form_ = std::make_unique<TableReport>(std::make_shared<ReportTable>(recordingSheetTable(parts_, showHistory_)),
                                          std::move(o));
}

}  // namespace tarlo::reports
