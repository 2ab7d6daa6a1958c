/*
 * Lets the arrow keys pick a button in a radio group that has no choice yet. arrowKeysChoose puts
 * one shared event filter on the buttons; it takes an arrow press on an unchecked button, walks
 * the list to the next button that is visible and enabled, and focuses and clicks it. Other keys
 * go on to Qt.
 */
#include "platform/qt/RadioKeys.h"

#include <QKeyEvent>
#include <QObject>
#include <QRadioButton>

namespace tarlo::qt {

namespace {

class ArrowKeysChoose : public QObject {
public:
    ArrowKeysChoose(const QList<QRadioButton *> &group, QObject *parent) : QObject(parent), group_(group) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        // Arrow keys may carry the keypad modifier, so that one is let through; with Shift, Ctrl
        // or Alt the key is left to Qt.
        if (key->modifiers() & ~Qt::KeypadModifier) return false;
        int step = 0;
        switch (key->key()) {
        case Qt::Key_Down:
        case Qt::Key_Right: step = 1; break;
        case Qt::Key_Up:
        case Qt::Key_Left: step = -1; break;
        default: return false;
        }
        auto *at = qobject_cast<QRadioButton *>(watched);
        // From a checked button Qt's own handling moves the choice.
        if (!at || at->isChecked()) return false;
        const int from = static_cast<int>(group_.indexOf(at));
        if (from < 0) return false;
        // From button 0, Down with button 1 disabled skips i = 1 and clicks button 2; the walk
        // does not wrap round.
        for (int i = from + step; i >= 0 && i < group_.size(); i += step) {
            QRadioButton *next = group_.at(i);
            if (!next->isVisible() || !next->isEnabled()) continue;
            next->setFocus(step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            next->click();
            return true;
        }
        return true;  // at the end of the group: nothing to move to
    }

private:
    QList<QRadioButton *> group_;
};

}  // namespace

void arrowKeysChoose(const QList<QRadioButton *> &group) {
    if (group.isEmpty()) return;
    // The first button owns the filter, which keeps plain pointers to the whole group, so the
    // buttons should live and die together.
    auto *filter = new ArrowKeysChoose(group, group.front());
    for (QRadioButton *b : group) b->installEventFilter(filter);
}

}  // namespace tarlo::qt
