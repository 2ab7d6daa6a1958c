// The progress form on screen: other windows disabled while it is up, the busy cursor, nesting,
// the layout with and without a heading, and pictures of it.
#include <gtest/gtest.h>

#include <memory>

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>

#include "platform/qt/QtProgressForm.h"
#include "platform/qt/QtUserInterface.h"
#include "QtTestSupport.h"

namespace tarlo::qt {
namespace {

TEST(QtProgressForm, NestedShowLeavesTheFormUpAndOnlyTheOuterHideReEnablesWindows) {
    QtUserInterface ui;
    ui::Progress &p = ui.progress();
    QMainWindow main;
    main.show();
    QMainWindow hiddenWindow;  // not shown: left alone

    const ui::ProgressHandle outer = p.ShowProgress({.caption = "Reindexing database files",
                                                     .status = "Please wait, reindexing in progress  ...",
                                                     .barVisible = true});
    QtProgressForm &form = ui.progressForm();
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.isEnabled());
    EXPECT_FALSE(main.isEnabled());
    EXPECT_TRUE(hiddenWindow.isEnabled());
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);

    const ui::ProgressHandle inner = p.ShowProgress({.caption = "Nested", .status = "Checking"});
    EXPECT_FALSE(inner);
    p.HideProgress(inner);
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(main.isEnabled());
    EXPECT_EQ(form.statusLabel()->text(), "Checking");
    EXPECT_EQ(form.windowTitle(), "Reindexing database files");

    form.close();  // the user cannot close it while the operation runs
    EXPECT_TRUE(form.isVisible());

    p.HideProgress(outer);
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(main.isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(form.windowTitle(), "");
}

TEST(QtProgressForm, LayoutFollowsTheHeading) {
    QtUserInterface ui;
    ui::Progress &p = ui.progress();
    QtProgressForm &form = ui.progressForm();

    auto h = p.ShowProgress({.caption = "Pre-export TARLO data validation",
                             .heading = "Checking pupil records",
                             .status = "Please wait for data integrity checks...",
                             .barVisible = true});
    EXPECT_EQ(form.size(), QSize(422, 121));
    EXPECT_TRUE(form.headingLabel()->isVisible());
    EXPECT_EQ(form.statusLabel()->y(), 56);
    EXPECT_EQ(form.bar()->y(), 88);
    p.SetProgressPosition(62);
    EXPECT_EQ(form.bar()->value(), 62);
    const QString path = test::savePicture(&form, "progress-with-heading");
    EXPECT_FALSE(QImage(path).isNull());
    p.HideProgress(h);

    h = p.ShowProgress({.caption = "Reindexing database files", .status = "Please wait, reindexing in progress  ..."});
    EXPECT_EQ(form.size(), QSize(422, 85));
    EXPECT_FALSE(form.headingLabel()->isVisible());
    EXPECT_EQ(form.statusLabel()->y(), 20);
    EXPECT_EQ(form.bar()->y(), 52);
    EXPECT_FALSE(form.bar()->isVisible());
    EXPECT_EQ(form.bar()->value(), 0);
    test::savePicture(&form, "progress-without-heading");
    p.HideProgress(h);
}

TEST(QtProgressForm, WindowsClosedWhileItIsUpAreForgotten) {
    QtUserInterface ui;
    QMainWindow stays;
    stays.show();
    auto *transient = new QMainWindow;
    transient->show();
    const auto h = ui.progress().ShowProgress({.caption = "c"});
    EXPECT_FALSE(stays.isEnabled());
    EXPECT_FALSE(transient->isEnabled());
    delete transient;
    // A window made now, usually at the deleted one's address, and disabled by its own code keeps
    // its state: the form enables again only the windows it disabled that still exist.
    auto later = std::make_unique<QMainWindow>();
    later->setEnabled(false);
    ui.progress().HideProgress(h);
    EXPECT_TRUE(stays.isEnabled());
    EXPECT_FALSE(later->isEnabled());
    EXPECT_FALSE(ui.progressForm().isVisible());
}

}  // namespace
}  // namespace tarlo::qt
