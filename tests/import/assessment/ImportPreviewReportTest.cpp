// The assessment-import preview over the School demo's staging tables: each member's title, the
// legend only for the statuses present, a pupil's name and UPN once over his rows, the PIVATS 5
// columns left blank, the B Squared invalid scores shown and the valid ones blank; a long name and
// a UPN shown whole with the mark clear of them; the PDF read back by pdftotext and pictures.

#include <gtest/gtest.h>

#include <filesystem>

#include <QFontMetricsF>
#include <QImage>

#include "TarloTestPaths.h"
#include "core/base/Text.h"
#include "core/modules/TableAccess.h"
#include "reports/defs/TfmImportPreviewReport.h"
#include "reports/document/ReportLayout.h"
#include "reports/render/PdfExporter.h"
#include "reports/render/PictureExporter.h"
#include "tests/import/pupils/PupilImportFixture.h"
#include "tests/support/Command.h"
#include "tests/support/QtTestKit.h"
#include "validation/ImportPreviewCells.h"
#include "validation/ValidationContext.h"

namespace tarlo::imports::assessment::test {
namespace {

// Stages small sets of pupil records in a demo tree's import tables and checks the preview built
// from them at three depths: the title texts alone, the rows of the table, and the laid-out report
// with its exported files. Most tests begin with stage, which empties a staging table and refills
// it from Staged records, and then either read cells through rows or build the report themselves.
// Request, rules and staging table must agree: the request comes first, the rules are added from
// the lookups and the filled table, and only then is the table or report made.
struct Staged {
    std::string upn, surname, forename;
    int status = 0;
    std::map<std::string, dbf::Value> values;
};

class ImportPreviewReportTest : public ::testing::Test {
protected:
    // Returns a reference to the component inside t_, not a copy, so staging the same component
    // again changes what an earlier caller's reference shows. An empty file keeps the file name
    // the component already has; an empty rows leaves an open table with no records.
    core::TableComponent &stage(const std::string &component, const std::string &file,
                                const std::vector<Staged> &rows) {
        core::TableComponent &t = t_.ctx.dmImport.component(component);
        // The table is closed before its file name and exclusive mode change, because one
        // component serves several files: taInterimPivats is staged from InterimPivatsNew.dbf in
        // one test and InterimPivats5.dbf in another.
        t.close();
        if (!file.empty()) t.setFileName(file);
        t.setExclusive(true);
        // The staging file may not exist in the tree yet, and open needs one.
        if (!std::filesystem::exists(t.filePath())) t.createTable();
        t.open();
        // Empties the table so that row counts and positions depend on the given records alone;
        // zap is an exclusive operation in dBASE-style tables, hence setExclusive before open.
        t.zap();
        for (const Staged &s : rows) {
            t.append();
            t.setField("UPN", dbf::Value::text(s.upn));
            t.setField("SURNAME", dbf::Value::text(s.surname));
            t.setField("FORENAME", dbf::Value::text(s.forename));
            t.setField("STATUS", dbf::Value::number(s.status));
            // Written after the four fixed fields, so an entry in values with the same field name
            // would replace the fixed one. Names are passed on unchecked; a caller with fields
            // that a member may lack filters them first.
            for (const auto &[f, v] : s.values) t.setField(f, v);
            t.post();
        }
        t.setOrder("");
        return t;
    }
    // Builds the preview rows without a report or a Qt application. The staging argument must
    // already be filled by stage, since both the rules and the table read it.
    std::vector<table::TableRow> rows(const std::string &form, const std::string &mode, const std::string &variant,
                                        core::TableComponent &staging, std::vector<std::string> aspects = {}) {
        reports::ImportPreviewReportRequest r =
            validation::importPreviewRequest(validation::importPreviewParts(t_.ctx), form, mode, variant);
        // With no aspects given, the request keeps the list importPreviewRequest set. The
        // replacement comes before setImportPreviewRules so that the rules are set on the final
        // list.
        if (!aspects.empty()) r.aspectList = aspects;
        validation::setImportPreviewRules(r, t_.ctx.lookups, staging);
        return reports::importPreviewTable(r, staging)->rows();
    }
    // Cells count from zero: in the PIVATS and B Squared tests 0 is the name, 1 the UPN, 2 the
    // mark, 3 Assessed, and the aspects start at 4.
    static std::string cell(const table::TableRow &row, std::size_t i) { return row.cell(i).display(); }

    // GoogleTest makes a new fixture object for each test, so records staged by one test are not
    // carried in this object to the next.
    pupils::test::PupilImportTree t_;
};

// Needs no staged data: the title follows from form class, mode and variant alone. Only the PIVATS
// cases give a variant, and it appears in their title.
TEST_F(ImportPreviewReportTest, TitlesOfEveryMemberAndMode) {
    const struct {
        const char *form, *mode, *variant, *title;
    } cases[] = {
        {"TfmPivatsReport", "DataReport", "PIVATS 4", "PIVATS 4 data report"},
        {"TfmPivatsReport", "InvalidScores", "PIVATS 5", "PIVATS 5 data error report"},
        {"TfmBSquaredReport", "DataReport", "", "B Squared data report"},
        {"TfmBSquaredReport", "InvalidScores", "", "B Squared data error report"},
        {"TfmCTFReport", "DataReport", "", "CTF data report"},
        {"TfmExcelReport", "DataReport", "", "Excel/CSV data report"},
        {"TfmAM7Report", "DataReport", "", "AM7 data report"},
        {"TfmBareOnlineReport", "DataReport", "", "BareOnline data report"},
        {"TfmBareOnlineReport", "InvalidScores", "", "BareOnline data error report"},
    };
    for (const auto &c : cases) {
        reports::ImportPreviewReportRequest r;
        r.formClass = c.form;
        r.mode = c.mode;
        r.variant = c.variant;
        EXPECT_EQ(reports::importPreviewTexts(r).reportTitle, c.title) << c.form << c.mode;
    }
    // The nine cases cover six distinct form classes, so a newly added member fails here until the
    // count, and with it the list of cases, is looked at again.
    EXPECT_EQ(reports::importPreviewMembers().size(), 6u);
}

TEST_F(ImportPreviewReportTest, PivatsNamesOncePerPupilLegendOnlyForStatusesPresentAndPdf) {
    // READING is staged as a numeric code and shown as a level: 8 becomes P5 and 21 becomes 1c.
    const auto level = [](int code) { return dbf::Value::number(code); };
    core::TableComponent &pivats = stage(
        "taInterimPivats", "InterimPivatsNew.dbf",
        {{"A111111111111", "ADAMS", "Ann", 0, {{"ASSESSED", dbf::Value::text("05/03/2011")}, {"READING", level(8)}}},
         {"A111111111111", "ADAMS", "Ann", 0, {{"ASSESSED", dbf::Value::text("05/03/2010")}, {"READING", level(5)}}},
         {"B222222222222", "BROWN", "Bob", 2, {{"ASSESSED", dbf::Value::text("05/03/2011")}, {"READING", level(21)}}}});
    const auto out = rows("TfmPivatsReport", "DataReport", "PIVATS 4", pivats, {"READING"});
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(cell(out[0], 0), "ADAMS, Ann");
    // The second ADAMS record has the same UPN as the first and differs in date and score, so it
    // keeps its own row but leaves name and UPN blank.
    EXPECT_EQ(cell(out[1], 0), "");
    EXPECT_EQ(cell(out[1], 1), "");
    EXPECT_EQ(cell(out[2], 0), "BROWN, Bob");
    EXPECT_EQ(cell(out[2], 2), "!");
    EXPECT_EQ(cell(out[0], 4), "P5");   // READING, after Name, UPN, mark and Assessed
    EXPECT_EQ(cell(out[2], 4), "1c");

    reports::ImportPreviewReportRequest r = validation::importPreviewRequest(
        validation::importPreviewParts(t_.ctx), "TfmPivatsReport", "DataReport", "PIVATS 4");
    validation::setImportPreviewRules(r, t_.ctx.lookups, pivats);
    // Qt needs an application object before fonts are used, so this comes before the report is
    // built.
    tarlo::test::offscreenApp();
    reports::TfmImportPreviewReport report(r, pivats);
    const std::string dir = tarlo::test::testOutputFolder("assessment-import");
    {
        // Each exporter gets its own ReportPages, started afresh; the inner blocks end the first
        // before the second is made.
        reports::ReportPages pages(report.report(), reports::RenderTarget::File);
        ASSERT_TRUE(pages.start());
        reports::PdfExporter().write(pages, dir + "/pivats-preview.pdf", {report.report().title, {}});
    }
    {
        reports::ReportPages pages(report.report(), reports::RenderTarget::File);
        ASSERT_TRUE(pages.start());
        reports::PictureExporter(reports::PictureExporter::Format::Png, 96)
            .write(pages, dir + "/pivats-preview.png", {report.report().title, {}});
    }
    // Read back only after the block above has closed, when the PDF has been written.
    const std::string text = tarlo::test::pdfText(dir + "/pivats-preview.pdf");
    // Headed with the system title every report carries.
    ASSERT_FALSE(t_.ctx.years.fullSystemTitle().empty());
    // The check for an empty title above keeps this comparison from passing on two blank strings.
    EXPECT_EQ(r.fullSystemTitle, t_.ctx.years.fullSystemTitle());
    EXPECT_NE(text.find("Tarlo " + t_.ctx.years.yearText()), std::string::npos) << text.substr(0, 200);
    for (const char *expected : {"Assessment data to be imported from PIVATS 4 export file", "ADAMS, Ann", "BROWN, Bob",
                                 "not a complete match"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    // No unmatched record: no error line in the legend.
    EXPECT_EQ(text.find("cannot be imported"), std::string::npos);
}

// The widest member (the CTF's three extra columns and 26 aspects) still shows a long name and a
// whole UPN, with the mark of a part-matched pupil in its own column beside them.
TEST_F(ImportPreviewReportTest, NameAndUpnShowWholeWithTheMarkClearOfThem) {
    tarlo::test::offscreenApp();
    QImage device(10, 10, QImage::Format_RGB32);
    device.setDotsPerMeterX(3780);  // 96 per inch: a design unit is a pixel
    device.setDotsPerMeterY(3780);
    // Holds the values for all the members below, though no single staging table need have all
    // these fields. Status 2 gives the part-match mark, as for BROWN above.
    const Staged pupil{"W999123401003", "CHAPMAN", "Mohammed", 2,
                       {{"STAGE", dbf::Value::text("KS3")}, {"YEAR", dbf::Value::text("2011")},
                        {"RES_QUAL", dbf::Value::text("NF")}, {"READING", dbf::Value::number(3.5)},
                        {"WRITING", dbf::Value::number(14)}, {"SPEAKING", dbf::Value::number(22)}}};
    struct Case {
        const char *form, *component, *file, *variant;
    };
    for (const Case &c : {Case{"TfmCTFReport", "taInterimCTF", "", ""},
                          Case{"TfmPivatsReport", "taInterimPivats", "InterimPivatsNew.dbf", "PIVATS 4"},
                          Case{"TfmBSquaredReport", "taInterimBSquared", "", ""},
                          Case{"TfmBareOnlineReport", "taInterimBareOnline", "", ""}}) {
        SCOPED_TRACE(c.form);
        // The extra columns this member's staging table has.
        Staged row = pupil;
        // Staged empty first, just to open the table and learn its fields. The values it has no
        // field for are then dropped from this round's copy of the pupil, and the second stage
        // call fills the same component, so staging stays usable.
        core::TableComponent &staging = stage(c.component, c.file, {});
        std::erase_if(row.values, [&](const auto &v) {
            for (const dbf::FieldDef &f : staging.fields())
                if (core::equalsAsciiNoCase(f.name, v.first)) return false;
            return true;
        });
        stage(c.component, c.file, {row});
        reports::ImportPreviewReportRequest r =
            validation::importPreviewRequest(validation::importPreviewParts(t_.ctx), c.form, "DataReport", c.variant);
        validation::setImportPreviewRules(r, t_.ctx.lookups, staging);
        reports::TfmImportPreviewReport report(r, staging);
        const reports::Band *detail = report.report().detailIf();
        ASSERT_NE(detail, nullptr);
        // The pointers belong to the report's controls, so the map is good only while report
        // lives.
        std::map<std::string, const reports::Control *> cells;
        for (const auto &control : detail->controls()) cells[control->name()] = control.get();
        // Checked before use because operator[] on a missing name would insert a null pointer,
        // which the next line would dereference. The labels count from one: lblCell1 is the name,
        // lblCell2 the UPN and lblCell3 the mark.
        ASSERT_TRUE(cells.count("lblCell1") && cells.count("lblCell2") && cells.count("lblCell3"));
        const QFontMetricsF metrics(cells["lblCell2"]->font.toQFont(), &device);
        // The name is measured in the UPN cell's font, which stands for both cells here.
        EXPECT_GE(cells["lblCell1"]->rect.width(), metrics.horizontalAdvance("CHAPMAN, Mohammed"));
        EXPECT_GE(cells["lblCell2"]->rect.width(), metrics.horizontalAdvance(QString::fromStdString(pupil.upn)));
        EXPECT_GE(cells["lblCell3"]->rect.left(), cells["lblCell2"]->rect.right());
        // A picture to look at, made only for the widest layout; no assertion reads it.
        if (std::string(c.form) == "TfmCTFReport") {
            reports::ReportPages pages(report.report(), reports::RenderTarget::File);
            ASSERT_TRUE(pages.start());
            reports::PictureExporter(reports::PictureExporter::Format::Png, 96)
                .write(pages, tarlo::test::testOutputFolder("assessment-import") + "/ctf-preview-marks.png",
                       {report.report().title, {}});
        }
    }
}

// Here the score is staged as text, not as a number, and 7 shows as P4. Both aspects are given 7,
// so a blank is not for want of a staged value. Status 99 gives the mark X.
TEST_F(ImportPreviewReportTest, Pivats5LeavesItsMissingColumnsBlank) {
    core::TableComponent &pivats = stage("taInterimPivats", "InterimPivats5.dbf",
                                         {{"A111111111111", "ADAMS", "Ann", 99,
                                           {{"READING", dbf::Value::text("7")}, {"ATTENTION", dbf::Value::text("7")}}}});
    const auto out = rows("TfmPivatsReport", "DataReport", "PIVATS 5", pivats, {"READING", "ATTENTION"});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(cell(out[0], 2), "X");
    EXPECT_EQ(cell(out[0], 4), "P4");
    EXPECT_EQ(cell(out[0], 4 + 17), "");  // Attention
}

// Of the staged scores 0.5 and 22.5 fail, while 3 and 21.5 pass. ADAMS has one of each kind, so
// his row stays with only Reading filled; CLARK has no failing score and gets no row, which leaves
// BROWN as the second. Failing values show with two decimals, 0.5 as 0.50.
TEST_F(ImportPreviewReportTest, BSquaredInvalidScoresShowOnlyTheFailingValues) {
    core::TableComponent &bsq = stage(
        "taInterimBSquared", "",
        {{"A111111111111", "ADAMS", "Ann", 0, {{"READING", dbf::Value::number(0.5)}, {"WRITING", dbf::Value::number(21.5)}}},
         {"B222222222222", "BROWN", "Bob", 0, {{"READING", dbf::Value::number(22.5)}}},
         {"C333333333333", "CLARK", "Cy", 0, {{"READING", dbf::Value::number(3)}}}});
    const auto out = rows("TfmBSquaredReport", "InvalidScores", "", bsq, {"READING", "WRITING"});
    ASSERT_EQ(out.size(), 2u);  // CLARK's scores are all valid
    // Name, UPN, mark, Assessed, then Reading and Writing.
    EXPECT_EQ(cell(out[0], 4), "0.50");
    EXPECT_EQ(cell(out[0], 5), "");
    EXPECT_EQ(cell(out[1], 4), "22.50");
}

}  // namespace
}  // namespace tarlo::imports::assessment::test
