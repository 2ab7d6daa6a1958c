#include "export/common/TfmExportDirDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/qt/QtText.h"

namespace tarlo::exports {

TfmExportDirDlg::TfmExportDirDlg(ExportDirDlg &logic, QWidget *parent) : QDialog(parent), logic_(logic) {
    setObjectName(QStringLiteral("TfmExportDirDlg"));
    setWindowTitle(qt::toQString(logic.caption()));
    setProperty("helpContext", kExportDirHelpContext);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto *label = new QLabel(tr("Export files to:"), this);
    label->setObjectName(QStringLiteral("lblDirectory"));
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("edExportDir"));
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
    connect(ok, &QPushButton::clicked, this, &TfmExportDirDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    setFixedSize(sizeHint());
}

void TfmExportDirDlg::accept() {
    if (logic_.bbOKClick()) QDialog::accept();
}

}  // namespace tarlo::exports
