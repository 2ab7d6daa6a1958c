/*
 * Shows the backups that can be restored and passes each choice to a RestoreBackup held by
 * reference, which must outlive the dialog. The handlers follow one pattern: tell the logic what
 * was clicked, then call sync() to redraw the type, filters, folder, list and labels from the
 * logic's state. No choice is kept in the dialog itself, so a new control needs both a handler and
 * a line in sync(). Restoring does not close the dialog; it is refreshed like after any other
 * action.
 */
#include "backup/TfmRestorebackup.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "backup/FolderFileList.h"
#include "platform/qt/QtText.h"
#include "platform/qt/ReadOnlyReason.h"

namespace tarlo::backup {

TfmRestorebackup::TfmRestorebackup(RestoreBackup &logic, QWidget *parent) : QDialog(parent), logic_(logic) {
    setObjectName(QStringLiteral("TfmRestorebackup"));
    setWindowTitle(qt::toQString(RestoreBackup::caption()));
    setProperty("helpContext", kRestoreHelpContext);

    auto *typeBox = new QGroupBox(tr("Backup type"), this);
    typeBox->setObjectName(QStringLiteral("rgBackupType"));
    system_ = new QRadioButton(tr("System"), typeBox);
    manual_ = new QRadioButton(tr("Manual"), typeBox);
    auto *typeLayout = new QVBoxLayout(typeBox);
    typeLayout->addWidget(system_);
    typeLayout->addWidget(manual_);
    typeLayout->addStretch();
    auto *typeGroup = new QButtonGroup(this);
    typeGroup->addButton(system_);
    typeGroup->addButton(manual_);

    auto *filterBox = new QGroupBox(tr("Backup category filter"), this);
    filterBox->setObjectName(QStringLiteral("rgBackupFilter"));
    auto *filterLayout = new QVBoxLayout(filterBox);
    auto *filterGroup = new QButtonGroup(this);
    QFont bold = font();
    bold.setBold(true);
    // The buttons get no text here, as sync() sets it each time. The index ties three things
    // together: the place in filters_, the id the group reports on a click, and the entry in
    // filterItems(). sync() reads one item for each button, so filterItems() must not become
    // shorter while the dialog lives.
    for (std::size_t i = 0; i < logic.filterItems().size(); ++i) {
        auto *b = new QRadioButton(filterBox);
        b->setFont(bold);
        filterLayout->addWidget(b);
        filterGroup->addButton(b, static_cast<int>(i));
        filters_.push_back(b);
    }

    auto *listBox = new QGroupBox(tr("Available backup files"), this);
    files_ = new FolderFileList(this);
    list_ = new QTreeView(listBox);
    list_->setObjectName(QStringLiteral("FileListBox1"));
    list_->setModel(files_);
    list_->setRootIsDecorated(false);
    list_->setItemsExpandable(false);
    list_->setColumnWidth(0, 326);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    auto *listLayout = new QVBoxLayout(listBox);
    listLayout->addWidget(list_);

    manualLocation_ = new QGroupBox(tr("Location of backup file"), this);
    edFolder_ = new QLineEdit(manualLocation_);
    edFolder_->setObjectName(QStringLiteral("edFolder"));
    // The list below shows the backups of the folder chosen with Browse; a typed folder would not.
    qt::showReadOnly(edFolder_, tr("Choose the folder that holds the backup file with Browse"));
    auto *browse = new QPushButton(tr("&Browse"), manualLocation_);
    browse->setObjectName(QStringLiteral("btBrowse"));
    browse->setToolTip(tr("Select the backup file location"));
    auto *manualLayout = new QHBoxLayout(manualLocation_);
    manualLayout->addWidget(edFolder_);
    manualLayout->addWidget(browse);
    systemLocation_ = new QLabel(qt::toQString(kSystemBackupsHint), this);
    systemLocation_->setWordWrap(true);

    auto *selectedBox = new QGroupBox(tr("Selected backup file to restore"), this);
    auto *form = new QFormLayout;
    lblDirectory_ = new QLabel(selectedBox);
    lblFileName_ = new QLabel(selectedBox);
    lblDate_ = new QLabel(selectedBox);
    lblDescription_ = new QLabel(selectedBox);
    for (QLabel *l : {lblDirectory_, lblFileName_, lblDate_, lblDescription_}) l->setWordWrap(true);
    form->addRow(tr("Directory:"), lblDirectory_);
    form->addRow(tr("File Name: "), lblFileName_);
    form->addRow(tr("Date: "), lblDate_);
    form->addRow(tr("Description:"), lblDescription_);
    btnRestore_ = new QPushButton(tr("Restore"), selectedBox);
    btnRestore_->setObjectName(QStringLiteral("btnRestore"));
    btnRestore_->setToolTip(tr("Restore from selected backup"));
    auto *cancel = new QPushButton(tr("Cancel"), selectedBox);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnRestore_);
    buttons->addWidget(cancel);
    auto *selectedLayout = new QVBoxLayout(selectedBox);
    selectedLayout->addLayout(form);
    selectedLayout->addLayout(buttons);

    auto *left = new QVBoxLayout;
    left->addWidget(typeBox);
    left->addWidget(filterBox);
    left->addStretch();
    auto *right = new QVBoxLayout;
    right->addWidget(listBox, 1);
    right->addWidget(manualLocation_);
    // Both location widgets have a place in the layout, and sync() shows one of them at a time:
    // the folder box for manual backups, the hint for system ones.
    right->addWidget(systemLocation_);
    right->addWidget(selectedBox);
    auto *top = new QHBoxLayout(this);
    top->addLayout(left);
    top->addLayout(right, 1);
    list_->setMinimumSize(480, 200);

    // clicked comes from the user and not from setChecked, so the setChecked calls in sync()
    // cannot start this handler again.
    connect(system_, &QRadioButton::clicked, this, [this] {
        logic_.rgBackupTypeClick(false);
        sync();
    });
    connect(manual_, &QRadioButton::clicked, this, [this] {
        logic_.rgBackupTypeClick(true);
        sync();
    });
    connect(filterGroup, &QButtonGroup::idClicked, this, [this](int id) {
        logic_.rgBackupFilterClick(id);
        sync();
    });
    connect(browse, &QPushButton::clicked, this, [this] {
        logic_.btBrowseClick();
        sync();
    });
    // Must follow setModel, because the view's selection model is replaced there.
    connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
        logic_.FileListBox1SelectItem(files_->fileName(current).toStdString());
        sync();
    });
    // Shared by the button and a double click on the list. The double click is not held back by a
    // disabled button, so the logic is asked again before anything is restored.
    const auto restore = [this] {
        if (!logic_.restoreEnabled()) return;
        logic_.btnRestoreClick();
        sync();
    };
    connect(btnRestore_, &QPushButton::clicked, this, restore);
    connect(list_, &QTreeView::doubleClicked, this, restore);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    sync();
    resize(820, 520);
}

void TfmRestorebackup::sync() {
    // The checked button of an exclusive group ignores setChecked(false), so the mark moves by the
    // call that passes true. Going from System to Manual, the first line does nothing and the
    // second checks Manual, which unchecks System.
    system_->setChecked(!logic_.manual());
    manual_->setChecked(logic_.manual());
    const auto items = logic_.filterItems();
    for (std::size_t i = 0; i < filters_.size(); ++i) {
        filters_[i]->setText(qt::toQString(items[i]));
        filters_[i]->setEnabled(logic_.filterItemEnabled(static_cast<int>(i)));
        // As with the type buttons, only the call with true moves the mark. If filter() matched no
        // index, the earlier button would stay checked.
        filters_[i]->setChecked(static_cast<int>(i) == logic_.filter());
    }
    manualLocation_->setVisible(logic_.manual());
    systemLocation_->setVisible(!logic_.manual());
    edFolder_->setText(qt::toQString(logic_.folderBox()));
    // Gives the whole path when it is too long for the box.
    edFolder_->parentWidget()->setToolTip(qt::toQString(logic_.folderBox()));

    QStringList patterns;
    for (const std::string &p : logic_.listPatterns()) patterns << qt::toQString(p);
    {
        // Filling the list may change the current row, which would report a selection nobody made
        // and call sync() recursively.
        const QSignalBlocker block(list_->selectionModel());
        const QModelIndex root = files_->list(qt::toQString(logic_.listFolder()), patterns);
        if (list_->rootIndex() != root) list_->setRootIndex(root);
    }
    // An empty file name means the logic has nothing selected, for instance after a change that
    // dropped the choice. The highlight and the current row are cleared separately; if the row
    // stayed current, clicking the same file again would emit no currentChanged and the logic
    // would not hear of it.
    if (logic_.fileNameLabel().empty()) {
        const QSignalBlocker block(list_->selectionModel());
        list_->clearSelection();
        list_->setCurrentIndex(QModelIndex());
    }
    lblDirectory_->setText(qt::toQString(logic_.directoryLabel()));
    lblFileName_->setText(qt::toQString(logic_.fileNameLabel()));
    lblDate_->setText(qt::toQString(logic_.dateLabel()));
    lblDescription_->setText(qt::toQString(logic_.descriptionLabel()));
    btnRestore_->setEnabled(logic_.restoreEnabled());
}

// The name is looked up in the list as last filled by sync(), so the type, filter and folder have
// to be set first.
void TfmRestorebackup::selectFile(const QString &name) { list_->setCurrentIndex(files_->indexOf(name)); }

}  // namespace tarlo::backup
