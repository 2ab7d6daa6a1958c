/*
 * Shows a yes/no question in a modal window and returns the answer as a bool. ask builds the
 * dialog, runs it and compares the result; the buttons end it through accept and reject.
 */
#include "update/TfmConfirmManualUpdate.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace tarlo::update {

TfmConfirmManualUpdate::TfmConfirmManualUpdate(const QString &text)
    : QDialog(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("TfmConfirmManualUpdate"));
    setWindowTitle(tr("Confirmation"));
    setProperty("helpContext", 5260);
    auto *picture = new QLabel(this);
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    // Carriage returns become line feeds so that they break lines in the label: "A\rB" shows as
    // two lines.
    Label1_ = new QLabel(QString(text).replace('\r', '\n'), this);
    Label1_->setObjectName(QStringLiteral("Label1"));
    Label1_->setWordWrap(true);
    Label1_->setMinimumWidth(420);
    auto *yes = new QPushButton(tr("&Yes"), this);
    // Enter therefore answers Yes.
    yes->setDefault(true);
    auto *no = new QPushButton(tr("&No"), this);
    connect(yes, &QPushButton::clicked, this, &QDialog::accept);
    connect(no, &QPushButton::clicked, this, &QDialog::reject);
    auto *top = new QHBoxLayout;
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addWidget(Label1_, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(yes);
    buttons->addWidget(no);
    buttons->addStretch();
    auto *column = new QVBoxLayout(this);
    column->addLayout(top);
    column->addSpacing(19);
    column->addLayout(buttons);
}

// Blocks until the window closes. Only Yes gives true; No, Escape and closing the window all give
// false.
bool TfmConfirmManualUpdate::ask(const QString &text) {
    TfmConfirmManualUpdate window(text);
    return window.exec() == QDialog::Accepted;
}

}  // namespace tarlo::update
