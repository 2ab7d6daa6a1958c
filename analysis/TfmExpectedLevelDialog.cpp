/*
 * Shows the logic object's choice of years and overwriting as two groups of radio buttons and
 * writes the answer back. The constructor reads the logic to set up the buttons, and nothing is
 * written to it until accept runs. accept stores the choices first and then asks the logic whether
 * the dialog may close. The logic is held by reference, so it must outlive the dialog.
 */
#include "analysis/TfmExpectedLevelDialog.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/qt/QtText.h"

namespace tarlo::analysis {

TfmExpectedLevelDialog::TfmExpectedLevelDialog(ExpectedLevelDialog &logic, QWidget *parent)
    : QDialog(parent), logic_(logic) {
    using Years = ExpectedLevelDialog::Years;
    setObjectName(QStringLiteral("TfmExpectedLevelDialog"));
    setWindowTitle(qt::toQString(ExpectedLevelDialog::caption()));
    setProperty("helpContext", kExpectedLevelsHelpContext);
    auto *layout = new QVBoxLayout(this);

    auto *years = new QGroupBox(tr("Generate expected levels for"), this);
    auto *yearLayout = new QVBoxLayout(years);
    // The parent matters: Qt makes radio buttons exclusive among those with the same parent, so
    // each group box keeps its own choice.
    auto radio = [](QWidget *parent, const char *name, const QString &text) {
        auto *b = new QRadioButton(text, parent);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    rbT1andT2_ = radio(years, "rbT1andT2", qt::toQString(logic_.caption(Years::Both)));
    rbT1_ = radio(years, "rbT1", qt::toQString(logic_.caption(Years::CurrentOnly)));
    rbT2_ = radio(years, "rbT2", qt::toQString(logic_.caption(Years::YearAheadOnly)));
    const std::pair<QRadioButton *, Years> choices[] = {
        {rbT1andT2_, Years::Both}, {rbT1_, Years::CurrentOnly}, {rbT2_, Years::YearAheadOnly}};
    for (auto [b, y] : choices) {
        b->setEnabled(logic_.enabled(y));
        // While the logic has no choice yet, no year button is checked, and the user has to pick
        // one.
        b->setChecked(logic_.hasChoice() && logic_.years() == y);
        yearLayout->addWidget(b);
    }
    layout->addWidget(years);

    auto *overwrite = new QGroupBox(tr("Existing targets"), this);
    auto *overwriteLayout = new QVBoxLayout(overwrite);
    rbOverwriteSpecified_ =
        radio(overwrite, "rbOverwriteSpecified", tr("overwrite only unverified TARLO-generated expected levels"));
    rbOverwriteAll_ = radio(overwrite, "rbOverwriteAll", tr("overwrite all targets"));
    rbOverwriteSpecified_->setChecked(!logic_.overwriteAll());
    rbOverwriteAll_->setChecked(logic_.overwriteAll());
    overwriteLayout->addWidget(rbOverwriteSpecified_);
    overwriteLayout->addWidget(rbOverwriteAll_);
    layout->addWidget(overwrite);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *next = new QPushButton(tr("&Next"), this);
    next->setObjectName(QStringLiteral("bbNext"));
    next->setDefault(true);
    auto *cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("bbCancel"));
    buttons->addWidget(next);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // Next goes through the accept override below; Cancel uses the inherited reject, which leaves
    // the logic as it was.
    connect(next, &QPushButton::clicked, this, &TfmExpectedLevelDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &TfmExpectedLevelDialog::reject);
}

void TfmExpectedLevelDialog::accept() {
    using Years = ExpectedLevelDialog::Years;
    // With no year button checked, none of these lines runs and the logic keeps what it had.
    if (rbT1andT2_->isChecked()) logic_.setYears(Years::Both);
    if (rbT1_->isChecked()) logic_.setYears(Years::CurrentOnly);
    if (rbT2_->isChecked()) logic_.setYears(Years::YearAheadOnly);
    logic_.setOverwriteAll(rbOverwriteAll_->isChecked());
    // The base class call is what closes the dialog. If bbNextClick returns false, the dialog
    // stays open with its buttons as they are.
    if (logic_.bbNextClick()) QDialog::accept();
}

// True only when the logic agreed to Next; Cancel and Escape give false.
bool showExpectedLevelDialog(ExpectedLevelDialog &logic, QWidget *parent) {
    TfmExpectedLevelDialog dialog(logic, parent);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace tarlo::analysis
