/*
 * Builds one class list in two forms, a DBF table and a Report, from the same row formulas, so a
 * test sees the same pupils whether the rows come from a cursor or from memory. For the cursor
 * path a test fills and opens the table first, then passes the cursor to the report builder.
 * Separately, a folder helper gives each test an empty place for the files it writes.
 */
#include "tests/reports/ReportFixtures.h"

#include <QDir>
#include <array>
#include <cstdio>
#include <sys/wait.h>
#include "TarloTestPaths.h"

namespace tarlo::reports::test {

namespace {
// Integer division: with perClass 8, rows 0 to 7 give C1 and row 8 gives C2. perClass must not be
// zero.
std::string className(int row, int perClass) { return "C" + std::to_string(row / perClass + 1); }
}  // namespace

void classListTable(dbf::Cursor &cursor, const std::string &path, int rows, int perClass) {
    dbf::Cursor::create(path,
                        {{"CLASS", dbf::FieldType::Character, 10},
                         {"FULLNAME", dbf::FieldType::Character, 40},
                         {"NC_YEAR", dbf::FieldType::Character, 3}},
                        {{"CLASS", "CLASS", {}, false, false, false, false, true}});
    cursor.open(path, {.mode = dbf::OpenMode::Exclusive});
    for (int i = 0; i < rows; ++i) {
        cursor.append();
        cursor.setField("CLASS", dbf::Value::text(className(i, perClass)));
        cursor.setField("FULLNAME", dbf::Value::text("Pupil " + std::to_string(i + 1)));
        cursor.setField("NC_YEAR", dbf::Value::text(std::to_string(7 + i % 5)));
        cursor.post();
    }
    // The grouping on CLASS needs equal classes next to each other. As text C10 sorts before C2,
    // so from ten classes on this order differs from the in-memory rows.
    cursor.setOrder("CLASS");
}

std::unique_ptr<Report> classListReport(int rows, int perClass, dbf::Cursor *table) {
    auto r = std::make_unique<Report>();
    r->title = "Fixture class list";
    r->page.landscape = true;
    r->page.printIfEmpty = false;
    if (table) {
        // The cursor alone decides the rows here; rows and perClass go unused.
        r->setRowSource(std::make_unique<CursorRows>(*table));
    } else {
        std::vector<std::vector<std::string>> data;
        for (int i = 0; i < rows; ++i)
            data.push_back({className(i, perClass), "Pupil " + std::to_string(i + 1), std::to_string(7 + i % 5)});
        r->setRowSource(RecordRows::fromText({"CLASS", "FULLNAME", "NC_YEAR"}, data));
    }
    Band &ph = r->pageHeader("PageHeaderBand1", 30);
    ph.addText("lblTitle", {0, 0, 600, 20}, r->title).font.pointSize = 12;
    Band &ch = r->columnHeader("ColumnHeaderBand1", 18);
    ch.addText("lblNameHdg", {0, 0, 200, 16}, "Name").font.bold = true;
    ch.addText("lblNcYearHdg", {210, 0, 80, 16}, "NC Year").font.bold = true;
    ReportGroup &g = r->addGroup("GroupHeader1", "CLASS", 22, "GroupFooter1", 18);
    g.header->forceNewPage = true;
    g.header->addData("dbClass", {0, 2, 300, 16}, "CLASS").font.bold = true;
    g.footer->addText("lblGroupEnd", {0, 0, 300, 16}, "End of class");
    Band &d = r->detail("DetailBand1", 16);
    d.addData("dbName", {0, 0, 200, 16}, "FULLNAME");
    d.addData("dbNcYear", {210, 0, 80, 16}, "NC_YEAR");
    Band &pf = r->pageFooter("PageFooterBand1", 20);
    pf.addPageNumber("lblPage", {800, 2, 200, 16}, PageNumberKind::GroupPage, "Page ").alignment = HAlign::Right;
    return r;
}

std::string outputFolder(const std::string &name) {
    const QString dir = QString(TARLO_BINARY_DIR) + "/test-output/reports/" + QString::fromStdString(name);
    // Clears files of an earlier run, so a stale output cannot satisfy a test. Two tests sharing a
    // name also wipe each other's files.
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    return dir.toStdString();
}

}  // namespace tarlo::reports::test
