#pragma once
// The edit boxes of the login and the user dialog: named, limited to the field's width, and
// (user names, e-mail addresses) kept in one case while the user types.

#include <QLineEdit>

namespace tarlo::users {

QLineEdit *accountEdit(QWidget *parent, const char *name, int maxLength);
void forceCase(QLineEdit *edit, bool upper);

}  // namespace tarlo::users
