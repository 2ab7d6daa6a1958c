#pragma once
// Text boxes that take at most a field's width in bytes: the stored text is UTF-8, so a box of a
// 10-byte field takes ten letters of "4B" but only five of "ŁŁ". What would go beyond the width
// is refused as it is typed or pasted, never cut inside a character.

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextCursor>

#include "core/base/Text.h"
#include "platform/qt/QtText.h"

namespace tarlo::qt {

// The text as it may stay in a box of `bytes` bytes.
inline QString limitedToBytes(const QString &text, int bytes) {
    const std::string utf8 = text.toStdString();
    if (bytes < 0 || utf8.size() <= static_cast<std::size_t>(bytes)) return text;
    return toQString(core::cutUtf8(utf8, static_cast<std::size_t>(bytes)));
}

inline void limitToBytes(QLineEdit *edit, int bytes) {
    edit->setMaxLength(bytes);  // never more characters than bytes
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit, bytes](const QString &text) {
        const QString kept = limitedToBytes(text, bytes);
        if (kept == text) return;
        const int at = std::min(edit->cursorPosition(), static_cast<int>(kept.size()));
        edit->setText(kept);
        edit->setCursorPosition(at);
    });
}

inline void limitToBytes(QPlainTextEdit *edit, int bytes) {
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, bytes] {
        const QString text = edit->toPlainText();
        const QString kept = limitedToBytes(text, bytes);
        if (kept == text) return;
        const QSignalBlocker quiet(edit->document());
        edit->setPlainText(kept);
        QTextCursor c = edit->textCursor();
        c.movePosition(QTextCursor::End);
        edit->setTextCursor(c);
        emit edit->textChanged();
    });
}

}  // namespace tarlo::qt
