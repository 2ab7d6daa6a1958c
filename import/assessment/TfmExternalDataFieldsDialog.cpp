#include "import/assessment/TfmExternalDataFieldsDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/qt/QtText.h"

namespace tarlo::imports::assessment {

TfmExternalDataFieldsDialog::TfmExternalDataFieldsDialog(ExternalDataFieldsDialog &logic, ui::UserInterface &ui,
                                                         std::function<bool()> changeSubjects, QWidget *parent)
    : QDialog(parent), logic_(logic), ui_(ui) {
    setObjectName("fmExternalDataFieldsDialog");
    setWindowTitle(ExternalDataFieldsDialog::kCaption);
    setProperty("helpContext", 4290);
    auto *layout = new QVBoxLayout(this);
    lbHeading = new QLabel(qt::toQString(logic_.heading()), this);
    lbHeading->setWordWrap(true);
    layout->addWidget(lbHeading);
    meSummary = new QPlainTextEdit(this);
    meSummary->setObjectName("meSummary");
    meSummary->setReadOnly(true);
    layout->addWidget(meSummary, 1);
    btChange = new QPushButton(qt::toQString("&" + logic_.changeCaption()), this);
    btChange->setObjectName("btChange");
    btChange->setEnabled(static_cast<bool>(changeSubjects));
    layout->addWidget(btChange);
    auto *buttons = new QHBoxLayout;
    btNext = new QPushButton("&Next", this);
    btCancel = new QPushButton("Cancel", this);
    btNext->setObjectName("btNext");
    btCancel->setObjectName("btCancel");
    btNext->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(btNext);
    buttons->addWidget(btCancel);
    layout->addLayout(buttons);
    resize(520, 420);
    fill();
    connect(btChange, &QPushButton::clicked, this, [this, changeSubjects] {
        if (changeSubjects && changeSubjects()) {
            logic_.refresh();
            fill();
        }
        btNext->setFocus();
    });
    connect(btNext, &QPushButton::clicked, this, [this] {
        if (logic_.btNextClick(ui_)) accept();
    });
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfmExternalDataFieldsDialog::fill() {
    QString text = qt::toQString(logic_.summary());
    text.replace('\r', '\n');
    meSummary->setPlainText(text);
    QTextCursor start = meSummary->textCursor();
    start.movePosition(QTextCursor::Start);
    meSummary->setTextCursor(start);
}

void TfmExternalDataFieldsDialog::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    btNext->setFocus();
}

}  // namespace tarlo::imports::assessment
