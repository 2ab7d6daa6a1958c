/*
 * Makes line edits and can attach a handler that rewrites their text in one case after each user
 * edit.
 */
#include "users/AccountEdits.h"

namespace tarlo::users {

QLineEdit *accountEdit(QWidget *parent, const char *name, int maxLength) {
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(maxLength);
    return e;
}

void forceCase(QLineEdit *e, bool upper) {
    // setText() does not emit textEdited, so the handler cannot trigger itself. It does move the
    // cursor to the end, hence the saved position.
    QObject::connect(e, &QLineEdit::textEdited, e, [e, upper](const QString &t) {
        const int at = e->cursorPosition();
        e->setText(upper ? t.toUpper() : t.toLower());
        e->setCursorPosition(at);
    });
}

}  // namespace tarlo::users
