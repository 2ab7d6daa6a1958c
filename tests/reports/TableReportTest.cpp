// The one table report over a grouped table of 120 pupils, and its typed exports read back by
// real readers: the PDF by pdftotext (headings again on page 2, each group's total), the
// workbook's sheet XML by unzip (numbers as numbers, the date as a date), the CSV by Python's
// csv module (the same values). Also the page model of breaks and numbering, styles, and CSV
// fields that must be quoted or defused.

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <stdexcept>
#include <sstream>

#include "TarloTestPaths.h"
#include "reports/document/ReportLayout.h"
#include "reports/render/CsvExporter.h"
#include "reports/render/PdfExporter.h"
#include "reports/render/PictureExporter.h"
#include "reports/render/XlsxExporter.h"
#include "reports/common/TableReport.h"
#include "tests/reports/PageTextFaults.h"
#include "tests/reports/ReportFixtures.h"

namespace tarlo::reports {

using namespace tarlo::table;
namespace {

std::string readFile(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The rows of a saved CSV file as Python's csv reader gives them back, one a line, fields joined
// by "|".
std::vector<std::string> csvReadByPython(const std::string &csv) {
    const std::string script = csv + ".read.py";
    std::ofstream(script) << "import csv,sys\n"
                             "for r in csv.reader(open(sys.argv[1], newline='', encoding='utf-8-sig')):\n"
                             "    print('|'.join(r))\n";
    int status = -1;
    const std::string parsed =
        test::runCommand(std::string(TARLO_SYSTEM_PYTHON) + " '" + script + "' '" + csv + "'", &status);
    EXPECT_EQ(status, 0) << csv;
    std::vector<std::string> lines;
    std::istringstream in(parsed);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

dbf::Date birthday(int i) { return dbf::Date::fromYmd(2003 + i % 4, 1 + i % 12, 1 + i % 28); }

// 120 pupils in two classes of 60: points (summed per class and in all), a date of birth, a
// level and an attendance percentage.
std::shared_ptr<ReportTable> pupilTable() {
    auto t = std::make_shared<ReportTable>();
    t->title = "Points by class";
    t->columns = {Column::text("Pupil", 200), Column::integer("Points", 70, Total::Sum),
                  Column::date("Date of birth", 90), Column::level("Level", 60),
                  Column::percentage("Attendance", 80, 1, Total::Average)};
    t->levels = {GroupLevel{.name = "Class"}};
    for (int g = 0; g < 2; ++g) {
        t->beginGroup(g == 0 ? "4A" : "4B", g == 0 ? "Class 4A" : "Class 4B");
        for (int i = g * 60; i < (g + 1) * 60; ++i)
            t->addRow({Cell::text("Pupil " + std::to_string(i + 1)), Cell::integer(i + 1), Cell::date(birthday(i)),
                       Cell::level(20 + i % 5, "P" + std::to_string(4 + i % 5)),
                       Cell::percentage(80 + (i % 10) * 1.5, 1)});
        t->endGroup();
    }
    t->addGrandTotal("All pupils");
    return t;
}

TableReportOptions options() {
    TableReportOptions o;
    o.heading = {.systemTitle = "Tarlo 2011", .title = "Points by class", .intro = "Points of every pupil."};
    o.footer.userForename = "Ann";
    o.footer.userSurname = "Teacher";
    o.footer.systemYear = core::Year(2011);
    o.footer.versionText = "0.1.0.0";
    o.clock = [] { return FooterTime{2011, 7, 14, 10, 30, 0}; };
    return o;
}

std::vector<Page> pagesOf(Report &r) {
    std::vector<Page> out;
    ReportPages pages(r, RenderTarget::File);
    Page p;
    while (pages.next(p)) out.push_back(p);
    return out;
}

void writeWith(ReportExporter &e, Report &r, const std::string &path) {
    ReportPages pages(r, RenderTarget::File);
    e.write(pages, path, {r.title, {}, r.table.get()});
}

TEST(TableReport, PdfRepeatsTheHeadingsOnEveryPageAndShowsEachGroupsTotal) {
    TableReport form(pupilTable(), options());
    const std::string dir = test::outputFolder("table-report-pdf");
    PdfExporter pdf;
    writeWith(pdf, form.report(), dir + "/points.pdf");
    const int pages = test::pdfPages(dir + "/points.pdf");
    ASSERT_GE(pages, 3);
    for (int p = 1; p <= pages; ++p) {
        const std::string text = test::runCommand("pdftotext -layout -f " + std::to_string(p) + " -l " +
                                                  std::to_string(p) + " '" + dir + "/points.pdf' -");
        for (const char *heading : {"Pupil", "Points", "Date of birth", "Level", "Attendance"})
            EXPECT_NE(text.find(heading), std::string::npos) << "page " << p << ": " << heading;
        EXPECT_NE(text.find("Page " + std::to_string(p)), std::string::npos) << text;
        // The introduction only on the first page.
        EXPECT_EQ(text.find("Points of every pupil.") != std::string::npos, p == 1) << p;
    }
    const std::string all = test::pdfText(dir + "/points.pdf");
    // 1 + ... + 60 and 61 + ... + 120; the averages of 60 attendances each.
    EXPECT_TRUE(std::regex_search(all, std::regex(R"(Total for 4A\s+1830\s+86\.8%)"))) << all;
    EXPECT_TRUE(std::regex_search(all, std::regex(R"(Total for 4B\s+5430\s+86\.8%)"))) << all;
    EXPECT_TRUE(std::regex_search(all, std::regex(R"(All pupils\s+7260\s+86\.8%)"))) << all;
    EXPECT_NE(all.find("Pupil 120"), std::string::npos);
}

TEST(TableReport, PagesHoldTheTitleOnceThenTheContinuationHeader) {
    TableReport form(pupilTable(), options());
    const std::vector<Page> pages = pagesOf(form.report());
    ASSERT_GE(pages.size(), 3u);
    int details = 0;
    for (const Page &p : pages) {
        const bool first = p.number == 1;
        EXPECT_EQ(p.hasText("Points of every pupil."), first);
        EXPECT_TRUE(p.hasText("Points by class"));
        EXPECT_TRUE(p.hasText("Date of birth")) << p.number;
        // Rows never overlap the footer: the last band ends above it.
        for (const TextRun &t : p.texts)
            if (t.control == "lblCell1") {
                ++details;
                EXPECT_LT(t.rect.bottom(), p.height - unitsFromMm(10) - 48 + 0.5);
            }
    }
    // 120 pupils, two footers and the grand total print their first cell.
    EXPECT_EQ(details, 123);
    // The report keeps its table for the typed exports.
    EXPECT_EQ(form.report().table.get(), &form.table());
}

TEST(TableReport, XlsxHoldsNumbersAsNumbersAndTheDateAsADate) {
    TableReport form(pupilTable(), options());
    const std::string dir = test::outputFolder("table-report-xlsx");
    XlsxExporter xlsx;
    writeWith(xlsx, form.report(), dir + "/points.xlsx");
    int status = -1;
    const std::string sheet = test::runCommand("unzip -p '" + dir + "/points.xlsx' xl/worksheets/sheet1.xml", &status);
    ASSERT_EQ(status, 0);
    const std::string styles = test::runCommand("unzip -p '" + dir + "/points.xlsx' xl/styles.xml");
    auto cellOf = [&](const std::string &ref) {
        std::smatch m;
        const std::regex re("<c r=\"" + ref + "\"([^>]*)>(.*?)</c>");
        return std::regex_search(sheet, m, re) ? std::pair{m[1].str(), m[2].str()}
                                               : std::pair<std::string, std::string>{};
    };
    // Row 1 the headings, row 2 the first group's caption, row 3 the first pupil.
    auto [pointsAttrs, points] = cellOf("B3");
    EXPECT_EQ(points, "<v>1</v>");
    EXPECT_EQ(pointsAttrs.find(" t="), std::string::npos) << "a number, not a text: " << pointsAttrs;
    auto [dateAttrs, date] = cellOf("C3");
    EXPECT_EQ(dateAttrs.find(" t="), std::string::npos) << dateAttrs;
    // 1 January 2003 is day 37622 of Excel's calendar.
    EXPECT_EQ(date, "<v>37622</v>");
    // Its style shows it as a date.
    std::smatch s;
    ASSERT_TRUE(std::regex_search(dateAttrs, s, std::regex(R"re( s="(\d+)")re")));
    std::smatch fmt;
    ASSERT_TRUE(std::regex_search(styles, fmt, std::regex(R"re(<numFmt numFmtId="(\d+)" formatCode="dd/mm/yyyy")re")))
        << styles;
    std::smatch xfs;
    ASSERT_TRUE(std::regex_search(styles, xfs, std::regex(R"(<cellXfs[^>]*>(.*?)</cellXfs>)")));
    std::vector<std::string> xf;
    const std::string list = xfs[1].str();
    const std::regex xfRe(R"re(<xf [^>]*numFmtId="(\d+)")re");
    for (std::sregex_iterator it(list.begin(), list.end(), xfRe), end; it != end; ++it) xf.push_back((*it)[1].str());
    ASSERT_LT(std::size_t(std::stoi(s[1].str())), xf.size());
    EXPECT_EQ(xf[std::size_t(std::stoi(s[1].str()))], fmt[1].str());
    // The percentage is the fraction Excel computes with; the level is its text.
    EXPECT_EQ(cellOf("E3").second, "<v>0.8</v>");
    EXPECT_NE(cellOf("D3").first.find(" t=\""), std::string::npos);
    // The first group's total: row 2 caption, rows 3-62 pupils, row 63 the footer.
    EXPECT_EQ(cellOf("B63").second, "<v>1830</v>");
}

// A change keeps its sign in the workbook as a number format, so the cell stays a number.
TEST(TableReport, XlsxKeepsTheSignOfAChangeAsAFormat) {
    auto t = std::make_shared<ReportTable>();
    t->columns = {Column::decimal("Progress", 80, 2), Column::integer("Change", 80)};
    t->addRow({Cell::decimal(6, 2).withSign(), Cell::integer(0).withSign(true)});
    t->addRow({Cell::decimal(0, 2).withSign(), Cell::integer(-46).withSign(true)});
    EXPECT_EQ(t->rows()[0].cell(0).display(), "+6.00");
    EXPECT_EQ(t->rows()[0].cell(1).display(), "+0");
    EXPECT_EQ(t->rows()[1].cell(0).display(), "0.00") << "no change shows no sign unless asked";
    EXPECT_EQ(t->rows()[1].cell(1).display(), "-46");
    TableReport form(t, options());
    const std::string dir = test::outputFolder("table-report-xlsx");
    XlsxExporter xlsx;
    writeWith(xlsx, form.report(), dir + "/signs.xlsx");
    const std::string sheet = test::runCommand("unzip -p '" + dir + "/signs.xlsx' xl/worksheets/sheet1.xml");
    const std::string styles = test::runCommand("unzip -p '" + dir + "/signs.xlsx' xl/styles.xml");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(sheet, m, std::regex("<c r=\"A2\"([^>]*)><v>6</v></c>"))) << sheet;
    EXPECT_EQ(m[1].str().find(" t="), std::string::npos) << "a number, not a text";
    EXPECT_NE(sheet.find("<c r=\"B3\""), std::string::npos);
    EXPECT_NE(styles.find("formatCode=\"+0.00;-0.00;0.00\""), std::string::npos) << styles;
    EXPECT_NE(styles.find("formatCode=\"+0;-0;+0\""), std::string::npos) << styles;
}

// A cell spanning columns prints across them on one line (one column would wrap it) and is one
// merged cell in the workbook; the cells it covers print nothing.
TEST(TableReport, ASpanningCellPrintsAcrossItsColumnsAndMergesInExcel) {
    auto t = std::make_shared<ReportTable>();
    for (const char *h : {"One", "Two", "Three", "Four"}) t->columns.push_back(Column::text(h, 60));
    t->addRow({Cell::text("a"), Cell::text("b"), Cell::text("c"), Cell::text("d")});
    t->addRow({Cell::text("Caption across three").spanning(3), Cell::text("hidden"), Cell(), Cell::integer(7)});
    TableReportOptions o = options();
    o.fitToWidth = false;
    TableReport form(t, o);
    const std::string dir = test::outputFolder("table-report-span");
    PdfExporter pdf;
    writeWith(pdf, form.report(), dir + "/span.pdf");
    const std::string text = test::pdfText(dir + "/span.pdf");
    EXPECT_TRUE(std::regex_search(text, std::regex(R"(Caption across three +7)"))) << text;
    EXPECT_EQ(text.find("hidden"), std::string::npos) << "a covered cell prints nothing";
    XlsxExporter xlsx;
    writeWith(xlsx, form.report(), dir + "/span.xlsx");
    const std::string sheet = test::runCommand("unzip -p '" + dir + "/span.xlsx' xl/worksheets/sheet1.xml");
    EXPECT_NE(sheet.find("<mergeCell ref=\"A3:C3\"/>"), std::string::npos) << sheet;
    EXPECT_TRUE(std::regex_search(sheet, std::regex("<c r=\"D3\"[^>]*><v>7</v></c>"))) << sheet;
}

TEST(TableReport, CsvParsesBackToTheSameValues) {
    auto table = pupilTable();
    TableReport form(table, options());
    const std::string dir = test::outputFolder("table-report-csv");
    CsvExporter csv;
    writeWith(csv, form.report(), dir + "/points.csv");
    const std::string raw = readFile(dir + "/points.csv");
    ASSERT_EQ(raw.rfind("\xEF\xBB\xBF", 0), 0u) << "a byte-order mark for Excel";
    const std::vector<std::string> lines = csvReadByPython(dir + "/points.csv");
    ASSERT_EQ(lines.size(), 1 + table->rows().size());
    EXPECT_EQ(lines[0], "Pupil|Points|Date of birth|Level|Attendance");
    EXPECT_EQ(lines[1], "Class 4A||||");
    EXPECT_EQ(lines[2], "Pupil 1|1|2003-01-01|P4|80.0");
    EXPECT_EQ(lines[62], "Total for 4A|1830|||86.8");
    EXPECT_EQ(lines.back(), "All pupils|7260|||86.8");
    // Every detail row comes back with the table's values.
    for (std::size_t r = 0; r < table->rows().size(); ++r) {
        const TableRow &row = table->rows()[r];
        if (row.kind != RowKind::Detail) continue;
        std::vector<std::string> f;
        std::istringstream fields(lines[r + 1]);
        for (std::string x; std::getline(fields, x, '|');) f.push_back(x);
        ASSERT_EQ(f.size(), 5u) << lines[r + 1];
        EXPECT_EQ(f[0], row.cell(0).display());
        EXPECT_DOUBLE_EQ(std::stod(f[1]), row.cell(1).number());
        int y = 0, m = 0, d = 0;
        row.cell(2).date().toYmd(y, m, d);
        EXPECT_EQ(dbf::Date::fromYmd(std::stoi(f[2].substr(0, 4)), std::stoi(f[2].substr(5, 2)),
                                     std::stoi(f[2].substr(8, 2))),
                  row.cell(2).date());
        EXPECT_EQ(f[3], row.cell(3).display());
        EXPECT_DOUBLE_EQ(std::stod(f[4]), row.cell(4).number());
    }
}

TEST(TableReport, CsvQuotesWhatMustBeQuotedAndDefusesFormulas) {
    const std::pair<std::string, std::string> fields[] = {
        {"plain", "plain"},
        {"Smith, Ann", "\"Smith, Ann\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
    };
    for (const auto &[in, out] : fields) EXPECT_EQ(csvField(in), out) << in;

    auto t = std::make_shared<ReportTable>();
    t->columns = {Column::text("Note", 100), Column::integer("Change", 50)};
    t->addRow({Cell::text("=HYPERLINK(\"http://x\")"), Cell::integer(-3)});
    t->addRow({Cell::text("@SUM(A1)"), Cell::integer(2)});
    t->addRow({Cell::text("-0.25"), Cell::text("-1+2")});
    TableReport form(t, options());
    const std::string dir = test::outputFolder("table-report-csv-formula");
    CsvExporter csv;
    writeWith(csv, form.report(), dir + "/notes.csv");
    const std::string raw = readFile(dir + "/notes.csv");
    // Texts keep their look behind an apostrophe; a negative number stays a number.
    EXPECT_NE(raw.find("\"'=HYPERLINK(\"\"http://x\"\")\",-3\r\n"), std::string::npos) << raw;
    EXPECT_NE(raw.find("'@SUM(A1),2\r\n"), std::string::npos) << raw;
    // A signed figure as a page shows it stays as it is.
    EXPECT_NE(raw.find("\r\n-0.25,'-1+2\r\n"), std::string::npos) << raw;
}

TEST(TableReport, GroupsOnNewPagesNumberTheirOwnPages) {
    auto t = std::make_shared<ReportTable>();
    t->columns = {Column::text("Pupil", 200), Column::integer("Points", 60, Total::Sum)};
    t->levels = {GroupLevel{.name = "School", .newPage = true, .restartPageNumbers = true}};
    for (const char *school : {"North", "South"}) {
        t->beginGroup(school);
        for (int i = 0; i < 3; ++i) t->addRow({Cell::text(std::string(school) + " pupil"), Cell::integer(i)});
        t->endGroup();
    }
    TableReport form(t, options());
    const std::vector<Page> pages = pagesOf(form.report());
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_TRUE(pages[0].hasText("North") && !pages[0].hasText("South"));
    EXPECT_TRUE(pages[1].hasText("South"));
    // Each school's pages are numbered from 1.
    EXPECT_TRUE(pages[1].hasText("Page 1")) << pages[1].plainText();
    EXPECT_TRUE(pages[1].hasText("Total for South"));
}

TEST(TableReport, StylesReachThePageAndAnEmptyTablePrintsOnlyWhenAsked) {
    auto t = std::make_shared<ReportTable>();
    t->columns = {Column::text("Pupil", 200), Column::integer("Points", 60)};
    t->addRow({Cell::text("Red pupil").coloured(kRed), Cell::integer(3).on(Rgb{255, 255, 0})}, CellStyle{.bold = true});
    TableReport form(t, options());
    const std::vector<Page> pages = pagesOf(form.report());
    ASSERT_EQ(pages.size(), 1u);
    const TextRun *red = nullptr;
    for (const TextRun &r : pages[0].texts)
        if (r.text == "Red pupil") red = &r;
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->color, QColor(Qt::red));
    EXPECT_TRUE(red->font.bold);
    bool yellow = false;
    for (const BoxItem &b : pages[0].boxes) yellow = yellow || b.fill == QColor(255, 255, 0);
    EXPECT_TRUE(yellow);

    auto none = std::make_shared<ReportTable>();
    none->columns = t->columns;
    TableReport quiet(none, options());
    EXPECT_TRUE(pagesOf(quiet.report()).empty());
    TableReportOptions o = options();
    o.printIfEmpty = true;
    TableReport shown(none, o);
    const std::vector<Page> one = pagesOf(shown.report());
    ASSERT_EQ(one.size(), 1u);
    EXPECT_TRUE(one[0].hasText("Pupil") && one[0].hasText("Points by class"));
}

// A cell's text stays inside its column: it wraps between words, a word too wide is set smaller,
// and only a word that still does not fit is cut, with a mark a reader sees.
TEST(TableReport, CellTextStaysInsideItsColumn) {
    enum class Outcome { Kept, Wrapped, Shrunk, Cut };
    struct Case {
        const char *what;
        Column column;
        Cell cell;
        Outcome outcome;
    };
    const Case cases[] = {
        {"short name", Column::text("Name", 120), Cell::text("Ann Smith"), Outcome::Kept},
        {"long name", Column::text("Name", 120), Cell::text("Wiśniewska Kowalczyk Brzęczyszczykiewicz"),
         Outcome::Wrapped},
        {"needs side by side", Column::text("Needs", 40), Cell::text("PMLD SEMH None"), Outcome::Wrapped},
        {"a date a little too wide", Column::date("Born", 58), Cell::date(dbf::Date::fromYmd(1996, 9, 6)),
         Outcome::Shrunk},
        {"one line only", Column::text("Code", 60, false), Cell::text("PMLD SEMH"), Outcome::Shrunk},
        {"a date far too wide", Column::date("Born", 30), Cell::date(dbf::Date::fromYmd(1996, 9, 6)), Outcome::Cut},
        {"a number far too wide", Column::integer("Points", 30), Cell::integer(123456789), Outcome::Cut},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto t = std::make_shared<ReportTable>();
        t->columns = {c.column, Column::text("Next", 100)};
        t->addRow({c.cell, Cell::text("Next cell")});
        TableReportOptions o = options();
        o.fitToWidth = false;
        TableReport form(t, o);
        const std::vector<Page> pages = pagesOf(form.report());
        ASSERT_EQ(pages.size(), 1u);
        std::vector<const TextRun *> runs;
        for (const TextRun &r : pages[0].texts)
            if (r.control == "lblCell1") runs.push_back(&r);
        ASSERT_FALSE(runs.empty());
        std::string joined;
        for (const TextRun *r : runs) {
            joined += (joined.empty() ? "" : " ") + r->text;
            EXPECT_LE(TextMetrics::instance().width(r->font, r->text), r->rect.width() + 0.5) << r->text;
            EXPECT_GE(r->font.pointSize, 9 * 0.75) << "never set smaller than three quarters";
        }
        const std::string value = c.cell.display();
        switch (c.outcome) {
        case Outcome::Kept:
        case Outcome::Shrunk:
            ASSERT_EQ(runs.size(), 1u);
            EXPECT_EQ(runs[0]->text, value);
            EXPECT_FALSE(runs[0]->cut);
            if (c.outcome == Outcome::Kept) EXPECT_EQ(runs[0]->font.pointSize, 9);
            else EXPECT_LT(runs[0]->font.pointSize, 9);
            break;
        case Outcome::Wrapped:
            EXPECT_GT(runs.size(), 1u);
            EXPECT_EQ(joined, value) << "lines break between words only";
            for (const TextRun *r : runs) EXPECT_FALSE(r->cut);
            break;
        case Outcome::Cut:
            ASSERT_EQ(runs.size(), 1u);
            EXPECT_TRUE(runs[0]->cut);
            EXPECT_TRUE(runs[0]->text.ends_with("\u2026")) << runs[0]->text;
            EXPECT_TRUE(value.starts_with(runs[0]->text.substr(0, runs[0]->text.size() - 3))) << runs[0]->text;
            break;
        }
        // Whatever happened, nothing reaches into the next column.
        for (const std::string &fault : test::textFaults(pages[0]))
            EXPECT_TRUE(c.outcome == Outcome::Cut && fault.find(" is cut") != std::string::npos) << fault;
    }
}

TEST(TableReport, HeadingsWrapBetweenWordsOnly) {
    auto t = std::make_shared<ReportTable>();
    t->columns = {Column::text("TARLO Degree of Learning Difficulty", 50), Column::date("Date of arrival", 40),
                  Column::text("Supercalifragilistic", 40)};
    t->addRow({Cell::text("PMLD")});
    TableReportOptions o = options();
    o.fitToWidth = false;
    TableReport form(t, o);
    const std::vector<Page> pages = pagesOf(form.report());
    ASSERT_EQ(pages.size(), 1u);
    const std::set<std::string> words = {"TARLO", "Degree", "of", "Learning", "Difficulty", "Date", "arrival"};
    for (const TextRun &r : pages[0].texts) {
        if (!r.control.starts_with("lblHeading")) continue;
        EXPECT_LE(TextMetrics::instance().width(r.font, r.text), r.rect.width() + 0.5) << r.text;
        std::istringstream in(r.text);
        // The one word that cannot fit even set smaller breaks between its letters instead.
        for (std::string w; in >> w;)
            EXPECT_TRUE(words.contains(w) || std::string("Supercalifragilistic").find(w) != std::string::npos ||
                        w.ends_with("\u2026"))
                << w;
    }
    // Nothing runs out of its column; only the broken word may be cut short where its heading ends.
    for (const std::string &fault : test::textFaults(pages[0]))
        EXPECT_TRUE(fault.starts_with("lblHeading3 \"") && fault.find(" is cut") != std::string::npos) << fault;
}

TEST(TableReport, PagesAsPictures) {
    TableReport form(pupilTable(), options());
    const std::string dir = test::outputFolder("table-report-png");
    PictureExporter png(PictureExporter::Format::Png);
    writeWith(png, form.report(), dir + "/points.png");
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(dir + "/points1.png")));
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(dir + "/points2.png")));
}

}  // namespace
}  // namespace tarlo::reports

namespace tarlo::reports {
namespace {

// Two pupils' sheets: a block of captions and values (a title, an italic value, a place to write
// in), a red note, and a row per aspect with a place to write in and a red target.
std::shared_ptr<ReportTable> sheets() {
    auto t = std::make_shared<ReportTable>();
    t->title = "Sheets";
    t->columns = {Column::text("Aspect", 200), Column::level("Current assessment", 100),
                  Column::integer("Points", 80)};
    t->levels = {GroupLevel{.name = "Pupil", .newPage = true, .footer = false}};
    const char *names[] = {"Ann Ash", "Bob Birch"};
    for (int p = 0; p < 2; ++p) {
        t->beginGroup(names[p], std::string("Sheet for ") + names[p]);
        CellStyle title;
        title.bold = true;
        Cell italic = Cell::text(p == 0 ? "SLD" : "MLD");
        italic.style.italic = true;
        Cell empty;
        empty.style.writeIn = true;
        TableRow *header = t->openHeader();
        if (!header) throw std::logic_error("a record without its header row");
        header->fields = {{0, "Needs", {}, title}, {0, "Need 1", italic, {}}, {0, "Need 2", empty, {}},
                          {1, "Class", Cell::text("5A"), {}}};
        header->notes = {Cell::text("Targets in red are unverified").coloured(kRed)};
        Cell blank;
        blank.style.writeIn = true;
        t->addRow({Cell::text("Reading"), Cell::level(12, "P6"), Cell::integer(10 + p)});
        t->addRow({Cell::text("Writing"), blank, Cell::integer(7).coloured(kRed)});
        t->endGroup();
    }
    t->finish();
    return t;
}

TableReportOptions sheetOptions() {
    TableReportOptions o = options();
    o.heading.title = "Sheets";
    RecordPageLayout &l = o.recordPages.emplace();
    l.blockColumns = {{0, 100, 80}, {300, 60, 80}};
    l.intro = "Check each sheet.";
    return o;
}

const TextRun *runOf(const Page &p, const std::string &text) {
    for (const TextRun &r : p.texts)
        if (r.text == text) return &r;
    return nullptr;
}

// Each record on a page of its own: the pupil's heading, the introduction, the block with its
// styles and its line to write in, the note in red, the column headings, then the rows.
TEST(TableReport, RecordPagesPrintEachRecordsBlockThenItsRows) {
    TableReport form(sheets(), sheetOptions());
    const std::vector<Page> pages = pagesOf(form.report());
    ASSERT_EQ(pages.size(), 2u);
    const char *names[] = {"Ann Ash", "Bob Birch"};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(names[i]);
        const Page &p = pages[i];
        EXPECT_EQ(reports::test::textFaults(p), std::vector<std::string>{});
        const TextRun *heading = runOf(p, std::string("Sheet for ") + names[i]);
        ASSERT_NE(heading, nullptr);
        EXPECT_EQ(heading->control, "lblPRepNameClass");
        ASSERT_NE(runOf(p, "Tarlo 2011"), nullptr);
        // Top to bottom: heading, introduction, block, note, column headings, rows.
        const char *order[] = {"Check each sheet.", "Needs", "Need 1", "Need 2", "Targets in red are unverified",
                               "Current assessment", "Reading", "Writing"};
        double top = heading->rect.bottom() - 0.5;
        for (const char *text : order) {
            const TextRun *r = runOf(p, text);
            ASSERT_NE(r, nullptr) << text;
            EXPECT_GE(r->rect.top(), top) << text;
            top = r->rect.top();
        }
        EXPECT_TRUE(runOf(p, "Needs")->font.bold);
        EXPECT_TRUE(runOf(p, i == 0 ? "SLD" : "MLD")->font.italic);
        EXPECT_EQ(runOf(p, "Targets in red are unverified")->color, QColor(Qt::red));
        EXPECT_EQ(runOf(p, "7")->color, QColor(Qt::red));
        // The second column of the block stands at its own left, level with the first.
        const TextRun *cls = runOf(p, "Class");
        ASSERT_NE(cls, nullptr);
        EXPECT_NEAR(cls->rect.left() - runOf(p, "Needs")->rect.left(), 300, 0.5);
        EXPECT_NEAR(cls->rect.top(), runOf(p, "Needs")->rect.top(), 0.5);
        // Two lines to write on: the empty need and Writing's empty assessment, under their places.
        ASSERT_EQ(p.lines.size(), 2u);
        const TextRun *need2 = runOf(p, "Need 2");
        const TextRun *writing = runOf(p, "Writing");
        std::vector<double> ys;
        for (const LineItem &l : p.lines) ys.push_back(l.line.y1());
        std::sort(ys.begin(), ys.end());
        EXPECT_NEAR(ys[0], need2->rect.bottom(), 3);
        EXPECT_NEAR(ys[1], writing->rect.bottom(), 3);
    }
}

// The saves of a record report hold each record's block and notes with its rows, typed: the CSV
// read back by Python's csv module, the workbook's cells by their types.
TEST(TableReport, RecordPagesSaveTheirBlocksWithTheirRows) {
    TableReport form(sheets(), sheetOptions());
    const std::string dir = test::outputFolder("table-report-records");
    CsvExporter csv;
    writeWith(csv, form.report(), dir + "/sheets.csv");
    const std::vector<std::string> lines = csvReadByPython(dir + "/sheets.csv");
    const std::vector<std::string> first = {"Aspect|Current assessment|Points",
                                            "Sheet for Ann Ash||",
                                            "Needs||",
                                            "Need 1|SLD|",
                                            "Need 2||",
                                            "Class|5A|",
                                            "Targets in red are unverified||",
                                            "Reading|P6|10",
                                            "Writing||7",
                                            "Sheet for Bob Birch||"};
    ASSERT_GE(lines.size(), first.size());
    for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(lines[i], first[i]) << i;
    EXPECT_EQ(lines.back(), "Writing||7");

    XlsxExporter xlsx;
    writeWith(xlsx, form.report(), dir + "/sheets.xlsx");
    int status = -1;
    const std::string sheet = test::runCommand("unzip -p '" + dir + "/sheets.xlsx' xl/worksheets/sheet1.xml", &status);
    ASSERT_EQ(status, 0);
    // Row 8 is Reading: its points a number, its level a text; row 4 the italic need as text.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(sheet, m, std::regex("<c r=\"C8\"([^>]*)><v>10</v></c>"))) << sheet;
    EXPECT_EQ(m[1].str().find(" t="), std::string::npos) << "a number, not a text";
    EXPECT_TRUE(std::regex_search(sheet, std::regex("<c r=\"B8\"[^>]* t=\"inlineStr\"><is><t>P6</t>"))) << sheet;
    EXPECT_TRUE(std::regex_search(sheet, std::regex("<c r=\"B4\"[^>]* t=\"inlineStr\"><is><t>SLD</t>"))) << sheet;
}

}  // namespace
}  // namespace tarlo::reports
