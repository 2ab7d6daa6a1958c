// The four XML file viewers' logic over files the demo generator writes from a tree's pupils:
// loading, default sorts, title clicks, the reset button, nested grids following their master,
// the parse message of a bad file, cancel, and hostile files for every viewer.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "import/viewers/XmlFileViewer.h"
#include "tests/import/ImportTestSupport.h"
#include "tests/support/ScriptedUserInterface.h"
#include "tools/tarlo-mkdemo/ImportFiles.h"

namespace tarlo::imports {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Taken from the source tree through the TARLO_SOURCE_DIR macro, so the viewers below run on the
// mapping files in data/mappings and not on copies made for the tests.
const std::string kMappings = std::string(TARLO_SOURCE_DIR) + "/data/mappings";

// The generated files, written once for the whole program.
const std::string &importFiles() {
    // Held by a pointer that is not deleted, so the TempDir destructor does not run between tests
    // and the path stays valid until the program ends.
    static TempDir *dir = new TempDir;
    // The initialiser of a function-local static runs on the first call only, which is what makes
    // the writing happen once. It reads dir, so it has to stay below that line.
    static const bool written = [] {
        mkdemo::DemoOptions o;
        o.outDir = dir->path();
        mkdemo::writeImportFiles(o, dir->path());
        return true;
    }();
    (void)written;
    return dir->path();
}

// Tells the viewers apart by address, so the argument must be the object the accessor functions
// return. A copy of a configuration would fall through to the CTF name, which both CTF viewers
// share.
std::string goodFile(const ViewerConfig &config) {
    if (&config == &bSquaredViewer()) return "bsquared_export.xml";
    if (&config == &bareOnlineViewer()) return "bareonline_export.xml";
    return "9991234_CTF19_pupils.xml";
}

// Joins one field over the rows in display order, with a bar after each value: Smith then Jones
// gives "Smith|Jones|". Equal strings therefore mean the same values in the same order. Call it
// only after a successful load, because the view pointer is used unchecked.
std::string column(const XmlFileViewer &v, std::size_t grid, const std::string &field) {
    const RecordSetView *view = v.view(grid);
    const int f = view->set().fieldIndex(field);
    std::string out;
    for (std::size_t i = 0; i < view->rowCount(); ++i) out += view->text(i, f) + "|";
    return out;
}

// Compares neighbouring rows as strings, so "10" counts as coming before "9". Equal neighbours
// pass in both directions, and a grid of no rows or one row is sorted by definition; tests that
// need rows must check the count themselves.
bool sortedAsText(const XmlFileViewer &v, std::size_t grid, const std::string &field, bool descending) {
    const RecordSetView *view = v.view(grid);
    const int f = view->set().fieldIndex(field);
    for (std::size_t i = 1; i < view->rowCount(); ++i) {
        const auto &a = view->text(i - 1, f), &b = view->text(i, f);
        if (descending ? a < b : b < a) return false;
    }
    return true;
}

TEST(XmlFileViewer, EveryViewerLoadsItsGeneratedFileWithDefaultSorts) {
    const std::string dir = importFiles();
    struct Case {
        const ViewerConfig &config;
        std::string file;
        std::size_t pupils;
    } cases[] = {
        {ctfPupilViewer(), dir + "/9991234_CTF19_pupils.xml", 40},
        {ctfPupilViewer(), dir + "/9991234_CTF12_pupils.xml", 40},
        {ctfResultsViewer(), dir + "/9991234_CTF19_pupils.xml", 40},
        {bSquaredViewer(), dir + "/bsquared_export.xml", 40},
        {bareOnlineViewer(), dir + "/bareonline_export.xml", 40},
    };
    // A new interface and viewer for each case keep the recorded dialogs apart, so asked().at(0)
    // below is the dialog of this case.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.config.caption + " " + c.file);
        tarlo::test::ScriptedUserInterface ui;
        XmlFileViewer v(c.config, ui, kMappings);
        // The answer has to be scripted before the click, because the click itself opens the file
        // dialog.
        ui.answerFile(c.file);
        v.Button1Click();
        // Stops here on a failed load, since the views read below do not exist then. The viewer's
        // own message, if there is one, is printed as the reason.
        ASSERT_TRUE(v.loaded()) << (ui.messages().empty() ? "" : ui.lastMessage().text);
        EXPECT_EQ(ui.asked().at(0).file.title, c.config.dialogTitle);
        EXPECT_EQ(ui.asked().at(0).file.filter, "XML files|*.xml");
        EXPECT_EQ(v.fileLabel(), c.file);
        const std::size_t pupilGrid = c.config.focusGrid;
        EXPECT_EQ(v.view(pupilGrid)->rowCount(), c.pupils);
        for (std::size_t g = 0; g < v.gridCount(); ++g) {
            const ViewerGrid &spec = c.config.grids[g];
            // A grid with no default sort has no index name to expect.
            if (spec.defaultSort.empty()) continue;
            EXPECT_TRUE(sortedAsText(v, g, spec.defaultSort, spec.defaultDescending)) << spec.set;
            // The index name is the field plus a suffix for the direction: StartDate sorted
            // descending becomes "StartDate__IdxD".
            EXPECT_EQ(v.view(g)->indexName(), spec.defaultSort + (spec.defaultDescending ? "__IdxD" : "__IdxA"));
        }
        EXPECT_EQ(v.currentRow(pupilGrid), 0u);
        EXPECT_EQ(v.resetCaption(), "Remove indexing");
    }
}

TEST(XmlFileViewer, TitleClicksSortAscendingDescendingAscendingInRed) {
    tarlo::test::ScriptedUserInterface ui;
    XmlFileViewer v(bSquaredViewer(), ui, kMappings);
    ASSERT_TRUE(v.load(importFiles() + "/bsquared_export.xml"));
    const std::size_t pupils = 1, upn = 4;
    EXPECT_TRUE(v.titleRed(pupils, 0)) << "LastName is the default sort";
    EXPECT_FALSE(v.titleRed(pupils, upn));
    // The first click on a new column sorts it ascending, and later clicks flip the direction. The
    // third click shows that the cycle has two states, with no unsorted step between them.
    const TitleArrow expected[] = {TitleArrow::Ascending, TitleArrow::Descending, TitleArrow::Ascending};
    for (TitleArrow arrow : expected) {
        v.GridTitleButtonClick(pupils, upn);
        EXPECT_TRUE(v.titleRed(pupils, upn));
        // The red title moves with the sort: LastName loses it as soon as UPN is clicked.
        EXPECT_FALSE(v.titleRed(pupils, 0));
        EXPECT_EQ(v.titleArrow(pupils, upn), arrow);
        EXPECT_TRUE(sortedAsText(v, pupils, "UPN", arrow == TitleArrow::Descending));
    }
    // The schools grid and the dates grid take no title click.
    v.GridTitleButtonClick(0, 0);
    EXPECT_FALSE(v.titleRed(0, 0));
    v.GridTitleButtonClick(2, 0);
    // The column starts out ascending, so a click that toggled it would show here as Descending.
    EXPECT_EQ(v.titleArrow(2, 0), TitleArrow::Ascending) << "the dates keep their default sort";
    EXPECT_TRUE(ui.messages().empty());
}

TEST(XmlFileViewer, RemoveIndexingShowsFileOrderAndDefaultIndexingRestoresTheSorts) {
    tarlo::test::ScriptedUserInterface ui;
    XmlFileViewer v(ctfPupilViewer(), ui, kMappings);
    ASSERT_TRUE(v.load(importFiles() + "/9991234_CTF19_pupils.xml"));
    // Kept from before the first reset, so that the order after the second one can be compared
    // with it.
    const std::string sorted = column(v, 0, "Surname");
    v.btnResetSortClick();
    EXPECT_EQ(v.resetCaption(), "Default indexing");
    for (std::size_t g = 0; g < v.gridCount(); ++g) EXPECT_EQ(v.view(g)->indexName(), "") << g;
    // Relies on the generator writing pupils in an order other than by surname. If it wrote them
    // sorted, this line would fail although the reset worked.
    EXPECT_NE(column(v, 0, "Surname"), sorted) << "the file's order is not the surnames' order";
    v.btnResetSortClick();
    EXPECT_EQ(v.resetCaption(), "Remove indexing");
    EXPECT_EQ(column(v, 0, "Surname"), sorted);
    EXPECT_EQ(v.view(1)->indexName(), "StartDate__IdxD");
}

TEST(XmlFileViewer, MovingThroughThePupilsRefreshesTheirHistories) {
    tarlo::test::ScriptedUserInterface ui;
    XmlFileViewer v(ctfPupilViewer(), ui, kMappings);
    ASSERT_TRUE(v.load(importFiles() + "/9991234_CTF19_pupils.xml"));
    bool sawSen = false;
    for (std::size_t row = 0; row < v.view(0)->rowCount(); ++row) {
        // Grid 0 is the master; moving its row changes what grids 1 to 3 show. Their sorts must
        // hold after each move, not just after the load.
        v.setCurrentRow(0, row);
        EXPECT_EQ(v.view(3)->rowCount(), 2u) << "two schools for every pupil";
        EXPECT_TRUE(sortedAsText(v, 3, "EntryDate", true));
        EXPECT_TRUE(sortedAsText(v, 1, "StartDate", true));
        EXPECT_TRUE(sortedAsText(v, 2, "SENtypeRank", false));
        // With two rows the strict comparison also rejects equal dates, which sortedAsText would
        // let through.
        if (v.view(1)->rowCount() == 2) {
            sawSen = true;
            EXPECT_GT(v.view(1)->text(0, 0), v.view(1)->text(1, 0)) << "latest provision first";
        }
    }
    // Without a pupil with two provisions the check inside the loop would never run, and the test
    // would pass without testing it.
    EXPECT_TRUE(sawSen);
}

TEST(XmlFileViewer, ACtfOfTestsOnlyShowsStagesWithEmptyResults) {
    tarlo::test::ScriptedUserInterface ui;
    XmlFileViewer v(ctfResultsViewer(), ui, kMappings);
    ASSERT_TRUE(v.load(importFiles() + "/9991234_CTF_tests_only.xml"));
    for (std::size_t row = 0; row < v.view(1)->rowCount(); ++row) {
        v.setCurrentRow(1, row);
        EXPECT_EQ(v.view(2)->rowCount(), 1u);
        EXPECT_EQ(v.view(3)->rowCount(), 0u);
    }
    // Loads into the same viewer, so the rows of the tests-only file must give way to those of the
    // new one.
    ASSERT_TRUE(v.load(importFiles() + "/9991234_CTF19_pupils.xml"));
    EXPECT_EQ(v.view(3)->rowCount(), 4u) << "the teacher assessments only";
    EXPECT_EQ(column(v, 0, "CTFversion"), "19.0|");
}

TEST(XmlFileViewer, ABadFileLeavesTheGridsEmptyWithTheMembersText) {
    const std::string dir = importFiles();
    for (const ViewerConfig *config : allViewers()) {
        SCOPED_TRACE(config->caption);
        tarlo::test::ScriptedUserInterface ui;
        XmlFileViewer v(*config, ui, kMappings);
        // A good file comes first, so that the missing views afterwards show that a failed load
        // drops the earlier data.
        ASSERT_TRUE(v.load(dir + "/" + goodFile(*config)));
        EXPECT_FALSE(v.load(dir + "/hostile_truncated.xml"));
        EXPECT_FALSE(v.loaded());
        for (std::size_t g = 0; g < v.gridCount(); ++g) EXPECT_EQ(v.view(g), nullptr);
        const ui::Message &m = ui.lastMessage();
        EXPECT_EQ(m.kind, ui::MessageKind::Error);
        EXPECT_EQ(m.helpContext, config->helpContext);
        // The message is checked in three parts: this fixed opening with the path, the reader's
        // position in the middle, and the viewer's advice at the end.
        EXPECT_TRUE(m.text.starts_with("Unable to parse file '" + dir + "/hostile_truncated.xml" +
                                       config->parseSeparator + "aborted.\r\r"))
            << m.text;
        EXPECT_NE(m.text.find("(line "), std::string::npos) << m.text;
        EXPECT_TRUE(m.text.ends_with("\r\r" + config->parseAdvice)) << m.text;
    }
    // The loop compares each message with the configuration it was built from, so a wrong text
    // there would go unnoticed. This pins one of them to literal words.
    EXPECT_TRUE(ctfPupilViewer().parseAdvice.ends_with("attempting to view pupil data again"));
}

TEST(XmlFileViewer, HostileFilesAreRefusedWithinASecondByEveryViewer) {
    const std::string dir = importFiles();
    for (const char *file : {"hostile_truncated.xml", "hostile_entity_bomb.xml", "hostile_binary.csv",
                             "hostile_utf16_no_bom.csv", "hostile_sparse.csv", "hostile_corrupt.xlsx"})
        for (const ViewerConfig *config : allViewers()) {
            SCOPED_TRACE(std::string(file) + " in " + config->caption);
            tarlo::test::ScriptedUserInterface ui;
            XmlFileViewer v(*config, ui, kMappings);
            const auto start = std::chrono::steady_clock::now();
            EXPECT_FALSE(v.load(dir + "/" + file));
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
            // One message exactly, and an ASSERT because lastMessage() is read next.
            ASSERT_EQ(ui.messages().size(), 1u);
            EXPECT_TRUE(ui.lastMessage().text.starts_with("Unable to parse file '")) << ui.lastMessage().text;
        }
}

TEST(XmlFileViewer, CancelWhileReadingLeavesEmptyGridsAndNothingInTheWorkingFolder) {
    TempDir temp, source;
    std::string big = "<?xml version=\"1.0\"?><CTfile><CTFpupilData>";
    for (int i = 0; i < 100000; ++i)
        big += "<Pupil><UPN>A" + std::to_string(i) + "</UPN><Surname>Smith</Surname><Gender>F</Gender></Pupil>";
    big += "</CTFpupilData></CTfile>";
    test::writeFile(source.file("big.xml"), big);
    tarlo::test::ScriptedUserInterface ui;
    XmlFileViewer v(ctfPupilViewer(), ui, kMappings);
    int asked = 0;
    // The callback answers false three times and true from the fourth call on, so the load is
    // stopped after it has begun.
    EXPECT_FALSE(v.load(source.file("big.xml"), [&asked] { return ++asked > 3; }));
    // Shows that the load did poll that often, and so that the false result can come from the
    // cancel.
    EXPECT_GT(asked, 3);
    EXPECT_FALSE(v.loaded());
    EXPECT_EQ(v.fileLabel(), "Please select a file.");
    EXPECT_TRUE(ui.messages().empty()) << "a cancel says nothing";
    EXPECT_TRUE(fs::is_empty(temp.path()));
    // Without a cancel the same file loads whole.
    EXPECT_TRUE(v.load(source.file("big.xml")));
    EXPECT_EQ(v.view(0)->rowCount(), 100000u);
}

TEST(XmlFileViewer, ACancelledDialogLeavesTheLabelAndEmptyGrids) {
    tarlo::test::ScriptedUserInterface ui;
    XmlFileViewer v(bareOnlineViewer(), ui, kMappings);
    ASSERT_TRUE(v.load(importFiles() + "/bareonline_export.xml"));
    // An empty optional stands for a dialog closed without a choice. The file loaded above must be
    // gone afterwards, not kept.
    ui.answerFile(std::nullopt);
    v.Button1Click();
    EXPECT_FALSE(v.loaded());
    EXPECT_EQ(v.fileLabel(), "Please select a file.");
    EXPECT_TRUE(ui.messages().empty());
}

}  // namespace
}  // namespace tarlo::imports
