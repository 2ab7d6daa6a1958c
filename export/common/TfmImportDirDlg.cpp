#include "export/common/TfmImportDirDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/qt/QtText.h"

namespace tarlo::exports {

TfmImportDirDlg::TfmImportDirDlg(ImportDirDlg &logic, QWidget *parent) : QDialog(parent), logic_(logic) {
    setObjectName(QStringLiteral("TfmImportDirDlg"));
    setWindowTitle(qt::toQString(logic.caption()));
    setProperty("helpContext", logic.helpTopic());
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto *label = new QLabel(tr("Import files from:"), this);
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("edImportDir"));
    edit_->setReadOnly(true);
    edit_->setStyleSheet(QStringLiteral("color: blue;"));
    edit_->setMinimumWidth(420);
    browse_ = new QPushButton(tr("&Browse"), this);
    browse_->setObjectName(QStringLiteral("btBrowse"));
    auto *ok = new QPushButton(tr("OK"), this);
    ok->setObjectName(QStringLiteral("bbOK"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("bbCancel"));

    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(edit_, 1);
    folderRow->addWidget(browse_);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addLayout(folderRow);
    layout->addSpacing(8);
    layout->addLayout(buttons);

    edit_->setText(qt::toQString(logic_.folder()));
    connect(browse_, &QPushButton::clicked, this, [this] {
        logic_.btBrowseClick();
        edit_->setText(qt::toQString(logic_.folder()));
    });
    connect(ok, &QPushButton::clicked, this, &TfmImportDirDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    setFixedSize(sizeHint());
}

void TfmImportDirDlg::accept() {
    if (logic_.bbOKClick()) QDialog::accept();
}

}  // namespace tarlo::exports
