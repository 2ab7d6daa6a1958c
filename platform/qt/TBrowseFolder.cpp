/*
 * Runs Qt's file dialog as a folder chooser with an added line showing the current path. Execute
 * builds the dialog, has prepare set it up from the public fields, and writes the choice back to
 * Directory; after a cancel Directory keeps its old value.
 */
#include "platform/qt/TBrowseFolder.h"

#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>

#include "core/ui/BrowseForFolder.h"

namespace tarlo::qt {

void TBrowseFolder::prepare(QFileDialog &dialog, QLabel *&status, const TBrowseFolder &settings) {
    // The status line is added to the dialog's own grid layout, which a native dialog would not
    // show.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setWindowTitle(QString::fromStdString(settings.Title));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setOption(QFileDialog::ReadOnly, !settings.AllowNewFolders);
    const QString start = QString::fromStdString(settings.Directory);
    if (!start.isEmpty() && QDir(start).exists()) {
        // Opens one level up so that the folder itself can be seen selected: for /data/reports the
        // dialog lists /data with reports chosen.
        QDir parent(start);
        parent.cdUp();
        dialog.setDirectory(parent);
        dialog.selectFile(start);
    }
    status = nullptr;
    if (!settings.ShowPathInStatusArea) return;
    status = new QLabel(&dialog);
    status->setObjectName("statusArea");
    if (auto *grid = qobject_cast<QGridLayout *>(dialog.layout()))
        grid->addWidget(status, grid->rowCount(), 0, 1, grid->columnCount());
    const auto show = [status](const QString &path) {
        status->setText(QString::fromStdString(ui::shortenPathForStatus(QDir::cleanPath(path).toStdString())));
    };
    QObject::connect(&dialog, &QFileDialog::currentChanged, status, show);
    QObject::connect(&dialog, &QFileDialog::directoryEntered, status, show);
    // The signals were connected after the starting folder was selected, so the first path is
    // shown by hand.
    show(start.isEmpty() || !QDir(start).exists() ? dialog.directory().absolutePath() : start);
}

bool TBrowseFolder::Execute(QWidget *owner) {
    QFileDialog dialog(owner);
    QLabel *status = nullptr;
    prepare(dialog, status, *this);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    Directory = QDir::cleanPath(dialog.selectedFiles().front()).toStdString();
    return true;
}

}  // namespace tarlo::qt
