/*
 * One dialog serves both import and export of guest data, and the mode of the ImpExpGuestData it
 * refers to decides which controls show. Browsing or selecting a file calls the logic first and
 * then sync(), which copies the logic's whole state back to the widgets. Typing a folder goes to
 * the logic without sync(). The constructor ends with a sync(), so the logic must be ready before
 * the dialog is made and must outlive it.
 */
#include "backup/TfmImpExpGuestData.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

#include "backup/FolderFileList.h"
#include "platform/qt/QtText.h"

namespace tarlo::backup {

TfmImpExpGuestData::TfmImpExpGuestData(ImpExpGuestData &logic, QWidget *parent) : QDialog(parent), logic_(logic) {
    setObjectName(QStringLiteral("TfmImpExpGuestData"));
    setWindowTitle(qt::toQString(logic.caption()));
    setProperty("helpContext", logic.helpContext());
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    const bool importing = logic.mode() == GuestDataMode::Import;

    auto *label = new QLabel(qt::toQString(logic.folderLabel()), this);
    edCopyDir_ = new QLineEdit(this);
    edCopyDir_->setObjectName(QStringLiteral("edCopyDir"));
    edCopyDir_->setReadOnly(importing);
    auto *browse = new QPushButton(tr("Browse"), this);
    browse->setObjectName(QStringLiteral("btBrowse"));

    listBox_ = new QGroupBox(tr("Available guest export data files"), this);
    files_ = new FolderFileList(this);
    list_ = new QListView(listBox_);
    list_->setObjectName(QStringLiteral("FileListBox1"));
    list_->setModel(files_);
    (new QVBoxLayout(listBox_))->addWidget(list_);

    selectedBox_ = new QGroupBox(tr("Selected guest data file"), this);
    auto *form = new QFormLayout(selectedBox_);
    lblDirectory_ = new QLabel(selectedBox_);
    lblFileName_ = new QLabel(selectedBox_);
    lblDate_ = new QLabel(selectedBox_);
    form->addRow(tr("Directory:"), lblDirectory_);
    form->addRow(tr("File Name: "), lblFileName_);
    form->addRow(tr("Date: "), lblDate_);

    bbOK_ = new QPushButton(tr("OK"), this);
    bbOK_->setObjectName(QStringLiteral("bbOK"));
    bbOK_->setDefault(true);
    auto *cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("bbCancel"));

    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(edCopyDir_, 1);
    folderRow->addWidget(browse);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bbOK_);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addLayout(folderRow);
    layout->addWidget(listBox_, 1);
    layout->addWidget(selectedBox_);
    layout->addLayout(buttons);
    listBox_->setVisible(importing);
    selectedBox_->setVisible(importing);

    // textEdited fires for typing alone, so the setText in sync() does not come back here. The box
    // is read-only on import, which leaves this to export. OK is set directly because a full
    // sync() would rewrite the text under the user's cursor.
    connect(edCopyDir_, &QLineEdit::textEdited, this, [this](const QString &text) {
        logic_.setFolderBox(text.toStdString());
        bbOK_->setEnabled(!text.isEmpty());
    });
    connect(browse, &QPushButton::clicked, this, [this] {
        logic_.btBrowseClick();
        sync();
    });
    // Connected after setModel, which gives the view a new selection model; a connection to an
    // earlier one would be lost.
    connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
        logic_.FileListBox1Click(files_->fileName(current).toStdString());
        sync();
    });
    connect(bbOK_, &QPushButton::clicked, this, &TfmImpExpGuestData::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    sync();
    if (importing)
        resize(486, 353);
    else
        setFixedSize(486, sizeHint().height());
}

void TfmImpExpGuestData::sync() {
    edCopyDir_->setText(qt::toQString(logic_.folderBox()));
    {
        // Listing a folder can move the current row. Unblocked, that would call FileListBox1Click
        // and enter sync() again from within itself.
        const QSignalBlocker block(list_->selectionModel());
        const QModelIndex root =
            files_->list(qt::toQString(logic_.listFolder()), {qt::toQString(ImpExpGuestData::listPattern())});
        if (list_->rootIndex() != root) list_->setRootIndex(root);
    }
    lblDirectory_->setText(qt::toQString(logic_.directoryLabel()));
    lblFileName_->setText(qt::toQString(logic_.fileNameLabel()));
    lblDate_->setText(qt::toQString(logic_.dateLabel()));
    bbOK_->setEnabled(logic_.okEnabled());
}

// Goes through currentChanged as a click does, so the logic and the labels follow. Selecting the
// row that is already current does nothing.
void TfmImpExpGuestData::selectFile(const QString &name) { list_->setCurrentIndex(files_->indexOf(name)); }

// When bbOKClick returns false, an export closes as rejected, while an import stays open so that
// another file can be chosen.
void TfmImpExpGuestData::accept() {
    if (logic_.bbOKClick())
        QDialog::accept();
    else if (logic_.mode() == GuestDataMode::Export)
        QDialog::reject();
}

}  // namespace tarlo::backup
