#include "platform/qt/SelectOnEntry.h"

#include <QEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>

namespace tarlo::qt {

namespace {

class SelectOnEntry : public QObject {
public:
    explicit SelectOnEntry(QLineEdit *edit) : QObject(edit), edit_(edit) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched != edit_) return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            // The click that enters the box selects it all instead of placing the caret; a click
            // into the box the user is already in places the caret as usual.
            if (!edit_->hasFocus() && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
                edit_->setFocus(Qt::MouseFocusReason);
                edit_->selectAll();
                return true;
            }
            break;
        case QEvent::FocusIn:
            // After the box's own handling, which places the caret for some ways in.
            QTimer::singleShot(0, edit_, [e = edit_] {
                if (e->hasFocus()) e->selectAll();
            });
            break;
        default:
            break;
        }
        return false;
    }

private:
    QLineEdit *edit_;
};

}  // namespace

void selectWholeTextOnEntry(QLineEdit *edit) { edit->installEventFilter(new SelectOnEntry(edit)); }

}  // namespace tarlo::qt
