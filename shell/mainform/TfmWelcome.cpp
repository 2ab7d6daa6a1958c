#include "shell/mainform/TfmWelcome.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "platform/qt/QtText.h"

namespace tarlo::shell {

TfmWelcome::TfmWelcome(const WelcomeNotice &notice, std::function<void()> onClosed, QWidget *parent)
    : QDialog(parent), firstActivation_(notice.firstActivation), onClosed_(std::move(onClosed)) {
    setObjectName(QStringLiteral("TfmWelcome"));
    setWindowTitle(qt::toQString(notice.caption));
    setProperty("helpContext", 100);
    auto *column = new QVBoxLayout(this);
    auto *headline = new QLabel(qt::toQString(notice.headline), this);
    headline->setObjectName(QStringLiteral("lblAlmostThere"));
    QFont font = headline->font();
    font.setPointSize(20);
    font.setBold(true);
    headline->setFont(font);
    if (notice.firstActivation) {
        auto *top = new QHBoxLayout;
        auto *stop = new QLabel(this);
        stop->setObjectName(QStringLiteral("imgStop"));
        stop->setPixmap(QApplication::style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(48, 48));
        top->addWidget(stop);
        top->addWidget(headline, 1);
        column->addLayout(top);
    } else {
        column->addWidget(headline);
    }
    QStringList lines;
    for (const std::string &line : notice.lines) lines << qt::toQString(line);
    auto *memo = new QPlainTextEdit(lines.join(QLatin1Char('\n')), this);
    memo->setObjectName(QStringLiteral("meIntro"));
    memo->setReadOnly(true);
    memo->setMinimumSize(560, 260);
    column->addWidget(memo, 1);
    auto *ok = new QPushButton(tr("&OK"), this);
    if (notice.firstActivation) {
        chkConfirm_ = new QCheckBox(tr("I confirm that I have read the important information above"), this);
        chkConfirm_->setObjectName(QStringLiteral("chkConfirm"));
        column->addWidget(chkConfirm_);
        ok->setEnabled(false);
        connect(chkConfirm_, &QCheckBox::toggled, ok, &QPushButton::setEnabled);
    }
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    column->addWidget(ok, 0, Qt::AlignHCenter);
}

bool TfmWelcome::mayClose() const { return !firstActivation_ || (chkConfirm_ && chkConfirm_->isChecked()); }

void TfmWelcome::done(int result) {
    if (!mayClose()) return;
    QDialog::done(result);
    if (!closed_) {
        closed_ = true;
        if (firstActivation_ && onClosed_) onClosed_();
    }
}

void TfmWelcome::closeEvent(QCloseEvent *event) {
    if (!mayClose()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);  // rejects, which ends in done()
}

}  // namespace tarlo::shell
