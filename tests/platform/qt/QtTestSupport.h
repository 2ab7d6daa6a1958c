#pragma once
// Helpers for Qt tests: act on the modal dialog that the code under test is about to show, and
// save what a person would see.

#include <functional>
#include <memory>

#include <QApplication>
#include <QDir>
#include <QString>
#include <QTimer>
#include <QWidget>
#include "TarloTestPaths.h"

namespace tarlo::qt::test {

// Runs `act` on the first modal dialog of that class that appears (polled from the event loop
// that the dialog's own exec runs), so a test can answer a real dialog. Gives up after a few
// thousand polls so that a dialog that never comes fails the test instead of hanging it.
template <typename Dialog>
void whenModal(std::function<void(Dialog *)> act) {
    auto *timer = new QTimer;
    timer->setInterval(5);
    auto polls = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, act, polls] {
        auto *d = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        if (d || ++*polls > 4000) {
            timer->stop();
            timer->deleteLater();
        }
        if (d) act(d);
    });
    timer->start();
}

// Saves a picture of the widget under the build folder and returns its path.
inline QString savePicture(QWidget *w, const QString &name) {
    const QString dir = QStringLiteral(TARLO_BINARY_DIR "/test-output/ui");
    QDir().mkpath(dir);
    const QString path = dir + u'/' + name + QStringLiteral(".png");
    w->grab().save(path);
    return path;
}

}  // namespace tarlo::qt::test
