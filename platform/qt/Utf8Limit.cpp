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
    Utf8Validator(int bytes, QObject *parent) : QValidator(parent), bytes_(bytes) {}

    State validate(QString &input, int &) const override {
        return input.toUtf8().size() <= bytes_ ? Acceptable : Invalid;
    }

private:
    int bytes_;
};

}  // namespace

void limitUtf8Bytes(QLineEdit *edit, int bytes) { edit->setValidator(new Utf8Validator(bytes, edit)); }

void limitUtf8Bytes(QPlainTextEdit *edit, int bytes) {
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, bytes] {
        const std::string text = edit->toPlainText().toStdString();
        if (text.size() <= static_cast<std::size_t>(bytes)) return;
        const QSignalBlocker quiet(edit);
        edit->setPlainText(toQString(core::cutUtf8(text, static_cast<std::size_t>(bytes))));
        edit->moveCursor(QTextCursor::End);
    });
}

}  // namespace tarlo::qt
