/*
 * Builds the shared OK and Cancel row and the folder dialog that uses it. The folder itself lives
 * in the logic: the box shows what folder() returns, browse() may change that, and OK hands the
 * typed text to setFolder() before ok() decides whether to close. folder, browse and ok are called
 * without a check, so they must be set; setFolder may be empty.
 */
#include "platform/qt/QtDialogParts.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/qt/QtText.h"

namespace tarlo::qt {

// Only Cancel is connected here; the caller connects OK and adds the row to its layout. The dialog
// owns the buttons from the start.
OkCancel okCancelButtons(QDialog *dialog, const QString &okText) {
    OkCancel b;
    b.ok = new QPushButton(okText, dialog);
    b.ok->setObjectName(QStringLiteral("bbOK"));
    b.ok->setDefault(true);
    b.cancel = new QPushButton(QObject::tr("Cancel"), dialog);
    b.cancel->setObjectName(QStringLiteral("bbCancel"));
    QObject::connect(b.cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    b.row = new QHBoxLayout;
    b.row->addStretch();
    b.row->addWidget(b.ok);
    b.row->addWidget(b.cancel);
    return b;
}

QtFolderDialog::QtFolderDialog(const QString &caption, int helpContext, const QString &label, const QString &editName,
                               Logic logic, QWidget *parent)
    : QDialog(parent), logic_(std::move(logic)) {
    setWindowTitle(caption);
    setProperty("helpContext", helpContext);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto *caption_ = new QLabel(label, this);
    edit_ = new QLineEdit(this);
    edit_->setObjectName(editName);
    edit_->setToolTip(tr("Type the folder, or choose it with Browse"));
    edit_->setMinimumWidth(420);
    browse_ = new QPushButton(tr("&Browse"), this);
    browse_->setObjectName(QStringLiteral("btBrowse"));
    const OkCancel buttons = okCancelButtons(this);

    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(edit_, 1);
    folderRow->addWidget(browse_);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(caption_);
    layout->addLayout(folderRow);
    layout->addSpacing(8);
    layout->addLayout(buttons.row);

    edit_->setText(qt::toQString(logic_.folder()));
    connect(browse_, &QPushButton::clicked, this, [this] {
        logic_.browse();
        edit_->setText(qt::toQString(logic_.folder()));
    });
    connect(buttons.ok, &QPushButton::clicked, this, &QtFolderDialog::accept);
    // The size hint comes from the layout, so this must follow the adding of its widgets.
    setFixedSize(sizeHint());
}

void QtFolderDialog::accept() {
    // The typed folder goes in first because ok() takes no argument; when it answers false, the
    // dialog stays open.
    if (logic_.setFolder) logic_.setFolder(edit_->text().trimmed().toStdString());
    if (logic_.ok()) QDialog::accept();
}

}  // namespace tarlo::qt
