#pragma once
// What the comparison of progress, value-added and key stage transition windows share in their
// view: refilling an option box from the logic, the event filter of their summary marks and hint
// boxes.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <QComboBox>
#include <QEvent>
#include <QObject>
#include <QStringList>

#include "graphs/qt/ViewText.h"

namespace tarlo::graphs::qt {

// Puts `items` into `box` when they differ from what it holds, then selects `index`; a box whose
// items are unchanged keeps them (and the user's scroll position in its list).
inline void fillCombo(QComboBox *box, const std::vector<std::string> &items, int index) {
    QStringList texts;
    for (const std::string &s : items) texts << q(s);
    QStringList current;
    for (int i = 0; i < box->count(); ++i) current << box->itemText(i);
    if (current != texts) {
        box->clear();
        box->addItems(texts);
    }
    box->setCurrentIndex(index);
}

// Hover and double-click on a summary mark or a hint box; the double-click goes no further.
class MarkEvents : public QObject {
public:
    MarkEvents(QObject *parent, std::function<void(QObject *)> hover, std::function<void(QObject *)> dblClick)
        : QObject(parent), hover_(std::move(hover)), dblClick_(std::move(dblClick)) {}
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Enter) hover_(watched);
        if (event->type() == QEvent::MouseButtonDblClick && dblClick_) {
            dblClick_(watched);
            return true;
        }
        return false;
    }

private:
    std::function<void(QObject *)> hover_, dblClick_;
};

}  // namespace tarlo::graphs::qt
