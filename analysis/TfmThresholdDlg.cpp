/*
 * Lets the user edit the two thresholds of the logic object in spin boxes placed at fixed
 * positions. accept copies both values to the logic, which then decides whether they will do;
 * reject first asks the edit tracker whether the dialog may close.
 */
#include "analysis/TfmThresholdDlg.h"

#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include "platform/qt/EditedInputs.h"
#include "platform/qt/QtText.h"

namespace tarlo::analysis {

namespace {

constexpr int kClientWidth = 330;
constexpr int kMargin = 12;
constexpr int kRowHeight = 32;

QSpinBox *spinEdit(QWidget *parent, const char *name, int value) {
    auto *s = new QSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    // The range comes before the value: a new QSpinBox runs from 0 to 99, and a low threshold of
    // -5 would be clamped to 0.
    s->setRange(ThresholdDlg::kMinimum, ThresholdDlg::kMaximum);
    s->setSingleStep(1);
    s->setValue(value);
    return s;
}

}  // namespace

TfmThresholdDlg::TfmThresholdDlg(ThresholdDlg &logic, QWidget *parent) : QDialog(parent), logic_(logic) {
    setObjectName(QStringLiteral("TfmThresholdDlg"));
    setWindowTitle(qt::toQString(ThresholdDlg::caption()));
    setProperty("helpContext", ThresholdDlg::helpContext());

    auto *highLabel = new QLabel(tr("High percentile movement threshold"), this);
    auto *lowLabel = new QLabel(tr("Low percentile movement threshold"), this);
    seHighPctl_ = spinEdit(this, "seHighPctl", logic.high);
    seLowPctl_ = spinEdit(this, "seLowPctl", logic.low);
    highLabel->setBuddy(seHighPctl_);
    lowLabel->setBuddy(seLowPctl_);
    auto *ok = new QPushButton(tr("OK"), this);
    ok->setObjectName(QStringLiteral("bbOK"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("bbCancel"));
    connect(ok, &QPushButton::clicked, this, &TfmThresholdDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &TfmThresholdDlg::reject);

    const int spinWidth = 64;
    // The spin boxes start at 330 - 12 - 64 = 254. The rows lie at 12 and 44, the buttons at 88,
    // and the dialog is 126 high.
    const int spinLeft = kClientWidth - kMargin - spinWidth;
    int top = kMargin;
    for (auto [label, spin] : {std::pair{highLabel, seHighPctl_}, std::pair{lowLabel, seLowPctl_}}) {
        const int h = spin->sizeHint().height();
        spin->setGeometry(spinLeft, top, spinWidth, h);
        label->setGeometry(kMargin, top, spinLeft - kMargin - 8, h);
        top += kRowHeight;
    }
    const int buttonTop = top + 12;
    cancel->setGeometry(kClientWidth - kMargin - 80, buttonTop, 80, 26);
    ok->setGeometry(kClientWidth - kMargin - 168, buttonTop, 80, 26);
    setFixedSize(kClientWidth, buttonTop + 26 + kMargin);
    edited_ = new qt::EditedInputs(this);
}

void TfmThresholdDlg::accept() {
    logic_.high = seHighPctl_->value();
    logic_.low = seLowPctl_->value();
    // The logic judges its own fields, so both are stored before this call.
    if (logic_.bbOKClick()) {
        QDialog::accept();
        return;
    }
    // On refusal, focus() names the input to return to, so it has to match an object name given in
    // the constructor.
    if (QWidget *w = findChild<QWidget *>(qt::toQString(logic_.focus()))) w->setFocus();
}

// Cancel, Escape and the close box: thresholds typed or stepped are not thrown away unasked.
void TfmThresholdDlg::reject() {
    // The callback runs the same accept as OK, so values kept from here pass the same check.
    if (!edited_->mayClose(logic_.userInterface(), [this] { accept(); })) return;
    logic_.bbCancelClick();
    QDialog::reject();
}

bool showThresholdDlg(ThresholdDlg &logic, QWidget *parent) {
    TfmThresholdDlg dialog(logic, parent);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace tarlo::analysis
