/*
 * Builds the backup dialog over a Backup object it holds by reference, so that object must outlive
 * the dialog. Changes in the folder box and the evidence box go straight into the logic's fields,
 * and refresh() reads back from the logic whether OK may be pressed. OK hands the work to the
 * logic, whose answer closes the dialog as accepted, closes it as rejected or leaves it open.
 */
#include "backup/TfmBackup.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/qt/QtText.h"

namespace tarlo::backup {

TfmBackup::TfmBackup(Backup &logic, QWidget *parent) : QDialog(parent), logic_(logic) {
    setObjectName(QStringLiteral("TfmBackup"));
    setWindowTitle(qt::toQString(logic.caption()));
    setProperty("helpContext", kBackupHelpContext);
    // Runs before the widgets are made, so that whatever it sets in the logic is what they start
    // from.
    logic_.FormShow();

    auto *label = new QLabel(tr("Back up files to:"), this);
    edBackupDir_ = new QLineEdit(qt::toQString(logic.folder), this);
    edBackupDir_->setObjectName(QStringLiteral("edBackupDir"));
    btBrowse_ = new QPushButton(tr("Browse"), this);
    btBrowse_->setObjectName(QStringLiteral("btBrowse"));
    cbBackupEvidence_ = new QCheckBox(tr("Include all Evidence files in backup"), this);
    cbBackupEvidence_->setObjectName(QStringLiteral("cbBackupEvidence"));
    cbBackupEvidence_->setVisible(logic.evidenceVisible());
    bbOK_ = new QPushButton(tr("OK"), this);
    bbOK_->setObjectName(QStringLiteral("bbOK"));
    bbOK_->setDefault(true);
    auto *cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("bbCancel"));

    auto *grid = new QGridLayout(this);
    grid->addWidget(label, 0, 0, 1, 2);
    grid->addWidget(edBackupDir_, 1, 0);
    grid->addWidget(btBrowse_, 1, 1);
    grid->addWidget(cbBackupEvidence_, 2, 0, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bbOK_);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 3, 0, 1, 2);
    edBackupDir_->setMinimumWidth(340);

    // textChanged also fires for the setText after Browse, which textEdited would not, so a
    // browsed folder updates OK too.
    connect(edBackupDir_, &QLineEdit::textChanged, this, [this](const QString &text) {
        logic_.folder = text.toStdString();
        refresh();
    });
    connect(cbBackupEvidence_, &QCheckBox::toggled, this, [this](bool on) { logic_.includeEvidence = on; });
    connect(btBrowse_, &QPushButton::clicked, this, [this] {
        logic_.btBrowseClick();
        edBackupDir_->setText(qt::toQString(logic_.folder));
    });
    connect(bbOK_, &QPushButton::clicked, this, &TfmBackup::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The first text was set before the connections existed, so OK gets its starting state here.
    refresh();
    setFixedSize(sizeHint());
}

void TfmBackup::refresh() { bbOK_->setEnabled(logic_.okEnabled()); }

void TfmBackup::accept() {
    if (logic_.bbOKClick())
        QDialog::accept();
    else if (!logic_.stayOpen())
        QDialog::reject();
}

}  // namespace tarlo::backup
