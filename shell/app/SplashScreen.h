#pragma once
// The splash window shown from the first moment of start-up until the login has been answered:
// a borderless white window with the picture TarloSplash.jpg from the program folder.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

class QLabel;

namespace tarlo::shell {

class TfmSplashScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize kClientSize{377, 250};
    static constexpr QRect kImageRect{4, 4, 369, 242};

    // Loads the picture with the JPEG reader and places the window on the primary screen. A
    // picture that cannot be read leaves the window white.
    explicit TfmSplashScreen(const QString &pictureFile, QWidget *parent = nullptr);

    bool hasPicture() const { return hasPicture_; }
    // A little above the middle of the screen: 106 pixels of the height are left out, as the
    // picture was placed to leave room for the login below it.
    static QPoint placeOn(const QRect &screen, const QSize &form);

private:
    QLabel *Image1 = nullptr;
    bool hasPicture_ = false;
};

}  // namespace tarlo::shell
