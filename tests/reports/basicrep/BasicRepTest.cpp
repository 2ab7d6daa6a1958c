// The basic group report over fixture B (a SYN school in 2011, year group 5, every aspect P05 in
// both years, both target kinds on, automatic current-year targets generated once): the cells of
// the P-level layouts read from the page model, the unverified target's marks, the pupil's rows
// kept together, paging by sex and by class, and the basic pupil data report written to PDF and
// read back by pdftotext (pictures of page 1 in test-output/reports).

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "core/audit/AuditTrail.h"
#include "core/base/DayNumber.h"
#include "core/dbf/cursor/Cursor.h"
#include "core/pupildata/AuditMethods.h"
#include "core/pupildata/YearTables.h"
#include "reports/defs/BasicRepTables.h"
#include "reports/defs/ReportsContext.h"
#include "reports/defs/TfmBasicRep.h"
#include "reports/defs/TfmCategoryChangeReport.h"
#include "reports/document/ReportLayout.h"
#include "reports/render/PdfExporter.h"
#include "reports/render/XlsxExporter.h"
#include "tests/analysis/SynTree.h"
#include "reports/render/XlsxExporter.h"
#include "tests/reports/PageTextFaults.h"
#include "tests/reports/TablePdf.h"
#include "tests/support/Command.h"
#include "validation/ErrorReports.h"
#include "validation/ValidationContext.h"
#include "validation/ValidationChecks.h"
#include "TarloTestPaths.h"

namespace tarlo::reports::test {
namespace {

namespace fs = std::filesystem;
using analysis::test::SynExtras;
using analysis::test::SynPupil;
using analysis::test::SynTree;
using ::tarlo::test::runCommand;

// Creates the folder on each call, so a caller can write to the path straight away. A folder that
// already exists is left as it is, and one that cannot be created throws and fails the test that
// asked for it.
std::string outputFolder() {
    const std::string dir = std::string(TARLO_BINARY_DIR) + "/test-output/reports";
    fs::create_directories(dir);
    return dir;
}

// The 26 result fields, used as keys when the pupils' codes are filled, so their order here does
// not matter. It is not the order of AspectResultFields: PSHE stands after ATTENTION here and
// before it there.
const char *const kResults[] = {"READING",  "WRITING",  "SPEAKING", "LISTENING", "NUMBER",    "USING",    "SHAPE",
                                "DATA",     "SCIENQRY", "LIFEPROC", "MATERIALS", "PHYSPROC",  "ART",      "CITIZEN",
                                "DESIGN",   "GEOGRAPHY", "HISTORY", "ICT",       "MFL",       "MUSIC",    "PE",
                                "INTERACT", "INDEPEND", "ATTENTION", "PSHE",     "RE"};
// Pupil 3 gets this code as the WRITING target and code 13 as the WRITING result. The codes differ
// while the scores are equal, so the target analysis shows a tick only if it compares scores.
constexpr int kSecondTwo = 37;  // a second code scoring 13, named "2"

// Pupils 1-4 of fixture B (`copy` > 0 renames them for the longer lists).
std::vector<SynPupil> fixtureB(int copies = 1) {
    // The 0 fields are last year's results (2010), the 1 fields this year's (2011) and the T1
    // fields this year's targets, all as level codes. A 0 in write1 stands for no result, and a 0
    // in writeT1 for no target.
    struct Spec {
        const char *surname, *forename, *cls, *sex;
        int read0, read1, readT1, write0, write1, writeT1;
    };
    // The codes are picked for their differences. Ann's READING goes 4 to 7 (+3) and her WRITING 6
    // to 5 (-1). Against this year's READING targets Ann and Bo are level, Cy is one short (6 for
    // 7) and Di one over (7 for 6). Changing a number here moves expected values in several tests.
    const Spec specs[] = {{"Able", "Ann", "4B", "F", 4, 7, 7, 6, 5, 6},
                          {"Bell", "Bo", "4B", "M", 6, 6, 6, 5, 0, 0},
                          {"Cole", "Cy", "4A", "M", 5, 6, 7, 13, 13, kSecondTwo},
                          {"Dunn", "Di", "4A", "X", 6, 7, 6, 5, 5, 0}};
    std::vector<SynPupil> out;
    // Whole sets of four are laid down one after another, so pupil k of copy c is number k + 4c in
    // the list. FixtureB counts on this when it works out the pupil ids for its history records.
    for (int c = 0; c < copies; ++c)
        for (const Spec &s : specs) {
            SynPupil p;
            p.surname = s.surname;
            // With several copies the forename takes the copy's number ("Ann0", "Ann1"), which
            // keeps the printed names distinct. A single copy keeps the plain names that the tests
            // look up, such as "Able, Ann".
            p.forename = copies > 1 ? std::string(s.forename) + std::to_string(c) : std::string(s.forename);
            p.cls = s.cls;
            p.sex = s.sex;
            p.yearGroup = 5;
            // Slot 1 is last year and slot 0 this year. Every result starts at code 5 in both, and
            // the READING and WRITING lines below then overwrite their two, so this loop has to
            // come first.
            for (int slot : {0, 1})
                for (const char *f : kResults) p.codes[slot][f] = 5;
            p.codes[1]["READING"] = s.read0;
            p.codes[0]["READING"] = s.read1;
            p.codes[0]["READ_T1"] = s.readT1;
            p.codes[1]["WRITING"] = s.write0;
            p.codes[0]["WRITING"] = s.write1;
            // A target of 0 is left out of the map altogether, unlike the WRITING result above it,
            // which is stored even when it is 0. Bo and Di therefore have no WRITING target.
            if (s.writeT1) p.codes[0]["WRITE_T1"] = s.writeT1;
            out.push_back(p);
        }
    return out;
}

// Adds the level that pupil 3's WRITING target refers to. A tree built from these pupils needs it,
// or code 37 would have no name and no score of its own.
SynExtras extrasB() {
    SynExtras e;
    e.levels.push_back({kSecondTwo, "2", 13.0, true});
    return e;
}

// Fixture B started, its current year in `order`, with pupil 1's WRITING target generated and
// never verified.
struct FixtureB {
    // The same count goes to fixtureB and to the main constructor, so the number of history
    // records matches the number of pupil sets.
    explicit FixtureB(int copies = 1, const std::string &order = "SCHNAMEPUP") : FixtureB(fixtureB(copies), order, copies) {}
    // Takes a list made by the test itself. With `copies` left at 1 only pupil 1 gets a history
    // record. A larger count needs at least 4 * (copies - 1) + 1 pupils, because the records are
    // written for ids 1, 5, 9 and so on.
    FixtureB(std::vector<SynPupil> pupils, const std::string &order, int copies = 1)
        : t(std::move(pupils), extrasB()) {
        t.openForAnalysis(order);
        core::AppContext &ctx = t.ctx;
        // With both kinds on, the P-level layouts print two target rows under each pupil, for
        // Summer 2011 and Summer 2012. Tests that look one or two rows below a name rely on this.
        ctx.targets.CurrentTargetsOn = ctx.targets.YearAheadTargetsOn = true;
        ctx.targets.AutoTargets1Stamp = "01/09/2010 10:00:00";
        // Tests start as a SIMS school, where the class is in italics as well as the name. A test
        // for another system changes this and MisCtf before it builds its form.
        ctx.settings.MisSims = true;
        core::TableComponent &h = ctx.dmAudit.taHistoryMinus(0);
        core::openHistory(h, "PUPSUBDATM");
        // One record for the first pupil of each set: with 14 copies the ids run 1, 5, 9 up to 53.
        // The record is what makes a target count as unverified; the other pupils' targets have
        // none and print in the ordinary colour.
        for (int c = 0; c < copies; ++c) {
            h.append();
            h.setField("PUPIL_ID", dbf::Value::number(1 + 4 * c));
            // The history names the target's own field, WRITE_T1, not the result field WRITING.
            // That is why only the cell in the current target row is marked and the result above
            // it is not.
            h.setField("SUBJECT", dbf::Value::text("WRITE_T1"));
            // The method's id is looked up by name in this tree's audit data, so the fixture does
            // not depend on a fixed number.
            h.setField("METHOD_ID", dbf::Value::number(core::auditMethodId(ctx.audit, "AUD_AutoTargets")));
            h.setField("TIMESTAMP", dbf::Value::number(core::dayNumber(2011, 1, 1)));
            h.setField("USER_ID", dbf::Value::number(1));
            h.setField("COMP_ID", dbf::Value::number(1));
            h.post();
        }
    }

    // Copies the choices in `group` into the request at the moment of the call. A test has to
    // change `group` before calling this, because a later change does not reach a request already
    // made.
    BasicRepRequest request(const std::string &name, const std::string &parameter = {}) {
        BasicRepRequest r;
        r.name = name;
        r.parameter = parameter;
        // Only "DataReport" is given a year here. The error list tests, which also need one, set
        // dataYear on the returned request before they build the form.
        r.dataYear = name == "DataReport" ? core::Year(2011) : core::Year();
        fillBasicRepRequest(basicRepParts(t.ctx), group, r);
        return r;
    }
    // Builds a report form with a fixed clock of 1 June 2011, 09:30:00, so that the printed footer
    // can be compared as text. The checks are moved into the form; without them the form gets an
    // empty set, which serves the layouts that do no checking.
    std::unique_ptr<TfmBasicRep> form(const BasicRepRequest &r, const std::string &yearTable = {},
                                      BasicRepChecks checks = {}) {
        return std::make_unique<TfmBasicRep>(basicRepParts(t.ctx), r,
                                             basicRepDataFor(basicRepParts(t.ctx), r, yearTable), std::move(checks),
                                             [] { return FooterTime{2011, 6, 1, 9, 30, 0}; });
    }
    // The error list's checks over the year table's current record.
    BasicRepChecks checks(core::TableComponent &year) {
        // The three functions hold `this`, and two of them a reference to the year table, so the
        // fixture and the table must outlive the form that receives them. Each call looks at
        // whatever record the table stands on then, not at the one current when the checks were
        // made.
        BasicRepChecks c;
        c.valid = [this, &year](int kind) {
            validation::TableDataSet ds(year);
            return validation::AreResultsValid(ds, {t.ctx.lookups, t.ctx.aspects}, validation::ResultKind(kind));
        };
        c.complete = [this, &year](int kind) {
            validation::TableDataSet ds(year);
            return validation::AreResultsComplete(ds, {t.ctx.lookups, t.ctx.aspects}, validation::ResultKind(kind));
        };
        // Tests a code against the scale of one aspect, found by its index in AspectLevelTypes.
        // Unlike the other two it needs no record, only the lookups, and the index must lie within
        // that list.
        c.validCode = [this](int aspect, const std::string &code) {
            return validation::IsValidCodeForScale(t.ctx.lookups, code, t.ctx.lookups.AspectLevelTypes[aspect]);
        };
        return c;
    }
    // Holds the context and tables from which each form is made. The tests declare their forms
    // after the fixture, so the forms are destroyed first.
    SynTree t;
    // The group report window's choices the reports are handed.
    GroupReportRequest group{.filterText = "for all pupils"};
};

std::vector<Page> pages(Report &report, RenderTarget target = RenderTarget::Preview) {
    std::vector<Page> out;
    ReportLayout layout(report, target);
    // One Page object is filled, moved into the result and filled again for the next page. The
    // layout itself is local, so what the tests inspect afterwards is the moved pages alone. A
    // report that yields no page gives an empty list.
    Page p;
    while (layout.next(p)) out.push_back(std::move(p));
    return out;
}

// The texts of one pupil's row (the runs level with its name), by control.
using Cells = std::map<std::string, const TextRun *>;
// Finds the first run with this name and then gathers the runs whose top lies within 0.5 of it, so
// wrapped lines lower down are left out. The map points into `ps`, which has to live as long as
// the result. An unknown name gives an empty map.
Cells rowOf(const std::vector<Page> &ps, const std::string &name, const std::string &nameControl = "lblFullnameP") {
    Cells cells;
    for (const Page &p : ps)
        for (const TextRun &n : p.texts)
            if (n.control == nameControl && n.text == name) {
                for (const TextRun &t : p.texts)
                    if (std::abs(t.rect.top() - n.rect.top()) < 0.5) cells[t.control] = &t;
                return cells;
            }
    return cells;
}
std::string cell(const Cells &c, const std::string &control) {
    auto it = c.find(control);
    return it == c.end() ? std::string() : it->second->text;
}

// The P-level table's row of a pupil (by the name it prints) and the rows under it.
const table::TableRow *tableRow(const table::ReportTable &t, const std::string &name, int rowsDown = 0) {
    // The name is read at plName for the target analysis tables too, so both layouts need the name
    // in the same column. The result points into the table's rows and is good only while the table
    // lives.
    const auto &rows = t.rows();
    // The step down is checked only against the end of the table, not against the next pupil. In a
    // layout with target rows, 1 is this year's targets and 2 next year's; in a layout with one
    // row a pupil, 1 would be the next pupil.
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].kind == table::RowKind::Detail && rows[i].cell(plName).display() == name)
            return i + std::size_t(rowsDown) < rows.size() ? &rows[i + std::size_t(rowsDown)] : nullptr;
    return nullptr;
}
// A row's cell of an aspect, by its result field.
const table::Cell &aspectCell(const core::AppContext &ctx, const table::TableRow &row, const std::string &field) {
    // The column is plFirstAspect plus the field's place in AspectResultFields: READING is at 0,
    // so it is the first aspect column, and PSHE at 21 is the twenty-second. The field must be in
    // that list, since a missing one would point past the last aspect.
    const auto &fields = ctx.aspects.AspectResultFields;
    const auto at = std::find(fields.begin(), fields.end(), field);
    return row.cell(plFirstAspect + std::size_t(at - fields.begin()));
}
// A missing row gives "<no row>" instead of an empty text. A check that expects an empty cell
// therefore fails when the pupil is not listed at all, and the message says why.
std::string aspectText(const core::AppContext &ctx, const table::TableRow *row, const std::string &field) {
    return row ? aspectCell(ctx, *row, field).display() : std::string("<no row>");
}
// Pupils' names (the table's first column) and the target rows' captions (from its second).
int countNames(const Page &p) {
    // A run is one printed line, so a name that wraps would be counted once for each of its lines.
    // The count equals the number of pupils only for the short names of fixture B.
    int n = 0;
    for (const TextRun &t : p.texts) n += t.control == "lblCell1";
    return n;
}
// The whole run has to equal the caption, so a caption broken over two lines would not be counted.
int countCaptions(const Page &p, const std::string &caption) {
    int n = 0;
    for (const TextRun &t : p.texts) n += t.control == "lblCell2" && t.text == caption;
    return n;
}

// Guards the order that aspectCell turns into columns: the first, the last and one aspect in
// between are pinned by index. If the list were reordered, the cell checks in the other tests
// would read the wrong aspect.
TEST(BasicRep, AspectOrderAndHeadingsAgree) {
    FixtureB f;
    const auto &fields = f.t.ctx.aspects.AspectResultFields;
    // Stops the test on a wrong size, so that the indexes 21 and 25 below stay inside the list.
    ASSERT_EQ(fields.size(), 26u);
    EXPECT_EQ(fields[0], "READING");
    EXPECT_EQ(fields[21], "PSHE");
    EXPECT_EQ(fields[25], "ATTENTION");
}

TEST(BasicRep, MovementAndErrorListCellsOfFixtureB) {
    FixtureB f;
    const core::AppContext &ctx = f.t.ctx;
    {
        auto form = f.form(f.request("PositiveMovement"));
        const table::ReportTable &t = form->table();
        const table::TableRow *ann = tableRow(t, "Able, Ann");
        ASSERT_TRUE(ann);
        // 4 last year and 7 this year give +3.00, which just reaches the limit of 3. Di's step
        // from 6 to 7 is a rise too, but at +1.00 it stays blank.
        EXPECT_EQ(aspectText(ctx, ann, "READING"), "+3.00");
        EXPECT_EQ(aspectCell(ctx, *ann, "READING").type(), table::CellType::Decimal) << "a number in Excel";
        // Ann's WRITING fell from 6 to 5, so this list leaves the cell blank; the same change
        // appears in the negative list below as -1.00.
        EXPECT_EQ(aspectText(ctx, ann, "WRITING"), "");
        EXPECT_EQ(aspectText(ctx, tableRow(t, "Dunn, Di"), "READING"), "") << "+1.00 is less than 3";
        EXPECT_EQ(ann->cell(plNcYear).display(), "Y05");
    }
    {
        auto form = f.form(f.request("NegativeMovement"));
        const table::ReportTable &t = form->table();
        // A drop of one level is enough here: the limit of 3 applies to rises only.
        EXPECT_EQ(aspectText(ctx, tableRow(t, "Able, Ann"), "WRITING"), "-1.00");
        EXPECT_EQ(aspectText(ctx, tableRow(t, "Able, Ann"), "READING"), "");
        // Bo's WRITING was 5 and has code 0 this year. Taken as a score, that would print as a
        // drop of 5.
        EXPECT_EQ(aspectText(ctx, tableRow(t, "Bell, Bo"), "WRITING"), "") << "no result this year is no movement";
    }
    {
        // The error list needs its year named, and request() leaves it unset for this report, so
        // it is set by hand before the form is built.
        BasicRepRequest r = f.request("IncompleteScores");
        r.dataYear = core::Year(2011);
        auto form = f.form(r, {}, f.checks(f.t.ctx.dmPupilData.taMinus0));
        const table::ReportTable &t = form->table();
        // Ann and Cy have every result, so they have no row. Only results count, not targets: Di
        // has no WRITING target, and Bo, who lacks one too, gets a single mark.
        EXPECT_FALSE(tableRow(t, "Able, Ann"));
        EXPECT_FALSE(tableRow(t, "Cole, Cy"));
        const table::TableRow *bo = tableRow(t, "Bell, Bo");
        ASSERT_TRUE(bo);
        // Counts the marks over the whole row, so that a second aspect wrongly reported as missing
        // would fail the test as well as the right one being absent.
        int stars = 0;
        for (const table::Cell &c : bo->cells) stars += c.display() == "***";
        EXPECT_EQ(stars, 1);
        EXPECT_EQ(aspectText(ctx, bo, "WRITING"), "***");
        // This is the title when the request has no context. The next test sets one and gets a
        // title for the export instead.
        EXPECT_EQ(form->report().title, "Tarlo warning report");
        EXPECT_FALSE(pages(form->report()).empty());
    }
}

TEST(BasicRep, InvalidScoresPrintTheStoredCodeOnlyWhereItIsOffTheScale) {
    FixtureB f;
    core::TableComponent &m = f.t.ctx.dmPupilData.taMinus0;
    // Pupil 4's READING becomes a code no scale holds.
    for (bool on = m.first(); on && !m.eof(); on = m.next())
        if (m.field("PUPIL_ID").asNumber() == 4) {
            // A change to a record is bracketed by edit() and post(). It has to be done before the
            // form is built, so that the form's check meets code 99 in the table.
            m.edit();
            m.setField("READING", dbf::Value::number(99));
            m.post();
        }
    BasicRepRequest r = f.request("InvalidScores");
    // The context is what turns the plain warning title into the export one checked below, so it
    // must be in the request before the form is made.
    r.context = "ExportLea";
    r.dataYear = core::Year(2011);
    auto form = f.form(r, {}, f.checks(m));
    const auto ps = pages(form->report());
    EXPECT_EQ(form->report().title, "TARLO data export error report");
    const table::ReportTable &t = form->table();
    const table::TableRow *di = tableRow(t, "Dunn, Di");
    ASSERT_TRUE(di);
    // Code 99 belongs to no level and has no name to print, so the cell shows the stored number.
    // Di's WRITING code 5 is on the scale, and that cell stays blank.
    EXPECT_EQ(aspectText(f.t.ctx, di, "READING"), "99");
    EXPECT_EQ(aspectText(f.t.ctx, di, "WRITING"), "");
    // Ann need not be in the list at all. If she is, Di's code must not have spilled into her row.
    if (const table::TableRow *ann = tableRow(t, "Able, Ann")) {
        for (const table::Cell &c : ann->cells) EXPECT_NE(c.display(), "99");
    }
    // The line is looked for on the first page as one whole run. Its last words are the filter
    // text that the fixture's group choices carry.
    bool errorsFound = false;
    for (const TextRun &t : ps.front().texts) errorsFound |= t.text == "Errors found for all pupils";
    EXPECT_TRUE(errorsFound);
}

TEST(BasicRep, TheErrorListsYearLinesPrintThroughTheReport) {
    FixtureB f;
    std::vector<Page> printed;
    std::string title, action;
    std::shared_ptr<const table::ReportTable> listed;
    const validation::ErrorReportParts parts = validation::errorReportParts(f.t.ctx);
    // Stands in for the window that would show the report. The pages are laid out inside the
    // callback, while the report is at hand, and the table is kept through its shared pointer, so
    // both can be checked after the service returns.
    validation::ErrorReportService service(parts, f.t.ui, [&](Report &report, std::string_view a) {
        title = report.title;
        action = std::string(a);
        printed = pages(report);
        listed = report.table;
    });
    // `year` and `yearTable` have to name the same year: 2010 goes with taMinus1 and 2011 with
    // taMinus0. Both are changed together for the second run.
    validation::YearLineReport line;
    line.reportName = "IncompleteScores";
    line.year = "2010";
    line.mode = "ExportEoksCtf";
    line.yearTable = "taMinus1";
    line.title = "WARNING - Incomplete assessment results for 2010";
    // Every result of 2010 is there.
    service.yearLineReport(line, "Preview", "WARNING - ...");
    EXPECT_EQ(title, line.title);
    EXPECT_EQ(action, "Preview");
    // With nobody to list there is still one page to print, so the user gets an answer instead of
    // nothing.
    ASSERT_EQ(printed.size(), 1u) << "printed even with nobody to list";
    ASSERT_TRUE(listed);
    EXPECT_FALSE(tableRow(*listed, "Bell, Bo")) << "2010's results are complete";

    line.year = "2011";
    line.yearTable = "taMinus0";
    // The second run goes through the same callback and replaces all that was captured by the
    // first.
    service.yearLineReport(line, "Preview", "WARNING - ...");
    ASSERT_TRUE(listed);
    EXPECT_EQ(aspectText(f.t.ctx, tableRow(*listed, "Bell, Bo"), "WRITING"), "***");
    // `line.title` still names 2010 from the first run, while the heading on the page must name
    // 2011. So the printed heading follows the line's year, not its title. The runs are joined
    // with nothing between them, and the two blanks after the dash belong to the text.
    std::string heading;
    for (const TextRun &t : printed[0].texts)
        if (t.control == "qrlblTitleTitle") heading += t.text;
    EXPECT_EQ(heading, "Export of EoKS data to CTF warning -  incomplete assessment for 2011");
}

TEST(BasicRep, UnverifiedTargetIsMarkedListedAndNeverExported) {
    FixtureB f;
    const core::AppContext &ctx = f.t.ctx;
    // Both layouts have to show the same marks, and SCOPED_TRACE says which of them failed.
    for (const char *name : {"DataReport", "ClassList"}) {
        SCOPED_TRACE(name);
        auto form = f.form(f.request(name));
        const table::ReportTable &t = form->table();
        // The row under the name holds this year's targets. Ann's are READING 7 and WRITING 6, and
        // only the second has a history record from the fixture.
        const table::TableRow *t1 = tableRow(t, "Able, Ann", 1);
        ASSERT_TRUE(t1);
        const table::Cell &w = aspectCell(ctx, *t1, "WRITING");
        EXPECT_EQ(w.display(), "P06");
        EXPECT_EQ(w.type(), table::CellType::Level);
        EXPECT_EQ(w.style.colour, table::kRed);
        EXPECT_TRUE(w.style.bold && w.style.underline);
        // The control case in the same row: this target has no record, so it keeps the ordinary
        // target colour and is not bold.
        const table::Cell &read = aspectCell(ctx, *t1, "READING");
        EXPECT_EQ(read.display(), "P07");
        EXPECT_EQ(read.style.colour, kTargetMaroon);
        EXPECT_FALSE(read.style.bold);
        EXPECT_EQ(t1->cell(plClass).display(), "Targets for Summer 2011");
        // The caption starts in the class column and stretches up to the first aspect, because a
        // target row has nothing of its own to put in the columns between.
        EXPECT_EQ(t1->cell(plClass).span(), int(plFirstAspect - plClass));
        const table::TableRow *t2 = tableRow(t, "Able, Ann", 2);
        ASSERT_TRUE(t2);
        EXPECT_EQ(t2->cell(plClass).display(), "Targets for Summer 2012");
        // Pupil 3's generated-looking "2" was entered by hand.
        EXPECT_EQ(aspectCell(ctx, *tableRow(t, "Cole, Cy", 1), "WRITING").style.colour, kTargetMaroon);
        // What the page shows: the unverified target red, bold and underlined.
        bool marked = false;
        // The table's style is not enough by itself, so the marks are looked for again on the
        // laid-out pages, with colour, bold and underline all on one run.
        for (const Page &p : pages(form->report()))
            for (const TextRun &r : p.texts)
                marked |= r.text == "P06" && r.color == QColor(255, 0, 0) && r.font.bold && r.font.underline;
        EXPECT_TRUE(marked);
    }
    {
        // Targets go into the export only with this setting on, and it has to be on before the
        // form is built. It is put back below so that the next block starts from the fixture's
        // usual state.
        f.t.ctx.settings.ExportTargetsSetting = true;
        auto form = f.form(f.request("ExportReport"));
        const table::TableRow *t1 = tableRow(form->table(), "Able, Ann", 1);
        ASSERT_TRUE(t1);
        EXPECT_EQ(t1->cell(plClass).display(), "Targets for Summer 2011");
        // The unverified WRITING target is left blank while READING in the same row is exported,
        // so the rule works on single cells and does not drop the row.
        EXPECT_EQ(aspectText(ctx, t1, "WRITING"), "");
        EXPECT_EQ(aspectText(ctx, t1, "READING"), "P07");
        f.t.ctx.settings.ExportTargetsSetting = false;
    }
    {
        // The list is picked by the history record, not by whether a pupil has targets: Cy has
        // targets for both subjects and is still left out.
        auto form = f.form(f.request("UnverifiedTargets"));
        const table::ReportTable &t = form->table();
        EXPECT_TRUE(tableRow(t, "Able, Ann"));
        for (const char *other : {"Bell, Bo", "Cole, Cy", "Dunn, Di"}) EXPECT_FALSE(tableRow(t, other)) << other;
    }
}

TEST(BasicRep, APupilsThreeRowsAreNeverSplitAcrossPages) {
    // 14 sets of four make 56 pupils and, with two target rows each, 168 rows. That is enough for
    // several page breaks, any of which could fall inside a pupil's three rows.
    FixtureB f(14);
    auto form = f.form(f.request("ClassList"));
    const auto ps = pages(form->report());
    ASSERT_GE(ps.size(), 3u);
    for (const Page &p : ps) {
        // A split pupil would leave one page with a name too many and the next with a caption too
        // many. Equal counts of names and of both captions on each page rule that out.
        const int names = countNames(p);
        EXPECT_GT(names, 0) << "page " << p.number;
        EXPECT_EQ(countCaptions(p, "Targets for Summer 2011"), names) << "page " << p.number;
        EXPECT_EQ(countCaptions(p, "Targets for Summer 2012"), names) << "page " << p.number;
    }
    // "UnverifiedTargets": only pupil 1 of each copy prints, and no page is left without a row.
    auto unverified = f.form(f.request("UnverifiedTargets"));
    // Only 14 of the 56 pupils have anything to print. A page made ready for pupils who are then
    // skipped would show up here with no name on it.
    for (const Page &p : pages(unverified->report())) EXPECT_GT(countNames(p), 0) << p.number;
}

// The text of a control on a page, its wrapped lines joined by blanks.
std::string headerText(const Page &p, const std::string &control) {
    // A control that is not on the page gives an empty text. The paging tests use this to tell a
    // group's first page from its later ones.
    std::string text;
    for (const TextRun &t : p.texts)
        if (t.control == control) text += (text.empty() ? "" : " ") + t.text;
    return text;
}

TEST(BasicRep, SexGroupsStartPagesOfTheirOwnAndLongGroupsContinue) {
    // Records in SEX order (the temporary index's order): 12 girls, 12 boys, 4 unknown.
    std::vector<SynPupil> pupils;
    // The test lays the records down sex by sex itself, because it opens the table without an
    // order and the groups follow the records as they come.
    for (const char *sex : {"F", "M"})
        for (int i = 0; i < 12; ++i) {
            // Each pupil is a copy of Ann with a new name and sex, so the results are the same
            // throughout and only the grouping matters. Forenames from 10 to 21 all have two
            // digits and sort the same as text and as numbers.
            SynPupil p = fixtureB()[0];
            p.surname = std::string(sex) + "pupil";
            p.forename = std::to_string(10 + i);
            p.sex = sex;
            pupils.push_back(p);
        }
    for (int i = 0; i < 4; ++i) {
        SynPupil p = fixtureB()[0];
        p.surname = "Xpupil";
        p.forename = std::to_string(10 + i);
        // An empty sex comes under "Unknown gender". Pupil 4 of fixture B, whose sex is "X", lands
        // in the same group in the pupil data report.
        p.sex = "";
        pupils.push_back(p);
    }
    // The tree is made directly, without FixtureB, so there are no history records and the target
    // settings and the request have to be set up here.
    SynTree t(pupils, extrasB());
    t.openForAnalysis("");
    t.ctx.targets.CurrentTargetsOn = t.ctx.targets.YearAheadTargetsOn = true;
    BasicRepRequest r;
    r.name = "ClassList";
    fillBasicRepRequest(basicRepParts(t.ctx), {.filterText = "for all pupils", .groupBySex = true}, r);
    // Checks and clock are left at their defaults, since this test compares neither error marks
    // nor the printed time.
    TfmBasicRep form(basicRepParts(t.ctx), r, basicRepDataFor(basicRepParts(t.ctx), r, {}));
    const auto ps = pages(form.report());
    struct Seen {
        std::string group, page, title;
    };
    std::vector<Seen> seen;
    for (const Page &p : ps) {
        // The first page of a group carries lblTitleScope and later pages lblContinuationScope. An
        // empty first text therefore means a continued page, and scope and title are then both
        // read from the continuation controls.
        const std::string ng = headerText(p, "lblTitleScope");
        seen.push_back({ng.empty() ? headerText(p, "lblContinuationScope") : ng, headerText(p, "qrsysPageNo"),
                        ng.empty() ? headerText(p, "qrlblContinuationTitle") : headerText(p, "qrlblTitleTitle")});
    }
    ASSERT_GE(seen.size(), 5u);
    // Girls (two pages), boys (two pages), unknown (one): each from "Page 1".
    std::vector<std::pair<std::string, std::string>> expected = {
        {"Girls only ", "Page 1"}, {"Girls only  (continued)", "Page 2"}, {"Boys only", "Page 1"},
        {"Boys only (continued)", "Page 2"}, {"Unknown gender", "Page 1"}};
    ASSERT_EQ(seen.size(), expected.size());
    // The girls' caption ends in a blank of its own, so its continued form has two blanks before
    // "(continued)" where the boys' has one. With three rows a pupil, the 36 rows of 12 pupils
    // need a second page and the 12 rows of 4 do not.
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(seen[i].group, expected[i].first) << i;
        EXPECT_EQ(seen[i].page, expected[i].second) << i;
    }
    EXPECT_EQ(seen[0].title, "TARLO data recording and checking sheets for all pupils");
    EXPECT_EQ(seen[1].title, "TARLO data recording and checking sheets for all pupils (continued)");
    // Starting a new page for each group must not leave a blank page between two groups.
    for (const Page &p : ps) EXPECT_GT(countNames(p), 0) << "page " << p.number << " is empty";
}

TEST(BasicRep, ClassGroupsInlineWithRunningPageNumbers) {
    // 32 pupils read in class order, which brings each class together as one run. In the list
    // itself 4B comes first in each set, so without this order the class would change again and
    // again.
    FixtureB f(8, "CLASS");
    f.group.groupField = "CLASS";
    auto form = f.form(f.request("ClassList"));
    std::vector<std::string> captions;
    for (const table::TableRow &row : form->table().rows())
        if (row.kind == table::RowKind::GroupHeader) captions.push_back(row.caption);
    EXPECT_EQ(captions, (std::vector<std::string>{"Class 4A", "Class 4B"}));
    const auto ps = pages(form->report());
    ASSERT_GE(ps.size(), 2u);
    std::vector<std::string> headings;
    for (const Page &p : ps)
        for (const TextRun &t : p.texts)
            if (t.control == "lblGroupCaption") headings.push_back(t.text);
    // Each class heading appears once over all the pages: it is a row in the flow of the table and
    // is not repeated where a class runs on to the next page.
    EXPECT_EQ(headings, captions);
    // Without a page per class the numbers run through the whole report, so page i + 1 is expected
    // at index i, and the header has no scope line.
    for (std::size_t i = 0; i < ps.size(); ++i) {
        EXPECT_EQ(headerText(ps[i], "qrsysPageNo"), "Page " + std::to_string(i + 1));
        EXPECT_EQ(headerText(ps[i], "lblTitleScope"), "") << "no group line without page breaks";
    }
    // The same grouping with a page per class: each class from page 1, named in the header.
    f.group.pageBreakPerGroup = true;
    // The request is made again after the change to `group`, because the earlier one holds the old
    // choices.
    auto paged = f.form(f.request("ClassList"));
    const auto pp = pages(paged->report());
    // Gathers only the pages that open a group, so the later pages of a class do not matter here.
    // One entry for each class, both numbered "Page 1", shows that the numbering starts afresh.
    std::vector<std::pair<std::string, std::string>> firsts;
    for (const Page &p : pp)
        if (!headerText(p, "lblTitleScope").empty())
            firsts.push_back({headerText(p, "lblTitleScope"), headerText(p, "qrsysPageNo")});
    EXPECT_EQ(firsts, (std::vector<std::pair<std::string, std::string>>{{"Class 4A", "Page 1"}, {"Class 4B", "Page 1"}}));
}

TEST(BasicRep, InformationSystemDataInItalics) {
    FixtureB f;
    auto form = f.form(f.request("ClassList"));
    const table::TableRow *ann = tableRow(form->table(), "Able, Ann");
    ASSERT_TRUE(ann);
    // From SIMS, all four of these pupil columns are set in italics. The results, and the learning
    // difficulty column next to them, are entered in the suite itself and stay upright.
    for (std::size_t c : {std::size_t(plName), std::size_t(plNcYear), std::size_t(plClass), std::size_t(plProvision)})
        EXPECT_TRUE(ann->styleOf(c).italic) << c;
    EXPECT_FALSE(aspectCell(f.t.ctx, *ann, "READING").style.italic);
    EXPECT_FALSE(ann->styleOf(plLearnDiff).italic) << "the degree of learning difficulty is TARLO's own";
    const auto ps = pages(form->report());
    bool nameInItalics = false;
    for (const TextRun &t : ps.front().texts) nameInItalics |= t.text == "Able, Ann" && t.font.italic;
    EXPECT_TRUE(nameInItalics);
    // The introduction is printed as several wrapped lines. They are joined with blanks so that
    // the sentence can be found wherever it happens to break.
    std::string memo;
    for (const TextRun &t : ps.front().texts)
        if (t.control == "qrmeIntro") memo += t.text + " ";
    EXPECT_NE(memo.find("Data that originates from your SIMS system is shown in italics."), std::string::npos) << memo;
    // From a CTF file the class is the school's own.
    f.t.ctx.settings.MisSims = false;
    // Both flags are changed, so that exactly one information system is set. From CTF the name
    // stays in italics and the class does not.
    f.t.ctx.settings.MisCtf = true;
    auto ctf = f.form(f.request("ClassList"));
    const table::TableRow *annCtf = tableRow(ctf->table(), "Able, Ann");
    ASSERT_TRUE(annCtf);
    EXPECT_TRUE(annCtf->styleOf(plName).italic);
    EXPECT_FALSE(annCtf->styleOf(plClass).italic);
}

// The target analysis layouts set the pupil's name and NC year (and, from SIMS, the class) in
// italics too, as the P-level layout does.
TEST(BasicRep, InformationSystemDataInItalicsOnTheTargetLayouts) {
    // Both target layouts are tried with each system. `sims` also gives the expected style of the
    // class column, since that is the only one of the three that differs between SIMS and CTF.
    struct Case {
        const char *name, *parameter;
        bool sims;
    } cases[] = {
        {"TargetReport", "LL", true},
        {"SubjectTargetReport", "", true},
        {"TargetReport", "LL", false},
        {"SubjectTargetReport", "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.sims ? " SIMS" : " CTF"));
        // A new fixture for each case, so no setting from one case carries over into the next.
        FixtureB f;
        f.t.ctx.settings.MisSims = c.sims;
        f.t.ctx.settings.MisCtf = !c.sims;
        auto form = f.form(f.request(c.name, c.parameter));
        const table::TableRow *ann = tableRow(form->table(), "Able, Ann");
        ASSERT_TRUE(ann);
        EXPECT_TRUE(ann->styleOf(tgName).italic);
        EXPECT_TRUE(ann->styleOf(tgNcYear).italic);
        EXPECT_EQ(ann->styleOf(tgClass).italic, c.sims);
        // The results and targets are the suite's own.
        for (std::size_t col = tgFirstSubject; col < form->table().columns.size(); ++col)
            EXPECT_FALSE(ann->styleOf(col).italic) << col;
        bool nameInItalics = false;
        for (const TextRun &t : pages(form->report()).front().texts) nameInItalics |= t.text == "Able, Ann" && t.font.italic;
        EXPECT_TRUE(nameInItalics);
    }
}

TEST(BasicRep, TargetAnalysisOfLanguageAndLiteracy) {
    FixtureB f;
    auto form = f.form(f.request("TargetReport", "LL"));
    const auto ps = pages(form->report());
    ASSERT_EQ(ps.size(), 1u);
    EXPECT_EQ(form->report().title, "TARLO actual vs target analysis report for Language and Literacy");
    const table::ReportTable &t = form->table();
    // Four columns a subject: last year's result, this year's target and result, the outcome.
    ASSERT_EQ(t.columns.size(), std::size_t(tgFirstSubject + 4 * kTargetSubColumns)) << "LL has four aspects";
    EXPECT_EQ(t.columns[tgFirstSubject].heading, "Actual 2010");
    EXPECT_EQ(t.columns[tgFirstSubject + 1].heading, "Target 2011");
    EXPECT_EQ(t.columns[tgFirstSubject + 2].heading, "Actual 2011");
    EXPECT_EQ(t.columns[tgFirstSubject + 3].heading, "Tgt met?");
    // A subject's columns start at tgFirstSubject + 4 * subject, and `sub` picks last year,
    // target, this year or outcome. The outcome of WRITING, subject 1, is thus seven columns after
    // the first. The cell is returned by value, with "<no row>" for a pupil who is not listed.
    auto cellOf = [&](const std::string &name, int subject, int sub) {
        const table::TableRow *row = tableRow(t, name);
        return row ? row->cell(tgFirstSubject + std::size_t(subject * kTargetSubColumns + sub)) : table::Cell::text("<no row>");
    };
    // READING: ticks for 1 and 2, -1.00 red for 3, +1.00 green for 4.
    EXPECT_EQ(cellOf("Able, Ann", 0, 3).display(), kBasicRepTick);
    EXPECT_EQ(cellOf("Bell, Bo", 0, 3).display(), kBasicRepTick);
    const table::Cell cy = cellOf("Cole, Cy", 0, 3);
    // Result less target: 6 - 7 = -1.00 for Cy. The three cells checked below are the values it
    // comes from, and for Di 7 - 6 gives +1.00 in green.
    EXPECT_EQ(cy.display(), "-1.00");
    EXPECT_EQ(cy.type(), table::CellType::Decimal);
    EXPECT_EQ(cy.style.colour, table::kRed);
    EXPECT_EQ(cellOf("Cole, Cy", 0, 0).display(), "P05");
    EXPECT_EQ(cellOf("Cole, Cy", 0, 1).display(), "P07");
    EXPECT_EQ(cellOf("Cole, Cy", 0, 2).display(), "P06");
    EXPECT_EQ(cellOf("Dunn, Di", 0, 3).display(), "+1.00");
    EXPECT_EQ(cellOf("Dunn, Di", 0, 3).style.colour, table::kGreen);
    // WRITING: pupil 3's "2" scores as its 13 and achieves; pupil 1 misses by one; pupil 2 has no result.
    EXPECT_EQ(cellOf("Cole, Cy", 1, 3).display(), kBasicRepTick);
    // Ann's 5 against the target of 6.
    EXPECT_EQ(cellOf("Able, Ann", 1, 3).display(), "-1.00");
    // Without a result there is nothing to compare, so the outcome is empty and not a miss, and Bo
    // does not count in the summary below.
    EXPECT_TRUE(cellOf("Bell, Bo", 1, 3).isEmpty());
    // The summary: the caption, then the shares achieving, exceeding and not meeting each target.
    std::vector<const table::TableRow *> summary;
    for (const table::TableRow &row : t.rows())
        if (row.kind == table::RowKind::Summary) summary.push_back(&row);
    ASSERT_EQ(summary.size(), 4u);
    EXPECT_EQ(summary[0]->cell(tgName).display(), "Summary:");
    // In a summary row the wording stands in the first subject column and the percentage in the
    // fourth column of each subject, under the outcomes it sums up.
    auto share = [&](int line, int subject) {
        return summary[std::size_t(line)]->cell(tgFirstSubject + std::size_t(subject * kTargetSubColumns + 3)).display();
    };
    EXPECT_EQ(summary[1]->cell(tgFirstSubject).display(), "Achieving target:");
    // Four pupils have a READING outcome: two ticks, one above and one below make 50%, 25% and
    // 25%. A pupil who exceeds the target is not counted again under achieving.
    EXPECT_EQ(share(1, 0), "50%");
    EXPECT_EQ(share(2, 0), "25%");
    EXPECT_EQ(share(3, 0), "25%");
    // For WRITING only Ann and Cy have both a target and a result, so the shares are out of two:
    // one tick is 50% and one miss 50%. Out of all four pupils they would be 25% each.
    EXPECT_EQ(share(1, 1), "50%");
    EXPECT_EQ(share(2, 1), "") << "nobody exceeds: nothing printed";
    EXPECT_EQ(share(3, 1), "50%");
    // The aspects' names stand over their four columns on the page.
    std::string over;
    // `rfind(..., 0) == 0` asks whether the control's name starts with "lblOver". The runs are
    // joined in the order the page holds them, so the expected text also fixes the order of the
    // subjects.
    for (const TextRun &r : ps[0].texts)
        if (r.control.rfind("lblOver", 0) == 0) over += (over.empty() ? "" : " ") + r.text;
    EXPECT_EQ(over, "Reading Writing Speaking Listening");

    // By subject group: the seven groups' averages, each group's name over its columns.
    auto subjects = f.form(f.request("SubjectTargetReport"));
    const table::ReportTable &st = subjects->table();
    // The same four columns as above, for seven groups of subjects instead of four aspects.
    EXPECT_EQ(st.columns.size(), std::size_t(tgFirstSubject + 7 * kTargetSubColumns));
    ASSERT_TRUE(tableRow(st, "Able, Ann"));
    bool summaryShown = false;
    for (const table::TableRow &row : st.rows()) summaryShown |= row.cell(tgName).display() == "Summary:";
    EXPECT_TRUE(summaryShown);
    const auto sp = pages(subjects->report());
    ASSERT_FALSE(sp.empty());
    std::string headings;
    for (const TextRun &r : sp[0].texts)
        if (r.control.rfind("lblOver", 0) == 0) headings += (headings.empty() ? "" : " ") + r.text;
    // (A name wraps in its columns, between words.)
    EXPECT_EQ(headings, "Language and Literacy Mathematics Science Core subjects Foundation subjects "
                        "Personal and Social Development Overall");
}

// The category change report's rows: a pupil's cells as the table holds them (empty cells "").
std::vector<std::vector<std::string>> detailRows(const table::ReportTable &t) {
    std::vector<std::vector<std::string>> rows;
    for (const table::TableRow &r : t.rows()) {
        if (r.kind != table::RowKind::Detail) continue;
        rows.emplace_back();
        // One text for every column, the empty ones too, so a value that slipped into a
        // neighbouring column makes the comparison fail.
        for (std::size_t c = 0; c < t.columns.size(); ++c) rows.back().push_back(r.cell(c).display());
    }
    return rows;
}

TEST(CategoryChangeReport, ListsPupilsWhoseNeedsDifferFromTheCensus) {
    FixtureB f;
    core::TableComponent &m = f.t.ctx.dmPupilData.taMinus0;
    // Drops the index order, so the loop below walks the records in the order they were added.
    m.setOrder("");
    // Census needs and analysis needs by pupil id: Ann and Bo differ, Cy and Di agree.
    const std::map<int, std::array<const char *, 6>> needs = {
        {1, {"MLD", "", "", "SLD", "None", "None"}},
        {2, {"MLD", "VI", "", "SLD", "VI", "None"}},
        {3, {"ASD", "", "", "None", "ASD", "None"}},
        {4, {"sld", "ASD", "", "SLD", "ASD", "None"}}};
    for (bool on = m.first(); on && !m.eof(); on = m.next()) {
        // at() throws for an id that is not in the map, so a pupil added to the fixture without
        // needs stops the test instead of being given blanks.
        const auto &n = needs.at(static_cast<int>(m.field("PUPIL_ID").asNumber()));
        m.edit();
        // The names follow the columns of the map above: three census needs, then the three from
        // the analysis. Cy's ASD agrees although it stands in different places, with "" and "None"
        // both meaning no need, and Di's "sld" agrees with "SLD" in spite of the case. Bo shares
        // VI but has MLD against SLD, so he is listed.
        const char *fields[] = {"PLASCNEED1", "PLASCNEED2", "PLASCNEED3", "LEARN_DIFF", "OTHERNEED1", "OTHERNEED2"};
        for (int i = 0; i < 6; ++i) m.setField(fields[i], dbf::Value::text(n[static_cast<std::size_t>(i)]));
        m.post();
    }
    const std::string title = "Pupils whose TARLO needs differ from categories of need recorded in your school MIS "
                              "for pupils selected for TARLO assessment for all pupils";
    {
        TfmCategoryChangeReport form(basicRepParts(f.t.ctx), f.group, [] { return FooterTime{2011, 6, 1, 9, 30, 0}; });
        const table::ReportTable &t = form.table();
        EXPECT_EQ(t.title, title);
        EXPECT_TRUE(t.levels.empty()) << "no groups asked for";
        EXPECT_EQ(detailRows(t), (std::vector<std::vector<std::string>>{
                                     {"Able, Ann", "", "MLD", "", "", "SLD", "None", "None", "Y05", "4B"},
                                     {"Bell, Bo", "", "MLD", "VI", "", "SLD", "VI", "None", "Y05", "4B"}}))
            << "Cy and Di agree with their census needs";

        const std::string dir = outputFolder();
        const std::string pdf = dir + "/category-change.pdf";
        // Removes the file of an earlier run, so that a failed write cannot pass on old content.
        fs::remove(pdf);
        // Each export gets a layout of its own, started before it is handed over; the workbook
        // further down makes a second one from the same report.
        ReportLayout layout(form.report(), RenderTarget::File);
        ASSERT_TRUE(layout.start());
        PdfExporter().write(layout, pdf, {form.report().title, {}});
        // The -layout option keeps the cells of a row on one line with blanks between, which the
        // row checks and the pattern below need. The final "-" sends the text to the output that
        // runCommand returns.
        const std::string text = runCommand("pdftotext -layout '" + pdf + "' -");
        EXPECT_EQ(rowsMissingFromPdf(t, text), std::vector<std::string>{}) << text;
        EXPECT_TRUE(std::regex_search(text, std::regex("Able, Ann +MLD +SLD +None +None +Y05 +4B"))) << text;
        // The long title wraps on the page. Splitting the text into words and joining them with
        // single blanks undoes the line breaks, so the title can be found in one piece.
        std::string flat, word;
        for (std::istringstream words(text); words >> word;) flat += (flat.empty() ? "" : " ") + word;
        EXPECT_NE(flat.find(title), std::string::npos) << "the title wraps whole, over the introduction";
        EXPECT_NE(text.find("Please review this report carefully"), std::string::npos) << text;
        EXPECT_EQ(text.find("Cole, Cy"), std::string::npos);
        EXPECT_NE(text.find("Page 1"), std::string::npos);
        EXPECT_NE(runCommand("pdfinfo '" + pdf + "'").find("595 x 842 pts (A4)"), std::string::npos) << "A4 portrait";
        // A small picture of the first page for looking at by eye; nothing is checked on it.
        runCommand("pdftoppm -png -r 60 -f 1 -l 1 '" + pdf + "' '" + dir + "/category-change'");

        // The workbook holds the table's cells, one row per table row under the headings.
        const std::string xlsx = dir + "/category-change.xlsx";
        fs::remove(xlsx);
        ReportLayout again(form.report(), RenderTarget::File);
        ASSERT_TRUE(again.start());
        // The workbook writer is also given the table, from which the cells come, where the PDF
        // export needs only the pages.
        XlsxExporter().write(again, xlsx, {form.report().title, {}, form.report().table.get()});
        const std::string sheet = runCommand("unzip -p '" + xlsx + "' xl/worksheets/sheet1.xml");
        // Row 1 holds the headings, so Ann is row 2 and Bo row 3. The patterns tie each value to
        // its cell address and so check the column as well as the text.
        for (const char *cell : {"A1\"[^>]*><is><t>Name<", "F1\"[^>]*><is><t>TARLO Degree of Learning Difficulty<",
                                 "A2\"[^>]*><is><t>Able, Ann<", "C2\"[^>]*><is><t>MLD<", "I2\"[^>]*><is><t>Y05<",
                                 "D3\"[^>]*><is><t>VI<", "J3\"[^>]*><is><t>4B<"})
            EXPECT_TRUE(std::regex_search(sheet, std::regex(std::string("<c r=\"") + cell))) << cell << sheet;
        // An empty value writes no cell at all, so even its address must be missing from the
        // sheet.
        EXPECT_EQ(sheet.find("<c r=\"B2\""), std::string::npos) << "no SEN status, an empty cell";
        // The headings and two pupils fill rows 1 to 3. A fourth row would mean that the title or
        // introduction had been written into the data.
        EXPECT_EQ(sheet.find("<row r=\"4\""), std::string::npos) << "two pupils only, no page texts";
    }
    // Boys and girls on pages of their own: each titled for its sex and numbered from 1; no page
    // for Di, who agrees.
    f.group.groupBySex = true;
    f.group.pageBreakPerGroup = true;
    m.setOrder("");
    TfmCategoryChangeReport bySex(basicRepParts(f.t.ctx), f.group);
    const table::ReportTable &t = bySex.table();
    std::vector<std::string> titles, captions;
    for (const table::TableRow &r : t.rows())
        if (r.kind == table::RowKind::GroupHeader) {
            titles.push_back(r.title);
            captions.push_back(r.caption);
        }
    // There is no third group for Di's sex, because groups arise only from pupils who are listed.
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_NE(titles[0].find("for girls selected for TARLO assessment "), std::string::npos) << titles[0];
    EXPECT_NE(titles[1].find("for boys selected for TARLO assessment "), std::string::npos) << titles[1];
    EXPECT_EQ(captions, (std::vector<std::string>{"Girls only", "Boys only"}));
    const auto ps = pages(bySex.report());
    ASSERT_EQ(ps.size(), 2u);
    EXPECT_EQ(headerText(ps[0], "qrlblTitleTitle"), titles[0]);
    EXPECT_EQ(headerText(ps[1], "qrlblTitleTitle"), titles[1]);
    EXPECT_EQ(headerText(ps[1], "lblTitleScope"), "Boys only");
    // The control has to be named here, since rowOf looks by default for a different one than the
    // first table column uses.
    EXPECT_FALSE(rowOf(ps, "Bell, Bo", "lblCell1").empty());
    EXPECT_EQ(headerText(ps[1], "qrsysPageNo"), "Page 1");
}

// A grouping field in page-break mode puts each group on pages of its own, its heading under
// the title, numbered from 1, with "(continued)" on its later pages; without page breaks the
// groups are header rows, and selected and unselected pupils stand apart.
TEST(CategoryChangeReport, GroupsOnPagesOfTheirOwnOrAsHeaderRows) {
    // 60 pupils of 4A and 60 of 4B, all with needs that differ from their census needs; the last
    // five of 4B are not selected.
    std::vector<SynPupil> ps;
    // Ids 1 to 60 are in 4A and 61 to 120 in 4B. Surnames run from Pupil100 to Pupil219, all with
    // three digits, so name order and record order are the same.
    for (int i = 0; i < 120; ++i) {
        SynPupil p;
        p.surname = "Pupil" + std::to_string(100 + i);
        p.forename = "Zofia Łucja";
        p.cls = i < 60 ? "4A" : "4B";
        p.sex = i % 2 ? "M" : "F";
        p.yearGroup = 5;
        ps.push_back(p);
    }
    FixtureB f(ps, "SCHNAMEPUP");
    core::TableComponent &m = f.t.ctx.dmPupilData.taMinus0;
    m.setOrder("");
    for (bool on = m.first(); on && !m.eof(); on = m.next()) {
        m.edit();
        m.setField("PLASCNEED1", dbf::Value::text("MLD"));
        m.setField("LEARN_DIFF", dbf::Value::text("SLD"));
        // Ids 116 to 120, five pupils who are all in 4B. Class 4A is left with none, which decides
        // the number of headers at the end of the test.
        if (m.field("PUPIL_ID").asNumber() > 115) m.setField("SELECTED", dbf::Value::logical(false));
        m.post();
    }
    // A reference to the fixture's own choices, so the changes further down alter the same object.
    // The first form has already done its work by then.
    GroupReportRequest &p = f.group;
    p.groupField = "CLASS";
    p.pageBreakPerGroup = true;
    {
        TfmCategoryChangeReport form(basicRepParts(f.t.ctx), p);
        const table::ReportTable &t = form.table();
        ASSERT_EQ(t.levels.size(), 1u);
        EXPECT_TRUE(t.levels[0].newPage && t.levels[0].restartPageNumbers);
        // All 120 have needs that differ, and the five who are not selected are among them.
        // includesUnselected is still off here, and the class is the only level.
        EXPECT_EQ(t.detailCount(), 120u);
        const auto pages_ = pages(form.report());
        std::vector<std::pair<std::string, std::string>> seen;  // scope line, page number
        for (const Page &pg : pages_) {
            std::string scope = headerText(pg, "lblTitleScope");
            if (scope.empty()) scope = headerText(pg, "lblContinuationScope");
            seen.push_back({scope, headerText(pg, "qrsysPageNo")});
        }
        // Stops the test if there are too few pages, since the second entry is read directly
        // below.
        ASSERT_GE(seen.size(), 4u) << "60 pupils fill more than a page";
        EXPECT_EQ(seen.front().second, "Page 1");
        EXPECT_NE(seen.front().first.find("4A"), std::string::npos) << seen.front().first;
        EXPECT_NE(seen[1].first.find("(continued)"), std::string::npos) << seen[1].first;
        int firstPages = 0;
        // Numbering starts again with each class, so the number of pages called "Page 1" equals
        // the number of classes.
        for (const auto &[scope, page] : seen) firstPages += page == "Page 1";
        EXPECT_EQ(firstPages, 2) << "one page 1 per class";
        EXPECT_NE(seen.back().first.find("4B"), std::string::npos) << seen.back().first;
        EXPECT_EQ(seen.back().first.find("4A"), std::string::npos) << seen.back().first;

        const std::string dir = outputFolder();
        const std::string pdf = dir + "/category-change-classes.pdf";
        fs::remove(pdf);
        ReportLayout layout(form.report(), RenderTarget::File);
        ASSERT_TRUE(layout.start());
        PdfExporter().write(layout, pdf, {form.report().title, {}});
        const std::string text = runCommand("pdftotext -layout '" + pdf + "' -");
        EXPECT_EQ(rowsMissingFromPdf(t, text), std::vector<std::string>{}) << text;
        runCommand("pdftoppm -png -r 60 -f 1 -l 2 '" + pdf + "' '" + dir + "/category-change-classes'");
    }
    // Header rows for the classes, and the unselected pupils apart, when the report includes them.
    p.pageBreakPerGroup = false;
    // Turning this on adds a second level below the class, which sets the selected pupils apart
    // from the others.
    p.includesUnselected = true;
    TfmCategoryChangeReport form(basicRepParts(f.t.ctx), p);
    const table::ReportTable &t = form.table();
    std::vector<std::string> headers;
    for (const table::TableRow &r : t.rows())
        if (r.kind == table::RowKind::GroupHeader) headers.push_back(std::to_string(r.level) + " " + r.caption);
    // The headers are 4A, its selected pupils, 4B, its selected pupils and its unselected ones. 4A
    // has nobody unselected, and a part with no pupils gets no header.
    ASSERT_EQ(headers.size(), 5u);
    EXPECT_EQ(headers[1], "2 Pupils selected for TARLO assessment");
    EXPECT_EQ(headers[4], "2 Pupils not selected for TARLO assessment");
    EXPECT_NE(headers[0].find("4A"), std::string::npos) << headers[0];
    EXPECT_NE(headers[2].find("4B"), std::string::npos) << headers[2];
    // With the unselected pupils included, the title no longer says "selected for TARLO
    // assessment".
    EXPECT_EQ(t.title, "Pupils whose TARLO needs differ from categories of need recorded in your school MIS "
                       "for all pupils");
}

TEST(BasicRep, AYearTableTheCallerLeftClosedIsOpenedForTheReportOnly) {
    FixtureB f;
    core::TableComponent &m = f.t.ctx.dmPupilData.taMinus0;
    // Closes the table behind the form's back, so the form has to open it to find its pupils. The
    // form lives in a block of its own, and the state is checked only after it has been destroyed.
    m.close();
    {
        auto form = f.form(f.request("BasicRep"));
        EXPECT_EQ(form->table().detailCount(), 4u);
        EXPECT_EQ(form->table().rows().front().cell(bdName).display(), "Able, Ann");
    }
    EXPECT_FALSE(m.isOpen());
}

TEST(BasicRep, BasicPupilDataReportToPdf) {
    FixtureB f;
    // Takes away the fixture's SIMS setting, so this run shows the report for a school with no
    // information system.
    f.t.ctx.settings.MisSims = false;
    BasicRepRequest r = f.request("BasicRep");
    auto form = f.form(r);
    const std::string pdf = outputFolder() + "/basic-rep.pdf";
    fs::remove(pdf);
    {
        ReportLayout layout(form->report(), RenderTarget::File);
        ASSERT_TRUE(layout.start());
        PdfExporter().write(layout, pdf, {form->report().title, {}});
    }
    const std::string text = ::tarlo::test::pdfText(pdf);
    EXPECT_NE(text.find("Basic pupil data report for pupils selected for TARLO assessment for all pupils"),
              std::string::npos)
        << text;
    // "Date of" and "arrival" are looked for separately because that heading wraps in its narrow
    // column and does not come back as one piece of text.
    for (const char *head : {"Name", "Class", "AdNo", "Date of", "arrival", "Free School Meals?", "Service child"})
        EXPECT_NE(text.find(head), std::string::npos) << head;
    // The fixture's pupils have no date of arrival, which prints as "Unknown" right after the sex.
    // The pattern also checks the order of the columns.
    EXPECT_TRUE(std::regex_search(text, std::regex("Able, Ann +Y05 +4B +F +Unknown"))) << text;
    EXPECT_NE(text.find("Unknown"), std::string::npos) << "no date of arrival";
    EXPECT_NE(text.find("Page 1"), std::string::npos);
    // Comes from the fixed clock that the fixture's form() passes in; with the real time this line
    // could not be compared.
    EXPECT_NE(text.find("Printed on 01 June 2011 at 09:30:00"), std::string::npos) << text;
    EXPECT_NE(runCommand("pdfinfo '" + pdf + "'").find("842 x 595 pts (A4)"), std::string::npos) << "A4 landscape";
    // Every row of the table, its cells apart and in order.
    EXPECT_EQ(rowsMissingFromPdf(form->table(), ::tarlo::test::pdfText(pdf)), std::vector<std::string>{});
    runCommand("pdftoppm -png -r 60 -f 1 -l 1 '" + pdf + "' '" + outputFolder() + "/basic-rep'");

    // The other layouts' first pages, for the eye; every row of their tables is on their pages.
    for (const std::string name : {"ClassList", "PositiveMovement", "TargetReport", "SubjectTargetReport"}) {
        SCOPED_TRACE(name);
        // Only "TargetReport" takes a parameter, the subject group to analyse. The other layouts
        // get an empty one.
        auto other = f.form(f.request(name, name == "TargetReport" ? "LL" : ""));
        const std::string out = outputFolder() + "/basic-rep-" + name + ".pdf";
        {
            ReportLayout layout(other->report(), RenderTarget::File);
            ASSERT_TRUE(layout.start());
            PdfExporter().write(layout, out, {other->report().title, {}});
        }
        // Lists the table rows that cannot be found in the PDF's text. Comparing with an empty
        // list makes a failure name the missing rows.
        EXPECT_EQ(rowsMissingFromPdf(other->table(), ::tarlo::test::pdfText(out)), std::vector<std::string>{});
        runCommand("pdftoppm -png -r 60 -f 1 -l 1 '" + out + "' '" + outputFolder() + "/basic-rep-" + name + "'");
    }
}

// The basic pupil data table: one row a pupil with its values typed (dates as dates, ticks for
// the yes/no values), the information system's values in italics, the pupils of each sex on pages
// of their own under their group's title, the unselected pupils apart; Excel receives the dates
// as dates.
TEST(BasicRep, BasicPupilDataTableHoldsTypedValuesInTheReportsGroups) {
    std::vector<SynPupil> pupils = fixtureB();
    // The values are spread so that each kind of cell is met once: two real dates and a tick for
    // Ann, a date that is too early for Bo and a tick in another column for Cy.
    pupils[0].dob = dbf::Date::fromYmd(2005, 3, 15);
    pupils[0].doa = dbf::Date::fromYmd(2010, 9, 6);
    pupils[0].fsm = true;
    pupils[1].doa = dbf::Date::fromYmd(1989, 1, 1);  // before 1991: not known
    pupils[2].inCare = true;
    FixtureB f(pupils, "SCHNAMEPUP");
    // From SIMS the name and the class are in italics, from CTF only the name, and with no system
    // neither. The two expected flags are written out so that each case reads by itself.
    struct Case {
        bool sims, ctf;
        bool nameItalic, classItalic;
    } cases[] = {{true, false, true, true}, {false, true, true, false}, {false, false, false, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sims ? "SIMS" : c.ctf ? "CTF" : "no MIS");
        f.t.ctx.settings.MisSims = c.sims;
        f.t.ctx.settings.MisCtf = c.ctf;
        auto form = f.form(f.request("BasicRep"));
        const table::ReportTable &t = form->table();
        ASSERT_EQ(t.detailCount(), 4u);
        std::vector<std::string> headings;
        for (const table::Column &col : t.columns) headings.push_back(col.heading);
        ASSERT_GE(headings.size(), 12u);
        EXPECT_EQ(headings[0], "Name");
        const table::TableRow &ann = t.rows()[0];
        // Looking the cells up by heading keeps the test free of column numbers. A heading that
        // does not exist would yield a new default cell here, so the size and heading checks above
        // and valueOf below matter.
        std::map<std::string, table::Cell> byHeading;
        for (std::size_t i = 0; i < t.columns.size(); ++i) byHeading[t.columns[i].heading] = ann.cell(i);
        EXPECT_EQ(byHeading["Name"].display(), "Able, Ann");
        EXPECT_EQ(byHeading["NC Year"].display(), "Y05");
        EXPECT_EQ(byHeading["Date of birth"].type(), table::CellType::Date);
        EXPECT_EQ(byHeading["Date of birth"].display(), "15/03/2005");
        EXPECT_EQ(byHeading["Date of arrival"].display(), "06/09/2010");
        EXPECT_TRUE(byHeading["Date of leaving"].isEmpty());
        EXPECT_EQ(byHeading["Free School Meals?"].display(), kBasicRepTick);
        EXPECT_TRUE(byHeading["In LA Care"].isEmpty());
        EXPECT_EQ(byHeading["Name"].style.italic, c.nameItalic);
        EXPECT_EQ(byHeading["Class"].style.italic, c.classItalic);
        // Answers for any row and gives "<no column>" when the heading is not there, so a renamed
        // column fails with a clear message.
        auto valueOf = [&](std::size_t row, const std::string &heading) {
            for (std::size_t i = 0; i < t.columns.size(); ++i)
                if (t.columns[i].heading == heading) return t.rows()[row].cell(i).display();
            return std::string("<no column>");
        };
        EXPECT_EQ(valueOf(1, "Date of arrival"), "Unknown");
        EXPECT_EQ(valueOf(2, "In LA Care"), kBasicRepTick);
    }

    // Each sex on pages of its own, headed with its title and group line; unselected pupils apart.
    f.t.ctx.settings.MisSims = true;
    f.group.groupBySex = true;
    f.group.includesUnselected = true;
    core::TableComponent &m = f.t.ctx.dmPupilData.taMinus0;
    // The report follows the data set's own order here, so the sequence expected below depends on
    // the records being read as they were added.
    m.setOrder("");
    for (bool on = m.first(); on && !m.eof(); on = m.next())
        if (m.field("PUPIL_ID").asNumber() == 3) {
            m.edit();
            m.setField("SELECTED", dbf::Value::logical(false));
            m.post();
        }
    auto form = f.form(f.request("BasicRep"));
    const table::ReportTable &t = form->table();
    ASSERT_EQ(t.levels.size(), 2u);
    EXPECT_TRUE(t.levels[0].newPage && t.levels[0].restartPageNumbers);
    // Flattens the table into one list, headers as "level:caption" and pupils by name. One
    // comparison then covers the order, the nesting and the place of each pupil.
    std::vector<std::string> shape;
    for (const table::TableRow &row : t.rows())
        shape.push_back(row.kind == table::RowKind::GroupHeader ? std::to_string(row.level) + ":" + row.caption
                                                                 : row.cell(bdName).display());
    // The data set's own order (no working index here): Ann (F), Bo (M), Cy (M, not selected), Di (X).
    EXPECT_EQ(shape, (std::vector<std::string>{"1:Girls only ", "2:Pupils selected for TARLO assessment", "Able, Ann",
                                               "1:Boys only", "2:Pupils selected for TARLO assessment", "Bell, Bo",
                                               "2:Pupils not selected for TARLO assessment", "Cole, Cy",
                                               "1:Unknown gender", "2:Pupils selected for TARLO assessment",
                                               "Dunn, Di"}));
    const std::vector<Page> ps = pages(form->report());
    // The sexes are on pages of their own although pageBreakPerGroup is off. What that choice
    // changes is the title, as the block below shows.
    ASSERT_EQ(ps.size(), 3u);
    const char *groups[] = {"Girls only ", "Boys only", "Unknown gender"};
    for (std::size_t i = 0; i < ps.size(); ++i) {
        EXPECT_EQ(headerText(ps[i], "qrlblTitleTitle"), "Basic pupil data report for all pupils") << i;
        EXPECT_EQ(headerText(ps[i], "lblTitleScope"), groups[i]) << i;
        EXPECT_EQ(headerText(ps[i], "qrsysPageNo"), "Page 1") << i;
    }
    // The report's own title is the short one. The words about pupils and sex are added only in
    // the titles that the pages print.
    EXPECT_EQ(form->report().title, "Basic pupil data report");
    {
        // With a page per group the titles name each sex.
        f.group.pageBreakPerGroup = true;
        auto paged = f.form(f.request("BasicRep"));
        const std::vector<Page> pp = pages(paged->report());
        ASSERT_EQ(pp.size(), 3u);
        const char *titles[] = {"Basic pupil data report for girls only for all pupils",
                                "Basic pupil data report for boys only for all pupils",
                                "Basic pupil data report for pupils of unknown gender for all pupils"};
        for (std::size_t i = 0; i < pp.size(); ++i) EXPECT_EQ(headerText(pp[i], "qrlblTitleTitle"), titles[i]) << i;
        f.group.pageBreakPerGroup = false;
    }

    // Excel receives the date of birth as a date (a number of days with a date format).
    const std::string xlsx = outputFolder() + "/basic-rep.xlsx";
    {
        ReportPages pagesOut(form->report(), RenderTarget::File);
        // The table is passed along so that the cells keep their types; page texts alone would
        // give the dates as words.
        XlsxExporter().write(pagesOut, xlsx, {form->report().title, {}, form->report().table.get()});
    }
    const std::string sheet = runCommand("unzip -p '" + xlsx + "' xl/worksheets/sheet1.xml");
    // 15 March 2005 is day 38426 of Excel's calendar.
    EXPECT_NE(sheet.find("<v>38426</v>"), std::string::npos) << sheet.substr(0, 2000);
}

// Pupils whose values are wider than their columns: a long name in Polish, dates side by side, and
// needs in three narrow cells. No text may run into the next column or be cut short.
TEST(BasicRep, NoCellRunsIntoTheNextColumn) {
    // Only the first pupil is altered, so the short names of the other three stand beside the long
    // one on the same page.
    std::vector<SynPupil> pupils = fixtureB();
    SynPupil &p = pupils[0];
    p.surname = "Brzęczyszczykiewicz-Kowalska";
    p.forename = "Ola Maria";
    p.dob = dbf::Date::fromYmd(1996, 9, 6);
    p.doa = dbf::Date::fromYmd(2011, 2, 28);
    p.learnDiff = "PMLD";
    p.otherNeed1 = "SEMH";
    p.otherNeed2 = "MSI";
    FixtureB f(pupils, "SCHNAMEPUP");
    f.t.ctx.settings.MisSims = false;
    const std::string fullname = "Brzęczyszczykiewicz-Kowalska, Ola Maria";
    for (const char *name : {"BasicRep", "DataReport", "ClassList"}) {
        SCOPED_TRACE(name);
        auto form = f.form(f.request(name));
        const std::vector<Page> ps = pages(form->report(), RenderTarget::File);
        ASSERT_FALSE(ps.empty());
        std::vector<std::string> faults;
        std::string nameLines;
        for (const TextRun &r : ps[0].texts) {
            // Rotated headings are left out of the check because a slanted text covers
            // neighbouring columns by design.
            if (r.rotated) continue;  // the slanted aspect headings stand over their own columns
            // Gathers the lines of the first column and joins them with blanks. A break inside a
            // word, even after the hyphen, would put a blank there, and the full name would no
            // longer be found.
            if (r.control == "lblCell1" && r.text != "Able, Ann")
                nameLines += (nameLines.empty() ? "" : " ") + r.text;
        }
        // Works on a copy, so that the rotated headings can be removed without changing the page
        // itself.
        Page flat = ps[0];
        std::erase_if(flat.texts, [](const TextRun &r) { return r.rotated; });
        for (const std::string &fault : textFaults(flat)) faults.push_back(fault);
        EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
        // The name wraps between words, never inside one.
        EXPECT_NE(nameLines.find(fullname), std::string::npos) << nameLines;
    }
    // Both target-analysis layouts print the needs whole in their narrow columns.
    for (const auto &[name, parameter] : {std::pair{"TargetReport", "LL"}, std::pair{"SubjectTargetReport", ""}}) {
        SCOPED_TRACE(name);
        auto target = f.form(f.request(name, parameter));
        const std::vector<Page> ps = pages(target->report(), RenderTarget::File);
        ASSERT_FALSE(ps.empty());
        Page flat = ps[0];
        std::erase_if(flat.texts, [](const TextRun &r) { return r.rotated; });
        const std::vector<std::string> faults = textFaults(flat);
        EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
        // A set of whole runs: a need counts as shown only if it was printed in one piece, so
        // "PMLD" broken over two lines would be missed.
        std::set<std::string> shown;
        for (const TextRun &r : flat.texts) shown.insert(r.text);
        for (const char *need : {"PMLD", "SEMH", "MSI"}) EXPECT_TRUE(shown.count(need)) << need;
    }
    auto form = f.form(f.request("BasicRep"));
    const std::string pdf = outputFolder() + "/basic-rep-long-values.pdf";
    {
        ReportLayout layout(form->report(), RenderTarget::File);
        ASSERT_TRUE(layout.start());
        PdfExporter().write(layout, pdf, {form->report().title, {}});
    }
    const std::string text = ::tarlo::test::pdfText(pdf);
    // The dates of birth and arrival stand in adjoining columns. At least one blank between them
    // shows that the first did not run into the second.
    EXPECT_TRUE(std::regex_search(text, std::regex("06/09/1996 +28/02/2011"))) << text;
    runCommand("pdftoppm -png -r 110 -f 1 -l 1 '" + pdf + "' '" + outputFolder() + "/basic-rep-long-values'");
    auto data = f.form(f.request("DataReport"));
    const std::string dataPdf = outputFolder() + "/basic-rep-data-long-values.pdf";
    {
        ReportLayout layout(data->report(), RenderTarget::File);
        ASSERT_TRUE(layout.start());
        PdfExporter().write(layout, dataPdf, {data->report().title, {}});
    }
    // The three needs must come out in this order on one line with blanks between them, which
    // shows that each kept to its own narrow cell.
    EXPECT_TRUE(std::regex_search(::tarlo::test::pdfText(dataPdf), std::regex("PMLD +SEMH +MSI")))
        << ::tarlo::test::pdfText(dataPdf);
    runCommand("pdftoppm -png -r 110 -f 1 -l 1 '" + dataPdf + "' '" + outputFolder() + "/basic-rep-data-long-values'");
}

// Names of the full 35 + 35 characters the name fields hold, in Greek, Polish and Turkish, their
// words joined by hyphens so that each name is wider than the name column: every letter prints in
// the name column in its order, and no text runs into the next column or is cut.
TEST(BasicRep, FullWidthNamesInEveryScriptPrintWhole) {
    // The bytes are UTF-8, so the fields have to cope with names that take more bytes than they
    // have characters. The last two names offer no hyphen at which to break.
    const std::pair<std::string, std::string> names[] = {
        {"ΠΑΠΑΔΟΠΟΥΛΟΥ-ΚΩΝΣΤΑΝΤΙΝΙΔΟΥ-ΑΘΑΝΑΣΗ", "Ιάσων-Αθανάσιος-Κωνσταντίνος-Μάρκος"},
        {"ŻÓŁKIEWSKA-WIŚNIEWSKA-BRZĘCZYSZCZYK", "Małgorzata-Żaneta-Łucja-Jadwiga-Eża"},
        {"KARAAĞAÇLI-IŞIKLAR-ŞAHİNBAŞIOĞULLAR", "Işıl-Gülşen-Çiğdem-Ayşegül-İpekçiğe"},
        // Chinese, written without spaces, and one long word with no hyphen: they break between
        // characters rather than being cut.
        {"欧阳司马诸葛上官东方皇甫尉迟公孙慕容长孙宇文", "娜娜思思雨涵梓萱欣怡诗涵"},
        {"WOLFESCHLEGELSTEINHAUSENBERGERDORFF", "Hubertblainewolfeschlegelsteinhaus"},
    };
    // Two sets give eight pupils, enough for the five names. A longer list of names needs more
    // copies, because the loop below writes by index without asking for the size.
    std::vector<SynPupil> pupils = fixtureB(2);  // room for every name below
    for (std::size_t i = 0; i < std::size(names); ++i) {
        pupils[i].surname = names[i].first;
        pupils[i].forename = names[i].second;
    }
    FixtureB f(pupils, "SCHNAMEPUP");
    // Removes plain blanks only. The other bytes of a UTF-8 letter are never a blank, so no letter
    // is damaged.
    const auto withoutBlanks = [](std::string s) {
        std::erase(s, ' ');
        return s;
    };
    for (const char *report : {"BasicRep", "DataReport", "ClassList"}) {
        SCOPED_TRACE(report);
        auto form = f.form(f.request(report));
        const std::vector<Page> ps = pages(form->report(), RenderTarget::File);
        ASSERT_FALSE(ps.empty());
        // The name column's lines in print order, joined without the blanks a break drops.
        std::string column;
        // The lines are gathered over all pages, since the tall rows of wrapped names may push
        // some pupils on to a later page.
        for (const Page &p : ps) {
            for (const TextRun &r : p.texts)
                if (!r.rotated && r.control == "lblCell1") column += withoutBlanks(r.text);
            Page flat = p;
            std::erase_if(flat.texts, [](const TextRun &r) { return r.rotated; });
            const std::vector<std::string> faults = textFaults(flat);
            EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
        }
        // Blanks are taken out of the expected name as well. A break at the blank after the comma
        // drops it, while a break inside a word drops nothing, and both then compare equal. A lost
        // or reordered letter still fails.
        for (const auto &[surname, forename] : names)
            EXPECT_NE(column.find(withoutBlanks(surname + ", " + forename)), std::string::npos) << surname << "\n"
                                                                                                << column;
    }
    auto form = f.form(f.request("BasicRep"));
    const std::string pdf = outputFolder() + "/basic-rep-full-width-names.pdf";
    {
        ReportLayout layout(form->report(), RenderTarget::File);
        ASSERT_TRUE(layout.start());
        PdfExporter().write(layout, pdf, {form->report().title, {}});
    }
    // A larger picture than the 60 dpi ones of the other tests, so that accents and small letters
    // can be judged by eye.
    runCommand("pdftoppm -png -r 110 -f 1 -l 1 '" + pdf + "' '" + outputFolder() + "/basic-rep-full-width-names'");
}

}  // namespace
}  // namespace tarlo::reports::test
