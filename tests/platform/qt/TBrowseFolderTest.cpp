// The folder dialog with its status line, and the trash.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QTemporaryDir>

#include "core/ui/BrowseForFolder.h"
#include "platform/qt/DeleteToRecycleBin.h"
#include "platform/qt/QtUserInterface.h"
#include "platform/qt/TBrowseFolder.h"
#include "QtTestSupport.h"

namespace tarlo::qt {
namespace {

// Exercises the folder chooser through the real dialog and the trash through real files. The
// chooser tests arm their callback before the blocking call, which returns once the callback has
// ended the dialog. The trash test points HOME and XDG_DATA_HOME at a temporary folder before it
// deletes anything, so the person's own trash stays out of it and the result can be read from a
// known place; its last lines put the environment back.
TEST(TBrowseFolder, StatusLineShowsTheSelectedFolderShortened) {
    QTemporaryDir dir;
    const QString deep = dir.filePath("Documents/Backups/Tarlo/2011");
    ASSERT_TRUE(QDir().mkpath(deep));
    QtUserInterface ui;
    test::whenModal<QFileDialog>([&](QFileDialog *d) {
        auto *status = d->findChild<QLabel *>("statusArea");
        // A fatal assertion would leave the callback before the accept below, and the dialog would
        // stay open with its timer already stopped.
        EXPECT_TRUE(status);
        if (status) {
            EXPECT_EQ(status->text().toStdString(), ui::shortenPathForStatus(QDir::cleanPath(deep).toStdString()));
            // The comparison above would also hold for a path left whole; this proves that the
            // middle was really cut out.
            EXPECT_TRUE(status->text().startsWith("/.../"));
        }
        d->resize(620, 420);
        test::savePicture(d, "TBrowseFolder");
        QMetaObject::invokeMethod(d, "accept");
    });
    const std::string chosen = ui.chooseFolder({.title = "Select directory for TARLO guest data files",
                                                .folder = deep.toStdString(),
                                                .showPathInStatusArea = true});
    EXPECT_EQ(chosen, QDir::cleanPath(deep).toStdString());
}

TEST(TBrowseFolder, CancelGivesEmptyText) {
    QtUserInterface ui;
    test::whenModal<QFileDialog>([&](QFileDialog *d) { QMetaObject::invokeMethod(d, "reject"); });
    EXPECT_EQ(ui.chooseFolder({.title = "x", .folder = QDir::tempPath().toStdString(), .showPathInStatusArea = true}),
              "");
}

TEST(DeleteToRecycleBin, MovesFilesAndFoldersToTheTrashOnly) {
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME"), oldData = qgetenv("XDG_DATA_HOME");
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(".local/share").toUtf8());
    ASSERT_TRUE(QDir().mkpath(home.filePath("work/folder")));
    QFile f(home.filePath("work/report.csv"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    QFile g(home.filePath("work/folder/inner.txt"));
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.close();

    EXPECT_FALSE(platform::DeleteToRecycleBin(home.filePath("work/missing.csv").toStdString()));
    EXPECT_FALSE(platform::DeleteToRecycleBin(""));
    EXPECT_TRUE(platform::DeleteToRecycleBin(home.filePath("work/report.csv").toStdString()));
    EXPECT_TRUE(platform::DeleteToRecycleBin(home.filePath("work/folder").toStdString()));
    EXPECT_FALSE(QFile::exists(home.filePath("work/report.csv")));
    EXPECT_FALSE(QFile::exists(home.filePath("work/folder")));
    const QString trash = home.filePath(".local/share/Trash");
    // The desktop trash keeps each item under files and a matching .trashinfo under info, so both
    // halves are checked for a file and a folder.
    EXPECT_TRUE(QFile::exists(trash + "/files/report.csv"));
    EXPECT_TRUE(QFile::exists(trash + "/files/folder/inner.txt"));
    EXPECT_TRUE(QFile::exists(trash + "/info/report.csv.trashinfo"));
    EXPECT_TRUE(QFile::exists(trash + "/info/folder.trashinfo"));

    qputenv("HOME", oldHome);
    // qgetenv gives a null array for a variable that was not set, which must be unset again rather
    // than set to empty.
    if (oldData.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", oldData);
}

}  // namespace
}  // namespace tarlo::qt
