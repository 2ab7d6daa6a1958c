// The viewer windows offscreen: each of the four filled from a generated file and saved as a PNG
// (build/test-output/import) to look at; a title click through the real header; a long path
// shortened in the label with the whole path as its tool tip.

#include <gtest/gtest.h>

#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

#include "import/viewers/QtXmlFileViewer.h"
#include "tests/import/ImportTestSupport.h"
#include "tests/support/ScriptedUserInterface.h"
#include "tools/tarlo-mkdemo/ImportFiles.h"

namespace tarlo::imports {
namespace {

using test::TempDir;

// Loads generated import files into real viewer windows and reads the result back from the
// widgets: row counts, header colours and sort arrows, button captions, the file label. One folder
// of files is generated before the first test and shared by them all. Each test builds its own
// windows over that folder and the mapping data of the source tree. Pictures of the windows go to
// the build tree, where a person can look at them after the run.
const std::string kMappings = std::string(TARLO_SOURCE_DIR) + "/data/mappings";

// GoogleTest makes a new fixture object for each test, so the folder hangs on a static pointer:
// filled once before the first test, deleted after the last. The tests treat its files as
// read-only; the one that needs a file elsewhere copies it out.
class QtViewerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir;
        mkdemo::DemoOptions o;
        o.outDir = dir_->path();
        mkdemo::writeImportFiles(o, dir_->path());
    }
    static void TearDownTestSuite() { delete dir_; }
    static std::string file(const std::string &name) { return dir_->file(name); }
    // mkpath creates missing parents and also succeeds when the folder is there already, so this
    // can be called for every picture.
    static std::string outDir() {
        const std::string d = std::string(TARLO_BINARY_DIR) + "/test-output/import";
        QDir().mkpath(QString::fromStdString(d));
        return d;
    }
    static TempDir *dir_;
};
TempDir *QtViewerTest::dir_ = nullptr;

TEST_F(QtViewerTest, EachViewerFilledAndSavedAsAPicture) {
    struct Case {
        const ViewerConfig &config;
        std::string file, png;
    } cases[] = {
        {ctfPupilViewer(), "9991234_CTF12_pupils.xml", "ctf-pupil-viewer.png"},
        {ctfResultsViewer(), "9991234_CTF19_pupils.xml", "ctf-results-viewer.png"},
        {bSquaredViewer(), "bsquared_export.xml", "bsquared-viewer.png"},
        {bareOnlineViewer(), "bareonline_export.xml", "bareonline-viewer.png"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.config.caption);
        tarlo::test::ScriptedUserInterface ui;
        QtXmlFileViewer window(c.config, ui, kMappings);
        window.show();
        ASSERT_TRUE(window.loadFile(file(c.file)));
        // The focus grid is the one checked, since its place among a window's grids differs from
        // viewer to viewer. The 40 rows come from the generator's default options, so a change
        // there must be followed here.
        QTableView *pupils = window.grid(static_cast<std::size_t>(c.config.focusGrid));
        EXPECT_EQ(pupils->model()->rowCount(), 40);
        EXPECT_EQ(window.windowTitle().toStdString(), c.config.caption);
        EXPECT_EQ(window.resetButton()->text().toStdString(), "Remove indexing");
        EXPECT_EQ(window.loadButton()->text().toStdString(), c.config.loadButton);
        if (!c.config.fitWidthToResults) {
            EXPECT_GE(window.width(), c.config.width);
        }
        // The default sort's title is red and carries the arrow.
        const auto &spec = c.config.grids[static_cast<std::size_t>(c.config.focusGrid)];
        // Counts the columns in front of the one whose field is the default sort. The loop ends
        // only on a match, so the focus grid's default sort must name one of its own columns.
        int sorted = 0;
        while (spec.columns[static_cast<std::size_t>(sorted)].field != spec.defaultSort) ++sorted;
        EXPECT_EQ(pupils->model()->headerData(sorted, Qt::Horizontal, Qt::ForegroundRole).value<QColor>(),
                  QColor(Qt::red));
        EXPECT_TRUE(pupils->horizontalHeader()->isSortIndicatorShown());
        EXPECT_EQ(pupils->horizontalHeader()->sortIndicatorSection(), sorted);
        EXPECT_TRUE(window.grab().save(QString::fromStdString(outDir() + "/" + c.png)));
    }
}

TEST_F(QtViewerTest, TitleClicksThroughTheHeaderAndTheResetButton) {
    tarlo::test::ScriptedUserInterface ui;
    QtXmlFileViewer window(bareOnlineViewer(), ui, kMappings);
    window.show();
    ASSERT_TRUE(window.loadFile(file("bareonline_export.xml")));
    QTableView *pupils = window.grid(1);
    QHeaderView *header = pupils->horizontalHeader();
    // Qt's descending indicator is the upward arrow, which the grids show for an ascending sort.
    const Qt::SortOrder arrows[] = {Qt::DescendingOrder, Qt::AscendingOrder, Qt::DescendingOrder};
    for (Qt::SortOrder order : arrows) {
        // Emitting the signal runs the connected slots without the header's own mouse handling, so
        // the indicator read below is what the viewer set. The grid starts sorted by Surname: the
        // first click moves the sort to UPN ascending, the second turns it to descending, the
        // third back.
        emit header->sectionClicked(0);  // UPN
        EXPECT_EQ(header->sortIndicatorSection(), 0);
        EXPECT_EQ(header->sortIndicatorOrder(), order);
        EXPECT_EQ(pupils->model()->headerData(0, Qt::Horizontal, Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
        EXPECT_NE(pupils->model()->headerData(1, Qt::Horizontal, Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    }
    EXPECT_EQ(header->cursor().shape(), Qt::PointingHandCursor);
    // The button is a toggle whose caption names what the next click does: this click takes the
    // sort away and offers the default again, the next one restores it.
    window.resetButton()->click();
    EXPECT_EQ(window.resetButton()->text().toStdString(), "Default indexing");
    EXPECT_FALSE(header->isSortIndicatorShown());
    window.resetButton()->click();
    EXPECT_EQ(window.resetButton()->text().toStdString(), "Remove indexing");
    EXPECT_EQ(header->sortIndicatorSection(), 1) << "Surname again";
    // The CTF pupil grid keeps the ordinary cursor over its titles; the history grids show the hand.
    QtXmlFileViewer ctf(ctfPupilViewer(), ui, kMappings);
    // No file has been loaded into this window, so the cursors must already be set once it is
    // constructed.
    EXPECT_NE(ctf.grid(0)->horizontalHeader()->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(ctf.grid(1)->horizontalHeader()->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(QtViewerTest, ALongPathIsShortenedWithTheWholePathAsToolTip) {
    TempDir deep;
    std::string folder = deep.path();
    // Twelve levels of 28 or 29 characters each, slash included, add 338 characters to the path,
    // while each single name stays far below the usual limit of 255.
    for (int i = 0; i < 12; ++i) folder += "/a-rather-long-folder-name-" + std::to_string(i);
    QDir().mkpath(QString::fromStdString(folder));
    const std::string path = folder + "/bareonline_export.xml";
    ASSERT_TRUE(QFile::copy(QString::fromStdString(file("bareonline_export.xml")), QString::fromStdString(path)));
    tarlo::test::ScriptedUserInterface ui;
    QtXmlFileViewer window(bareOnlineViewer(), ui, kMappings);
    window.show();
    ASSERT_TRUE(window.loadFile(path));
    // The label may drop folders from the path, with ".../" marking the gap, but must keep the
    // file name whole at the end.
    const std::string shown = window.fileLabel()->text().toStdString();
    EXPECT_NE(shown.find(".../"), std::string::npos) << shown;
    EXPECT_TRUE(shown.ends_with("/bareonline_export.xml")) << shown;
    EXPECT_LT(shown.size(), path.size());
    EXPECT_EQ(window.fileLabel()->toolTip().toStdString(), path);

    // A bad file: the grids stay empty and the label names the file.
    EXPECT_FALSE(window.loadFile(file("hostile_truncated.xml")));
    EXPECT_EQ(window.grid(1)->model()->rowCount(), 0);
    EXPECT_TRUE(window.grab().save(QString::fromStdString(outDir() + "/bareonline-viewer-long-path.png")));
}

}  // namespace
}  // namespace tarlo::imports
