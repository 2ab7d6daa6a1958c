/*
 * Runs a line edit's keys through the search logic and shows what the logic makes of them. A press
 * that types a character, or Backspace, bypasses QLineEdit: syncToLogic hands over text and
 * selection, the logic's keyPress works on them, and syncFromLogic writes the result back. Other
 * presses go to QLineEdit, and each release that is not an auto-repeat makes the same round
 * through keyRelease. The copy to the logic has to come first, because the mouse or a paste may
 * have changed the box since the last key.
 */
#include "core/components/TvtkIncrementalSearch.h"

#include <QGuiApplication>
#include <QKeyEvent>

namespace tarlo::components {

int virtualKeyOf(int key, Qt::KeyboardModifiers modifiers) {
    const bool keypad = modifiers & Qt::KeypadModifier;
    // The top row and the keypad give different codes for one digit: 5 is 48 + 5 = 53 on the top
    // row and 96 + 5 = 101 on the keypad.
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return keypad ? 96 + (key - Qt::Key_0) : 48 + (key - Qt::Key_0);
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return 65 + (key - Qt::Key_A);
    switch (key) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt:
    case Qt::Key_AltGr: return 18;
    case Qt::Key_Pause: return 19;
    case Qt::Key_CapsLock: return 20;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Meta: return 91;
    case Qt::Key_Menu: return 93;
    case Qt::Key_NumLock: return 144;
    case Qt::Key_ScrollLock: return 145;
    // Without the keypad modifier these five keys leave the switch and end as punctuation, 0xBA,
    // below.
    case Qt::Key_Asterisk:
        if (keypad) return 106;
        break;
    case Qt::Key_Plus:
        if (keypad) return 107;
        break;
    case Qt::Key_Minus:
        if (keypad) return 109;
        break;
    case Qt::Key_Period:
        if (keypad) return 110;
        break;
    case Qt::Key_Slash:
        if (keypad) return 111;
        break;
    default: break;
    }
    // F5 gives 112 + 4 = 116.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return 112 + (key - Qt::Key_F1);
    // Punctuation and every other character key: the keyboard-specific codes above 145. A key the
    // keyboard map cannot name is a character too: a letter that an input method or a remapping
    // tool bound to a spare key for one stroke arrives with its release unnamed once the binding
    // is gone. The search still runs only when the text changed.
    if ((key >= Qt::Key_Space && key < Qt::Key_Escape) || key == 0 || key == Qt::Key_unknown) return 0xBA;
    return 0;
}

TvtkIncrementalSearch::TvtkIncrementalSearch(ui::UserInterface &ui, QWidget *parent) : QLineEdit(parent), logic_(ui) {
    clear();
    logic_.onAfterSearch = [this](bool found) { emit afterSearch(found); };
}

void TvtkIncrementalSearch::syncToLogic() {
    // With a selection the caret may stand at either end of it, so the start is asked for
    // separately.
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    const int length = hasSelectedText() ? static_cast<int>(selectedText().toStdU32String().size()) : 0;
    // The logic counts whole characters, QString counts UTF-16 units. A caret after one emoji is
    // at 2 in the box but at 1 in the logic, so the text before it is converted and counted.
    logic_.setEditState(text().toStdU32String(), static_cast<int>(text().left(start).toStdU32String().size()), length);
}

void TvtkIncrementalSearch::syncFromLogic() {
    const std::u32string &t = logic_.text();
    // setText drops the selection, so this has to come before the selection is set.
    setText(QString::fromStdU32String(t));
    const int start = QString::fromStdU32String(t.substr(0, static_cast<std::size_t>(logic_.selStart()))).size();
    const int length = QString::fromStdU32String(t.substr(static_cast<std::size_t>(logic_.selStart()),
                                                          static_cast<std::size_t>(logic_.selLength())))
                           .size();
    if (length > 0)
        setSelection(start + length, -length);  // the caret after the typed part
    else
        setCursorPosition(start);
    QPalette p = palette();
    // Taken from the application's palette, since the box's own may still hold the red of an
    // earlier search.
    const QColor colour =
        logic_.colour() == SearchColour::Red ? QColor(255, 0, 0) : QGuiApplication::palette().color(QPalette::Text);
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) p.setColor(g, QPalette::Text, colour);
    setPalette(p);
}

void TvtkIncrementalSearch::keyPressEvent(QKeyEvent *event) {
    const QList<uint> ucs = event->text().toUcs4();
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    char32_t key = 0;
    // Tested apart from `plain`, so Backspace reaches the logic with Ctrl or Alt held too.
    if (event->key() == Qt::Key_Backspace)
        key = 8;
    else if (plain && ucs.size() == 1 && ucs.front() >= 32 && ucs.front() != 127)
        key = static_cast<char32_t>(ucs.front());
    if (key == 0 || isReadOnly()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    logic_.setName(objectName().toStdString());
    syncToLogic();
    logic_.keyPress(key);
    syncFromLogic();
    event->accept();
}

void TvtkIncrementalSearch::keyReleaseEvent(QKeyEvent *event) {
    QLineEdit::keyReleaseEvent(event);
    // A held key sends repeated releases; only the real one, when the key goes up, is passed on.
    if (event->isAutoRepeat()) return;
    logic_.setName(objectName().toStdString());
    syncToLogic();
    logic_.keyRelease(virtualKeyOf(event->key(), event->modifiers()));
    syncFromLogic();
}

}  // namespace tarlo::components
