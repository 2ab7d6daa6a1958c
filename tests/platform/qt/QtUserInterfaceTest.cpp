// The Qt choices of files, folders and texts answer what the user picked in the real dialogs.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <stdexcept>
#include <QTemporaryDir>

#include "platform/qt/QtUserInterface.h"
#include "platform/qt/TfmWaitForBrowser.h"
#include "QtTestSupport.h"

namespace tarlo::qt {
namespace {

// Drives the real Qt dialogs as a user would and compares what the interface answers. A blocking
// choice is tested by arming whenModal first and making the call afterwards: the callback then
// runs inside the dialog's own event loop, fills it in and ends it, and only then does the call
// return. Each arming serves one dialog, so a second choice needs a second one. The filter
// conversion opens no window, and the wait notice does not block, so those are checked directly.
TEST(QtUserInterface, NameFiltersKeepTheDescriptionAndUseThePairsPatterns) {
    EXPECT_EQ(qtNameFilters("Adobe PDF Files (*.pdf)|*.pdf|Rich Text Format (*.rtf)|*.rtf"),
              (QStringList{"Adobe PDF Files (*.pdf)", "Rich Text Format (*.rtf)"}));
    // A description without the pattern gets it added in brackets, the place Qt reads patterns
    // from; the pairs above already carry theirs and do not get it twice.
    EXPECT_EQ(qtNameFilters("dBase format files|*.dbf"), QStringList{"dBase format files (*.dbf)"});
    // Semicolons between patterns become the spaces Qt expects, and the bar at the end adds no
    // empty filter.
    EXPECT_EQ(qtNameFilters("Workbooks|*.xls;*.xlsx|"), QStringList{"Workbooks (*.xls *.xlsx)"});
}

TEST(QtUserInterface, SaveChoiceAnswersThePathAndTheFilterChosen) {
    QTemporaryDir dir;
    QtUserInterface ui;
    test::whenModal<QFileDialog>([&](QFileDialog *d) {
        EXPECT_EQ(d->windowTitle(), "Save report");
        // filterIndex counts from 1, so the 3 passed below opens the dialog on the third pair.
        EXPECT_EQ(d->selectedNameFilter(), "Rich Text Format (*.rtf)");
        d->selectNameFilter("Adobe PDF Files (*.pdf)");
        d->selectFile(dir.filePath("TARLO notes for Ann Lee.pdf"));
        // QFileDialog::accept is protected, so the slot is invoked by name.
        QMetaObject::invokeMethod(d, "accept");
    });
    const auto answer = ui.chooseFile({.mode = ui::FileChoice::Mode::Save,
                                       .title = "Save report",
                                       .folder = dir.path().toStdString(),
                                       .filter = "Adobe PDF Files (*.pdf)|*.pdf|Enhanced Metafiles (*.emf)|*.emf|"
                                                 "Rich Text Format (*.rtf)|*.rtf",
                                       .filterIndex = 3});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->path, dir.filePath("TARLO notes for Ann Lee.pdf").toStdString());
    // The answer counts from 1 too: PDF is the first of the three pairs, although the dialog
    // opened on the third.
    EXPECT_EQ(answer->filterIndex, 1);

    test::whenModal<QFileDialog>([](QFileDialog *d) { d->reject(); });
    EXPECT_FALSE(ui.chooseFile({.title = "Open"}));
}

// The type chosen in the save dialog, with the keyboard as a person does, gives the proposed
// name its extension (not the type first shown), and swaps another type's extension typed into
// the name box; a name typed with no extension takes the chosen type's too.
TEST(QtUserInterface, TheChosenTypeGivesTheNameItsExtension) {
    QTemporaryDir dir;
    QtUserInterface ui;
    const std::string filter = "Adobe PDF Files (*.pdf)|*.pdf|Rich Text Format (*.rtf)|*.rtf|"
                               "Excel workbook (*.xlsx)|*.xlsx";
    struct Case {
        const char *what;
        QString typed;  // empty: the proposed name stays
        int downs;      // Down presses in the type box
        QString saved;
        int filterIndex;
    };
    // The type box opens on row 0 because filterIndex 1 is passed, and each Down moves one row:
    // two presses reach row 2, answered as filterIndex 3.
    const Case cases[] = {
        {"the proposed name, Excel chosen", {}, 2, "TARLO report.xlsx", 3},
        {"the proposed name, the type shown", {}, 0, "TARLO report.pdf", 1},
        {"a typed name without an extension", "Summary", 1, "Summary.rtf", 2},
        {"a typed PDF name, then Excel chosen", "Summary.pdf", 2, "Summary.xlsx", 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        test::whenModal<QFileDialog>([&](QFileDialog *d) {
            // These object names belong to Qt's own widget dialog; a native one has no such
            // children to find.
            auto *name = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            auto *types = d->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
            ASSERT_TRUE(name && types);
            if (!c.typed.isEmpty()) {
                // Selecting everything makes the typed text replace the proposed name instead of
                // joining it.
                name->selectAll();
                QTest::keyClicks(name, c.typed);
            }
            types->setFocus();
            for (int i = 0; i < c.downs; ++i) QTest::keyClick(types, Qt::Key_Down);
            name->setFocus();
            QTest::keyClick(name, Qt::Key_Return);
        });
        // The proposed name has no extension and the default is pdf, so the xlsx and rtf results
        // show that the chosen type wins over the default.
        const auto answer = ui.chooseFile({.mode = ui::FileChoice::Mode::Save,
                                           .title = "Save report",
                                           .folder = dir.path().toStdString(),
                                           .fileName = "TARLO report",
                                           .filter = filter,
                                           .filterIndex = 1,
                                           .defaultExtension = "pdf"});
        ASSERT_TRUE(answer);
        EXPECT_EQ(QFileInfo(QString::fromStdString(answer->path)).fileName(), c.saved);
        EXPECT_EQ(answer->filterIndex, c.filterIndex);
    }
}

TEST(QtUserInterface, FolderChoiceAnswersTheFolderOrEmptyWhenCancelled) {
    QTemporaryDir dir;
    // The folder has to exist, since choosing a directory accepts only one that is there.
    QDir(dir.path()).mkdir("Backups");
    QtUserInterface ui;
    test::whenModal<QFileDialog>([&](QFileDialog *d) {
        d->selectFile(dir.filePath("Backups"));
        QMetaObject::invokeMethod(d, "accept");
    });
    EXPECT_EQ(ui.chooseFolder({.title = "Select directory", .folder = dir.path().toStdString()}),
              dir.filePath("Backups").toStdString());

    test::whenModal<QFileDialog>([](QFileDialog *d) { d->reject(); });
    // A cancelled folder choice is an empty string, unlike chooseFile, whose answer itself tests
    // false.
    EXPECT_EQ(ui.chooseFolder({.title = "Select directory"}), "");
}

TEST(QtUserInterface, TextQuestionAnswersTheTextOrNothing) {
    QtUserInterface ui;
    test::whenModal<QInputDialog>([](QInputDialog *d) {
        EXPECT_EQ(d->labelText(), "Go to page >>");
        EXPECT_EQ(d->textValue(), "1");
        d->setTextValue("4");
        QMetaObject::invokeMethod(d, "accept");
    });
    EXPECT_EQ(ui.askText({.caption = "Select a page from 1 to 9", .prompt = "Go to page >>", .value = "1"}), "4");

    test::whenModal<QInputDialog>([](QInputDialog *d) { d->reject(); });
    EXPECT_FALSE(ui.askText({.caption = "c", .prompt = "p"}));
}

}  // namespace
}  // namespace tarlo::qt

namespace tarlo::qt {
namespace {

// The please-wait window: shown without blocking with the caller's caption and text, one window
// reused for every notice, hidden by the notice's end also when the slow work throws.
TEST(QtUserInterface, WaitNoticeShowsTheCallersTextAndHidesOnEveryPath) {
    QtUserInterface ui;
    {
        // The notice lives as long as this object, so the inner braces end it before the check
        // that the window is hidden.
        ui::ShownWaitNotice wait(ui, {"Maintain TARLO assessment data", "Configuring form - please wait"});
        TfmWaitForBrowser &w = ui.waitForBrowser();
        EXPECT_TRUE(w.isVisible());
        EXPECT_FALSE(w.isModal());
        EXPECT_EQ(w.windowTitle(), "Maintain TARLO assessment data");
        EXPECT_EQ(w.lblProgress()->text(), "Configuring form - please wait");
        EXPECT_GE(w.width(), 294);
        EXPECT_GE(w.height(), 72);
        EXPECT_GE(w.width(), w.lblProgress()->sizeHint().width()) << "the whole text shows";
        test::savePicture(&w, "TfmWaitForBrowser");
    }
    EXPECT_FALSE(ui.waitForBrowser().isVisible());

    // Unwinding destroys the notice before EXPECT_THROW catches the error, which is what hides the
    // window. The notice is given a caption alone, so its text is the default one.
    EXPECT_THROW(
        {
            ui::ShownWaitNotice wait(ui, ui::WaitNotice{"Visit the TARLO website..."});
            EXPECT_EQ(ui.waitForBrowser().lblProgress()->text(), "Opening your browser - please wait...");
            throw std::runtime_error("the desktop failed");
        },
        std::runtime_error);
    EXPECT_FALSE(ui.waitForBrowser().isVisible());
    ui.hideWaitNotice();  // hiding what is hidden does nothing
}

}  // namespace
}  // namespace tarlo::qt
