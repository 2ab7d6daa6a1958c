#include "core/components/WheelGuard.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>

namespace tarlo::components {

namespace {

// The combo or spin box a widget belongs to (the box itself or its edit field).
QWidget *valueBoxOf(QObject *object) {
    auto *w = qobject_cast<QWidget *>(object);
    for (int depth = 0; w && depth < 2; ++depth, w = w->parentWidget())
        if (qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractSpinBox *>(w)) return w;
    return nullptr;
}

bool hasFocusWithin(const QWidget *box) {
    const QWidget *focus = QApplication::focusWidget();
    return focus && (focus == box || box->isAncestorOf(focus) || box->hasFocus());
}

class WheelGuard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Polish) {
            // Qt gives a combo the focus for a wheel turned over it (Qt::WheelFocus) before the
            // wheel arrives; a box takes the focus only from a click or Tab.
            if (auto *box = qobject_cast<QWidget *>(watched);
                box && (qobject_cast<QComboBox *>(box) || qobject_cast<QAbstractSpinBox *>(box)) &&
                box->focusPolicy() == Qt::WheelFocus)
                box->setFocusPolicy(Qt::StrongFocus);
            return false;
        }
        if (event->type() != QEvent::Wheel) return false;
        QWidget *box = valueBoxOf(watched);
        if (!box || hasFocusWithin(box)) return false;
        // The scroll area around the box scrolls instead; without one the wheel does nothing here.
        for (QWidget *w = box->parentWidget(); w; w = w->parentWidget()) {
            auto *area = qobject_cast<QAbstractScrollArea *>(w);
            if (!area) continue;
            auto *wheel = static_cast<QWheelEvent *>(event);
            QScrollBar *bar = wheel->angleDelta().x() != 0 && wheel->angleDelta().y() == 0
                                  ? area->horizontalScrollBar()
                                  : area->verticalScrollBar();
            if (!bar || !bar->isVisible()) continue;
            QWheelEvent moved(bar->mapFromGlobal(wheel->globalPosition()), wheel->globalPosition(),
                              wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(), wheel->modifiers(),
                              wheel->phase(), wheel->inverted(), wheel->source());
            QCoreApplication::sendEvent(bar, &moved);
            break;
        }
        event->accept();
        return true;
    }
};

}  // namespace

void installWheelGuard(QApplication &app) {
    static const QString name = QStringLiteral("tarloWheelGuard");
    if (app.findChild<QObject *>(name, Qt::FindDirectChildrenOnly)) return;
    auto *guard = new WheelGuard(&app);
    guard->setObjectName(name);
    app.installEventFilter(guard);
    // Boxes made before the guard keep their own policy until they are polished again.
    for (QWidget *w : QApplication::allWidgets())
        if ((qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractSpinBox *>(w)) &&
            w->focusPolicy() == Qt::WheelFocus)
            w->setFocusPolicy(Qt::StrongFocus);
}

}  // namespace tarlo::components
