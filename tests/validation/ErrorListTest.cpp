// The error list's captions, layouts and the report each line opens.

#include <gtest/gtest.h>

#include "core/ImportRun.h"
#include "tests/validation/ValidationFixture.h"

namespace tarlo::validation::test {
namespace {

// Walks a table of modes and shows the same list form twice for every row, first blocking and then
// not. FormShow therefore has to work out the caption, buttons, height and selection afresh from
// the fields set just before it; anything carried over from the previous pass would fail the next
// one.
TEST(ErrorList, CaptionAndDescriptionByMode) {
    // The first two fields go into the list, the other three are the texts expected back. They are
    // compared exactly, so the space at the end of "PIVATS 5 data " counts.
    struct Case {
        const char *mode, *sourceKind, *description, *blocking, *warning;
    };
    // PreInterimData has two rows because there the source kind chooses the wording: CSVData
    // speaks of a CSV file, XmlData of a Common Transfer File. ExportFull expects its warning
    // caption even with the blocking flag set, and the four assessment imports and Report expect
    // one caption for both states.
    const Case cases[] = {
        {"SimsData", "", "SIMS pupil data", "Import/refresh of pupil data from SIMS aborted",
         "Import/refresh of pupil data from SIMS warning"},
        {"CSVDataLaModule", "", "CSV file pupil data", "Import/refresh of pupil data from CSV file aborted",
         "Import/refresh of pupil data from CSV file warning"},
        {"PreInterimData", "CSVData", "CSV pupil data", "Import/refresh of pupil data from CSV file aborted",
         "Import/refresh of pupil data from CSV file warning"},
        {"PreInterimData", "XmlData", "Common Transfer File pupil data",
         "Import/refresh of pupil data from Common Transfer File aborted",
         "Import/refresh of pupil data from Common Transfer File warning"},
        {"LeaImport", "", "School data return", "School data return import aborted",
         "School data return import warning"},
        {"ExportLea", "", "TARLO LA export", "TARLO data export aborted", "TARLO data export warning"},
        {"ExportAM7", "", "TARLOAM7 XML export", "Export of data to AM7 XML file aborted",
         "Export of data to AM7 XML file warning"},
        {"ExportFull", "", "Full historic export", "TARLO data export warning", "TARLO data export warning"},
        {"ExportAnon", "", "Anonymised data export", "TARLO data export aborted", "TARLO data export warning"},
        {"TransferPupilExport", "", "TARLO pupil transfer export", "TARLO pupil transfer export aborted",
         "TARLO pupil transfer export warning"},
        {"ImportPivats", "", "PIVATS 5 data ", "Import of PIVATS 5 data aborted", "Import of PIVATS 5 data aborted"},
        {"ImportBSquared", "", "B Squared", "Import of B Squared data aborted", "Import of B Squared data aborted"},
        {"ImportBareOnline", "", "BareOnline", "Import of BAREonline data aborted",
         "Import of BAREonline data aborted"},
        {"ImportCTF", "", "CTF assessment data", "Import of assessment data from CTF aborted",
         "Import of assessment data from CTF aborted"},
        {"Report", "", "TARLO data", "Invalid TARLO data found", "Invalid TARLO data found"},
    };
    ValidationTree tree;
    core::ImportRun run;
    // The PIVATS texts are made from this name: "PIVATS 5" gives the description "PIVATS 5 data "
    // and the caption "Import of PIVATS 5 data aborted".
    run.source.PivatsVariantName = "PIVATS 5";
    tree.list.importRun = &run;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        for (const bool blocking : {true, false}) {
            tree.list.ErrorListMode = c.mode;
            tree.list.ErrorListSourceKind = c.sourceKind;
            tree.list.ErrorListBlocking = blocking;
            tree.list.lines = {"ERROR - Records with no surname found"};
            tree.list.FormShow();
            EXPECT_EQ(tree.list.ErrorListDescription(), c.description);
            EXPECT_EQ(tree.list.caption(), blocking ? c.blocking : c.warning);
            // A blocking list trades Cancel for Close, drops the third intro text and is 32 lower,
            // 356 against 388.
            EXPECT_EQ(tree.list.layout().closeVisible, blocking);
            EXPECT_EQ(tree.list.layout().cancelVisible, !blocking);
            EXPECT_EQ(tree.list.layout().introText3Visible, !blocking);
            EXPECT_EQ(tree.list.layout().clientHeight, blocking ? 356 : 388);
            EXPECT_EQ(tree.list.selectedIndex(), 0);
        }
    }
}

// The text of the chosen line decides the request: its wording gives the report name, its last
// word the year, and ERROR or INFO the word "error" or "warning" in the title. The year also picks
// the table, 2011 reading taMinus0 and 2010 taMinus1.
TEST(ErrorList, PerYearLineOpensTheGroupReportOfThatYear) {
    ValidationTree tree;
    tree.list.ErrorListMode = "ExportLea";
    tree.list.ErrorListBlocking = true;
    tree.list.reportGroup = {.filterText = "for Class 4B", .groupBySex = true};
    tree.list.lines = {"INFO - Records found with incomplete assessments for 2010",
                       "ERROR - Records found with invalid current-year targets for 2011"};
    tree.list.FormShow();
    tree.list.setSelectedIndex(1);
    tree.list.btViewSelectedClick();
    ASSERT_EQ(tree.reports.years.size(), 1u);
    const YearLineReport &r = tree.reports.years[0];
    EXPECT_EQ(r.reportName, "InvalidTargets");
    EXPECT_EQ(r.year, "2011");
    EXPECT_EQ(r.mode, "ExportLea");
    EXPECT_EQ(r.yearTable, "taMinus0");
    EXPECT_EQ(r.title, "TARLO LA export error - invalid current-year targets 2011");
    EXPECT_EQ(r.group.filterText, "for Class 4B") << "the report names and groups the list's pupils";
    EXPECT_TRUE(r.group.groupBySex);
    EXPECT_EQ(tree.reports.actions, std::vector<std::string>{"Preview"});

    tree.list.btPrintAllClick();
    ASSERT_EQ(tree.reports.years.size(), 3u);
    EXPECT_EQ(tree.reports.years[1].reportName, "IncompleteScores");
    EXPECT_EQ(tree.reports.years[1].yearTable, "taMinus1");
    EXPECT_EQ(tree.reports.years[1].title, "TARLO LA export warning - incomplete results 2010");
    EXPECT_EQ(tree.reports.actions, (std::vector<std::string>{"Preview", "Print", "Print"}));
}

TEST(ErrorList, ViewWithoutSelectionWarnsAndOpensNothing) {
    ValidationTree tree;
    tree.list.ErrorListMode = "ExportLea";
    tree.list.lines = {"ERROR - Records with no surname found"};
    tree.list.FormShow();
    tree.list.setSelectedIndex(-1);
    tree.list.btViewSelectedClick();
    EXPECT_EQ(tree.ui.lastMessage().text, "No report selected - click in list box to select");
    EXPECT_EQ(tree.ui.lastMessage().kind, ui::MessageKind::Warning);
    EXPECT_TRUE(tree.reports.actions.empty());
}

// Four lines of one import go to three kinds of report: the first to a category report, the second
// to the duplicates report, the last two to score reports.
TEST(ErrorList, OtherLinesOpenTheirReports) {
    ValidationTree tree;
    core::ImportRun run;
    // The third line of the list repeats this text, which is how the run tells the list which line
    // is the PIVATS one.
    run.source.PivatsErrorLine = "ERROR - Records with invalid PIVATS 4 scores found";
    tree.list.importRun = &run;
    tree.list.ErrorListMode = "PreInterimData";
    tree.list.ErrorListSourceKind = "CSVData";
    tree.list.ErrorListDirection = "import";
    tree.list.lines = {"ERROR - Records with invalid unique pupil number found", std::string(kDuplicateUpnLine),
                       "ERROR - Records with invalid PIVATS 4 scores found",
                       "ERROR - Records with invalid BAREonline scores found"};
    // A repeated UPN and a mismatched one share the same line text, so the kind has to reach the
    // list separately.
    tree.list.duplicateUpnKind = std::string(kDuplicateUpn);
    tree.list.reportGroup.filterText = "for validation of all pupils";
    tree.list.FormShow();
    tree.list.btPrintAllClick();
    ASSERT_EQ(tree.reports.categories.size(), 1u);
    EXPECT_EQ(tree.reports.categories[0].categoryKey, "upn");
    EXPECT_EQ(tree.reports.categories[0].title, "CSV pupil data error");
    EXPECT_EQ(tree.reports.categories[0].reportTitle, "CSV pupil data error - invalid UPNs");
    EXPECT_EQ(tree.reports.categories[0].filterText, "for validation of all pupils");
    ASSERT_EQ(tree.reports.duplicates.size(), 1u);
    EXPECT_EQ(tree.reports.duplicates[0].title, "CSV pupil data error");
    EXPECT_EQ(tree.reports.duplicates[0].kind, kDuplicateUpn);
    // Score reports arrive in line order: PIVATS at 0, BAREonline at 1.
    ASSERT_EQ(tree.reports.scores.size(), 2u);
    EXPECT_EQ(tree.reports.scores[0].formClass, "TfmPivatsReport");
    EXPECT_EQ(tree.reports.scores[1].stagingTable, "taInterimBareOnline");
}

}  // namespace
}  // namespace tarlo::validation::test
