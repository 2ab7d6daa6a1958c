/*
 * Shows a tick box whose value lives in an options object owned by the caller, not in the dialog.
 * Each showing loads caption and tick from the referenced options and year data, and execute()
 * stores the tick again on acceptance. Both referenced objects must therefore outlive the dialog,
 * which can be shown repeatedly.
 */
#include "reports/qt/TfmPupilRep2Dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarlo::reports {

TfmPupilRep2Dialog::TfmPupilRep2Dialog(PupilRep2Options &options, const core::YearGlobals &years, QWidget *parent)
    : QDialog(parent), options_(options), years_(years) {
    setObjectName(QStringLiteral("TfmPupilRep2Dialog"));
    setWindowTitle(QStringLiteral("Data recording and checking sheet options..."));
    setProperty("helpContext", 5130);
    auto *column = new QVBoxLayout(this);
    for (const char *text : {kPupilRep2DialogText1, kPupilRep2DialogText2}) {
        auto *label = new QLabel(QString::fromUtf8(text), this);
        label->setWordWrap(true);
        column->addWidget(label);
    }
    chkShowHistoric_ = new QCheckBox(this);
    chkShowHistoric_->setObjectName(QStringLiteral("chkShowHistoric"));
    column->addWidget(chkShowHistoric_);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *bbReport = new QPushButton(QStringLiteral("Report"), this);
    bbReport->setObjectName(QStringLiteral("bbReport"));
    bbReport->setDefault(true);
    auto *bbBack = new QPushButton(QStringLiteral("Back"), this);
    bbBack->setObjectName(QStringLiteral("bbBack"));
    buttons->addWidget(bbReport);
    buttons->addWidget(bbBack);
    column->addLayout(buttons);
    connect(bbReport, &QPushButton::clicked, this, &QDialog::accept);
    connect(bbBack, &QPushButton::clicked, this, &QDialog::reject);
    setMinimumWidth(460);
}

// The caption is made here rather than in the constructor, so a kept dialog follows a change in
// the year data. Reloading the tick also discards one that was changed and then abandoned with
// Back.
void TfmPupilRep2Dialog::showEvent(QShowEvent *event) {
    chkShowHistoric_->setText(QString::fromStdString(showHistoricCaption(years_)));
    chkShowHistoric_->setChecked(options_.chkShowHistoric);
    QDialog::showEvent(event);
}

bool TfmPupilRep2Dialog::execute() {
    // exec() triggers showEvent(), so the box holds the stored option before the user sees it.
    // Back leaves that option unchanged.
    if (exec() != QDialog::Accepted) return false;
    options_.chkShowHistoric = chkShowHistoric_->isChecked();
    return true;
}

}  // namespace tarlo::reports
