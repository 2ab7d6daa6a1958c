#include "tests/support/QtTestKit.h"
#include "tests/support/WheelEvents.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <QWheelEvent>
#include <filesystem>

#include "TarloTestPaths.h"
#include "core/components/WheelGuard.h"

namespace tarlo::test {

QApplication &offscreenApp() {
    if (auto *existing = qobject_cast<QApplication *>(QCoreApplication::instance())) return *existing;
    static int argc = 1;
    static char name[] = "tarlo_tests";
    static char *argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication *app = new QApplication(argc, argv);
    // As every Tarlo program's application object does.
    components::installWheelGuard(*app);
    return *app;
}

std::string testOutputFolder(const std::string &area) {
    const std::string dir = std::string(TARLO_BINARY_DIR) + "/test-output/" + area;
    std::filesystem::create_directories(dir);
    return dir;
}

void saveShot(QWidget &window, const std::string &area, const std::string &name, QWidget *popup) {
    QApplication::processEvents();
    const QString path = QString::fromStdString(testOutputFolder(area) + "/" + name + ".png");
    if (!popup || !popup->isVisible()) {
        EXPECT_TRUE(window.grab().save(path)) << path.toStdString();
        return;
    }
    const QPoint windowAt = window.mapToGlobal(QPoint(0, 0)), popupAt = popup->mapToGlobal(QPoint(0, 0));
    const QRect shown(windowAt, window.frameSize());
    const QRect all = shown.united(QRect(popupAt, popup->size()));
    QImage image(all.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.drawPixmap(windowAt - all.topLeft(), window.grab());
    painter.drawPixmap(popupAt - all.topLeft(), popup->grab());
    painter.end();
    EXPECT_TRUE(image.save(path)) << path.toStdString();
}

void turnWheel(QWidget &widget, int notches) {
    // As QApplication delivers a wheel from the window system: first the focus to a widget that
    // takes it from the wheel (Qt::WheelFocus, also through its focus proxy), then the event to
    // the widget under the mouse and on to each parent until one accepts it.
    QPoint at = widget.rect().center();
    for (QWidget *w = &widget; w; w = w->parentWidget()) {
        QWidget *f = w;
        while (f->focusProxy()) f = f->focusProxy();
        if (w->isEnabled() && w->rect().contains(at) && (f->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus) {
            w->setFocus(Qt::MouseFocusReason);
            break;
        }
        if (w->isWindow()) break;
        at += w->pos();
    }
    const QPointF global = widget.mapToGlobal(QPointF(widget.rect().center()));
    for (QWidget *w = &widget; w; w = w->parentWidget()) {
        QWheelEvent wheel(w->mapFromGlobal(global), global, QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &wheel);
        if (wheel.isAccepted() || w->isWindow()) break;
    }
    QApplication::processEvents();
}

}  // namespace tarlo::test
