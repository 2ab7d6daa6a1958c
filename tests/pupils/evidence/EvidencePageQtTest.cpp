// The evidence page in the year-data frame offscreen on the School demo tree, with a picture
// (test-output/pupils/evidence/EvidencePage.png).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QStandardItemModel>
#include <QTabWidget>

#include "core/desktop/DesktopOpener.h"
#include "pupils/ShowPupilDataWindow.h"
#include "pupils/TfrmDataEntry.h"
#include "pupils/evidence/EvidencePanelGrid.h"
#include "pupils/evidence/EvidenceViews.h"
#include "pupils/evidence/TfrmEvidencePage.h"
#include "tests/pupils/DataEntryWorld.h"
#include "TarloTestPaths.h"
#include "tests/support/QtTestKit.h"
#include "pupils/PupilContext.h"
#include "pupils/evidence/EvidenceContext.h"

namespace tarlo::pupils::evidence {
namespace {

using tarlo::test::offscreenApp;

// Stands in for the desktop so that no program is started by the test. Opening a file is reported
// as done, opening a link as failed.
class NoOpener : public core::DesktopOpener {
public:
    bool openFile(const std::string &) override { return true; }
    bool openUrl(const std::string &) override { return false; }
};

TEST(TfrmEvidencePage, TheYearDataFramesEvidencePage) {
    // Qt needs its application object before any widget exists, so this comes ahead of the world
    // and the frame.
    offscreenApp();
    pupils::test::World w;
    core::AppContext &ctx = w.t.ctx;
    core::TableComponent &e = ctx.dmPupilData.taEvidence;
    // Goes back to the first row after each deletion, so the loop does not depend on where the
    // cursor lands. It ends when the table shows no more rows.
    for (e.first(); !e.isEmpty() && !e.eof(); e.first()) e.deleteRecord();
    std::filesystem::create_directories(ctx.folders.EvidenceFolder);
    std::filesystem::create_directories(ctx.folders.ThumbnailsFolder);
    QImage thumb(60, 45, QImage::Format_RGB888);
    thumb.fill(QColor(0x40, 0x90, 0x40));
    // The aspect is an index into AspectResultFields. The last row stands for evidence whose file
    // is gone: it gets a table row but neither a file nor a thumbnail.
    const struct {
        const char *file, *thumbnail, *summary;
        int aspect;
    } rows[] = {{"9001_1.jpg", "9001_1.bmp", "Trip photo", 0},
                {"9001_2.wav", "", "Class song", 2},
                {"9001_3.txt", "", "Reading log", 0},
                {"9001_4.jpg", "", "Lost picture", 7}};
    // Collects the paths written below, so that the end of the test removes exactly these and
    // nothing else in the folders.
    std::vector<std::string> made;
    for (const auto &r : rows) {
        if (std::string(r.summary) != "Lost picture") {
            const std::string path = ctx.folders.EvidenceFolder + "/" + r.file;
            // The temporary stream closes at the end of the statement, so the content is on disk
            // before the page looks for the file.
            std::ofstream(path) << "content";
            made.push_back(path);
        }
        if (*r.thumbnail) {
            const std::string path = ctx.folders.ThumbnailsFolder + "/" + r.thumbnail;
            thumb.save(QString::fromStdString(path), "BMP");
            made.push_back(path);
        }
        e.append();
        e.setField("YEAR", dbf::Value::text(std::to_string(w.year)));
        e.setField("PUPIL_ID", dbf::Value::number(w.pupil));
        e.setField("FILENAME", dbf::Value::text(r.file));
        e.setField("THUMBNAIL", dbf::Value::text(r.thumbnail));
        e.setField("SUMMARY", dbf::Value::text(r.summary));
        // Each aspect field is first set to false, so the row carries definite values and exactly
        // one true mark after the next line.
        for (const std::string &f : ctx.aspects.AspectResultFields) e.setField(f, dbf::Value::logical(false));
        e.setField(ctx.aspects.AspectResultFields[static_cast<std::size_t>(r.aspect)], dbf::Value::logical(true));
        e.post();
    }

    NoOpener opener;
    // The page made below is given the views, so they are declared ahead of the frame that will
    // own the page: locals are destroyed in reverse order, and the frame goes first.
    EvidenceViews views(evidenceParts(ctx), w.t.ui, opener, [] { return nullptr; });
    // Answers as a cancelled form, so no dialog can open and wait for input.
    views.form = [](const std::string &, const std::string &, const std::string &) { return false; };
    TfrmDataEntry frame(dataEntryData(ctx), w.t.ui, DataEntryServices{w.t.handlers(), w.t.startup->auditTrail()});
    auto page = std::make_unique<TfrmEvidencePage>(evidenceParts(ctx), w.t.ui, views);
    // The frame takes over the page with the move below, which leaves the unique pointer empty;
    // this plain pointer keeps it within reach and is valid as long as the frame keeps the page.
    TfrmEvidencePage *shown = page.get();
    // The page is handed over before the frame is initialised and prepared, so that those steps
    // already find it in place.
    frame.setEvidence(std::move(page));
    frame.initialise(w.host);
    frame.prepare(w.host.m);
    frame.showTab(3, YearPage::Evidence);
    frame.refresh();
    frame.resize(1000, 720);
    frame.show();
    // Lets the pending layout and paint events run before sizes are checked and the frame is
    // grabbed.
    QApplication::processEvents();

    EXPECT_EQ(frame.pageControl()->currentWidget()->findChild<TfrmEvidencePage *>(), shown);
    EXPECT_EQ(frame.pageControl()->tabText(1).toStdString(),
              "Multi-media evidence supporting " + std::to_string(w.year) + " assessments");
    // All four rows are shown, the one with the lost file included.
    EXPECT_EQ(shown->grid()->items().size(), 4u);
    EXPECT_EQ(shown->grid()->panelSize(), QSize(141, 145));
    // The evidence buttons follow the items' aspects.
    EXPECT_TRUE(frame.logic().evidenceButtons()[0]);
    EXPECT_TRUE(frame.logic().evidenceButtons()[7]);
    EXPECT_FALSE(frame.logic().evidenceButtons()[1]);
    // The subject tree: 34 nodes, "Other subjects" not selectable.
    QComboBox *subjects = shown->subjectCombo();
    EXPECT_EQ(subjects->count(), 34);
    auto *model = qobject_cast<QStandardItemModel *>(subjects->model());
    EXPECT_FALSE(model->item(27)->flags() & Qt::ItemIsEnabled);
    for (EvidenceAction a : {EvidenceAction::Add, EvidenceAction::Edit, EvidenceAction::Delete, EvidenceAction::Launch})
        EXPECT_TRUE(shown->action(a)->isVisible()) << static_cast<int>(a);
    // Display is the counterpart of Edit for those who may only view, so it stays hidden while the
    // page can be edited.
    EXPECT_FALSE(shown->action(EvidenceAction::Display)->isVisible());

    const std::string dir = std::string(TARLO_BINARY_DIR) + "/test-output/pupils/evidence";
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(frame.grab().save(QString::fromStdString(dir + "/EvidencePage.png")));

    // Of the four rows, marked with aspects 0, 2, 0 and 7, only the lost picture with aspect 7
    // belongs to this subject, hence one item.
    subjects->setCurrentIndex(7);  // Mathematics
    EXPECT_EQ(shown->grid()->items().size(), 1u);
    // Adding is offered only while the whole tree is chosen, so picking a subject turns it off.
    EXPECT_FALSE(shown->action(EvidenceAction::Add)->isEnabled());
    // The frame lets go first, then the rows it was showing are deleted and the files removed.
    frame.release();
    for (e.first(); !e.isEmpty() && !e.eof(); e.first()) e.deleteRecord();
    for (const std::string &path : made) std::filesystem::remove(path);
}

}  // namespace
}  // namespace tarlo::pupils::evidence
