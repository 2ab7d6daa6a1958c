/*
 * Builds a modal dialog that edits a ResultsGraphOptions object it holds by reference. Each click
 * on a radio button or the check box goes straight into that object, and refresh() copies its
 * state back into the widgets. The dialog keeps no copy, so Back changes only what execute()
 * returns and not the choices already made.
 */
#include "graphs/qt/TfmResultsGraphDialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "graphs/kinds/GraphOptions.h"

namespace tarlo::graphs::qt {

TfmResultsGraphDialog::TfmResultsGraphDialog(ResultsGraphOptions &options, QWidget *parent)
    : QDialog(parent), options_(options) {
    setObjectName(QStringLiteral("TfmResultsGraphDialog"));
    setWindowTitle(QStringLiteral("Set options for 'results' graphs..."));
    setProperty("helpContext", 5130);
    auto *layout = new QVBoxLayout(this);
    auto *group = new QGroupBox(QStringLiteral("Select type of graph..."), this);
    group->setObjectName(QStringLiteral("gbGraphType"));
    auto *g = new QVBoxLayout(group);
    rbFixed_ = new QRadioButton(QStringLiteral("Results plotted against fixed axes, P1(i) to A*-C"), group);
    rbFixed_->setObjectName(QStringLiteral("rbFixed"));
    rbScaled_ = new QRadioButton(QStringLiteral("Results plotted against automatically scaled axes"), group);
    rbScaled_->setObjectName(QStringLiteral("rbScaled"));
    rbComparison_ = new QRadioButton(
        QStringLiteral("Comparison against average results for pupils with the same age and main area of need"), group);
    rbComparison_->setObjectName(QStringLiteral("rbComparison"));
    for (QRadioButton *rb : {rbFixed_, rbScaled_, rbComparison_}) {
        g->addWidget(rb);
        connect(rb, &QRadioButton::clicked, this, [this] {
            // The handler runs on clicked, after Qt has moved the check mark, so the buttons
            // already show the new choice. Scaled is what remains when neither of the other two is
            // checked.
            options_.kind = rbComparison_->isChecked() ? ResultsGraphOptions::Kind::Comparison
                            : rbFixed_->isChecked()    ? ResultsGraphOptions::Kind::Fixed
                                                       : ResultsGraphOptions::Kind::Scaled;
            // A new kind can alter the caption and enabled state of the targets box. The
            // setChecked calls in refresh() do not emit clicked, so this handler is not entered
            // again.
            refresh();
        });
    }
    layout->addWidget(group);
    chkShowTargets_ = new QCheckBox(this);
    chkShowTargets_->setObjectName(QStringLiteral("chkShowTargets"));
    connect(chkShowTargets_, &QCheckBox::toggled, this, [this](bool on) { options_.showTargets = on; });
    layout->addWidget(chkShowTargets_);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    bbReport_ = new QPushButton(QStringLiteral("Report"), this);
    bbReport_->setObjectName(QStringLiteral("bbReport"));
    bbReport_->setDefault(true);
    bbBack_ = new QPushButton(QStringLiteral("Back"), this);
    bbBack_->setObjectName(QStringLiteral("bbBack"));
    buttons->addWidget(bbReport_);
    buttons->addWidget(bbBack_);
    layout->addLayout(buttons);
    connect(bbReport_, &QPushButton::clicked, this, &QDialog::accept);
    connect(bbBack_, &QPushButton::clicked, this, &QDialog::reject);
}

void TfmResultsGraphDialog::refresh() {
    rbFixed_->setChecked(options_.kind == ResultsGraphOptions::Kind::Fixed);
    rbScaled_->setChecked(options_.kind == ResultsGraphOptions::Kind::Scaled);
    rbComparison_->setChecked(options_.kind == ResultsGraphOptions::Kind::Comparison);
    chkShowTargets_->setText(QString::fromStdString(options_.showTargetsCaption()));
    chkShowTargets_->setEnabled(options_.showTargetsEnabled());
    // If this changes the box, toggled fires and writes the same value back into the options,
    // which does no harm.
    chkShowTargets_->setChecked(options_.showTargets);
    chkShowTargets_->setVisible(options_.showTargetsVisible);
}

void TfmResultsGraphDialog::showEvent(QShowEvent *event) {
    // Refreshing comes before adjustSize() because the caption and visibility of the targets box
    // decide how much room the dialog needs.
    refresh();
    adjustSize();
    QDialog::showEvent(event);
}

bool TfmResultsGraphDialog::execute() { return exec() == QDialog::Accepted; }

}  // namespace tarlo::graphs::qt
