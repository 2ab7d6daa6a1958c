// The Excel export of historic data over a started school demo tree, each workbook read back by
// Debian's python3-openpyxl: the sheets and their columns as the options choose them, each cell
// by its type (scores numbers with two places, dates dates, level names texts), the refusals and failures that leave no file, the unverified generated targets left out;
// and ExportTableToExcel over a small working table.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>
#include <stdexcept>

#include "core/base/Year.h"
#include "core/catalogue/TableCatalogue.h"
#include "core/conversions/LevelTable.h"
#include "core/dbf/store/Table.h"
#include "core/pupildata/AuditMethods.h"
#include "export/common/ExportTables.h"
#include "export/formats/FormatsContext.h"
#include "export/formats/FullExport.h"
#include "reports/render/TableWorkbook.h"
#include "tests/export/ExportFixture.h"
#include "tests/settings/SettingsFixture.h"
#include "TarloTestPaths.h"

namespace tarlo::exports::test {
namespace {

using shell::test::number;
using shell::test::text;

// A workbook as openpyxl reads it: sheets in order, each a list of rows of cell texts (a blank
// cell is "", a number or date as Python writes it) and of the cells' kinds: "str", "bool",
// "num:<number format>", "date:<number format>", "" for a blank cell.
struct Workbook {
    std::vector<std::string> sheets;
    std::map<std::string, std::vector<std::vector<std::string>>> rows, kinds;

    const std::vector<std::string> &header(const std::string &sheet) const { return rows.at(sheet).at(0); }
    std::size_t columnOf(const std::string &sheet, const std::string &column) const {
        const auto &h = header(sheet);
        const auto at = std::find(h.begin(), h.end(), column);
        EXPECT_NE(at, h.end()) << column;
        return static_cast<std::size_t>(at - h.begin());
    }
    // The cell of a row under a column heading, and its kind.
    std::string cell(const std::string &sheet, std::size_t row, const std::string &column) const {
        const auto &r = rows.at(sheet).at(row);
        const std::size_t i = columnOf(sheet, column);
        return i < r.size() ? r[i] : "";
    }
    std::string kind(const std::string &sheet, std::size_t row, const std::string &column) const {
        const auto &r = kinds.at(sheet).at(row);
        const std::size_t i = columnOf(sheet, column);
        return i < r.size() ? r[i] : "";
    }
    // Every kind found in a column below its heading.
    std::set<std::string> kindsOf(const std::string &sheet, const std::string &column) const {
        std::set<std::string> out;
        for (std::size_t r = 1; r < rows.at(sheet).size(); ++r) out.insert(kind(sheet, r, column));
        return out;
    }
};

std::vector<std::string> tabbed(const std::string &line, std::size_t from) {
    std::vector<std::string> cells;
    while (true) {
        const std::size_t tab = line.find('\t', from);
        cells.push_back(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
        if (tab == std::string::npos) break;
        from = tab + 1;
    }
    while (!cells.empty() && cells.back().empty()) cells.pop_back();
    return cells;
}

Workbook readWorkbook(const std::string &path) {
    const std::string script =
        "import openpyxl,sys,datetime\n"
        "wb=openpyxl.load_workbook(sys.argv[1],read_only=True)\n"
        "def kind(c):\n"
        "  v=c.value\n"
        "  if v is None: return ''\n"
        "  if isinstance(v,str): return 'str'\n"
        "  if isinstance(v,bool): return 'bool'\n"
        "  if isinstance(v,datetime.datetime): return 'date:'+c.number_format\n"
        "  return 'num:'+c.number_format\n"
        "for ws in wb.worksheets:\n"
        "  print('SHEET\\t'+ws.title)\n"
        "  for row in ws.iter_rows():\n"
        "    print('ROW\\t'+'\\t'.join('' if c.value is None else c.value.replace('\\t',' ') if isinstance(c.value,str)"
        " else repr(c.value) for c in row))\n"
        "    print('KIND\\t'+'\\t'.join(kind(c) for c in row))\n";
    const std::string file = path + ".py";
    shell::test::writeBytes(file, script);
    int status = -1;
    const std::string out =
        core::test::run(std::string(TARLO_SYSTEM_PYTHON) + " " + file + " " + core::test::shellQuoted(path), &status);
    fs::remove(file);
    EXPECT_EQ(status, 0) << out;
    Workbook w;
    std::string sheet;
    std::size_t at = 0;
    while (at < out.size()) {
        const std::size_t end = out.find('\n', at);
        const std::string line = out.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? out.size() : end + 1;
        if (line.rfind("SHEET\t", 0) == 0) {
            sheet = line.substr(6);
            w.sheets.push_back(sheet);
            w.rows[sheet];
            w.kinds[sheet];
        } else if (line.rfind("ROW\t", 0) == 0) {
            w.rows[sheet].push_back(tabbed(line, 4));
        } else if (line.rfind("KIND\t", 0) == 0) {
            w.kinds[sheet].push_back(tabbed(line, 5));
        }
    }
    return w;
}

struct FullExportTree : ExportTree {
    std::vector<std::pair<int, core::Year>> previews;
    std::function<int(int)> unverified;  // the target check's answer by kind
    std::function<bool(const std::string &)> deleteFile;
    std::function<void(const std::string &)> beforeSheet;

    FullExportServices services() {
        FullExportServices s;
        s.validate = [this](std::string_view mode) {
            validated.emplace_back(mode);
            return validates;
        };
        s.checkUnverifiedTargets = [this](int kind) { return unverified ? unverified(kind) : 0; };
        s.previewUnverifiedTargets = [this](int kind, core::Year year) { previews.emplace_back(kind, year); };
        s.deleteFile = [this](const std::string &path) {
            if (deleteFile) return deleteFile(path);
            std::error_code ec;
            fs::remove(path, ec);
            return !fs::exists(path, ec);
        };
        s.beforeSheet = [this](const std::string &sheet) {
            if (beforeSheet) beforeSheet(sheet);
        };
        return s;
    }
    std::string output() { return work("out") + "/historic.xlsx"; }
    // The dialog opened, `yearSlots` ticked, the file chosen, Export; true when it closed.
    bool exportWith(const std::vector<int> &yearSlots, const std::function<void(FullExport &)> &adjust = {},
                    const std::vector<ui::Button> &answers = {}) {
        fs::create_directories(work("out"));
        FullExport e(fullExportParts(ctx), ui, services());
        e.FormCreate();
        e.FormShow();
        for (int s : yearSlots) e.setYearTicked(s, true);
        if (adjust) adjust(e);
        ui.answerFile(output());
        e.btnFilenameClick();
        for (ui::Button b : answers) ui.answer(b);
        return e.ExportClick();
    }
};

TEST(FullExport, YearsNewestFirstWithTheColumnsTheOptionsChoose) {
    FullExportTree t;
    ASSERT_TRUE(t.started);
    // A pupil of 2011 without a 2009 record.
    const std::vector<Row> live2011 = readTable(t.year(2011), kPassword);
    const std::string absent = live2011.front().at("PUPIL_ID");
    settings::test::updateRows(
        t.year(2009), [&](const dbf::Cursor &c) { return c.field("PUPIL_ID").asNumber() == std::stod(absent); },
        {{"PUPIL_ID", number(777777)}});

    ASSERT_TRUE(t.exportWith({0, 2}));
    EXPECT_EQ(t.validated, std::vector<std::string>{"ExportFull"});
    const auto shown = t.messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "The export has completed successfully.  \r\rThe Excel file: \"historic.xlsx\" should be found "
                        "in the \"" +
                            t.work("out") + "\" directory.");

    const Workbook w = readWorkbook(t.output());
    EXPECT_EQ(w.sheets, (std::vector<std::string>{"Pupil_Data", "2011", "2009"}));
    EXPECT_EQ(w.header("Pupil_Data"), pupilSheetColumns());
    // Each column of the pupils' sheet by its type: dates as dates, the two flags as TRUE/FALSE,
    // codes (the school's number, the UPN, the admission number) as texts.
    const struct {
        const char *column;
        std::set<std::string> kinds;
    } pupilKinds[] = {{"DfE_NUM", {"str"}},           {"UPN", {"str"}},
                      {"ADNO", {"str"}},              {"SURNAME", {"str"}},
                      {"DOB", {"date:dd/mm/yyyy"}},   {"FSM", {"bool"}},
                      {"IN_CARE", {"bool"}},          {"NC_YEAR", {"str"}}};
    for (const auto &c : pupilKinds) {
        std::set<std::string> found = w.kindsOf("Pupil_Data", c.column);
        found.erase("");  // a pupil without the value
        EXPECT_EQ(found, c.kinds) << c.column;
    }
    for (std::size_t i = 1; i < w.rows.at("Pupil_Data").size(); ++i)
        EXPECT_EQ(w.cell("Pupil_Data", i, "DfE_NUM"), "9991234");
    const auto &h = w.header("2011");
    ASSERT_GE(h.size(), 8u);
    EXPECT_EQ(std::vector<std::string>(h.begin(), h.begin() + 8),
              (std::vector<std::string>{"DfE_NUM", "UPN", "ADNO", "SURNAME", "FORENAME", "SPACER", "READING_PLevel",
                                        "READING_Score"}));
    EXPECT_NE(std::find(h.begin(), h.end(), "Lang_and_lit_Average_Score"), h.end());
    EXPECT_NE(std::find(h.begin(), h.end(), "T1_READING_PLevel"), h.end());
    EXPECT_EQ(w.header("2009"), h);
    // One row per pupil of the current year, in every sheet.
    for (const std::string &s : w.sheets) EXPECT_EQ(w.rows.at(s).size(), live2011.size() + 1) << s;

    // Each 2011 row carries its pupil's levels as texts and scores as numbers shown with two places.
    const core::LevelTable &levels = t.ctx.lookups.Levels;
    const auto &rows = w.rows.at("2011");
    int withReading = 0;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const std::string surname = w.cell("2011", i, "SURNAME"), forename = w.cell("2011", i, "FORENAME");
        const auto live = std::find_if(live2011.begin(), live2011.end(), [&](const Row &r) {
            return r.at("SURNAME") == surname && r.at("FORENAME") == forename;
        });
        ASSERT_NE(live, live2011.end()) << surname;
        const int code = live->at("READING").empty() ? 0 : std::stoi(live->at("READING"));
        EXPECT_EQ(w.cell("2011", i, "READING_PLevel"), code > 0 ? core::LevelNameOfCode(levels, code) : "");
        if (code > 0) {
            ++withReading;
            EXPECT_EQ(w.kind("2011", i, "READING_PLevel"), "str");
            EXPECT_EQ(w.kind("2011", i, "READING_Score"), "num:0.00");
            EXPECT_NEAR(std::stod(w.cell("2011", i, "READING_Score")), core::ScoreOfCode(levels, code), 0.005);
        } else {
            EXPECT_EQ(w.kind("2011", i, "READING_Score"), "");
        }
        EXPECT_EQ(w.cell("2011", i, "DfE_NUM"), "9991234");
        EXPECT_EQ(w.cell("2011", i, "UPN").size(), 13u);
        EXPECT_EQ(w.cell("Pupil_Data", i, "SURNAME"), surname);  // the same order in every sheet
    }
    EXPECT_GT(withReading, 0);
    // The averages: the level as text beside the score as a number; no text that reads as a number.
    for (const std::string &sheet : {"2011", "2009"}) {
        EXPECT_TRUE(w.kindsOf(sheet, "Lang_and_lit_Average_Score").count("num:0.00")) << sheet;
        EXPECT_FALSE(w.kindsOf(sheet, "Lang_and_lit_Average_Score").count("str")) << sheet;
        EXPECT_TRUE(w.kindsOf(sheet, "Lang_and_lit_Average_PLevel").count("str")) << sheet;
        for (std::size_t i = 1; i < w.rows.at(sheet).size(); ++i) {
            const std::string score = w.cell(sheet, i, "Lang_and_lit_Average_Score");
            if (score.empty()) continue;
            // Kept to two places, as the sheet shows it.
            const double v = std::stod(score);
            EXPECT_NEAR(v * 100, std::round(v * 100), 1e-6) << score;
        }
    }
    // The pupil without a 2009 record: the identity cells only.
    std::size_t absentRow = 0;
    for (std::size_t i = 1; i < rows.size(); ++i)
        if (w.cell("2011", i, "SURNAME") == live2011.front().at("SURNAME") &&
            w.cell("2011", i, "FORENAME") == live2011.front().at("FORENAME"))
            absentRow = i;
    ASSERT_GT(absentRow, 0u);
    EXPECT_EQ(w.rows.at("2009").at(absentRow).size(), 5u) << "DfE_NUM..FORENAME, then nothing";
}

TEST(FullExport, OptionsLeaveTheirColumnsOut) {
    FullExportTree t;
    ASSERT_TRUE(t.started);
    t.ctx.targets.CurrentTargetsOn = false;
    bool enabled = true;
    ASSERT_TRUE(t.exportWith({0}, [&](FullExport &e) {
        enabled = e.targets1Enabled();
        EXPECT_FALSE(e.options.targets1);
        e.options.targets1 = true;  // a box that is disabled cannot bring its block back
        e.options.scores = false;
        e.options.averages = false;
    }));
    EXPECT_FALSE(enabled);
    const Workbook w = readWorkbook(t.output());
    const auto &h = w.header("2011");
    auto has = [&](const std::string &c) { return std::find(h.begin(), h.end(), c) != h.end(); };
    EXPECT_TRUE(has("READING_PLevel"));
    EXPECT_FALSE(has("READING_Score"));
    EXPECT_FALSE(has("TGTS1"));
    EXPECT_FALSE(has("T1_READING_PLevel"));
    EXPECT_FALSE(has("AVERAGES"));
    EXPECT_EQ(has("TGTS2"), t.ctx.targets.YearAheadTargetsOn);
    EXPECT_EQ(
        yearSheetColumns(t.ctx.lookups,
                         {.averages = false, .targets1 = false, .targets2 = false, .pLevels = true, .scores = false}),
        std::vector<std::string>(h.begin(), h.begin() + 6 + 26));
}

TEST(FullExport, RefusalsAndFailuresLeaveNoFile) {
    struct Case {
        const char *what;
        std::vector<int> yearSlots;
        std::function<void(FullExportTree &, FullExport &)> adjust;
        std::vector<ui::Button> answers;
        bool earlierFile;
        std::string message;  // the start of the last box
        bool written;
        std::vector<std::string> sheets;
    };
    const Case cases[] = {
        {"no year, OK",
         {},
         {},
         {ui::Button::Ok},
         false,
         "The export has completed successfully.",
         true,
         {"Pupil_Data"}},
        {"no year, Abort", {}, {}, {ui::Button::Abort}, false, "You have not selected any years", false, {}},
        {"neither levels nor scores",
         {0},
         [](FullExportTree &, FullExport &e) { e.options.pLevels = e.options.scores = false; },
         {},
         false,
         "You have selected to export results, so you MUST select either \"Include scores as P levels\" or \"Include "
         "scores as TARLO scores\" or both. \r\rExport cannot continue.",
         false,
         {}},
        {"existing file kept open", {0}, {}, {ui::Button::Ok}, true, "Failed to delete file: ", true, {}},
        {"failure in sheet 2",
         {0},
         [](FullExportTree &t, FullExport &) {
             t.beforeSheet = [](const std::string &s) {
                 if (s == "2011") throw std::runtime_error("disk full");
             };
         },
         {},
         false,
         "A problem has occurred during export. \r\rThe Excel file: \"historic.xlsx\" may not have been "
         "created correctly in the \"",
         false,
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FullExportTree t;
        ASSERT_TRUE(t.started);
        fs::create_directories(t.work("out"));
        if (c.earlierFile) {
            shell::test::writeBytes(t.output(), "earlier");
            t.deleteFile = [](const std::string &) { return false; };  // CI runs as root: the refusal is injected
        }
        FullExport run(fullExportParts(t.ctx), t.ui, t.services());
        run.FormCreate();
        run.FormShow();
        for (int s : c.yearSlots) run.setYearTicked(s, true);
        if (c.adjust) c.adjust(t, run);
        run.setFileName(t.output());
        for (ui::Button b : c.answers) t.ui.answer(b);
        run.ExportClick();
        const auto shown = t.messages();
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back().rfind(c.message, 0), 0u) << shown.back();
        if (c.earlierFile) {
            EXPECT_EQ(shell::test::readBytes(t.output()), "earlier");
        } else if (c.written) {
            EXPECT_EQ(readWorkbook(t.output()).sheets, c.sheets);
        } else {
            EXPECT_FALSE(fs::exists(t.output()));
        }
        EXPECT_EQ(filesIn(t.work("out")).size(), c.written || c.earlierFile ? 1u : 0u) << "no temporary file left";
    }
}

TEST(FullExport, UnverifiedGeneratedTargetsAreLeftOut) {
    FullExportTree t;
    ASSERT_TRUE(t.started);
    ASSERT_TRUE(t.ctx.targets.CurrentTargetsOn);
    t.ctx.targets.AutoTargets1Stamp = "2011-03-01T10:00:00";
    // A pupil's READING target generated and never verified; another's set by hand.
    const std::vector<Row> live = readTable(t.year(2011), kPassword);
    const std::string generated = live.at(0).at("PUPIL_ID"), byHand = live.at(1).at("PUPIL_ID");
    const core::AspectRow &reading = t.ctx.lookups.Subjects.aspects.at(0);
    const std::string field = reading.targetPrefix + "_T1";
    for (const std::string &id : {generated, byHand})
        settings::test::updateRows(
            t.year(2011), [&](const dbf::Cursor &c) { return c.field("PUPIL_ID").asNumber() == std::stod(id); },
            {{field, number(20)}, {"TGT1_VERFD", shell::test::logical(false)}});
    auto history = [&](const std::string &id, const char *method) {
        settings::test::appendRow(t.history(2011), {{"PUPIL_ID", number(std::stod(id))},
                                                    {"SUBJECT", text(field)},
                                                    {"NEW_VALUE", number(20)},
                                                    {"TIMESTAMP", number(core::dayNumber(2011, 3, 1, 10, 0))},
                                                    {"METHOD_ID", number(core::auditMethodId(t.ctx.audit, method))}});
    };
    history(generated, "AUD_AutoTargets");
    history(byHand, "AUD_ManualEdit");
    t.unverified = [](int kind) { return kind == 1 ? 1 : 0; };
    ASSERT_TRUE(t.exportWith({0}, {}, {ui::Button::Ok}));  // go on without them
    EXPECT_EQ(t.previews, (std::vector<std::pair<int, core::Year>>{{1, core::Year(2011)}}));
    const auto shown = t.messages();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(
        shown[0].rfind("Unverified targets for Summer 2011 have been found for one or more of the pupils who will "
                       "be included in this export of data.\r\rTo avoid the risk",
                       0),
        0u)
        << shown[0];
    EXPECT_EQ(shown[1].rfind("Unverified targets for Summer 2011 that will be excluded from your export", 0), 0u);

    const Workbook w = readWorkbook(t.output());
    const std::string column = "T1_" + reading.resultField + "_PLevel";
    const std::string level = core::LevelNameOfCode(t.ctx.lookups.Levels, 20);
    for (std::size_t i = 1; i < w.rows.at("2011").size(); ++i) {
        const std::string surname = w.cell("2011", i, "SURNAME");
        if (surname == live.at(0).at("SURNAME") && w.cell("2011", i, "FORENAME") == live.at(0).at("FORENAME")) {
            EXPECT_EQ(w.cell("2011", i, column), "");
            EXPECT_EQ(w.cell("2011", i, "T1_" + reading.resultField + "_Score"), "");
        }
        if (surname == live.at(1).at("SURNAME") && w.cell("2011", i, "FORENAME") == live.at(1).at("FORENAME")) {
            EXPECT_EQ(w.cell("2011", i, column), level);
        }
    }

    // Cancel at the question: no file.
    FullExportTree again;
    again.ctx.targets.AutoTargets1Stamp = "2011-03-01T10:00:00";
    again.unverified = [](int kind) { return kind == 1 ? 1 : 0; };
    EXPECT_TRUE(again.exportWith({0}, {}, {ui::Button::Cancel}));
    EXPECT_FALSE(fs::exists(again.output()));
    // A failed check stops with its own message.
    FullExportTree failing;
    failing.ctx.targets.AutoTargets1Stamp = "2011-03-01T10:00:00";
    failing.unverified = [](int) { return -1; };
    EXPECT_FALSE(failing.exportWith({0}));
    EXPECT_EQ(failing.messages().back().rfind("A problem occurred while checking target verification. ", 0), 0u);
    EXPECT_FALSE(fs::exists(failing.output()));
}

// The working table's one-sheet workbook, as the comparison graph writes CompData.dbf: typed
// cells (numbers, dates and logical values stay so), text without trailing blanks.
TEST(TableWorkbook, OneSheetWithTheTablesRows) {
    ExportTree t;
    fs::create_directories(t.work("table"));
    const std::string path = t.work("table") + "/CompData.dbf";
    {
        dbf::store::Table table = createExportTable(
            path, {textField("PUPIL", 30), numberField("SCORE", 6, 2), dateField("ASSESSED"), logicalField("ON_ROLL")});
        dbf::store::Record r = table.newRecord();
        r.setValue(0, dbf::Value::text("Łucja Nowak"));
        r.setValue(1, dbf::Value::number(12.5));
        r.setValue(2, dbf::Value::date(dbf::Date::fromYmd(2011, 7, 14)));
        r.setValue(3, dbf::Value::logical(true));
        table.append(r);
        dbf::store::Record other = table.newRecord();
        other.setValue(0, dbf::Value::text("Nguyễn Văn An"));
        other.setValue(1, dbf::Value::number(-3));
        other.setValue(3, dbf::Value::logical(false));
        table.append(other);
        // Excel has no day before 1900: such a date stays a text rather than failing the file.
        dbf::store::Record early = table.newRecord();
        early.setValue(0, dbf::Value::text("Ada"));
        early.setValue(2, dbf::Value::date(dbf::Date::fromYmd(1850, 3, 1)));
        table.append(early);
    }
    dbf::Cursor c;
    dbf::CursorOptions o;
    o.naturalOrder = true;
    c.open(path, o);
    const std::string file = t.work("table") + "/graph.xlsx";
    reports::writeTableWorkbook(c, file, "Sheet1");
    const Workbook w = readWorkbook(file);
    EXPECT_EQ(w.sheets, std::vector<std::string>{"Sheet1"});
    const auto &rows = w.rows.at("Sheet1");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"PUPIL", "SCORE", "ASSESSED", "ON_ROLL"}));
    EXPECT_EQ(rows[1],
              (std::vector<std::string>{"Łucja Nowak", "12.5", "datetime.datetime(2011, 7, 14, 0, 0)", "True"}));
    EXPECT_EQ(rows[2], (std::vector<std::string>{"Nguyễn Văn An", "-3", "", "False"}));
    EXPECT_EQ(w.kinds.at("Sheet1")[2], (std::vector<std::string>{"str", "num:General", "", "bool"}));
    EXPECT_EQ(rows[3], (std::vector<std::string>{"Ada", "", "01/03/1850"}));

    // A folder that is not there: the user's message, no file.
    EXPECT_THROW(reports::writeTableWorkbook(c, t.work("missing") + "/graph.xlsx", "Sheet1"), std::exception);
    EXPECT_FALSE(fs::exists(t.work("missing")));
}

}  // namespace
}  // namespace tarlo::exports::test
