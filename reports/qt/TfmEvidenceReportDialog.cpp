/*
 * Builds a modal choice between two radio buttons and carries the answer back through a state
 * object owned by the caller. The constructor reads its captions from that state once, so the
 * state must be filled in beforehand and must outlive the dialog. execute() runs the dialog and
 * writes the choice back only when it was accepted.
 */
#include "reports/qt/TfmEvidenceReportDialog.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tarlo::reports {

TfmEvidenceReportDialog::TfmEvidenceReportDialog(EvidenceReportDialogState &state, QWidget *parent)
    : QDialog(parent), state_(state) {
    setObjectName(QStringLiteral("TfmEvidenceReportDialog"));
    setWindowTitle(QString::fromStdString(state_.caption()));
    setProperty("helpContext", 5130);
    auto *column = new QVBoxLayout(this);
    auto *group = new QGroupBox(QString::fromLatin1(kEvidenceDialogGroup), this);
    auto *radios = new QVBoxLayout(group);
    rbEvidenceForYear_ = new QRadioButton(QString::fromStdString(state_.yearCaption()), group);
    rbEvidenceForYear_->setObjectName(QStringLiteral("rbEvidenceForYear"));
    rbAllEvidence_ = new QRadioButton(QString::fromLatin1(kAllEvidenceCaption), group);
    rbAllEvidence_->setObjectName(QStringLiteral("rbAllEvidence"));
    radios->addWidget(rbEvidenceForYear_);
    radios->addWidget(rbAllEvidence_);
    // Both buttons have the group box as parent, so Qt keeps them exclusive and this default
    // leaves the other one clear.
    rbEvidenceForYear_->setChecked(true);
    column->addWidget(group);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *bbReport = new QPushButton(QStringLiteral("Report"), this);
    bbReport->setObjectName(QStringLiteral("bbReport"));
    bbReport->setDefault(true);
    auto *bbCancel = new QPushButton(QStringLiteral("Cancel"), this);
    bbCancel->setObjectName(QStringLiteral("bbCancel"));
    buttons->addWidget(bbReport);
    buttons->addWidget(bbCancel);
    column->addLayout(buttons);
    connect(bbReport, &QPushButton::clicked, this, &QDialog::accept);
    connect(bbCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Sized last, when the layout knows its contents. Only the width has a floor: a hint of 250 by
    // 140 becomes 320 by 140.
    setFixedSize(sizeHint().expandedTo(QSize(320, 0)));
}

bool TfmEvidenceReportDialog::execute() {
    // Cancelling returns before the state is touched, so the earlier choice stands.
    if (exec() != QDialog::Accepted) return false;
    state_.evidenceForYear = rbEvidenceForYear_->isChecked();
    return true;
}

}  // namespace tarlo::reports
