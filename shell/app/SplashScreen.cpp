#include "shell/app/SplashScreen.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QScreen>

namespace tarlo::shell {

TfmSplashScreen::TfmSplashScreen(const QString &pictureFile, QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("fmSplashScreen"));
    setFixedSize(kClientSize);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setAutoFillBackground(true);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(kImageRect);
    Image1->setAlignment(Qt::AlignCenter);
    // Naming the format is not enough: while it may guess, the reader loads every image plugin
    // installed (TIFF, WebP, MNG and their libraries) before it reaches the JPEG one, which
    // costs a visible part of the start.
    QImageReader reader(pictureFile, "jpeg");
    reader.setAutoDetectImageFormat(false);
    const QImage picture = reader.read();
    hasPicture_ = !picture.isNull();
    if (hasPicture_) Image1->setPixmap(QPixmap::fromImage(picture));

    if (const QScreen *screen = QGuiApplication::primaryScreen()) move(placeOn(screen->geometry(), size()));
}

QPoint TfmSplashScreen::placeOn(const QRect &screen, const QSize &form) {
    return {screen.x() + (screen.width() - form.width()) / 2, screen.y() + (screen.height() - form.height() - 106) / 2};
}

}  // namespace tarlo::shell
