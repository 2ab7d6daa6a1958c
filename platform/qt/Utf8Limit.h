#pragma once
// Text boxes that take at most a field's width in bytes: the tables store UTF-8, so a name with
// letters outside ASCII fills a field sooner than its length in characters says. A line edit
// refuses typing or pasting past the width; a wrapping box keeps what fits. Neither ever cuts a
// character in two.

class QLineEdit;
class QPlainTextEdit;

namespace tarlo::qt {

void limitUtf8Bytes(QLineEdit *edit, int bytes);
void limitUtf8Bytes(QPlainTextEdit *edit, int bytes);
// As many characters as a name field holds (any script) and never more bytes than it has.
void limitUtf8Text(QLineEdit *edit, int characters, int bytes);

}  // namespace tarlo::qt
