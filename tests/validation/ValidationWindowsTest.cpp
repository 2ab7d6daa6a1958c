// The validation windows offscreen: controls as the logic sets them, and pictures under the build
// folder (test-output/validation) to be looked at.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <filesystem>

#include "tests/support/QtTestKit.h"
#include "tests/validation/ValidationFixture.h"
#include <QCheckBox>
#include <QPlainTextEdit>

#include "validation/TfmErrorList.h"
#include "validation/TfmMatchUpnConfirmationDlg.h"
#include "TarloTestPaths.h"

namespace tarlo::validation::test {
namespace {

using tarlo::test::offscreenApp;

void saveShot(QWidget &window, const std::string &name) { tarlo::test::saveShot(window, "validation", name); }

// Runs the real Qt view in place of the scripted one. Showing the list modally holds up the test
// body, so the checks and the closing click are queued beforehand and run from inside the window's
// event loop.
TEST(TfmErrorList, BothLayoutsAndTheButtonThatCloses) {
    offscreenApp();
    struct Case {
        bool blocking;
        const char *shot;
        // Looked up as a Qt object name, so it must match the name the form gives its button.
        QString button;  // pressed while the list is up
        ui::Button answer;
    };
    const Case cases[] = {
        {true, "error-list-blocking", "bbClose", ui::Button::Cancel},
        {false, "error-list-warning", "bbOK", ui::Button::Ok},
        {false, "", "bbCancel", ui::Button::Cancel},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shot);
        // A fresh tree for each case keeps the mode, lines and view of one case out of the next.
        ValidationTree tree;
        tree.list.ErrorListMode = "ExportLea";
        tree.list.ErrorListBlocking = c.blocking;
        tree.list.lines = c.blocking
                              ? std::vector<std::string>{"ERROR - Records with no surname found",
                                                         "ERROR - Records with invalid gender data found",
                                                         "INFO - Records found with incomplete assessments for 2011",
                                                         "WARNING - Records found with automatic targets that have not "
                                                         "been verified and will not be exported, targets for 2011"}
                              : std::vector<std::string>{"INFO - Records found with incomplete assessments for 2011",
                                                         "INFO - Records found with incomplete assessments for 2010"};
        QtErrorListView view(tree.list, nullptr);
        tree.list.setView(&view);
        TfmErrorList &form = view.form();
        // Set at the end of the queued checks and tested after showModal, so the case fails if
        // they never ran.
        bool checked = false;
        QTimer::singleShot(0, [&] {
            EXPECT_EQ(form.windowTitle().toStdString(),
                      c.blocking ? "TARLO data export aborted" : "TARLO data export warning");
            EXPECT_EQ(form.bbClose()->isVisible(), c.blocking);
            EXPECT_EQ(form.bbOK()->isVisible(), !c.blocking);
            EXPECT_EQ(form.bbCancel()->isVisible(), !c.blocking);
            EXPECT_EQ(form.lblIntroText3()->isVisible(), !c.blocking);
            EXPECT_EQ(form.listBox()->count(), static_cast<int>(tree.list.lines.size()));
            EXPECT_EQ(form.listBox()->currentRow(), 0);
            // Lower bounds only: a form that grew to fit its text still passes.
            EXPECT_GE(form.height(), c.blocking ? 356 : 388);
            EXPECT_GE(form.listBox()->y(), form.lblIntroText2()->geometry().bottom());
            // Every line reads whole: one longer than the list wraps instead of being cut.
            QListWidget *list = form.listBox();
            // The first row stands for the height of a single line, so the first text of a case
            // has to be short enough not to wrap.
            const int lineHeight = list->visualItemRect(list->item(0)).height();
            for (int i = 0; i < list->count(); ++i) {
                const QRect r = list->visualItemRect(list->item(i));
                EXPECT_LE(r.right(), list->viewport()->width()) << list->item(i)->text().toStdString();
                // The width of the text on one line. Where it exceeds the viewport, the row must
                // be taller than a single line, which shows that the text wrapped.
                const int needed = list->fontMetrics().horizontalAdvance(list->item(i)->text());
                if (needed > list->viewport()->width()) EXPECT_GT(r.height(), lineHeight) << "wrapped";
            }
            // The third case has an empty name and takes no picture, as its layout is the one the
            // second case already saved.
            if (*c.shot) saveShot(form, c.shot);
            form.findChild<QPushButton *>(c.button)->click();
            checked = true;
        });
        // showModal is true only for Ok. The blocking list's Close and the warning's Cancel both
        // have to give false.
        EXPECT_EQ(tree.list.showModal(), c.answer == ui::Button::Ok);
        EXPECT_TRUE(checked);
    }
}

// Follows the tick box through three clicks: on, off and on again, with the OK button expected to
// follow each time.
TEST(TfmMatchUpnConfirmationDlg, OkOnlyWhileTicked) {
    offscreenApp();
    // The dialog works on this object and not on a copy: confirmed() is read from it below, after
    // a click in the window. Both flags are true here, and the intro text must then hold both
    // sections.
    MatchUpnConfirmation logic = matchConfirmationTexts("B Squared", "B Squared export file", true, true);
    TfmMatchUpnConfirmationDlg dlg(logic);
    // Shown without a modal loop, so the test can go on clicking and read result() afterwards.
    dlg.show();
    EXPECT_EQ(dlg.windowTitle().toStdString(), "UPN matching report - possible actions required...");
    EXPECT_EQ(dlg.property("helpContext").toInt(), 4128);
    EXPECT_TRUE(dlg.meIntro()->toPlainText().contains("Section 1"));
    EXPECT_TRUE(dlg.meIntro()->toPlainText().contains("Section 2"));
    EXPECT_FALSE(dlg.bbOK()->isEnabled());
    saveShot(dlg, "match-confirmation");
    dlg.chkConfirm()->click();
    EXPECT_TRUE(dlg.bbOK()->isEnabled());
    EXPECT_TRUE(logic.confirmed());
    dlg.chkConfirm()->click();
    EXPECT_FALSE(dlg.bbOK()->isEnabled());
    // Ticked again because click() does nothing on a disabled button, and the dialog would then
    // not be accepted.
    dlg.chkConfirm()->click();
    dlg.bbOK()->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

}  // namespace
}  // namespace tarlo::validation::test
