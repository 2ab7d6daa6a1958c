/*
 * Lets the user pick one file from a folder's list. The dialog keeps no choice of its own: a
 * change of the current row is passed to the ImpFiles object, whose text is then shown in the
 * read-only edit, and that object also decides whether the dialog may close.
 */
#include "import/returns/TfmImpFiles.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

#include "backup/FolderFileList.h"
#include "platform/qt/QtDialogParts.h"
#include "platform/qt/QtText.h"

namespace tarlo::imports::returns {

TfmImpFiles::TfmImpFiles(ImpFiles &logic, QWidget *parent) : QDialog(parent), logic_(logic) {
    setObjectName(QStringLiteral("TfmImpFiles"));
    setWindowTitle(QString::fromUtf8(kImpFilesCaption));
    setProperty("helpContext", kImpFilesHelpContext);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto *label = new QLabel(tr("Filename:"), this);
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("edFileName"));
    edit_->setReadOnly(true);
    files_ = new backup::FolderFileList(this);
    list_ = new QListView(this);
    list_->setObjectName(QStringLiteral("FileListBox1"));
    list_->setModel(files_);
    // The model must be set first, because a view accepts a root index only from its own model.
    list_->setRootIndex(files_->list(qt::toQString(logic.folder()), {qt::toQString(logic.mask())}));
    const qt::OkCancel buttons = qt::okCancelButtons(this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(edit_);
    layout->addWidget(list_, 1);
    layout->addLayout(buttons.row);

    edit_->setText(qt::toQString(logic_.fileEdit()));
    // Connected after setModel, which gives the view a new selection model. Moving by keyboard or
    // mouse both arrive here.
    connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
        logic_.select(files_->fileName(current).toStdString());
        edit_->setText(qt::toQString(logic_.fileEdit()));
    });
    connect(list_, &QListView::doubleClicked, this, &TfmImpFiles::accept);
    connect(buttons.ok, &QPushButton::clicked, this, &TfmImpFiles::accept);
    resize(360, 300);
}

// Setting the current row raises the same signal as a click, so the logic and the edit follow.
void TfmImpFiles::selectFile(const QString &name) { list_->setCurrentIndex(files_->indexOf(name)); }

// The OK button and a double click both end here; a refusal leaves the dialog open.
void TfmImpFiles::accept() {
    if (logic_.bbOKClick()) QDialog::accept();
}

}  // namespace tarlo::imports::returns
