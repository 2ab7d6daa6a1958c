#pragma once
// Pictures of widgets under the build folder, and reading their pixels.

#include <QColor>
#include <QDir>
#include <QImage>
#include <QWidget>
#include "TarloTestPaths.h"

namespace tarlo::components::test {

// Saves what the widget shows as <build>/test-output/components/<name>.png and returns it.
inline QImage savePicture(QWidget *w, const QString &name) {
    const QString dir = QStringLiteral(TARLO_BINARY_DIR "/test-output/components");
    QDir().mkpath(dir);
    const QImage image = w->grab().toImage();
    image.save(dir + u'/' + name + QStringLiteral(".png"));
    return image;
}

inline bool sameColour(const QImage &image, int x, int y, const QColor &c) {
    return image.pixelColor(x, y).rgb() == c.rgb();
}

}  // namespace tarlo::components::test
