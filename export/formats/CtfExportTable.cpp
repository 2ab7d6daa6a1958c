/*
 * Turns the current-year records into a printable table with three rows for each pupil. One pass
 * over the cursor opens a group when the year group changes, then a group for the pupil, and asks
 * EoksTables for that pupil's results. Levels come straight from the record, while P scale and
 * teacher assessment results come from the computed component arrays. Both are placed by looking
 * their names up in one fixed column list, so a name without a column is left out. The cursor is
 * put back where it was at the end.
 */
#include "export/formats/CtfExportTable.h"

#include <cmath>

#include "core/base/Text.h"
#include "core/base/UnicodeCase.h"
#include "core/catalogue/TableFields.h"
#include "core/dbf/cursor/Cursor.h"

namespace tarlo::exports {

using namespace tarlo::table;

namespace {

// The columns, left to right: caption, the aspect field whose level prints in the pupil's first
// row, the components (ASPECT) whose results print under it.
struct ColumnSpec {
    const char *caption;
    const char *field;
    const char *components[2];
};
// The order here is the print order, and an index into this array is also the cell's index in a
// row. A column without a field, such as English (subject), stays blank in the levels row. Maths
// (subject) takes results from either of two components.
constexpr ColumnSpec kColumns[] = {
    {"Name", nullptr, {}},
    {"NC Year", nullptr, {}},
    {"English (subject)", nullptr, {"EnglishSEN"}},
    {"Reading", "READING", {"Reading"}},
    {"Writing", "WRITING", {"Writing"}},
    {"Speaking", "SPEAKING", {"Speaking"}},
    {"Listening", "LISTENING", {"Listening"}},
    {"Speak and Listen", nullptr, {"SpeakListen"}},
    {"Maths (subject)", nullptr, {"MathsSEN", "MathsKS1"}},
    {"Number", "NUMBER", {"Number"}},
    {"Using", "USING", {"Using"}},
    {"Shape", "SHAPE", {"Shape"}},
    {"Data", "DATA", {"Data"}},
    {"Science (subject)", nullptr, {"ScienceSEN"}},
    {"Sci enquiry", "SCIENQRY", {"SciEnquiry"}},
    {"Life procs", "LIFEPROC", {"LifeProc"}},
    {"Materials", "MATERIALS", {"Materials"}},
    {"Phys proc", "PHYSPROC", {"PhysProc"}},
    {"Art", "ART", {"Art"}},
    {"Design", "DESIGN", {"Design"}},
    {"Geography", "GEOGRAPHY", {"Geography"}},
    {"History", "HISTORY", {"History"}},
    {"Computing", "ICT", {"ICT"}},
    {"MFL", "MFL", {"MFL"}},
    {"Music", "MUSIC", {"Music"}},
    {"PE", "PE", {"PE"}},
    {"RE", "RE", {"RE"}},
};
constexpr std::size_t kColumnCount = sizeof kColumns / sizeof kColumns[0];

// The column of an aspect field's level, or of a component's result; kColumnCount when none.
std::size_t columnOfField(const std::string &field) {
    // Starts at 2 because the name and NC year columns belong to no aspect.
    for (std::size_t c = 2; c < kColumnCount; ++c)
        if (kColumns[c].field && core::equalsIgnoringCase(kColumns[c].field, field)) return c;
    return kColumnCount;
}
std::size_t columnOfComponent(const std::string &aspect) {
    for (std::size_t c = 2; c < kColumnCount; ++c)
        for (const char *comp : kColumns[c].components)
            if (comp && core::equalsIgnoringCase(comp, aspect)) return c;
    return kColumnCount;
}

int codeOf(const dbf::Value &v) { return v.isBlank() ? 0 : static_cast<int>(std::lround(v.asNumber())); }

Cell textCell(const std::string &s) { return s.empty() ? Cell() : Cell::text(s); }

}  // namespace

std::string ctfGroupTitle(int yearGroup) {
    return "End of Key Stage Teacher Assessment results for " + keyStageText(keyStageOfYearGroup(yearGroup));
}

ReportTable ctfExportTable(const EoksTables &tables, dbf::Cursor &year, const core::NcYearTable *ncYears,
                           const core::LevelTable *levels) {
    ReportTable t;
    // Shares of the landscape page as the report has always had them: a sixth for the name, a
    // twenty-fifth for the NC year, the rest in equal parts.
    t.columns.push_back(Column::text(kColumns[0].caption, 16));
    t.columns.push_back(Column::text(kColumns[1].caption, 4, false));
    t.columns.back().alignment = Align::Center;
    for (std::size_t c = 2; c < kColumnCount; ++c) {
        // The 25 columns after the first two share 80, so each gets 3.2; with 16 and 4 the widths
        // add up to 100.
        t.columns.push_back(Column::text(kColumns[c].caption, 80.0 / double(kColumnCount - 2), false));
        t.columns.back().alignment = Align::Center;
    }
    t.levels = {GroupLevel{.name = "Year group", .newPage = true, .restartPageNumbers = true, .footer = false},
                GroupLevel{.name = "Pupil", .header = false, .footer = false}};
    if (!year.isOpen() || year.isEmpty()) return t;

    // The loop moves the caller's cursor, so its place is kept here and restored after the last
    // row.
    const std::uint32_t at = year.recno();
    // -1 means that no group is open yet, so the first pupil doesn't close one. A blank year group
    // reads as 0 and still counts as a group.
    int group = -1;
    const int mathsKs1 = tables.componentIndex("MathsKS1");
    for (year.first(); !year.eof(); year.next()) {
        const int yearGroup = codeOf(year.field(fields::Year::YEAR_GRP.name));
        // Only a change from the previous record is noticed, so the records must come ordered by
        // year group: 2, 2, 6, 2 would open three groups, two of them with the key "2".
        if (yearGroup != group) {
            if (group >= 0) t.endGroup();
            group = yearGroup;
            t.beginGroup(std::to_string(yearGroup), "Pupils in NC Year " + std::to_string(yearGroup),
                         ctfGroupTitle(yearGroup));
        }
        t.beginGroup(std::to_string(year.recno()));
        // A field that the table lacks reads as 0, just like a blank one, so a missing aspect
        // counts as not assessed instead of being looked up by a name the schema doesn't have.
        const auto code = [&year](const std::string &field) {
            return year.schema().indexOf(field) >= 0 ? codeOf(year.field(field)) : 0;
        };
        const EoksResults results = tables.ComputeEoksResults(yearGroup, code);

        std::vector<Cell> levelsRow(kColumnCount);
        levelsRow[0] = Cell::text(core::trimmedRight(year.field(fields::Year::SURNAME.name).asText()) + ", " +
                                  core::trimmedRight(year.field(fields::Year::FORENAME.name).asText()));
        levelsRow[1] = textCell(ncYears ? core::YearGroupToNcYear(*ncYears, std::to_string(yearGroup)) : std::string());
        if (results.stage != KeyStage::None && levels) {
            const std::vector<std::string> &aspects = tables.aspectList(results.stage);
            // KS1 and KS2 show levels for the first 12 aspects at most; KS3 shows its whole list.
            std::size_t shown = results.stage == KeyStage::KS3 ? aspects.size() : std::min<std::size_t>(12, aspects.size());
            for (std::size_t i = 0; i < shown; ++i) {
                // KS1 does not assess the eighth aspect (data handling).
                if (results.stage == KeyStage::KS1 && i == 7) continue;
                const std::size_t c = columnOfField(aspects[i]);
                const int level = code(aspects[i]);
                // The cell stays blank when the aspect has no column, the code is 0 or the level
                // table has no name for it.
                if (c < kColumnCount && level != 0)
                    if (std::string name = core::LevelNameOfCode(*levels, level); !name.empty())
                        levelsRow[c] = Cell::level(level, std::move(name));
            }
        }
        t.addRow(std::move(levelsRow));

        const std::string stage = keyStageText(results.stage);
        std::vector<Cell> pRow(kColumnCount), taRow(kColumnCount);
        // The caption covers columns 0 and 1, but the row keeps its full count of cells, so
        // results still go in by column index.
        pRow[0] = Cell::text(stage + " TA results (P Scales)").spanning(2);
        pRow[0].style.italic = true;
        taRow[0] = Cell::text(stage + " TA results (NC Levels)").spanning(2);
        taRow[0].style.italic = true;
        const auto componentColumn = [&](int component) {
            return columnOfComponent(tables.components()[static_cast<std::size_t>(component)].aspect);
        };
        // A component number indexes both components() and the result arrays. Results go to the
        // column that lists the component's aspect, and a component without a column is passed
        // over.
        for (int c : tables.pScaleComponents(results.stage))
            if (const std::size_t col = componentColumn(c); col < kColumnCount && std::size_t(c) < results.P.size())
                pRow[col] = textCell(results.P[static_cast<std::size_t>(c)]);
        // Components placed after MathsKS1 in the table are left out of this row. If there is no
        // MathsKS1 row, the limit is -1 and no teacher assessment prints.
        for (int c : tables.teacherAssessmentComponents(results.stage))
            if (const std::size_t col = componentColumn(c);
                c <= mathsKs1 && col < kColumnCount && std::size_t(c) < results.TA.size())
                taRow[col] = textCell(results.TA[static_cast<std::size_t>(c)]);
        t.addRow(std::move(pRow), CellStyle{.background = kPScaleFill});
        t.addRow(std::move(taRow), CellStyle{.background = kTeacherAssessmentFill});
        t.endGroup();
    }
    t.finish();
    if (at != 0) year.goTo(at);
    return t;
}

}  // namespace tarlo::exports
