#include "tests/support/QtTestKit.h"
#include "tests/support/WheelEvents.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <QWheelEvent>
#include <filesystem>
#include <string_view>

#include "TarloTestPaths.h"
#include "core/components/ReadOnlyLook.h"
#include "core/components/WheelGuard.h"

namespace tarlo::test {

namespace {

// Every window a test shows must fit a school laptop's 1366x768 screen less a title bar and a
// panel, or the user cannot reach its bottom: the smallest size at which nothing of it is cut (its
// own minimum, or its contents' when they need more) is checked as it is shown, whichever test
// shows it.
class WindowSizeCheck : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() != QEvent::Show || !watched->isWidgetType()) return false;
        auto *window = static_cast<QWidget *>(watched);
        if (!window->isWindow()) return false;
        const Qt::WindowType type = window->windowType();
        if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::Desktop) return false;
        // The message box takes its height from the free area of the screen it is shown on (a long
        // list scrolls in it); the test screen is taller than a laptop's, so that box is bounded by
        // its own test on the screen it has rather than by the laptop's room here.
        if (std::string_view(window->metaObject()->className()) == "tarlo::qt::QtMessageDialog") return false;
        const QSize least = window->minimumSize().expandedTo(window->minimumSizeHint());
        if (!fitsLaptopScreen(least))
            ADD_FAILURE() << "the window " << window->metaObject()->className() << " \""
                          << window->windowTitle().toStdString() << "\" needs at least " << least.width() << "x"
                          << least.height() << ", more than " << kLaptopScreen.width() << "x"
                          << kLaptopScreen.height();
        return false;
    }
};

}  // namespace

bool fitsLaptopScreen(QSize least) {
    return least.width() <= kLaptopScreen.width() && least.height() <= kLaptopScreen.height();
}

QApplication &offscreenApp() {
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app) {
        static int argc = 1;
        static char name[] = "tarlo_tests";
        static char *argv[] = {name, nullptr};
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        app = new QApplication(argc, argv);
        // As every Tarlo program's application object does.
        components::installWheelGuard(*app);
        components::installReadOnlyLook(*app);
    }
    static bool checking = false;
    if (!checking) {
        checking = true;
        app->installEventFilter(new WindowSizeCheck(app));
    }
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
