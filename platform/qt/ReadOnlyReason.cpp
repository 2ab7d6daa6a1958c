/*
 * Answers keys that would change a read-only control with a beep and the control's tool tip.
 * explainReadOnly sets the tip and installs an event filter owned by the control; showReadOnly
 * first makes a line edit read-only and blue, then calls it.
 */
#include "platform/qt/ReadOnlyReason.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolTip>

namespace tarlo::qt {

namespace {

// Keys that would change a value: characters, Backspace, Delete, cutting and pasting.
bool changesValue(const QKeyEvent &e) {
    if (e.key() == Qt::Key_Backspace || e.key() == Qt::Key_Delete || e.matches(QKeySequence::Paste) ||
        e.matches(QKeySequence::Cut))
        return true;
    // Other shortcuts pass, so copying still works; paste and cut were caught above.
    if (e.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    const QString t = e.text();
    // Tab, Return and Escape give no printable character, so they keep their usual effect.
    return t.size() == 1 && t.front().isPrint();
}

class ReadOnlyAnswer : public QObject {
public:
    explicit ReadOnlyAnswer(QWidget *control) : QObject(control), control_(control) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched != control_ || event->type() != QEvent::KeyPress) return false;
        const auto *edit = qobject_cast<QLineEdit *>(control_);
        // A line edit made editable again gets its keys as usual, though the filter is still
        // installed.
        if (edit && !edit->isReadOnly()) return false;
        if (!changesValue(*static_cast<QKeyEvent *>(event))) return false;
        QApplication::beep();
        QToolTip::showText(control_->mapToGlobal(QPoint(0, control_->height())), control_->toolTip(), control_);
        return true;
    }

private:
    QWidget *control_;
};

}  // namespace

void showReadOnly(QLineEdit *edit, const QString &why) {
    edit->setReadOnly(true);
    QPalette p = edit->palette();
    // Set for all three groups, so the text stays blue when the window is inactive or the box
    // disabled.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        p.setColor(g, QPalette::Text, QColor(Qt::blue));
    edit->setPalette(p);
    explainReadOnly(edit, why);
}

void explainReadOnly(QWidget *control, const QString &why) {
    control->setToolTip(why);
    static const QString marker = QStringLiteral("tarloReadOnlyAnswer");
    // A second call just changes the tip, which the installed filter reads afresh at each key
    // press.
    if (control->findChild<QObject *>(marker, Qt::FindDirectChildrenOnly)) return;
    auto *answer = new ReadOnlyAnswer(control);
    answer->setObjectName(marker);
    control->installEventFilter(answer);
}

}  // namespace tarlo::qt
