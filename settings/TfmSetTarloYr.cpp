/*
 * Shows two explanatory texts and a list of years, and passes the position chosen in that list to
 * the logic object when OK is pressed. The constructor builds the child widgets first and then
 * places them by hand, top to bottom, because each text's height depends on how it wraps at the
 * fixed width. The dialog closes as accepted only when the logic agrees; Cancel goes straight to
 * reject and leaves the logic alone. The logic is held by reference, so it must outlive the
 * dialog.
 */
#include "settings/TfmSetTarloYr.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "platform/qt/QtText.h"

namespace tarlo::settings {

namespace {

constexpr int kClientWidth = 440;
constexpr int kMargin = 12;

}  // namespace

TfmSetTarloYr::TfmSetTarloYr(SetTarloYr &logic, QWidget *parent) : QDialog(parent), logic_(logic) {
    setObjectName(QStringLiteral("TfmSetTarloYr"));
    setWindowTitle(qt::toQString(SetTarloYr::caption()));
    setProperty("helpContext", 4860);

    lblIntro1_ = new QLabel(qt::toQString(logic.intro1()), this);
    lblIntro1_->setObjectName(QStringLiteral("lblIntro1"));
    lblIntro2_ = new QLabel(qt::toQString(logic.intro2()), this);
    lblIntro2_->setObjectName(QStringLiteral("lblIntro2"));
    auto *runAs = new QLabel(tr("Run TARLO as"), this);
    cbYearSelector_ = new QComboBox(this);
    cbYearSelector_->setObjectName(QStringLiteral("cbYearSelector"));
    // Items go in just as years() lists them, so a list position is also a position in years();
    // accept relies on that.
    for (const std::string &year : logic.years()) cbYearSelector_->addItem(qt::toQString(year));
    cbYearSelector_->setCurrentIndex(0);
    auto *ok = new QPushButton(tr("OK"), this);
    ok->setObjectName(QStringLiteral("bbOK"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("bbCancel"));
    connect(ok, &QPushButton::clicked, this, &TfmSetTarloYr::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Each text as high as its wrapped lines and 4 pixels more; the rest follows below them.
    const int width = kClientWidth - 2 * kMargin;
    // top is where the next text starts. With two texts 30 pixels high it runs 12, 49, 86.
    int top = kMargin;
    for (QLabel *intro : {lblIntro1_, lblIntro2_}) {
        intro->setWordWrap(true);
        const int height = intro->heightForWidth(width) + 4;
        intro->setGeometry(kMargin, top, width, height);
        top += height + 7;
    }
    // Takes back the gap of 7 left after the last text and puts 15 in its place: 86 gives 94,
    // which sets the buttons at 134 and the window's height at 170.
    const int labelTop = top - 7 + 15;
    runAs->adjustSize();
    runAs->move(kMargin, labelTop);
    const int listLeft = kMargin + runAs->width() + 8;
    cbYearSelector_->setGeometry(listLeft, labelTop - 3, 140, cbYearSelector_->sizeHint().height());
    const int buttonTop = labelTop + 40;
    cancel->setGeometry(kClientWidth - kMargin - 80, buttonTop, 80, 26);
    ok->setGeometry(kClientWidth - kMargin - 168, buttonTop, 80, 26);
    setFixedSize(kClientWidth, labelTop + 76);
}

// A refusal by bbOKClick leaves the dialog open for another choice. With an empty list the index
// passed is -1.
void TfmSetTarloYr::accept() {
    if (logic_.bbOKClick(cbYearSelector_->currentIndex())) QDialog::accept();
}

}  // namespace tarlo::settings
