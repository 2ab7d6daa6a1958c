/*
 * Builds a small modeless notice from an icon and a label, then refills, centres and shows it on
 * each call of showNotice, so one window can serve several waits.
 */
#include "platform/qt/TfmWaitForBrowser.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QStyle>

#include "platform/qt/QtText.h"

namespace tarlo::qt {

TfmWaitForBrowser::TfmWaitForBrowser()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), Image1_(new QLabel(this)),
      lblProgress_(new QLabel(QStringLiteral("Opening your browser - please wait..."), this)) {
    setObjectName(QStringLiteral("fmWaitForBrowser"));
    setModal(false);
    const int iconSize = style()->pixelMetric(QStyle::PM_LargeIconSize);
    Image1_->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(iconSize, iconSize));
    Image1_->setObjectName(QStringLiteral("Image1"));
    lblProgress_->setObjectName(QStringLiteral("lblProgress"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    row->addWidget(Image1_);
    row->addWidget(lblProgress_, 1);
    setMinimumSize(294, 72);
}

void TfmWaitForBrowser::showNotice(const ui::WaitNotice &notice) {
    setWindowTitle(toQString(notice.caption));
    lblProgress_->setText(toQString(notice.label));
    adjustSize();
    // This must follow adjustSize, because rect() gives the size the centring is worked out from.
    // Without a primary screen the window stays where it is.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    raise();
    // The caller's slow work may keep the event loop from running, so the window is painted here.
    // Other waiting events run too, so handlers can be entered before showNotice returns.
    QApplication::processEvents();
}

}  // namespace tarlo::qt
