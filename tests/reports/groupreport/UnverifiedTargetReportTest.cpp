// The unverified target report over SYN's current year: title and introduction by the year and the
// support texts, the pupils of the export's filter under the column heads, and the report of an
// empty filter; the rows read from the report's table, and the PDF read back by pdftotext shows
// every one of them.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "core/modules/PupilKey.h"
#include "reports/defs/ReportsContext.h"
#include "reports/defs/TfmUnverifiedTargetReport.h"
#include "reports/document/ReportLayout.h"
#include "reports/render/PdfExporter.h"
#include "core/table/ReportTable.h"
#include "tests/analysis/SynTree.h"
#include "tests/reports/TablePdf.h"
#include "tests/support/Command.h"
#include "TarloTestPaths.h"

namespace tarlo::reports::test {

using namespace tarlo::table;
namespace {

namespace fs = std::filesystem;
using analysis::test::SynPupil;
using analysis::test::SynTree;

// Gives back the text of the finished PDF, so the checks run on what a reader of the file would
// see and not on the layout in memory. The name also serves the page image and stands between
// single quotes in the command, so it must not contain a quote itself.
std::string pdfOf(TfmUnverifiedTargetReport &form, const std::string &name) {
    const std::string dir = std::string(TARLO_BINARY_DIR) + "/test-output/reports";
    fs::create_directories(dir);
    const std::string pdf = dir + "/" + name + ".pdf";
    // An earlier run's PDF is deleted first; otherwise a write that produced nothing could still
    // pass on the old file. Nothing happens when there is none.
    fs::remove(pdf);
    ReportLayout layout(form.report(), RenderTarget::File);
    EXPECT_TRUE(layout.start());
    PdfExporter().write(layout, pdf, {form.report().title, {}});
    ::tarlo::test::runCommand("pdftoppm -png -r 60 -f 1 -l 1 '" + pdf + "' '" + dir + "/" + name + "'");
    return ::tarlo::test::pdfText(pdf);
}

// The pupils differ by surname alone. Their order matters: Bure is second, and the test finds her
// row by pupil key 2.
std::vector<SynPupil> pupils() {
    std::vector<SynPupil> out;
    for (const char *name : {"Avon", "Bure", "Cam"}) {
        SynPupil p;
        p.surname = name;
        p.forename = "Al";
        p.cls = "6B";
        out.push_back(p);
    }
    return out;
}

TEST(UnverifiedTargetReport, ListsThePupilsOfTheExportsFilterUnderItsWarning) {
    SynTree t(pupils());
    core::TableComponent &m = t.ctx.dmPupilData.taMinus0;
    if (!m.isOpen()) m.open();
    // The seek below is by pupil key, so the PUPIL_ID order has to be active first.
    m.setOrder("PUPIL_ID");
    // A failed seek ends the test here, before the edit could mark another pupil as verified.
    ASSERT_TRUE(m.seek(core::pupilKey(2)));
    m.edit();
    m.setField("TGT1_VERFD", dbf::Value::logical(true));  // Bure's targets are verified
    m.post();
    // The name order is set only after the edit; it puts Avon before Cam in the expected rows.
    m.setOrder("SCHNAMEPUP");
    m.setFilter(".not.TGT1_VERFD.and.(ON_ROLL.and.SELECTED)");

    struct Case {
        const char *line, *tech, *oper;
        const char *last;  // the introduction's last paragraph
    };
    // A help line, when there is one, closes the introduction alone and the other two texts are
    // left out. A line of blanks counts as none, and then the technical and operational texts
    // follow, parted by a single \r.
    const Case cases[] = {{"Call the TARLO help line on 0800 000 000", "Tech", "Oper",
                           "Call the TARLO help line on 0800 000 000"},
                          {"  ", "Technical support: 01234 567890", "Operational support: 01234 567891",
                           "Technical support: 01234 567890\rOperational support: 01234 567891"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tech);
        UnverifiedTargetReportRequest q = unverifiedTargetReportRequest(reportRequestSources(t.ctx), core::Year(2013));
        q.helpLine = c.line;
        q.helpTech = c.tech;
        q.helpOper = c.oper;
        TfmUnverifiedTargetReport form(q, m);
        std::vector<std::vector<std::string>> rows;
        for (const TableRow &r : form.table().rows()) {
            rows.emplace_back();
            for (const Cell &cell : r.cells) rows.back().push_back(cell.display());
        }
        EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{"Avon", "Al", "Y06", "6B"}, {"Cam", "Al", "Y06", "6B"}}))
            << "a verified pupil is not listed";
        EXPECT_EQ(form.title(), "Export warning - pupils with unverified targets for Summer 2013 found");
        const std::string intro = form.introduction();
        // "screen\r\r" has 8 characters, so 8 past its start is the first character of the last
        // paragraph.
        EXPECT_EQ(intro.substr(intro.rfind("\r\r") == std::string::npos ? 0 : intro.rfind("screen\r\r") + 8), c.last);
        // Each case gets a PDF of its own: the blank help line gives "tech" as the ending, the
        // other "line".
        const std::string text = pdfOf(form, std::string("unverified-targets-") + (c.line[0] == ' ' ? "tech" : "line"));
        EXPECT_NE(text.find("Export warning - pupils with unverified targets for Summer 2013 found"), std::string::npos)
            << text;
        EXPECT_NE(text.find("one or more unverified targets for Summer 2013."), std::string::npos);
        // The number of blanks between the heads depends on how pdftotext spaces the columns,
        // hence " +".
        EXPECT_TRUE(std::regex_search(text, std::regex("Surname +Forename +NC Year +Class")));
        EXPECT_EQ(rowsMissingFromPdf(form.table(), text), std::vector<std::string>{}) << text;
        EXPECT_EQ(text.find("Bure"), std::string::npos);
        EXPECT_EQ(text.find("Summer Summer"), std::string::npos);
        // The single \r of the introduction must come out as a line break on the page, with the
        // operational text starting the next line.
        if (c.line[0] == ' ') EXPECT_TRUE(std::regex_search(text, std::regex("01234 567890 *\n *Operational support")));
    }

    // Nobody left to list: the warning and the column heads alone.
    m.setFilter(".F.");
    // The table is still open with its three pupils, so it is the filter alone that empties this
    // report.
    TfmUnverifiedTargetReport empty(unverifiedTargetReportRequest(reportRequestSources(t.ctx), core::Year(2013)), m);
    EXPECT_TRUE(empty.table().empty());
    const std::string text = pdfOf(empty, "unverified-targets-empty");
    EXPECT_NE(text.find("Export warning - pupils with unverified targets for Summer 2013 found"), std::string::npos);
    EXPECT_NE(text.find("If you wish to review the unverified targets"), std::string::npos);
    EXPECT_TRUE(std::regex_search(text, std::regex("Surname +Forename +NC Year +Class")));
    EXPECT_EQ(text.find("Avon"), std::string::npos);
    m.clearFilter();
}

}  // namespace
}  // namespace tarlo::reports::test
