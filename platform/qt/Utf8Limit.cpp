/*
 * Holds text boxes to a width counted in UTF-8 bytes. A line edit gets a validator that refuses
 * the change, while a plain text edit is cut back after it.
 */
#include "platform/qt/Utf8Limit.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QValidator>

#include "core/base/Text.h"
#include "platform/qt/QtText.h"

namespace tarlo::qt {

namespace {

class Utf8Validator : public QValidator {
public:
    Utf8Validator(int characters, int bytes, QObject *parent)
        : QValidator(parent), characters_(characters), bytes_(bytes) {}

    State validate(QString &input, int &) const override {
        const std::string text = input.toStdString();
        // Both limits must hold. With 10 characters and 12 bytes, ten two-byte letters fail at 20
        // bytes although their count fits.
        return text.size() <= static_cast<std::size_t>(bytes_) &&
                       core::characterCount(text) <= static_cast<std::size_t>(characters_)
                   ? Acceptable
                   : Invalid;
    }

private:
    int characters_;
    int bytes_;
};

}  // namespace

// A character takes at least one byte, so passing the byte width as the character limit adds no
// further restriction.
void limitUtf8Bytes(QLineEdit *edit, int bytes) { edit->setValidator(new Utf8Validator(bytes, bytes, edit)); }

void limitUtf8Text(QLineEdit *edit, int characters, int bytes) {
    edit->setValidator(new Utf8Validator(characters, bytes, edit));
}

void limitUtf8Bytes(QPlainTextEdit *edit, int bytes) {
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, bytes] {
        const std::string text = edit->toPlainText().toStdString();
        if (text.size() <= static_cast<std::size_t>(bytes)) return;
        // Signals are blocked because setPlainText would emit textChanged and enter this handler
        // again.
        const QSignalBlocker quiet(edit);
        edit->setPlainText(toQString(core::cutUtf8(text, static_cast<std::size_t>(bytes))));
        edit->moveCursor(QTextCursor::End);
    });
}

}  // namespace tarlo::qt
