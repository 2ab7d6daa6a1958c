#pragma once
// A box that shows a value the user cannot change here says so: its tip gives the reason, and a
// key typed into it is answered with a beep and that tip instead of being dropped unseen. The
// box keeps the suite's read-only look (blue text), so that it never looks editable.

class QLineEdit;
class QString;
class QWidget;

namespace tarlo::qt {

// For a read-only line edit: the blue text, the reason in its tip, and typed keys answered.
void showReadOnly(QLineEdit *edit, const QString &why);
// For any other control the form makes read-only itself (a disabled combo): the reason in its
// tip, and typed keys answered while it has the focus.
void explainReadOnly(QWidget *control, const QString &why);

}  // namespace tarlo::qt
