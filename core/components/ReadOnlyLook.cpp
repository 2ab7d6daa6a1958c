#include "core/components/ReadOnlyLook.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPalette>
#include <QWidget>

namespace tarlo::components {

namespace {

// Set on a box whose background this look painted, so that only such a box is given back the
// input colour (a box a form paints itself, e.g. pink for a refused date, keeps its own colour).
const char *const kPainted = "tarloReadOnlyLook";

class ReadOnlyLook : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        // ReadOnlyChange on every setReadOnly() that changes the state; Polish once before a box
        // is first shown, for a box made read-only before the look was installed.
        if (event->type() == QEvent::ReadOnlyChange || event->type() == QEvent::Polish)
            if (auto *edit = qobject_cast<QLineEdit *>(watched)) applyReadOnlyLook(edit);
        return false;
    }
};

}  // namespace

void applyReadOnlyLook(QLineEdit *edit) {
    const bool painted = edit->property(kPainted).toBool();
    if (edit->isReadOnly() == painted) return;
    // The colours the box would have without this look: the palette it inherits.
    const QPalette inherited = edit->parentWidget() ? edit->parentWidget()->palette() : QApplication::palette(edit);
    QPalette p = edit->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        p.setColor(g, QPalette::Base, edit->isReadOnly() ? inherited.color(g, QPalette::Window)
                                                         : inherited.color(g, QPalette::Base));
    edit->setPalette(p);
    edit->setProperty(kPainted, edit->isReadOnly());
}

void installReadOnlyLook(QApplication &app) {
    static const QString name = QStringLiteral("tarloReadOnlyLook");
    if (app.findChild<QObject *>(name, Qt::FindDirectChildrenOnly)) return;
    auto *look = new ReadOnlyLook(&app);
    look->setObjectName(name);
    app.installEventFilter(look);
    for (QWidget *w : QApplication::allWidgets())
        if (auto *edit = qobject_cast<QLineEdit *>(w)) applyReadOnlyLook(edit);
}

}  // namespace tarlo::components
