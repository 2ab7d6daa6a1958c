/*
 * Shows the options of a MovementReportDialog in a modal window and sends the user's changes back
 * to it. The constructor copies the logic's values into the controls and only then connects the
 * signals, so the copying itself is not reported back. Later changes go to the logic as they are
 * made, and accept() asks it whether the window may close. After a year change or a refused Report
 * the logic can name a control to focus; that name is matched against the object names given here,
 * so the two must agree.
 */
#include "reports/groupreport/TfmMovementReportDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/qt/QtText.h"

namespace tarlo::reports::groupreport {

namespace {

// The parent matters beyond ownership: Qt makes radio buttons with the same parent exclude each
// other, so the group box passed here decides which buttons form one choice.
QRadioButton *radio(QWidget *parent, const char *name, const QString &text) {
    auto *b = new QRadioButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

}  // namespace

TfmMovementReportDialog::TfmMovementReportDialog(MovementReportDialog &logic, QWidget *parent)
    : QDialog(parent), logic_(logic) {
    setObjectName(QStringLiteral("TfmMovementReportDialog"));
    setWindowTitle(tr("Set options for progress analysis report..."));
    setProperty("helpContext", kMovementReportHelpContext);

    auto *layout = new QVBoxLayout(this);
    auto *years = new QGroupBox(tr("Years for comparison"), this);
    auto *yearLayout = new QHBoxLayout(years);
    cbStartYear_ = new QComboBox(years);
    cbStartYear_->setObjectName(QStringLiteral("cbStartYear"));
    cbEndYear_ = new QComboBox(years);
    cbEndYear_->setObjectName(QStringLiteral("cbEndYear"));
    // Both lists hold the logic's years in the same order, so a row number in either is an index
    // into logic_.years(), and startIndex() and endIndex() can be set directly.
    for (QComboBox *box : {cbStartYear_, cbEndYear_}) {
        for (const analysis::YearChoice &c : logic_.years()) box->addItem(qt::toQString(c.text));
        box->setMinimumContentsLength(22);
    }
    cbStartYear_->setCurrentIndex(logic_.startIndex());
    cbEndYear_->setCurrentIndex(logic_.endIndex());
    auto *startLabel = new QLabel(tr("&Start year:"), years);
    startLabel->setBuddy(cbStartYear_);
    auto *endLabel = new QLabel(tr("&End year:"), years);
    endLabel->setBuddy(cbEndYear_);
    yearLayout->addWidget(startLabel);
    yearLayout->addWidget(cbStartYear_);
    yearLayout->addSpacing(16);
    yearLayout->addWidget(endLabel);
    yearLayout->addWidget(cbEndYear_);
    layout->addWidget(years);

    auto *plot = new QGroupBox(tr("Report type"), this);
    auto *plotLayout = new QVBoxLayout(plot);
    rbPlotByGroup_ = radio(plot, "rbPlotByGroup", tr("Analyse progress for groups of pupils for the selected subject or aspect"));
    rbPlotBySubject_ = radio(plot, "rbPlotBySubject", tr("Analyse progress by subject for selected pupils"));
    rbPlotByAspect_ = radio(plot, "rbPlotByAspect", tr("Analyse progress by aspect for selected pupils"));
    for (QRadioButton *b : {rbPlotByGroup_, rbPlotBySubject_, rbPlotByAspect_}) plotLayout->addWidget(b);
    rbPlotByGroup_->setChecked(logic_.plot() == MovementPlot::ByGroup);
    rbPlotBySubject_->setChecked(logic_.plot() == MovementPlot::BySubject);
    rbPlotByAspect_->setChecked(logic_.plot() == MovementPlot::ByAspect);
    layout->addWidget(plot);

    auto *grouping = new QGroupBox(tr("Grouping"), this);
    auto *groupLayout = new QVBoxLayout(grouping);
    chkGroupByComparisonBand_ =
        new QCheckBox(tr("Group pupils by 'comparison of progress vs expectations' outcome band"), grouping);
    chkGroupByComparisonBand_->setObjectName(QStringLiteral("chkGroupByComparisonBand"));
    rbGroupByPercentileStatus_ = radio(grouping, "rbGroupByPercentileStatus", tr("Based on change in percentile ranking"));
    rbGroupByResultStatus_ = radio(grouping, "rbGroupByResultStatus", tr("Based on actual vs expected levels"));
    auto *bands = new QButtonGroup(this);
    bands->addButton(rbGroupByPercentileStatus_);
    bands->addButton(rbGroupByResultStatus_);
    groupLayout->addWidget(chkGroupByComparisonBand_);
    for (QRadioButton *b : {rbGroupByPercentileStatus_, rbGroupByResultStatus_}) {
        auto *row = new QHBoxLayout;
        row->addSpacing(20);
        row->addWidget(b);
        groupLayout->addLayout(row);
    }
    // These values must be set before the connections below. Otherwise ticking the box would call
    // applyGroupingOptions() while the percentile button is still unset, and the logic's band
    // choice would be overwritten before it is read.
    chkGroupByComparisonBand_->setChecked(logic_.groupByComparisonBand());
    rbGroupByPercentileStatus_->setChecked(logic_.bandByPercentile());
    rbGroupByResultStatus_->setChecked(!logic_.bandByPercentile());
    rbGroupByPercentileStatus_->setEnabled(logic_.bandChoiceEnabled());
    rbGroupByResultStatus_->setEnabled(logic_.bandChoiceEnabled());
    layout->addWidget(grouping);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *report = new QPushButton(tr("&Report"), this);
    report->setObjectName(QStringLiteral("bbReport"));
    report->setDefault(true);
    auto *back = new QPushButton(tr("&Back"), this);
    back->setObjectName(QStringLiteral("bbBack"));
    buttons->addWidget(report);
    buttons->addWidget(back);
    layout->addLayout(buttons);

    connect(report, &QPushButton::clicked, this, &TfmMovementReportDialog::accept);
    connect(back, &QPushButton::clicked, this, &TfmMovementReportDialog::reject);
    // activated comes only from a user's pick, also when the same row is picked again, whereas
    // currentIndexChanged would report changes made by code too.
    connect(cbStartYear_, &QComboBox::activated, this, [this](int i) { YearComboChange(true, i); });
    connect(cbEndYear_, &QComboBox::activated, this, [this](int i) { YearComboChange(false, i); });
    connect(chkGroupByComparisonBand_, &QCheckBox::toggled, this, [this](bool on) {
        rbGroupByPercentileStatus_->setEnabled(on);
        rbGroupByResultStatus_->setEnabled(on);
        applyGroupingOptions();
    });
    connect(rbGroupByPercentileStatus_, &QRadioButton::toggled, this, [this] { applyGroupingOptions(); });
    connect(rbGroupByResultStatus_, &QRadioButton::toggled, this, [this] { applyGroupingOptions(); });
    // Reads the buttons rather than the signal's argument, since one switch toggles two of them.
    // ByGroup is the result when neither of the other two is checked.
    auto plotChanged = [this] {
        logic_.setPlot(rbPlotBySubject_->isChecked()  ? MovementPlot::BySubject
                       : rbPlotByAspect_->isChecked() ? MovementPlot::ByAspect
                                                      : MovementPlot::ByGroup);
    };
    for (QRadioButton *b : {rbPlotByGroup_, rbPlotBySubject_, rbPlotByAspect_})
        connect(b, &QRadioButton::toggled, this, plotChanged);
}

void TfmMovementReportDialog::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // The selected report type has the focus.
    for (QRadioButton *b : {rbPlotByGroup_, rbPlotBySubject_, rbPlotByAspect_})
        if (b->isChecked()) b->setFocus();
}

void TfmMovementReportDialog::YearComboChange(bool startList, int index) {
    logic_.YearComboChange(startList, index);
    focusNamed(logic_.focus());
}

// Passes both options on, whichever control changed. The band is sent even while the box is clear,
// since its disabled buttons keep their state for when the box is ticked again.
void TfmMovementReportDialog::applyGroupingOptions() {
    logic_.setGroupByComparisonBand(chkGroupByComparisonBand_->isChecked());
    logic_.setBandByPercentile(rbGroupByPercentileStatus_->isChecked());
}

// An empty name, or one that no child widget carries, leaves the focus where it is.
void TfmMovementReportDialog::focusNamed(const std::string &name) {
    if (name.empty()) return;
    if (QWidget *w = findChild<QWidget *>(qt::toQString(name))) w->setFocus();
}

// Enter can also lead here, because Report is the default button. The base accept(), which closes
// the window with Accepted, is reached only if bbReportClick() returns true.
void TfmMovementReportDialog::accept() {
    if (logic_.bbReportClick()) {
        QDialog::accept();
        return;
    }
    focusNamed(logic_.focus());
}

// The logic must outlive the call. Back returns false but takes nothing back: the changes were
// passed to the logic as they were made.
bool showMovementReportDialog(MovementReportDialog &logic, QWidget *parent) {
    TfmMovementReportDialog dialog(logic, parent);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace tarlo::reports::groupreport
